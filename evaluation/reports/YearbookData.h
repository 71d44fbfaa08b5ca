#pragma once

// What the water-level yearbook page shows besides the station's texts: the daily values of 14
// months (November of the year before to December of the year) with each month's low, mean and
// high, the half-year and year main values, the main table and duration table of the ten years
// that end with the year, and the highest floods and lowest low waters of the record.
// Lows and means come from daily means, highs from each day's peak.

#include "evaluation/reports/DurationTable.h"
#include "evaluation/reports/MainTable.h"
#include "evaluation/reports/ReportRun.h"
#include "evaluation/reports/YearbookExtremes.h"

#include <array>
#include <optional>
#include <vector>

// sum / count for a count above 0, the sum itself for a count of -1, missing otherwise.
double MeanOrMissing(int count, double sum);

// Low (lowest daily mean) with its date, high (highest daily peak) with its time; a repeat mark
// says the extreme occurred again later. Missing values are ReportMissingValue.
struct TYearbookMainValue {
    double Low = ReportMissingValue;
    double LowDate = ReportMissingValue;
    bool LowRepeat = false;
    double Mean = ReportMissingValue;
    double High = ReportMissingValue;
    double HighTime = ReportMissingValue;
    bool HighRepeat = false;
};

// The month columns of the page: 1 November and 2 December of the year before, 3..14 January to
// December of the year.
constexpr int YearbookMonthCount = 14;

struct TYearbookDayValues {
    std::vector<TMainTableDay> Days; // 1 November of the year before .. 1 January after the year
    std::array<TYearbookMainValue, YearbookMonthCount + 1> Months; // 1..14
    TYearbookMainValue Winter;       // November to April (no dates)
    TYearbookMainValue Summer;       // May to October (no dates)
    TYearbookMainValue Hydrological; // 1 November of the year before to 31 October
    TYearbookMainValue Calendar;     // 1 January to 31 December
};

// The first day of the day pass of a year and its day count: 1 November of the year before up to
// and including 1 January of the following year.
double YearbookPassStart(int year);
int YearbookPassDayCount(int year);

// Month, half-year and year values from the day records of the pass (the first day is
// 1 November); the last day only closes December.
TYearbookDayValues ComputeYearbookMonths(std::vector<TMainTableDay> days);

// Reads the day records of the year's pass from the day figures (progress every 11th day) and
// computes the month, half-year and year values.
TYearbookDayValues ComputeYearbookDays(const TReportSensor& sensor, const TReportRunHost& host, int year);

struct TYearbookPage {
    int Year = 0;
    int FirstYear = 0; // year - 9, raised to the year of the series' first value
    TYearbookDayValues DayValues;
    std::optional<TMainValues> CalendarMain;     // ten calendar years up to the year
    std::optional<TMainValues> HydrologicalMain; // ten hydrological years up to the year
    std::optional<TDurationResult> Duration;
    double Threshold = ReportMissingValue; // M: the calendar main table's ten-year mean
    TYearbookExtremes Extremes;
    // The gauge datum on 1 January of the year: 1 level added, 2 subtracted, 0 none.
    int ReferenceMode = 0;
    double ReferenceLevel = 0;

    // N: the years of the period.
    int PeriodYears() const { return Year - FirstYear + 1; }
};

// The calendar set's ten-year mean MW; missing without a calendar set.
double YearbookThreshold(const std::optional<TMainValues>& calendar);

// Everything the page shows, computed from the store without writing to it; nothing, after one
// message, when the year lies outside the sensor's data years.
std::optional<TYearbookPage> ComputeYearbookPage(const TReportSensor& sensor, const TReportRunHost& host,
                                                 int year);
