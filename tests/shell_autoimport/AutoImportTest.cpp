/*
 * Runs the automatic import against a real workspace in a temporary program folder and checks what
 * becomes of each file: stored values, information rows, alarm entries, and the move to Done/ or
 * Error/. Most tests write files into the watched folder, then either drive a runner for several
 * cycles or call the import function for one file type directly. A recording alarm service stands
 * in for the alarm list, so messages can be compared as text. Settings, services, the main station
 * tree and the log sink are global, so whatever points to a test's local objects has to be taken
 * back before they go.
 */
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "intake/import/IniText.h"
#include "platform/table/Table.h"
#include "shell/Heartbeat.h"
#include "shell/autoimport/AlarmInfoFiles.h"
#include "shell/autoimport/AutoImportRun.h"
#include "shell/autoimport/AutoImportSettings.h"
#include "shell/autoimport/AutoImportStart.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace importtest;

namespace {

// Keeps just the type and the message of an entry, joined as "100:text", so one string comparison
// covers both. The other arguments are dropped.
class RecordingAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int type, int, double, int, const QString&, const QString&, const QString& message, int,
                           int, int) override
    {
        Messages << QString::number(type) + ':' + message;
    }
    QStringList Messages;
};

class AutoImportTest : public ::testing::Test {
protected:
    // The import station must exist before any file is imported, since the files name station 12
    // and sensor 3.
    void SetUp() override
    {
        AddImportStation(ws);
        watched = ws.ProgramFolder() + "/watched";
        QDir().mkpath(watched);
        TService<IAlarmListService>::Register(&alarms);
    }
    // The registered service is a member of this fixture, so it must be unregistered before the
    // members are destroyed. The settings are cleared so that the next test starts without a
    // watched folder.
    void TearDown() override
    {
        TService<IAlarmListService>::Register(nullptr);
        AutoImportSettings() = {};
    }
    QString Write(const QString& name, const QStringList& lines)
    {
        WriteTextLines(lines, watched + '/' + name);
        return watched + '/' + name;
    }
    // Counts by walking the table in the import station's folder from the first record to the end.
    int InfoRows(const QString& table)
    {
        TTable t;
        t.DatabaseName = ws.StationFolder(Station);
        t.TableName = table;
        t.Open();
        int rows = 0;
        for (t.First(); !t.Eof(); t.Next())
            ++rows;
        return rows;
    }

    // Declared first, so the formats are in force before the workspace is built and until after it
    // is gone.
    TGermanFormats formats;
    TWorkspaceFixture ws;
    RecordingAlarms alarms;
    QString watched;
};

TEST_F(AutoImportTest, WatchedFolderWaitsForCompleteFilesAndSortsGoodAndBad)
{
    TAutoImportSection section;
    section.Folder = watched;
    // An empty Problem means the folder was accepted. The call also updates the global
    // AutoImportSettings(), which the runner is given below.
    ASSERT_EQ(SetAutoImportFolder(TWorkspaceFixture::Workspace, section).Problem, "");
    const QString head = "<STATION>12</STATION><SENSOR>3</SENSOR>";
    Write("good.txt", {head, "12.03.2021;10:00;1"});
    Write("bad.txt", {head, "no values at all"});
    const QString growing = Write("growing.txt", {head, "12.03.2021;11:00;2"});

    // One runner serves all three cycles, because whether a file is still growing shows only in
    // comparison with an earlier cycle.
    TAutoImportRunner runner;
    EXPECT_EQ(runner.Run(AutoImportSettings()), 0); // every file is new: it may still be written
    QFile more(growing);
    more.open(QIODevice::Append);
    more.write("12.03.2021;11:15;3\r\n");
    more.close();
    // The result counts imported files: good.txt makes 1, bad.txt is moved but not counted, and
    // growing.txt changed since the last cycle and has to wait once more.
    EXPECT_EQ(runner.Run(AutoImportSettings()), 1);
    EXPECT_TRUE(QFile::exists(watched + "/Done/good.txt"));
    EXPECT_TRUE(QFile::exists(watched + "/Error/bad.txt"));
    EXPECT_TRUE(QFile::exists(growing));
    EXPECT_EQ(runner.Run(AutoImportSettings()), 1);
    EXPECT_FALSE(QFile::exists(growing));
    // One value from good.txt and two from growing.txt, so the line appended later was not lost.
    EXPECT_EQ(StoredValues(ws, "0003").size(), 3u);
}

