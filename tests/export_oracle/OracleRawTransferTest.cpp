// A raw-data transfer mirrors its values through the registered export service, handing them to
// the service's worker in every thread: neither a raw file dropped on the graph window nor the
// pool window, the unattended conversion or a command peer's raw import waits for the database.
// A database that cannot be reached leaves the local store complete and costs one alarm-list line
// per sensor, also for a whole pool run.

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "export/oracle/OracleExportService.h"
#include "intake/pool/RawConversionQueue.h"
#include "intake/pool/RawPoolConversion.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/ui/RohDatForm.h"
#include "shell/command/CommandServer.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/pgserver/PgRelay.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/shell_command/CommandPeer.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <signal.h>
#include <thread>
#include <unistd.h>

using namespace rawtest;

namespace {

QByteArray QuarterHourDay(const char* date)
{
    QByteArray out = QByteArray("K30 ") + date + "\r\n";
    for (int i = 0; i < 96; ++i)
        out += QByteArray::number(100 + i, 16).rightJustified(4, '0').toUpper();
    return out + "\r\n";
}

const QByteArray RawHeader = "K01100000012K012      00\r\nK80020  V105\r\nK85 0001    K06 12340001\r\n"
                             "K100110 0 00K18 00:15:00K20        2\r\n";
const QByteArray RawText = RawHeader + QuarterHourDay("13.12.26") + "K23      0 1\r\n";

// Writers of polling and pool runs work in worker threads.
void InWorker(const std::function<void()>& work)
{
    std::thread worker(work);
    worker.join();
}

class OracleRawTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddTransferStation(ws);
        TService<IAlarmListService>::Register(&alarms);
    }
    void TearDown() override
    {
        TService<IRawOracleExportService>::Register(nullptr);
        TService<IAlarmListService>::Register(nullptr);
    }
    // The service of a settings file naming dataSource and the value table.
    std::unique_ptr<TOracleExportService> Service(const QString& dataSource, const TPgTestServer& server,
                                                  const QString& table = "Rohwerte")
    {
        WriteSettings(dataSource, server.User, server.Password, table);
        auto service = std::make_unique<TOracleExportService>(settingsFolder.path());
        TService<IRawOracleExportService>::Register(service.get());
        return service;
    }
    void WriteSettings(const QString& dataSource, const QString& user, const QString& password,
                       const QString& table = "Rohwerte")
    {
        EXPECT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + dataSource, "USERNAME=" + user,
                                  "PASSWORD=" + password, "TABLENAME=" + table, "FN_TIMESTAMP=Zeit",
                                  "FN_STATIONID=MS", "FN_SENSORID=SS", "FN_VALUE=Wert", "FN_ATTRIBUTE=Flags"},
                                 settingsFolder.filePath("ORACLE.TXT")),
                  "");
    }
    // The table empty and the insert procedure writing into it (the tests of the process share it).
    static void EmptyTable(TOracleExportService& service, TSqlConnection& check, const QString& table)
    {
        service.Export().CreateValueTable(); // another test may have made it
        ASSERT_EQ(service.Export().CreateInsertProcedure(), "");
        ASSERT_EQ(check.Execute("DELETE FROM \"" + table + "\""), "");
    }
    // check connected to the server and the service's value table empty.
    static void ConnectToEmptyTable(TOracleExportService& service, TSqlConnection& check, const TPgTestServer& server)
    {
        ASSERT_EQ(check.Connect(server.DataSource, server.User, server.Password), "");
        EmptyTable(service, check, "Rohwerte");
    }
    // The rows of a table, or the query's error.
    static QString RowCount(TSqlConnection& check, const QString& table)
    {
        const TSqlRows rows = check.Query("SELECT COUNT(*) FROM \"" + table + "\"");
        return rows.Rows.empty() ? rows.Error : rows.Rows[0][0];
    }
    // Three files of the sensor in the workspace's pool.
    void FillPool()
    {
        for (int i = 0; i < 3; ++i)
            StoreRawDataFile(DefaultRawFolder(ws.WorkspaceFolder()),
                             {Station, "0001", EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 14),
                              RawFixture("periodic15.raw"), QString(), TRawFileMark::None});
    }

    TWorkspaceFixture ws;
    QTemporaryDir settingsFolder;
    RecordingAlarms alarms;
    TMessageCapture messages;
};

} // namespace

