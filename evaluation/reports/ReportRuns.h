#pragma once

// The runs of the main table and the duration table. Interactive: ask the year kind and years,
// compute, and show the report. Yearbook mode (year given): compute the ten years that end with
// the year and hand the result back instead of showing a report.

#include "evaluation/reports/DurationTable.h"
#include "evaluation/reports/MainTable.h"
#include "evaluation/reports/ReportRun.h"

#include <optional>

// The main values; nothing when the run ended before computing (no data, a cancelled box, a
// yearbook year outside the data). The yearbook takes TenYears.
std::optional<TMainTableResult> RunMainTable(const TReportSensor& sensor, const TReportRunHost& host,
                                             bool hydrological, int year, bool yearGiven);

// The duration curves; nothing when the run ended before computing. The yearbook takes Block.
std::optional<TDurationResult> RunDurationTable(const TReportSensor& sensor, const TReportRunHost& host, int year,
                                               bool yearGiven);

// The days of a main table range, read once from the day figures; progress every 11th day.
std::vector<TMainTableDay> ReadMainTableDays(const TReportSensor& sensor, const TMainTableRange& range,
                                             const TReportRunHost& host, const QString& progressPrefix);
