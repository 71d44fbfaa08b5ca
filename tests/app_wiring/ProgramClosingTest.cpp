// The program closes as app/main.cpp closes it, with the main window started as the program
// starts it on the example workspace, while a peer's IMPORT is mirrored into the central
// database: nothing the import uses is freed before it has ended, it ends within the closing's
// bound, and every value it read is stored and mirrored. So does a web page's long work.

#include "app/wiring/ProgramClosing.h"

#include "app/wiring/ProgramParts.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobThread.h"
#include "automation/jobs/JobTypes.h"
#include "automation/messaging/MessageQueue.h"
#include "automation/web/HttpServer.h"
#include "automation/web/WebDataPages.h"
#include "automation/web/WebPages.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramClosing.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/series/NewValues.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationTree.h"
#include "core/ui/ProgramMessageBoxes.h"
#include "platform/settings/Registry.h"
#include "shell/ExampleWorkspace.h"
#include "shell/Startup.h"
#include "shell/admin/MainWindowState.h"
#include "shell/command/CommandReplies.h"
#include "shell/command/CommandSocketService.h"
#include "shell/ui/Vantor3Form.h"
#include "tests/app_wiring/ExampleProgram.h"
#include "tests/app_wiring/ProgramBoxes.h"
#include "tests/automation_web/WebClient.h"
#include "tests/intake_raw/GatedMirror.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <future>
#include <optional>
#include <gtest/gtest.h>
#include <stop_token>
#include <thread>

namespace {

const QString ImportStation = QStringLiteral("0000001001");
const QString ImportSensor = QStringLiteral("0001");
constexpr int Lines = 2000;

class ProgramClosingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartExampleProgram(home.path(), settings.path(), jobs, queue);
        if (HasFatalFailure())
            return;
        TService<IRawOracleExportService>::Register(&mirror);
        CreateLastingWindows();
        form = new TVantor3Form;
        form->ConfirmClose = [] { return true; };
        form->show();
        QApplication::processEvents();
        // Registered after the show handler, which would open the fixed command port.
        StartCommandInterface(form->Heartbeat());
        ASSERT_TRUE(TService<ICommandSocketService>::Get()->OpenServer(0));
    }
    void TearDown() override
    {
        SetNewValueHandoverOpen(true);
        SelectedNode = nullptr;
        TService<IMessageQueueService>::Register(nullptr);
        TService<IJobSchedulerService>::Register(nullptr);
        TService<IRawOracleExportService>::Register(nullptr);
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
    }

    int CommandPort() const
    {
        return dynamic_cast<TCommandSocketService*>(TService<ICommandSocketService>::Get())->Server().Port();
    }
    // An IMPORT of Lines values every 15 minutes from tomorrow on, after the stored series.
    static QByteArray ImportRequest()
    {
        QByteArray data = "<STATION>" + ImportStation.toLatin1() + "</STATION><SENSOR>" + ImportSensor.toLatin1() +
                          "</SENSOR>\r\n";
        for (int i = 0; i < Lines; ++i)
            data += (FormatDateUser(FirstImported() + i / 96.0) + ';' + FormatTimeUser(FirstImported() + i / 96.0) +
                     ';' + QString::number(i % 50))
                        .toLatin1() +
                    "\r\n";
        return "<IMPORT><WORKSPACE>1</WORKSPACE><DATA>" + data + "</DATA></IMPORT>";
    }
    void Send(const QByteArray& bytes)
    {
        if (peer.state() != QAbstractSocket::ConnectedState) {
            peer.connectToHost(QStringLiteral("127.0.0.1"), quint16(CommandPort()));
            ASSERT_TRUE(peer.waitForConnected(5000));
        }
        peer.write(bytes);
        ASSERT_TRUE(peer.waitForBytesWritten(5000));
    }
    void SendImport() { Send(ImportRequest()); }
    static double FirstImported() { return TodayDate() + 1; }
    static double LastImported() { return FirstImported() + (Lines - 1) / 96.0; }
    // The values stored at the imported times.
    int ImportedValuesStored() const
    {
        TBinSensorData stored(StationFolderPath(WorkspacePaths[1], ImportStation), ImportSensor, TDisplayChainParams{},
                              1);
        int count = 0;
        stored.Locate(FirstImported() - 0.1 / 86400);
        for (; !stored.AtEnd && TimeNotAfter(stored.CurTime, LastImported()); stored.MoveBy(1)) {
            count += TimeNotBefore(stored.CurTime, FirstImported()) ? 1 : 0;
            if (stored.CurTime >= stored.LastTime)
                break;
        }
        return count;
    }

    QTemporaryDir home;
    QTemporaryDir settings;
    TGermanFormats formats;
    TJobScheduler jobs;
    TMessageQueue queue{[] { return ProgramDir(); }};
    TGatedMirror mirror;
    TVantor3Form* form = nullptr;
    QTcpSocket peer;
};