TEST_F(OracleRawTransferTest, TheTransferredDayIsMirroredAndTheConnectionClosed)
{
    REQUIRE_PG_TEST_SERVER(server);
    auto service = Service(server->DataSource, *server);
    TSqlConnection check;
    ConnectToEmptyTable(*service, check, *server);
    InWorker([&] { EXPECT_EQ(Transfer(ws, RawText).Code, ""); });
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }));
    EXPECT_EQ(alarms.entries, QStringList());
    EXPECT_FALSE(service->Export().IsConnected());

    const TSqlRows rows = check.Query("SELECT COUNT(*), MIN(\"Zeit\"), MAX(\"Zeit\") FROM \"Rohwerte\" WHERE "
                                      "\"MS\" = '0000000012' AND \"SS\" = '0001'");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0], (QStringList{"96", "2026-12-13 00:15:00", "2026-12-14 00:00:00"}));
}

TEST_F(OracleRawTransferTest, AnUnreachableDatabaseLeavesTheStoreCompleteAndListsOneError)
{
    REQUIRE_PG_TEST_SERVER(server);
    auto service = Service("NoSuchSource", *server);
    InWorker([&] { EXPECT_EQ(Transfer(ws, RawText).Code, ""); });
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }));
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].Day, EncodeDate(2026, 12, 13));
    ASSERT_EQ(alarms.entries.size(), 1);
    EXPECT_TRUE(alarms.entries[0].startsWith("0:")) << alarms.entries[0].toStdString();
    EXPECT_TRUE(service->Export().ConnectFailed());
}

// A polling run stores a long file while the database does not answer, and the process is
// killed at some moment of it: every day the store holds is in the journal for the next start.
// The database is frozen, not missing: one that refuses at once has its values listed (and so
// taken out of the journal) as soon as the worker gets them.
TEST_F(OracleRawTransferTest, ATransferKilledAtAnyMomentLeavesEveryStoredDayInTheJournal)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    const TFrozenServer frozen(*server);
    WriteSettings(server->DataSource, server->User, server->Password);
    QByteArray text = RawHeader;
    for (QDate day(2018, 1, 1); day < QDate(2026, 1, 1); day = day.addDays(1))
        text += QuarterHourDay(day.toString("dd.MM.yy").toLatin1().constData());
    text += "K23      0 1\r\n";
    const int child = StartChildProcess([&] {
        TOracleExportService service(settingsFolder.path());
        TService<IRawOracleExportService>::Register(&service);
        InWorker([&] { Transfer(ws, text); });
        return 1; // killed before
    });
    const auto storedDays = [&] {
        try {
            return ReadStore(ws, "0001").size();
        } catch (const std::exception&) {
            return size_t(0);
        }
    };
    const bool someStored = WaitUntil([&] { return storedDays() >= 20; }, 60000);
    kill(child, SIGKILL);
    EXPECT_EQ(WaitChildProcess(child), -1);
    ASSERT_TRUE(someStored);

    const std::vector<TStoredRow> days = ReadStore(ws, "0001");
    ASSERT_LT(days.size(), 2922u) << "the transfer ended before the kill";
    std::map<double, int> kept; // values of each stored day (00:15 to 24:00)
    TOracleMirrorJournal journal(settingsFolder.filePath("OraclePending.sqlite"));
    for (const TMirrorRun& run : journal.TakeKept())
        for (const TMirrorValue& w : run.Values)
            ++kept[std::ceil(w.Time - 1e-6) - 1];
    for (const TStoredRow& day : days)
        EXPECT_EQ(kept[day.Day], 96) << DisplayDateText(day.Day).toStdString() << " of " << days.size();
}

