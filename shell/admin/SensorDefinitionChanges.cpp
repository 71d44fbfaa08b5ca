/*
 * Carries a changed sensor or station record into what depends on it: the summary row, the tree
 * object, alarm levels, the tables and source links of a virtual sensor, and the redundancy
 * windows. CompareSensorDefinitions turns two records into flags, and FollowSensorDefinition runs
 * the Change functions that those flags or the caller's marks call for. StoreSensorDefinition
 * writes the record before that, while the FollowWritten functions start from a row already on
 * disk and read it back. The order matters: the tree object is refreshed before the alarm levels
 * are judged from it, and tables are created before their ranges are reset.
 */
#include "shell/admin/SensorDefinitionChanges.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/NewValues.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "core/stations/VirtualSensorDefs.h"
#include "platform/table/Table.h"
#include "shell/admin/LiveMapTemplate.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/RedundantSensorList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <tuple>

namespace {

constexpr int MarkedInvalidText = 473;

// The values a QUICKCFG3 row is computed from (WriteQuickCfgRow).
auto SummaryOf(const TSsParameter& p)
{
    int refOp = 0;
    float refValue = 0;
    GetActiveReference(p, refOp, refValue);
    // Output factor and offset count only while OutputCalc is on. With it off they compare as 1
    // and 0, so editing a scaling that is switched off does not mark the summary as changed.
    return std::make_tuple(p.Name, p.UsageType, p.VirtualType, p.MapX[1], p.MapY[1], p.MapSymbol, p.RawFactorA,
                           p.RawOffsetB, refOp, refValue, p.OutputCalc ? p.OutputFactor : 1.0f,
                           p.OutputCalc ? p.OutputOffset : 0.0f, p.LimitCount, p.LimitExtra, p.NotifyAllLimits,
                           p.LimitValue, p.LimitKind, p.Hidden, p.Decimals, p.Unit);
}

// The definition as it is stored: header and source cells, formula and condition texts.
QString DefinitionText(const TSsParameter& p)
{
    const TViSs* def = p.VirtualDef.get();
    // A definition object left over from another kind counts as no definition, so its cells cannot
    // make two records look different.
    if (!def || def->VirtualType() != p.VirtualType)
        return {};
    QString text = BuildVirtualHeaderCell(*def);
    for (int j = 1; j <= ViSsSourceCount; ++j)
        text += QLatin1Char('\n') + BuildVirtualSourceCell(*def, j);
    // Only a formula sensor carries texts beyond the common cells. The line breaks keep the cells
    // apart, so text moved from a formula to its condition still reads as a change.
    if (const auto* formula = dynamic_cast<const TViFormel*>(def))
        for (int j = 1; j <= ViSsSourceCount; ++j)
            text += QLatin1Char('\n') + formula->Formula[j] + QLatin1Char('\n') + formula->Condition[j];
    return text;
}

// Compares station, sensor and time offset of the sources only. Two records without a definition
// are equal; one with and one without differ.
bool SameSources(const TSsParameter& a, const TSsParameter& b)
{
    const TViSs* x = a.VirtualDef.get();
    const TViSs* y = b.VirtualDef.get();
    if (!x || !y)
        return !x && !y;
    return x->SourceStation == y->SourceStation && x->SourceSensor == y->SourceSensor &&
           x->SourceOffset == y->SourceOffset;
}

void RemoveTableFiles(const QString& stationFolder, const QString& table)
{
    // A Paradox table may have its primary index beside it, so both files go. The lookup ignores
    // case and a file that is not found is skipped, so the call may be repeated.
    for (const char* extension : {".DB", ".PX"}) {
        const QString path = FindFileCaseInsensitive(stationFolder, table + QLatin1String(extension));
        if (!path.isEmpty())
            QFile::remove(path);
    }
}

}  // namespace