// A page whose work outside the user-interface thread runs until its deadline passes, as a long
// period walk does (or, not heeding the server's stop, until its time is out); it notes whether
// the main window's alarm list was still there at its end.
class TWalkingPage : public IWebPageService {
public:
    explicit TWalkingPage(bool heedsStop) : heedsStop(heedsStop) {}
    std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) override
    {
        TWebPageReply reply;
        reply.Outside =
            [this, deadline = TPageDeadline(request.Deadline, heedsStop ? request.Stop : std::stop_token())] {
                walking = true;
                while (!deadline.Passed())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                alarmListAtEnd = TService<IAlarmListService>::Get() != nullptr;
                ended = true;
                return std::optional(TWebPageReply::OutOfTime());
            };
        return reply;
    }
    std::atomic<bool> walking{false};
    std::atomic<bool> ended{false};
    std::atomic<bool> alarmListAtEnd{false};

private:
    const bool heedsStop;
};

// The web server on an ephemeral loopback port in the program's slot.
class TLoopbackWebServer : public IWebServerService {
public:
    TLoopbackWebServer(const QString& root, int pageTimeoutMs)
        : server(Settings(root, pageTimeoutMs),
                 THostCache::TResolver{[](uint32_t) { return std::optional<QByteArray>(); },
                                       [](const QByteArray&) { return std::optional<uint32_t>(); }})
    {
    }
    bool StartWebServer() override
    {
        QString error;
        return server.Start(error);
    }
    void StopWebServer() override { server.Stop(); }
    void BeginWebServerStop() override { server.BeginStop(); }
    bool WebServerEnded() const override { return server.LiveConnections() == 0; }

    TWebServer server;

private:
    static TWebServerSettings Settings(const QString& root, int pageTimeoutMs)
    {
        TWebServerSettings settings;
        settings.WebRoot = root.toUtf8();
        settings.Port = 0;
        settings.BindAddress = htonl(INADDR_LOOPBACK);
        settings.Limits.PageTimeoutMs = pageTimeoutMs;
        return settings;
    }
};

}  // namespace

// A connection still builds a page: its walk ends at the server's stop, the closing frees
// nothing before the connection has ended, and the web server's stop leaves most of the bound.
TEST_F(ProgramClosingTest, TheExitWhileAWebPageWalksAPeriodEndsTheWalkBeforeAnythingIsFreed)
{
    TWalkingPage page(true);
    TService<IWebPageService>::Register(&page);
    QTemporaryDir root;
    TLoopbackWebServer web(root.path(), 20000);
    ASSERT_TRUE(web.StartWebServer());
    TService<IWebServerService>::Register(&web);
    auto reply = std::async(std::launch::async, [port = web.server.Port()] {
        return AskServer(port, "GET /WALK.HTM HTTP/1.0\r\n\r\n");
    });
    ASSERT_TRUE(PumpUntil([&] { return page.walking.load(); }));
    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_LT(closing.elapsed(), ProgramClosingBoundMs) << "the web server's stop took the whole bound";
    EXPECT_TRUE(page.ended) << "the walk still ran when the closing returned";
    reply.wait();
    EXPECT_TRUE(WaitUntil([&] { return page.ended.load(); }));
    EXPECT_TRUE(page.alarmListAtEnd) << "the alarm list was freed under the walk";
    TService<IWebPageService>::Register(nullptr);
    TService<IWebServerService>::Register(nullptr);
}