namespace {

// Stops its writer for good at the second group of days kept just before the store commits it,
// and says so through signal: the process is killed there.
class TStopAtSecondKeep : public TOracleExportService {
public:
    TStopAtSecondKeep(const QString& folder, int signal) : TOracleExportService(folder), signal(signal) {}
    void KeepBatch() override
    {
        TOracleExportService::KeepBatch();
        if (++keeps < 2)
            return;
        (void)write(signal, "k", 1);
        for (;;)
            pause();
    }

private:
    int signal;
    int keeps = 0;
};

} // namespace

// A transfer is killed after the journal kept a group of days and before its store committed
// them: the next start writes what the store holds, and nothing of the group the store never got
// (its peer got no reply and sends it again).
TEST_F(OracleRawTransferTest, ATransferKilledBetweenTheJournalAndTheStoreCommitLeavesTheCentralTableAsTheStore)
{
    REQUIRE_PG_TEST_SERVER(server);
    WriteSettings(server->DataSource, server->User, server->Password);
    TSqlConnection check;
    {
        TOracleExportService setup(settingsFolder.path());
        ASSERT_EQ(check.Connect(server->DataSource, server->User, server->Password), "");
        EmptyTable(setup, check, "Rohwerte");
    }
    QByteArray text = RawHeader;
    for (QDate day(2018, 1, 1); day < QDate(2020, 1, 1); day = day.addDays(1))
        text += QuarterHourDay(day.toString("dd.MM.yy").toLatin1().constData());
    text += "K23      0 1\r\n";
    int signal[2];
    ASSERT_EQ(pipe(signal), 0);
    const int child = StartChildProcess([&] {
        close(signal[0]);
        TStopAtSecondKeep service(settingsFolder.path(), signal[1]);
        TService<IRawOracleExportService>::Register(&service);
        InWorker([&] { Transfer(ws, text); });
        return 1; // the transfer ended before its second group
    });
    close(signal[1]);
    char kept = 0;
    const bool stopped = read(signal[0], &kept, 1) == 1; // or the child's end
    close(signal[0]);
    kill(child, SIGKILL);
    EXPECT_EQ(WaitChildProcess(child), -1);
    ASSERT_TRUE(stopped);

    const std::vector<TStoredRow> days = ReadStore(ws, "0001");
    ASSERT_FALSE(days.empty());
    {
        std::set<double> stored;
        for (const TStoredRow& day : days)
            stored.insert(day.Day);
        size_t unstored = 0;
        TOracleMirrorJournal journal(settingsFolder.filePath("OraclePending.sqlite"));
        for (const TMirrorRun& run : journal.TakeKept())
            for (const TMirrorValue& w : run.Values)
                unstored += stored.count(std::ceil(w.Time - 1e-6) - 1) == 0 ? 1 : 0;
        ASSERT_GT(unstored, 0u) << "the journal keeps days the store never got";
    }
    auto service = Service(server->DataSource, *server);
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
    EXPECT_EQ(alarms.entries, QStringList());
    EXPECT_EQ(service->KeptMirrors(), 0);
    const QString end = QDate(1899, 12, 30).addDays(qint64(days.back().Day) + 1).toString("yyyy-MM-dd");
    const TSqlRows rows = check.Query("SELECT COUNT(*), MIN(\"Zeit\"), MAX(\"Zeit\") FROM \"Rohwerte\"");
    ASSERT_EQ(rows.Rows.size(), 1u) << rows.Error.toStdString();
    EXPECT_EQ(rows.Rows[0], (QStringList{QString::number(days.size() * 96), "2018-01-01 00:15:00", end + " 00:00:00"}));
}

