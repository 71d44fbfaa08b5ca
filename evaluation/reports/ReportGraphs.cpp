/*
 * Turns year and long-term statistics into the marks, table rows and curves of the report graphs.
 * TValueScale::Y, DayX and TimeX map values and times to page units; the curve functions collect
 * polylines from them, and DrawDailyCurves and DrawMonthlyCurves draw these within a clip. Missing
 * data arrives as flag bits or as a zero time and becomes an empty optional in a row or a gap in a
 * curve. Apart from DrawValueAxis nothing here tests the scale, so callers check Valid() before
 * drawing curves.
 */
#include "evaluation/reports/ReportGraphs.h"

#include "core/base/DateHelpers.h"
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/YearStatistic.h"
#include "core/base/LangTexts.h"
#include "graph/draw/AxisRange.h"

#include <algorithm>
#include <cmath>

TRowMarks::TRowMarks(const std::vector<std::optional<double>>& values, int decimals)
{
    std::optional<double> high;
    std::optional<double> low;
    for (size_t i = 0; i < values.size(); ++i) {
        if (!values[i])
            continue;
        const double printed = PrintedYearbookValue(*values[i], decimals);
        // Strict comparisons keep the first of equal printed values: 2.341, 2.344, 1.9 with two
        // decimals print as 2.34, 2.34, 1.90, so index 0 is the largest and index 2 the smallest.
        if (!high || printed > *high) {
            high = printed;
            largest = i;
        }
        if (!low || printed < *low) {
            low = printed;
            smallest = i;
        }
    }
}

QString TRowMarks::MarkOf(size_t index) const
{
    // Tested first because a single value, or a row that prints all alike, is both smallest and
    // largest and shall get "-".
    if (smallest == index)
        return QStringLiteral("-");
    if (largest == index)
        return QStringLiteral("+");
    return {};
}

int TValueScale::Y(double value) const
{
    // Min must be below Max, or the division fails. With Min 10, Max 20, Height 4000 and Bottom
    // 5000, 12.5 has offset 1000 and lies at y 4000. Values outside the range run past the graph
    // and are left to the clip; the clamp keeps far ones within int.
    const double offset = std::clamp((value - Min) / (Max - Min) * Height, -1e6, 1e6);
    return Bottom - int(std::lrint(offset));
}

void DrawValueAxis(TPageWriter& page, const TValueScale& scale, const TAxisStyle& style, int decimals, QChar separator)
{
    TPageTarget& t = page.Target();
    auto label = [&](double v, int y) {
        page.Text(style.LabelX, y + style.LabelDy, 0, style.LabelSize, FormatYearbookValue(v, decimals, separator),
                  TPageAlign::Right);
    };
    t.SetPen(16);
    if (!scale.Valid()) {
        // No scale to place the steps on: the two ends only, at the graph's top and bottom.
        label(scale.Max, scale.Bottom - scale.Height);
        label(scale.Min, scale.Bottom);
        return;
    }
    // The upper end is drawn on its own, since the steps counted from Min need not hit Max.
    const int top = scale.Y(scale.Max);
    if (style.TickLeft)
        t.Line(style.TickLeft, top, style.TickRight, top);
    label(scale.Max, top);
    const double step = CalcAxisTickStep(float(scale.Min), float(scale.Max));
    // A step of 0 would keep the loop below from ending; the negated test also catches NaN.
    if (!(step > 0))
        return;
    // Stopping just short of Max keeps the upper end from being labelled twice: 0 to 10 in steps
    // of 2.5 runs through 0, 2.5, 5 and 7.5.
    for (double v = scale.Min; v <= scale.Max - 1e-8; v += step) {
        const int y = scale.Y(v);
        t.SetPen(16);
        if (style.TickLeft)
            t.Line(style.TickLeft, y, style.TickRight, y);
        // The lower end gets its tick and label but no grid line.
        if (std::abs(v - scale.Max) > 1e-8 && std::abs(v - scale.Min) > 1e-8) {
            t.SetPen(style.SolidGrid ? 16 : 1, style.SolidGrid ? TPageLine::Solid : TPageLine::Dot);
            t.Line(style.TickLeft ? style.TickRight : style.GridLeft, y, style.GridRight, y);
        }
        label(v, y);
    }
}

