/*
 * Finds the station and sensor a raw file belongs to and creates whichever is missing once the
 * question has been answered with yes. The station is looked up first, because the sensor's folder
 * is built from the station number. FindRawTarget gathers numbers, folder and parameters in one
 * result; refusals and exceptions come back in it as a code with a message. New stations and
 * sensors are written to their tables before their tree nodes are added.
 */
#include "intake/raw/RawTransferTarget.h"

#include "core/stations/StationRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationTree.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"

namespace {

// An empty confirm counts as No, so a transfer that may not ask creates nothing here.
bool Ask(const std::function<bool(const QString&)>& confirm, const QString& question)
{
    return confirm && confirm(question);
}

TRawTarget Failure(const QString& code, const QString& message)
{
    TRawTarget t;
    t.Code = code;
    t.Message = message;
    return t;
}

// The raw file's facts shape the new sensor; what is not set here stays as InitSensorParams left
// it.
void CreateSensor(int workspace, const QString& workspaceFolder, const QString& stationFolder,
                  const QString& station, const QString& number, const TRawFileFacts& facts, TSsParameter& p)
{
    InitSensorParams(number, p);
    p.Name = number;
    // One of these three signs is enough to make the sensor aperiodic, and its interval is then 0.
    if (facts.AperiodicData || facts.TimesIncluded || facts.StorageDelta) {
        p.Aperiodic = 1;
        p.Interval = 0;
    } else {
        p.Aperiodic = 0;
        // The interval is kept as ten times the seconds, and a given storage interval wins over
        // the product. A sample interval of 60 s with multiplier 10 gives 10 * 600 = 6000.
        p.Interval = 10 * (facts.StorageInterval != -1 ? facts.StorageInterval
                                                       : facts.SampleInterval * facts.Multiplier);
    }
    p.Summate = facts.TotalisingCode;
    p.Decimals = facts.Decimals;
    if (facts.StatusCode)
        p.UsageType = 1;
    StoreNewSensor(workspace, workspaceFolder, stationFolder, station, p);
}

} // namespace

void CreateStationForImport(int workspace, const QString& workspaceFolder, const QString& number, int stationType,
                   TMsParameter& p)
{
    CreateStationTable(workspaceFolder, workspace);
    InitStationParams(number, p);
    p.Name = number;
    p.DeviceType = stationType;
    // Station types not named in this chain or the next keep the settings from InitStationParams.
    if (stationType == 25 || (stationType >= 80 && stationType <= 82))
        p.SerialSettings = QStringLiteral(" 192008N1");
    else if (stationType == 26)
        p.SerialSettings = QStringLiteral(" 576008N1");
    else if (stationType == 900)
        p.SerialSettings = QStringLiteral("  48007E1");
    if (stationType == 80)
        p.CommType = 2;
    else if (stationType == 81 || stationType == 82)
        p.CommType = 1;
    WriteStationParams(workspaceFolder, number, p, workspace);
    AddStationNode(workspace, p);
}

void StoreNewSensor(int workspace, const QString& workspaceFolder, const QString& stationFolder,
                    const QString& station, const TSsParameter& p)
{
    // The table must exist before the record is written into it.
    CreateSensorTable(stationFolder, workspace);
    WriteSensorParams(stationFolder, p.Nr, p, workspace);
    AddSensorNode(workspace, station, p);
    WriteQuickCfgRow(workspaceFolder, station, p);
}

TRawTarget FindRawTarget(int workspace, const QString& workspaceFolder, const TRawFileFacts& facts,
                         const std::function<bool(const QString&)>& confirm)
{
    TRawTarget t;
    // The numbers are brought to fixed length before the lookups, so reading and creating use the
    // same key.
    t.Station = MakeIdentifierText(facts.Station, StationNumberLength);
    t.Sensor = MakeIdentifierText(facts.Sensor, SensorNumberLength);
    try {
        if (!ReadStationParams(nullptr, workspaceFolder, t.Station, workspace, t.StationParams)) {
            const QString question = WithTrailingSlash(workspaceFolder) + QStringLiteral(" :\n") +
                                     LangText1(5318, t.Station) + QLatin1Char(' ') + LangText(5319);
            // A refusal returns only code and message; station and sensor stay empty in that
            // result.
            if (!Ask(confirm, question))
                return Failure(QStringLiteral("U5"), LangText(5320));
            // A station type that is not a number becomes 0 and so gets no special serial
            // settings.
            CreateStationForImport(workspace, workspaceFolder, t.Station, facts.StationType.toInt(), t.StationParams);
        }
        t.StationFolder = BuildStationDir(workspaceFolder, t.Station);
        if (!ReadSensorParams(nullptr, t.StationFolder, t.Sensor, workspace, t.SensorParams)) {
            const QString question = LangText1(5321, t.Station + QStringLiteral(" / ") + t.Sensor) +
                                     QLatin1Char(' ') + LangText(5319);
            // A station created just above stays in the workspace even when the sensor is refused
            // here.
            if (!Ask(confirm, question))
                return Failure(QStringLiteral("U6"), LangText(5322));
            CreateSensor(workspace, workspaceFolder, t.StationFolder, t.Station, t.Sensor, facts,
                         t.SensorParams);
        }
    } catch (const std::exception& error) {
        TRawTarget failed =
            Failure(QStringLiteral("UX"), QStringLiteral("No access to database while rawdata transfer"));
        // Unlike a refusal, this failure carries both numbers, so the caller can tell which target
        // it concerns.
        failed.Station = t.Station;
        failed.Sensor = t.Sensor;
        failed.Message += QStringLiteral(": ") + QString::fromUtf8(error.what());
        return failed;
    }
    return t;
}