// Work of a page that does not end at the server's stop holds the closing no longer than the
// bound, and nothing is freed under it; once it has ended the program closes.
TEST_F(ProgramClosingTest, TheExitWhileAWebPageOutlivesTheBoundFreesNothingAndReturnsAtTheBound)
{
    TWalkingPage page(false);
    TService<IWebPageService>::Register(&page);
    QTemporaryDir root;
    TLoopbackWebServer web(root.path(), 4000);
    ASSERT_TRUE(web.StartWebServer());
    TService<IWebServerService>::Register(&web);
    auto reply = std::async(std::launch::async, [port = web.server.Port()] {
        return AskServer(port, "GET /WALK.HTM HTTP/1.0\r\n\r\n");
    });
    ASSERT_TRUE(PumpUntil([&] { return page.walking.load(); }));
    constexpr int BoundMs = 1000;
    QElapsedTimer closing;
    closing.start();
    EXPECT_FALSE(CloseProgram(form, nullptr, QDeadlineTimer(BoundMs)));
    EXPECT_LT(closing.elapsed(), BoundMs + 1000);
    EXPECT_TRUE(PumpUntil([&] { return page.ended.load(); }));
    EXPECT_TRUE(page.alarmListAtEnd);
    reply.wait();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    TService<IWebPageService>::Register(nullptr);
    TService<IWebServerService>::Register(nullptr);
}

// The central database answers: the closing waits for the import, serving it meanwhile, and
// frees the alarm list and the export only after it has ended; the peer gets its reply.
TEST_F(ProgramClosingTest, TheExitWithAPeersImportMirroringEndsTheImportWholeWithinTheBound)
{
    SendImport();
    ASSERT_TRUE(PumpUntil([&] { return mirror.gate.Reached(); }));
    QByteArray reply;
    QObject::connect(&peer, &QTcpSocket::readyRead, [&] { reply += peer.readAll(); });
    mirror.gate.Open();
    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_LT(closing.elapsed(), ProgramClosingBoundMs);
    EXPECT_EQ(mirror.Written(), Lines);
    EXPECT_EQ(ImportedValuesStored(), Lines);
    // The reply was sent before the closing returned; the peer reads it in its next events.
    EXPECT_TRUE(PumpUntil([&] { return reply.contains("<RESULT>+"); })) << reply.toStdString();
}

// The central database is frozen: the closing gives the import its bound and no more and frees
// nothing the import still uses. Once the server answers again the import stores its values and
// ends, and the program closes.
TEST_F(ProgramClosingTest, TheExitWithAPeersImportMirroringToAFrozenServerReturnsAtTheBound)
{
    SendImport();
    ASSERT_TRUE(PumpUntil([&] { return mirror.gate.Reached(); }));
    constexpr int BoundMs = 1000;
    QElapsedTimer closing;
    closing.start();
    EXPECT_FALSE(CloseProgram(form, nullptr, QDeadlineTimer(BoundMs)));
    EXPECT_LT(closing.elapsed(), BoundMs + 1000);
    // Values are kept for the central database before the store commits them: the import stores
    // once its keeping ends.
    mirror.gate.Open();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_EQ(ImportedValuesStored(), Lines);
    EXPECT_EQ(mirror.Written(), Lines);
}