int DayX(int left, int width, int n, int days)
{
    // A day sits at its end: with left 1000, width 7300 and 365 days, day 73 is at 2460 and day
    // 365 exactly on the right edge. The product is formed in double, so the division keeps its
    // fraction.
    return left + int(std::lrint(double(width) * n / days));
}

TDailyCurve DailyCurve(const TYearStatistic& year, const TValueScale& scale, int left, int width)
{
    TDailyCurve curve;
    // Starting as broken makes the first present day open a segment, so back() below never meets
    // an empty list.
    bool broken = true;
    for (int n = 1; n <= year.DaysInYear; ++n) {
        std::uint16_t flags = 0;
        const double mean = year.GetMeanOfDayNumber(n, flags);
        // Only this bit drops a day; a mean with other flags set is still drawn.
        if (flags & 0x8000) {
            broken = true;
            continue;
        }
        if (broken)
            curve.Segments.emplace_back();
        broken = false;
        curve.Segments.back() << QPoint(DayX(left, width, n, year.DaysInYear), scale.Y(mean));
        curve.Means.push_back(mean);
    }
    return curve;
}

QPolygon DurationLine(std::vector<double> means, const TValueScale& scale, int left, int width, int days)
{
    // The parameter is a copy, so sorting leaves the caller's day order alone. Means 3, 5, 4
    // become 5, 4, 3 on days 1, 2, 3: the value 4 was reached on two days. With missing days the
    // line ends before the right edge, because days still counts the full year.
    std::sort(means.begin(), means.end(), std::greater<>());
    QPolygon line;
    for (size_t i = 1; i <= means.size(); ++i)
        line << QPoint(DayX(left, width, int(i), days), scale.Y(means[i - 1]));
    return line;
}

int TimeX(double t, double t0, double t1, int left, int width)
{
    // t1 must differ from t0; times outside the two give an x outside the graph.
    return left + int(std::lrint((t - t0) / (t1 - t0) * width));
}

TMonthlyCurve MonthlyCurve(const TLongTermStatistic& stat, int first, int last, const TValueScale& scale, double t0,
                           double t1, int left, int width)
{
    TMonthlyCurve curve;
    double weighted = 0;
    double days = 0;
    bool previousMissing = true;
    for (int year = first; year <= last; ++year)
        for (int month = 1; month <= 12; ++month) {
            std::uint16_t flags = 0;
            const double mean = stat.GetMeanOfMonth(year, month, flags);
            // Stricter than the daily curve: a flag of any kind leaves the month out of both the
            // curve and the weighted mean.
            if (flags != 0) {
                previousMissing = true;
                continue;
            }
            const double firstDay = EncodeDate(year, month, 1);
            const int length = DaysInMonthOf(firstDay);
            const int y = scale.Y(mean);
            if (previousMissing) {
                curve.Segments.emplace_back();
                // The first segment has no such start and begins at its month's last day.
                if (curve.Segments.size() > 1) // after a gap: a level stretch over the month
                    curve.Segments.back() << QPoint(TimeX(firstDay, t0, t1, left, width), y);
            }
            previousMissing = false;
            // A month's mean is plotted on its last day, and the line from the previous month's
            // point leads to it.
            curve.Segments.back() << QPoint(TimeX(firstDay + length - 1, t0, t1, left, width), y);
            // Long months count more: 31 days at 2.0 and 28 days at 3.0 give (62 + 84) / 59, about
            // 2.47, not 2.5.
            weighted += length * mean;
            days += length;
        }
    if (days > 0)
        curve.WeightedMean = weighted / days;
    return curve;
}

void DrawLeftArrow(TPageTarget& target, int x1, int x2, int y, int headDx, int headDy)
{
    target.Line(x1, y, x2, y);
    // The tip is the middle point. A positive headDx opens the head to the right, so the arrow
    // points left; a negative one turns it round.
    target.Polyline(QPolygon({QPoint(x1 + headDx, y - headDy), QPoint(x1, y), QPoint(x1 + headDx, y + headDy)}));
}

