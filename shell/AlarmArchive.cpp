/*
 * Reads alarm rows out of a database table into plain structs, filters them in memory and deletes
 * chosen ones from the archive. ReadAlarmRows walks the table once, front to back, asks
 * AlarmArchiveRowPasses about each row and reverses what it kept. Rows from that result can go to
 * DeleteAlarmArchiveRows, which looks them up again by time and ID, so both fields must arrive
 * there unchanged. The padding helpers prepare typed numbers, because the filter compares station
 * and sensor as exact text.
 */
#include "shell/AlarmArchive.h"

#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

#include <algorithm>
#include <exception>

namespace {

const QString ArchiveTable = QStringLiteral("OLDALARM");

TAlarmArchiveRow CurrentRow(TTable& table)
{
    TAlarmArchiveRow row;
    row.Time = table.FieldByName(QStringLiteral("DATETIME")).AsDateTime();
    row.Id = table.FieldByName(QStringLiteral("ID")).AsInteger();
    row.Type = table.FieldByName(QStringLiteral("TYPE")).AsInteger();
    row.Workspace = table.FieldByName(QStringLiteral("WS_NR")).AsInteger();
    row.Station = table.FieldByName(QStringLiteral("STATION")).AsString();
    row.Sensor = table.FieldByName(QStringLiteral("SENSOR")).AsString();
    row.Message = table.FieldByName(QStringLiteral("MESSAGE")).AsString();
    return row;
}

bool OfferedType(int type)
{
    for (const TAlarmArchiveType& offered : AlarmArchiveTypes())
        if (offered.Type == type)
            return true;
    return false;
}

}  // namespace

const QList<TAlarmArchiveType>& AlarmArchiveTypes()
{
    static const QList<TAlarmArchiveType> types = {{760, 1}, {821, 100}, {870, 200}, {372, 300}, {822, 0}};
    return types;
}

bool AlarmArchiveRowPasses(const TAlarmArchiveFilter& filter, const TAlarmArchiveRow& row)
{
    // Both bounds belong to the range. With End at 45000.0 a row at exactly 45000.0 passes, while
    // one at 45000.25 (06:00 of that day) does not.
    if (filter.ByTime && (row.Time < filter.Start || row.Time > filter.End))
        return false;
    if (filter.BySource) {
        if (filter.Workspace != 0 && row.Workspace != filter.Workspace)
            return false;
        if (!filter.Station.isEmpty() && filter.Station != row.Station)
            return false;
        if (!filter.Sensor.isEmpty() && filter.Sensor != row.Sensor)
            return false;
    }
    // With ByType set, an empty Types lets no row through, and ticking a type that is not offered
    // has no effect.
    return !filter.ByType || (OfferedType(row.Type) && filter.Types.contains(row.Type));
}

bool ReadAlarmRows(const QString& folder, bool archive, const TAlarmArchiveFilter& filter,
                   std::vector<TAlarmArchiveRow>& rows, bool showMessages)
{
    rows.clear();
    const QString name = archive ? ArchiveTable : QStringLiteral("NEWALARM");
    std::unique_ptr<TTable> table = OpenWorkspaceTable(folder, name, 0, TOpenMode::ReadOnly, showMessages);
    if (!table)
        return false;
    // A read error is logged and ends the walk, but the rows gathered so far are kept and
    // returned. True therefore means that the table was opened, not that it was read completely.
    try {
        for (table->First(); !table->Eof(); table->Next()) {
            TAlarmArchiveRow row = CurrentRow(*table);
            if (AlarmArchiveRowPasses(filter, row))
                rows.push_back(std::move(row));
        }
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Alarm list: %1 not read to its end: %2")
                           .arg(name, QString::fromUtf8(error.what())));
    }
    std::reverse(rows.begin(), rows.end());
    return true;
}

bool DeleteAlarmArchiveRows(const QString& folder, const std::vector<TAlarmArchiveRow>& rows)
{
    std::unique_ptr<TTable> table = OpenWorkspaceTable(folder, ArchiveTable, 0);
    if (!table)
        return false;
    try {
        // A row that is gone, or whose time now belongs to another ID, is skipped without counting
        // as a failure.
        for (const TAlarmArchiveRow& row : rows)
            if (table->FindKey({row.Time}) && table->FieldByName(QStringLiteral("ID")).AsInteger() == row.Id)
                table->Delete();
        return true;
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Alarm archive: rows not deleted from %1: %2")
                           .arg(ArchiveTable, QString::fromUtf8(error.what())));
        return false;
    }
}

QString PaddedStationInput(const QString& text)
{
    // "42" becomes "0000000042". Empty input must not be padded: an empty station means any
    // station, while ten zeros would be compared as a number.
    return text.isEmpty() ? text : PadLeft(text, 10, QLatin1Char('0'));
}

QString PaddedSensorInput(const QString& text)
{
    return text.isEmpty() ? text : PadLeft(text, 4, QLatin1Char('0'));
}
