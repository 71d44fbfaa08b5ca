// A file import mirrors the values it stores through the registered export service, leaving
// out the values flagged invalid, through the service's worker in every thread: neither the
// import window nor a command peer's import waits for a frozen database.

#include "core/base/DateHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataStore.h"
#include "export/oracle/OracleExportService.h"
#include "intake/ui/MultiImportForm.h"
#include "shell/command/CommandServer.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/shell_command/CommandPeer.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <signal.h>
#include <thread>

using namespace importtest;

TEST(OracleImportTest, AnImportMirrorsItsValidValuesWithTheirFlags)
{
    REQUIRE_PG_TEST_SERVER(server);
    TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    QTemporaryDir settingsFolder;
    // The ids are combined, so no sensor column is named here.
    ASSERT_EQ(
        WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                        "PASSWORD=" + server->Password, "TABLENAME=Import", "COMBINEID=-1",
                        "FN_TIMESTAMP=Zeit", "FN_STATIONID=Kennung", "FN_VALUE=Wert", "FN_ATTRIBUTE=Flags"},
                       settingsFolder.filePath("ORACLE.TXT")),
        "");
    TOracleExportService service(settingsFolder.path());
    ASSERT_EQ(service.Export().CreateValueTable(), "");
    TService<IRawOracleExportService>::Register(&service);
    TImportInfo d = FreeTextDefinition();
    const TImportResult r = ImportFileOfType(ws, "", 0, TestDataPath("intake/import/freetext.txt"), &d);
    // Taken back before the assertions, since one of them could leave the test while the
    // registration still points to the local service.
    TService<IRawOracleExportService>::Register(nullptr);
    ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
    ASSERT_EQ(StoredValues(ws, "0003").size(), 6u);
    // A worker writes the rows after the import has returned; querying the table earlier could
    // find it incomplete.
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }));
    // The worker uses a connection of its own and leaves this one closed.
    EXPECT_FALSE(service.Export().IsConnected());

    TSqlConnection check;
    ASSERT_EQ(check.Connect(server->DataSource, server->User, server->Password), "");
    const TSqlRows rows =
        check.Query("SELECT \"Zeit\", \"Kennung\", \"Wert\", \"Flags\" FROM \"Import\" ORDER BY 1");
    ASSERT_EQ(rows.Error, "");
    // Six values are stored, but only four reach the table.
    ASSERT_EQ(rows.Rows.size(), 4u);
    EXPECT_EQ(rows.Rows[0], (QStringList{"2021-03-12 14:30:00", "00000000120003", "12.50", "0"}));
    // 16389 is the edited flag 16384 plus 5, so the lower flag bits are passed on together with
    // it.
    EXPECT_EQ(rows.Rows[1], (QStringList{"2021-03-12 14:45:00", "00000000120003", "17.30", "16389"}));
    EXPECT_EQ(rows.Rows[3], (QStringList{"2021-03-13 00:00:00", "00000000120003", "7.00", "0"}));
}

