#pragma once

// The daily, monthly and yearly values of one sensor for one calendar year, computed once from
// the day-block statistics and then asked for by the yearbook page, the year report and scripts.
// Queries give 0 with flag 0x4000 for an item that does not exist or has no value.

#include "evaluation/statistics/StatisticTypes.h"

#include <array>
#include <cstdint>

class TSensorData;

class TYearStatistic {
public:
    // Reads every day of year through data (used during construction only). useInstValues: the
    // monthly extremes include the momentary extremes the loggers reported.
    TYearStatistic(TSensorData& data, int year, int completenessRule, bool useInstValues);

    double GetMeanOfDay(int month, int day, std::uint16_t& flags) const;
    double GetMeanOfDayNumber(int dayNumber, std::uint16_t& flags) const;
    double GetSumOfDay(int month, int day, std::uint16_t& flags) const;
    double GetMeanOfMonth(int month, std::uint16_t& flags) const;
    double GetSumOfMonth(int month, std::uint16_t& flags) const;
    double GetMaxOfMonth(int month, double& time, std::uint16_t& flags) const;
    double GetMinOfMonth(int month, double& time, std::uint16_t& flags) const;
    double GetMeanOfYear(std::uint16_t& flags) const;
    double GetMaxOfYear(double& time, std::uint16_t& flags) const;
    double GetMinOfYear(double& time, std::uint16_t& flags) const;
    // The momentary extreme of the year; the stored extreme when no day reported one.
    double GetInstMaxOfYear(double& time, std::uint16_t& flags) const;
    double GetInstMinOfYear(double& time, std::uint16_t& flags) const;

    bool UseInstValues;
    int Year;
    bool HasData = false;
    bool HasYearMean = false;  // some day of the year was complete
    int DaysInYear;
    double FirstDay;
    // Index 1..366 and 1..12; element 0 unused.
    std::array<double, 367> DayMean{};
    std::array<double, 367> DayWeightedMean{};
    std::array<double, 367> DayTotal{};
    std::array<std::uint16_t, 367> DayFlags{};
    std::array<double, 13> MonthMean{};
    std::array<double, 13> MonthWeightedMean{};
    std::array<double, 13> MonthTotal{};
    std::array<std::uint16_t, 13> MonthFlags{};
    std::array<float, 13> MonthMax{};
    std::array<float, 13> MonthMin{};
    std::array<double, 13> MonthMaxTime{};
    std::array<double, 13> MonthMinTime{};
    double YearMean = 0;
    float YearMax = -1e8f;
    double YearMaxTime = 0;
    float YearMin = 1e8f;
    double YearMinTime = 0;
    float YearMomMax = -1e8f;
    double YearMomMaxTime = 0;
    float YearMomMin = 1e8f;
    double YearMomMinTime = 0;
    // Display options of a year table or diagram drawn by a script.
    bool LabelLeft = true;
    bool LabelRight = false;

private:
    // The day number of month/day, 0 when that date does not exist in the year.
    int DayNumberOf(int month, int day) const;
    double DayValue(const std::array<double, 367>& values, int month, int day, std::uint16_t& flags) const;
    double MonthValue(const std::array<double, 13>& values, int month, std::uint16_t& flags) const;
    static double Extreme(float value, double valueTime, double& time, std::uint16_t& flags);
    double MonthExtreme(const std::array<float, 13>& values, const std::array<double, 13>& times, int month,
                        double& time, std::uint16_t& flags) const;
};
