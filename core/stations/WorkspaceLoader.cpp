/*
 * Builds the station tree from the workspace tables. LoadWorkspaces stores the name and path of
 * the listed workspaces in global arrays and AddWorkspaceNode makes the nodes from them, so the
 * arrays must be filled first. LoadWorkspaceContent then hangs stations, sensors and regions under
 * such a node, taking sensors from the QUICKCFG3 summary if there is one, or else from the station
 * folders while filling a new summary. The readers at the end look up single names and write a
 * sensor inventory without touching the tree.
 */
#include "core/stations/WorkspaceLoader.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <cmath>
#include <mutex>
#include <shared_mutex>

// One element more than MaxWorkspaces, so that the workspace number itself is the index.
std::array<QString, MaxWorkspaces + 1> WorkspaceNames;

namespace {

// A function-local static is constructed on first use, so the lock exists even if a name is asked
// for while other globals are still being initialized.
std::shared_mutex& WorkspaceNamesLock()
{
    static std::shared_mutex lock;
    return lock;
}

} // namespace

QString WorkspaceName(int workspace)
{
    if (!ValidWorkspace(workspace))
        return QString();
    // Readers share the lock. The returned copy is made before the lock is released, so a
    // concurrent SetWorkspaceName cannot change the string halfway through.
    const std::shared_lock lock(WorkspaceNamesLock());
    return WorkspaceNames[size_t(workspace)];
}

void SetWorkspaceName(int workspace, const QString& name)
{
    if (!ValidWorkspace(workspace))
        return;
    const std::unique_lock lock(WorkspaceNamesLock());
    WorkspaceNames[size_t(workspace)] = name;
}
// The lambda is needed because std::array has no constructor that fills it; without it the
// elements would start at 0 instead of 10.
std::array<int, MaxWorkspaces + 1> LiveMapZoomX = [] {
    std::array<int, MaxWorkspaces + 1> zoom;
    zoom.fill(10);
    return zoom;
}();
// Copies the array above, which works because globals of one source file are initialized in the
// order of their definition. It has to stay below LiveMapZoomX.
std::array<int, MaxWorkspaces + 1> LiveMapZoomY = LiveMapZoomX;