TEST(OracleImportTest, TheImportWindowWaitsForAFrozenServerInAWorker)
{
    REQUIRE_PG_TEST_SERVER(server);
    // Freezing acts on the server's process, so its id must be known.
    ASSERT_GT(server->ProcessId, 0);
    TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    TMessageCapture messages;
    QTemporaryDir settingsFolder;
    ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                              "PASSWORD=" + server->Password, "TABLENAME=Import"},
                             settingsFolder.filePath("ORACLE.TXT")),
              "");
    TOracleExportService service(settingsFolder.path());
    TService<IRawOracleExportService>::Register(&service);
    const QString file = ws.ProgramFolder() + "/tagged.TXT";
    ASSERT_TRUE(QFile::copy(TestDataPath("intake/import/freetext.txt"), file));
    TMultiImportForm form(TWorkspaceFixture::Workspace, nullptr);
    form.AddPaths({file});
    bool finished = false;
    QObject::connect(&form, &TMultiImportForm::ImportFinished, [&] { finished = true; });
    {
        // The server stands still until the end of this block, and the import has to finish within
        // it.
        const TFrozenServer frozen(*server);
        TEventLoopProbe probe;
        form.findChild<QPushButton*>("ImportButton")->click();
        EXPECT_TRUE(PumpUntil([&] { return finished; }, 60000));
        // The longest pause of the event loop tells whether the window was blocked at any time,
        // even if the import did finish.
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    }
    TService<IRawOracleExportService>::Register(nullptr);
    const QTreeWidgetItem* line = form.findChild<QTreeWidget*>("SensorList")->topLevelItem(0);
    // The file counts as imported although the database has not answered: storing the values does
    // not depend on the mirror.
    EXPECT_EQ(TMultiImportForm::State(line), TMultiImportForm::Imported) << line->text(3).toStdString();
    EXPECT_EQ(StoredValues(ws, "0003").size(), 6u);
}

// A command peer's import runs in a worker of the command server: its values go to the service's
// worker through the journal, and the peer's answer never waits for the database.
TEST(OracleImportTest, ACommandPeersImportHandsItsValuesToTheMirrorQueue)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    QTemporaryDir settingsFolder;
    ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                              "PASSWORD=" + server->Password, "TABLENAME=Befehl", "FN_TIMESTAMP=Zeit",
                              "FN_STATIONID=MS", "FN_SENSORID=SS", "FN_VALUE=Wert"},
                             settingsFolder.filePath("ORACLE.TXT")),
              "");
    TOracleExportService service(settingsFolder.path());
    service.Export().CreateValueTable(); // another test may have made it
    ASSERT_EQ(service.Export().CreateInsertProcedure(), "");
    TSqlConnection check;
    ASSERT_EQ(check.Connect(server->DataSource, server->User, server->Password), "");
    // Rows of an earlier run would spoil the count at the end.
    ASSERT_EQ(check.Execute("DELETE FROM \"Befehl\""), "");
    TService<IRawOracleExportService>::Register(&service);
    TCommandServer commands;
    // Port 0 lets the system choose a free port.
    ASSERT_TRUE(commands.Listen(0));
    TCommandPeer peer(commands);
    ASSERT_TRUE(peer.Connect());
    constexpr int Lines = 200;
    QByteArray data = "<STATION>12</STATION><SENSOR>3</SENSOR>\r\n";
    const QDateTime first(QDate(2021, 3, 12), QTime(0, 5));
    // Two hundred values five minutes apart, from 00:05 to 16:40 of the same day, each with a time
    // of its own so that none replaces another.
    for (int i = 0; i < Lines; ++i)
        data +=
            first.addSecs(300 * i).toString("dd.MM.yyyy;HH:mm;").toLatin1() + QByteArray::number(i) + "\r\n";
    {
        const TFrozenServer frozen(*server);
        peer.socket.write("<IMPORT><WORKSPACE>1</WORKSPACE><DATA>" + data + "</DATA></IMPORT>");
        // The answer may arrive in pieces, so the wait looks for the start of a positive result
        // and for the closing tag at the end.
        ASSERT_TRUE(PumpUntil(
            [&] { return peer.received.contains("<RESULT>+") && peer.received.endsWith("</RESULT>"); },
            60000))
            << peer.received.toStdString();
        // While the server is frozen all values are kept, and the peer already has its answer.
        EXPECT_EQ(service.KeptMirrors(), Lines);
    }
    // The block's end has let the server run again; only now can the worker deliver what it kept.
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    TService<IRawOracleExportService>::Register(nullptr);
    EXPECT_EQ(StoredValues(ws, "0003").size(), size_t(Lines));
    const TSqlRows rows = check.Query("SELECT COUNT(*) FROM \"Befehl\" WHERE \"SS\" = '0003'");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0], QStringList{QString::number(Lines)});
    // Delivered values leave the journal, otherwise the next start would send them again.
    EXPECT_EQ(service.KeptMirrors(), 0);
}

