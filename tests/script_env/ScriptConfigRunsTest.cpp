// Stored script run configurations over a small workspace: the executions of each mode with
// their variables, output files and placeholders, the failures a run reports (log of a job,
// box of a direct run), and protected scripts.

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "script/env/ScriptConfigRuns.h"
#include "script/env/ScriptConfigTables.h"
#include "script/env/ScriptScrambler.h"
#include "shell/ShellState.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/script_env/ContextVarFunction.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// What every test script prints: its sensor variables and count.
constexpr char PrintSensor[] =
    "Print(ContextVar('_STATION1') + ' ' + ContextVar('_SENSOR1') + ' ' + IntToStr(ContextVar('_SENSORCOUNT')))";

// Gives each test a workspace with an empty configuration table and an output folder. AddConfig
// stores a configuration, Run executes it, and Output and OutputFiles read what the scripts left
// behind.
class ScriptConfigRunsTest : public ::testing::Test {
protected:
    // Members are set up in this order: outFolder needs the workspace, and savedDataDir must take
    // the global folder before SetUp changes it.
    TWorkspaceFixture ws;
    QString outFolder = ws.ProgramFolder() + "/out/";
    QString savedDataDir = ProgramDataDir;

    void SetUp() override
    {
        AddContextVarFamily();
        // Job logs are written below ProgramDataDir, so it points into the test's own folder. It
        // is a global, so TearDown has to put the old value back for the tests that follow.
        ProgramDataDir = ws.ProgramFolder();
        QDir().mkpath(outFolder);
        CreateScriptConfigTable(ws.WorkspaceFolder());
    }
    void TearDown() override { ProgramDataDir = savedDataDir; }