namespace {

constexpr int DefaultLiveMapZoom = 10;

void ShowLoadStatus(const QString& text)
{
    if (IWorkspaceLoadView* view = TService<IWorkspaceLoadView>::Get())
        view->ShowLoadStatus(text);
}

// An entry of type 0 in the alarm and message list, not stored and without notification.
void AddLoadNotice(int workspace, const QString& message)
{
    // Without an alarm list, as in a program part that has not registered one, the notice goes to
    // the program log instead of being lost.
    if (IAlarmListService* list = TService<IAlarmListService>::Get())
        list->AddAlarmListEntry(0, 0, NowDateTime(), workspace, QString(), QString(), message, 0, 0, 0);
    else
        LogProgramLine(QStringLiteral("Workspace %1: %2").arg(workspace).arg(message));
}

int ZoomValue(const QHash<QString, QString>& liveMap, const QString& key)
{
    bool ok = false;
    // A missing key yields an empty text, which does not convert and so gives the default 10, just
    // like "abc". The text "12" gives 12, and 0 or a negative number is taken as it stands.
    const int value = liveMap.value(key).trimmed().toInt(&ok);
    return ok ? value : DefaultLiveMapZoom;
}

void SetLiveMapFields(TSensor& sensor, const QHash<QString, QString>* liveMap, const QString& station)
{
    // A null map means there is no live map file: both fields keep their defaults. With a map,
    // even an empty one, both fields are set.
    if (!liveMap)
        return;
    // QHash compares keys exactly, so the map's keys must be upper case to be found: station "a1"
    // and sensor "0001" look for "A1/0001".
    const QString key = (station + '/' + sensor.Number).toUpper();
    sensor.LiveMapText = UnescapeTagText(GetTagValue(QStringLiteral("TEXT"), liveMap->value(key), true));
    sensor.LiveMap = !sensor.LiveMapText.isEmpty();
}

// The fields of QUICKCFG3 that make a sensor object, found once per table rather than by name
// for every row.
struct TSummaryFields {
    // The references and pointers belong to the table's fields and follow its current row, so one
    // object serves a whole loop. It must not outlive the table. LEVELMODE and NOTIFYMODE are
    // fetched with FindField because a summary may lack them.
    explicit TSummaryFields(TTable& summary)
        : Name(summary.FieldByName("SS_NAME")), Number(summary.FieldByName("SS_NR")),
          VirtType(summary.FieldByName("VIRTTYPE")), AppType(summary.FieldByName("APPTYPE")),
          MapX(summary.FieldByName("MAP1_X")), MapY(summary.FieldByName("MAP1_Y")),
          MapSymbol(summary.FieldByName("MAPTYPE")), RawA(summary.FieldByName("RAW_A")),
          RawB(summary.FieldByName("RAW_B")), RefOp(summary.FieldByName("REF_OP")),
          RefValue(summary.FieldByName("REF_VALUE")), ScaleA(summary.FieldByName("SCALE_A")),
          OffsetB(summary.FieldByName("OFFSET_B")), Unit(summary.FieldByName("UNIT")),
          PostDigits(summary.FieldByName("POSTDIGITS")), Hide(summary.FieldByName("HIDE")),
          LevelCount(summary.FieldByName("LEVELCOUNT")), LevelMode(summary.FindField("LEVELMODE")),
          NotifyMode(summary.FindField("NOTIFYMODE"))
    {
        for (int n = 1; n <= MaxLimitLevels; ++n) {
            Level[n] = &summary.FieldByName(QStringLiteral("LEVEL%1").arg(n));
            LevelType[n] = &summary.FieldByName(QStringLiteral("LEVELTYPE%1").arg(n));
        }
    }
    TField &Name, &Number, &VirtType, &AppType, &MapX, &MapY, &MapSymbol, &RawA, &RawB, &RefOp, &RefValue, &ScaleA,
        &OffsetB, &Unit, &PostDigits, &Hide, &LevelCount;
    // Null when the table has no such column; the sensor then keeps its own default.
    TField* LevelMode;
    TField* NotifyMode;
    TOneBasedArray<TField*, MaxLimitLevels> Level;
    TOneBasedArray<TField*, MaxLimitLevels> LevelType;
};

// The sensor object of the current QUICKCFG3 row.
void FillSensorFromSummary(TSensor& sensor, const TSummaryFields& summary)
{
    sensor.Name = summary.Name.AsString();
    sensor.Number = summary.Number.AsString();
    sensor.VirtType = summary.VirtType.AsInteger();
    sensor.AppType = summary.AppType.AsInteger();
    sensor.MapX[1] = float(summary.MapX.AsFloat());
    sensor.MapY[1] = float(summary.MapY.AsFloat());
    sensor.MapSymbol = summary.MapSymbol.AsInteger();
    sensor.RawA = float(summary.RawA.AsFloat());
    sensor.RawB = float(summary.RawB.AsFloat());
    sensor.RefOp = summary.RefOp.AsInteger();
    sensor.RefValue = float(summary.RefValue.AsFloat());
    sensor.ScaleA = float(summary.ScaleA.AsFloat());
    sensor.OffsetB = float(summary.OffsetB.AsFloat());
    sensor.Unit = summary.Unit.AsString();
    sensor.PostDigits = summary.PostDigits.AsInteger();
    sensor.Hide = summary.Hide.AsInteger();
    // The count bounds the loop below, and the level arrays throw beyond MaxLimitLevels. A stored
    // -1 becomes 0, so no level is read.
    sensor.LevelCount = qBound(0, summary.LevelCount.AsInteger(), MaxLimitLevels);
    if (summary.LevelMode)
        sensor.LevelMode = summary.LevelMode->AsInteger();
    if (summary.NotifyMode)
        sensor.NotifyMode = summary.NotifyMode->AsInteger();
    for (int n = 1; n <= sensor.LevelCount; ++n) {
        sensor.Level[n] = float(summary.Level[n]->AsFloat());
        sensor.LevelType[n] = summary.LevelType[n]->AsInteger();
    }
}

// A summary this load created but cannot fill is removed again, so that the next load builds it
// from the station folders instead of reading it empty. A summary someone holds open stays.
void DropUnfilledSummary(const QString& folder)
{
    TTable table;
    table.DatabaseName = folder;
    table.TableName = QStringLiteral("QUICKCFG3");
    // The table can be missing when its creation had failed before.
    if (!table.Exists())
        return;
    try {
        table.DeleteTable();
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Unfilled QUICKCFG3 of %1 not removed: %2").arg(folder, error.what()));
    }
}

// A failure here costs only the summary, not the load: on false the caller goes on reading from
// the station folders.
bool StartSummaryFill(TTable& summary, const QString& folder)
{
    try {
        summary.StartTransaction();
        return true;
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("QUICKCFG3 of %1 not filled: %2").arg(folder, error.what()));
        return false;
    }
}

