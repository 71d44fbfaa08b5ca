/*
 * Finds the sensors that depend on a sensor or a whole station, and describes them for display.
 * FindSensorUsers scans two link tables with RowsNaming, adds the virtual sensors whose
 * definitions read the source, and passes both lists through Outside. An empty sensor number means
 * the whole station throughout. Ids are compared ignoring case.
 */
#include "shell/admin/SensorUsers.h"

#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"

namespace {

bool SameStation(const QString& id, const QString& station)
{
    // Takes a full id and looks only at its station part, so the sensor number behind it does not
    // matter.
    return id.left(StationNumberLength).compare(station, Qt::CaseInsensitive) == 0;
}

// Whether a source id names sensor of station (any of its sensors when sensor is empty).
bool Names(const QString& id, const QString& station, const QString& sensor)
{
    return sensor.isEmpty() ? SameStation(id, station) : id.compare(SensorId(station, sensor), Qt::CaseInsensitive) == 0;
}

// The values of column target in the rows of table whose column key names the sensor.
QStringList RowsNaming(const QString& workspaceFolder, int workspace, const QString& table, const char* key,
                       const char* target, QString (*asId)(const QString&), const QString& station,
                       const QString& sensor)
{
    QStringList ids;
    // A workspace need not have the table; a missing or unopenable one simply gives no users.
    if (!StoredFileExists(workspaceFolder, table + QStringLiteral(".DB")))
        return ids;
    auto rows = OpenWorkspaceTable(workspaceFolder, table, workspace, TOpenMode::ReadOnly);
    if (!rows)
        return ids;
    for (rows->First(); !rows->Eof(); rows->Next())
        if (Names(asId(rows->FieldByName(key).AsString()), station, sensor))
            ids << asId(rows->FieldByName(target).AsString());
    return ids;
}

// RED_SENS joins station and sensor number without separator.
QString RedundantRowId(const QString& joined)
{
    // With a station number of 10 characters, 12345678900012 splits into 1234567890 and 0012 and
    // becomes 1234567890/0012. The sensor part is trimmed because the cell may be padded.
    return SensorId(joined.left(StationNumberLength), joined.mid(StationNumberLength).trimmed());
}

QString Same(const QString& id)
{
    // The asId for SS_TO_VS, whose cells already hold whole ids.
    return id.trimmed();
}

// The ids without repeats, and without the station's own sensors when a whole station goes.
QStringList Outside(const QStringList& ids, const QString& station, const QString& sensor)
{
    QStringList kept;
    // The station's own sensors are dropped only when sensor is empty. When a single sensor is
    // asked for, a neighbour in the same station that reads it is still a user.
    for (const QString& id : ids)
        if (!kept.contains(id, Qt::CaseInsensitive) && (!sensor.isEmpty() || !SameStation(id, station)))
            kept << id;
    return kept;
}

}  // namespace

QStringList TSensorUsers::All() const
{
    QStringList all = VirtualReaders;
    // A sensor that both reads and is backed by the same one is listed once, at its place among
    // the readers.
    for (const QString& id : RedundantWatchers)
        if (!all.contains(id, Qt::CaseInsensitive))
            all << id;
    return all;
}

TSensorUsers FindSensorUsers(const QString& workspaceFolder, int workspace, const QString& station,
                             const QString& sensor)
{
    TSensorUsers users;
    // Link rows and definitions are both asked, since either may name a reader the other lacks;
    // Outside removes the doubles.
    users.VirtualReaders = Outside(
        RowsNaming(workspaceFolder, workspace, QStringLiteral("SS_TO_VS"), "SOURCE", "VIRTUAL", Same, station, sensor) +
            VirtualSensorsReading(workspaceFolder, station, sensor),
        station, sensor);
    // RED_NR holds the partner and MS_SS_NR the sensor it backs, so the search runs from partner
    // to watched sensor.
    users.RedundantWatchers = Outside(RowsNaming(workspaceFolder, workspace, QStringLiteral("RED_SENS"), "RED_NR",
                                                 "MS_SS_NR", RedundantRowId, station, sensor),
                                      station, sensor);
    return users;
}

QString DescribeSensors(const TStationTree* tree, int workspace, const QStringList& ids)
{
    QStringList lines;
    for (const QString& id : ids) {
        QString station, sensor;
        SplitSensorId(id, station, sensor);
        const TTreeNode* node = tree ? FindSensorNode(*tree, workspace, station, sensor) : nullptr;
        QString line = QStringLiteral("  ") + id;
        // Without a node, or without data on it or its parent, the line is the id alone, so each
        // id still gets its line.
        if (node && node->Parent() && node->Parent()->Data() && node->Data())
            line += QStringLiteral("  ") + node->Parent()->Data()->Name + QStringLiteral(": ") + node->Data()->Name;
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}
