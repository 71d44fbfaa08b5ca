/*
 * Tests loading a workspace from its tables into the station tree, and the helpers around it for
 * job names, limit texts and the inventory. The loader reads stations and regions from the
 * workspace tables; sensors come from the station folders on the first load, which also fills the
 * summary table QUICKCFG3, and from that summary later. Tests therefore free the tree between
 * loads, and change or remove files to show which source was used. The loaded and in-tree flags
 * are program-wide, so they are checked together with the tree.
 */
#include "core/stations/StationRows.h"
#include "core/stations/WorkspaceLoader.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Stands in for both services the loader reports to, so one object records the status texts and
// the alarm list notices of a test.
class TFakeLoadView : public IWorkspaceLoadView, public IAlarmListService {
public:
    QStringList statuses;
    QStringList notices;
    void ShowLoadStatus(const QString& text) override { statuses << text; }
    void AddAlarmListEntry(int alarmType, int subType, double, int workspace, const QString& station,
                           const QString& sensor, const QString& message, int protocolLog, int notifyAddress,
                           int store) override
    {
        // Leaves the time out, since it would differ from run to run. With empty station and
        // sensor, two blanks meet, as in "0 0 1  0 0 0:" for workspace 1.
        notices << QStringLiteral("%1 %2 %3 %4%5 %6 %7 %8:")
                           .arg(alarmType)
                           .arg(subType)
                           .arg(workspace)
                           .arg(station, sensor)
                           .arg(protocolLog)
                           .arg(notifyAddress)
                           .arg(store) +
                       message;
    }
};

// Tree texts below a node, for readable comparisons.
QStringList ChildTexts(const TTreeNode* node)
{
    // A null node gives an empty list, so a node that was not found shows up as a failed
    // comparison and not as a crash.
    QStringList texts;
    for (int i = 0; node && i < node->Count(); ++i)
        texts << node->Item(i)->Text();
    return texts;
}

// Opened without text mode, so the bytes, line ends included, reach the file unchanged. A failed
// assertion leaves this helper but not the calling test.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The workspace is declared first and so destroyed last, after the tree. Each test starts with an
// empty tree, loading on demand switched off and English texts.
class WorkspaceLoaderTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TFakeLoadView view;
    TStationTree tree;

    void SetUp() override
    {
        TService<IWorkspaceLoadView>::Register(&view);
        TService<IAlarmListService>::Register(&view);
        ProgramOptions.Load_Cfg_On_Demand = false;
        SetLanguageOffset(EnglishOffset);
    }
    void TearDown() override
    {
        // Unregistered here because the view is a member and is destroyed after TearDown; the
        // services must not keep its address.
        TService<IWorkspaceLoadView>::Register(nullptr);
        TService<IAlarmListService>::Register(nullptr);
        SetLanguageOffset(GermanOffset);
    }

    // Workspace number 0 asks for all listed workspaces. The check is an EXPECT because fatal
    // assertions need a void function; callers get null if the node is missing.
    TTreeNode* LoadAll()
    {
        EXPECT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
        return FindWorkspaceNode(tree, 1);
    }

    // Changes a sensor's name in its station's SS_DATEI only.
    void RenameSensorInStationFolder(const QString& station, const QString& sensor, const QString& name)
    {
        TSsParameter p;
        // Reads the whole record first, so that writing it back changes nothing but the name.
        ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(station), sensor, 1, p));
        p.Name = name;
        ASSERT_TRUE(WriteSensorParams(ws.StationFolder(station), sensor, p, 1));
    }
};

}  // namespace

