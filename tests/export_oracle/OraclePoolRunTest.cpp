// A raw-data pool run mirrors through one central-database connection: a database that is down
// costs one attempt and one alarm-list line, and the pool window waits for it in a worker.

#include "core/db/DatabaseUtils.h"
#include "export/oracle/OracleExportService.h"
#include "intake/pool/RawPoolConversion.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/ui/RohDatForm.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <signal.h>

using namespace rawtest;

namespace {

// Runs raw-file pools with a real export service registered, against a data source that does not
// exist and against a server process that is stopped. The fixture registers an alarm recorder,
// writes a settings file, builds the service from its folder and fills the pool. The tests then
// count alarm entries, since these show how often a run ran into the database.
class OraclePoolRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddTransferStation(ws);
        TService<IAlarmListService>::Register(&alarms);
    }
    void TearDown() override
    {
        // Both registrations are raw pointers to fixture members, so they are cleared before the
        // members are destroyed.
        TService<IRawOracleExportService>::Register(nullptr);
        TService<IAlarmListService>::Register(nullptr);
    }
    void UseDatabase(const QString& dataSource, const TPgTestServer& server)
    {
        ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + dataSource, "USERNAME=" + server.User,
                                  "PASSWORD=" + server.Password, "TABLENAME=Rohwerte"},
                                 settingsFolder.filePath("ORACLE.TXT")),
                  "");
        service = std::make_unique<TOracleExportService>(settingsFolder.path());
        TService<IRawOracleExportService>::Register(service.get());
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
    // Declared last and so destroyed first, while the settings folder and the alarm recorder still
    // exist.
    std::unique_ptr<TOracleExportService> service;
};

// Lets a stopped server go on however the test ends.
struct TFrozenServer {
    // SIGSTOP leaves the server's sockets open: a client gets silence instead of a refusal and has
    // to wait.
    explicit TFrozenServer(long long pid) : pid(pid_t(pid)) { kill(this->pid, SIGSTOP); }
    ~TFrozenServer() { kill(pid, SIGCONT); }
    pid_t pid;
};

} // namespace

TEST_F(OraclePoolRunTest, AnUnreachableDatabaseCostsOneAttemptPerRun)
{
    REQUIRE_PG_TEST_SERVER(server);
    UseDatabase("NoSuchSource", *server);
    FillPool();
    TRawPoolConversion run;
    run.Workspace = TWorkspaceFixture::Workspace;
    const TRawPoolOutcome outcome = ConvertRawPool(run);
    EXPECT_EQ(outcome.Removed, 3);
    // The count runs over the whole test: three files add one entry here, and the second run
    // brings it to 2.
    EXPECT_EQ(alarms.entries.size(), 1) << alarms.entries.join('\n').toStdString();
    // The next run tries again.
    FillPool();
    ConvertRawPool(run);
    EXPECT_EQ(alarms.entries.size(), 2);
}

TEST_F(OraclePoolRunTest, ThePoolWindowWaitsForAFrozenServerInAWorker)
{
    REQUIRE_PG_TEST_SERVER(server);
    // A pid of 0 would make kill() stop the test's own process group.
    ASSERT_GT(server->ProcessId, 0);
    UseDatabase(server->DataSource, *server);
    FillPool();
    TRohDatForm form(TWorkspaceFixture::Workspace, ws.WorkspaceFolder(), {});
    bool finished = false;
    QObject::connect(&form, &TRohDatForm::ConversionFinished, [&] { finished = true; });
    form.findChild<QCheckBox*>("DeleteAfterCheckBox")->setChecked(true);
    // Created after the form, so it is destroyed first and the server runs again before the form
    // goes. It lasts to the end of the test, so the run has to finish while the server is still
    // stopped.
    const TFrozenServer frozen(server->ProcessId);
    TEventLoopProbe probe;
    form.findChild<QPushButton*>("AllButton")->click();
    // The click has returned with the run still going, which the locked button shows.
    EXPECT_FALSE(form.findChild<QPushButton*>("ExitButton")->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return finished; }, 60000));
    EXPECT_LT(probe.LongestGapMs(), 100);
    EXPECT_EQ(alarms.entries.size(), 1) << alarms.entries.join('\n').toStdString();
    EXPECT_EQ(ReadRawPoolEntries(DefaultRawFolder(ws.WorkspaceFolder())).size(), 0u);
    // The values reach the local store although the database never answered.
    EXPECT_FALSE(ReadStore(ws, "0001").empty());
    EXPECT_TRUE(form.findChild<QPushButton*>("ExitButton")->isEnabled());
}
