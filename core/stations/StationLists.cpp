/*
 * Fills the caller's list from a workspace's tables, opened read-only. Each listing clears the
 * list, settles the workspace number, walks the rows through ForEachRow and ends in SortListLines.
 * An area's stations take two more steps: GB_DATEI gives the name of the area's member table, and
 * each member is then looked up in MS_DATEI. A false return comes before any line is added, so the
 * list is then empty.
 */
#include "core/stations/StationLists.h"

#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"

#include <algorithm>

namespace {

// A packed flag column read as a digit: set when it is a digit other than 0.
bool FlagCharacterSet(const QString& cell, int column)
{
    // Columns count from 1, so column 211 reads index 210. A cell of only 210 characters reads as
    // a blank there, which leaves the flag unset.
    const QChar c = column <= cell.size() ? cell.at(column - 1) : QChar(' ');
    return c.isDigit() && c != '0';
}

std::unique_ptr<TTable> OpenListTable(const QString& folder, const QString& tableName, int workspace)
{
    return OpenWorkspaceTable(folder, tableName, workspace, TOpenMode::ReadOnly, false);
}

// Visits every row when the table holds any; false for an empty table.
template <class TVisit>
bool ForEachRow(TTable& table, TVisit visit)
{
    // The visitor reads the table's current row, so it must not move this table itself.
    table.First();
    if (table.IsEmpty())
        return false;
    for (; !table.Eof(); table.Next())
        visit();
    return true;
}

QString Line(TTable& table, const char* numberField, const char* nameField)
{
    return table.FieldByName(numberField).AsString() + '=' + table.FieldByName(nameField).AsString();
}

}  // namespace

void SortListLines(QStringList& lines)
{
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // std::unique drops only neighbours, so the sort must come first. Being stable, it keeps the
    // line read first: of "a1=X" and then "A1=x", "a1=X" stays.
    auto last = std::unique(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    });
    lines.erase(last, lines.end());
}

bool ListStationSensors(const QString& workspacePath, const QString& station, QStringList& list, int workspace)
{
    list.clear();
    QString stationFolder;
    try {
        stationFolder = BuildStationDir(workspacePath, station);
    } catch (const EInvalidNumber&) {
        return false;
    }
    const int w = workspace > 0 ? workspace : GetWorkspaceOfPath(workspacePath);
    auto table = OpenListTable(stationFolder, QStringLiteral("SS_DATEI"), w);
    if (!table)
        return false;
    if (!ForEachRow(*table, [&] {
            if (!FlagCharacterSet(table->FieldByName("SS_1").AsString(), 211))
                list << Line(*table, "NR", "NAME");
        }))
        return false;
    SortListLines(list);
    return true;
}

bool ListStations(const QString& workspacePath, QStringList& list, int workspace, const QString& area)
{
    list.clear();
    const int w = workspace > 0 ? workspace : GetWorkspaceOfPath(workspacePath);
    auto stations = OpenListTable(workspacePath, QStringLiteral("MS_DATEI"), w);
    if (!stations)
        return false;
    // Tests whichever row stations stands on, so the table must be positioned before each call.
    auto passes = [&] { return !FlagCharacterSet(stations->FieldByName("KOMMU1").AsString(), 160); };

    if (area.isEmpty() || area == QLatin1String(AllStationsRegionNumber)) {
        if (!ForEachRow(*stations, [&] {
                if (passes())
                    list << Line(*stations, "NR", "NAME");
            }))
            return false;
        SortListLines(list);
        return true;
    }

    QString memberTable;
    if (auto regions = OpenListTable(workspacePath, QStringLiteral("GB_DATEI"), w)) {
        // Area numbers are matched at 12 characters: "17" is looked up as "000000000017".
        if (regions->Locate({"GB_NR"}, {area.rightJustified(12, '0')}, loCaseInsensitive))
            memberTable = regions->FieldByName("GB_MDATEI").AsString().trimmed();
    }
    // The name is still empty when the area table did not open or has no such area.
    if (!IsPlainTableName(memberTable))
        return false;
    auto members = OpenListTable(workspacePath, memberTable, w);
    if (!members)
        return false;
    if (!ForEachRow(*members, [&] {
            // Locate must come first, because it moves stations to the member's row, which passes
            // and Line then read. A member without a station row is skipped.
            if (stations->Locate({"NR"}, {members->FieldByName("GBM_MSNR").AsString()}) && passes())
                list << Line(*stations, "NR", "NAME");
        }))
        return false;
    SortListLines(list);
    return true;
}

bool ListAreas(const QString& workspacePath, QStringList& list, int workspace)
{
    list.clear();
    const int w = workspace > 0 ? workspace : GetWorkspaceOfPath(workspacePath);
    auto table = OpenListTable(workspacePath, QStringLiteral("GB_DATEI"), w);
    if (!table)
        return false;
    if (!ForEachRow(*table, [&] {
            if (table->FieldByName("GB_NR").AsString() != QLatin1String(AllStationsRegionNumber))
                list << Line(*table, "GB_NR", "GB_TEXT");
        }))
        return false;
    SortListLines(list);
    return true;
}
