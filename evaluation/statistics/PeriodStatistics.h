#pragma once

// Day, month and year statistics read from the figures every stored day block carries (mean,
// time-weighted mean, sum, extremes, momentary extremes), one day at a time, never from the
// values themselves. The routines move the caller's cursor.

#include "evaluation/statistics/StatisticTypes.h"

class TSensorData;

// The statistics of the day of day (its time of day is ignored). A day without a block gives
// Flags 0xC000, BlockFlags 0x1C and Date day, and writes nothing else. Ext: the day's extremes
// (Max, Min) and the momentary extremes the logger reported (SubMax, SubMin; 0 and time 0 when
// the block has none).
void ReadDayStatistic(TSensorData& data, TPeriodStatistic& stat, TPeriodExtremes& ext, double day,
                      int completenessRule);

// The month that holds date: the means of the usable days' means, the sum of their sums. Ext:
// Max and Min the extremes of the daily value of valueKind (time: the day), SubMax and SubMin the
// extremes of the days' stored values. momMinMax, when given, gets the extremes of stored and
// momentary values together.
void CalcMonthStatistic(TSensorData& data, int valueKind, TPeriodStatistic& stat, double date,
                        TPeriodExtremes& ext, int completenessRule, TMomMinMax* momMinMax);

// The 12 months beginning monthOffset months after 1 January of date's year. Ext: Max and Min
// the extremes of the complete months' value of valueKind (time: the month's first day), SubMax
// and SubMin the extremes of the usable days' value of valueKind. momMinMax, when given, gets the
// extremes of the momentary values.
void CalcYearStatistic(TSensorData& data, int valueKind, int monthOffset, double date, TPeriodStatistic& stat,
                       TPeriodExtremes& ext, int completenessRule, TMomMinMax* momMinMax);
