/*
 * Searches one workspace in two stages: CollectStations finds the stations, and CollectSensors
 * looks for sensors in just those. Each stage picks its own source from the loaded state and the
 * criteria, so stations may come from a table while their sensors come from the tree. All sources
 * feed the same two tests, StationMatches and SensorMatches, which join the criteria with "and". A
 * source that lacks a field passes an empty text for it, which works because the choice of source
 * keeps criteria on that field away from it.
 */
#include "shell/search/StationSearch.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"
#include "shell/search/WildcardMatch.h"

#include <QSet>

namespace {

constexpr int PatternTooLongText = 9401;

// An empty pattern is not tested.
bool Matches(const QString& pattern, const QString& value, const TSearchCriteria& c)
{
    // The empty test is needed because MatchPattern lets an empty pattern match an empty value
    // only, which would drop nearly everything.
    return pattern.isEmpty() || MatchPattern(pattern, value, c.CaseSensitive);
}

bool Chosen(int choice, int value)
{
    return choice < 0 || choice == value;
}

bool StationMatches(const TSearchCriteria& c, const QString& number, const QString& name, int appType,
                    int device, const QString& dialNumber, const QString& note)
{
    // The first test is a shortcut: with all patterns empty and both choices negative, the tests
    // after it would pass as well.
    return c.NoStationCriteria() || (Matches(c.StationNumber, number, c) && Matches(c.StationName, name, c) &&
                                     Chosen(c.StationAppType, appType) && Chosen(c.Device, device) &&
                                     Matches(c.DialNumber, dialNumber, c) && Matches(c.StationNote, note, c));
}

bool SensorMatches(const TSearchCriteria& c, const QString& number, const QString& name, int appType,
                   int virtualKind, const QString& note)
{
    return c.NoSensorCriteria() || (Matches(c.SensorNumber, number, c) && Matches(c.SensorName, name, c) &&
                                    Chosen(c.SensorAppType, appType) && Chosen(c.VirtualKind, virtualKind) &&
                                    Matches(c.SensorNote, note, c));
}

bool RegionChosen(const TSearchCriteria& c)
{
    // The range fits the two digits of the GBM_ table names; AnyRegion (999) lies outside it and
    // so means no restriction.
    return c.RegionSortIndex >= 0 && c.RegionSortIndex <= 99;
}

QList<TFoundStation> StationsFromTree(const TStationTree& tree, int workspace, const TSearchCriteria& c)
{
    // The tree finds the region by its name, the tables by its sort index, so both fields of the
    // criteria must describe the same region. When no node is found the loop does not run and the
    // result is empty.
    const TTreeNode* region = RegionChosen(c)
                                  ? FindRegionNodeByName(tree, workspace, c.RegionName)
                                  : FindRegionNode(tree, workspace, QLatin1String(AllStationsRegionNumber));
    QList<TFoundStation> found;
    for (int i = 0; region && i < region->Count(); ++i) {
        const auto* station = dynamic_cast<const TMS*>(region->Item(i)->Data().get());
        // Dial number and note are passed empty; StationTreeAllowed has sent criteria with those
        // patterns to the table.
        if (station &&
            StationMatches(c, station->Number, station->Name, station->AppType, station->StationType, {}, {}))
            found.append({station->Number, station->Name});
    }
    return found;
}

// The station numbers of the chosen region's membership table, upper case; false when it
// cannot be opened.
bool RegionMembers(const QString& folder, int workspace, int sortIndex, QSet<QString>& members)
{
    // Sort index 7 gives "GBM_07", 42 gives "GBM_42".
    const QString name =
        QStringLiteral("GBM_") + QString::number(sortIndex).rightJustified(2, QLatin1Char('0'));
    auto table = OpenWorkspaceTable(folder, name, workspace, TOpenMode::ReadOnly);
    if (!table)
        return false;
    for (table->First(); !table->Eof(); table->Next())
        members.insert(table->FieldByName(QStringLiteral("GBM_MSNR")).AsString().trimmed().toUpper());
    return true;
}

QList<TFoundStation> StationsFromTable(int workspace, const TSearchCriteria& c)
{
    const QString folder = WorkspacePaths[static_cast<size_t>(workspace)];
    QSet<QString> members;
    // An unreadable membership table ends the search with no stations, rather than ignoring the
    // region and returning all of them.
    if (RegionChosen(c) && !RegionMembers(folder, workspace, c.RegionSortIndex, members))
        return {};
    auto table = OpenWorkspaceTable(folder, QStringLiteral("MS_DATEI"), workspace, TOpenMode::ReadOnly);
    if (!table)
        return {};
    QList<TFoundStation> found;
    for (table->First(); !table->Eof(); table->Next()) {
        const QString number = table->FieldByName(QStringLiteral("NR")).AsString().trimmed();
        // Tested before the parameters are read, so stations outside the region cost no further
        // reading. The upper case matches the form in which RegionMembers stores the numbers.
        if (RegionChosen(c) && !members.contains(number.toUpper()))
            continue;
        TMsParameter p;
        ReadStationParams(table.get(), folder, number, workspace, p);
        if (StationMatches(c, number, p.Name, p.UsageType, p.DeviceType, p.PhoneNumber.trimmed(),
                           p.Note.trimmed()))
            found.append({number, p.Name});
    }
    return found;
}

void SensorsFromTree(const TStationTree& tree, int workspace, const TFoundStation& station,
                     const TSearchCriteria& c, QList<TFoundSensor>& found)
{
    const TTreeNode* node = FindStationNode(tree, workspace, station.Number);
    for (int i = 0; node && i < node->Count(); ++i) {
        const auto* sensor = dynamic_cast<const TSensor*>(node->Item(i)->Data().get());
        if (sensor && SensorMatches(c, sensor->Number, sensor->Name, sensor->AppType, sensor->VirtType, {}))
            found.append({station.Number, station.Name, sensor->Number, sensor->Name});
    }
}

void SensorsFromQuickCfg(TTable& table, const TFoundStation& station, const TSearchCriteria& c,
                         QList<TFoundSensor>& found)
{
    // The table is shared by all stations of one search, so the filter is set anew for each before
    // the loop starts at the first row.
    table.SetFilter({QStringLiteral("MS_NR")}, {station.Number});
    for (table.First(); !table.Eof(); table.Next()) {
        const QString number = table.FieldByName(QStringLiteral("SS_NR")).AsString().trimmed();
        const QString name = table.FieldByName(QStringLiteral("SS_NAME")).AsString();
        if (SensorMatches(c, number, name, table.FieldByName(QStringLiteral("APPTYPE")).AsInteger(),
                          table.FieldByName(QStringLiteral("VIRTTYPE")).AsInteger(), {}))
            found.append({station.Number, station.Name, number, name});
    }
}

void SensorsFromSensorTable(int workspace, const TFoundStation& station, const TSearchCriteria& c,
                            QList<TFoundSensor>& found)
{
    QString folder;
    // Caught per station, so that one bad number does not end the search for the remaining
    // stations.
    try {
        folder = StationFolderPath(WorkspacePaths[static_cast<size_t>(workspace)], station.Number);
    } catch (const EInvalidNumber&) {
        return; // a number that cannot name a folder has no sensor table
    }
    auto table = OpenWorkspaceTable(folder, QStringLiteral("SS_DATEI"), workspace, TOpenMode::ReadOnly);
    if (!table)
        return;
    for (table->First(); !table->Eof(); table->Next()) {
        const QString number = table->FieldByName(QStringLiteral("NR")).AsString().trimmed();
        TSsParameter p;
        ReadSensorParams(table.get(), folder, number, workspace, p);
        if (SensorMatches(c, number, p.Name, p.UsageType, p.VirtualType, p.Note.trimmed()))
            found.append({station.Number, station.Name, number, p.Name});
        // Runs for every row, matching or not; a "continue" added above must not skip it.
        FreeVirtualDefinition(p);
    }
}

} // namespace