TEST_F(WorkspaceLoaderTest, FirstLoadBuildsTheSummaryAndLaterLoadsReadIt)
{
    TTreeNode* node = LoadAll();
    ASSERT_TRUE(node);
    EXPECT_TRUE(WorkspaceInTree[1]);
    EXPECT_TRUE(WorkspaceLoaded[1]);
    EXPECT_EQ(node->Text(), "Testnetz / 1");
    EXPECT_EQ(ChildTexts(node), QStringList({"Nord / 000000000001", "Sued / 000000000002",
                                             QString::fromUtf8("» All Stations « / 999999999999")}));
    TTreeNode* all = FindRegionNode(tree, 1, AllStationsRegionNumber);
    ASSERT_TRUE(all);
    EXPECT_EQ(ChildTexts(all), QStringList({"Alpha / 0000000001", "Bravo / 0000000002", "Charlie / 0000000003"}));
    EXPECT_EQ(ChildTexts(FindStationNode(tree, 1, "0000000002")), QStringList({"Niederschlag / 0010", "Wind / 0002"}));
    EXPECT_EQ(all->Item(0)->ImageIndex(), StationImage);
    EXPECT_EQ(all->Item(0)->Item(0)->ImageIndex(), SensorImage);
    EXPECT_EQ(view.statuses.last(), "");
    EXPECT_TRUE(view.statuses.contains("Bravo"));

    // Sensors come from the summary now: a name changed only in SS_DATEI does not show.
    auto summary = OpenWorkspaceTable(ws.WorkspaceFolder(), "QUICKCFG3", 1);
    ASSERT_TRUE(summary);
    // Two sensors for each of the three stations; the hidden one is counted too.
    EXPECT_EQ(summary->RecordCount(), 6);
    summary.reset();
    RenameSensorInStationFolder("0000000001", "0001", "Umbenannt");
    // The tree must be emptied first, or the next load would not start from nothing.
    FreeAllWorkspaces(tree);
    node = LoadAll();
    EXPECT_EQ(ChildTexts(FindStationNode(tree, 1, "0000000001")), QStringList({"Pegel / 0001", "Temperatur / 0002"}));

    // Without the summary the station folders are read again.
    FreeAllWorkspaces(tree);
    EXPECT_FALSE(WorkspaceLoaded[1]);
    QFile::remove(ws.WorkspaceFolder() + "QUICKCFG3.DB");
    LoadAll();
    // The new name proves that SS_DATEI was read, and it also changes the order: sensors are
    // sorted by name, so Temperatur now comes before Umbenannt although its number is higher.
    EXPECT_EQ(ChildTexts(FindStationNode(tree, 1, "0000000001")), QStringList({"Temperatur / 0002", "Umbenannt / 0001"}));
}

TEST_F(WorkspaceLoaderTest, StationObjectsAreSharedByRegions)
{
    LoadAll();
    TTreeNode* bravoInAll = FindRegionNode(tree, 1, AllStationsRegionNumber)->Item(1);
    auto bravo = bravoInAll->SharedDataAs<TMS>();
    ASSERT_TRUE(bravo);
    // The count covers tree nodes. The local pointer and the Station pointers of the sensors refer
    // to the same object but do not raise it above 3.
    EXPECT_EQ(bravo->RefCount(), 3);  // all stations, Nord and Sued
    TTreeNode* nord = FindRegionNode(tree, 1, "000000000001");
    // Compares addresses: Nord must hold the very same object, not an equal copy, so that a change
    // to a station shows in each region.
    EXPECT_EQ(nord->Item(1)->DataAs<TMS>(), bravo.get());
    auto wind = bravoInAll->Item(1)->SharedDataAs<TSensor>();
    EXPECT_EQ(wind->Station, bravo);
    EXPECT_EQ(wind->RefCount(), 3);
    EXPECT_EQ(FindRegionNode(tree, 1, "000000000001")->DataAs<TGebiet>()->SortIndex, 0);
    EXPECT_EQ(FindRegionNode(tree, 1, "000000000002")->DataAs<TGebiet>()->SortIndex, 1);
    EXPECT_EQ(FindRegionNode(tree, 1, AllStationsRegionNumber)->DataAs<TGebiet>()->SortIndex, 999);
}

