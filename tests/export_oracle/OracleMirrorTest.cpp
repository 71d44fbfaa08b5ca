// What the user-interface thread hands over to the central-database worker is written, or listed
// with its sensor and period, whatever the server does: a value it refuses, a connection it
// drops, a pause longer than the time limit, a process that dies or ends while it waits.

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "export/oracle/OracleExportService.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The worker lists from its own thread.
class MirrorAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString& station, const QString& sensor,
                           const QString& message, int, int, int) override
    {
        std::lock_guard guard(lock);
        entries << station + "/" + sensor + " " + message;
    }
    QStringList Entries() const
    {
        std::lock_guard guard(lock);
        return entries;
    }

private:
    mutable std::mutex lock;
    QStringList entries;
};

const QString Station = "0000000012";
const double Day = EncodeDate(2026, 12, 13);

// A value the table's trigger answers by ending the session, and one it sleeps three seconds on.
constexpr double DropsTheConnection = 666;
constexpr double SleepsAWhile = 777;

class OracleMirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TService<IAlarmListService>::Register(&alarms);
        previousLog = SetProgramLogSink([this](const QString& line) {
            std::lock_guard guard(logLock);
            log << line;
        });
    }
    void TearDown() override
    {
        SetProgramLogSink(previousLog);
        TService<IAlarmListService>::Register(nullptr);
    }

    // The settings file of the folder and an empty value table with the trigger.
    void Prepare(const TPgTestServer& server)
    {
        ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server.DataSource, "USERNAME=" + server.User,
                                  "PASSWORD=" + server.Password, "TABLENAME=Spiegel", "FN_TIMESTAMP=Zeit",
                                  "FN_STATIONID=MS", "FN_SENSORID=SS", "FN_VALUE=Wert"},
                                 folder.filePath("ORACLE.TXT")),
                  "");
        TOracleConfiguration settings = TOracleConfiguration::Create(folder.path());
        settings.Load(folder.path());
        TOracleExport table(settings);
        table.CreateValueTable();                     // an earlier test of the process may have made it
        ASSERT_EQ(table.CreateInsertProcedure(), ""); // and pointed the procedure at its own
        ASSERT_EQ(check.Connect(server.DataSource, server.User, server.Password), "");
        ASSERT_EQ(check.Execute("DELETE FROM \"Spiegel\""), "");
        ASSERT_EQ(check.Execute(R"(CREATE OR REPLACE FUNCTION "Stoerung"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW."Wert" = 666 THEN PERFORM pg_terminate_backend(pg_backend_pid()); END IF;
  IF NEW."Wert" = 777 THEN PERFORM pg_sleep(3); END IF;
  RETURN NEW;
END $$)"),
                  "");
        check.Execute("DROP TRIGGER IF EXISTS \"Stoerung\" ON \"Spiegel\"");
        ASSERT_EQ(check.Execute("CREATE TRIGGER \"Stoerung\" BEFORE INSERT ON \"Spiegel\" FOR EACH ROW EXECUTE "
                                "FUNCTION \"Stoerung\"()"),
                  "");
    }

    // A writer's batch of the sensor, a value every quarter of an hour from the day's start.
    static void Hand(TOracleExportService& service, const QString& sensor, const std::vector<double>& values)
    {
        service.BeginBatch();
        for (size_t i = 0; i < values.size(); ++i)
            service.WriteValue(1, Station, sensor, 1, 0, values[i], Day + double(i) / 96);
        service.EndBatch();
    }

    QString Rows(const QString& sensor)
    {
        const TSqlRows rows = check.Query("SELECT COUNT(*) FROM \"Spiegel\" WHERE \"SS\" = ?", {sensor});
        return rows.Rows.empty() ? rows.Error : rows.Rows[0][0];
    }

    // The worker sleeps in the trigger.
    bool Sleeping()
    {
        const TSqlRows rows = check.Query("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event = 'PgSleep'");
        return !rows.Rows.empty() && rows.Rows[0][0] != "0";
    }

    QStringList Log()
    {
        std::lock_guard guard(logLock);
        return log;
    }

    TGermanFormats formats;
    QTemporaryDir folder;
    TSqlConnection check;
    MirrorAlarms alarms;
    std::mutex logLock;
    QStringList log;
    TProgramLogSink previousLog;
};