    // A second call with the same name overwrites the first script, so scripts of one test need
    // different names. The file is closed on return and can be run at once.
    QString Script(const QString& name, const QString& text) const
    {
        const QString path = ws.ProgramFolder() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    // Configuration index with its scripts (file, output name) and sensors.
    void AddConfig(int index, int mode, const QList<std::pair<QString, QString>>& scripts,
                   const QStringList& sensors = {})
    {
        // The same index text stands in the INDEX field and at the end of both list table names.
        // That is what ties a configuration to its scripts and sensors.
        const QString text = ScriptConfigIndexText(index);
        // A failed ASSERT leaves only this helper, not the test that called it, and it compiles
        // only because the helper returns void.
        ASSERT_TRUE(CreateScriptListTable(ws.WorkspaceFolder(), text));
        ASSERT_TRUE(CreateScriptSensorTable(ws.WorkspaceFolder(), text));
        auto config = OpenWorkspaceTable(ws.WorkspaceFolder(), "SCR_CFG", 1);
        config->Append();
        config->FieldByName("NAME").SetAsString("Config " + text);
        config->FieldByName("INDEX").SetAsString(text);
        config->FieldByName("MODUS").SetAsInteger(mode);
        config->Post();
        auto list = OpenWorkspaceTable(ws.WorkspaceFolder(), "SCLST" + text, 1);
        // The order of the rows matters: the runs take the scripts in this order, and one mode
        // pairs the first script with the first sensor. An empty output name means that the script
        // writes no file.
        for (const auto& [file, output] : scripts) {
            list->Append();
            list->FieldByName("SC_FILE").SetAsString(file);
            list->FieldByName("OUT_PATH").SetAsString(outFolder);
            list->FieldByName("OUTFNAME").SetAsString(output);
            list->Post();
        }
        auto sensorList = OpenWorkspaceTable(ws.WorkspaceFolder(), "SELST" + text, 1);
        for (const QString& sensor : sensors) {
            sensorList->Append();
            sensorList->FieldByName("SENSOR").SetAsString(sensor);
            sensorList->Post();
        }
    }
    bool Run(int index, int job = -1, int timeout = 150, QString* failure = nullptr)
    {
        TScriptConfigRun run;
        run.Workspace = 1;
        run.ConfigIndex = index;
        // The job index decides where failures go: -1 is a run started directly, which shows a
        // box, and any other value used here is a job, which writes ScriptLog with that number.
        run.JobIndex = job;
        // Start and end lie one and a half days apart, so a script can check both times by their
        // difference.
        run.Start = 46000;
        run.End = 46001.5;
        run.TimeoutSeconds = timeout;
        QString reason;
        const bool clean = RunScriptConfiguration(run, reason);
        // The reason is copied for clean runs too, so a test can check that it stayed empty.
        if (failure)
            *failure = reason;
        return clean;
    }
    QString Output(const QString& name) const
    {
        QFile file(outFolder + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    }
    // The names come sorted, so they say nothing about the order in which the scripts ran. Folders
    // are left out, which matters where a test puts a folder in place of a file.
    QStringList OutputFiles() const { return QDir(outFolder).entryList(QDir::Files, QDir::Name); }
};

}  // namespace

TEST_F(ScriptConfigRunsTest, EverySensorModeWritesOneFreshFilePerSensor)
{
    // Two scripts and three sensors give only three files, because the second script has no output
    // name. Its "x" must not show up in the files of the first.
    AddConfig(0, scmEverySensor,
              {{Script("a.pas", PrintSensor), "#N_#S.txt"}, {Script("b.pas", "Print('x')"), ""}},
              {"0000000001/0001", "0000000002/0010", "0000000003/0001"});
    EXPECT_TRUE(Run(0));
    EXPECT_EQ(OutputFiles(), QStringList({"0000000001_0001.txt", "0000000002_0010.txt", "0000000003_0001.txt"}));
    // Each execution starts with an empty result.
    EXPECT_EQ(Output("0000000002_0010.txt"), "0000000002 0010 1");
}

TEST_F(ScriptConfigRunsTest, ModesGiveTheirVariablesToEachScript)
{
    const QString sensors = Script("s.pas", PrintSensor);
    // Script and sensor are paired by position. There is one sensor for two scripts, so the second
    // runs with empty variables and a count of 0, which prints as two blanks and "0".
    AddConfig(1, scmCorrespondingSensor, {{sensors, "first.txt"}, {sensors, "second.txt"}}, {"0000000002/0010"});
    // One execution sees both sensors at once, numbered from 1. The second one's "0000000002" and
    // "0010" and the count "2" make up the expected text.
    AddConfig(2, scmAllSensorsOnce,
              {{Script("all.pas", "Print(ContextVar('_STATION2') + ContextVar('_SENSOR2') + "
                                  "IntToStr(ContextVar('_SENSORCOUNT')))"),
                "all.txt"}},
              {"0000000001/0001", "0000000002/0010"});
    // Without sensors the count is 0 and only the times are set: (46001.5 - 46000) * 10 gives 15.
    AddConfig(3, scmWithoutParameters,
              {{Script("none.pas", "var s, e: Float; s := ContextVar('_STARTTIME'); e := ContextVar('_ENDTIME'); "
                                   "Print(IntToStr(ContextVar('_SENSORCOUNT')) + ' ' + IntToStr(Round((e - s) * 10)))"),
                "none_#Y#M#D#H.txt"}});
    // The capture has to stand before the runs, since it proves that clean direct runs show no
    // message.
    TMessageCapture box;
    EXPECT_TRUE(Run(1));
    EXPECT_TRUE(Run(2));
    EXPECT_TRUE(Run(3));
    EXPECT_EQ(box.Messages(), QStringList());
    EXPECT_EQ(Output("first.txt"), "0000000002 0010 1");
    EXPECT_EQ(Output("second.txt"), "  0");
    EXPECT_EQ(Output("all.txt"), "000000000200102");
    // 46001.5 is 12:00 on 10 December 2025.
    EXPECT_EQ(Output("none_202512101200.txt"), "0 15");
}

TEST_F(ScriptConfigRunsTest, WorkspaceModesSkipHiddenSensorsAndStations)
{
    {
        // The inner block closes both tables before the runs below open them.
        ASSERT_TRUE(CreateQuickCfgTable(ws.WorkspaceFolder()));
        auto summary = OpenWorkspaceTable(ws.WorkspaceFolder(), "QUICKCFG3", 1);
        // The hidden sensor stands between the two visible ones, so a run that stopped at it would
        // miss the file for station 0000000002.
        for (const auto& [station, sensor, hide] : {std::tuple{"0000000001", "0001", 0},
                                                    std::tuple{"0000000003", "0005", 1},
                                                    std::tuple{"0000000002", "0010", 0}}) {
            summary->Append();
            summary->FieldByName("MS_NR").SetAsString(station);
            summary->FieldByName("SS_NR").SetAsString(sensor);
            summary->FieldByName("HIDE").SetAsInteger(hide);
            summary->Post();
        }
        auto stations = OpenWorkspaceTable(ws.WorkspaceFolder(), "MS_DATEI", 1);
        ASSERT_TRUE(stations->Locate({"NR"}, {"0000000003"}));
        stations->Edit();
        // The blanks move the "1" to character 160 of the field. The station counts as hidden by
        // that position, so the field must be filled up to it.
        stations->FieldByName("KOMMU1").SetAsString(QString(159, ' ') + "1");
        stations->Post();
    }
    const QString script = Script("w.pas", PrintSensor);
    // The same script runs once per sensor and once per station, and the first letter of the
    // output name keeps the two sets of files apart.
    AddConfig(4, scmEveryWorkspaceSensor, {{script, "s#N_#S.txt"}});
    AddConfig(5, scmEveryWorkspaceStation, {{script, "t#N.txt"}});
    EXPECT_TRUE(Run(4));
    EXPECT_TRUE(Run(5));
    EXPECT_EQ(OutputFiles(), QStringList({"s0000000001_0001.txt", "s0000000002_0010.txt", "t0000000001.txt",
                                          "t0000000002.txt"}));
    // A station run sets the station and a count of 1 but no sensor, hence the two blanks in a
    // row.
    EXPECT_EQ(Output("t0000000002.txt"), "0000000002  1");
}

TEST_F(ScriptConfigRunsTest, PlaceholdersAreReplacedInOrder)
{
    // The time is a fraction of a day. The divisors need the decimal operands, since 5 / 1440 in
    // whole numbers would be 0.
    const TDateTime end = 46001 + 13.0 / 24 + 5.0 / 1440;  // 10 December 2025 13:05
    // "#H" gives hour and minute together as four digits. Small letters are no placeholders and
    // stay as they are, and a placeholder that occurs twice is replaced both times.
    const std::tuple<const char*, const char*> cases[] = {
        {"#Y-#M-#D #H", "2025-12-10 1305"},
        {"#N_#S.txt", "0000000007_0003.txt"},
        {"#y #n plain", "#y #n plain"},
        {"#M#M", "1212"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ExpandOutputFileName(text, end, "0000000007", "0003"), expected) << text;
}

TEST_F(ScriptConfigRunsTest, AJobRunLogsEveryFailedScriptAndFails)
{
    const QString missing = ws.ProgramFolder() + "/missing.pas";
    // One script for each way to fail: no file, an error before the start, an error while running,
    // and an endless loop. The good one stands last, so its file shows that no failure stops the
    // run.
    AddConfig(7, scmWithoutParameters,
              {{missing, "m.txt"},
               {Script("syntax.pas", "x := 1"), "x.txt"},
               {Script("runtime.pas", "Print('half'); LoadStringFromFile('/none/none')"), "r.txt"},
               {Script("loop.pas", "while True do ;"), "l.txt"},
               {Script("good.pas", "Print('ok')"), "g.txt"}});
    TMessageCapture box;
    QString failure;
    // The limit of one second is what ends loop.pas. With the default of 150 the test would wait
    // that long for it.
    EXPECT_FALSE(Run(7, 7, 1, &failure));
    EXPECT_EQ(failure, "missing.pas: " + LangText1(145, missing)) << "the first failure, for the job's status";
    EXPECT_TRUE(box.Messages().isEmpty());
    // runtime.pas had printed "half" before its error, yet r.txt must not exist: a failed script
    // leaves no output file.
    EXPECT_EQ(OutputFiles(), QStringList{"g.txt"});
    QFile log(ProgramDataDir + "/ScriptLog007.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    // A log entry is a line that ends with the script's path, followed by a line with the message.
    // The successful script gets no entry.
    EXPECT_TRUE(text.contains(" - " + missing + "\r\n" + LangText1(145, missing) + "\r\n")) << text.toStdString();
    for (const char* file : {"syntax.pas", "runtime.pas", "loop.pas"})
        EXPECT_TRUE(text.contains(file)) << file;
    EXPECT_TRUE(text.contains("Cannot open file /none/none")) << text.toStdString();
    EXPECT_FALSE(text.contains("good.pas"));

    // The same run started directly shows its messages once, in a box, each line with its script,
    // and writes no log.
    log.remove();
    TMessageIconCapture errors;
    EXPECT_FALSE(Run(7, -1, 1));
    // Four failures are gathered into a single error box, shown at the end instead of one by one.
    EXPECT_EQ(errors.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    ASSERT_EQ(errors.Texts().size(), 1);
    const QString shown = errors.Texts()[0];
    EXPECT_TRUE(shown.startsWith("missing.pas: " + LangText1(145, missing) + "\n")) << shown.toStdString();
    // The leading line break checks that each script's message starts a line of its own.
    for (const char* file : {"\nsyntax.pas: ", "\nruntime.pas: ", "\nloop.pas: "})
        EXPECT_TRUE(shown.contains(file)) << file << shown.toStdString();
    EXPECT_FALSE(QFile::exists(ProgramDataDir + "/ScriptLog007.txt"));
}

// An output file that cannot be written fails its script, and the job's log says so; a log that
// cannot be written is told once in the program log. The scripts after them still run.
TEST_F(ScriptConfigRunsTest, OutputAndLogFilesThatCannotBeWrittenAreReported)
{
    AddConfig(10, scmWithoutParameters,
              {{Script("a.pas", "Print('x')"), "o.txt"}, {Script("b.pas", "Print('y')"), "p.txt"},
               {Script("c.pas", "x := 1"), "q.txt"}});
    // Opening a path for writing fails where a folder has that name, whatever rights the test runs
    // with.
    ASSERT_TRUE(QDir().mkpath(outFolder + "o.txt"));  // a folder where the output file belongs
    QStringList programLog;
    // The sink writes into the local list by reference, so the previous sink must be back in place
    // before the list goes out of scope.
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { programLog << line; });
    QString failure;
    EXPECT_FALSE(Run(10, 10, 150, &failure));
    // c.pas fails as well, but the reason handed back is that of the first failure.
    EXPECT_TRUE(failure.startsWith("a.pas: Output file " + outFolder + "o.txt not written")) << failure.toStdString();
    EXPECT_EQ(Output("p.txt"), "y");
    QFile log(ProgramDataDir + "/ScriptLog010.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    log.close();
    EXPECT_TRUE(logged.contains("Output file " + outFolder + "o.txt not written")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("c.pas")) << logged.toStdString();

    // The log itself cannot be written: the run fails as before and says so once.
    ASSERT_TRUE(log.remove());
    // The same trick blocks the log: a folder takes its name, which is free only after the file
    // has been removed.
    ASSERT_TRUE(QDir().mkpath(ProgramDataDir + "/ScriptLog010.txt"));
    // Cleared so that the counts below cover the second run alone.
    programLog.clear();
    EXPECT_FALSE(Run(10, 10, 150, &failure));
    SetProgramLogSink(previous);
    EXPECT_TRUE(failure.startsWith("a.pas: Output file")) << failure.toStdString();
    // Both a.pas and c.pas have something to log, yet the unwritable log is mentioned a single
    // time.
    EXPECT_EQ(programLog.filter("Script configuration log").size(), 1) << programLog.join('\n').toStdString();
    EXPECT_EQ(programLog.filter("o.txt not written").size(), 1) << programLog.join('\n').toStdString();
}

TEST_F(ScriptConfigRunsTest, MissingConfigurationsRunNothingAndMissingTablesFail)
{
    QString failure;
    // A configuration that is not in the table counts as a clean run with no reason given. A
    // missing table is a failure, and its message names the table without the ".DB".
    EXPECT_TRUE(Run(12, -1, 150, &failure));
    EXPECT_TRUE(failure.isEmpty());
    QFile::remove(ws.WorkspaceFolder() + "SCR_CFG.DB");
    EXPECT_FALSE(Run(12, 3, 150, &failure));
    EXPECT_EQ(failure, LangText1(485, ws.WorkspaceFolder() + "SCR_CFG"));
}

TEST_F(ScriptConfigRunsTest, OutputNamesNeverLeaveTheirFolder)
{
    // The last slash separates station and sensor, so the first station would be "../../../x" and
    // "#N.txt" would lead out of the output folder. That execution fails and is logged, while the
    // second sensor still gets its file.
    AddConfig(8, scmEverySensor, {{Script("a.pas", "Print('x')"), "#N.txt"}}, {"../../../x/0001", "0000000001/0001"});
    EXPECT_FALSE(Run(8, 8));
    EXPECT_EQ(OutputFiles(), QStringList{"0000000001.txt"});
    QFile log(ProgramDataDir + "/ScriptLog008.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("cannot be part of a file name"));
}

TEST_F(ScriptConfigRunsTest, ProtectedScriptsRunLikePlainOnes)
{
    AddConfig(9, scmWithoutParameters,
              {{Script("p.pas", ScrambleScriptText("Print('prot' +\r\n'ected')\r\n", 4, 7) + "\r\n"), "p.txt"}});
    EXPECT_TRUE(Run(9, 9));
    EXPECT_EQ(Output("p.txt"), "protected");
}

TEST(ScriptScramblerTest, ScrambledTextsComeBackUnchanged)
{
    // Line breaks, control characters, accented letters and a character beyond one byte, followed
    // by all 95 printable ASCII characters.
    QString every;
    for (char16_t c : {u'\r', u'\n', u'\t', u'\x7f', u'\x90', u'\xa0', u'\xb0', u'\xb1', u'\xb2', u'\xe4', u'\x20ac'})
        every += QChar(c);
    for (char16_t c = u' '; c <= u'~'; ++c)
        every += QChar(c);
    for (const QString& plain : {QString(), QStringLiteral("begin\r\n  Print('x');\r\nend."), every}) {
        const QString scrambled = ScrambleScriptText(plain, 3, 8);
        // The header is five marks, the two digits and a line break, 9 characters in all, so
        // mid(9) is the body. The body itself must hold no line break, as it is stored as a single
        // line.
        EXPECT_TRUE(scrambled.startsWith("?%&#@38\r\n"));
        EXPECT_FALSE(scrambled.mid(9).contains('\r') || scrambled.mid(9).contains('\n'));
        EXPECT_EQ(UnscrambleScriptText(scrambled), plain);
        // Read back through a text list the body gains a final line break, which stays.
        EXPECT_EQ(UnscrambleScriptText(scrambled + "\r\n"), plain + "\r\n");
    }
    EXPECT_EQ(UnscrambleScriptText("?%&#@12\r\n"), "");
    const QString plain = "Print('same text')";
    // The headers differ anyway, so only the bodies are compared. Swapping the digits must change
    // the body but not its length.
    const QString first = ScrambleScriptText(plain, 1, 2).mid(9);
    const QString second = ScrambleScriptText(plain, 2, 1).mid(9);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), second.size());
    EXPECT_NE(first, plain);
    // Both characters behind the marks must be digits, otherwise unscrambling throws. A text
    // without the marks is passed through by PlainScriptText.
    EXPECT_THROW(UnscrambleScriptText("?%&#@x1\r\nabc"), std::invalid_argument);
    EXPECT_EQ(PlainScriptText("plain"), "plain");
}

TEST_F(ScriptConfigRunsTest, SavedConfigurationsGetTheFirstFreeIndexAndKeepUnchangedLists)
{
    // Saving has to create the configuration table itself when the workspace has none.
    QFile::remove(ws.WorkspaceFolder() + "SCR_CFG.DB");  // an empty workspace
    TScriptConfiguration config;
    // The blanks around the name are cut off on saving, as the read below shows.
    config.Name = "  Nacht  ";
    config.Mode = scmEverySensor;
    config.Scripts = {{"/s/a.pas", "/out", "#N.txt", "/ftp", true}, {"/s/b.pas", "", "", "", false}};
    config.Sensors = {"0000000001/0001"};
    QString error;
    // The two flags say which lists have changed. Saving also fills in the index, which was empty
    // for a new configuration.
    ASSERT_TRUE(SaveScriptConfiguration(1, config, true, true, error)) << error.toStdString();
    EXPECT_EQ(config.Index, "000");

    TScriptConfiguration read;
    QString failed;
    ASSERT_EQ(ReadScriptConfiguration(1, 0, read, false, failed), TScriptConfigRead::Read);
    EXPECT_EQ(read.Name, "Nacht");
    EXPECT_EQ(read.Mode, scmEverySensor);
    ASSERT_EQ(read.Scripts.size(), 2);
    EXPECT_EQ(read.Scripts[0].OutputName, "#N.txt");
    EXPECT_EQ(read.Scripts[0].FtpPath, "/ftp");
    EXPECT_TRUE(read.Scripts[0].Replace);
    EXPECT_EQ(read.Sensors, QStringList{"0000000001/0001"});

    // Lists not marked changed stay as stored, whatever the window holds.
    read.Name = "Tag";
    read.Scripts.clear();
    read.Sensors.clear();
    // The configuration still has the index it was read with, so its own row gets the new name and
    // no second row is added. The emptied lists are not written because both flags are false.
    ASSERT_TRUE(SaveScriptConfiguration(1, read, false, false, error));
    ASSERT_EQ(ReadScriptConfiguration(1, 0, read, false, failed), TScriptConfigRead::Read);
    EXPECT_EQ(read.Name, "Tag");
    EXPECT_EQ(read.Scripts.size(), 2);
    EXPECT_EQ(read.Sensors.size(), 1);

    TScriptConfiguration second;
    second.Name = "Zweite";
    // An empty index asks for the first free one. "000" is taken, so this becomes "001".
    ASSERT_TRUE(SaveScriptConfiguration(1, second, false, false, error));
    EXPECT_EQ(second.Index, "001");
}

TEST_F(ScriptConfigRunsTest, SavesBeyondTheTablesRoomAreRefused)
{
    TScriptConfiguration config;
    config.Name = "Voll";
    // One script more than a configuration can hold. The save is refused with the limit in its
    // message, and the index stays empty, so the caller cannot take it for a stored one.
    config.Scripts.resize(MaxConfigScripts + 1);
    QString error;
    EXPECT_FALSE(SaveScriptConfiguration(1, config, true, false, error));
    EXPECT_TRUE(error.contains("100"));
    EXPECT_TRUE(config.Index.isEmpty());

    auto table = OpenWorkspaceTable(ws.WorkspaceFolder(), "SCR_CFG", 1);
    table->StartTransaction();
    // Fills all 1000 indexes from 0 to 999, so none is free for a new configuration.
    for (int i = 0; i <= 999; ++i) {
        table->Append();
        table->FieldByName("INDEX").SetAsString(ScriptConfigIndexText(i));
        table->Post();
    }
    table->Commit();
    // Closes the table before the save opens it.
    table.reset();
    // With the scripts gone the limit on scripts no longer applies, and with the error cleared an
    // old message cannot pass for a new one. Only the lack of a free index is left to refuse the
    // save.
    config.Scripts.clear();
    error.clear();
    EXPECT_FALSE(SaveScriptConfiguration(1, config, true, true, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(config.Index.isEmpty());
}