// False when the rows could not be stored; the summary is then dropped as unfilled.
bool FinishSummaryFill(TTable& summary, const QString& folder)
{
    // By the time of the commit the tree is already built from the station folders, so a failure
    // affects only the stored rows.
    try {
        summary.Commit();
        return true;
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("QUICKCFG3 of %1 not stored: %2").arg(folder, error.what()));
        summary.Rollback();
        return false;
    }
}

TTreeNode* InsertSensorNode(TStationTree& tree, TTreeNode* stationNode, std::shared_ptr<TSensor> sensor)
{
    TTreeNode* node = InsertNodeSorted(tree, stationNode, sensor->Name, TreeSortedByName(), sensor->Number);
    // The pointer is given away only after its name and number were used for sorting; sensor is
    // null from here on.
    node->SetData(std::move(sensor));
    node->SetImagesByLevel();
    return node;
}

// Sensors of the station from its SS_DATEI (modes 0 and 1).
void LoadSensorsFromStationFolder(const QString& stationFolder, TTable* summary, const QHash<QString, QString>* liveMap,
                                  int mode, int workspace, TTreeNode* stationNode, TStationTree& tree)
{
    auto station = stationNode->SharedDataAs<TMS>();
    auto sensors = OpenWorkspaceTable(stationFolder, QStringLiteral("SS_DATEI"), workspace, TOpenMode::ReadOnly);
    if (!sensors)
        return;
    // Numbers are compared without regard to case and the first row wins, so of "a001" and "A001"
    // only the first gets a node.
    QSet<QString> seen;
    for (sensors->First(); !sensors->Eof(); sensors->Next()) {
        const QString number = sensors->FieldByName("NR").AsString();
        if (seen.contains(number.toUpper()))
            continue;
        // Marked before the parameters are read, so a row that cannot be read is not retried
        // through a later duplicate.
        seen.insert(number.toUpper());
        TSsParameter p;
        if (!ReadSensorParams(sensors.get(), stationFolder, number, workspace, p))
            continue;
        auto sensor = std::make_shared<TSensor>();
        FillSensorObject(*sensor, p);
        sensor->Station = station;
        SetLiveMapFields(*sensor, liveMap, station->Number);
        InsertSensorNode(tree, stationNode, sensor);
        // The summary row is made from the full parameter record p, which is why it is written
        // here and not later from the sensor objects.
        if (mode == smFillSummary && summary) {
            try {
                summary->Append();
                SetQuickCfgFields(*summary, station->Number, p);
                summary->Post();
            } catch (const std::exception& error) {
                // A failed Append or Post can leave the table inside an unfinished row. Cancelling
                // brings it back to browsing, so the next sensor can append and the transaction
                // goes on.
                if (summary->State() != TTableState::Browse)
                    summary->Cancel();
                LogProgramLine(QStringLiteral("Summary row of %1/%2 not written: %3")
                                   .arg(station->Number, p.Nr, error.what()));
            }
        }
    }
}

}  // namespace

QHash<QString, QString> ReadLiveMapFile(const QString& workspaceFolder)
{
    const QString path = FindFileCaseInsensitive(workspaceFolder, QStringLiteral("live_map.txt"));
    return path.isEmpty() ? QHash<QString, QString>() : ReadKeyValueFile(path);
}

