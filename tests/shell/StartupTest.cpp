/*
 * Checks how the program starts and closes: the lock against a second instance, command line
 * parsing, the folders and parameter lists made at the start, the order of service calls, settings
 * kept between runs, language choice and error reporting. Tests on the StartupTest fixture run
 * with one temporary folder as program folder and another for settings, since the code under test
 * works on global state. Where services matter, a TServiceLog stands behind their interfaces: its
 * flags decide the answers, its list shows what was called. A whole run goes through RunMainBlock,
 * RunShowHandler, MayCloseMainWindow and RunDestroyHandler, in that order.
 */
#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/PrintSetup.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/settings/Registry.h"
#include "platform/table/Table.h"
#include "shell/AlarmList.h"
#include "shell/Heartbeat.h"
#include "shell/ProgramLanguage.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// Records every service call in order.
struct TServiceLog : IJobSchedulerService,
                     IWebServerService,
                     IPluginService,
                     ICommPathService,
                     ICommandSocketService,
                     ISondeService,
                     IMessageQueueService,
                     IGraphWindowService {
    // One list for all eight interfaces, so a test can compare the order of calls across different
    // services. Methods that only answer or do nothing, such as AllJobsIdle and Tick, leave no
    // entry, which keeps the exact lists in the tests short.
    QStringList calls;
    bool webStarts = true;
    bool idle = true;
    bool startsHeld = false;
    bool graphsClose = true;
    void LoadJobs() override { calls << "LoadJobs"; }
    // Kept as a state and not as a call: a test has to read it in the middle of
    // MayCloseMainWindow, while the close question is being asked.
    void HoldJobStarts(bool hold) override { startsHeld = hold; }
    void Tick() override {}
    bool AllJobsIdle() override { return idle; }
    void Shutdown() override { calls << "JobsShutdown"; }
    void RunRawDataConversion(int, bool) override {}
    bool StartWebServer() override
    {
        calls << "StartWebServer";
        return webStarts;
    }
    void StopWebServer() override { calls << "StopWebServer"; }
    void BuildPluginMenus() override { calls << "BuildPluginMenus"; }
    void RunStartupPlugins() override { calls << "RunStartupPlugins"; }
    void ApplyCommPathUpdate() override { calls << "ApplyCommPathUpdate"; }
    bool OpenServer(int port) override
    {
        // The port becomes part of the entry, so the comparison with "OpenServer 5617" checks the
        // number as well as the call.
        calls << QStringLiteral("OpenServer %1").arg(port);
        return false;  // a port in use is ignored
    }
    void CloseServer() override { calls << "CloseServer"; }
    bool OpenAliveQuery(const QString&, int) override { return true; }
    bool CloseAliveQuery() override { return true; }
    void RunAliveScript(const QString&, int) override {}
    void PrepareSondeMenus() override { calls << "PrepareSondeMenus"; }
    void ResetMessageProcessFlags(const QString& id) override { calls << "ResetMessageProcessFlags " + id; }
    void CheckPendingMessages(const QString&, bool&, bool&) override {}
    void SendQueuedMessages(const QString&, int) override {}
    void QueueMessageForRecipient(int, const QString&, const QString&) override {}
    bool CloseAllGraphWindows() override
    {
        calls << "CloseAllGraphWindows";
        return graphsClose;
    }

    // The services are registered as plain pointers to this object, so it has to outlive every
    // call made through them.
    void RegisterAll()
    {
        TService<IJobSchedulerService>::Register(this);
        TService<IWebServerService>::Register(this);
        TService<IPluginService>::Register(this);
        TService<ICommPathService>::Register(this);
        TService<ICommandSocketService>::Register(this);
        TService<ISondeService>::Register(this);
        TService<IMessageQueueService>::Register(this);
        TService<IGraphWindowService>::Register(this);
    }
    // Static because TearDown calls it when the test's own TServiceLog, a local of the test body,
    // is already gone.
    static void UnregisterAll()
    {
        TService<IJobSchedulerService>::Register(nullptr);
        TService<IWebServerService>::Register(nullptr);
        TService<IPluginService>::Register(nullptr);
        TService<ICommPathService>::Register(nullptr);
        TService<ICommandSocketService>::Register(nullptr);
        TService<ISondeService>::Register(nullptr);
        TService<IMessageQueueService>::Register(nullptr);
        TService<IGraphWindowService>::Register(nullptr);
    }
};