// The worker writes many values in one round trip: over a link of some milliseconds a long
// transfer would otherwise take a round trip per value.
TEST_F(OracleRawTransferTest, AWorkersLongTransferReachesTheCentralTableInFewRoundTrips)
{
    REQUIRE_PG_TEST_SERVER(server);
    const TPgRelay relay(*server, std::chrono::microseconds(0));
    ASSERT_TRUE(relay.Listening());
    auto service = Service(server->RelayDataSource, *server);
    TSqlConnection check;
    ConnectToEmptyTable(*service, check, *server);
    QByteArray text = RawHeader;
    for (QDate day(2026, 1, 1); day < QDate(2026, 1, 21); day = day.addDays(1))
        text += QuarterHourDay(day.toString("dd.MM.yy").toLatin1().constData());
    text += "K23      0 1\r\n";
    const long long before = relay.Requests();
    InWorker([&] { EXPECT_EQ(Transfer(ws, text).Code, ""); });
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
    EXPECT_EQ(alarms.entries, QStringList());
    EXPECT_EQ(RowCount(check, "Rohwerte"), "1920");
    EXPECT_LT(relay.Requests() - before, 100);
}

TEST_F(OracleRawTransferTest, AWorkersNestedBatchesAreHandedOverAtTheOutermostEnd)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    auto service = Service(server->DataSource, *server);
    TSqlConnection check;
    ConnectToEmptyTable(*service, check, *server);
    {
        // Nothing waits for the frozen server: the values wait in the journal.
        const TFrozenServer frozen(*server);
        InWorker([&] {
            EXPECT_EQ(service->BeginBatch(), "");
            EXPECT_EQ(service->BeginBatch(), "");
            EXPECT_EQ(service->WriteValue(1, "0000000012", "0001", 1, 0, 1.0, EncodeDate(2026, 12, 13)), "");
            // The inner end keeps the value; the worker gets it at the outer one.
            EXPECT_EQ(service->EndBatch(), "");
            EXPECT_EQ(service->KeptMirrors(), 1);
            EXPECT_TRUE(service->MirrorsWritten());
            EXPECT_EQ(service->EndBatch(), "");
            EXPECT_FALSE(service->MirrorsWritten());
            EXPECT_EQ(service->KeptMirrors(), 1);
            // Outside a batch a value is handed over at once.
            EXPECT_EQ(service->WriteValue(1, "0000000012", "0001", 1, 0, 2.0, EncodeDate(2026, 12, 14)), "");
            EXPECT_EQ(service->KeptMirrors(), 2);
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
    EXPECT_EQ(alarms.entries, QStringList());
    EXPECT_EQ(RowCount(check, "Rohwerte"), "2");
}

TEST_F(OracleRawTransferTest, ARefusedValueInAWorkersTransferLeavesTheRestOfTheDayWritten)
{
    REQUIRE_PG_TEST_SERVER(server);
    auto service = Service(server->DataSource, *server, "Abgelehnt");
    TSqlConnection check;
    ASSERT_EQ(check.Connect(server->DataSource, server->User, server->Password), "");
    EmptyTable(*service, check, "Abgelehnt");
    ASSERT_EQ(check.Execute(R"(CREATE OR REPLACE FUNCTION "Ablehnung"() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF NEW."Zeit" = TIMESTAMP '2026-12-13 12:00:00' THEN RAISE EXCEPTION 'refused at noon'; END IF;
  RETURN NEW;
END $$)"),
              "");
    check.Execute("DROP TRIGGER IF EXISTS \"Ablehnung\" ON \"Abgelehnt\"");
    ASSERT_EQ(
        check.Execute("CREATE TRIGGER \"Ablehnung\" BEFORE INSERT ON \"Abgelehnt\" FOR EACH ROW EXECUTE "
                      "FUNCTION \"Ablehnung\"()"),
        "");
    InWorker([&] { EXPECT_EQ(Transfer(ws, RawText).Code, ""); });
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }));
    EXPECT_EQ(RowCount(check, "Abgelehnt"), "95");
    ASSERT_EQ(alarms.entries.size(), 1) << alarms.entries.join('\n').toStdString();
    const QString noon = DisplayDateTimeText(EncodeDate(2026, 12, 13) + 0.5);
    EXPECT_TRUE(alarms.entries[0].startsWith("0:" + LangText3(9735, "1", noon, noon) + ": "))
        << alarms.entries[0].toStdString();
    EXPECT_TRUE(alarms.entries[0].contains("refused at noon")) << alarms.entries[0].toStdString();
}

