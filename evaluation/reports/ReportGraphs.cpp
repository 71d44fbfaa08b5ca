#include "evaluation/reports/ReportGraphs.h"

#include "core/base/DateHelpers.h"
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/YearStatistic.h"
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
    if (smallest == index)
        return QStringLiteral("-");
    if (largest == index)
        return QStringLiteral("+");
    return {};
}

int TValueScale::Y(double value) const
{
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
    const int top = scale.Y(scale.Max);
    if (style.TickLeft)
        t.Line(style.TickLeft, top, style.TickRight, top);
    label(scale.Max, top);
    const double step = CalcAxisTickStep(float(scale.Min), float(scale.Max));
    if (!(step > 0))
        return;
    for (double v = scale.Min; v <= scale.Max - 1e-8; v += step) {
        const int y = scale.Y(v);
        t.SetPen(16);
        if (style.TickLeft)
            t.Line(style.TickLeft, y, style.TickRight, y);
        if (std::abs(v - scale.Max) > 1e-8 && std::abs(v - scale.Min) > 1e-8) {
            t.SetPen(style.SolidGrid ? 16 : 1, style.SolidGrid ? TPageLine::Solid : TPageLine::Dot);
            t.Line(style.TickLeft ? style.TickRight : style.GridLeft, y, style.GridRight, y);
        }
        label(v, y);
    }
}

int DayX(int left, int width, int n, int days)
{
    return left + int(std::lrint(double(width) * n / days));
}

TDailyCurve DailyCurve(const TYearStatistic& year, const TValueScale& scale, int left, int width)
{
    TDailyCurve curve;
    bool broken = true;
    for (int n = 1; n <= year.DaysInYear; ++n) {
        std::uint16_t flags = 0;
        const double mean = year.GetMeanOfDayNumber(n, flags);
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
    std::sort(means.begin(), means.end(), std::greater<>());
    QPolygon line;
    for (size_t i = 1; i <= means.size(); ++i)
        line << QPoint(DayX(left, width, int(i), days), scale.Y(means[i - 1]));
    return line;
}

int TimeX(double t, double t0, double t1, int left, int width)
{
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
            if (flags != 0) {
                previousMissing = true;
                continue;
            }
            const double firstDay = EncodeDate(year, month, 1);
            const int length = DaysInMonthOf(firstDay);
            const int y = scale.Y(mean);
            if (previousMissing) {
                curve.Segments.emplace_back();
                if (curve.Segments.size() > 1) // after a gap: a level stretch over the month
                    curve.Segments.back() << QPoint(TimeX(firstDay, t0, t1, left, width), y);
            }
            previousMissing = false;
            curve.Segments.back() << QPoint(TimeX(firstDay + length - 1, t0, t1, left, width), y);
            weighted += length * mean;
            days += length;
        }
    curve.WeightedMean = days > 0 ? weighted / days : 0;
    return curve;
}

void DrawLeftArrow(TPageTarget& target, int x1, int x2, int y, int headDx, int headDy)
{
    target.Line(x1, y, x2, y);
    target.Polyline(QPolygon({QPoint(x1 + headDx, y - headDy), QPoint(x1, y), QPoint(x1 + headDx, y + headDy)}));
}

QString DayAndMonthName(double time)
{
    const double day = DayOfTimeStamp(time);
    return QString::number(DayPartOf(day)) + QLatin1Char('.') +
           FormatSettings().Locale.monthName(MonthPartOf(day), QLocale::LongFormat);
}
