/*
 * Brings two series onto one common time grid and computes their statistics and correlograms.
 * BuildValuePairs fills the grid by value type, either with interpolated values at a fixed step or
 * with one statistic per day, month or year, and each point enters through TPairCollector.
 * CalcPairStatistics then derives means, variances and covariance from the points valid in both
 * series. CalcCorrelogram needs those results: it shifts one series against the other point by
 * point and divides each covariance by the matching figure of the statistics.
 */
#include "evaluation/correlation/CorrelationValues.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/statistics/PeriodStatistics.h"

#include <algorithm>
#include <cmath>

namespace {

class TPairCollector {
public:
    TPairCollector(TCorrelValues& values, bool withDifferences)
        : values(values)
        , withDifferences(withDifferences)
    {
        values.WithDifferences = withDifferences;
    }
    // Invalid points are stored too. The five lists stay equally long, and a shift by k entries
    // stays a shift by k steps in time; dropping a gap would move all later points closer.
    void Add(double time, float a, bool validA, float b, bool validB)
    {
        values.Times.push_back(time);
        values.A.push_back(a);
        values.B.push_back(b);
        values.ValidA.push_back(validA);
        values.ValidB.push_back(validB);
        if (!validA || !validB)
            return;
        ++values.Pairs;
        if (withDifferences)
            values.Differences.Offer(time, a, b);
    }

private:
    TCorrelValues& values;
    bool withDifferences;
};

void BuildSingleValues(TCorrelSource& source, const TCorrelRequest& request, TPairCollector& pairs,
                       TCorrelValues& values)
{
    const double step = RoundedToMilliseconds(request.Interval);
    const int tenths = int(std::llround(request.Interval * TenthsPerDay));
    values.Interval = request.Interval;
    // A step of 0 would never move the loop below past its first point.
    if (step <= 0 || tenths <= 0)
        return;
    const double expected = (request.End - request.Start) / request.Interval;
    // The estimate only saves reallocations: a day at hourly steps reserves 26 places. The limits
    // keep a reversed or huge period from asking for a senseless amount of memory.
    if (expected > 0 && expected < 1e8)
        values.Times.reserve(size_t(std::llround(expected)) + 2);
    // The grid ends at the period's end or at the last time of series A, whichever comes first.
    const double last = source.A->LastTime;
    // The grid grows with its points (rounding the step can give one more than the span suggests).
    for (double t = CeilToInterval(tenths, request.Start + TenthOfSecond);
         TimeNotAfter(t, request.End) && TimeNotAfter(t, last); t = RoundToMilliseconds(t + step)) {
        std::uint16_t flagsA = 0;
        std::uint16_t flagsB = 0;
        const float a = float(source.A->InterpolatedValue(t + source.OffsetA, flagsA));
        const float b = float(source.B->InterpolatedValue(t + source.OffsetB, flagsB));
        pairs.Add(t, a, (flagsA & vfNoValue) == 0, b, (flagsB & vfNoValue) == 0);
    }
}

// One statistic per point for both series.
template <class Read>
void BuildStatistics(TCorrelSource& source, const TCorrelRequest& request, TPairCollector& pairs,
                     const std::vector<double>& points, Read read)
{
    for (const double point : points) {
        TPeriodStatistic statA;
        TPeriodStatistic statB;
        read(*source.A, source.RuleA, point, statA);
        read(*source.B, source.RuleB, point, statB);
        // Any flag at all makes a statistic invalid here, whereas single values look only at the
        // vfNoValue bit.
        pairs.Add(point, float(StatisticValueOf(statA, request.SourceType)), statA.Flags == 0,
                  float(StatisticValueOf(statB, request.SourceType)), statB.Flags == 0);
    }
}

// The grid's deviations from the means, 0 where a value is invalid.
struct TDeviations {
    std::vector<float> A, B;
    std::vector<std::uint8_t> ValidA, ValidB;