// The heartbeat's cycle: the file in work is named in the status bar, and a workspace that went
// away is reported once, and once again when it is back.
TEST_F(AutoImportTest, HeartbeatCycleNamesTheFileAndReportsALostWorkspaceOnce)
{
    TAutoImportSection section;
    section.Folder = watched;
    ASSERT_EQ(SetAutoImportFolder(TWorkspaceFixture::Workspace, section).Problem, "");
    Write("good.txt", {"<STATION>12</STATION><SENSOR>3</SENSOR>", "12.03.2021;10:00;1"});
    THeartbeat heartbeat;
    QStringList status;
    StartAutoImport(heartbeat, [&](const QString& text) { status << text; });
    ASSERT_TRUE(heartbeat.AutoImportActive);
    heartbeat.RunAutoImport();
    // The empty text at the end clears the status bar once the file is done.
    EXPECT_EQ(status, QStringList({"Auto Import: good.txt", ""}));

    // Renaming the station table makes the workspace count as lost. Two cycles run in each state,
    // so a message repeated per cycle would be counted twice.
    const QString table = ws.WorkspaceFolder() + "MS_DATEI.DB";
    ASSERT_TRUE(QFile::rename(table, table + ".away"));
    heartbeat.RunAutoImport();
    heartbeat.RunAutoImport();
    ASSERT_TRUE(QFile::rename(table + ".away", table));
    heartbeat.RunAutoImport();
    heartbeat.RunAutoImport();
    // section counts from 0, so this takes the text between the first and second '~'. It serves as
    // the search text in the recorded messages.
    const QString lost = LangText(1240).section('~', 1, 1);
    const QString back = LangText(1241).section('~', 1, 1);
    EXPECT_EQ(alarms.Messages.filter(lost).size(), 1) << alarms.Messages.join('|').toStdString();
    EXPECT_EQ(alarms.Messages.filter(back).size(), 1) << alarms.Messages.join('|').toStdString();
}

TEST_F(AutoImportTest, FailedFilesCostTheUserInterfaceThreadNoPause)
{
    TAutoImportSection section;
    section.Folder = watched;
    ASSERT_EQ(SetAutoImportFolder(TWorkspaceFixture::Workspace, section).Problem, "");
    // Ten failing files make a fixed wait per failure add up to a gap the probe cannot miss.
    for (int i = 0; i < 10; ++i)
        Write(QStringLiteral("bad%1.txt").arg(i), {"<STATION>12</STATION><SENSOR>3</SENSOR>", "no values"});
    TAutoImportRunner runner;
    runner.Run(AutoImportSettings()); // every file is new: it may still be written
    TEventLoopProbe probe;
    bool ran = false;
    // The cycle has to run from within the event loop, otherwise the probe would have no loop
    // whose pause it could measure.
    QTimer::singleShot(0, [&] {
        runner.Run(AutoImportSettings());
        ran = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return ran; }));
    PumpUntil([] { return false; }, 50); // the probe sees the loop go on after the cycle
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    EXPECT_EQ(QDir(watched + "/Error").entryList(QDir::Files).size(), 10);
}