std::vector<double> Values(int count, double value = 1)
{
    return std::vector<double>(size_t(count), value);
}

// The line of count values from the first to the last quarter of an hour that were not written.
QString Unwritten(int count, int first, int last)
{
    return LangText3(9735, QString::number(count), DisplayDateTimeText(Day + first / 96.0),
                     DisplayDateTimeText(Day + last / 96.0));
}

QString Kept(int count)
{
    return LangText1(9736, QString::number(count));
}

// What the log says of a worker that did not end in time: the values it wrote meanwhile and how
// long its current call had waited for the server (-1: none); nothing when it says nothing.
std::optional<std::pair<int, double>> UnfinishedWorker(const QStringList& log)
{
    static const QRegularExpression said(
        "written or listed (\\d+) values in that time, and (it was between two "
        "calls|its current call had waited ([\\d.]+) s)");
    for (const QString& line : log)
        if (const QRegularExpressionMatch m = said.match(line); m.hasMatch())
            return std::pair{m.captured(1).toInt(),
                             m.captured(3).isEmpty() ? -1.0 : m.captured(3).toDouble()};
    return std::nullopt;
}

} // namespace

TEST_F(OracleMirrorTest, AValueTheDatabaseRefusesIsListedAndTheOthersAreWritten)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    TOracleExportService service(folder.path());
    // An editor's batch whose third value is too large for the column, then an import's.
    std::vector<double> edited = Values(10);
    edited[2] = 1e12;
    Hand(service, "0001", edited);
    Hand(service, "0002", Values(96));
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), "9");
    EXPECT_EQ(Rows("0002"), "96");
    const QStringList listed = alarms.Entries();
    ASSERT_EQ(listed.size(), 1) << listed.join('\n').toStdString();
    EXPECT_TRUE(listed[0].startsWith(Station + "/0001 ")) << listed[0].toStdString();
    EXPECT_TRUE(listed[0].contains(Unwritten(1, 2, 2) + ": ")) << listed[0].toStdString();
    EXPECT_EQ(service.KeptMirrors(), 0);
}

TEST_F(OracleMirrorTest, ALostConnectionListsEveryValueNotWrittenWithItsSensorAndPeriod)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    TOracleExportService service(folder.path());
    // One import of two sensors; the session ends at the sixth value of the first, and the values
    // sent with it in one call are not written either.
    std::vector<double> first = Values(10);
    first[5] = DropsTheConnection;
    service.BeginBatch();
    for (int i = 0; i < 10; ++i)
        service.WriteValue(1, Station, "0001", 1, 0, first[size_t(i)], Day + i / 96.0);
    for (int i = 0; i < 10; ++i)
        service.WriteValue(1, Station, "0002", 1, 0, 1, Day + i / 96.0);
    service.EndBatch();
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), "0");
    EXPECT_EQ(Rows("0002"), "0");
    const QStringList listed = alarms.Entries();
    ASSERT_EQ(listed.size(), 2) << listed.join('\n').toStdString();
    EXPECT_TRUE(listed[0].startsWith(Station + "/0001 " + Unwritten(10, 0, 9))) << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith(Station + "/0002 " + Unwritten(10, 0, 9))) << listed[1].toStdString();
    EXPECT_EQ(service.KeptMirrors(), 0);

    // The next batch connects again.
    Hand(service, "0003", Values(3));
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0003"), "3");
}