bool LoadWorkspaces(TStationTree* tree, std::unique_ptr<TTable> workspaceList, int workspace)
{
    // Cleared before the list is read, because these flags are also what reveals a number listed
    // twice.
    WorkspaceInTree.fill(false);
    // With a single workspace the list is not opened at all, so its name and path must already be
    // in the global arrays.
    if (workspace > 0) {
        AddWorkspaceNode(tree, workspace);
        return true;
    }
    // The list is owned from here on and closed at the end, whether it was handed in open, handed
    // in closed or made here.
    std::unique_ptr<TTable> table = std::move(workspaceList);
    if (!table) {
        table = std::make_unique<TTable>();
        table->DatabaseName = ProgramDir();
        table->TableName = QStringLiteral("WS_DATEI");
        if (!OpenTable(table, true))
            return false;
    } else if (!table->Active() && !OpenTable(table, true)) {
        return false;
    }
    for (table->First(); !table->Eof(); table->Next()) {
        const int number = table->FieldByName("WS_NR").AsInteger();
        if (!ValidWorkspace(number))
            continue;
        // The tree holds one node per workspace number: a second row of a number is left out.
        if (WorkspaceInTree[number]) {
            LogProgramLine(QStringLiteral("WS_DATEI: workspace %1 listed twice; the row for %2 is skipped")
                               .arg(number)
                               .arg(table->FieldByName("WS_PATH").AsString()));
            continue;
        }
        // Name and path go into the arrays first, because AddWorkspaceNode takes them from there
        // and may load the whole content at once.
        SetWorkspaceName(number, table->FieldByName("WS_NAME").AsString());
        // The trailing slash matters because folder and station number are joined directly in
        // messages further down.
        WorkspacePaths[number] = WithTrailingSlash(table->FieldByName("WS_PATH").AsString());
        AddWorkspaceNode(tree, number);
    }
    table->Close();
    return true;
}

void AddWorkspaceNode(TStationTree* tree, int workspace)
{
    if (!ValidWorkspace(workspace))
        return;
    // Set even without a tree, so a call with a null tree still registers the workspace as listed.
    WorkspaceInTree[workspace] = true;
    if (!tree)
        return;
    TTreeNode* node =
        InsertTopNodeSorted(*tree, WorkspaceNames[workspace], QString::number(workspace), TreeSortedByName());
    auto ws = std::make_shared<TWS>();
    ws->Name = WorkspaceNames[workspace];
    ws->Number = QString::number(workspace);
    ws->Path = WorkspacePaths[workspace];
    node->SetData(ws);
    node->SetImagesByLevel();
    // With the option on, the node stays empty until LoadWorkspaceContent is called for it later.
    if (!CurrentProgramOptions().Load_Cfg_On_Demand)
        LoadWorkspaceContent(tree, workspace, node);
}

