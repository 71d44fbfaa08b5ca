#pragma once

// Statistics that scan a cursor's values over a time range: the sum or time integral, the mean
// and the extremes. Values flagged 0x2000 are left out. The routines move the caller's cursor and
// leave it where their scan ended.

class TSensorData;

enum TRangeStatisticMode : int { rmSum = 0, rmIntegral = 1 };

// Mode 0: the sum of the valid values in (start, end]. Mode 1: the trapezoid integral over
// [start, end] in value x unitSeconds, from the values at the range's ends (interpolated, or the
// nearest valid value inside the range when no interpolation is possible); 0 when there is none.
// mean is the result divided by the number of valid values counted (mode 0) or strictly inside
// the range (mode 1), 0 without any; mode 1 without values at the ends leaves it alone. minimum
// and maximum see the valid values strictly inside the range (1e12 and -1e12 when none), the
// earliest of equal values winning. Raises EStatisticError in mode 1 for unitSeconds below 1.
double CalcRangeStatistic(TSensorData& data, int mode, int unitSeconds, double start, double end, float& mean,
                          float& minimum, float& maximum, double& minTime, double& maxTime);
double CalcRangeSum(TSensorData& data, int mode, int unitSeconds, double start, double end);
// The arithmetic mean of the valid values in (start, end]; 0 when there is none.
double CalcRangeMean(TSensorData& data, double start, double end);