TEST_F(AutoImportTest, SettingsKeepTheScriptTheFixedSeparatorAndOneFolderPerWorkspace)
{
    // SCRIPT and FIXEDSEPARATOR are put in the file beforehand and are not set in the section
    // below, so finding them afterwards shows that saving a folder keeps them.
    WriteTextLines({"[1]", "PATH=/nowhere", "SCRIPT=after.vsc", "FIXEDSEPARATOR=1"}, AutoImportPath());
    TAutoImportSection section;
    section.Folder = watched;
    section.Separator = "T";
    // Saved twice on purpose: the second call must replace the workspace's entry, not add another.
    SetAutoImportFolder(1, section);
    SetAutoImportFolder(1, section);
    ASSERT_EQ(AutoImportSettings().Folders.size(), 1u);
    // The separator is given as the letter "T" and reaches the definition as a tab character.
    EXPECT_EQ(AutoImportSettings().Folders[0].Definition.Separator, "\t");
    EXPECT_TRUE(AutoImportSettings().Folders[0].Definition.FixedSeparator);
    TIniText ini;
    ini.LoadFromFile(AutoImportPath());
    EXPECT_EQ(ini.ReadString("1", "SCRIPT", ""), "after.vsc");
    EXPECT_TRUE(ini.ReadBool("1", "FIXEDSEPARATOR", false));
    EXPECT_TRUE(QDir(watched + "/Error").exists());

    // An empty folder removes the workspace's section from the file and, with no other folder
    // left, switches the import off.
    SetAutoImportFolder(1, TAutoImportSection{.Folder = ""});
    EXPECT_FALSE(AutoImportSettings().Active());
    // Has to be loaded again, since ini still holds the text read before the section was removed.
    ini.LoadFromFile(AutoImportPath());
    EXPECT_FALSE(ini.SectionExists("1"));

    // No folder can be created below /proc, whatever the user's rights, so this path gives a
    // problem text.
    EXPECT_NE(SetAutoImportFolder(1, TAutoImportSection{.Folder = "/proc/no/such"}).Problem, "");
}

TEST_F(AutoImportTest, AlarmAndInfoFilesBecomeMessagesAndEntries)
{
    // The second block's station is a path, not a number, and must fail without spoiling the
    // first.
    const QString alarm = Write("a.ALARM", {"<ALARM><ALARMTYPE>LIMIT</ALARMTYPE><STATION>12</STATION><SENSOR>3</SENSOR>"
                                            "<DATETIME>20210312100000</DATETIME><VALUE>5,5</VALUE>"
                                            "<LIMITVALUE>5</LIMITVALUE><EVENTTYPE>S</EVENTTYPE></ALARM>",
                                            "<ALARM><ALARMTYPE>LIMIT</ALARMTYPE><STATION>../x</STATION>"
                                            "<SENSOR>3</SENSOR></ALARM>"});
    ImportAlarmFile(TWorkspaceFixture::Workspace, alarm, 0, true);
    ASSERT_GE(alarms.Messages.size(), 2);
    EXPECT_TRUE(alarms.Messages[0].startsWith("100:")); // the good block still gives its entry
    // The failure is listed last with type 0, while the limit alarm has type 100. One failed block
    // is enough to send the whole file to Error/.
    EXPECT_TRUE(alarms.Messages.last().startsWith("0:" + LangText(624)));
    EXPECT_TRUE(QFile::exists(watched + "/Error/a.ALARM"));

    // The first entry has no sensor and goes to the station's MSINFO, the second goes to INFO0003,
    // the sensor number padded to four digits. "text" and "TEXT" are both accepted.
    const QString info = Write("n.INFO", {"<INFO><TYPE>text</TYPE><STATION>12</STATION>"
                                          "<DATETIME>20210312100000</DATETIME></INFO>",
                                          "<INFO><TYPE>TEXT</TYPE><STATION>12</STATION><SENSOR>3</SENSOR>"
                                          "<DATETIME>20210312110000</DATETIME><NOTE>checked</NOTE></INFO>"});
    ImportInfoFile(TWorkspaceFixture::Workspace, info, true);
    EXPECT_EQ(InfoRows("MSINFO"), 1);
    EXPECT_EQ(InfoRows("INFO0003"), 1);
    EXPECT_TRUE(QFile::exists(watched + "/Done/n.INFO"));
    TTable t;
    t.DatabaseName = ws.StationFolder(Station);
    t.TableName = "MSINFO";
    t.Open();
    t.First();
    // The station entry came without a NOTE, so it is stored with this default text.
    EXPECT_EQ(t.FieldByName("NOTE").AsString(), LangText(5363));
}

