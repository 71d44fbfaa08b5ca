/*
 * Exports a list of sensors to text or ZRXP files and checks that repeated runs pick up where the
 * last one ended. The position is kept per sensor as OK_UNTIL in a table named after format and
 * section, such as REPLICATE_TEXT03. SetUp fills the sensor list, the series and a request; a test
 * changes the request, calls Run and looks at the files, the returned log and the marks. Because a
 * run depends on the marks of earlier ones, the order of runs and mark changes within a test
 * matters. The last test takes its settings from EXPO.INI instead of the request.
 */
#include "export/batch/ReplicatingExport.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "tests/export_batch/BatchFixture.h"

#include <QDir>
#include <QFile>
#include <QSet>

namespace {

class ReplicatingExportTest : public BatchFixture {
protected:
    void SetUp() override
    {
        // These are global options; the base fixture's TOptionsScope puts the old values back
        // after the test.
        ProgramOptions.With_Date = ProgramOptions.With_Time = ProgramOptions.With_Value = true;
        ASSERT_TRUE(CreateQuickCfgTable(ws.WorkspaceFolder()));
        auto quick = OpenWorkspaceTable(ws.WorkspaceFolder(), "QUICKCFG3", 1);
        // The list is deliberately not in station order: the status texts show that a run visits
        // 0000000001/0002 before 0000000002/0010. Sensor 0002 gets no data store and so is the
        // failing one.
        for (const auto& [station, sensor] : {std::pair{"0000000001", "0001"}, {"0000000002", "0010"}, {"0000000001", "0002"}}) {
            quick->Append();
            quick->FieldByName("MS_NR").SetAsString(station);
            quick->FieldByName("SS_NR").SetAsString(sensor);
            quick->Post();
        }
        StoreTwoDays("0000000001", "0001");
        StoreTwoDays("0000000002", "0010");
        request.WorkspaceFolder = ws.WorkspaceFolder();
        request.Workspace = 1;
        request.FolderTemplate = Target();
        // For the first sensor these placeholders give 0000000001_0001.txt.
        request.FileNameTemplate = "<STATION(1,10)>_<SENSOR(1,4)>.txt";
        // The section becomes the two-digit end of the mark table's name, here 03.
        request.Section = 3;
    }
    QString Target() const { return out.path() + "/repl"; }
    // Returns the run's log of problems, while the status texts are gathered in a member that
    // grows over several runs.
    QStringList Run()
    {
        return RunReplicatingExport(request, [this](const QString& text) { status << text; });
    }
    int LineCount(const QString& name)
    {
        QFile file(Target() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : -1;
    }
    QString ReplicationMark(const QString& table, const QString& key)
    {
        auto marks = OpenWorkspaceTable(ws.WorkspaceFolder(), table, 1);
        if (!marks || !marks->Locate({"MS_SS_NR"}, {key}))
            return "<none>";
        return FormatYYYYMMDDHHNNSS(marks->FieldByName("OK_UNTIL").AsDateTime());
    }
    // Changes an existing row of the text format's table, so a run must have created the mark
    // before.
    void SetReplicationMark(const QString& key, double mark)
    {
        auto marks = OpenWorkspaceTable(ws.WorkspaceFolder(), "REPLICATE_TEXT03", 1);
        ASSERT_TRUE(marks->Locate({"MS_SS_NR"}, {key}));
        marks->Edit();
        marks->FieldByName("OK_UNTIL").SetAsDateTime(mark);
        marks->Post();
    }

    TReplicationRequest request;
    QStringList status;
    TGermanFormats formats;
};

TEST_F(ReplicatingExportTest, FirstRunExportsTheLastDayAndASecondChangesNothing)
{
    const QStringList log = Run();
    // The sensor without a store is logged, gets no mark and does not keep the sensor after it
    // from being exported.
    EXPECT_EQ(log, QStringList({"Sensor 0000000001/0002 : Messwertdatenbank kann nicht geöffnet werden"}));
    // Two days are stored, but without a mark the run takes the last one alone: 24 lines, not 48.
    EXPECT_EQ(LineCount("0000000001_0001.txt"), 24);
    EXPECT_EQ(LineCount("0000000002_0010.txt"), 24);
    EXPECT_EQ(ReplicationMark("REPLICATE_TEXT03", "00000000010001"), "20260312000000");
    EXPECT_EQ(ReplicationMark("REPLICATE_TEXT03", "00000000010002"), "<none>");
    // The run ends with an empty status text, after the three sensors.
    EXPECT_EQ(status, QStringList({"0000000001/0001", "0000000001/0002", "0000000002/0010", ""}));

    // With the file gone, its absence after the next run proves that nothing was written, which a
    // line count of the old file could not show.
    QFile::remove(Target() + "/0000000001_0001.txt");
    Run();
    EXPECT_EQ(LineCount("0000000001_0001.txt"), -1);
    EXPECT_EQ(ReplicationMark("REPLICATE_TEXT03", "00000000010001"), "20260312000000");

    // A complete start day goes back to 00:00 of the mark's day.
    SetReplicationMark("00000000010001", Day(11) + 13.0 / 24 + 20.0 / 1440);
    // The mark now stands at 13:20. Continuing from there would give the 11 values from 14:00 to
    // 24:00; the 24 lines below show the start at 00:00.
    request.CompleteStartDay = true;
    Run();
    EXPECT_EQ(LineCount("0000000001_0001.txt"), 24);
}

// An explicit range exports every sensor over it; a mark never goes back and never passes what
// was exported.
TEST_F(ReplicatingExportTest, ExplicitRangeAndItsMark)
{
    Run();
    // One mark is now older than the range's end and the other, at 12 March, newer, so a single
    // run covers both cases.
    SetReplicationMark("00000000020010", Day(10));
    QFile::remove(Target() + "/0000000001_0001.txt");
    request.Start = Day(10) + 0.5;
    request.End = Day(11);
    Run();
    // The range starts at noon, which leaves the 12 values from 13:00 to 24:00 on 10 March.
    EXPECT_EQ(LineCount("0000000001_0001.txt"), 12);
    EXPECT_EQ(ReplicationMark("REPLICATE_TEXT03", "00000000010001"), "20260312000000");
    // This mark rises to the end of the range and not to the data end, since 11 March was not part
    // of this run.
    EXPECT_EQ(ReplicationMark("REPLICATE_TEXT03", "00000000020010"), "20260311000000");
}

TEST_F(ReplicatingExportTest, ClearPathsEmptiesOnlySafeFolders)
{
    QDir().mkpath(Target());
    // A leftover from earlier use; it must go, while the files of the run itself must remain.
    QFile stale(Target() + "/alt.txt");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    request.ClearFolders = true;
    Run();
    EXPECT_FALSE(QFile::exists(Target() + "/alt.txt"));
    EXPECT_EQ(LineCount("0000000001_0001.txt"), 24);

    // Refused are an empty or relative path, the root, and the workspace and program folders
    // themselves. A subfolder of the workspace is allowed, so the check must not reject by path
    // prefix alone.
    const struct {
        QString Folder;
        bool Allowed;
    } cases[] = {{"", false},           {"relativ/ordner", false}, {"/", false},
                 {ws.WorkspaceFolder(), false}, {ProgramDir() + "/", false}, {Target(), true},
                 {ws.WorkspaceFolder() + "export", true}};
    for (const auto& c : cases)
        EXPECT_EQ(FolderMayBeCleared(c.Folder, ws.WorkspaceFolder()), c.Allowed) << c.Folder.toStdString();
    // ClearFolders is still set, so this run would empty the workspace itself. It has to log the
    // refusal and leave the station table in place.
    request.FolderTemplate = ws.WorkspaceFolder();
    const QStringList log = Run();
    EXPECT_TRUE(log.contains(LangText1(9593, ws.WorkspaceFolder()))) << log.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(ws.WorkspaceFolder() + "MS_DATEI.DB"));
}

TEST_F(ReplicatingExportTest, ATargetThatCannotBeWrittenIsLoggedOncePerSensorWithItsName)
{
    QDir().mkpath(ws.WorkspaceFolder());
    // A plain file where the template expects a folder: no subfolder can be created beneath it.
    QFile blocker(ws.WorkspaceFolder() + "blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    request.FolderTemplate = ws.WorkspaceFolder() + "blocker/<STATION(1,10)>";
    const QStringList log = Run();
    // Three sensors give three entries. The one without a data store is also logged once, not once
    // for each cause.
    ASSERT_EQ(log.size(), 3) << log.join("\n").toStdString();
    const char* sensors[] = {"0000000001/0001", "0000000001/0002", "0000000002/0010"};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(log[i].startsWith(QString("Sensor %1 : ").arg(sensors[i]))) << log[i].toStdString();
}

// Unchecked values at the end are not exported and hold the mark back: a run before they are checked
// writes nothing, the run after writes them with the new day, and the two files hold each value once.
TEST_F(ReplicatingExportTest, ValuesNotForStatisticsAtTheEndAreReplicatedOnceChecked)
{
    StoreTwoDaysWithUncheckedEnd("0000000001", "0001");
    // The ZRXP format keeps its marks in a table of its own, REPLICATE_ZRXP03.
    request.ExportType = etZrxp;
    request.FileNameTemplate = "<SENSOR(1,4)>.zrx";
    request.FolderTemplate = Target() + "/<STATION(1,10)>";
    const QString file = Target() + "/0000000001/0001.zrx";
    Run();
    const QStringList first = ValueLines(file);
    // Of the last day's 24 values the two flagged ones at the end are held back.
    EXPECT_EQ(first.size(), 22);
    EXPECT_EQ(ReplicationMark("REPLICATE_ZRXP03", "00000000010001"), "20260311220000");

    // Removed so that the next check can tell a rewritten file from an old one, and so that the
    // later file holds the last run's values alone.
    ASSERT_TRUE(QFile::remove(file));
    Run();
    EXPECT_FALSE(QFile::exists(file)) << "nothing new before the values are checked";

    StoreCheckedEndAndNextDay("0000000001", "0001");
    Run();
    const QStringList both = first + ValueLines(file);
    // 22 values first, then the two now checked and the 24 of 12 March. The set below shows that
    // none came twice.
    EXPECT_EQ(both.size(), 48);
    EXPECT_EQ(QSet<QString>(both.begin(), both.end()).size(), 48);
    EXPECT_EQ(ReplicationMark("REPLICATE_ZRXP03", "00000000010001"), "20260313000000");
}

TEST_F(ReplicatingExportTest, ExpoIniSectionChoosesTheFormat)
{
    QFile ini(ws.WorkspaceFolder() + "EXPO.INI");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The section number in brackets selects the settings and also the mark table,
    // REPLICATE_ZRXP02.
    ini.write(("[2]\r\nCONFIG_NAME=Spiegel\r\nFILE_PATH=" + Target() + "\r\nFILE_NAME=<SENSOR(1,4)>.zrx\r\n"
               "EXPORT_FORMAT=zrxp\r\n").toUtf8());
    ini.close();
    RunExpoIniExport(ws.WorkspaceFolder(), 2, 0, 0, {});
    QFile zrxp(Target() + "/0001.zrx");
    ASSERT_TRUE(zrxp.open(QIODevice::ReadOnly));
    EXPECT_TRUE(zrxp.readAll().startsWith("#"));
    EXPECT_EQ(ReplicationMark("REPLICATE_ZRXP02", "00000000010001"), "20260312000000");
    // A section that EXPO.INI does not have yields this one message as the whole log.
    EXPECT_EQ(RunExpoIniExport(ws.WorkspaceFolder(), 4, 0, 0, {}), QStringList({LangText1(9594, "4")}));
}

} // namespace
