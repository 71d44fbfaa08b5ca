#pragma once

// Pieces the year and long-term report and the customer page share: the "+"/"-" marks of a row
// compared as printed, the value scale of a graph (an empty or inverted range draws no curves),
// the day and month curves, the duration line and the arrows beside a graph.

#include "evaluation/reports/PageWriter.h"

#include <QPolygon>
#include <optional>
#include <vector>

class TYearStatistic;
class TLongTermStatistic;

// The largest and smallest of a row's printed values; a single value only gets "-".
class TRowMarks {
public:
    TRowMarks(const std::vector<std::optional<double>>& values, int decimals);
    // "+", "-" or "" for the value at index.
    QString MarkOf(size_t index) const;

private:
    std::optional<size_t> largest;
    std::optional<size_t> smallest;
};

// The value range of a graph mapped onto its height: y = bottom - R((v - min) / (max - min) x height).
struct TValueScale {
    double Min = 0;
    double Max = 0;
    int Bottom = 0;
    int Height = 0;
    bool Valid() const { return Min < Max; }
    int Y(double value) const;
    bool Holds(double value) const { return Min <= value && value <= Max; }
};

// Ticks at the step values and the upper end with their labels right-aligned at labelX; the
// grid line of a step value inside the range continues to gridRight (dotted unless solid).
struct TAxisStyle {
    int TickLeft = 0;  // 0: no ticks
    int TickRight = 0;
    int LabelX = 0;
    int LabelDy = 0;
    double LabelSize = 0.55;
    int GridLeft = 0;
    int GridRight = 0;
    bool SolidGrid = false;
};
void DrawValueAxis(TPageWriter& page, const TValueScale& scale, const TAxisStyle& style, int decimals, QChar separator);

// The x of day n of a year of days days on a graph from left over width: left + R(width x n / days).
int DayX(int left, int width, int n, int days);

// The daily means of the year as curve segments (a missing day breaks the curve) and the present
// means in day order.
struct TDailyCurve {
    std::vector<QPolygon> Segments;
    std::vector<double> Means;
};
TDailyCurve DailyCurve(const TYearStatistic& year, const TValueScale& scale, int left, int width);
// The means sorted in descending order, the i-th at DayX(i): reached or exceeded on i days.
QPolygon DurationLine(std::vector<double> means, const TValueScale& scale, int left, int width, int days);

// The monthly means of years first..last on a time axis from t0 to t1, and their weighted mean
// (none when no month has data).
struct TMonthlyCurve {
    std::vector<QPolygon> Segments;
    std::optional<double> WeightedMean;
};
int TimeX(double t, double t0, double t1, int left, int width);
TMonthlyCurve MonthlyCurve(const TLongTermStatistic& stat, int first, int last, const TValueScale& scale, double t0,
                           double t1, int left, int width);

using TRowValues = std::vector<std::optional<double>>;

// The daily means of a month, none for a day with bit 0x8000 in its flags.
TRowValues MonthDayMeans(const TYearStatistic& year, int month);

// The twelve months of the year statistic: the mean where the month has both extremes, the
// maximum and minimum where they have a time, the amplitude where both exist.
struct TYearMonthRows {
    TRowValues Means, Maxima, Minima, Amplitudes;
    std::vector<double> MaxTimes, MinTimes;
};
TYearMonthRows YearMonthRows(const TYearStatistic& year);

// The twelve calendar months over the long-term period: their mean, largest maximum and smallest
// minimum with times.
struct TSameMonthRows {
    TRowValues Means, Maxima, Minima;
    std::vector<double> MaxTimes, MinTimes;
};
TSameMonthRows SameMonthRows(const TLongTermStatistic& stat);

// The daily graph's curve (pen 26) and duration line (pen 10), clipped to clip.
void DrawDailyCurves(TPageTarget& target, const TYearStatistic& year, const TValueScale& scale, int left, int width,
                     const QRect& clip);
// The monthly graph of the twelve years that end with year, clipped to clip: the monthly means
// (pen 26), each year's mean as a level line in meanStyle and its extremes (pen 18: a bar for the
// minimum, a cross for the maximum). Returns the weighted mean of the plotted months, none
// without any.
std::optional<double> DrawMonthlyCurves(TPageTarget& target, const TLongTermStatistic& stat, int year,
                                        const TValueScale& scale, int left, int width, const QRect& clip,
                                        TPageLine meanStyle);

// The year's line: mean, maximum and minimum with their days, amplitude, each where it exists.
struct TYearLineStyle {
    int Y = 0;
    double Size = 0;
    int MeanX = 0, MaxX = 0, MinX = 0, AmplitudeX = 0;
    QString MaxLabel;                  // before ": " and the maximum
    QString (*DayText)(double time) = nullptr; // the day of an extreme
};
void DrawYearLine(TPageWriter& page, const TYearStatistic& year, const TYearLineStyle& style, int decimals,
                  QChar separator);

// A line from (x1, y) to (x2, y) with a head at x1 opening by headDx and headDy.
void DrawLeftArrow(TPageTarget& target, int x1, int x2, int y, int headDx, int headDy);

// "d.mmmm" of a day (the day of a time stamp, midnight counting to the day before).
QString DayAndMonthName(double time);
