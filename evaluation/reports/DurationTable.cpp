/*
 * Turns a sensor's daily values into curves that give, per duration class, the value undershot on
 * that many days. A year record is filled through Add, then PrepareDurationYear sorts and rounds
 * it, and WalkDurations steps through the sorted slots while a day counter runs against the
 * classes. ComputeDurationTable does this for ten calendar years and the hydrological year, takes
 * the envelopes and pools the prepared years for the mean curve. The code relies on missing values
 * sorting in front of real ones.
 */
#include "evaluation/reports/DurationTable.h"

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatistics.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int LastClass = DurationClassCount - 1;

double Step(int decimals)
{
    return std::pow(10.0, -decimals);
}

// Halves go to the even neighbour.
double RoundToDecimals(double value, int decimals)
{
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4 at 0 decimals.
    const double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

void MissingCurve(TDurationCurve& curve)
{
    curve.fill(ReportMissingValue);
}

// Walks sorted slots 1..last (values from first on, the slots after last hold the largest plus
// one step) and gives each duration class the value undershot on that many days. The walk
// advances step days per slot; every slot index is bounded by the array.
template <size_t Size>
TDurationCurve WalkDurations(const std::array<double, Size>& s, int first, int last, double step, bool yearly)
{
    const int top = int(Size) - 1;
    auto at = [&s, top](int i) { return s[size_t(std::clamp(i, 0, top))]; };
    // Rounds to four decimals before the integer division cuts to whole days, so a summed
    // 2.9999999 counts as 3 and not as 2.
    auto wholeDays = [](double t) { return double(std::int64_t(std::nearbyint(t * 10000)) / 10000); };
    TDurationCurve out;
    MissingCurve(out);
    out[0] = at(first);
    int i = first;
    double days = 1;
    double counted = 1;
    int k = 1;
    // A year without missing days ends on its last slot; with missing days in front (first > 1),
    // and in the pooled walk, the last slot is walked too.
    auto more = [&] { return yearly ? (i < last || (i == last && first > 1)) : i <= last; };
    auto next = [&] { return i <= last ? at(i + 1) : at(i); };
    auto advance = [&] {
        ++i;
        days += step;
        counted = yearly ? days : wholeDays(days);
    };
    while (more()) {
        double d = DurationClasses[size_t(k)];
        if (counted < d) {
            advance();
            continue;
        }
        // Equal values are passed as one run, since only strictly smaller values undershoot. With
        // 3, 3, 5 the run ends at slot 2 with two days counted, and 5 goes to classes 1 and 2.
        while (i <= last && at(i) == at(i + 1))
            advance();
        // A run may pass several classes at once; each of them gets the next larger value.
        while (counted > d) {
            out[size_t(k)] = next();
            if (k == LastClass)
                return out;
            ++k;
            d = DurationClasses[size_t(k)];
        }
        if (counted >= d) {
            out[size_t(k)] = next();
            if (k < LastClass)
                ++k;
        }
        advance();
    }
    // When the values end early, the next open class gets the slot after the last: 100 distinct
    // valid days fill the classes up to 100, and this sets 110. Higher classes stay missing.
    if (i > last && k < LastClass)
        out[size_t(k)] = at(i);
    return out;
}

void TakeEnvelopes(const TDurationCurve& curve, TDurationCurve& upper, TDurationCurve& lower)
{
    for (size_t k = 0; k < curve.size(); ++k) {
        const double v = curve[k];
        if (IsReportMissing(v))
            continue;
        // A missing bound is replaced by the first real value, so a gap in the starting curve does
        // not block the envelope.
        if (IsReportMissing(lower[k]) || v < lower[k])
            lower[k] = v;
        if (IsReportMissing(upper[k]) || v > upper[k])
            upper[k] = v;
    }
}

int YearLength(const TDurationYear& year)
{
    return year.Date != 0 && IsLeapYear(YearPartOf(year.Date)) ? 366 : 365;
}

} // namespace

void TDurationYear::Add(double value, double day)
{
    // A full record ignores further values and keeps its Date.
    if (Count >= DurationYearSlots)
        return;
    Slots[size_t(++Count)] = value;
    Date = day;
}