// A peer is still sending its import as the exit begins: one chunk the program has read, one it
// has not. Before its connection goes it is told, once, with the reply of an import stopped
// before it stored, and nothing is stored.
TEST_F(ProgramClosingTest, APeerStillSendingItsImportAsTheExitBeginsIsToldBeforeItsConnectionGoes)
{
    const QByteArray request = ImportRequest();
    auto& server = dynamic_cast<TCommandSocketService*>(TService<ICommandSocketService>::Get())->Server();
    bool handled = false;
    QObject::connect(&server, &TCommandServer::ChunkHandled, [&] { handled = true; });
    Send(request.left(1000));
    ASSERT_TRUE(PumpUntil([&] { return handled; }));
    Send(request.mid(1000, 1000));
    QByteArray reply;
    QObject::connect(&peer, &QTcpSocket::readyRead, [&] { reply += peer.readAll(); });
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    PumpUntil([&] { return peer.state() != QAbstractSocket::ConnectedState; });
    reply += peer.readAll();
    const QByteArray refused = "<RESULT>-" + WireBytes(LangText(8130)) + "</RESULT>";
    EXPECT_TRUE(reply.endsWith(refused)) << reply.toStdString();
    EXPECT_EQ(reply.count("<RESULT>"), 1) << reply.toStdString();
    EXPECT_EQ(ImportedValuesStored(), 0);
}

namespace {

// What a job of the test saw: its worker runs until it is asked to stop; its Stop, posted to the
// user-interface thread as every worker's end is, notes whether the workspace it works in was
// still loaded.
struct TJobRun {
    std::atomic<bool> working{false};
    std::atomic<bool> stopAsked{false};
    bool stoppedWithWorkspaceLoaded = false;
    // What the worker does as it begins, and once it was asked to stop, before it ends.
    std::function<void()> wayIn;
    std::function<void()> wayOut;
};

class TWorkingJob : public TJob {
public:
    explicit TWorkingJob(std::shared_ptr<TJobRun> run) : TJob(jkScript, true), run(std::move(run)) {}
    bool Prepare() override { return true; }
    bool Start() override
    {
        ThreadHandle = std::make_shared<TJobThread>(
            *this,
            [run = run] {
                run->working = true;
                if (run->wayIn)
                    run->wayIn();
                WaitUntil([&] { return run->stopAsked.load(); }, 30000);
                if (run->wayOut)
                    run->wayOut();
            },
            [run = run] { run->stopAsked = true; });
        return ThreadHandle->Resume();
    }
    bool Finish() override { return true; }
    void Stop(int) override
    {
        run->stoppedWithWorkspaceLoaded = WorkspaceLoaded[1];
        SetState(jsDone);
        ThreadHandle.reset();
    }

private:
    std::shared_ptr<TJobRun> run;
};

} // namespace

// A job runs in its worker as the program closes: the worker is asked to stop and has ended
// within the bound, before the workspaces it works in are freed.
TEST_F(ProgramClosingTest, TheExitWithAJobRunningStopsItsWorkerBeforeTheWorkspacesAreFreed)
{
    auto run = std::make_shared<TJobRun>();
    TJob* job = jobs.AddJob(std::make_unique<TWorkingJob>(run));
    job->SetState(jsRunning);
    ASSERT_TRUE(job->Start());
    ASSERT_TRUE(WaitUntil([&] { return run->working.load(); }));
    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_LT(closing.elapsed(), ProgramClosingBoundMs);
    EXPECT_TRUE(run->stopAsked);
    EXPECT_TRUE(run->stoppedWithWorkspaceLoaded) << "the workspace was freed under the job";
}

namespace {

// Counts the boxes that open and closes each one after closeAfterMs, so that a box nobody answers
// holds a test no longer than that.
class TBoxWatch : public QObject {
public:
    explicit TBoxWatch(int closeAfterMs) : closeAfterMs(closeAfterMs) { qApp->installEventFilter(this); }
    ~TBoxWatch() override { qApp->removeEventFilter(this); }
    int opened = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isWindow()) {
            ++opened;
            QTimer::singleShot(closeAfterMs, dialog, &QDialog::reject);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const int closeAfterMs;
};

} // namespace

