/*
 * Carries a station's or sensor's settings into the tables and text file that repeat or extend its
 * main record. The row writers for the summary and the redundancy table look for an existing row
 * by its key, edit it or append a new one, set the fields and post. Renaming a source station and
 * listing the readers of a sensor both run on one walk over the virtual sensors of a workspace,
 * each handing it a visitor. Table and folder names are derived from the workspace or station
 * folder passed in, so no state is kept between calls.
 */
#include "core/stations/StationRows.h"

#include "core/base/MessageService.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/VirtualSensorDefs.h"
#include "platform/table/Table.h"

#include <functional>

namespace {

bool LocateText(TTable& table, const QString& field, const QString& value)
{
    return table.Locate({field}, {value}, loCaseInsensitive);
}

// Workspace folder and station number of a station folder ("<ws>/00000012.34/").
bool SplitStationFolder(const QString& stationFolder, QString& workspaceFolder, QString& station)
{
    // The trailing slash is ensured first because the split counts from the end: the last 12
    // characters are the station's part with its slash. For 00000012.34/ the 11 characters before
    // the slash lose their dot and become station 0000001234; what stands in front is the
    // workspace folder.
    const QString folder = WithTrailingSlash(stationFolder);
    if (folder.size() < 12)
        return false;
    workspaceFolder = folder.left(folder.size() - 12);
    station = folder.mid(folder.size() - 12, 11).remove('.');
    return true;
}

}  // namespace

// ---- Regions

void RenameRegionMember(const TTreeNode* stationNode, const QString& oldNumber, const QString& newNumber)
{
    if (!stationNode)
        return;
    const int workspace = GetNodeWorkspaceNumber(stationNode);
    const TTreeNode* workspaceNode = stationNode;
    // Regions are children of the top-level node, so climb there from wherever the station node
    // hangs.
    while (workspaceNode->Parent())
        workspaceNode = workspaceNode->Parent();
    for (int i = 0; i < workspaceNode->Count(); ++i) {
        const TTreeNode* regionNode = workspaceNode->Item(i);
        const auto* region = regionNode->DataAs<TGebiet>();
        // Membership is read from the tree by exact number, so this has to run while the station
        // nodes still carry oldNumber. The all-stations region is skipped whether or not it lists
        // the station.
        if (!region || region->Number == QLatin1String(AllStationsRegionNumber) ||
            !NodeHasChildNumber(oldNumber, regionNode))
            continue;
        RenameRegionMemberRow(workspace, region->Number, oldNumber, newNumber);
    }
}

// ---- Sensors

void SetQuickCfgFields(TTable& table, const QString& station, const TSsParameter& p)
{
    table.FieldByName("MS_NR").SetAsString(station);
    table.FieldByName("SS_NR").SetAsString(p.Nr);
    table.FieldByName("SS_NAME").SetAsString(p.Name.left(40));
    table.FieldByName("APPTYPE").SetAsInteger(p.UsageType);
    table.FieldByName("VIRTTYPE").SetAsInteger(p.VirtualType);
    table.FieldByName("MAP1_X").SetAsFloat(p.MapX[1]);
    table.FieldByName("MAP1_Y").SetAsFloat(p.MapY[1]);
    table.FieldByName("MAPTYPE").SetAsInteger(p.MapSymbol);
    // The last values and times are set back to zero for an existing row too, so storing a
    // sensor's parameters also clears what the row held as its latest reading.
    table.FieldByName("LASTVALUE").SetAsFloat(0);
    table.FieldByName("LASTTIME").SetAsDateTime(0);
    table.FieldByName("LASTMOMVALUE").SetAsFloat(0);
    table.FieldByName("LASTMOMTIME").SetAsDateTime(0);
    table.FieldByName("RAW_A").SetAsFloat(p.RawFactorA);
    table.FieldByName("RAW_B").SetAsFloat(p.RawOffsetB);
    int refOp = 0;
    float refValue = 0;
    // The summary has room for one reference only, the one in force; 0 and 0 are stored when there
    // is none.
    GetActiveReference(p, refOp, refValue);
    table.FieldByName("REF_OP").SetAsInteger(refOp);
    table.FieldByName("REF_VALUE").SetAsFloat(refValue);
    // With OutputCalc off the neutral factor 1 and offset 0 are stored, whatever factor and offset
    // the record still holds. FillSensorObject makes the same choice for the tree's sensor object.
    table.FieldByName("SCALE_A").SetAsFloat(p.OutputCalc ? p.OutputFactor : 1.0);
    table.FieldByName("OFFSET_B").SetAsFloat(p.OutputCalc ? p.OutputOffset : 0.0);
    table.FieldByName("LEVELCOUNT").SetAsInteger(p.LimitCount);
    // Summary tables of older workspaces lack the two mode columns.
    if (TField* field = table.FindField("LEVELMODE"))
        field->SetAsInteger(p.LimitExtra);
    if (TField* field = table.FindField("NOTIFYMODE"))
        field->SetAsInteger(p.NotifyAllLimits);
    // Slots beyond LimitCount are written as well, so a row being edited keeps no levels from an
    // earlier, longer list.
    for (int n = 1; n <= 6; ++n) {
        table.FieldByName(QStringLiteral("LEVEL%1").arg(n)).SetAsFloat(p.LimitValue[n]);
        table.FieldByName(QStringLiteral("LEVELTYPE%1").arg(n)).SetAsInteger(p.LimitKind[n]);
    }
    table.FieldByName("HIDE").SetAsInteger(p.Hidden);
    table.FieldByName("POSTDIGITS").SetAsInteger(p.Decimals);
    table.FieldByName("UNIT").SetAsString(p.Unit.left(10));
    table.FieldByName("EXTRA").SetAsString(QString());
}