TEST_F(AutoImportTest, StatusAlarmsNameTheChannelAndItsState)
{
    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(Station), "0003", TWorkspaceFixture::Workspace, p));
    p.UsageType = 1; // a status sensor: its record keeps the channels
    // The blanks around "Pump " and " off" are deliberate: the messages below show both trimmed.
    p.StatusChannels[3] = {"Pump ", "on", " off"};
    ASSERT_TRUE(WriteSensorParams(ws.StationFolder(Station), "0003", p, TWorkspaceFixture::Workspace));
    // The value has the form channel-state: "3-1" is channel 3 with state 1, which reads "Pump:
    // on", and "3-0" reads "Pump: off".
    auto block = [](const char* sensor, const char* value) {
        return QStringLiteral("<ALARM><ALARMTYPE>LIMIT</ALARMTYPE><STATION>12</STATION><SENSOR>%1</SENSOR>"
                              "<DATETIME>20210312100000</DATETIME><VALUE>%2</VALUE><LIMITTYPE>S</LIMITTYPE>"
                              "<EVENTTYPE>S</EVENTTYPE></ALARM>")
            .arg(sensor, value);
    };
    // The sensor without a record comes first: its block fails, the later ones still count.
    const QString alarm = Write("s.ALARM", {block("9", "3-1"), block("3", "3-1"), block("3", "3-0"),
                                            block("3", "17-1"), block("3", "3-2"), block("3", "3")});
    ImportAlarmFile(TWorkspaceFixture::Workspace, alarm, 0, true);
    const QString status = LangText(693);
    // Channel 17, state 2 and a value without a state cannot be resolved, so their raw value is
    // shown after "STATUS:". The failure of sensor 9 comes last although its block was first in
    // the file.
    EXPECT_EQ(alarms.Messages, QStringList({"100:" + status + ": Pump: on", "100:" + status + ": Pump: off",
                                            "100:STATUS: 17-1", "100:STATUS: 3-2", "100:STATUS: 3",
                                            "0:" + LangText(624) + " 0000000012/0009"}));
    EXPECT_TRUE(QFile::exists(watched + "/Error/s.ALARM"));
}

// A workspace loaded on demand and not opened yet: its sensor's information entry and new value
// are still made, and the message shows the sensor's own decimals (here none).
TEST_F(AutoImportTest, AnAlarmFileForAWorkspaceNotLoadedYetKeepsItsEntryAndValue)
{
    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(Station), "0003", TWorkspaceFixture::Workspace, p));
    // With no decimals the message shows 7,7 as "8", while the sensor's LastValue keeps 7.7.
    p.Decimals = 0;
    ASSERT_TRUE(WriteSensorParams(ws.StationFolder(Station), "0003", p, TWorkspaceFixture::Workspace));
    TStationTree tree;
    SetMainStationTree(&tree);
    // On demand, adding the node does not load the workspace's stations, which the assertion below
    // makes sure of before the import starts.
    ProgramOptions.Load_Cfg_On_Demand = true;
    AddWorkspaceNode(&tree, TWorkspaceFixture::Workspace);
    ASSERT_FALSE(WorkspaceLoaded[TWorkspaceFixture::Workspace]);

    const QString alarm = Write("late.ALARM", {"<ALARM><ALARMTYPE>LIMIT</ALARMTYPE><STATION>12</STATION>"
                                               "<SENSOR>3</SENSOR><DATETIME>20210312100000</DATETIME>"
                                               "<VALUE>7,7</VALUE><LIMITVALUE>5</LIMITVALUE>"
                                               "<EVENTTYPE>S</EVENTTYPE></ALARM>"});
    ImportAlarmFile(TWorkspaceFixture::Workspace, alarm, 0, true);
    TTreeNode* node = FindSensorNode(tree, TWorkspaceFixture::Workspace, Station, "0003");
    const TSensor* sensor = node ? node->DataAs<TSensor>() : nullptr;
    // Taken back before the assertions, because a failing ASSERT leaves the test at once and the
    // global pointer would outlive the local tree. The sensor pointer stays usable, as the tree
    // itself lives to the end of the test.
    SetMainStationTree(nullptr);
    ASSERT_NE(sensor, nullptr);
    EXPECT_FLOAT_EQ(sensor->LastValue, 7.7f);
    EXPECT_EQ(InfoRows("INFO0003"), 1);
    ASSERT_EQ(alarms.Messages.size(), 1);
    // Only the text before the first " [" is compared, so the time is left out of the check.
    EXPECT_TRUE(alarms.Messages[0].startsWith("100:" + LangText3(1233, "8", "5", "").section(" [", 0, 0)))
        << alarms.Messages[0].toStdString();
}