namespace {

// The summary's sensors by station number, read in one pass: a filtered query per station costs
// many times more once a workspace holds thousands of stations.
using TSummarySensors = QHash<QString, std::vector<std::shared_ptr<TSensor>>>;

TSummarySensors ReadSummarySensors(TTable& summary)
{
    TSummarySensors sensors;
    // Looked up once before the loop; the fields deliver the values of whichever row Next has
    // moved to.
    const TSummaryFields fields(summary);
    TField& station = summary.FieldByName("MS_NR");
    for (summary.First(); !summary.Eof(); summary.Next()) {
        auto sensor = std::make_shared<TSensor>();
        FillSensorFromSummary(*sensor, fields);
        // Grouped under the station number exactly as stored. The later lookup is case-sensitive,
        // so MS_NR has to match the NR of the station row. Sensors of one station keep their row
        // order.
        sensors[station.AsString()].push_back(std::move(sensor));
    }
    return sensors;
}

// Adds one station with its sensors and returns an empty string on success, or else the reason why
// it has no sensors. The station node is inserted before the checks, so a station with a problem
// still shows up in the tree.
QString LoadStationNodeFrom(TTable& stationRow, TTable* summary, const TSummarySensors* summarySensors,
                            const QHash<QString, QString>* liveMap, int mode, int workspace,
                            TTreeNode* allStationsNode, TStationTree& tree)
{
    const QString workspaceFolder = WorkspacePaths[workspace];
    const QString number = stationRow.FieldByName("NR").AsString();
    TMsParameter p;
    ReadStationParams(&stationRow, workspaceFolder, number, workspace, p);

    auto station = std::make_shared<TMS>();
    FillStationObject(*station, p, workspace);
    // Name and number come straight from the row and replace what FillStationObject put there, so
    // they are right even if the parameters could not be read.
    station->Name = stationRow.FieldByName("NAME").AsString();
    station->Number = number;
    TTreeNode* stationNode = InsertNodeSorted(tree, allStationsNode, station->Name, TreeSortedByName(), number);
    stationNode->SetData(station);
    stationNode->SetImagesByLevel();

    QString stationFolder;
    try {
        stationFolder = BuildStationDir(workspaceFolder, number);
    } catch (const EInvalidNumber& error) {
        // A station number that cannot name a folder: the station is listed without sensors.
        const QString message = LangText1(487, workspaceFolder + number) + QStringLiteral(" (") + error.Message() + ')';
        ShowMessage(message);
        return message;
    }
    // Checked even when the sensors come from the summary: a station whose folder or SS_DATEI is
    // gone is shown without sensors, whatever the summary still holds for it.
    if (!QFileInfo(stationFolder).isDir())
        return LangText1(487, stationFolder);
    if (!StoredFileExists(stationFolder, QStringLiteral("SS_DATEI.DB")))
        return LangText1(488, number);

    // There are three sources: the sensors read in one pass for a whole workspace, the summary
    // filtered to this station for a single load, and the station folder in the other modes or
    // when no summary is open.
    if (mode == smReadSummary && summarySensors) {
        for (const std::shared_ptr<TSensor>& sensor : summarySensors->value(number)) {
            // The pass over the summary had no station objects yet, so the link is made here,
            // before the sensor enters the tree.
            sensor->Station = station;
            SetLiveMapFields(*sensor, liveMap, number);
            InsertSensorNode(tree, stationNode, sensor);
        }
    } else if (mode == smReadSummary && summary) {
        summary->SetFilter({"MS_NR"}, {number});
        const TSummaryFields fields(*summary);
        for (summary->First(); !summary->Eof(); summary->Next()) {
            auto sensor = std::make_shared<TSensor>();
            FillSensorFromSummary(*sensor, fields);
            sensor->Station = station;
            SetLiveMapFields(*sensor, liveMap, number);
            InsertSensorNode(tree, stationNode, sensor);
        }
        // The table belongs to the caller, so the filter is taken off again; otherwise later reads
        // would see this station's rows only.
        summary->CancelFilter();
    } else {
        LoadSensorsFromStationFolder(stationFolder, summary, liveMap, mode, workspace, stationNode, tree);
    }
    return {};
}

}  // namespace