    TDeviations(const TCorrelValues& values, const TPairStatistics& stats)
        : A(values.A.size())
        , B(values.B.size())
        , ValidA(values.ValidA)
        , ValidB(values.ValidB)
    {
        for (size_t i = 0; i < A.size(); ++i) {
            A[i] = ValidA[i] ? float(values.A[i] - stats.MeanA) : 0.0f;
            B[i] = ValidB[i] ? float(values.B[i] - stats.MeanB) : 0.0f;
        }
    }
    // The mean product of the deviations lag entries apart, over the pairs valid at both ends.
    // Deviations of 1, -1 and 2 at lag 1 give -1 and -2, so -3 / 2 = -1.5. A lag outside the grid
    // gives 0.
    double Covariance(int lag, bool autoCorrelation) const
    {
        const int n = int(A.size());
        if (lag < 0 || lag >= n)
            return 0;
        const float* other = autoCorrelation ? A.data() : B.data();
        const std::uint8_t* otherValid = autoCorrelation ? ValidA.data() : ValidB.data();
        double sum = 0;
        std::int64_t count = 0;
        for (int i = 0; i < n - lag; ++i) {
            const int both = ValidA[size_t(i)] & otherValid[i + lag];
            // Needs no check for validity, as an invalid value has the deviation 0 and adds
            // nothing; only the count has to leave it out.
            sum += double(A[size_t(i)]) * double(other[i + lag]);
            count += both;
        }
        return count > 0 ? sum / double(count) : 0;
    }
};

} // namespace

double RoundedToMilliseconds(double days)
{
    constexpr double MillisecondsPerDay = 86400000.0;
    return std::round(days * MillisecondsPerDay) / MillisecondsPerDay;
}

void TLargestDifferences::Clear()
{
    order.clear();
    used.fill(false);
    smallest = 0;
}

void TLargestDifferences::Offer(double time, float a, float b)
{
    const float d = std::fabs(a - b);
    // Until the list is full everything is taken. After that a difference must exceed the smallest
    // one kept; an equal one is turned away.
    if (d > smallest || Count() < Capacity)
        Add(time, a, b);
}

// The entries stay in their slots and only order, a list of slot numbers by rising difference, is
// rearranged. A full list gives up its front, the smallest, and reuses that slot; otherwise the
// first unused slot is taken, which exists because used marks exactly the slots in order.
void TLargestDifferences::Add(double time, float a, float b)
{
    const float d = std::fabs(a - b);
    int slot = 0;
    if (Count() == Capacity) {
        slot = order.front();
        order.erase(order.begin());
    } else {
        while (used[size_t(slot)])
            ++slot;
    }
    entries[size_t(slot)] = {time, a, b, d};
    used[size_t(slot)] = true;
    // The new slot goes before the first difference that is not smaller, so among equal ones the
    // newest stands first and is given up first.
    const auto at = std::find_if(order.begin(), order.end(),
                                 [&](int other) { return entries[size_t(other)].Difference >= d; });
    order.insert(at, slot);
    // Read after the insertion, since the new entry may itself be the smallest.
    smallest = entries[size_t(order.front())].Difference;
}

TCorrelValues BuildValuePairs(TCorrelSource& source, const TCorrelRequest& request)
{
    TCorrelValues values;
    values.Interval = request.Interval;
    TPairCollector pairs(values, request.WithDifferences);
    std::vector<double> points;
    switch (request.ValueType) {
    case cvSingle:
        BuildSingleValues(source, request, pairs, values);
        return values;
    case cvDaily: {
        const int days = int(WholePart(request.End - request.Start));
        for (int i = 0; i < days; ++i)
            points.push_back(RoundToMilliseconds(request.Start + i - 1));
        BuildStatistics(source, request, pairs, points, [](TSensorData& data, int rule, double day, TPeriodStatistic& stat) {
            TPeriodExtremes ext;
            ReadDayStatistic(data, stat, ext, day, rule);
        });
        break;
    }
    case cvMonthly:
        // The month in which the period ends is left out: 15 January to 10 April gives January,
        // February and March. The years below follow the same rule.
        for (double m = FirstDayOfMonth(request.Start); m < FirstDayOfMonth(request.End); m = AddMonths(1, m))
            points.push_back(m);
        BuildStatistics(source, request, pairs, points,
                        [&](TSensorData& data, int rule, double month, TPeriodStatistic& stat) {
                            TPeriodExtremes ext;
                            CalcMonthStatistic(data, request.SourceType, stat, month, ext, rule, nullptr);
                        });
        break;
    case cvYearly:
        for (double y = FirstDayOfYear(request.Start); y < FirstDayOfYear(request.End); y = NextYearSameDay(y))
            points.push_back(y);
        BuildStatistics(source, request, pairs, points,
                        [&](TSensorData& data, int rule, double year, TPeriodStatistic& stat) {
                            TPeriodExtremes ext;
                            CalcYearStatistic(data, request.SourceType, request.MonthOffset, year, stat, ext, rule,
                                              nullptr);
                        });
        break;
    default:
        break;
    }
    return values;
}

