#pragma once

// Flag marks printed beside values, and readers that answer one question about one sensor
// (the value at a time, the last valid time, a sum, the extremes of a period) without the caller
// building a cursor. Readers report failure in an error text (empty on success) together with
// flags 0x3000; they raise nothing but errors other than database errors while opening.

#include "core/series/SensorDataUnit.h"

#include <QString>
#include <cstdint>
#include <memory>

struct TSsParameter;

// ---- Flag marks

// The quality-code mark of bits 4-6 of the low byte: "N/A", "#", "?", "*", "~", "@" or empty.
QString QualityCodeText(std::uint16_t flags);
// Mode 1: marks; mode 2: marks and the status number; any other mode: empty.
QString ValueFlagsText(std::uint16_t flags, int mode);
QString ValueFlagsShortText(std::uint16_t flags);

// ---- Cursors on a sensor record

// The display chain of a sensor record (its own output conversion, reference values and Manual
// flag).
TDisplayChainParams DisplayChainOf(const TSsParameter& p);

// ---- Services of higher subsystems used by the readers

// Virtual sensors (data intake): brings a virtual sensor's stored series up to date and returns
// a fresh cursor of it (null: keep reading the cursor given).
class IVirtualSensorUpdateService {
public:
    virtual ~IVirtualSensorUpdateService() = default;
    virtual std::unique_ptr<TBinSensorData> EnsureVirtualSensorCurrent(const QString& workspaceFolder,
                                                                       const QString& station,
                                                                       const QString& sensor, TSsParameter& p,
                                                                       int workspace) = 0;
};

// Range statistics (evaluations): the sum (mode 0) or time integral (mode 1) of the cursor's
// series over (start, end].
class IRangeStatisticService {
public:
    virtual ~IRangeStatisticService() = default;
    virtual double CalcRangeSum(TSensorData& cursor, int mode, double start, double end) = 0;
};

// ---- Single-value readers (shown values, after the display chain)

void ReadSensorValueAt(const QString& workspaceFolder, const QString& station, const QString& sensor, double time,
                       double& value, std::uint16_t& flags, int workspace, bool recomputeVirtual,
                       QString& errorText);
void ReadSensorLastValidTime(const QString& workspaceFolder, const QString& station, const QString& sensor,
                             double& time, int workspace, QString& errorText);
// The sum of the values not flagged 0x2000 over (start, end]; with useRangeStatistic the range
// statistic's sum or integral (statisticMode) instead.
void ReadSensorSum(const QString& workspaceFolder, const QString& station, const QString& sensor, double start,
                   double end, bool useRangeStatistic, int statisticMode, double& sum, std::uint16_t& flags,
                   int workspace, bool recomputeVirtual, QString& errorText);
void ReadSensorMinMax(const QString& workspaceFolder, const QString& station, const QString& sensor, double start,
                      double end, double& minimum, double& maximum, std::uint16_t& flags, int workspace,
                      QString& errorText);