TEST_F(OracleMirrorTest, AServerThatStopsAnsweringMidBatchLosesNoValue)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    TOracleExportService service(folder.path());
    std::vector<double> imported = Values(960);
    imported[100] = SleepsAWhile;
    Hand(service, "0001", imported);
    ASSERT_TRUE(WaitUntil([&] { return Sleeping(); }, 60000));
    {
        // Longer than the time limit of a statement.
        const TFrozenServer frozen(*server);
        QThread::sleep(12);
    }
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), "960");
    EXPECT_EQ(alarms.Entries(), QStringList());
}

TEST_F(OracleMirrorTest, HandedOverValuesOutliveAProcessThatDies)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    {
        const TFrozenServer frozen(*server);
        const int code = InChildProcess([&] {
            TOracleExportService service(folder.path());
            Hand(service, "0001", Values(96));
            _Exit(0);
            return 1;
        });
        ASSERT_EQ(code, 0);
    }
    TOracleExportService restarted(folder.path());
    ASSERT_TRUE(WaitUntil([&] { return restarted.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), "96");
    EXPECT_EQ(restarted.KeptMirrors(), 0);
    EXPECT_EQ(alarms.Entries(), QStringList());
}

TEST_F(OracleMirrorTest, TheProgramEndsInTimeWhileABatchWaitsToConnect)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    {
        const TProgramDirScope programDir(folder.path());
        RegisterOracleExportService(true);
        const TFrozenServer frozen(*server);
        Hand(*OracleExportService(), "0001", Values(10));
        QElapsedTimer clock;
        clock.start();
        RegisterOracleExportService(false);
        EXPECT_LT(clock.elapsed(), std::chrono::milliseconds(MirrorExitWait).count() + 1000);
        // A writer that outlasts the closing still hands over: kept for the next start.
        Hand(*OracleExportService(), "0002", Values(5));
        TService<IRawOracleExportService>::Register(nullptr);
    }
    EXPECT_TRUE(Log().contains(Kept(10))) << Log().join('\n').toStdString();
    EXPECT_EQ(alarms.Entries(), (QStringList{"/ " + Kept(10), "/ " + Kept(5)}));

    TOracleExportService restarted(folder.path());
    ASSERT_TRUE(WaitUntil([&] { return restarted.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), "10");
    EXPECT_EQ(Rows("0002"), "5");
}

TEST_F(OracleMirrorTest, TheWorkerIsLeftWhenAStatementOutlastsTheWaitAtTheEnd)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    // Left to its worker when that does not end: it is never freed.
    auto* service = new TOracleExportService(folder.path());
    std::vector<double> values = Values(10);
    values[3] = SleepsAWhile;
    Hand(*service, "0001", values);
    ASSERT_TRUE(WaitUntil([&] { return Sleeping(); }, 60000));
    {
        const TFrozenServer frozen(*server);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(service->Finish(std::chrono::milliseconds(1500)));
        EXPECT_LT(clock.elapsed(), 1500 + 1000);
    }
    EXPECT_TRUE(Log().contains(Kept(10))) << Log().join('\n').toStdString();
    // Nothing written in the wait; the call had waited since before it began.
    const auto worker = UnfinishedWorker(Log());
    ASSERT_TRUE(worker) << Log().join('\n').toStdString();
    EXPECT_EQ(worker->first, 0);
    EXPECT_GE(worker->second, 1.5);

    TOracleExportService restarted(folder.path());
    ASSERT_TRUE(WaitUntil([&] { return restarted.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), "10");
}