double ReadDurationDayValue(TSensorData& data, double day, const TSsParameter& sensor)
{
    TPeriodStatistic stat;
    TPeriodExtremes ext;
    ReadDayStatistic(data, stat, ext, day, sensor.Tolerance);
    if (stat.Flags & sfIncomplete)
        return ReportMissingValue;
    return !sensor.Average && sensor.Summate ? stat.Total : stat.Mean;
}

void PrepareDurationYear(TDurationYear& year, int length, int decimals)
{
    auto& s = year.Slots;
    // Puts the missing days in front, so the valid values form one block that ends at slot length.
    std::sort(s.begin() + 1, s.begin() + 1 + length);
    year.FirstValid = DurationYearSlots;
    for (int i = 1; i <= length; ++i)
        if (!IsReportMissing(s[size_t(i)])) {
            year.FirstValid = i;
            break;
        }
    // Rounding keeps the sorted order and makes values equal that print alike, which the walk then
    // treats as one run.
    for (int i = 1; i <= length; ++i)
        if (!IsReportMissing(s[size_t(i)]))
            s[size_t(i)] = RoundToDecimals(s[size_t(i)], decimals);
    // A missing value in the highest slot means that the year has none at all; the slots after it
    // then stay missing.
    if (IsReportMissing(s[size_t(length)]))
        return;
    s[size_t(length + 1)] = s[size_t(length)] + Step(decimals);
    if (length == 365)
        s[size_t(length + 2)] = s[size_t(length + 1)];
}

TDurationCurve CalcYearDurationCurve(const TDurationYear& year, int length)
{
    return WalkDurations(year.Slots, year.FirstValid, length, 1.0, true);
}

TDurationCurve CalcMeanDurationCurve(std::array<double, DurationPooledSlots + 1>& pooled, int count, int decimals)
{
    TDurationCurve out;
    MissingCurve(out);
    count = std::clamp(count, 0, DurationPooledSlots);
    std::sort(pooled.begin() + 1, pooled.begin() + 1 + count);
    int first = 0;
    for (int i = 1; i <= count && first == 0; ++i)
        if (!IsReportMissing(pooled[size_t(i)]))
            first = i;
    if (first == 0)
        return out;
    const double beyond = pooled[size_t(count)] + Step(decimals);
    std::fill(pooled.begin() + count, pooled.end(), beyond);
    // The days one pooled value stands for: 3650 valid values give 0.1, 730 give 0.5, and fewer
    // than 365 are held at one day.
    const double daysPerValue = std::clamp(365.0 / (count - first + 1), 0.1, 1.0);
    return WalkDurations(pooled, first, count, daysPerValue, false);
}

TDurationResult ComputeDurationTable(TDurationYears& years, int decimals)
{
    TDurationResult result;
    TDurationBlock& block = result.Block;
    for (size_t k = 0; k < DurationClasses.size(); ++k)
        block.Classes[k] = DurationClasses[k];
    std::array<int, 12> lengths{};
    for (size_t r = 1; r <= 10; ++r)
        lengths[r] = YearLength(years[r]);
    // The hydrological year ends on 31 October of the evaluation year and so contains the same 29
    // February.
    lengths[11] = lengths[10];
    for (size_t r = 1; r <= 11; ++r)
        PrepareDurationYear(years[r], lengths[r], decimals);
    result.EvaluationYearLength = lengths[10];
    block.Hydrological = CalcYearDurationCurve(years[11], lengths[11]);
    block.Calendar = CalcYearDurationCurve(years[10], lengths[10]);
    // The envelopes start from the evaluation year, record 10, so the loop adds only records 1 to
    // 9.
    block.Upper = block.Lower = block.Calendar;
    for (size_t r = 1; r <= 9; ++r)
        TakeEnvelopes(CalcYearDurationCurve(years[r], lengths[r]), block.Upper, block.Lower);
    auto pooled = std::make_unique<std::array<double, DurationPooledSlots + 1>>();
    pooled->fill(ReportMissingValue);
    int count = 0;
    // Pools the slots after preparation, so they are already rounded. Ten years of 366 days would
    // just fill the 3660 slots.
    for (size_t r = 1; r <= 10; ++r)
        for (int i = 1; i <= lengths[r] && count < DurationPooledSlots; ++i)
            (*pooled)[size_t(++count)] = years[r].Slots[size_t(i)];
    block.Mean = CalcMeanDurationCurve(*pooled, count, decimals);
    return result;
}