TEST_F(WorkspaceLoaderTest, LoadingInEachSummaryModeGivesTheSameSensors)
{
    // Mode 1 (fills the summary), then mode 2 (reads it), then mode 0 (summary cannot be opened).
    QList<QStringList> results;
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            QFile::remove(ws.WorkspaceFolder() + "QUICKCFG3.DB");
            // A directory with the table's name makes the summary present but impossible to open,
            // which is a different case from a missing file.
            QDir().mkpath(ws.WorkspaceFolder() + "QUICKCFG3.DB");  // exists, but is no table
        }
        TTreeNode* node = LoadAll();
        QStringList sensors;
        tree.ForEachNode([&](TTreeNode* n) {
            // Level 3 is the sensor level, below workspace, region and station. Without the limit
            // to sort index 999, the all-stations region, shared stations would repeat: 14 nodes
            // (4 for Alpha, 6 for Bravo, 4 for Charlie) in place of 6.
            if (n->Level() == 3 && GetNodeRegionSortIndex(n) == 999) {
                const auto* s = n->DataAs<TSensor>();
                // ScaleA is part of the text so that a numeric field is compared as well, not just
                // names and numbers.
                sensors << s->Station->Number + "/" + s->Number + " " + s->Name + " " + QString::number(s->ScaleA);
            }
        });
        results << sensors;
        if (round == 2) {
            EXPECT_EQ(ChildTexts(node), QStringList({"__ / 999999999999"}));  // regions not loaded
        }
        FreeAllWorkspaces(tree);
    }
    EXPECT_EQ(results[0].size(), 6);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST_F(WorkspaceLoaderTest, OnDemandCreatesOnlyTheWorkspaceNode)
{
    ProgramOptions.Load_Cfg_On_Demand = true;
    TTreeNode* node = LoadAll();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->Count(), 0);
    EXPECT_TRUE(WorkspaceInTree[1]);
    EXPECT_FALSE(WorkspaceLoaded[1]);
    // Creating the node alone must not start the summary; the content load below is what reads the
    // stations.
    EXPECT_FALSE(QFile::exists(ws.WorkspaceFolder() + "QUICKCFG3.DB"));
    EXPECT_EQ(FindStationNode(tree, 1, "0000000001"), nullptr);

    LoadWorkspaceContent(&tree, 1, node);
    EXPECT_TRUE(WorkspaceLoaded[1]);
    // The lookup accepts numbers without leading zeros: 1 and 2 find station 0000000001 and sensor
    // 0002.
    EXPECT_TRUE(FindSensorNode(tree, 1, "1", "2"));
}

TEST_F(WorkspaceLoaderTest, SingleWorkspaceAndRowsOutsideTheRange)
{
    AddWorkspaceRow(150, "Zu gross", "/nowhere/");
    AddWorkspaceRow(1, "Doppelt", "/elsewhere/");  // a second row of a number: the first one counts
    ProgramOptions.Load_Cfg_On_Demand = true;
    LoadAll();
    EXPECT_EQ(tree.TopCount(), 1);
    EXPECT_EQ(WorkspaceNames[1], "Testnetz");
    EXPECT_EQ(WorkspacePaths[1], ws.WorkspaceFolder());

    FreeAllWorkspaces(tree);
    // A number other than 0 loads that one workspace.
    EXPECT_TRUE(LoadWorkspaces(&tree, nullptr, 1));
    EXPECT_EQ(tree.TopCount(), 1);

    TMessageCapture messages;
    QFile::remove(ws.ProgramFolder() + "/WS_DATEI.DB");
    // Called directly because LoadAll expects success. Without the workspace list the load returns
    // false and shows one message.
    EXPECT_FALSE(LoadWorkspaces(&tree, nullptr, 0));
    EXPECT_EQ(messages.Messages().size(), 1);
}

