/*
 * Takes the program from its command line through start-up to its orderly end. The command line
 * and the program folder are handled first; then RunMainBlock, RunCreateHandler and RunShowHandler
 * run in this order, each relying on globals the one before has set, such as ProgramDataDir,
 * InstallationId and ProgramOptions. MayCloseMainWindow decides whether the program may end, and
 * RunDestroyHandler then takes the running parts down. Other subsystems are reached through
 * TService, which gives null for one that is not registered, so each use is guarded.
 */
#include "shell/Startup.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProcessUser.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/Services.h"
#include "core/base/PrintSetup.h"
#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "shell/AlarmList.h"
#include "shell/Heartbeat.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"

#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <filesystem>

namespace {

// Numbers of language texts, looked up with LangText, or with LangText1 where the text takes a
// reason (7152 and 7154).
constexpr int JobsStillRunningText = 727;
constexpr int FolderIsAFileText = 7151, FolderNotCreatedText = 7152, FolderNotWritableText = 7153;
constexpr int UnexpectedErrorText = 7154;
constexpr int MaxNetDirLength = 1000;

QString ProgramPath(const QString& name)
{
    return ProgramDir() + QLatin1Char('/') + name;
}

// mkpath also makes missing parents and accepts folders that already exist, so this can run at
// each start; a failure is not reported here.
void CreateFolders(const QString& parent, const QStringList& names)
{
    for (const QString& name : names)
        QDir().mkpath(parent + QLatin1Char('/') + name);
}

// Runs one step of a service; an exception from it is logged and the start goes on.
template <class Step>
void RunServiceStep(const char* what, Step step)
{
    // Only exceptions derived from std::exception stop here; anything else thrown by the step
    // passes on to the caller.
    try {
        step();
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Start-up: %1 failed: %2").arg(QLatin1String(what), QString::fromUtf8(error.what())));
    }
}

// Each table is created only when its file is missing, so stored groups, addresses and queued
// messages survive a restart.
void CreateMessageTables(const QString& folder)
{
    if (!StoredFileExists(folder, QStringLiteral("V3ADGRPS.DB")))
        CreateAddressGroupTable(folder);
    if (!StoredFileExists(folder, QStringLiteral("V3MSGADR.DB")))
        CreateAddressBookTable(folder);
    if (!StoredFileExists(folder, QStringLiteral("V3MSGOUT.DB")))
        CreateMessageQueueTable(folder);
}

// Chooses between message tables in the program folder and shared ones below the network control
// folder. RunShowHandler must have set NetworkControlDir, and RunCreateHandler InstallationId,
// before this runs.
void PrepareMessageTables()
{
    IMessageQueueService* queue = TService<IMessageQueueService>::Get();
    if (UseLocalMessageTables) {
        LocalMessageDir = ProgramPath(QStringLiteral("Messages"));
        QDir().mkpath(LocalMessageDir);
        CreateMessageTables(LocalMessageDir);
        if (queue)
            queue->ResetMessageProcessFlags(QString());
        return;
    }
    const QString netDir = NetworkControlDir;
    // The network folder itself is never created here: when it is missing, the disconnect is
    // signalled, SharedMessageDir stays as it was and no tables are made.
    if (netDir.isEmpty() || !QFileInfo(netDir).isDir()) {
        SignalNetDirDisconnect(netDir);
        return;
    }
    // cleanPath drops doubled slashes: with "/net/" the joined "/net//V3SHARED" becomes
    // "/net/V3SHARED".
    SharedMessageDir = QDir::cleanPath(netDir + QStringLiteral("/V3SHARED"));
    QDir().mkpath(SharedMessageDir);
    CreateMessageTables(SharedMessageDir);
    if (queue)
        queue->ResetMessageProcessFlags(InstallationId);
}

void PreparePluginFolders()
{
    // The full set of sub-folders is made only together with a new Plugins folder, so one the user
    // deletes later, such as Graph, stays deleted. Import and Export are ensured at every start.
    const QString plugins = ProgramPath(QStringLiteral("Plugins"));
    if (!QFileInfo(plugins).isDir() && QDir().mkpath(plugins))
        CreateFolders(plugins, {QStringLiteral("Workspace"), QStringLiteral("Region"), QStringLiteral("Station"),
                                QStringLiteral("Sensor"), QStringLiteral("Graph"), QStringLiteral("Import"),
                                QStringLiteral("Startup")});
    CreateFolders(plugins, {QStringLiteral("Import"), QStringLiteral("Export")});
    // Asked again because mkpath may have failed; without the folder no menus are built.
    if (QFileInfo(plugins).isDir())
        if (IPluginService* service = TService<IPluginService>::Get())
            RunServiceStep("plug-in menus", [service] { service->BuildPluginMenus(); });
}

}  // namespace