void RefreshTreeSensor(const TSensorPlace& place, const TSsParameter& p, bool nameChanged)
{
    // A place without a tree, or a sensor without a node, is left alone; the stored record does
    // not depend on the tree.
    TTreeNode* node = place.Node();
    TSensor* sensor = node ? node->DataAs<TSensor>() : nullptr;
    if (!sensor)
        return;
    // The live-map entry lives in live_map.txt, not in the record: only the template changes it.
    const bool liveMap = sensor->LiveMap;
    const QString liveMapText = sensor->LiveMapText;
    FillSensorObject(*sensor, p);
    sensor->Name = p.Name.trimmed();
    sensor->LiveMap = liveMap;
    sensor->LiveMapText = liveMapText;
    if (nameChanged)
        UpdateNodeTexts(node);
}

QString TSensorPlace::WorkspaceFolder() const
{
    // The leading :: is needed: inside the class the plain name finds this member, which takes no
    // argument, and not the function that maps a workspace number to its folder.
    return ::WorkspaceFolder(Workspace);
}

QString TSensorPlace::StationFolder() const
{
    return StationFolderPath(WorkspaceFolder(), Station) + QLatin1Char('/');
}

QString TSensorPlace::Id() const
{
    return SensorId(Station, Sensor);
}

TTreeNode* TSensorPlace::Node() const
{
    // Looked up on each call and not kept, so a place stays usable after nodes were added or
    // removed.
    return Tree ? FindSensorNode(*Tree, Workspace, Station, Sensor) : nullptr;
}

TSensorDefinitionDelta CompareSensorDefinitions(const TSsParameter& before, const TSsParameter& after)
{
    TSensorDefinitionDelta d;
    // The summary compares the name as it stands, Name below compares it trimmed. A trailing blank
    // alone therefore rewrites the summary row but leaves the node texts.
    d.Summary = SummaryOf(before) != SummaryOf(after);
    d.Name = before.Name.trimmed() != after.Name.trimmed();
    d.VirtualKind = before.VirtualType != after.VirtualType;
    // A virtual series is computed at the storage interval, so a new interval or data type counts
    // as a new definition even when the cells are equal.
    const bool timing = before.Interval != after.Interval || before.Aperiodic != after.Aperiodic;
    d.Definition = timing || DefinitionText(before) != DefinitionText(after);
    d.Sources = !SameSources(before, after);
    // Only switching on or off counts: a mode going from 1 to 2 gives false, from 0 to 1 true.
    d.Redundancy = (before.RedundantMode > 0) != (after.RedundantMode > 0);
    return d;
}

bool SensorHasData(const TSensorPlace& place)
{
    try {
        const QFileInfo data(place.StationFolder() + DataFileName(place.Sensor));
        // An empty file counts as no data.
        return data.isFile() && data.size() > 0;
    } catch (const std::exception&) {
        return false;  // a number that cannot name a file has no data file either
    }
}

bool ChangesIntervalOfStoredData(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after)
{
    // The interval matters only if the sensor is periodic afterwards. Going from 10 to 60 on a
    // periodic sensor is a change; the same step on one that stays aperiodic is not. The file is
    // looked at only when the records differ.
    const bool changes = (before.Aperiodic != 0) != (after.Aperiodic != 0) ||
                         (!after.Aperiodic && before.Interval != after.Interval);
    return changes && SensorHasData(place);
}

void ChangeSummary(const TSensorPlace& place, const TSsParameter& p, bool nameChanged)
{
    WriteQuickCfgRow(place.WorkspaceFolder(), place.Station, p);
    RefreshTreeSensor(place, p, nameChanged);
}

void ChangeAlarmLevels(const TSensorPlace& place)
{
    TTreeNode* node = place.Node();
    const TSensor* sensor = node ? node->DataAs<TSensor>() : nullptr;
    // The level count and the last value come from the tree object, not from a record, so the
    // object must have been refreshed first. LastTime 0 means there is no value to judge.
    if (sensor && sensor->LevelCount >= 1 && sensor->LastTime != 0)
        EvaluateAlarmLevels(place.Workspace, node, false, sensor->LastTime, sensor->LastValue, 0, false, false);
}