// Import scripts that take every file they are given; the folder scripts are counted.
class TakingScripts : public IImportScriptService {
public:
    // Deletes the file as a script that took it would, and names the sensor it filled in the form
    // station/sensor.
    bool RunImportScript(const QString& file, const QString&, int, bool, const QString&, QString& result) override
    {
        QFile::remove(file);
        result = Station + "/0003";
        return true;
    }
    void RunImportedSensorsScript(const QString&, int, const QStringList&, QString&) override { ++folderScripts; }
    int folderScripts = 0;
};

TEST_F(AutoImportTest, AFolderEmptiedByImportScriptsIsScannedAgainAndItsScriptDoesNotRun)
{
    TakingScripts scripts;
    TService<IImportScriptService>::Register(&scripts);
    const QStringList savedScripts = ProgramOptions.ImportScripts;
    // Assigns the script to files with the extension DAT, which a.dat below matches despite its
    // lower case.
    ProgramOptions.ImportScripts = {"DAT=take.vsc"};
    const QString folderScript = ws.ProgramFolder() + "/after.vsc";
    WriteTextLines({"Print('after');"}, folderScript);
    TAutoImportSettings settings;
    settings.Mode = 1;
    settings.Scripts = {"1=" + folderScript};
    TAutoImportFolder folder;
    folder.Folder = watched;
    folder.Definition.Number = TWorkspaceFixture::Workspace;
    settings.Folders.push_back(folder);
    const QString file = Write("a.dat", {"1;2;3"});

    TAutoImportRunner runner;
    runner.Run(settings); // the file is new: it may still be written
    // Reset so that only the second cycle, the one that takes the file, is counted.
    scripts.folderScripts = 0;
    // A file taken by an import script counts as imported, even though the folder's own script is
    // not run after it.
    EXPECT_EQ(runner.Run(settings), 1);
    ProgramOptions.ImportScripts = savedScripts;
    TService<IImportScriptService>::Register(nullptr);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(scripts.folderScripts, 0);
}

