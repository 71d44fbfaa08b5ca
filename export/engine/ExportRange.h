#pragma once

// How the writers walk a sensor's values over an export range: the values after start up to and
// including end, compared on the 0.1 s grid, each written with the sensor's decimals.

class TSensorData;
struct TSsParameter;

// The cursor on the first value after start.
void LocateFirstAfter(TSensorData& data, double start);
// The cursor stands on a value not after end.
bool ValueNotAfter(const TSensorData& data, double end);
// The time of the last value not after end, the cursor left there.
double LastTimeNotAfter(TSensorData& data, double end);
// The end lowered to a stored series' last valid value.
double EndAtLastValid(const TSensorData& data, double end);

// The sensor's decimals, within what a number format can write.
int ExportDecimals(const TSsParameter& p);
// A stamp at exactly 00:00, which closes the day before.
bool AtMidnight(double t);
// The day an end closes: its own day, or the day before for an end at exactly 00:00.
double DayClosedBy(double end);
