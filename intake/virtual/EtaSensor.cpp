/*
 * Computes a value between a minimum and a maximum that depend on a level, with a factor choosing
 * the place between them. Calculate lets the base class walk the period and load the dated tables,
 * and LookupStep reads both sources and converts them for one stamp.
 */
#include "intake/virtual/EtaSensor.h"

#include "core/series/SensorDataStore.h"
#include "core/db/WorkspaceTables.h"

namespace {

// The order fixes the positions in the result of Lookup: 0 is the minimum, 1 the maximum.
const QStringList MinMaxFields = {QStringLiteral("QMIN"), QStringLiteral("QMAX")};

} // namespace

TVirtualETASensor::TVirtualETASensor(const TSsParameter& params, int workspace,
                                     std::unique_ptr<TBinSensorData> ownSeries, const QString& station,
                                     const QString& workspaceFolder)
    : TDatedTableSensor(params, workspace, std::move(ownSeries), station, workspaceFolder,
                        QStringLiteral("SETAT"), QStringLiteral("WLEVEL"), MinMaxFields)
{
}

bool TVirtualETASensor::OpenSources(QString& error)
{
    if (!OpenSourcesAndList(2, EtaValidityTableName(0), error))
        return false;
    // The level and the factor are always interpolated, at the step's own time.
    for (TVirtualSource& source : Sources) {
        source.Kind = 0;
        source.Offset = 0;
        source.Interpolate = true;
    }
    CalcAvailableRange();
    return true;
}

void TVirtualETASensor::CalcAvailableRange()
{
    CoverOpenSources(false);
}

void TVirtualETASensor::LookupStep(double t)
{
    // Set up front, so that the early returns below leave the step marked as without a value.
    ResultValue = 0;
    ResultFlags = vfNoValueAtTime;
    std::uint16_t flags = 0;
    const double level = Sources[0].Series->InterpolatedValue(t, flags);
    if (flags & vfNoValue)
        return;
    TBinSensorData& factorSeries = *Sources[1].Series;
    factorSeries.InterpolateAcrossDays = true;
    const double factor = factorSeries.InterpolatedValue(t, flags);
    if (flags & vfNoValue)
        return;
    const std::vector<double> minMax = conversion.Table.Lookup(level);
    // With minimum 2, maximum 10 and factor 0.25 the result is 10 - 8 * 0.25 = 8. The factor is
    // not limited to 0..1.
    ResultValue = float(minMax.at(1) - (minMax.at(1) - minMax.at(0)) * factor);
    ResultFlags = 0;
}

void TVirtualETASensor::Calculate(double start, double end)
{
    // The start is not moved to the first validity date, so stamps before that date are converted
    // with the first table.
    CalculateThroughTables(start, end, false, 0, [this](double t) { LookupStep(t); });
}

void TVirtualETASensor::CalcValue(float value)
{
    ResultValue = value;
}
