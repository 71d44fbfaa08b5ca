/*
 * Opens the stored series behind a curve and keeps its record, cursor and drawing settings
 * together. OpenGraphSensor reads the sensor record first, since the cursor, the data days, the
 * graph type and the value range all depend on it. OpenSecondCursor builds an independent reader
 * from the open one, and Reload discards what was computed from the old series.
 */
#include "graph/window/GraphSensor.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "graph/draw/SeriesPainter.h"
#include "graph/window/GraphPeriods.h"

#include <algorithm>
#include <exception>

std::unique_ptr<TGraphSensor> OpenGraphSensor(int workspace, const QString& station, const QString& sensor,
                                              bool readOnly, QString& error, bool ownSeries)
{
    const QString notAccessible =
        LangText(161).replace(QLatin1Char('~'), station + QLatin1Char('/') + sensor);
    const QString folder = WorkspaceFolder(workspace);
    if (folder.isEmpty()) {
        error = notAccessible;
        return nullptr;
    }
    auto g = std::make_unique<TGraphSensor>();
    g->Workspace = workspace;
    try {
        g->StationDir = BuildStationDir(folder, station);
        QString stationNr = station;
        QString sensorNr = sensor;
        if (!ReadSensorParams(nullptr, g->StationDir, sensorNr, workspace, g->Params)) {
            error = notAccessible;
            return nullptr;
        }
        g->Data = ownSeries ? std::make_unique<TBinSensorData>(g->StationDir, sensorNr, DisplayChainOf(g->Params), workspace)
                            : TBinSensorData::CreateFromParams(g->StationDir, stationNr, sensorNr, g->Params, workspace);
        g->Settings.StationNr = stationNr;
        g->Settings.SensorNr = sensorNr;
        TMsParameter station;
        // An unreadable station record is no failure: the name stays empty and CurveName falls
        // back to the number.
        if (ReadStationParams(nullptr, folder, stationNr, workspace, station))
            g->StationName = station.Name.trimmed();
    } catch (const std::exception& e) {
        error = notAccessible + QStringLiteral(" (") + QString::fromLocal8Bit(e.what()) + QLatin1Char(')');
        return nullptr;
    }
    // The cursor can also come back null without an exception, and the lines below dereference it.
    if (!g->Data) {
        error = notAccessible;
        return nullptr;
    }
    // UpdateDataExtent stands first so that the record in memory is brought up to date in any
    // case; a read-only window or linked data only skips the writing.
    if (UpdateDataExtent(g->Params, g->Data->FirstTime, g->Data->LastTime) && !readOnly && !g->Data->Linked)
        WriteSensorParams(g->StationDir, g->Settings.SensorNr, g->Params, workspace);
    g->Settings.GraphType = g->Params.GraphType >= 0 && g->Params.GraphType <= 5 ? g->Params.GraphType : 0;
    DefaultCurveRange(*g, 0, 0, g->Settings.YMin, g->Settings.YMax);
    return g;
}

// Needs a stored curve, as Data is dereferenced. The chain is taken from the open cursor rather
// than from Params, so the copy reads with the settings in force there.
std::unique_ptr<TBinSensorData> OpenSecondCursor(const TGraphSensor& sensor)
{
    const TBinSensorData& shown = *sensor.Data;
    TDisplayChainParams chain;
    chain.Transform = shown.Transform;
    chain.Factor = shown.Factor;
    chain.Offset = shown.Offset;
    chain.UseReference = shown.UseReference;
    // The first element is left out: RefRecords[1] becomes References[0], and References needs
    // room for the rest.
    std::copy(shown.RefRecords.begin() + 1, shown.RefRecords.end(), chain.References.begin());
    chain.InterpolateAcrossDays = shown.InterpolateAcrossDays;
    chain.Linked = shown.Linked;
    chain.LinkFactor = shown.LinkFactor;
    chain.LinkOffset = shown.LinkOffset;
    auto cursor = std::make_unique<TBinSensorData>(sensor.StationDir, sensor.Settings.SensorNr.trimmed(), chain,
                                                   sensor.Workspace);
    // The switch is not part of the chain and has to be carried over separately.
    cursor->ShowOriginal = shown.ShowOriginal;
    return cursor;
}

QString CurveName(const TGraphSensor& sensor)
{
    const QString station = sensor.StationName.isEmpty() ? sensor.Settings.StationNr.trimmed() : sensor.StationName;
    const QString name = sensor.Params.Name.trimmed();
    return station + QStringLiteral(" / ") + (name.isEmpty() ? sensor.Settings.SensorNr.trimmed() : name);
}

QString CurveNumbers(const TGraphSensor& sensor)
{
    return sensor.Settings.StationNr.trimmed() + QLatin1Char('/') + sensor.Settings.SensorNr.trimmed();
}

void TGraphSensor::Reload()
{
    // A live curve has no Data, but its cache and interval records still have to be dropped.
    if (Data)
        Data->Refresh();
    Cache->Valid = false;
    Records.MarkDirty();
}

// Finds the highest set bit, at most 15: a Channel of 8 gives 3, and both 1 and 0 give 0.
int TGraphSensor::ChannelBit() const
{
    int bit = 0;
    while (bit < 15 && (Channel >> (bit + 1)) != 0)
        ++bit;
    return bit;
}

void DefaultCurveRange(const TGraphSensor& sensor, int valueType, int sourceType, double& yMin, double& yMax)
{
    float lo = 0, hi = 0;
    ConfiguredAxisRange(sensor.Params, valueType, sourceType, lo, hi);
    // Equal ends would leave the axis without height and ValueToY dividing by zero; 20 to 20
    // becomes 20 to 21. A range running downward is passed on as it is.
    if (lo == hi)
        hi = lo + 1;
    yMin = lo;
    yMax = hi;
}