bool WriteQuickCfgRow(const QString& workspaceFolder, const QString& station, const TSsParameter& p)
{
    // Tested before opening, so a workspace without the summary table is answered with false and
    // no open is tried.
    if (!StoredFileExists(workspaceFolder, QStringLiteral("QUICKCFG3.DB")))
        return false;
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("QUICKCFG3"), 0);
    if (!table)
        return false;
    // Sensor numbers repeat from station to station. The filter limits the search below to this
    // station's rows, so sensor 0010 of another station is not overwritten.
    table->SetFilter({"MS_NR"}, {station});
    if (table->Locate({"SS_NR"}, {p.Nr}, loCaseInsensitive))
        table->Edit();
    else
        table->Append();
    SetQuickCfgFields(*table, station, p);
    table->Post();
    return true;
}

bool WriteRedundantSensorRow(const QString& stationFolder, const TSsParameter& p, bool writeSwitches,
                             bool monitoredShort, bool redundantShort)
{
    QString workspaceFolder, station;
    if (!SplitStationFolder(stationFolder, workspaceFolder, station))
        return false;
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("RED_SENS"), 0);
    if (!table)
        return false;
    // Station and sensor number run together without a separator: 0000001234 and 0010 give
    // 00000012340010. ReadRedundantSensorRow builds its key the same way, so the two must change
    // together.
    const QString key = station + p.Nr;
    if (LocateText(*table, "MS_SS_NR", key))
        table->Edit();
    else
        table->Append();
    table->FieldByName("MS_SS_NR").SetAsString(key);
    // The partner station is padded to exactly ten characters so that the sensor number starts at
    // position 10, where ReadRedundantSensorRow cuts the text apart again.
    table->FieldByName("RED_NR").SetAsString(p.RedStation.left(10).leftJustified(10) + p.RedSensor.left(4));
    table->FieldByName("LASTCHCK").SetAsDateTime(p.RedLastCheck);
    table->FieldByName("LOCKTIME").SetAsDateTime(p.RedLockTime);
    table->FieldByName("DIFF1_1").SetAsFloat(p.RedDiffValue1);
    table->FieldByName("DIFF2_1").SetAsFloat(p.RedDiffValue2);
    table->FieldByName("DATAFROM").SetAsInteger(p.RedDataFrom);
    table->FieldByName("CHCK_OFF").SetAsBoolean(p.RedCheckOff);
    table->FieldByName("LOCK_OFF").SetAsBoolean(p.RedLockOff);
    // Without writeSwitches these two columns are not touched, and an existing row keeps the
    // switches it has.
    if (writeSwitches) {
        table->FieldByName("MON_NFS").SetAsBoolean(monitoredShort);
        table->FieldByName("RED_NFS").SetAsBoolean(redundantShort);
    }
    table->Post();
    return true;
}