QString DayAndMonthName(double time)
{
    const double day = DayOfTimeStamp(time);
    return QString::number(DayPartOf(day)) + QLatin1Char('.') +
           FormatSettings().Locale.monthName(MonthPartOf(day), QLocale::LongFormat);
}

TRowValues MonthDayMeans(const TYearStatistic& year, int month)
{
    TRowValues values;
    // The year matters for February. The row has one entry per day, so a day's value is at index
    // day - 1.
    const int days = DaysInMonthOf(EncodeDate(year.Year, month, 1));
    for (int day = 1; day <= days; ++day) {
        std::uint16_t flags = 0;
        const double mean = year.GetMeanOfDay(month, day, flags);
        values.push_back((flags & 0x8000) ? std::nullopt : std::optional<double>(mean));
    }
    return values;
}

TYearMonthRows YearMonthRows(const TYearStatistic& year)
{
    TYearMonthRows rows;
    for (int k = 1; k <= 12; ++k) {
        std::uint16_t flags = 0;
        double maxTime = 0, minTime = 0;
        const double mean = year.GetMeanOfMonth(k, flags);
        // Kept at once, because the two calls below write to the same flags variable.
        const bool hasMean = flags == 0;
        const double maximum = year.GetMaxOfMonth(k, maxTime, flags);
        const double minimum = year.GetMinOfMonth(k, minTime, flags);
        // A time of 0 stands for no extreme, whatever value came back with it.
        const bool both = maxTime != 0 && minTime != 0;
        rows.Means.push_back(both && hasMean ? std::optional<double>(mean) : std::nullopt);
        rows.Maxima.push_back(maxTime != 0 ? std::optional<double>(maximum) : std::nullopt);
        rows.Minima.push_back(minTime != 0 ? std::optional<double>(minimum) : std::nullopt);
        rows.Amplitudes.push_back(both ? std::optional<double>(maximum - minimum) : std::nullopt);
        // Times are stored even when 0, so every list keeps twelve entries and month k stays at
        // index k - 1; readers must test for 0 themselves.
        rows.MaxTimes.push_back(maxTime);
        rows.MinTimes.push_back(minTime);
    }
    return rows;
}

TSameMonthRows SameMonthRows(const TLongTermStatistic& stat)
{
    TSameMonthRows rows;
    for (int k = 1; k <= 12; ++k) {
        std::uint16_t flags = 0;
        double maxTime = 0, minTime = 0;
        const double mean = stat.GetMeanOfSameMonths(k, flags);
        // The mean hangs on its own flag alone, not on the extremes as in YearMonthRows. It is
        // tested before the next calls write to flags again.
        rows.Means.push_back((flags & 0x4000) ? std::nullopt : std::optional<double>(mean));
        const double maximum = stat.GetMaxOfSameMonths(k, maxTime, flags);
        rows.Maxima.push_back(maxTime != 0 ? std::optional<double>(maximum) : std::nullopt);
        const double minimum = stat.GetMinOfSameMonths(k, minTime, flags);
        rows.Minima.push_back(minTime != 0 ? std::optional<double>(minimum) : std::nullopt);
        rows.MaxTimes.push_back(maxTime);
        rows.MinTimes.push_back(minTime);
    }
    return rows;
}

void DrawDailyCurves(TPageTarget& target, const TYearStatistic& year, const TValueScale& scale, int left, int width,
                     const QRect& clip)
{
    target.SetClip(clip);
    target.SetPen(26);
    const TDailyCurve curve = DailyCurve(year, scale, left, width);
    for (const QPolygon& segment : curve.Segments)
        target.Polyline(segment);
    target.SetPen(10);
    // Uses the means collected for the curve, so both lines rest on the same days.
    target.Polyline(DurationLine(curve.Means, scale, left, width, year.DaysInYear));
    // Without this the clip would also cut what is drawn on the page afterwards.
    target.SetClip(std::nullopt);
}