// ---- Single instance

QString RuntimeFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

// The lock is built from path, so path must stay declared before lock in the class: members are
// initialized in the order of their declaration.
TSingleInstanceGuard::TSingleInstanceGuard(const QString& folder)
    : path((folder.isEmpty() ? RuntimeFolder() : folder) + QStringLiteral("/V3EXISTSMUTEX.lock")), lock(path)
{
    // Never stale by age: only a lock whose process is gone is taken over.
    lock.setStaleLockTime(0);
}

// The folder is made first because QLockFile does not create it. A timeout of 0 gives the answer
// at once instead of waiting for the other instance. The lock is released when the guard is
// destroyed, so the guard must live as long as the program runs.
bool TSingleInstanceGuard::TryAcquire()
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return lock.tryLock(0);
}

// ---- Command line

QStringList ProgramParameters(const QStringList& arguments)
{
    // For "vantor3 --home /opt/v NETDIR=/n", mid(1) drops the program name and two entries go from
    // index 0, which leaves just "NETDIR=/n", the single parameter ParseNetDirParameter insists
    // on. When --home is the last argument, the min removes only that one.
    QStringList parameters = arguments.mid(1);
    const qsizetype home = parameters.indexOf(QStringLiteral("--home"));
    if (home >= 0)
        parameters.remove(home, std::min<qsizetype>(2, parameters.size() - home));
    return parameters;
}

// Reads all arguments before deciding, so a help or version option counts even after a mistake.
// Only the first mistake is kept in Error.
TCommandLine ParseCommandLine(const QStringList& arguments)
{
    using TAction = TCommandLine::TAction;
    TCommandLine result;
    bool help = false, version = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
            help = true;
        } else if (argument == QLatin1String("--version")) {
            version = true;
        } else if (argument == QLatin1String("--home")) {
            // A following argument that begins with "-" is not taken as the folder and is read as
            // an option in the next round: "--home --version" notes the error, then still shows
            // the version.
            if (i + 1 < arguments.size() && !arguments[i + 1].isEmpty() && !arguments[i + 1].startsWith('-'))
                ++i;
            else if (result.Error.isEmpty())
                result.Error = QStringLiteral("option --home needs a folder");
        } else if (argument.startsWith(QLatin1Char('-')) && result.Error.isEmpty()) {
            result.Error = QStringLiteral("unknown option %1").arg(argument);
        }
    }
    // The order gives the precedence: help, version, error. Error may therefore hold a text
    // although Action is Help or Version.
    if (help)
        result.Action = TAction::Help;
    else if (version)
        result.Action = TAction::Version;
    else if (!result.Error.isEmpty())
        result.Action = TAction::Error;
    return result;
}

QString CommandLineUsage()
{
    return QStringLiteral("Usage: vantor3 [--home FOLDER] [NETDIR=FOLDER]\n"
                          "  --home FOLDER   the program folder (created when missing)\n"
                          "  NETDIR=FOLDER   the network control folder of the database\n"
                          "  -h, --help      show this help and end\n"
                          "  --version       show the version and end\n");
}

std::optional<QString> ParseNetDirParameter(const QStringList& parameters)
{
    // Two or more parameters give none, even if one of them is a valid NETDIR.
    if (parameters.size() != 1)
        return std::nullopt;
    QString parameter = parameters.first();
    // Example: "'netdir:/srv/Net'" loses its quotes to blanks and is trimmed to "netdir:/srv/Net";
    // the upper-cased prefix "NETDIR:" matches, and the 7 characters are cut off, leaving
    // "/srv/Net". A bare "NETDIR=" gives an empty folder, which is not the same as none.
    parameter.replace(QLatin1Char('\''), QLatin1Char(' '));
    parameter = parameter.trimmed();
    const QString prefix = parameter.left(7).toUpper();
    if (prefix != QLatin1String("NETDIR=") && prefix != QLatin1String("NETDIR:"))
        return std::nullopt;
    // Folder names keep their case and lose surrounding blanks: this file system tells case
    // apart, and a leading blank would name another folder.
    return parameter.mid(7, MaxNetDirLength).trimmed();
}