TEST_F(OracleRawTransferTest, ATransferInTheUserInterfaceThreadNeverWaitsForAFrozenServer)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    auto service = Service(server->DataSource, *server);
    TSqlConnection check;
    ConnectToEmptyTable(*service, check, *server);
    {
        const TFrozenServer frozen(*server);
        TEventLoopProbe probe;
        QTimer::singleShot(0, [&] { EXPECT_EQ(Transfer(ws, RawText).Code, ""); });
        ASSERT_TRUE(PumpUntil([&] { return !ReadStore(ws, "0001").empty(); }));
        PumpUntil([] { return false; }, 200); // the probe sees the loop go on after the transfer
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
        EXPECT_FALSE(service->MirrorsWritten());
    }
    // Once the server answers again, the handed-over day arrives whole.
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
    EXPECT_EQ(alarms.entries, QStringList());
    EXPECT_EQ(RowCount(check, "Rohwerte"), "96"); // emptied at the start
}

TEST_F(OracleRawTransferTest, AWorkersTransferWaitingForTheDatabaseLeavesTheSensorFree)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    auto service = Service(server->DataSource, *server);
    // The days stored; none while the store is busy.
    const auto storedDays = [&] {
        try {
            return ReadStore(ws, "0001").size();
        } catch (const std::exception&) {
            return size_t(0);
        }
    };
    std::thread pollingRun;
    {
        const TFrozenServer frozen(*server);
        pollingRun = std::thread([&] { Transfer(ws, RawText); });
        // The run has stored its day and goes on to the database.
        EXPECT_TRUE(WaitUntil([&] { return storedDays() == 1; }));
        TEventLoopProbe probe;
        // Meanwhile the next day of the sensor is dropped on the graph window.
        QTimer::singleShot(0, [&] { Transfer(ws, RawHeader + QuarterHourDay("14.12.26") + "K23      0 1\r\n"); });
        EXPECT_TRUE(PumpUntil([&] { return storedDays() == 2; }));
        PumpUntil([] { return false; }, 200); // the probe sees the loop go on after the transfer
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    }
    pollingRun.join();
}

TEST_F(OracleRawTransferTest, HandedOverDeletionsAndWritesArriveInTheirOrder)
{
    REQUIRE_PG_TEST_SERVER(server);
    auto service = Service(server->DataSource, *server);
    TSqlConnection check;
    ConnectToEmptyTable(*service, check, *server);
    // As the editor hands over an applied change: a value written, then deleted, another written.
    const double day = EncodeDate(2026, 12, 13);
    service->BeginBatch();
    service->WriteValue(1, "0000000012", "0001", 1, 0, 5.0, day + 0.5);
    service->DeleteValue(1, "0000000012", "0001", day + 0.5);
    service->WriteValue(1, "0000000012", "0001", 1, 0, 7.0, day + 0.75);
    service->EndBatch();
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }));
    EXPECT_EQ(alarms.entries, QStringList());
    const TSqlRows rows = check.Query("SELECT \"Zeit\", \"Wert\" FROM \"Rohwerte\"");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0], (QStringList{"2026-12-13 18:00:00", "7.00"}));
}

