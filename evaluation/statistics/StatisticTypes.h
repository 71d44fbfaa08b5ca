#pragma once

// Records shared by the range, day, month, year and long-term statistics, their flag words and
// the completeness rules. Values are in the cursor's shown units.

#include <QString>
#include <cstdint>
#include <stdexcept>

// Statistic flags of every result.
constexpr std::uint16_t sfComplete = 0;
constexpr std::uint16_t sfIncomplete = 0x8000; // data exist, the completeness rule fails
constexpr std::uint16_t sfNoData = 0xC000;     // nothing stored for the period
constexpr std::uint16_t sfNoValue = 0x4000;    // queries: no value for the item (also set in 0xC000)

// Block flags reported for a day without a stored block.
constexpr std::uint16_t NoBlockFlags = 0x1C;

// Daily value chosen for month and year extremes.
enum TStatisticValueKind : int { vkMean = 0, vkWeightedMean = 1, vkTotal = 2 };

struct TPeriodStatistic {
    std::uint16_t Flags = 0;
    std::uint16_t BlockFlags = 0; // the day block's flag word (day statistic only)
    double Date = 0;              // the day, the month's first day or the year's first day
    double Mean = 0;
    double WeightedMean = 0;
    double Total = 0;
};

// The meaning of the pairs depends on the level (day, month, year) that filled them.
struct TPeriodExtremes {
    float Max = 0;
    double MaxTime = 0;
    float Min = 0;
    double MinTime = 0;
    float SubMax = 0;
    double SubMaxTime = 0;
    float SubMin = 0;
    double SubMinTime = 0;
};

// The statistic's mean, time-weighted mean or total by the value kind; 0 for any other kind.
double StatisticValueOf(const TPeriodStatistic& stat, int valueKind);

// Extremes of momentary values over a month or a year, filled for the caller.
struct TMomMinMax {
    float Min = 1e12f;
    double MinTime = 0;
    float Max = -1e12f;
    double MaxTime = 0;

    void Reset() { *this = TMomMinMax(); }
    // Strict tests: the earliest of equal values stays.
    void TakeMin(float value, double time);
    void TakeMax(float value, double time);
};

// A statistic asked with arguments it cannot compute (a time unit of 0).
class EStatisticError : public std::invalid_argument {
public:
    explicit EStatisticError(const QString& message);
};

// The share of valid values or usable days that rule 1 asks for: Tolerance_Percent / 100.
float CompletenessRatio();

// Whether part of whole meets the completeness rule (0 all, 1 the completeness ratio, 2 at least
// one); any other rule counts as rule 0.
bool MeetsCompletenessRule(int rule, int part, int whole);