// ---- Sonde parameters

QStringList BuildSondeParamKeyList(const QStringList& lines)
{
    // Example: "12=Air temperature;temp;hPa;0;50" splits at the first "=" into number 12 and the
    // fields; fields 1 and 2 give "TEMP:HPA=12". Lines without "=" or without a positive number
    // are skipped.
    QStringList keys;
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        bool ok = false;
        const int number = line.left(equals).trimmed().toInt(&ok);
        if (!ok || number <= 0)
            continue;
        const QStringList fields = line.mid(equals + 1).split(QLatin1Char(';'));
        // value() gives an empty text for a missing field, so a short line still yields a key
        // instead of an index error.
        const QString shortName = fields.value(1);
        const QString unit = fields.value(2);
        keys << shortName.toUpper() + QLatin1Char(':') + unit.toUpper() + QLatin1Char('=') + QString::number(number);
    }
    return keys;
}

void LoadSondeParamLists()
{
    // Both lists are emptied first, so a missing file leaves no entries from an earlier load.
    SondeParamList.clear();
    SondeParamKeyList.clear();
    const QString file = FindFileCaseInsensitive(ProgramDir(), QStringLiteral("QVParams.txt"));
    if (file.isEmpty())
        return;
    try {
        // Units such as "°C" or "‰": the file is UTF-8 or, from an older installation, Windows-1252.
        SondeParamList = ReadSystemTextLines(LoadFileToString(file));
    } catch (const std::exception&) {
        return;  // an unreadable file leaves both lists empty
    }
    SondeParamKeyList = BuildSondeParamKeyList(SondeParamList);
}

// ---- Program folder

TProgramFolderState PrepareProgramFolder(const QString& folder)
{
    // Checks in three stages: a file in the folder's place, creation when nothing is there, then a
    // trial write. Each problem is returned as text instead of thrown.
    TProgramFolderState state;
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir()) {
        state.Problem = LangText(FolderIsAFileText);
        return state;
    }
    if (!info.exists()) {
        std::error_code error;
        // The error_code overload reports failure without an exception and supplies the system's
        // reason for the message; encodeName turns the name into the file system's own bytes.
        std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
        if (error) {
            state.Problem = LangText1(FolderNotCreatedText, QString::fromStdString(error.message()));
            return state;
        }
        // Created and Problem are independent: a new folder can still fail the write test below.
        state.Created = true;
    }
    // Tried, not judged from the permission bits: a read-only mount or a network share may say
    // otherwise.
    QTemporaryFile probe(folder + QStringLiteral("/.vantor3-XXXXXX"));
    // The probe file gets a unique name in place of the X's and is deleted when it goes out of
    // scope, so nothing is left behind.
    if (!probe.open())
        state.Problem = LangText(FolderNotWritableText);
    return state;
}

// ---- Start and end