// The editor deletes a value of a day already stored while the writer's batch is still open:
// between two files of a pool run, or between two commits of one long transfer (the store commits
// 256 days at a time).
TEST_F(OracleRawTransferTest, AnEditorsDeletionOfAStoredValueIsNotUndoneByTheWritersLaterEnd)
{
    REQUIRE_PG_TEST_SERVER(server);
    auto service = Service(server->DataSource, *server);
    TSqlConnection check;
    ASSERT_EQ(check.Connect(server->DataSource, server->User, server->Password), "");
    const double noon = EncodeDate(2026, 12, 13) + 0.5;
    const auto deleteNoon = [&] {
        std::thread editor([&] {
            const TOracleBatchScope edit(*service, [](const QString&) {});
            service->DeleteValue(1, "0000000012", "0001", noon);
        });
        editor.join();
    };
    for (const bool betweenCommits : {false, true}) {
        SCOPED_TRACE(betweenCommits ? "between commits" : "between files");
        EmptyTable(*service, check, "Rohwerte");
        const int days = betweenCommits ? 258 : 1;
        QByteArray text = RawHeader;
        for (QDate day(2026, 12, 13); day < QDate(2026, 12, 13).addDays(days); day = day.addDays(1))
            text += QuarterHourDay(day.toString("dd.MM.yy").toLatin1().constData());
        text += "K23      0 1\r\n";
        TWorkspaceFixture fresh; // the day not stored yet
        AddTransferStation(fresh);
        QDir().mkpath(DefaultRawFolder(fresh.WorkspaceFolder()));
        QFile raw(RawFilePath(fresh));
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly) && raw.write(text) == text.size());
        raw.close();
        bool deleted = false;
        InWorker([&] {
            const TOracleBatchScope run(*service, [](const QString&) {});
            TRawTransferRequest request;
            request.Workspace = TWorkspaceFixture::Workspace;
            request.RawFolder = DefaultRawFolder(fresh.WorkspaceFolder());
            request.FileName = "ED000";
            if (betweenCommits)
                request.Progress = [&](double, int) {
                    if (!deleted && !ReadStore(fresh, "0001").empty()) { // the first commit is in
                        deleted = true;
                        deleteNoon();
                    }
                };
            EXPECT_EQ(TransferRawFile(request).Code, "");
            if (!betweenCommits)
                deleteNoon();
        });
        EXPECT_EQ(deleted, betweenCommits);
        ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
        EXPECT_EQ(alarms.entries, QStringList());
        EXPECT_EQ(RowCount(check, "Rohwerte"), QString::number(days * 96 - 1));
        const TSqlRows noonRow =
            check.Query("SELECT COUNT(*) FROM \"Rohwerte\" WHERE \"Zeit\" = '2026-12-13 12:00:00'");
        ASSERT_EQ(noonRow.Rows.size(), 1u) << noonRow.Error.toStdString();
        EXPECT_EQ(noonRow.Rows[0][0], "0");
    }
}

TEST_F(OracleRawTransferTest, NewSettingsAndExclusionsNeverWaitForAConnectionAttempt)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    auto service = Service(server->DataSource, *server);
    std::thread pollingRun;
    {
        const TFrozenServer frozen(*server);
        // The service's worker holds the connection while it waits for the frozen server.
        pollingRun = std::thread([&] {
            service->BeginBatch();
            service->WriteValue(1, "0000000012", "0001", 1, 0, 1.0, EncodeDate(2026, 12, 13));
            service->EndBatch();
        });
        // Lets the worker reach its attempt; should it come later, nothing could wait anyway.
        QThread::msleep(50);
        TEventLoopProbe probe;
        QTimer::singleShot(0, [&] {
            service->Reload();
            EXPECT_FALSE(service->IsExcluded(1, "0000000012", "0001"));
        });
        PumpUntil([] { return false; }, 300);
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    }
    pollingRun.join();
}

TEST_F(OracleRawTransferTest, AnUnreachableDatabaseCostsOneAttemptPerRun)
{
    REQUIRE_PG_TEST_SERVER(server);
    auto service = Service("NoSuchSource", *server);
    FillPool();
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    InWorker([&] { EXPECT_EQ(ConvertRawPool(run).Removed, 3); });
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }));
    EXPECT_EQ(alarms.entries.size(), 1) << alarms.entries.join('\n').toStdString();
}

// A pool run left by an exception (here the progress window's call at the second file) ends its
// batch all the same: what it stored is written, and the thread's next batch starts clean.
TEST_F(OracleRawTransferTest, APoolRunLeftByAnExceptionEndsItsBatch)
{
    REQUIRE_PG_TEST_SERVER(server);
    auto service = Service(server->DataSource, *server);
    TSqlConnection check;
    ConnectToEmptyTable(*service, check, *server);
    FillPool();
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    int started = 0;
    run.RowStarted = [&](const QString&) {
        if (++started == 2)
            throw std::runtime_error("progress window gone");
    };
    InWorker([&] { EXPECT_THROW(ConvertRawPool(run), std::runtime_error); });
    InWorker([&] {
        const TOracleBatchScope batch(*service, [](const QString&) {});
        service->WriteValue(1, "0000000012", "0002", 1, 0, 1.0, EncodeDate(2026, 12, 13));
    });
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }));
    size_t stored = 0;
    for (const TStoredRow& day : ReadStore(ws, "0001"))
        stored += day.Block.Records.size();
    ASSERT_GT(stored, 0u);
    EXPECT_EQ(RowCount(check, "Rohwerte"), QString::number(stored + 1));
    EXPECT_EQ(alarms.entries, QStringList());
}