TEST_F(WorkspaceLoaderTest, TheAllStationsRegionIsNamedInTheCurrentLanguage)
{
    LoadAll();
    // The name is set while the region is loaded, so a change of language shows only after the
    // tree is freed and loaded again.
    FreeAllWorkspaces(tree);
    SetLanguageOffset(GermanOffset);
    LoadAll();
    EXPECT_EQ(FindRegionNode(tree, 1, AllStationsRegionNumber)->DataAs<TGebiet>()->Name,
              QString::fromUtf8("» Alle Stationen «"));
}

TEST_F(WorkspaceLoaderTest, ASensorNumberTwiceInItsTableIsShownOnce)
{
    auto sensors = OpenWorkspaceTable(ws.StationFolder("0000000001"), "SS_DATEI", 1);
    // Appended straight to the table to get a second row with the number 0001. The first row wins,
    // so Pegel stays and Doppelt does not appear.
    sensors->Append();
    sensors->FieldByName("NR").SetAsString("0001");
    sensors->FieldByName("NAME").SetAsString("Doppelt");
    sensors->Post();
    sensors.reset();
    LoadAll();
    EXPECT_EQ(ChildTexts(FindStationNode(tree, 1, "0000000001")), QStringList({"Pegel / 0001", "Temperatur / 0002"}));
}

TEST_F(WorkspaceLoaderTest, LiveMapFileMarksSensorsAndSetsTheZoom)
{
    // Sensor 0001 has its text inside TEXT tags and is marked; 0002 has none, so it stays unmarked
    // with an empty text. X_ZOOM is taken as 25, while the unreadable Y_ZOOM ends up as 10.
    WriteFile(ws.WorkspaceFolder() + "Live_Map.txt",
              "X_ZOOM=25\r\nY_ZOOM=abc\r\n0000000001/0001=<TEXT>~ cm</TEXT>\r\n0000000001/0002=~ C\r\n");
    LoadAll();
    const auto* level = FindSensorNode(tree, 1, "1", "1")->DataAs<TSensor>();
    const auto* temperature = FindSensorNode(tree, 1, "1", "2")->DataAs<TSensor>();
    EXPECT_TRUE(level->LiveMap);
    EXPECT_EQ(level->LiveMapText, "~ cm");
    EXPECT_FALSE(temperature->LiveMap);
    EXPECT_EQ(temperature->LiveMapText, "");
    EXPECT_EQ(LiveMapZoomX[1], 25);
    EXPECT_EQ(LiveMapZoomY[1], 10);
}

TEST_F(WorkspaceLoaderTest, ProblemsInTheWorkspaceDoNotStopTheLoad)
{
    // A region that lists an unknown station, a station without folder.
    AddRegionMember(1, "0000000099", "000000000001");
    ws.AddStation("0000000004", "Delta");
    QDir(ws.StationFolder("0000000004")).removeRecursively();
    TMessageCapture messages;
    TTreeNode* node = LoadAll();
    ASSERT_TRUE(node);
    // The unknown member gives exactly one message and no node, so Nord keeps its two stations.
    // The missing folder of Delta shows no message; its node just has no sensors.
    EXPECT_EQ(messages.Messages(), QStringList({"Error while reading: Station 0000000099 not under ,All Stations,"}));
    EXPECT_EQ(FindStationNode(tree, 1, "0000000004")->Count(), 0);
    EXPECT_EQ(FindRegionNode(tree, 1, "000000000001")->Count(), 2);

    // A missing workspace folder: one notice, the node stays empty.
    FreeAllWorkspaces(tree);
    // Loading by number works from this array entry, as the path in the notice below shows.
    WorkspacePaths[1] = ws.WorkspaceFolder() + "gone/";
    LoadWorkspaces(&tree, nullptr, 1);
    // Notices add up over both loads, so this single entry also shows that the first load sent
    // none.
    EXPECT_EQ(view.notices, QStringList({"0 0 1  0 0 0:Workspace path not found: " + ws.WorkspaceFolder() + "gone/"}));
    EXPECT_FALSE(WorkspaceLoaded[1]);
}

