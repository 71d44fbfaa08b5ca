/*
 * Moves station settings between the workspace's stored records and a communication run.
 * LoadStationForComm and WriteStationPath both go through a TMsParameter record and turn read
 * failures, exceptions included, into a return value. LoadStationSensors reads the station's
 * sensor table directly and catches nothing. The functions share no state, so each call reads the
 * stored data anew.
 */
#include "comm/manual/StationForComm.h"

#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationParams.h"
#include "platform/table/Table.h"

#include <QFileInfo>

bool LoadStationForComm(const QString& workspaceFolder, const QString& station, int workspace, TKomParameter& p)
{
    TMsParameter ms;
    InitStationParams(station, ms);
    try {
        // p is filled only after a successful read, so on failure the caller's parameters stay as
        // they were.
        if (!ReadStationParams(nullptr, workspaceFolder, station, workspace, ms))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // Longer texts are cut without notice: a number of 12 characters keeps its first 10.
    p.StationNumber = ms.Nr.left(10);
    p.StationName = ms.Name.left(StationNameLength);
    p.StationCallNumber = ms.PhoneNumber.left(StationCallNumberLength);
    p.StationCommText2 = ms.CommText2.left(30);
    p.StationAddress = ms.Address.left(StationAddressLength);
    p.StationKey = ms.Key.left(4);
    p.StationCommValue1 = ms.AlarmType;
    p.StationCommValue2 = ms.OutputType;
    p.CameraImageType = ms.ImageType;
    p.StationLinkType = ms.CommType;
    p.StationRecordType = ms.DeviceType;
    p.StationProtocol = ms.ProtocolType;
    SetStationSerial(p, ms.SerialSettings.left(StationSerialLength));
    // The same field that WriteStationPath changes, so a path written there comes back here at the
    // next load.
    p.PathIndex = ms.CommExtra;
    p.Kvr7000Setting1 = ms.KVR7000CountryCode;
    p.Kvr7000Setting2 = ms.KVR7000Commune;
    p.Kvr7000Setting3 = ms.KVR7000Receiver;
    return true;
}

TStationSensors LoadStationSensors(const QString& workspaceFolder, const QString& station, int workspace)
{
    TStationSensors sensors;
    const QString folder = BuildStationDir(workspaceFolder, station);
    // A station without a sensor table is a normal case and gives the empty result.
    if (!QFileInfo::exists(FindFileCaseInsensitive(folder, QStringLiteral("SS_DATEI.DB"))))
        return sensors;
    const std::unique_ptr<TTable> table =
        OpenWorkspaceTable(folder, QStringLiteral("SS_DATEI"), workspace, TOpenMode::ReadOnly, false);
    if (!table)
        return sensors;
    for (table->First(); !table->Eof(); table->Next()) {
        // Virtual sensors appear neither in the list nor in the newest date.
        if (table->FieldByName(QStringLiteral("TYP_VIRTUELL")).AsInteger() != 0)
            continue;
        sensors.ListText += table->FieldByName(QStringLiteral("NR")).AsString() + QStringLiteral(" / ") +
                            table->FieldByName(QStringLiteral("NAME")).AsString() + QStringLiteral("\r\n");
        // Keeps the latest end date of all sensors counted, whatever the order of the rows.
        sensors.NewestData = std::max(sensors.NewestData, table->FieldByName(QStringLiteral("DATEN_BIS")).AsDateTime());
    }
    return sensors;
}

TPathWrite WriteStationPath(const QString& workspaceFolder, const QString& station, int workspace, int path)
{
    TMsParameter ms;
    InitStationParams(station, ms);
    try {
        if (!ReadStationParams(nullptr, workspaceFolder, station, workspace, ms))
            return TPathWrite::NotRead;
    } catch (const std::exception&) {
        return TPathWrite::NotRead;
    }
    // The whole record is written back, so it had to be read first; otherwise the station's other
    // settings would be replaced by initial values.
    ms.CommExtra = path;
    try {
        // A false return and an exception both end as NotWritten, whereas NotRead means that no
        // write was tried.
        return WriteStationParams(workspaceFolder, station, ms, workspace) ? TPathWrite::Written
                                                                            : TPathWrite::NotWritten;
    } catch (const std::exception&) {
        return TPathWrite::NotWritten;
    }
}