bool TSearchCriteria::NoStationCriteria() const
{
    // Region and case sensitivity do not count as criteria here: the region is applied where the
    // stations are gathered, and case alone excludes nothing.
    return StationNumber.isEmpty() && StationName.isEmpty() && DialNumber.isEmpty() &&
           StationNote.isEmpty() && StationAppType < 0 && Device < 0;
}

bool TSearchCriteria::NoSensorCriteria() const
{
    return SensorNumber.isEmpty() && SensorName.isEmpty() && SensorNote.isEmpty() && SensorAppType < 0 &&
           VirtualKind < 0;
}

QString CriteriaProblem(const TSearchCriteria& c)
{
    // MatchPattern cuts patterns to MaxPatternLength, so a longer one would be matched without its
    // tail; 255 characters still pass, 256 are refused.
    for (const QString* pattern : {&c.StationNumber, &c.StationName, &c.DialNumber, &c.StationNote,
                                   &c.SensorNumber, &c.SensorName, &c.SensorNote})
        if (pattern->size() > MaxPatternLength)
            return LangText1(PatternTooLongText, QString::number(MaxPatternLength));
    return {};
}

QList<TFoundStation> CollectStations(const TStationTree& tree, int workspace, const TSearchCriteria& criteria)
{
    if (WorkspaceLoaded[static_cast<size_t>(workspace)] && criteria.StationTreeAllowed())
        return StationsFromTree(tree, workspace, criteria);
    return StationsFromTable(workspace, criteria);
}

QList<TFoundSensor> CollectSensors(const TStationTree& tree, int workspace,
                                   const QList<TFoundStation>& stations, const TSearchCriteria& criteria)
{
    QList<TFoundSensor> found;
    // The note is decided first: a sensor note pattern leads to the stations' own tables even when
    // the workspace is loaded. Without one, a loaded workspace uses the tree, and otherwise
    // QUICKCFG3 is opened once for all stations; if that fails, the list stays empty.
    if (!criteria.SensorTreeAllowed()) {
        for (const TFoundStation& station : stations)
            SensorsFromSensorTable(workspace, station, criteria, found);
    } else if (WorkspaceLoaded[static_cast<size_t>(workspace)]) {
        for (const TFoundStation& station : stations)
            SensorsFromTree(tree, workspace, station, criteria, found);
    } else if (auto table = OpenWorkspaceTable(WorkspacePaths[static_cast<size_t>(workspace)],
                                               QStringLiteral("QUICKCFG3"), workspace, TOpenMode::ReadOnly)) {
        for (const TFoundStation& station : stations)
            SensorsFromQuickCfg(*table, station, criteria, found);
    }
    return found;
}

QString ResultKey(int workspace, const QString& station, const QString& sensor)
{
    // Zero padding gives the parts fixed positions, which ParseKey relies on: workspace 7, station
    // "123" and sensor "5" become "07", "0000000123" and "0005". An empty sensor is left out
    // instead of padded, so a station key ends after the station number. Padding does not shorten,
    // so an overlong number would shift what follows.
    return QString::number(workspace).rightJustified(2, QLatin1Char('0')) +
           station.rightJustified(StationNumberLength, QLatin1Char('0')) +
           (sensor.isEmpty() ? QString() : sensor.rightJustified(SensorNumberLength, QLatin1Char('0')));
}