class StartupTest : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so none of them sees options or files of the one
    // before. The fixed installation id turns up again in the expected entry
    // "ResetMessageProcessFlags HOST1".
    void SetUp() override
    {
        SetProgramDir(home.path());
        SetSettingsFolder(settings.path());
        ProgramOptions = TProgramOptions();
        InstallationId = QStringLiteral("HOST1");
    }
    // Also runs when an ASSERT has left the test body early, so the globals are put back here and
    // not at the end of each test.
    void TearDown() override
    {
        TServiceLog::UnregisterAll();
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
        for (auto& path : WorkspacePaths)
            path.clear();
    }
    QTemporaryDir home;
    QTemporaryDir settings;
};

}  // namespace

TEST(SingleInstance, SecondStartIsRefusedAndACrashedInstanceNeverBlocks)
{
    QTemporaryDir runtime;
    // Holds the lock until the end of the test, so the child process below meets a living owner.
    TSingleInstanceGuard first(runtime.path());
    ASSERT_TRUE(first.TryAcquire());
    // Another process while this one runs: refused.
    EXPECT_EQ(InChildProcess([&] { return TSingleInstanceGuard(runtime.path()).TryAcquire() ? 0 : 3; }), 3);

    // A second folder, because the lock in the first one is still held by this process.
    QTemporaryDir other;
    // A process that takes the lock and dies without releasing it leaves a stale lock behind.
    EXPECT_EQ(InChildProcess([&] {
                  // Created with new and never deleted, so no destructor runs and the lock file
                  // stays behind when the child ends.
                  auto* crashed = new TSingleInstanceGuard(other.path());
                  return crashed->TryAcquire() ? 0 : 1;  // never released: the process just ends
              }),
              0);
    // Without this check the last step could pass just because there was no stale lock to
    // overcome.
    EXPECT_TRUE(QFileInfo::exists(other.path() + QStringLiteral("/V3EXISTSMUTEX.lock")));
    TSingleInstanceGuard next(other.path());
    EXPECT_TRUE(next.TryAcquire());
}