// p.Nr must be filled in beforehand, as it is part of the key. When the folder, the table or the
// row is not found, p stays as it was. Only the partner, the check state and the two difference
// values come from this row; the other Red fields are left alone.
bool ReadRedundantSensorRow(const QString& stationFolder, TSsParameter& p)
{
    QString workspaceFolder, station;
    if (!SplitStationFolder(stationFolder, workspaceFolder, station))
        return false;
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("RED_SENS"), 0, TOpenMode::ReadOnly);
    if (!table || !LocateText(*table, "MS_SS_NR", station + p.Nr))
        return false;
    const QString partner = table->FieldByName("RED_NR").AsString();
    p.RedStation = partner.left(10);
    p.RedSensor = partner.mid(10, 4);
    p.RedLastCheck = table->FieldByName("LASTCHCK").AsDateTime();
    p.RedLockTime = table->FieldByName("LOCKTIME").AsDateTime();
    p.RedDiffValue1 = float(table->FieldByName("DIFF1_1").AsFloat());
    p.RedDiffValue2 = float(table->FieldByName("DIFF2_1").AsFloat());
    p.RedDataFrom = table->FieldByName("DATAFROM").AsInteger();
    p.RedCheckOff = table->FieldByName("CHCK_OFF").AsBoolean();
    p.RedLockOff = table->FieldByName("LOCK_OFF").AsBoolean();
    return true;
}

// ---- Virtual sensors

void WriteSourceLinks(const QString& workspaceFolder, const QString& virtualId, const TSsParameter& p)
{
    // A measured sensor has no definition and so no links.
    const TViSs* def = p.VirtualDef.get();
    if (!def)
        return;
    // How many source slots count depends on the kind of virtual sensor; slots beyond that number
    // are ignored even if filled. Kinds not listed here get no links at all.
    int inputs = 0;
    switch (def->VirtualType()) {
    case vtFormula: inputs = 6; break;
    case vtEta: inputs = 2; break;
    case vtTable: inputs = 1; break;
    default: return;
    }
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("SS_TO_VS"), 0);
    if (!table)
        return;
    for (int i = 1; i <= inputs; ++i) {
        const QString station = def->SourceStation[i].trimmed();
        const QString sensor = def->SourceSensor[i].trimmed();
        // Blank or all-zero numbers mean the slot names no source. Only that slot is passed over,
        // since a later one may still be filled.
        if (station.isEmpty() || sensor.isEmpty() || station == QLatin1String("0000000000") ||
            sensor == QLatin1String("0000"))
            continue;
        // Rows are appended without looking for earlier ones, so links already stored for
        // virtualId have to be gone before this is called, or they stand there twice.
        table->Append();
        table->FieldByName("SOURCE").SetAsString(SensorId(station, sensor));
        table->FieldByName("VIRTUAL").SetAsString(virtualId);
        // Only a formula carries an offset per source; the other kinds store 0.
        table->FieldByName("OFFSET").SetAsFloat(def->VirtualType() == vtFormula ? def->SourceOffset[i] : 0.0);
        table->Post();
    }
}

