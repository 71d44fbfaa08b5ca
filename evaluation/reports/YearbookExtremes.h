#pragma once

// The highest flood peaks and lowest low waters of a series from its first value up to an end
// time, ten of each. A peak is a crest above the threshold M (the ten-year mean); crests of one
// flood count once with the highest crest unless the water fell back far enough between them;
// crests more than 7 days apart are always separate floods. Lows are the daily minima of the
// stored values, one per stretch below the mean. Crests the logger kept only as momentary maxima
// between stored values take part; the stored series is never changed.

#include "evaluation/reports/ReportRun.h"

#include <vector>

class TSensorData;

struct TExValue {
    double Value = 0;
    double Time = 0;
};

struct TYearbookExtremes {
    std::vector<TExValue> High; // at most 10, ascending by value
    std::vector<TExValue> Low;  // at most 10, descending by value
};

constexpr int YearbookExtremeCount = 10;

// Progress in the host's caption every 111th value.
TYearbookExtremes SearchYearbookExtremes(TSensorData& data, const TReportRunHost& host, double endTime,
                                         double threshold);