void ReportUncaughtError(const std::exception_ptr& error)
{
    // Kept when the exception is not derived from std::exception and so carries no text.
    QString what = QStringLiteral("unknown error");
    try {
        // Rethrowing is the way to get at the type and text behind an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Logged before the message is shown, so the entry exists even while the user has not yet
    // answered.
    LogProgramLine(QStringLiteral("Uncaught error: ") + what);
    ShowMessage(LangText1(UnexpectedErrorText, what));
}

void RunMainBlock()
{
    UseDefaultSessionOnly = true;
    UseLocalMessageTables = false;
    ProgramDataDir = ProgramDir();
    // Atomics cannot be copied, so the array cannot use fill() as WorkspaceAccessible does.
    for (auto& flag : WorkspaceHasNewRawData)
        flag = false;
    CreateFolders(ProgramDir(), {QStringLiteral("Data"), QStringLiteral("Monitoring"), QStringLiteral("Images"),
                                 QStringLiteral("Help"), QStringLiteral("LogFiles")});
    ComPortList.clear();
    ListComPorts(ComPortList);
    LoadSondeParamLists();
}

void RunCreateHandler(TStoredWindowBounds& bounds)
{
    WorkspaceAccessible.fill(true);
    CurrentWorkspace = 0;
    GraphExportDir = ProgramDir();
    CurrentUserName = ProcessUserName();
    // An id that is already set is kept. Otherwise it comes from the host name, upper case and at
    // most 15 characters: "measurement-station-7" becomes "MEASUREMENT-STA".
    if (InstallationId.isEmpty())
        InstallationId = QHostInfo::localHostName().toUpper().left(15);
    ScriptRunning = false;
    LoadSettings(&bounds);
    // Only access type 1 means dial-up. Where dial-up networking is not available the type reads
    // as 0, so this gives false.
    ChangeProgramOptions([](TProgramOptions& options) { options.UseRasDialUp = options.Internet_Access_Type == 1; });
}

bool RunShowHandler(const QStringList& parameters, TStationTree* tree, TAlarmList& alarms, THeartbeat& heartbeat)
{
    // Without a folder on the command line the program folder is the network control folder.
    NetworkControlDir = ParseNetDirParameter(parameters).value_or(ProgramDir());
    UserLogNetDir = NetworkControlDir;
    UserLogVersion = ProgramVersion;

    // On a first start the list is created empty, so a failure to open it below is a real one.
    if (!StoredFileExists(ProgramDir(), QStringLiteral("WS_DATEI.DB")))
        CreateWorkspaceListTable(ProgramDir());
    auto workspaceList = std::make_unique<TTable>();
    AssignTableSession(*workspaceList, DefaultSessionKind, 0);
    workspaceList->DatabaseName = ProgramDir();
    workspaceList->TableName = QStringLiteral("WS_DATEI");
    // The one failure that returns false; it comes before the heartbeat and any service has been
    // started.
    if (!OpenTableEx(workspaceList, true, true))
        return false;
    // The open table passes to LoadWorkspaces; workspaceList is empty from here on.
    LoadWorkspaces(tree, std::move(workspaceList), 0);

    LoadLimitColors();

    // The check looks in ProgramDir and the creation uses ProgramDataDir; RunMainBlock has made
    // them the same folder. Both archives must exist before the alarm list is loaded.
    if (!StoredFileExists(ProgramDir(), QStringLiteral("NEWALARM.DB")))
        CreateAlarmArchiveTable(true, ProgramDataDir);
    if (!StoredFileExists(ProgramDir(), QStringLiteral("OLDALARM.DB")))
        CreateAlarmArchiveTable(false, ProgramDataDir);
    alarms.LoadAlarmList(true);

    PrepareMessageTables();
    if (!StoredFileExists(ProgramDir(), QStringLiteral("empty.htm")))
        WriteEmptyHtmlFile(ProgramDir());
    PreparePluginFolders();

    if (ICommPathService* service = TService<ICommPathService>::Get())
        RunServiceStep("communication path update", [service] { service->ApplyCommPathUpdate(); });
    heartbeat.LastMessageQueueTime = 0;
    // The jobs are loaded before the heartbeat starts.
    if (IJobSchedulerService* scheduler = TService<IJobSchedulerService>::Get())
        RunServiceStep("job scheduler", [scheduler] { scheduler->LoadJobs(); });
    heartbeat.Start();

    if (ProgramOptions.Web_Server) {
        QDir().mkpath(ProgramPath(QStringLiteral("INetPub")));
        if (IWebServerService* server = TService<IWebServerService>::Get()) {
            // Stays false when StartWebServer throws as well as when it returns false, so either
            // way the user gets an entry in the alarm list, which is already loaded by now.
            bool started = false;
            RunServiceStep("web server", [&] { started = server->StartWebServer(); });
            if (!started)
                alarms.AddAlarmListEntry(0, 0, NowDateTime(), 0, QString(), QString(),
                                         QStringLiteral("Web Server cannot be started!"), 0, 0, 0);
        }
    }
    heartbeat.AliveQueryStart = 0;
    heartbeat.AutoImportActive = false;
    if (IPluginService* plugins = TService<IPluginService>::Get())
        RunServiceStep("start-up plug-ins", [plugins] { plugins->RunStartupPlugins(); });
    if (ICommandSocketService* socket = TService<ICommandSocketService>::Get())
        RunServiceStep("command socket", [socket] { socket->OpenServer(CommandPort); });  // failure ignored
    if (ISondeService* sondes = TService<ISondeService>::Get())
        RunServiceStep("sonde menus", [sondes] { sondes->PrepareSondeMenus(); });
    // Looked up once here; a file added while the program runs is not noticed until the next
    // start.
    DeltairProgramPresent = StoredFileExists(ProgramDir(), QStringLiteral("KVDRA1.EXE"));
    OracleSettingsFilePresent = StoredFileExists(ProgramDir(), QStringLiteral("ORACLE.TXT"));
    return true;
}

bool MayCloseMainWindow(const std::function<bool()>& confirm, const std::function<bool()>& askOtherWindows,
                        const std::function<bool()>& closeOtherWindows)
{
    IJobSchedulerService* scheduler = TService<IJobSchedulerService>::Get();
    // No job starts while the question is open (the heartbeat goes on ticking), nor once the
    // answer lets the program close.
    if (scheduler)
        scheduler->HoldJobStarts(true);
    // A lambda, so that every refusal leaves through the one place below that lets jobs start
    // again.
    const bool may = [&] {
        // Running jobs refuse the close before the user is asked anything.
        if (scheduler && !scheduler->AllJobsIdle()) {
            ShowMessage(LangText(JobsStillRunningText));
            return false;
        }
        // With Close_Query set, a missing confirm counts as a refusal, whereas a missing
        // askOtherWindows or closeOtherWindows counts as consent.
        if (ProgramOptions.Close_Query && (!confirm || !confirm()))
            return false;
        // Every window is asked before any closes: one that refuses leaves them all as they were.
        if (askOtherWindows && !askOtherWindows())
            return false;
        if (ProgramOptions.Close_Query) {
            if (IGraphWindowService* graphs = TService<IGraphWindowService>::Get(); graphs && !graphs->CloseAllGraphWindows())
                return false;
        }
        return !closeOtherWindows || closeOtherWindows();
    }();
    if (!may) {
        if (scheduler)
            scheduler->HoldJobStarts(false);
        return false;
    }
    // Reached only when the close is certain. The hold on job starts is deliberately left on, so
    // nothing new begins before RunDestroyHandler shuts the scheduler down.
    SavePrintOrientation(PrintSetupOrientation() == QPageLayout::Landscape);
    return true;
}

void RunDestroyHandler(TStationTree* tree, THeartbeat& heartbeat)
{
    // Workspace numbers start at 1; slot 0 is not used here. This runs first, while the workspaces
    // are still loaded and their paths valid.
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace) {
        const auto n = static_cast<size_t>(workspace);
        if (!WorkspaceLoaded[n] ||
            !StoredFileExists(WorkspacePaths[n], QStringLiteral("Userlist.Log")))
            continue;
        try {
            LogUserInactive(workspace);
        } catch (const std::exception&) {
            // The presence log is a courtesy to other workstations; the program ends anyway.
        }
    }
    // Stopped before the workspaces are freed, because its ticks convert their new raw data.
    heartbeat.Stop();
    heartbeat.AutoImportActive = false;
    if (ICommandSocketService* socket = TService<ICommandSocketService>::Get())
        RunServiceStep("command socket", [socket] { socket->CloseServer(); });
    if (IWebServerService* server = TService<IWebServerService>::Get())
        RunServiceStep("web server", [server] { server->StopWebServer(); });
    // The jobs go before the workspaces they work in (their workers ended within the closing's bound).
    if (IJobSchedulerService* scheduler = TService<IJobSchedulerService>::Get())
        RunServiceStep("job scheduler", [scheduler] { scheduler->Shutdown(); });
    // The tree may be null, in which case there are no workspaces to free through it.
    if (tree)
        FreeAllWorkspaces(*tree);
    // Sessions go last, so that no workspace outlives the session its tables use.
    for (auto& session : WorkspaceSessions)
        session.reset();
}