// A polling or pool run writes beside the editor: the editor's refused values take nothing of the
// worker's batch with them.
TEST_F(OracleMirrorTest, ARefusedValueBesideAWorkerBatchLeavesTheWorkersValuesWritten)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    TOracleExportService service(folder.path());
    std::vector<double> edited = Values(2000);
    for (size_t i = 1; i < edited.size(); i += 2)
        edited[i] = 1e12; // too large for the column
    std::thread worker([&] { Hand(service, "0009", Values(6000)); });
    Hand(service, "0001", edited);
    worker.join();
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 120000));
    EXPECT_EQ(Rows("0009"), "6000");
    EXPECT_EQ(Rows("0001"), "1000");
    const QStringList listed = alarms.Entries();
    ASSERT_EQ(listed.size(), 1) << listed.join('\n').toStdString();
    EXPECT_TRUE(listed[0].startsWith(Station + "/0001 " + Unwritten(1000, 1, 1999) + ": "))
        << listed[0].toStdString();
    EXPECT_EQ(service.KeptMirrors(), 0);
}

TEST_F(OracleMirrorTest, ADamagedJournalIsSetAsideLoggedAndListedAndTheProgramGoesOn)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    {
        QFile damaged(folder.filePath("OraclePending.sqlite"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, 'x'));
    }
    TOracleExportService service(folder.path());
    const QStringList aside = QDir(folder.path()).entryList({"OraclePending-damaged-*.sqlite"});
    ASSERT_EQ(aside.size(), 1);
    ASSERT_EQ(Log().size(), 1);
    EXPECT_TRUE(Log()[0].contains(aside[0])) << Log()[0].toStdString();
    Hand(service, "0001", Values(5));
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), "5");
    EXPECT_EQ(alarms.Entries(), QStringList{"/ " + Log()[0]});
    EXPECT_EQ(service.KeptMirrors(), 0);
}

// A server that answers, with more to write than the closing's wait: the log says the worker was
// writing, and the rows written leave the journal, so the next start writes only the rest.
TEST_F(OracleMirrorTest, AWorkerStillWritingAtTheEndIsToldSoAndKeepsOnlyTheRest)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    auto* service = new TOracleExportService(folder.path()); // left to its worker
    Hand(*service, "0001", Values(60000));
    ASSERT_TRUE(WaitUntil([&] { return Rows("0001").toInt() > 0; }, 60000));
    EXPECT_FALSE(service->Finish(std::chrono::milliseconds(1000)));
    const auto worker = UnfinishedWorker(Log());
    ASSERT_TRUE(worker) << Log().join('\n').toStdString();
    EXPECT_GT(worker->first, 0);
    EXPECT_LT(worker->second, 1.0);
    const int written = Rows("0001").toInt();
    long long kept = 0;
    {
        TOracleMirrorJournal left(folder.filePath("OraclePending.sqlite"));
        kept = left.Count();
    }
    EXPECT_GE(kept, 60000 - written - 1);
    EXPECT_LE(kept, 60000 - written + qint64(MirrorDonePart) + JournalRowWrites);
    EXPECT_TRUE(Log().contains(Kept(int(kept)))) << Log().join('\n').toStdString();
}

// A start takes up what an earlier one kept and is ended part way through: the rows written are
// gone from the journal, and the next start begins where it stopped.
TEST_F(OracleMirrorTest, KeptRowsLeaveTheJournalAsTheirPartIsWritten)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    const QString path = folder.filePath("OraclePending.sqlite");
    {
        // A part written, and the statement after it sleeps; the part's rows are gone.
        TMirrorBatch earlier{{1, Station, "0001", TJournalLane::Shared, {}, {}}};
        for (int i = 0; i < int(MirrorDonePart) + 2000; ++i)
            earlier[0].Values.push_back({Day + i / 96.0, false, 0, i == int(MirrorDonePart) + 500 ? SleepsAWhile : 1});
        TOracleMirrorJournal journal(path);
        ASSERT_TRUE(journal.Append(earlier));
    }
    auto* started = new TOracleExportService(folder.path()); // left to its worker
    ASSERT_TRUE(WaitUntil([&] { return Sleeping(); }, 60000));
    EXPECT_FALSE(started->Finish(std::chrono::milliseconds(500)));
    {
        TOracleMirrorJournal left(path);
        EXPECT_EQ(left.Count(), 2000);
    }
    // The left worker's statement ends before the next start (another process) writes.
    ASSERT_TRUE(WaitUntil([&] { return !Sleeping(); }, 60000));
    TOracleExportService restarted(folder.path());
    ASSERT_TRUE(WaitUntil([&] { return restarted.MirrorsWritten(); }, 60000));
    EXPECT_EQ(Rows("0001"), QString::number(MirrorDonePart + 2000));
    EXPECT_EQ(alarms.Entries(), QStringList{"/ " + Kept(2000)}) << alarms.Entries().join('\n').toStdString();
}