namespace {

// Calls visit with the record of every virtual sensor of the workspace's stations (MS_DATEI),
// its station's number and folder; stations and sensors whose tables do not exist are skipped. A
// definition whose tables cannot be read goes to unreadable (station, sensor) and the walk goes on.
void ForEachVirtualDefinition(
    const QString& workspaceFolder,
    const std::function<void(const QString& station, const QString& stationFolder, TSsParameter& p)>& visit,
    const std::function<void(const QString& station, const QString& sensor)>& unreadable = {})
{
    auto stations = OpenWorkspaceTable(workspaceFolder, QStringLiteral("MS_DATEI"), 0, TOpenMode::ReadOnly);
    if (!stations)
        return;
    for (stations->First(); !stations->Eof(); stations->Next()) {
        const QString station = stations->FieldByName("NR").AsString().trimmed();
        QString stationFolder;
        try {
            // A station number that does not translate into a folder throws. Catching it here
            // costs only that station and lets the walk reach the rest.
            stationFolder = BuildStationDir(workspaceFolder, station);
        } catch (const EInvalidNumber&) {
            continue;
        }
        if (!StoredFileExists(stationFolder, QStringLiteral("SS_DATEI.DB")))
            continue;
        auto sensors = OpenWorkspaceTable(stationFolder, QStringLiteral("SS_DATEI"), 0, TOpenMode::ReadOnly);
        if (!sensors)
            continue;
        for (sensors->First(); !sensors->Eof(); sensors->Next()) {
            // Looking at the type column first spares measured sensors the reading of the full
            // record.
            if (sensors->FieldByName("TYP_VIRTUELL").AsInteger() <= 0)
                continue;
            const QString sensor = sensors->FieldByName("NR").AsString();
            // A fresh record for each row keeps one sensor's values and definition out of the
            // next.
            TSsParameter p;
            bool read = false;
            try {
                // Given the open table, the read takes its current row, so the walk's position and
                // the record belong together.
                read = ReadSensorParams(sensors.get(), stationFolder, sensor, 0, p);
            } catch (const EDatabaseError&) {
                // Without an unreadable callback the sensor is passed over silently. Only database
                // errors are caught; any other exception ends the walk.
                if (unreadable)
                    unreadable(station, sensor.trimmed());
                continue;
            }
            if (read && p.VirtualDef)
                visit(station, stationFolder, p);
        }
    }
}

bool SameNumber(const QString& stored, const QString& number)
{
    // Only the stored number is trimmed, so the number compared with it must come without
    // surrounding blanks.
    return stored.trimmed().compare(number, Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList RenameSourceStationInDefinitions(const QString& workspaceFolder, const QString& oldNumber,
                                             const QString& newNumber)
{
    QStringList notWritten;
    // One that cannot be read may name the old number still: told with the ones not written.
    const auto unreadable = [&](const QString& station, const QString& sensor) {
        notWritten << SensorId(station, sensor);
    };
    ForEachVirtualDefinition(workspaceFolder, [&](const QString& station, const QString& stationFolder,
                                                  TSsParameter& p) {
        bool renamed = false;
        // The loop goes through every slot and does not stop at the first hit, since one
        // definition may read several sensors of the same station.
        for (int j = 1; j <= ViSsSourceCount; ++j) {
            if (!SameNumber(p.VirtualDef->SourceStation[j], oldNumber))
                continue;
            p.VirtualDef->SourceStation[j] = newNumber;
            renamed = true;
        }
        // Definitions that do not name the station are not rewritten.
        if (!renamed)
            return;
        // The write is one transaction: a definition not written keeps its old sources whole.
        try {
            WriteVirtualDefinition(stationFolder, p.Nr, *p.VirtualDef);
        } catch (const EDatabaseError&) {
            // An entry with a table name and the id in brackets is a definition that failed to be
            // written; one with the id alone could not be read. Catching the error here lets the
            // remaining definitions still be renamed.
            notWritten << QStringLiteral("%1 (%2)").arg(VirtualDefTableName(p.VirtualDef->VirtualType(), p.Nr),
                                                        SensorId(station, p.Nr.trimmed()));
        }
    }, unreadable);
    return notWritten;
}

QStringList VirtualSensorsReading(const QString& workspaceFolder, const QString& station, const QString& sensor)
{
    QStringList readers;
    ForEachVirtualDefinition(workspaceFolder, [&](const QString& virtualStation, const QString&, TSsParameter& p) {
        // Station and sensor must match in the same slot. The first hit returns from the visitor,
        // so a sensor that reads the source twice is listed once.
        for (int j = 1; j <= ViSsSourceCount; ++j)
            if (SameNumber(p.VirtualDef->SourceStation[j], station) &&
                (sensor.isEmpty() || SameNumber(p.VirtualDef->SourceSensor[j], sensor))) {
                readers << SensorId(virtualStation, p.Nr.trimmed());
                return;
            }
    });
    return readers;
}

// ---- Alarm-level texts

void ReadLimitTexts(const QString& stationFolder, TSsParameter& p)
{
    // Without the file the texts in p stay as they are, whereas a file that lacks a key sets that
    // text to empty.
    const QString path = FindFileCaseInsensitive(stationFolder, QStringLiteral("limittexts.txt"));
    if (path.isEmpty())
        return;
    const QHash<QString, QString> values = ReadKeyValueFile(path);
    // Sensor 0010, level 3 is looked up as 0010_3. The key is upper-cased, so letters in the
    // sensor number are looked up as capitals.
    for (int n = 1; n <= MaxLimitLevels; ++n)
        p.LimitText[n] = values.value(QStringLiteral("%1_%2").arg(p.Nr).arg(n).toUpper());
}

void WriteLimitTexts(const QString& stationFolder, const TSsParameter& p)
{
    const QString path = StoredFilePath(stationFolder, QStringLiteral("limittexts.txt"));
    QStringList lines;
    // An empty error text means success. If the existing file cannot be read nothing is written,
    // so its other sensors' lines are not replaced by a list that lacks them.
    QString error = ReadSystemTextFileToChange(path, lines);
    if (error.isEmpty()) {
        for (int n = 1; n <= MaxLimitLevels; ++n)
            SetKeyValueLine(lines, QStringLiteral("%1_%2").arg(p.Nr).arg(n), p.LimitText[n]);
        error = WriteTextLines(lines, path);
    }
    // The caller gets no result; a failure is only shown to the user together with the path.
    if (!error.isEmpty())
        ShowMessage(QStringLiteral("%1: %2").arg(path, error));
}