TEST_F(WorkspaceLoaderTest, StationNodeOfAMovedStationReportsAMissingFolder)
{
    LoadAll();
    TTreeNode* all = FindRegionNode(tree, 1, AllStationsRegionNumber);
    ws.AddStation("0000000005", "Echo");
    QFile::remove(ws.StationFolder("0000000005") + "SS_DATEI.DB");
    auto stations = OpenWorkspaceTable(ws.WorkspaceFolder(), "MS_DATEI", 1);
    // LoadStationNode works on the current row of the table passed in, so the row is located
    // first.
    ASSERT_TRUE(stations->Locate({"NR"}, {"0000000005"}));
    // The error text is the return value, and the station node is added all the same, as the next
    // check shows.
    EXPECT_EQ(LoadStationNode(*stations, nullptr, nullptr, smStationFolders, 1, all, tree),
              "Sensor configuration for station 0000000005 not found");
    EXPECT_TRUE(FindStationNode(tree, 1, "0000000005"));
}

TEST_F(WorkspaceLoaderTest, JobNames)
{
    CreateScriptJobTable();
    {
        // The inner block closes the job table before GetJobName reads it.
        TTable jobs;
        jobs.DatabaseName = ws.ProgramFolder();
        jobs.TableName = "SCR_JOBS";
        jobs.Open();
        jobs.Append();
        jobs.FieldByName("JOBINDEX").SetAsInteger(3);
        jobs.FieldByName("JOBNAME").SetAsString("Tagesbericht");
        jobs.Post();
    }
    TMessageCapture messages;
    // Kind 2 looks the index up in SCR_JOBS. An unknown index or a kind without a table, such as
    // 4, gives an empty name and no message.
    EXPECT_EQ(GetJobName(2, 3), "Tagesbericht");
    EXPECT_EQ(GetJobName(2, 4), "");
    EXPECT_EQ(GetJobName(4, 1), "");
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_EQ(GetJobName(3, 1), "");  // EXP_JOBS missing: the open failure is shown
    EXPECT_EQ(messages.Messages().size(), 1);
}

TEST_F(WorkspaceLoaderTest, LimitTextsKeepOtherLines)
{
    const QString folder = ws.StationFolder("0000000001");
    // Keys join sensor number and limit index, as in 0001_1. Writing sensor 0001 must replace its
    // own lines and leave the 0002 line alone, which the last check reads back.
    WriteFile(folder + "limittexts.txt", "0002_1=Andere\r\n0001_1=alt\r\n");
    TSsParameter p;
    InitSensorParams("0001", p);
    ReadLimitTexts(folder, p);
    EXPECT_EQ(p.LimitText[1], "alt");
    EXPECT_EQ(p.LimitText[2], "");
    // The umlaut checks that the file keeps characters outside ASCII, and index 6 that a text
    // after a gap is stored.
    p.LimitText[1] = QString::fromUtf8("Hochwasser ä");
    p.LimitText[6] = "Ende";
    WriteLimitTexts(folder, p);
    TSsParameter q;
    InitSensorParams("0001", q);
    ReadLimitTexts(folder, q);
    EXPECT_EQ(q.LimitText, p.LimitText);
    TSsParameter other;
    InitSensorParams("0002", other);
    ReadLimitTexts(folder, other);
    EXPECT_EQ(other.LimitText[1], "Andere");
}

