#pragma once

// Undershoot durations of a sensor's daily values ("DAUERTABELLE"): for 45 durations from 0 to
// 365 days the value undershot on that many days in the hydrological year (1 November to
// 31 October) and the calendar year of an evaluation year, and over the ten calendar years that
// end with it the upper envelope, the pooled mean durations and the lower envelope.

#include "evaluation/reports/ReportTexts.h"

#include <array>
#include <cstdint>

class TSensorData;
struct TSsParameter;

constexpr int DurationClassCount = 45;
constexpr std::array<int, DurationClassCount> DurationClasses = {
    0,  1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  15,  20,  25,  30,  40,  50,  60,  70,  80,  90,  100, 110,
    120, 130, 150, 183, 210, 240, 270, 300, 320, 330, 340, 350, 356, 357, 358, 359, 360, 361, 362, 363, 364, 365};

using TDurationCurve = std::array<double, DurationClassCount>;

struct TDurationBlock {
    TDurationCurve Classes{};
    TDurationCurve Hydrological{};
    TDurationCurve Calendar{};
    TDurationCurve Upper{};
    TDurationCurve Mean{};
    TDurationCurve Lower{};
};

// The valid day values of one year in slots 1.. (slot 0 unused); two slots beyond the longest
// year take the largest value plus one resolution step.
constexpr int DurationYearSlots = 367;

struct TDurationYear {
    double Date = 0;                 // the last day that gave a value; 0 when none
    int FirstValid = DurationYearSlots; // after preparing: the first valid slot, 367 when none
    int Count = 0;                   // values stored
    std::array<double, DurationYearSlots + 1> Slots;

    TDurationYear() { Slots.fill(ReportMissingValue); }
    void Add(double value, double day);
};

// The pooled slots of ten years (slot 0 unused).
constexpr int DurationPooledSlots = 3660;

// The day's value for the durations: missing when the day is incomplete or has no data; its
// total for a summing sensor that is not averaged; its mean otherwise.
double ReadDurationDayValue(TSensorData& data, double day, const TSsParameter& sensor);

// Sorts slots 1..length, finds the first valid one, rounds to decimals and sets the slots after
// the largest value.
void PrepareDurationYear(TDurationYear& year, int length, int decimals);
// The duration values of one prepared year of length days.
TDurationCurve CalcYearDurationCurve(const TDurationYear& year, int length);
// The duration values of the pooled slots 1..count of ten prepared years.
TDurationCurve CalcMeanDurationCurve(std::array<double, DurationPooledSlots + 1>& pooled, int count, int decimals);

struct TDurationResult {
    TDurationBlock Block;
    int EvaluationYearLength = 365; // the days of the evaluation year's record
};

// The eleven year records: 1..10 the calendar years year - 9 .. year, 11 the hydrological year
// that ends with year.
using TDurationYears = std::array<TDurationYear, 12>;

// The curves from filled records (prepared here).
TDurationResult ComputeDurationTable(TDurationYears& years, int decimals);
