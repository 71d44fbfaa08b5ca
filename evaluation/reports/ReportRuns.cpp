/*
 * Produces the main table and the duration table of one sensor, either from years the user types
 * or for a year the yearbook passes in. Both runs take the same path: refuse a sensor without
 * data, settle the years, read the day values through the sensor's data object, compute, and show
 * a report only in the interactive case. A refusal or a cancelled box comes back as an empty
 * optional, before any day is read. Progress goes to the host during the reading and is cleared
 * with an empty text afterwards.
 */
#include "evaluation/reports/ReportRuns.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/MessageService.h"
#include "core/stations/StationRecords.h"
#include "evaluation/reports/DurationTableReport.h"
#include "evaluation/reports/MainTableReport.h"

#include <memory>

namespace {

// The interactive main table's range: year kind, end year and start year.
std::optional<TMainTableRange> AskMainTableRange(const TSsParameter& sensor, const TReportRunHost& host)
{
    // The question offers the calendar year, so a yes has to be negated to give the hydrological
    // flag.
    const bool hydrological = !AskQuestion(QStringLiteral("Soll nach Kalender-Jahr (nicht nach WW-Jahr) ausgewertet werden?"));
    const int dataEndYear = YearPartOf(sensor.DataTo);
    const int dataStartYear = YearPartOf(sensor.DataFrom);
    const QString caption = QStringLiteral("Haupttabelle");
    const std::optional<int> endYear =
        AskReportYear(host, caption, QStringLiteral("Auswerten bis Jahr: "), dataEndYear,
                      {10000, dataStartYear, QStringLiteral("End-Jahr kleiner Datenbeginn"), std::nullopt, {}});
    if (!endYear)
        return std::nullopt;
    // The end year is asked first because it caps this one: with data from 1990 and an end year of
    // 2005, 1990 to 2005 pass and 2006 is refused.
    const std::optional<int> startYear =
        AskReportYear(host, caption, QStringLiteral("Auswerten ab Jahr: "), dataStartYear,
                      {0, dataStartYear, QStringLiteral("Start-Jahr kleiner Datenbeginn"), *endYear,
                       QStringLiteral("Start-Jahr grösser End-Jahr")});
    if (!startYear)
        return std::nullopt;
    return MainTableRange(hydrological, *startYear, *endYear);
}

// Fills the eleven records of the evaluation year from the day values of its ten calendar years.
void ReadDurationYears(const TReportSensor& sensor, int year, const TReportRunHost& host, TDurationYears& years)
{
    // The hydrological year is named after the calendar year it ends in: for 2020 it runs from 1
    // November 2019 to 31 October 2020, so its days turn up while records 9 and 10 are filled.
    const double hydrologicalStart = EncodeDate(year - 1, 11, 1);
    const double hydrologicalEnd = EncodeDate(year, 10, 31);
    for (int r = 1; r <= 10; ++r) {
        // For 2020, r = 1 gives 2011 and r = 10 gives 2020; index 0 of years stays untouched.
        const int calendarYear = year - 10 + r;
        TDurationYear& record = years[size_t(r)];
        const double first = EncodeDate(calendarYear, 1, 1);
        const double last = EncodeDate(calendarYear, 12, 31);
        for (double day = first; day <= last; day += 1) {
            const double value = ReadDurationDayValue(sensor.Data, day, sensor.Sensor);
            // A missing day is left out before both Add calls, so it enters neither its calendar
            // year nor record 11.
            if (IsReportMissing(value))
                continue;
            record.Add(value, day);
            if (day >= hydrologicalStart && day <= hydrologicalEnd)
                years[11].Add(value, day);
            if (record.Count % 11 == 0)
                ReportProgress(host, QStringLiteral(" Dauertabelle  -  ") + DisplayDateText(day));
        }
    }
    ReportProgress(host, {});
}

} // namespace

std::vector<TMainTableDay> ReadMainTableDays(const TReportSensor& sensor, const TMainTableRange& range,
                                             const TReportRunHost& host, const QString& progressPrefix)
{
    // A range with a negative day count gives an empty list instead of a huge size after the cast
    // to size_t.
    const int n = std::max(range.DayCount(), 0);
    std::vector<TMainTableDay> days(static_cast<size_t>(n));
    const QString kind = range.Hydrological ? QStringLiteral(" Abflussjahr(e)  -  ") : QStringLiteral(" Kalenderjahr(e)  -  ");
    for (int i = 1; i <= n; ++i) {
        const double day = range.Start + i - 1;
        ReadMainTableDay(sensor.Data, day, sensor.Sensor.Tolerance, days[size_t(i - 1)]);
        if (i % 11 == 0)
            ReportProgress(host, progressPrefix + kind + DisplayDateText(day));
    }
    ReportProgress(host, {});
    return days;
}

std::optional<TMainTableResult> RunMainTable(const TReportSensor& sensor, const TReportRunHost& host,
                                             bool hydrological, int year, bool yearGiven)
{
    if (!CheckSensorHasData(sensor.Sensor))
        return std::nullopt;
    std::optional<TMainTableRange> range;
    if (yearGiven) {
        if (!CheckYearbookYear(sensor.Sensor, year))
            return std::nullopt;
        range = MainTableYearbookRange(hydrological, year);
    } else {
        range = AskMainTableRange(sensor.Sensor, host);
        if (!range)
            return std::nullopt;
    }
    const QString prefix = yearGiven ? QStringLiteral(" Hauptwerte  -  ") : QString();
    TMainTableResult result = ComputeMainTable(*range, ReadMainTableDays(sensor, *range, host, prefix));
    if (!yearGiven && host.ShowReport) {
        // The report lives only inside this block, so ShowReport must be done with it when it
        // returns.
        TMainTableReport report(sensor.Station, sensor.Sensor, sensor.AreaNumber, *range, result);
        host.ShowReport(report);
    }
    return result;
}

std::optional<TDurationResult> RunDurationTable(const TReportSensor& sensor, const TReportRunHost& host, int year,
                                                bool yearGiven)
{
    if (!CheckSensorHasData(sensor.Sensor))
        return std::nullopt;
    if (yearGiven) {
        if (!CheckYearbookYear(sensor.Sensor, year))
            return std::nullopt;
    } else {
        const std::optional<int> asked =
            AskReportYear(host, QStringLiteral("Dauertabelle"), QStringLiteral("Auswerten für Jahr: "),
                          YearPartOf(sensor.Sensor.DataTo),
                          {10000, YearPartOf(sensor.Sensor.DataFrom), QStringLiteral("End-Jahr kleiner Datenbeginn"),
                           std::nullopt, {}});
        if (!asked)
            return std::nullopt;
        year = *asked;
    }
    auto years = std::make_unique<TDurationYears>();
    ReadDurationYears(sensor, year, host, *years);
    const TDurationResult result = ComputeDurationTable(*years, sensor.Sensor.Decimals);
    if (!yearGiven && host.ShowReport) {
        TDurationTableReport report(sensor.Station, sensor.Sensor, sensor.AreaNumber, year, result);
        host.ShowReport(report);
    }
    return result;
}