// Works in two halves: clear what the old kind owned, then set up the new one. From formula to
// eta, the links and SCV1 go, SVX stays, and then the range table and the links are made for the
// new record. A sensor that becomes virtual runs only the second half, one that becomes measured
// only the first.
void ChangeVirtualKind(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after)
{
    const QString folder = place.StationFolder();
    if (before.VirtualType > 0) {
        DeleteSourceLinks(place.WorkspaceFolder(), place.Id());
        // SVX belongs to any virtual sensor, whatever its kind, so it goes only when the sensor
        // becomes a measured one.
        if (after.VirtualType == 0)
            RemoveTableFiles(folder, QStringLiteral("SVX") + place.Sensor);
        switch (before.VirtualType) {
        case vtFormula: RemoveTableFiles(folder, QStringLiteral("SCV1") + place.Sensor); break;
        case vtEta: RemoveTableFiles(folder, QStringLiteral("SCV2") + place.Sensor); break;
        case vtTable:
            RemoveTableFiles(folder, QStringLiteral("SCV3") + place.Sensor);
            // STAB is kept when the sensor is still a table sensor afterwards; only leaving that
            // kind removes it.
            if (after.VirtualType != vtTable)
                RemoveTableFiles(folder, QStringLiteral("STAB") + place.Sensor);
            break;
        default: break;
        }
    }
    if (after.VirtualType > 0) {
        CreateInvalidRangeTable(folder, place.Sensor);
        WriteSourceLinks(place.WorkspaceFolder(), place.Id(), after);
    }
}

void ChangeVirtualDefinition(const TSensorPlace& place, bool withUser)
{
    ResetInvalidRanges(place.StationFolder(), place.Sensor);
    // With no user present nobody sees the recompute question coming, so the sensor's id is left
    // in the program log.
    if (!withUser)
        LogProgramLine(LangText1(MarkedInvalidText, place.Id()));
}

void ChangeSources(const TSensorPlace& place, const TSsParameter& p)
{
    // The old links are deleted first, so a source dropped from the record leaves no link behind.
    // A measured sensor ends with none.
    DeleteSourceLinks(place.WorkspaceFolder(), place.Id());
    if (p.VirtualType > 0)
        WriteSourceLinks(place.WorkspaceFolder(), place.Id(), p);
}

void ChangeRedundancy(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after)
{
    // Switching on writes no row here; only the windows are refreshed.
    if (before.RedundantMode > 0 && after.RedundantMode == 0)
        DeleteRedundantSensorRow(place.WorkspaceFolder(), place.Station, place.Sensor);
    if ((before.RedundantMode > 0) != (after.RedundantMode > 0))
        RefreshRedundantSensorWindows();
}

bool ChangeLiveMapTemplate(const TSensorPlace& place, const QString& text, QString& error)
{
    const bool hasEntries = WriteLiveMapTemplate(place.WorkspaceFolder(), place.Station, place.Sensor, text, error);
    // Failure is read from error, because the return value says whether the file has entries. The
    // flag and the tree object are touched only after a successful write.
    if (!error.isEmpty())
        return false;
    LiveValuesInMap = hasEntries;
    TTreeNode* node = place.Node();
    if (TSensor* sensor = node ? node->DataAs<TSensor>() : nullptr) {
        // An empty text takes the sensor off the live map.
        sensor->LiveMap = !text.isEmpty();
        sensor->LiveMapText = text;
    }
    return true;
}

void AddSensorDefinition(const TSensorPlace& place, const TSsParameter& p)
{
    WriteQuickCfgRow(place.WorkspaceFolder(), place.Station, p);
    if (place.Tree)
        AddSensorNode(*place.Tree, place.Workspace, place.Station, p);
    // A default record stands for the state before, so the functions for a change also serve a new
    // sensor.
    const TSsParameter none;
    ChangeVirtualKind(place, none, p);
    ChangeRedundancy(place, none, p);
}

