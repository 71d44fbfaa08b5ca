#pragma once

// Two series read onto a common grid (single values interpolated at the grid times, or daily,
// monthly or yearly statistics), the statistics of their value pairs, the ten largest differences
// between them, and the lag covariances a cross- or autocorrelogram is made of.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

class TSensorData;

enum TCorrelValueType : int { cvSingle = 0, cvDaily = 1, cvMonthly = 2, cvYearly = 3 };

// The two series and what the grid is read with. A and B may be the same cursor.
struct TCorrelSource {
    TSensorData* A = nullptr;
    TSensorData* B = nullptr;
    double OffsetA = 0; // single values: the curves' time shifts against the active curve (days)
    double OffsetB = 0;
    int RuleA = 0; // completeness rules of the statistics
    int RuleB = 0;
};

// A length of time in days rounded to whole milliseconds (any length, unlike a date).
double RoundedToMilliseconds(double days);

struct TCorrelRequest {
    int ValueType = cvSingle;
    int SourceType = 0; // 0 mean, 1 time-weighted mean, 2 total
    double Start = 0;
    double End = 0;
    double Interval = 1.0 / 24; // days, single values only
    int MonthOffset = 0;        // yearly values
    bool WithDifferences = false;
};

struct TLargestDifference {
    double Time = 0;
    float A = 0;
    float B = 0;
    float Difference = 0;
};

// Up to ten pairs with the largest |A - B|, kept in ascending order of the difference; an equal
// difference goes in front of the older one, and with ten kept the smallest makes room.
class TLargestDifferences {
public:
    static constexpr int Capacity = 10;
    void Clear();
    // Takes the pair when it beats the smallest kept difference or the list has room.
    void Offer(double time, float a, float b);
    int Count() const { return int(order.size()); }
    // Entry p (0 the smallest difference).
    const TLargestDifference& Entry(int p) const { return entries[std::size_t(order[std::size_t(p)])]; }
    float Smallest() const { return smallest; }

private:
    void Add(double time, float a, float b);
    std::array<TLargestDifference, Capacity> entries{};
    std::array<bool, Capacity> used{};
    std::vector<int> order; // slot indexes, ascending by difference
    float smallest = 0;
};

struct TCorrelValues {
    std::vector<double> Times;
    std::vector<float> A;
    std::vector<float> B;
    std::vector<std::uint8_t> ValidA;
    std::vector<std::uint8_t> ValidB;
    int Pairs = 0; // points where both are valid
    double Interval = 0; // of single values, days
    TLargestDifferences Differences;
    bool WithDifferences = false; // the differences were collected
    int Count() const { return int(Times.size()); }
};

struct TPairStatistics {
    double SumA = 0, SumB = 0;
    double MeanA = 0, MeanB = 0;
    double VarianceA = 0, VarianceB = 0;
    double DeviationA = 0, DeviationB = 0;
    double Covariance = 0;
    double Coefficient = 0;
};

// The grid of the request filled from the source. The cursors move; nothing is written.
TCorrelValues BuildValuePairs(TCorrelSource& source, const TCorrelRequest& request);

// The statistics over the valid pairs; false, with stats left as they were, for fewer than two.
bool CalcPairStatistics(const TCorrelValues& values, TPairStatistics& stats);

// The mean product of the deviations of A[i] and (autocorrelation) A[i + lag] or B[i + lag] over
// the points where both are valid; 0 when there is none.
double LagCovariance(const TCorrelValues& values, const TPairStatistics& stats, int lag, bool autoCorrelation);

struct TCorrelogram {
    std::vector<double> LagTimes; // days
    std::vector<double> Values;
    double MaxValue = -1e8, MaxLag = 0;
    double MinValue = 1e8, MinLag = 0;
    double FirstZeroLag = 0; // the first lag where r falls to 0 or below; 0 when it never does
};

// r(k) for k = 0 .. N / 2 while the lag time stays within span: the lag covariance divided by the
// variance of A (autocorrelogram) or by the covariance (cross-correlogram), 0 when that is 0. The
// lag time steps by the grid's interval, a day, or the month or year that holds start + lag.
// A stop request ends the work before the next lag (the values so far are returned).
TCorrelogram CalcCorrelogram(const TCorrelValues& values, const TPairStatistics& stats, bool autoCorrelation,
                             int valueType, double start, double span, std::stop_token stop = {});