// A peer's imports run while the database is frozen, and the process is killed at random moments
// of them: every value the store holds is in the journal for the next start (the frozen database
// lists none).
TEST(OracleImportTest, AnImportKilledAtAnyMomentLeavesEveryStoredValueInTheJournal)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    TGermanFormats formats;
    // Frozen for all rounds, so no value can leave the journal by being delivered.
    const TFrozenServer frozen(*server);
    std::mt19937 random(std::random_device{}());
    constexpr int Rounds = 8, Chunk = 20000;
    for (int round = 0; round < Rounds; ++round) {
        const unsigned killAfterMs = std::uniform_int_distribution<unsigned>(0, 1000)(random);
        // Names the random delay in a failure message, so that a failing round can be tried again
        // with it.
        SCOPED_TRACE("round " + std::to_string(round) + ", killed " + std::to_string(killAfterMs) +
                     " ms after the first values were stored");
        TWorkspaceFixture ws;
        AddImportStation(ws);
        QTemporaryDir settingsFolder;
        ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                                  "PASSWORD=" + server->Password, "TABLENAME=Befehl"},
                                 settingsFolder.filePath("ORACLE.TXT")),
                  "");
        // Service, worker and import live in a child process, so that the kill hits all of them at
        // once without any cleanup.
        const int child = StartChildProcess([&] {
            TOracleExportService service(settingsFolder.path());
            TService<IRawOracleExportService>::Register(&service);
            std::thread peer([&] { // as the command server runs a peer's IMPORT
                TImportInfo d = FreeTextDefinition();
                const QDateTime first(QDate(2001, 1, 1), QTime(0, 15));
                for (int chunk = 0; chunk < 20; ++chunk) {
                    QStringList lines;
                    for (int i = 0; i < Chunk; ++i)
                        lines << first.addSecs(900LL * (chunk * Chunk + i)).toString("dd.MM.yyyy;HH:mm;") +
                                     QString::number(i % 100);
                    ImportLines(ws, "0001", lines, d);
                }
            });
            peer.join();
            // Reached only if the import ends before the kill; the check for -1 below then fails.
            return 1; // killed before
        });
        // Reads the store while the child is writing to it. An exception counts as nothing stored
        // yet, and the wait simply asks again.
        const auto stored = [&] {
            try {
                return StoredValues(ws, "0001");
            } catch (const std::exception&) {
                return std::vector<TValue>();
            }
        };
        const bool someStored = WaitUntil([&] { return !stored().empty(); }, 60000);
        QThread::msleep(killAfterMs);
        kill(child, SIGKILL);
        EXPECT_EQ(WaitChildProcess(child), -1);
        // Checked only after the child has been killed and collected, so that a failure here
        // leaves no process behind.
        ASSERT_TRUE(someStored);

        std::set<long long> kept; // seconds
        // Opened only once the child is gone, the way the next start of the program would find the
        // file.
        TOracleMirrorJournal journal(settingsFolder.filePath("OraclePending.sqlite"));
        for (const TMirrorRun& run : journal.TakeKept())
            for (const TMirrorValue& w : run.Values)
                kept.insert(std::llround(w.Time * 86400));
        const std::vector<TValue> values = StoredValues(ws, "0001");
        ASSERT_FALSE(values.empty());
        size_t imported = 0, missing = 0; // the store's gap records were never imported
        for (const TValue& v : values)
            if ((v.Flags & vfNoValue) == 0) {
                ++imported;
                missing += kept.contains(std::llround(v.Time * 86400)) ? 0 : 1;
            }
        // Only one direction is checked. The journal may hold more than the store, since a value
        // has to be in it no later than in the store, and a kill between the two leaves it in the
        // journal alone.
        EXPECT_EQ(missing, 0u) << "of " << imported << " stored values, " << kept.size() << " kept";
    }
}
