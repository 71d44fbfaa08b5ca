#pragma once

// Straight-line fits over stored series: the regression of one sensor on another over the times
// both have values, and the trend of one sensor over time. Values flagged not for statistics
// (0x2000) are left out. The cursors are moved.

class TSensorData;

struct TRegressionFit {
    double C0 = 0; // sensor 1 ~ C0 + C1 x sensor 2
    double C1 = 0;
    double Mean = 0; // of the paired values of sensor 1
    double R2 = 0;
};

// Pairs the values of both series at every time from start to end at which both have one; the
// series may lie on different time grids. The same cursor may be given twice.
TRegressionFit FitRegression(TSensorData& sensor1, TSensorData& sensor2, double start, double end);

struct TTrendFit {
    double C0 = 0; // the value at the first value's time
    double C1 = 0; // change per day
};

TTrendFit FitTrend(TSensorData& sensor, double start, double end);