TEST(CommandLine, NetDirParameter)
{
    struct TCase {
        QStringList arguments;
        std::optional<QString> netDir;
    };
    // The keyword matches in either case, with "=" or ":" after it; single quotes around the
    // folder are dropped, and --home with its folder does not get in the way. Two NETDIR
    // parameters cancel each other: /a and /b give no folder at all, not the first or the last.
    const std::vector<TCase> cases{
        {{"vantor3", "NETDIR=/srv/net"}, QStringLiteral("/srv/net")},
        {{"vantor3", "netdir:/srv/Net Dir"}, QStringLiteral("/srv/Net Dir")},
        {{"vantor3", "NETDIR='/srv/net dir'"}, QStringLiteral("/srv/net dir")},
        {{"vantor3", "--home", "/tmp/h", "NETDIR=/srv/net"}, QStringLiteral("/srv/net")},
        {{"vantor3", "NETDIR=/a", "NETDIR=/b"}, std::nullopt},
        {{"vantor3", "NETDIR/a"}, std::nullopt},
        {{"vantor3"}, std::nullopt},
        {{"vantor3", "--home", "/tmp/h"}, std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseNetDirParameter(ProgramParameters(c.arguments)), c.netDir) << c.arguments.join(' ').toStdString();
    // An overlong folder is cut, not refused: of 2000 characters 1000 remain.
    EXPECT_EQ(ParseNetDirParameter({QStringLiteral("NETDIR=") + QString(2000, QLatin1Char('x'))})->size(), 1000);
}

TEST(SondeParameters, KeyListSkipsLinesWithoutAPositiveNumber)
{
    const QStringList lines{"1=Temperature;Temp;degC;0;40", "0=Zero;Z;u;0;1", "x=Bad;B;u;0;1",
                            "12=Dissolved oxygen;odo;mg/l;0;20", "no equals sign", "3=Short"};
    EXPECT_EQ(BuildSondeParamKeyList(lines),
              (QStringList{"TEMP:DEGC=1", "ODO:MG/L=12", ":=3"}));
}

TEST_F(StartupTest, MainBlockMakesTheProgramFolders)
{
    // The name is spelt in another case here than in the encoding test below, and both spellings
    // have to be found, even on a file system that tells them apart.
    QFile params(home.filePath(QStringLiteral("qvparams.TXT")));
    ASSERT_TRUE(params.open(QIODevice::WriteOnly));
    params.write("1=Temperature;Temp;degC;0;40\n2=Depth;Dep;m;0;100\n");
    params.close();
    RunMainBlock();
    for (const char* folder : {"Data", "Monitoring", "Images", "Help", "LogFiles"})
        EXPECT_TRUE(QFileInfo(home.filePath(QLatin1String(folder))).isDir()) << folder;
    // With default options the data folder is the program folder itself.
    EXPECT_EQ(ProgramDataDir, ProgramDir());
    EXPECT_TRUE(UseDefaultSessionOnly);
    EXPECT_EQ(SondeParamList.size(), 2);
    EXPECT_EQ(SondeParamKeyList, (QStringList{"TEMP:DEGC=1", "DEP:M=2"}));
}

TEST_F(StartupTest, SondeParameterFileIsReadAsUtf8OrWindows1252)
{
    // Both cases hold the same two units, a degree sign and a per mille sign, once as UTF-8 and
    // once as single bytes. A lone B0 is not valid UTF-8, which forces the second reading; 89 is
    // the per mille sign in Windows-1252 but a control character in Latin-1, so it tells those two
    // apart. The literals are split before "C" because a hex escape would otherwise take the C as
    // another digit.
    const std::pair<QByteArray, QStringList> cases[] = {
        {"1=Temperature;Temp;\xC2\xB0" "C;0;40\r\n2=Salinity;Sal;\xE2\x80\xB0;0;40\r\n",
         {QStringLiteral("TEMP:\u00B0C=1"), QStringLiteral("SAL:\u2030=2")}},
        {"1=Temperature;Temp;\xB0" "C;0;40\r\n2=Salinity;Sal;\x89;0;40\r\n",
         {QStringLiteral("TEMP:\u00B0C=1"), QStringLiteral("SAL:\u2030=2")}},
    };
    for (const auto& [bytes, keys] : cases) {
        QFile params(home.filePath(QStringLiteral("QVParams.txt")));
        ASSERT_TRUE(params.open(QIODevice::WriteOnly | QIODevice::Truncate));
        params.write(bytes);
        params.close();
        LoadSondeParamLists();
        // Still 2 after the second round: loading replaces the lists and does not add to them.
        EXPECT_EQ(SondeParamList.size(), 2);
        EXPECT_EQ(SondeParamKeyList, keys) << bytes.toStdString();
    }
}

TEST_F(StartupTest, StartCallsTheRegisteredServicesInOrder)
{
    TServiceLog services;
    services.RegisterAll();
    ProgramOptions.Web_Server = true;
    // A web server that fails must not stop the start: the calls after StartWebServer still
    // follow, and the failure ends up as the single alarm, not as a message box.
    services.webStarts = false;
    TMessageCapture messages;
    RunMainBlock();
    TStationTree tree;
    TAlarmList alarms(ProgramDataDir);
    THeartbeat heartbeat;
    ASSERT_TRUE(RunShowHandler({}, &tree, alarms, heartbeat));
    EXPECT_EQ(services.calls,
              (QStringList{"ResetMessageProcessFlags HOST1", "BuildPluginMenus", "ApplyCommPathUpdate", "LoadJobs",
                           "StartWebServer", "RunStartupPlugins", "OpenServer 5617", "PrepareSondeMenus"}));
    EXPECT_TRUE(heartbeat.Active());
    EXPECT_EQ(heartbeat.Interval(), FirstHeartbeatInterval);
    // Tables, shared folder, plugin folders and web folder have to exist once the start is
    // through, though the home folder was empty before RunMainBlock.
    for (const char* file : {"WS_DATEI.DB", "NEWALARM.DB", "OLDALARM.DB", "empty.htm", "V3SHARED/V3MSGOUT.DB",
                             "Plugins/Startup", "Plugins/Export", "INetPub"})
        EXPECT_TRUE(QFileInfo::exists(home.filePath(QLatin1String(file)))) << file;
    ASSERT_EQ(alarms.Count(), 1);
    EXPECT_EQ(alarms.Entries().front().Message, QStringLiteral("Web Server cannot be started!"));
    EXPECT_TRUE(messages.Messages().isEmpty());

    // Emptied so that the list compared at the end holds the calls of the close alone.
    services.calls.clear();
    services.idle = false;
    // The question would be answered with yes, so the refusal comes from the busy jobs, and the
    // user is told so in one message.
    EXPECT_FALSE(MayCloseMainWindow([] { return true; }));
    ASSERT_EQ(messages.Messages().size(), 1);
    services.idle = true;
    // Jobs are idle now and the user says no. Neither refused attempt may reach the graph windows:
    // CloseAllGraphWindows stands only once in the final list, from the accepted close on the next
    // line.
    EXPECT_FALSE(MayCloseMainWindow([] { return false; }));
    EXPECT_TRUE(MayCloseMainWindow([] { return true; }));
    // Stops the heartbeat and then shows the order of the end: command socket, web server, jobs
    // last.
    RunDestroyHandler(&tree, heartbeat);
    EXPECT_FALSE(heartbeat.Active());
    EXPECT_EQ(services.calls,
              (QStringList{"CloseAllGraphWindows", "CloseServer", "StopWebServer", "JobsShutdown"}));
}

// The heartbeat goes on ticking while the close question is open: no job may start then, nor
// once the answer lets the program close; a cancelled close, or a graph window that keeps its
// changes, lets jobs start again and keeps the main window.
TEST_F(StartupTest, NoJobStartsWhileTheCloseQuestionIsOpenAndAGraphWindowThatRefusesStopsTheClose)
{
    TServiceLog services;
    services.RegisterAll();
    TMessageCapture messages;
    bool heldWhileAsked = false;
    // Builds the question callback for a given answer. The answer is captured by value because it
    // is a parameter of ask and gone when the callback runs; the other variables are references to
    // locals of the test.
    const auto ask = [&](bool answer) {
        return [&, answer] {
            heldWhileAsked = services.startsHeld;
            return answer;
        };
    };
    EXPECT_FALSE(MayCloseMainWindow(ask(false)));
    EXPECT_TRUE(heldWhileAsked);
    EXPECT_FALSE(services.startsHeld);

    services.graphsClose = false;
    // Reset, or the true left by the first round would hide a missing hold in this one.
    heldWhileAsked = false;
    EXPECT_FALSE(MayCloseMainWindow(ask(true)));
    EXPECT_TRUE(heldWhileAsked);
    EXPECT_FALSE(services.startsHeld);

    services.graphsClose = true;
    EXPECT_TRUE(MayCloseMainWindow(ask(true)));
    // After an accepted close the hold stays on, so no job can begin between the answer and the
    // end of the program.
    EXPECT_TRUE(services.startsHeld);
}

// The orientation of File > Printer setup is kept at the exit, portrait too, and holds at the next start.
TEST_F(StartupTest, ThePrinterOrientationIsStoredAtExitAndReadBackAtTheNextStart)
{
    // Opens the key without creating it and gives nullopt when key or value is missing. As nullopt
    // equals no number, the checks below also prove that something was written.
    const auto storedOrientation = [] {
        TRegistry user(TRegRoot::CurrentUser);
        return user.OpenKey(SettingsRootKey + QStringLiteral("\\Print"), false) ? user.ReadInteger(QStringLiteral("Orientation"))
                                                                                  : std::nullopt;
    };
    const auto accept = [] { return true; };
    ASSERT_TRUE(MayCloseMainWindow(accept));
    EXPECT_EQ(storedOrientation(), 1) << "a fresh installation's printer prints portrait";

    SetPrintSetupOrientation(QPageLayout::Landscape);  // what the set-up dialog's OK does
    ASSERT_TRUE(MayCloseMainWindow(accept));
    EXPECT_EQ(storedOrientation(), 0);

    // Imitates a new start: options back to their defaults, then the stored ones loaded over them.
    ProgramOptions = TProgramOptions();
    LoadSettings();
    EXPECT_EQ(PrintSetupOrientation(), QPageLayout::Landscape);
    // Portrait has to be written over the stored landscape, 1 in place of 0; leaving it out as a
    // default would bring landscape back.
    SetPrintSetupOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(MayCloseMainWindow(accept));
    EXPECT_EQ(storedOrientation(), 1);
}

TEST_F(StartupTest, WithoutServicesTheStartStillCompletesAndAMissingNetDirIsListed)
{
    RunMainBlock();
    TStationTree tree;
    TAlarmList alarms(ProgramDataDir);
    TService<IAlarmListService>::Register(&alarms);
    THeartbeat heartbeat;
    // Kept in a variable and checked only after the list is unregistered: a failing ASSERT returns
    // at once and would leave the service pointing at a dead local.
    const bool started = RunShowHandler({QStringLiteral("NETDIR=/nonexistent/netdir")}, &tree, alarms, heartbeat);
    TService<IAlarmListService>::Register(nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(alarms.Count(), 1);
    EXPECT_EQ(alarms.Entries().front().Message, QStringLiteral("NET DIR /nonexistent/netdir not available!"));
    EXPECT_EQ(alarms.Entries().front().Id, 0);
    RunDestroyHandler(&tree, heartbeat);
}

TEST_F(StartupTest, AnUnreadableWorkspaceListEndsTheStart)
{
    // Has to come first, as it prepares the program folders; the broken table is then in place
    // before RunShowHandler opens the workspace list.
    RunMainBlock();
    QFile broken(home.filePath(QStringLiteral("WS_DATEI.DB")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("this is not a table");
    broken.close();
    TMessageCapture messages;
    // Opening a table is retried with a pause in between; an empty pause keeps the test from
    // waiting. It is set back right after the start.
    SetOpenRetryPause([](int) {});
    TStationTree tree;
    TAlarmList alarms(ProgramDataDir);
    THeartbeat heartbeat;
    EXPECT_FALSE(RunShowHandler({}, &tree, alarms, heartbeat));
    SetOpenRetryPause({});
    EXPECT_FALSE(messages.Messages().isEmpty());
    // The start gave up before the heartbeat was set going, so no RunDestroyHandler is needed
    // here.
    EXPECT_FALSE(heartbeat.Active());
}

TEST(CommandLine, OptionsHelpVersionAndErrors)
{
    using TAction = TCommandLine::TAction;
    // Help and version win over errors: "--bogus --version" shows the version, while "--bogus"
    // alone is an error. "--home --version" does not take the option as a folder name, and an
    // empty folder counts as none. The error text is compared only where an error is expected.
    struct TCase {
        QStringList arguments;
        TAction action;
        const char* error;
    } cases[] = {
        {{"vantor3"}, TAction::Run, ""},
        {{"vantor3", "NETDIR=/net", "--home", "/data/v3"}, TAction::Run, ""},
        {{"vantor3", "--help"}, TAction::Help, ""},
        {{"vantor3", "-h", "--version"}, TAction::Help, ""},
        {{"vantor3", "--bogus", "--version"}, TAction::Version, ""},
        {{"vantor3", "--bogus"}, TAction::Error, "unknown option --bogus"},
        {{"vantor3", "-"}, TAction::Error, "unknown option -"},
        {{"vantor3", "--home"}, TAction::Error, "option --home needs a folder"},
        {{"vantor3", "--home", "--version"}, TAction::Version, ""},
        {{"vantor3", "--home", ""}, TAction::Error, "option --home needs a folder"},
    };
    for (const TCase& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.arguments);
        EXPECT_EQ(parsed.Action, c.action) << c.arguments.join(' ').toStdString();
        if (c.action == TAction::Error) {
            EXPECT_EQ(parsed.Error, QLatin1String(c.error));
        }
    }
    EXPECT_TRUE(CommandLineUsage().contains(QLatin1String("--home FOLDER")));
}

TEST(ProgramFolder, CreatedWhenMissingAndRefusedWithItsReason)
{
    const int previous = LanguageOffset();
    // The reasons below are compared as English texts, so the language is fixed here and put back
    // at the end.
    SetLanguageOffset(EnglishOffset);
    QTemporaryDir scratch;
    const QString missing = scratch.filePath(QStringLiteral("a/b"));
    TProgramFolderState state = PrepareProgramFolder(missing);
    EXPECT_TRUE(state.Created);
    EXPECT_TRUE(state.Problem.isEmpty());
    EXPECT_TRUE(QFileInfo(missing).isDir());
    // Hidden entries count too: testing the folder must leave nothing behind in it.
    EXPECT_EQ(QDir(missing).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    state = PrepareProgramFolder(missing);
    EXPECT_FALSE(state.Created);
    EXPECT_TRUE(state.Problem.isEmpty());

    const QString file = scratch.filePath(QStringLiteral("file"));
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_EQ(PrepareProgramFolder(file).Problem, QStringLiteral("A file of that name is in its place."));
    // Only the beginning is compared, since the reason in the brackets is not fixed by this test.
    EXPECT_TRUE(
        PrepareProgramFolder(file + QStringLiteral("/sub")).Problem.startsWith("It cannot be created ("));
    SetLanguageOffset(previous);
}

TEST(UncaughtError, IsLoggedAndShown)
{
    const int previous = LanguageOffset();
    SetLanguageOffset(EnglishOffset);
    TMessageCapture messages;
    QStringList log;
    // The sink writes to a local list, so the previous one is put back before that list goes out
    // of scope.
    const TProgramLogSink previousLog = SetProgramLogSink([&](const QString& line) { log << line; });
    ReportUncaughtError(std::make_exception_ptr(std::runtime_error("disk on fire")));
    // A thrown int carries no text, so "unknown error" takes its place.
    ReportUncaughtError(std::make_exception_ptr(42));
    SetProgramLogSink(previousLog);
    SetLanguageOffset(previous);
    EXPECT_EQ(messages.Messages(),
              QStringList({QStringLiteral("An unexpected error occurred: disk on fire"),
                           QStringLiteral("An unexpected error occurred: unknown error")}));
    EXPECT_EQ(log.size(), 2);
    EXPECT_TRUE(log.value(0).contains(QLatin1String("disk on fire")));
}

TEST(ProgramLanguage, FirstStartFollowsTheSystemAndAStoredSettingWins)
{
    // A stored language beats the system's. Without one, German, French and Spanish systems get
    // their own language and others, here Italian and C, get English. A stored number that is no
    // known language, 12345, gives German even on a French system.
    struct TCase {
        std::optional<int> stored;
        QLocale::Language system;
        int expected;
    } cases[] = {
        {std::nullopt, QLocale::German, GermanOffset},   {std::nullopt, QLocale::French, FrenchOffset},
        {std::nullopt, QLocale::Spanish, SpanishOffset}, {std::nullopt, QLocale::Italian, EnglishOffset},
        {std::nullopt, QLocale::C, EnglishOffset},       {GermanOffset, QLocale::French, GermanOffset},
        {EnglishOffset, QLocale::German, EnglishOffset}, {SpanishOffset, QLocale::C, SpanishOffset},
        {12345, QLocale::French, GermanOffset},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(StartLanguageOffset(c.stored, QLocale(c.system)), c.expected)
            << c.stored.value_or(-1) << " " << QLocale::languageToString(c.system).toStdString();
}

TEST(ProgramLanguage, QtTextsFollowTheProgramLanguage)
{
    const int previous = LanguageOffset();
    // A context of Qt's own texts, so the checks show that Qt's translations are switched along
    // with the program's.
    const char* const context = "QPlatformTheme";
    EXPECT_TRUE(SetProgramLanguage(GermanOffset));
    EXPECT_EQ(LanguageOffset(), GermanOffset);
    EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("Abbrechen"));
    EXPECT_TRUE(SetProgramLanguage(FrenchOffset));
    EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("Annuler"));
    EXPECT_TRUE(SetProgramLanguage(SpanishOffset));
    EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("Cancelar"));
    // English is the source text itself; getting it back shows that the Spanish translation was
    // taken out again.
    EXPECT_TRUE(SetProgramLanguage(EnglishOffset));
    EXPECT_EQ(QCoreApplication::translate(context, "Cancel"), QStringLiteral("Cancel"));
    SetProgramLanguage(previous);
}

TEST_F(StartupTest, RightsFollowTheAccountOfTheProcessNotTheUserVariable)
{
    const passwd* account = getpwuid(geteuid());
    ASSERT_NE(account, nullptr);
    // Copied at once, because getpwuid returns storage that a later call may overwrite.
    const QString name = QString::fromLocal8Bit(account->pw_name).toUpper();
    const QByteArray before = qgetenv("USER");
    // The name in USER is first a false one and then missing; the account name, in capitals, must
    // come out both times.
    for (const char* user : {"bob", ""}) {
        if (*user)
            qputenv("USER", user);
        else
            qunsetenv("USER");
        TStoredWindowBounds bounds;
        RunCreateHandler(bounds);
        EXPECT_EQ(CurrentUserName, name) << user;
        EXPECT_TRUE(GetUserKey().startsWith("<USER>" + name + "</USER>")) << user;
    }
    qputenv("USER", before);
}
