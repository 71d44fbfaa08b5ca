#pragma once

// Monthly, yearly and same-month values of one sensor over a range of years, computed once from
// the month statistics and then asked for by the long-term report and scripts. Queries outside
// the years or months give 0 with flag 0x4000.

#include "evaluation/statistics/StatisticTypes.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class TSensorData;

// Shows which month is being computed ("MM/YYYY") during a long build.
using TStatisticProgress = std::function<void(const QString& text)>;

class TLongTermStatistic {
public:
    // Reads every month of startYear..endYear through data (used during construction only).
    // Raises EStatisticError when endYear lies before startYear.
    TLongTermStatistic(TSensorData& data, int startYear, int endYear, int completenessRule,
                       const TStatisticProgress& progress, bool useInstValues);

    double GetMeanOfMonth(int year, int month, std::uint16_t& flags) const;
    double GetMinOfMonth(int year, int month, double& time, std::uint16_t& flags) const;
    double GetMaxOfMonth(int year, int month, double& time, std::uint16_t& flags) const;
    double GetMeanOfSameMonths(int month, std::uint16_t& flags) const;
    double GetMeanOfYear(int year, std::uint16_t& flags) const;
    double GetMaxOfYear(int year, double& time, std::uint16_t& flags) const;
    double GetMinOfYear(int year, double& time, std::uint16_t& flags) const;
    double GetMaxOfSameMonths(int month, double& time, std::uint16_t& flags) const;
    double GetMinOfSameMonths(int month, double& time, std::uint16_t& flags) const;
    // The largest monthly amplitude (maximum - minimum) of the calendar month over all years, and
    // the year in which it occurred.
    double GetMaxAmplitudeOfSameMonths(int month, int& year, std::uint16_t& flags) const;

    bool UseInstValues;
    int StartYear;
    int EndYear;
    // Same-month arrays are indexed by the calendar month 1..12 (element 0 unused); per-month
    // arrays by (year - StartYear) * 12 + month - 1; per-year arrays by year - StartYear.
    std::array<double, 13> SameMonthMean{};
    std::array<std::uint16_t, 13> SameMonthMeanFlag{};
    std::vector<double> MonthMean;
    std::vector<std::uint16_t> MonthFlags;
    std::vector<double> MonthMin;
    std::vector<double> MonthMinTime;
    std::vector<std::uint16_t> MonthMinFlag;
    std::vector<double> MonthMax;
    std::vector<double> MonthMaxTime;
    std::vector<std::uint16_t> MonthMaxFlag;
    std::array<float, 13> SameMonthMax{};
    std::array<double, 13> SameMonthMaxTime{};
    std::array<std::uint16_t, 13> SameMonthMaxFlag{};
    std::array<float, 13> SameMonthMin{};
    std::array<double, 13> SameMonthMinTime{};
    std::array<std::uint16_t, 13> SameMonthMinFlag{};
    std::array<float, 13> MaxAmplitude{};
    std::array<int, 13> MaxAmplitudeYear{};
    std::array<std::uint16_t, 13> MaxAmplitudeFlag{};
    double LongTermMean = 0;
    // The days of the complete months behind LongTermMean; 0 when no month was complete.
    long LongTermMeanDays = 0;
    std::vector<double> YearMean;
    std::vector<float> YearMax;
    std::vector<std::uint16_t> YearMaxFlag;
    std::vector<double> YearMaxTime;
    std::vector<float> YearMin;
    std::vector<std::uint16_t> YearMinFlag;
    std::vector<double> YearMinTime;
    float LongTermMax = -1e9f;
    double LongTermMaxTime = 0;
    float LongTermMin = 1e9f;
    double LongTermMinTime = 0;
    float LongTermInstMax = -1e9f;
    double LongTermInstMaxTime = 0;
    float LongTermInstMin = 1e9f;
    double LongTermInstMinTime = 0;

private:
    bool ValidYear(int year) const { return year >= StartYear && year <= EndYear; }
    static bool ValidMonth(int month) { return month >= 1 && month <= 12; }
    int MonthIndex(int year, int month) const { return (year - StartYear) * 12 + month - 1; }
    void AddMonthExtremes(int year, int month, float minimum, double minTime, float maximum, double maxTime);
    void AddLongTermExtremes(const TPeriodExtremes& ext, const TMomMinMax& mom);
    void ComputeSameMonthMeans();
    void ComputeAmplitudes();
};
