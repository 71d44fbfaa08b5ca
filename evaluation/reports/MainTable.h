#pragma once

// The main values of a sensor ("HAUPTTABELLE"): per month, half-year and year the lowest daily
// mean, the mean of the daily means and the highest peak, for the last ten years of a range in
// calendar or hydrological years (1 November to 31 October), with a ten-year and an all-years
// summary and the range's extremes. Computed from the day figures alone.

#include "evaluation/reports/ReportTexts.h"

#include <array>
#include <cstdint>
#include <vector>

class TSensorData;

struct TMainTableDay {
    std::uint16_t Flags = 0; // 0x8000: not usable (incomplete by the rule or no day block)
    std::uint16_t BlockFlags = 0;
    double Date = 0;
    double Mean = 0;
    float Max = 0;
    double MaxTime = 0;
    float SubMax = 0;
    double SubMaxTime = 0;

    // The day's peak: the momentary maximum, or the largest value when the block has none valid.
    float Peak() const { return (BlockFlags & 0x10) ? Max : SubMax; }
    double PeakTime() const { return (BlockFlags & 0x10) ? MaxTime : SubMaxTime; }
};

void ReadMainTableDay(TSensorData& data, double day, int completenessRule, TMainTableDay& result);

// Cells of a year row and of the summaries: 1..12 the months in column order, 13 and 14 the
// half-years, 15 the year (0 is a row's date).
constexpr int FirstHalfYearCell = 13;
constexpr int SecondHalfYearCell = 14;
constexpr int YearCell = 15;

struct TAllYearsValueRecord {
    std::array<double, 12> Value{};
    std::array<std::int32_t, 12> Count{};
    double HalfYear1Value = 0;
    std::int32_t HalfYear1Count = 0;
    double HalfYear2Value = 0;
    std::int32_t HalfYear2Count = 0;
    double YearValue = 0;
    std::int32_t YearCount = 0;

    double& CellValue(int cell);
    std::int32_t& CellCount(int cell);
    double CellValue(int cell) const { return const_cast<TAllYearsValueRecord*>(this)->CellValue(cell); }
    std::int32_t CellCount(int cell) const { return const_cast<TAllYearsValueRecord*>(this)->CellCount(cell); }
};

struct TMainValueRecord : TAllYearsValueRecord {
    std::array<double, 12> LowDate{};
    std::array<std::uint8_t, 12> LowFlag{};
    std::array<double, 12> HighDate{};
    std::array<std::uint8_t, 12> HighFlag{};
    double YearDate = 0;
};

// The five summary records, in this order.
enum TMainSummaryRow { msLowest = 0, msMeanOfLows = 1, msMean = 2, msMeanOfHighs = 3, msHighest = 4 };

struct TMainValues {
    std::array<TMainValueRecord, 5> Records;
};

// A summary cell as printed: count 0 empty, -1 the value itself, else value / count.
double SummaryCellValue(const TAllYearsValueRecord& record, int cell);

using TMainTableYearRow = std::array<double, 16>;
using TMainYearRows = std::array<TMainTableYearRow, 10>;

struct TMainTableResult {
    TMainYearRows Low{};
    TMainYearRows Mean{};
    TMainYearRows High{};
    TMainValues TenYears;
    std::array<TAllYearsValueRecord, 5> AllYears;
    double LowestMean = ReportMissingValue;
    double LowestMeanDate = 0;
    double HighestPeak = ReportMissingValue;
    double HighestPeakTime = 0;
};

struct TMainTableRange {
    bool Hydrological = false;
    double Start = 0;       // first day
    double End = 0;         // last day
    double WindowStart = 0; // first day of the ten-year window
    int DayCount() const;   // the range's days and the day after the end
};

// The range from startYear to endYear (years named after their end).
TMainTableRange MainTableRange(bool hydrological, int startYear, int endYear);
// The ten years that end with year (the yearbook's range).
TMainTableRange MainTableYearbookRange(bool hydrological, int year);

// The year number a month belongs to: its calendar year, in hydrological years plus one for
// November and December.
int MainTableYearNumber(bool hydrological, int year, int month);

// The main values from the days of the range (range.DayCount() days from range.Start).
TMainTableResult ComputeMainTable(const TMainTableRange& range, const std::vector<TMainTableDay>& days);
