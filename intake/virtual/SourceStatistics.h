#pragma once

// A day's statistic of a source series, read from its day block header: the mean and total that
// formula and table sensors take for a source of kind "day mean" or "day total".

#include "core/series/SensorDataUnit.h"

struct TDayStatistic {
    bool Complete = false; // a block exists and is usable by the completeness rule
    double Mean = 0;
    double Sum = 0;
};

// rule 0: usable unless the block holds entries without a value or values not counted; 1: at
// least one valid value, and their share reaches the program's tolerance percentage; 2: at least
// one valid value.
TDayStatistic ReadDayStatistic(TSensorData& series, int rule, double day);