// A second program on the folder cannot use the journal: what it hands over lives in its memory
// only, and at its end that is listed as not written with its sensor and period, never called kept.
TEST_F(OracleMirrorTest, ASecondProgramsValuesInMemoryAreListedAtItsEndNotCalledKept)
{
    REQUIRE_PG_TEST_SERVER(server);
    Prepare(*server);
    TOracleExportService first(folder.path());
    Hand(first, "0001", Values(2)); // the first program holds the journal from now on
    ASSERT_TRUE(WaitUntil([&] { return first.MirrorsWritten(); }, 60000));
    auto* second = new TOracleExportService(folder.path()); // left to its worker
    {
        const TFrozenServer frozen(*server);
        Hand(*second, "0002", Values(96));
        EXPECT_FALSE(second->Finish(std::chrono::milliseconds(1000)));
    }
    for (const QString& line : Log() + alarms.Entries())
        EXPECT_FALSE(line.contains(Kept(96))) << line.toStdString();
    const QStringList listed = alarms.Entries();
    ASSERT_EQ(listed.size(), 2) << listed.join('\n').toStdString();
    // The user-interface thread's file cannot be used.
    EXPECT_TRUE(listed[0].contains("OraclePending-desk.sqlite")) << listed[0].toStdString();
    EXPECT_EQ(listed[1], Station + "/0002 " + Unwritten(96, 0, 95) + ": " + LangText(9739));
    EXPECT_EQ(first.KeptMirrors(), 0);
    // The left worker's connection attempt ends before the test process does, so it never runs
    // into the libraries' clean-up at exit.
    ASSERT_TRUE(WaitUntil([&] { return second->MirrorsWritten(); }, 60000));
}

// An editor applies its change in the user-interface thread while a worker keeps a long import in
// the journal: the editor's hand-over, its journal write included, ends while the worker's write
// still runs.
TEST_F(OracleMirrorTest, AnEditorsHandOverNeverWaitsForAnotherThreadsJournalWrite)
{
    ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=NoSuchSource", "TABLENAME=Spiegel"},
                             folder.filePath("ORACLE.TXT")),
              "");
    TOracleExportService service(folder.path());
    std::atomic<bool> keeping{false}, keptByWorker{false};
    std::thread import([&] {
        service.BeginBatch();
        for (int i = 0; i < 1000000; ++i)
            service.WriteValue(1, Station, "0001", 1, 0, i, Day + i / 1440.0);
        keeping = true;
        service.KeepBatch();
        keptByWorker = true;
        service.BatchStored();
        service.EndBatch();
    });
    ASSERT_TRUE(WaitUntil([&] { return keeping.load(); }, 60000));
    QThread::msleep(20); // inside the worker's journal write
    {
        const TOracleBatchScope edit(service, [](const QString&) {});
        service.DeleteValue(1, Station, "0002", Day + 0.5);
        service.WriteValue(1, Station, "0002", 1, 0x4000, 7, Day + 0.75);
        service.KeepBatch();
        service.BatchStored();
    }
    const bool workerStillKeeping = !keptByWorker;
    import.join();
    EXPECT_TRUE(workerStillKeeping);
    EXPECT_TRUE(QFile::exists(folder.filePath("OraclePending-desk.sqlite")));
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    EXPECT_EQ(service.KeptMirrors(), 0); // all listed
}