bool CalcPairStatistics(const TCorrelValues& values, TPairStatistics& stats)
{
    // Variance and correlation need at least two pairs. The results are gathered in s, so stats
    // stays untouched when this returns false.
    if (values.Pairs < 2)
        return false;
    TPairStatistics s;
    const int n = values.Count();
    for (int i = 0; i < n; ++i)
        if (values.ValidA[size_t(i)] && values.ValidB[size_t(i)]) {
            s.SumA += values.A[size_t(i)];
            s.SumB += values.B[size_t(i)];
        }
    s.MeanA = s.SumA / values.Pairs;
    s.MeanB = s.SumB / values.Pairs;
    double sumAA = 0, sumBB = 0, sumAB = 0;
    // A second pass, because the deviations need the finished means. For A = 1, 3 and B = 2, 6 the
    // means are 2 and 4, the variances 1 and 4 and the covariance 2, so the coefficient is 2 / (1
    // x 2) = 1.
    for (int i = 0; i < n; ++i)
        if (values.ValidA[size_t(i)] && values.ValidB[size_t(i)]) {
            // Rounded to float just as in TDeviations, so that both work with the same figures.
            const double dA = float(values.A[size_t(i)] - s.MeanA);
            const double dB = float(values.B[size_t(i)] - s.MeanB);
            sumAA += dA * dA;
            sumBB += dB * dB;
            sumAB += dA * dB;
        }
    s.Covariance = sumAB / values.Pairs;
    s.VarianceA = sumAA / values.Pairs;
    s.VarianceB = sumBB / values.Pairs;
    // A constant series has no variance to divide by; the coefficient then keeps its default.
    if (sumAA != 0 && sumBB != 0)
        s.Coefficient = s.Covariance / (std::sqrt(s.VarianceA) * std::sqrt(s.VarianceB));
    s.DeviationA = std::sqrt(s.VarianceA);
    s.DeviationB = std::sqrt(s.VarianceB);
    stats = s;
    return true;
}

double LagCovariance(const TCorrelValues& values, const TPairStatistics& stats, int lag, bool autoCorrelation)
{
    // Works out all deviations anew on each call. For many lags use CalcCorrelogram, which does so
    // once.
    return TDeviations(values, stats).Covariance(lag, autoCorrelation);
}

TCorrelogram CalcCorrelogram(const TCorrelValues& values, const TPairStatistics& stats, bool autoCorrelation,
                             int valueType, double start, double span, std::stop_token stop)
{
    TCorrelogram result;
    const TDeviations deviations(values, stats);
    // The covariance at lag 0 serves as the unit, so a cross-correlogram starts at 1. If it is 0,
    // every coefficient is set to 0.
    const double divisor = autoCorrelation ? stats.VarianceA : stats.Covariance;
    const double step = RoundedToMilliseconds(values.Interval);
    // Without a step all lags would fall on time 0.
    if (valueType == cvSingle && step <= 0)
        return result;
    double lagTime = 0;
    double previous = 1;
    bool fallen = false;
    // Shifts go up to half the grid, so that at least half of the points still overlap: with 100
    // points the largest shift is 50.
    for (int k = 0; k <= values.Count() / 2; ++k) {
        // A stop request is noticed between lags, and the lags finished so far are returned.
        if (TimeAfter(lagTime, span) || stop.stop_requested())
            break;
        const double r = divisor != 0 ? deviations.Covariance(k, autoCorrelation) / divisor : 0;
        result.LagTimes.push_back(lagTime);
        result.Values.push_back(r);
        if (r > result.MaxValue) {
            result.MaxValue = r;
            result.MaxLag = lagTime;
        }
        if (r < result.MinValue) {
            result.MinValue = r;
            result.MinLag = lagTime;
        }
        // Marks only the first fall to 0 or below: for 1, 0.4, -0.1 it is the third lag. As
        // previous starts at 1, a first coefficient of 0 counts already.
        if (!fallen && previous > 0 && r <= 0) {
            fallen = true;
            result.FirstZeroLag = lagTime;
        }
        previous = r;
        switch (valueType) {
        case cvSingle:
            lagTime += step;
            break;
        case cvDaily:
            lagTime += 1;
            break;
        case cvMonthly:
            // Months differ in length, so the lag follows the calendar from start: from 1 January
            // of a common year the lags are 0, 31 and 59 days.
            lagTime += DaysInMonthOf(start + lagTime);
            break;
        default:
            lagTime += DaysInYearOf(start + lagTime);
            break;
        }
    }
    return result;
}