void LoadWorkspaceContent(TStationTree* tree, int workspace, TTreeNode* node)
{
    if (!tree || !node || !ValidWorkspace(workspace))
        return;
    // A message box shown during the load runs queued work (a new value, a click) that may ask
    // for this workspace again: a loaded or loading workspace is not loaded a second time.
    static std::array<bool, MaxWorkspaces + 1> loading{};
    if (WorkspaceLoaded[workspace] || loading[workspace])
        return;
    loading[workspace] = true;
    // Clears the flag on each way out, including the early returns and exceptions, so that a
    // failed load can be tried again.
    const auto done = qScopeGuard([workspace] { loading[workspace] = false; });
    const QString folder = WorkspacePaths[workspace];
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        AddLoadNotice(workspace, QStringLiteral("Workspace path not found: ") + folder);
        return;
    }

    int mode = smReadSummary;
    // A missing summary is created now and filled while the stations are read, which makes this
    // load slower and the next one faster.
    if (!StoredFileExists(folder, QStringLiteral("QUICKCFG3.DB"))) {
        mode = smFillSummary;
        try {
            // If this fails the load goes on: when the summary cannot be opened below, the mode
            // falls back to the station folders.
            CreateQuickCfgTable(folder);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("QUICKCFG3 of %1 not created: %2").arg(folder, error.what()));
        }
    }
    if (!StoredFileExists(folder, QStringLiteral("RED_SENS.DB"))) {
        try {
            CreateRedundantSensorTable(folder, workspace);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("RED_SENS of %1 not created: %2").arg(folder, error.what()));
        }
    }
    const QHash<QString, QString> liveMap = ReadLiveMapFile(folder);
    // Kept apart from the map's content, because a file without entries must still pass a map to
    // the sensors while a missing file passes null.
    const bool hasLiveMap = StoredFileExists(folder, QStringLiteral("live_map.txt"));

    auto regions = OpenWorkspaceTable(folder, QStringLiteral("GB_DATEI"), workspace, TOpenMode::ReadOnly);
    auto summary = OpenWorkspaceTable(folder, QStringLiteral("QUICKCFG3"), workspace,
                                      mode == smReadSummary ? TOpenMode::ReadOnly : TOpenMode::Exclusive);
    // Remembered separately because mode may still change to smStationFolders, and the cleanup
    // must then still know that the table was made here.
    const bool createdSummary = mode == smFillSummary;
    if (!summary) {
        // Without a summary the regions are given up as well: the rest then sees a null table,
        // creates no region nodes and gives the all-stations node its hidden name.
        regions.reset();
        mode = smStationFolders;
        if (createdSummary)
            DropUnfilledSummary(folder);
    }
    auto stations = OpenWorkspaceTable(folder, QStringLiteral("MS_DATEI"), workspace, TOpenMode::ReadOnly);
    if (!stations) {
        if (summary && createdSummary) {
            // Closes the table before it is deleted. The return below leaves WorkspaceLoaded
            // false, so a later call starts again.
            summary.reset();
            DropUnfilledSummary(folder);
        }
        return;
    }

    auto allRegion = std::make_shared<TGebiet>();
    allRegion->Name = regions ? LangText(AllStationsRegionText) : QString::fromLatin1(HiddenAllStationsRegionName);
    allRegion->Number = QString::fromLatin1(AllStationsRegionNumber);
    allRegion->SortIndex = 999;
    allRegion->WorkspaceNumber = QString::number(workspace);
    TTreeNode* allNode = InsertNodeSorted(*tree, node, allRegion->Name, TreeSortedByName(), allRegion->Number);
    allNode->SetData(allRegion);
    allNode->SetImagesByLevel();

    // Read before the station loop, so that each station finds its sensors with one hash lookup.
    // In the other modes the map stays empty and is not consulted.
    const TSummarySensors summarySensors =
        mode == smReadSummary && summary ? ReadSummarySensors(*summary) : TSummarySensors();
    // The summary is filled in one transaction: a commit per row waits for the disk each time,
    // minutes for a network of thousands of stations.
    bool summaryFilled = mode == smFillSummary && summary && StartSummaryFill(*summary, folder);
    // Without a transaction nothing is written: the table is closed and the sensors come from the
    // station folders. createdSummary stays true, so the empty table is removed at the end.
    if (mode == smFillSummary && !summaryFilled) {
        summary.reset();
        mode = smStationFolders;
    }
    for (stations->First(); !stations->Eof(); stations->Next()) {
        ShowLoadStatus(stations->FieldByName("NAME").AsString());
        LoadStationNodeFrom(*stations, summary.get(), &summarySensors, hasLiveMap ? &liveMap : nullptr, mode,
                            workspace, allNode, *tree);
    }
    // Committed before the regions are read, so trouble with a region table cannot cost the rows.
    if (summaryFilled)
        summaryFilled = FinishSummaryFill(*summary, folder);

    if (regions) {
        // Every station is under the all-stations node; members are found there by number.
        QHash<QString, TTreeNode*> stationsByNumber;
        for (int i = 0; i < allNode->Count(); i++)
            if (const TNamedObject* station = allNode->Item(i)->Data().get())
                stationsByNumber.insert(station->Number, allNode->Item(i));
        for (regions->First(); !regions->Eof(); regions->Next()) {
            const QString number = regions->FieldByName("GB_NR").AsString();
            // This region already exists as allNode and needs no member table, so its row would
            // only produce a second node.
            if (number == QLatin1String(AllStationsRegionNumber))
                continue;
            const QString memberTable = regions->FieldByName("GB_MDATEI").AsString().trimmed();
            auto region = std::make_shared<TGebiet>();
            region->Name = regions->FieldByName("GB_TEXT").AsString();
            region->Number = number;
            bool ok = false;
            // The fifth and sixth characters of the member table's name are the sort index:
            // "ABCD07" gives 7. A shorter name or other characters give 999, the value of the
            // all-stations node.
            const int sortIndex = memberTable.mid(4, 2).toInt(&ok);
            region->SortIndex = ok ? sortIndex : 999;
            region->WorkspaceNumber = QString::number(workspace);
            TTreeNode* regionNode = InsertNodeSorted(*tree, node, region->Name, TreeSortedByName(), number);
            regionNode->SetData(region);
            regionNode->SetImagesByLevel();
            // The name comes from a table row and is about to be opened as a table, so anything
            // but a plain name is refused. The region node stays, without stations.
            if (!IsPlainTableName(memberTable)) {
                ShowMessage(LangText(489) + QStringLiteral(": ") + region->Name + QStringLiteral(" (") + memberTable +
                            QStringLiteral(")"));
                continue;
            }
            auto members = OpenWorkspaceTable(folder, memberTable, workspace, TOpenMode::ReadOnly);
            if (!members)
                continue;
            for (members->First(); !members->Eof(); members->Next()) {
                const QString station = members->FieldByName("GBM_MSNR").AsString();
                // An unknown number gives a null node, which leads to a message, and the remaining
                // members are still handled.
                TTreeNode* stationNode = stationsByNumber.value(station);
                if (stationNode)
                    CopyNodeUnder(stationNode, regionNode);
                else
                    ShowMessage(LangText(489) + QStringLiteral(": ") + LangText1(490, station));
            }
        }
    }

    // All tables are closed before the drop below, which could not delete a summary that this load
    // still holds open.
    stations.reset();
    summary.reset();
    regions.reset();
    if (createdSummary && !summaryFilled)
        DropUnfilledSummary(folder);
    // Set only here, so a load that returned early can be repeated. Problems with single stations
    // or regions do not prevent it.
    WorkspaceLoaded[workspace] = true;
    LiveMapZoomX[workspace] = hasLiveMap ? ZoomValue(liveMap, QStringLiteral("X_ZOOM")) : DefaultLiveMapZoom;
    LiveMapZoomY[workspace] = hasLiveMap ? ZoomValue(liveMap, QStringLiteral("Y_ZOOM")) : DefaultLiveMapZoom;
    // An empty text clears the station name last shown.
    ShowLoadStatus(QString());
}