TEST_F(WorkspaceLoaderTest, StationInventory)
{
    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000001"), "0001", 1, p));
    // Day numbers: 40179 + 364 = 40543 is the last day of 2010, and 40544 the first of 2011.
    p.DataFrom = 40179;  // 2010-01-01
    p.DataTo = 40543;
    p.DataNew = 40544;
    ASSERT_TRUE(WriteSensorParams(ws.StationFolder("0000000001"), "0001", p, 1));
    // The inventory prints dates in the program-wide format, so the test fixes it to compare whole
    // lines.
    TFormatSettings settings = FormatSettings();
    settings.ShortDateFormat = "dd.MM.yyyy";
    const TFormatSettings saved = SetFormatSettings(settings);

    const QString file = ws.ProgramFolder() + "/inventory.txt";
    int asked = 0;
    // The callback is asked only when the file exists already, so the first write leaves the
    // counter at 0.
    EXPECT_TRUE(WriteStationInventory(1, file, [&] { return ++asked, TExistingFileAnswer::Cancel; }));
    EXPECT_EQ(asked, 0);
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(in.readAll()).split("\r\n", Qt::SkipEmptyParts);
    in.close();
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], "00000000.01/0001: Daten ab: 01.01.2010 Daten bis: 31.12.2010 Letzte Einlesung: 01.01.2011");
    // Now the file exists, and the answer Cancel makes the call return false. Append then adds the
    // six lines again, giving 12.
    EXPECT_FALSE(WriteStationInventory(1, file, [&] { return ++asked, TExistingFileAnswer::Cancel; }));
    EXPECT_TRUE(WriteStationInventory(1, file, [] { return TExistingFileAnswer::Append; }));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(in.readAll()).count("\r\n"), 12);
    SetFormatSettings(saved);
}

TEST_F(WorkspaceLoaderTest, AFirstLoadThatCannotReadTheStationsLeavesNoEmptySummary)
{
    // Without MS_DATEI the first load ends early; the summary it began must not stand in for
    // the station folders at the next load.
    const QString stations = ws.WorkspaceFolder() + "MS_DATEI.DB";
    ASSERT_TRUE(QFile::rename(stations, stations + ".away"));
    TMessageCapture messages;
    LoadAll();
    // LoadAll still reports success here; the flag is what tells that the content was not read.
    EXPECT_FALSE(WorkspaceLoaded[1]);
    FreeAllWorkspaces(tree);
    ASSERT_TRUE(QFile::rename(stations + ".away", stations));
    LoadAll();
    EXPECT_TRUE(WorkspaceLoaded[1]);
    EXPECT_EQ(ChildTexts(FindStationNode(tree, 1, "0000000001")), QStringList({"Pegel / 0001", "Temperatur / 0002"}));
    // The second load built the summary.
    FreeAllWorkspaces(tree);
    // The old name must still show after this change, which proves that the sensors came from the
    // summary and not from the station folder.
    RenameSensorInStationFolder("0000000001", "0001", "Umbenannt");
    LoadAll();
    EXPECT_EQ(ChildTexts(FindStationNode(tree, 1, "0000000001")), QStringList({"Pegel / 0001", "Temperatur / 0002"}));
}

TEST_F(WorkspaceLoaderTest, ALoadStartedWhileTheSameWorkspaceLoadsDoesNothing)
{
    // A message box during the load runs queued work (a new value of the workspace, a click) that
    // may ask for the same workspace again; its content must not be loaded twice.
    ProgramOptions.Load_Cfg_On_Demand = true;
    // The unknown station is there to raise a message in the middle of the load, which is when the
    // sink below runs.
    AddRegionMember(1, "0000000099", "000000000001");
    TTreeNode* node = LoadAll();
    int nested = 0;
    // The sink asks for the same workspace again while the outer load is still running. If that
    // inner call did read the regions, it would meet the unknown station too and raise the count
    // above 1.
    const TMessageSink previous = SetMessageSink([&](const QString&) {
        ++nested;
        LoadWorkspaceContent(&tree, 1, node);
    });
    LoadWorkspaceContent(&tree, 1, node);
    EXPECT_EQ(nested, 1);
    LoadWorkspaceContent(&tree, 1, node);  // already loaded: nothing more
    // The sink refers to local variables, so the previous one goes back before they leave scope.
    SetMessageSink(previous);
    // Three regions, three stations and two members in Sued are the counts of a single load; a
    // repeated one would add to them.
    EXPECT_EQ(node->Count(), 3);
    EXPECT_EQ(CountWorkspaceStations(tree, 1), 3);
    EXPECT_EQ(FindRegionNode(tree, 1, "000000000002")->Count(), 2);
}