void FollowSensorDefinition(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after,
                            const TSensorDefinitionMarks& marks, bool withUser)
{
    const TSensorDefinitionDelta d = CompareSensorDefinitions(before, after);
    // The tree object always takes the record; the summary row only when one of its values changed.
    if (d.Summary || marks.Summary)
        ChangeSummary(place, after, d.Name);
    else
        RefreshTreeSensor(place, after, d.Name);
    ChangeAlarmLevels(place);
    // A change of kind already deletes and rewrites the source links, so ChangeSources runs only
    // when the kind stayed the same.
    if (d.VirtualKind)
        ChangeVirtualKind(place, before, after);
    else if (after.VirtualType > 0 && (d.Sources || marks.Sources))
        ChangeSources(place, after);
    // Only a sensor that was virtual before has computed values to invalidate; one that just
    // became virtual starts with the table made in ChangeVirtualKind. A new interval on a virtual
    // sensor, say 10 to 60, sets Definition alone and comes here without touching the links.
    if (after.VirtualType > 0 && before.VirtualType > 0 && (d.VirtualKind || d.Definition || marks.Definition))
        ChangeVirtualDefinition(place, withUser);
    ChangeRedundancy(place, before, after);
}

bool StoreSensorDefinition(const TSensorPlace& place, const TSsParameter& before, const TSsParameter& after,
                           const TSensorDefinitionMarks& marks, bool withUser)
{
    // The record goes first: if it cannot be written, tree, summary and tables still match the old
    // one.
    if (!WriteSensorParams(place.StationFolder(), place.Sensor, after, place.Workspace))
        return false;
    FollowSensorDefinition(place, before, after, marks, withUser);
    return true;
}

namespace {

// The sensor of a station folder of a workspace; none for another folder or a bad number.
std::optional<TSensorPlace> PlaceInStationFolder(TStationTree* tree, const QString& stationFolder, const QString& sensor)
{
    // Without cleanPath a trailing slash would leave fileName() empty and no station would be
    // found.
    const QString folder = QDir::cleanPath(stationFolder);
    const int workspace = GetWorkspaceOfStationDir(folder);
    QString station, number;
    // The folder name carries the station number with a dot in it, so the dot is removed first:
    // 00000012.34 gives 0000001234.
    if (workspace < 1 || !TryStationNumber(QFileInfo(folder).fileName().remove(QLatin1Char('.')), station) ||
        !TrySensorNumber(sensor, number))
        return std::nullopt;
    return TSensorPlace{tree, workspace, station, number};
}

}  // namespace

void FollowWrittenSensorRow(TStationTree* tree, const QString& stationFolder, const QString& sensor,
                            const std::optional<TSsParameter>& before)
{
    const std::optional<TSensorPlace> place = PlaceInStationFolder(tree, stationFolder, sensor);
    TSsParameter after;
    // The record is read back from the table, so what follows rests on what was really stored.
    if (!place || !ReadSensorParams(nullptr, place->StationFolder(), place->Sensor, place->Workspace, after))
        return;
    if (before)
        FollowSensorDefinition(*place, *before, after, {}, false);
    else if (!place->Node())
        AddSensorDefinition(*place, after);
}

void FollowWrittenVirtualDefinition(TStationTree* tree, const QString& stationFolder, const QString& sensor)
{
    // There is no earlier definition to compare with, so the ranges are reset even if the table
    // was rewritten unchanged.
    if (const std::optional<TSensorPlace> place = PlaceInStationFolder(tree, stationFolder, sensor))
        ChangeVirtualDefinition(*place, false);
}

void RefreshTreeStation(TStationTree* tree, int workspace, const TMsParameter& p)
{
    TTreeNode* node = tree ? FindStationNode(*tree, workspace, p.Nr) : nullptr;
    TMS* station = node ? node->DataAs<TMS>() : nullptr;
    if (!station)
        return;
    // Must be compared before FillStationObject, which overwrites the old name.
    const bool renamed = station->Name != p.Name;
    FillStationObject(*station, p, workspace);
    if (renamed)
        UpdateNodeTexts(node);
}

void FollowWrittenStationRow(TStationTree* tree, const QString& workspaceFolder, const QString& station)
{
    const int workspace = GetWorkspaceOfPath(workspaceFolder);
    QString number;
    TMsParameter p;
    // The order of the tests counts: number is filled by TryStationNumber before ReadStationParams
    // uses it.
    if (workspace >= 1 && TryStationNumber(station, number) &&
        ReadStationParams(nullptr, WorkspaceFolder(workspace), number, workspace, p))
        RefreshTreeStation(tree, workspace, p);
}