// Loads a single station, for which reading the whole summary in advance would not pay: the null
// map selects the filtered query, or the station folder when summary is null too.
QString LoadStationNode(TTable& stationRow, TTable* summary, const QHash<QString, QString>* liveMap, int mode,
                        int workspace, TTreeNode* allStationsNode, TStationTree& tree)
{
    return LoadStationNodeFrom(stationRow, summary, nullptr, liveMap, mode, workspace, allStationsNode, tree);
}

// ---- Small readers

QString GetUvfNumber(const QString& workspaceFolder, const QString& station)
{
    // Having no UVFNR table is a normal case: the station number then serves as the UVF number.
    // The same applies to a station that is not listed.
    if (!StoredFileExists(workspaceFolder, QStringLiteral("UVFNR.DB")))
        return station;
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("UVFNR"), 0, TOpenMode::ReadOnly);
    if (!table || !table->Locate({"MSNR"}, {station}, loCaseInsensitive))
        return station;
    return table->FieldByName("UVFNR").AsString();
}

QString GetStationOfUvfNumber(const QString& workspaceFolder, const QString& uvfNumber)
{
    if (!StoredFileExists(workspaceFolder, QStringLiteral("UVFNR.DB")))
        return uvfNumber;
    auto table = OpenWorkspaceTable(workspaceFolder, QStringLiteral("UVFNR"), 0, TOpenMode::ReadOnly);
    // Reverse of GetUvfNumber, with the same fallback to the input. This search is case-sensitive,
    // unlike the one by station.
    if (!table || !table->Locate({"UVFNR"}, {uvfNumber}))
        return uvfNumber;
    return table->FieldByName("MSNR").AsString();
}