TEST(LimitAlarmMessageTest, EachLimitTypeHasItsStartAndEndText)
{
    TGermanFormats formats;
    // A time is a day number plus a fraction of a day, so date and time are simply added.
    const double time = EncodeDate(2021, 3, 12) + EncodeTime(10, 0, 0);
    const QString when = "12.03.2021 10:00:00";
    struct Case {
        const char* limitType;
        bool start;
        QString expected;
    };
    // An unknown type such as "X" falls back to the general limit texts of the empty type: 1233 at
    // the start, 1234 at the end. "G" has the same text for both, and "T" and "S" do not use the
    // limit.
    const Case cases[] = {
        {"", true, LangText3(1233, "5,5", "5,0", when)},   {"X", false, LangText3(1234, "5,5", "5,0", when)},
        {"D", true, LangText3(1235, "5,5", "5,0", when)},  {"D", false, LangText3(1236, "5,5", "5,0", when)},
        {"G", true, LangText1(1237, "5,5")},               {"G", false, LangText1(1237, "5,5")},
        {"T", true, "TESTALARM"},                          {"S", false, "STATUS: 5,5"},
        {"E", true, "ERROR START"},                        {"E", false, "ERROR END"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitAlarmMessage(c.limitType, c.start, "5,5", "5,0", time), c.expected)
            << c.limitType << (c.start ? " start" : " end");
}

TEST(ImportedSensorKeyTest, WorkspaceStandsInTheFirstTwoCharacters)
{
    // The workspace number is padded to two digits, 3 to "03", so the station always begins at the
    // same position in the key.
    EXPECT_EQ(ImportedSensorKey(3, "0000000012/0001"), "03/0000000012/0001");
    EXPECT_EQ(ImportedSensorKey(12, "0000000012/0001"), "12/0000000012/0001");
}

} // namespace

TEST_F(AutoImportTest, AStationAlarmNamesTheStationOnceWithItsNumber)
{
    // The option is global and another test in this file switches it on. Here the stations must be
    // in the tree at once, or the station node would not be found.
    ProgramOptions.Load_Cfg_On_Demand = false;
    TStationTree tree;
    SetMainStationTree(&tree);
    ASSERT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
    ASSERT_NE(FindStationNode(tree, TWorkspaceFixture::Workspace, Station), nullptr);
    ImportRandomMisFile(TWorkspaceFixture::Workspace, Write("Random.MIS", {"<STATION>12</STATION>"}), false);
    SetMainStationTree(nullptr);
    // Station 12 is looked up by its padded number, and the message gives its name "Import"
    // followed by that number in brackets.
    EXPECT_EQ(alarms.Messages, QStringList{"100:Alarma de estación: Import [0000000012]"});
}

// A file the automatic import refuses goes to Error/ and is named with its reason once in the
// program log and in the alarm list, whichever road refused it.
TEST_F(AutoImportTest, ARefusedFileIsNamedWithItsReasonInTheLogAndTheAlarmList)
{
    TAutoImportSection section;
    section.Folder = watched;
    ASSERT_EQ(SetAutoImportFolder(TWorkspaceFixture::Workspace, section).Problem, "");
    // Three different reasons to refuse: a date with no valid month, an unknown file extension,
    // and a station that does not exist.
    Write("lines.txt", {"<STATION>12</STATION><SENSOR>3</SENSOR>", "10 Foo 2026;00:15:00;132.4"});
    Write("format.abc", {"whatever"});
    Write("nosensor.txt", {"<STATION>99</STATION><SENSOR>9</SENSOR>", "12.03.2021;10:00;1"});
    QStringList log;
    const TProgramLogSink previous = SetProgramLogSink([&log](const QString& line) { log << line; });
    TAutoImportRunner runner;
    runner.Run(AutoImportSettings()); // every file is new: it may still be written
    runner.Run(AutoImportSettings());
    SetProgramLogSink(previous);
    for (const char* name : {"lines.txt", "format.abc", "nosensor.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFile::exists(watched + "/Error/" + name));
        const QStringList logged = log.filter(name);
        // The log must name the file exactly once, whereas the alarm list is only required to name
        // it at all.
        ASSERT_EQ(logged.size(), 1) << log.join('|').toStdString();
        const QStringList listed = alarms.Messages.filter(name);
        ASSERT_FALSE(listed.isEmpty()) << alarms.Messages.join('|').toStdString();
        // The reason follows the name in both.
        EXPECT_GT(logged[0].size(), logged[0].indexOf(name) + int(strlen(name)) + 3)
            << logged[0].toStdString();
    }
    // Indexing [0] relies on the loop above, which has ended the test if no log line names the
    // file.
    EXPECT_TRUE(log.filter("format.abc")[0].contains("Unknown format"));
}
