#pragma once

// The periods of a daily, monthly or yearly export: from the period that holds the start while a
// period begins before the one that holds the end, each with its statistic.

#include "evaluation/statistics/PeriodStatistics.h"

class TSensorData;

struct TExportPeriods {
    int ValueType;  // TExportValueType: evDailyValues, evMonthlyValues or evYearlyValues
    int SourceType; // TExportSourceType: mean, weighted mean or total

    // The start of the period that holds t: its day, the first of its month or 1 January.
    double PeriodOf(double t) const;
    double Next(double period) const;
    // The statistic of the period beginning at period (completeness rule as the sensor's tolerance).
    TPeriodStatistic Statistic(TSensorData& data, double period, int rule) const;
    // The mean, weighted mean or total of the statistic, as SourceType asks.
    double Aggregate(const TPeriodStatistic& stat) const;
};
