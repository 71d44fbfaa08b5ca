#pragma once

// Groundwater-well levels for a city office's well register (the graph window's "Stadtamt
// Tavorn"; no export type code): one "DS" record per day with the value at noon and per month
// "RS" records for its first Monday and for the days of the highest and lowest day mean. The
// file is appended to.

#include <QString>
#include <functional>

class TSensorData;
struct TSsParameter;

// The question "Brunnennummer 6-stellig?", asked by the caller's window: true for six-digit
// well numbers (characters 5 to 10 of the station number), false for five (6 to 10).
using TSixDigitWellQuestion = std::function<bool()>;

QString ExportAmtTavorn(TSensorData& data, const QString& stationNumber, const QString& targetPath,
                        const TSsParameter& p, double start, double end,
                        const TSixDigitWellQuestion& sixDigits);