TEST_F(OracleRawTransferTest, ThePoolWindowWaitsForAFrozenServerInAWorker)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    auto service = Service(server->DataSource, *server);
    FillPool();
    TRohDatForm form(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {});
    bool finished = false;
    QObject::connect(&form, &TRohDatForm::ConversionFinished, [&] { finished = true; });
    form.findChild<QCheckBox*>("DeleteAfterCheckBox")->setChecked(true);
    const TFrozenServer frozen(*server);
    TEventLoopProbe probe;
    form.findChild<QPushButton*>("AllButton")->click();
    EXPECT_FALSE(form.findChild<QPushButton*>("ExitButton")->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return finished; }, 60000));
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
    EXPECT_EQ(alarms.entries.size(), 1) << alarms.entries.join('\n').toStdString();
    EXPECT_EQ(ReadRawPoolEntries(DefaultRawFolder(ws.WorkspaceFolder())).size(), 0u);
    EXPECT_FALSE(ReadStore(ws, "0001").empty());
    EXPECT_TRUE(form.findChild<QPushButton*>("ExitButton")->isEnabled());
}

TEST_F(OracleRawTransferTest, TheUnattendedConversionWaitsForAFrozenServerInAWorker)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    auto service = Service(server->DataSource, *server);
    FillPool();
    TRawConversionQueue conversions;
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    bool finished = false;
    const TFrozenServer frozen(*server);
    TEventLoopProbe probe;
    conversions.Request(run, [&] { finished = true; });
    EXPECT_TRUE(conversions.Busy());
    ASSERT_TRUE(PumpUntil([&] { return finished; }, 60000));
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    EXPECT_FALSE(conversions.Busy());
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
    EXPECT_EQ(alarms.entries.size(), 1) << alarms.entries.join('\n').toStdString();
    EXPECT_EQ(ReadRawPoolEntries(DefaultRawFolder(ws.WorkspaceFolder())).size(), 0u);
    EXPECT_FALSE(ReadStore(ws, "0001").empty());
}

TEST_F(OracleRawTransferTest, ACommandPeersRawImportWaitsForAFrozenServerInAWorker)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    auto service = Service(server->DataSource, *server);
    TCommandServer commands;
    ASSERT_TRUE(commands.Listen(0));
    TCommandPeer peer(commands);
    ASSERT_TRUE(peer.Connect());
    QFile raw(TestDataPath("intake/raw/periodic15.raw"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const TFrozenServer frozen(*server);
    TEventLoopProbe probe;
    peer.socket.write("<RAWIMPORT><WORKSPACE>" + QByteArray::number(TWorkspaceFixture::Workspace) +
                      "</WORKSPACE><DATA>" + raw.readAll() + "</DATA></RAWIMPORT>");
    const QByteArray first = QByteArray::number(EncodeDate(2026, 12, 13), 'f', 0);
    const QByteArray last = QByteArray::number(EncodeDate(2026, 12, 14), 'f', 0);
    const QByteArray reply =
        "<RESULT><STARTDATE>" + first + "</STARTDATE><ENDDATE>" + last + "</ENDDATE></RESULT>";
    ASSERT_TRUE(PumpUntil([&] { return peer.received.endsWith(reply); }, 60000))
        << peer.received.toStdString();
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    ASSERT_TRUE(WaitUntil([&] { return service->MirrorsWritten(); }, 60000));
    EXPECT_EQ(alarms.entries.size(), 1) << alarms.entries.join('\n').toStdString();
    EXPECT_FALSE(ReadStore(ws, "0001").empty());
}