// A job's worker speaks as the program closes, as a transfer or a logger link does: a message and
// a question it posted before the exit began, and a message, a self-closing message and a question
// on its way out. No box opens, so nobody's answer holds the closing; the messages reach the
// program log and each question is answered No.
TEST_F(ProgramClosingTest, AWorkersMessagesAndQuestionsWhileTheExitWaitsOpenNoBoxAndHoldNothing)
{
    TProgramBoxes boxes;
    const TBoxWatch watch(3000);
    auto run = std::make_shared<TJobRun>();
    std::atomic<bool> asking{false};
    std::atomic<int> answers{0};
    std::atomic<int> yes{0};
    const auto ask = [&](const char* text) {
        yes += AskQuestion(QLatin1String(text)) ? 1 : 0;
        ++answers;
    };
    run->wayIn = [&] {
        ShowMessage(QStringLiteral("the link is slow"));
        asking = true;
        ask("Wait for the link?");
    };
    run->wayOut = [&] {
        ShowMessage(QStringLiteral("the link broke"));
        ShowSelfClosingMessage(QStringLiteral("Transfer"), QStringLiteral("the file is unreadable"), 5);
        ask("Try the link again?");
    };
    TJob* job = jobs.AddJob(std::make_unique<TWorkingJob>(run));
    job->SetState(jsRunning);
    ASSERT_TRUE(job->Start());
    ASSERT_TRUE(WaitUntil([&] { return asking.load(); }));
    QElapsedTimer closing;
    closing.start();
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    EXPECT_LT(closing.elapsed(), 2000);
    EXPECT_EQ(watch.opened, 0);
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(yes, 0);
    const QString log = boxes.Lines().join('\n');
    for (const char* said : {"the link is slow", "Wait for the link?", "the link broke",
                             "Transfer: the file is unreadable", "Try the link again?"})
        EXPECT_TRUE(log.contains(QLatin1String(said))) << said << " not logged:\n" << log.toStdString();
}

// The exit drill: a program hands values to the central database's worker while the database is
// frozen, closes, and the database answers again just before the closing's bound ends, so the
// worker is inside the database's client libraries as the process ends. Every end is a clean one.
TEST(ProgramEndDrill, AProgramWhoseCentralDatabaseWorkerIsGivenUpEndsCleanlyEveryTime)
{
    REQUIRE_PG_TEST_SERVER(server);
    QTemporaryDir folder;
    {
        QFile settings(folder.filePath(QStringLiteral("ORACLE.TXT")));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(("ENABLED=-1\r\nDATABASENAME=" + server->DataSource + "\r\nUSERNAME=" + server->User +
                        "\r\nPASSWORD=" + server->Password +
                        "\r\nTABLENAME=Rohwerte\r\nFN_TIMESTAMP=Zeit\r\nFN_STATIONID=MS\r\nFN_SENSORID=SS\r\n"
                        "FN_VALUE=Wert\r\nFN_ATTRIBUTE=Flags\r\n")
                           .toLatin1());
    }
    constexpr int Trials = 80;
    constexpr int BoundMs = 250;
    QStringList ends;
    for (int trial = 0; trial < Trials; ++trial) {
        std::optional<TFrozenServer> frozen(std::in_place, *server);
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(BuiltProgramPath(QStringLiteral("vantor_exit_drill")),
                      {folder.path(), QString::number(BoundMs)});
        ASSERT_TRUE(program.waitForStarted(10000));
        QByteArray said;
        while (!said.contains("handed") && program.waitForReadyRead(20000))
            said += program.readAllStandardOutput();
        ASSERT_TRUE(said.contains("handed")) << trial;
        program.write("close\n");
        // The database answers again over the bound's last 80 ms, a moment further each trial.
        std::this_thread::sleep_for(std::chrono::milliseconds(BoundMs - 80 + (trial * 7) % 80));
        frozen.reset();
        ASSERT_TRUE(program.waitForFinished(20000)) << trial;
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0)
            ends << QStringLiteral("trial %1: %2 %3")
                        .arg(trial)
                        .arg(program.exitStatus() == QProcess::NormalExit ? "exit code" : "signal")
                        .arg(program.exitCode());
    }
    EXPECT_TRUE(ends.isEmpty()) << ends.join('\n').toStdString();
}