QString GetJobName(int kind, int number)
{
    QString tableName;
    QString field = QStringLiteral("JOBNAME");
    bool firstRow = false;
    // Kinds 0 and 1 have a table of their own per job, with the name in its first row. Kinds 2, 3
    // and 5 share one table per kind, where the row is found by JOBINDEX. Other kinds, 4 included,
    // give an empty name.
    switch (kind) {
    case 0:
        // Job 7 gives KALMC007. Padding does not shorten, so job 1234 gives KALMC1234.
        tableName = QStringLiteral("KALMC") + QString::number(number).rightJustified(3, '0');
        field = QStringLiteral("SFIELD1");
        firstRow = true;
        break;
    case 1:
        tableName = QStringLiteral("KAZAC") + QString::number(number).rightJustified(3, '0');
        field = QStringLiteral("SFIELD1");
        firstRow = true;
        break;
    case 2: tableName = QStringLiteral("SCR_JOBS"); break;
    case 3: tableName = QStringLiteral("EXP_JOBS"); break;
    case 5: tableName = QStringLiteral("BAT_JOBS"); break;
    default: return {};
    }
    if (number < 0)
        return {};
    auto table = std::make_unique<TTable>();
    table->DatabaseName = ProgramDir();
    table->TableName = tableName;
    table->ReadOnly = true;
    if (!OpenTable(table, true))
        return {};
    table->First();
    if (!firstRow && !table->Locate({"JOBINDEX"}, {number}))
        return {};
    // Catches an empty table for kinds 0 and 1, which do no search before the field is read.
    if (table->Eof())
        return {};
    return table->FieldByName(field).AsString();
}

// ---- Station inventory

bool WriteStationInventory(int workspace, const QString& fileName,
                           const std::function<TExistingFileAnswer()>& askExisting)
{
    const QString folder = WorkspaceFolder(workspace);
    auto stations = OpenWorkspaceTable(folder, QStringLiteral("MS_DATEI"), workspace, TOpenMode::ReadOnly);
    if (!stations)
        return false;
    bool append = false;
    if (QFileInfo::exists(fileName)) {
        // Asked before the stations are read, so a cancel costs no time. Without a callback an
        // existing file is left untouched.
        const TExistingFileAnswer answer = askExisting ? askExisting() : TExistingFileAnswer::Cancel;
        if (answer == TExistingFileAnswer::Cancel)
            return false;
        append = answer == TExistingFileAnswer::Append;
    }
    auto dateText = [](double date) {
        // Day 0 is 30 December 1899. Rounding down drops the time of day: 1.75 becomes day 1, the
        // 31st. An unset date of 0 is printed as day 0, not left blank.
        return QDate(1899, 12, 30).addDays(qint64(std::floor(date))).toString(FormatSettings().ShortDateFormat);
    };
    QString text;
    for (stations->First(); !stations->Eof(); stations->Next()) {
        const QString number = stations->FieldByName("NR").AsString();
        QString stationFolder;
        try {
            stationFolder = BuildStationDir(folder, number);
        } catch (const EInvalidNumber&) {
            // Stations without a usable number, folder or sensor table are passed over silently,
            // so the inventory lists only what can be read.
            continue;
        }
        if (!QFileInfo(stationFolder).isDir() || !StoredFileExists(stationFolder, QStringLiteral("SS_DATEI.DB")))
            continue;
        auto sensors = OpenWorkspaceTable(stationFolder, QStringLiteral("SS_DATEI"), workspace, TOpenMode::ReadOnly);
        if (!sensors)
            continue;
        // The lines name the station by its folder, which need not be spelled like the number in
        // MS_DATEI.
        const QString folderName = QDir(stationFolder).dirName();
        for (sensors->First(); !sensors->Eof(); sensors->Next()) {
            TSsParameter p;
            if (!ReadSensorParams(sensors.get(), stationFolder, sensors->FieldByName("NR").AsString(), workspace, p))
                continue;
            text += folderName + '/' + p.Nr + QStringLiteral(": Daten ab: ") + dateText(p.DataFrom) +
                    QStringLiteral(" Daten bis: ") + dateText(p.DataTo) + QStringLiteral(" Letzte Einlesung: ") +
                    dateText(p.DataNew) + QStringLiteral("\r\n");
        }
    }
    // The text is gathered completely and written in one go, so the file is not touched while
    // tables are being read. With no sensors the text is empty, but the file is written all the
    // same.
    const QString error = WriteTextFile(text, fileName, append);
    if (!error.isEmpty()) {
        ShowMessage(QStringLiteral("%1: %2").arg(fileName, error));
        return false;
    }
    return true;
}
