#pragma once

// The main values of a tide gauge for one year, from its series of low waters and of high waters:
// month values of the year and of the ten years before it, the same for the hydrological year,
// the half-years and the calendar year, the ten lowest and highest values ever, the extremes of
// each calendar month and the counts of values below fixed levels. Every table is built in the
// constructor; the queries are addressed by short key strings (upper-cased, with aliases), and
// whatever they do not name gives 0 with time 0.

#include <QString>
#include <array>
#include <cstdint>

class TSensorData;

class TTidalStatistic {
public:
    static constexpr int LowWater = 0;
    static constexpr int HighWater = 1;
    static constexpr int LevelCount = 45;
    static constexpr int RankCount = 10;
    static constexpr float NoLowest = 9999999999.0f;
    static constexpr float NoHighest = -9999999999.0f;

    // The two cursors are used during construction only; their errors pass to the caller.
    TTidalStatistic(TSensorData& lowWater, TSensorData& highWater, int year);

    // ValueType N, M, H, MN, MH; SourceType N (low waters) or H (high waters); RepresentedRange
    // a month or a period; CalcRange the year, the year before or a ten-year span.
    float GetValue(const QString& valueType, const QString& sourceType, const QString& representedRange,
                   const QString& calcRange, double& time) const;
    // The number of valid values of a month or period below level index (1..45).
    int GetDurationValue(const QString& sourceType, const QString& representedRange, int index) const;
    // Scope GESAMT: rank index (1..10) of the lowest or highest values up to the end of the year;
    // MONAT: the extreme of calendar month index (1..12) over the whole series.
    float GetExtremeValue(const QString& valueType, const QString& sourceType, const QString& scope, int index,
                          double& time) const;

    // The level of index (1..45) for a series, in the series' units.
    static int DurationLevel(int series, int index);

    struct TEntry {
        double Value = 0;
        std::uint16_t Flag = 0;
        double Time = 0;
    };
    struct TMonthValues {
        TEntry Lowest, Mean, Highest;
    };
    struct TTenYearValues {
        TEntry NN, MN, M, MH, HH;
    };
    struct TRanked {
        float Value = 0;
        double Time = 0;
    };

    int Year;
    // Indexes: months -1..12 are stored at month + 1; periods 1..4 at period - 1; ranks and
    // calendar months from 0; years of the month table from Year - 10.
    std::array<std::array<std::array<TMonthValues, 2>, 12>, 11> MonthTable{};
    std::array<std::array<TMonthValues, 2>, 14> YearMonths{};
    std::array<std::array<TTenYearValues, 2>, 14> TenYearMonths{};
    std::array<std::array<TMonthValues, 2>, 4> YearPeriods{};
    std::array<std::array<TTenYearValues, 2>, 4> TenYearPeriods{};
    std::array<std::array<TRanked, RankCount>, 2> LowestTen{};
    std::array<std::array<TRanked, RankCount>, 2> HighestTen{};
    std::array<std::array<TRanked, 12>, 2> MonthLowest{};
    std::array<std::array<TRanked, 12>, 2> MonthHighest{};
    // Rows -1..12 (months of YearMonths) and 13..17 (periods 1..5) at row + 1.
    std::array<std::array<std::array<int, LevelCount>, 2>, 19> DurationCounts{};

private:
    const TMonthValues& Month(int year, int month, int series) const;
    void CalcMonthTable(TSensorData& data, int series);
    void CalcTenYearMonths();
    void CalcYearPeriods();
    void CalcTenYearPeriods();
    void CalcExtremes(TSensorData& data, int series);
    void CalcDurations(TSensorData& data, int series);
};