std::optional<double> DrawMonthlyCurves(TPageTarget& target, const TLongTermStatistic& stat, int year,
                                        const TValueScale& scale, int left, int width, const QRect& clip,
                                        TPageLine meanStyle)
{
    // The axis starts one day before the first of the twelve years: for year 2020 it runs from 31
    // December 2008 to 1 January 2021, and the months plotted are those of 2009 to 2020.
    const double t0 = EncodeDate(year - 12, 12, 31);
    const double t1 = EncodeDate(year + 1, 1, 1);
    auto x = [&](double time) { return TimeX(time, t0, t1, left, width); };
    target.SetClip(clip);
    target.SetPen(26);
    const TMonthlyCurve curve = MonthlyCurve(stat, year - 11, year, scale, t0, t1, left, width);
    for (const QPolygon& segment : curve.Segments)
        target.Polyline(segment);
    for (int y = year - 11; y <= year; ++y) {
        std::uint16_t flags = 0;
        const double mean = stat.GetMeanOfYear(y, flags);
        if (mean != 0) {
            target.SetPen(1, meanStyle);
            target.Line(x(EncodeDate(y, 1, 1)), scale.Y(mean), x(EncodeDate(y + 1, 1, 1)), scale.Y(mean));
        }
        // Set anew for each year, because the mean line above may have changed the pen.
        target.SetPen(18);
        double time = 0;
        const double minimum = stat.GetMinOfYear(y, time, flags);
        if (flags == 0)
            target.Line(x(time) - 80, scale.Y(minimum), x(time) + 80, scale.Y(minimum));
        const double maximum = stat.GetMaxOfYear(y, time, flags);
        if (flags == 0) {
            const int top = scale.Y(maximum);
            target.Line(x(time) - 80, top, x(time) + 80, top);
            target.Line(x(time), top - 80, x(time), top + 80);
        }
    }
    target.SetClip(std::nullopt);
    return curve.WeightedMean;
}

void DrawYearLine(TPageWriter& page, const TYearStatistic& year, const TYearLineStyle& style, int decimals,
                  QChar separator)
{
    auto value = [&](double v) { return FormatYearbookValue(v, decimals, separator); };
    // The mean has its own flags, since it is judged only after the calls for the extremes have
    // written theirs.
    std::uint16_t flags = 0, meanFlags = 0;
    double maxTime = 0, minTime = 0;
    const double mean = year.GetMeanOfYear(meanFlags);
    const double maximum = year.GetMaxOfYear(maxTime, flags);
    const double minimum = year.GetMinOfYear(minTime, flags);
    // The mean is printed only for a complete year, while an extreme needs no more than a time.
    // Each text has a fixed x, so a part left out does not move the others.
    if (meanFlags == sfComplete)
        page.Text(style.MeanX, style.Y, 0, style.Size, LangText(11) + QStringLiteral(": ") + value(mean), TPageAlign::Left);
    // DayText is called without a test, so the style must supply it although it defaults to null.
    if (maxTime != 0)
        page.Text(style.MaxX, style.Y, 0, style.Size,
                  style.MaxLabel + QStringLiteral(": ") + value(maximum) + QStringLiteral(" (") + style.DayText(maxTime) +
                      QLatin1Char(')'),
                  TPageAlign::Left);
    if (minTime != 0)
        page.Text(style.MinX, style.Y, 0, style.Size,
                  LangText(57) + QStringLiteral(": ") + value(minimum) + QStringLiteral(" (") + style.DayText(minTime) +
                      QLatin1Char(')'),
                  TPageAlign::Left);
    // Taken from the unrounded extremes, so it can differ in the last digit from the printed ones:
    // 2.344 and 1.006 print as 2.34 and 1.01, but the amplitude as 1.34.
    if (maxTime != 0 && minTime != 0)
        page.Text(style.AmplitudeX, style.Y, 0, style.Size, LangText(855) + QStringLiteral(": ") + value(maximum - minimum),
                  TPageAlign::Left);
}
