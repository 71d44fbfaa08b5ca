#pragma once

// Services of higher subsystems that lower libraries call, and the program-wide locks the shell
// creates at start. Each interface is registered in its TService<> slot (core/base/ServiceRegistry.h)
// by the library that implements it; callers skip a slot that is empty, and tests register fakes.

#include "core/base/ServiceRegistry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class QObject;

// ---- Program-wide locks (re-entrant for the thread that holds them)
// Lock order: AlarmListLock may be held when ProtocolLogLock is taken; AlarmListLock is never
// held while waiting for the user-interface thread.
inline std::recursive_mutex AlarmListLock;    // every addition to the alarm and message list
inline std::recursive_mutex RawDataFileLock;  // storing and registering raw data files
inline std::recursive_mutex ComPortLock;      // the table of serial-port owners
inline std::recursive_mutex ProtocolLogLock;  // protocol files and the pending protocol logs

// Set while a compiled script program runs (the script engine sets and restores it). The
// heartbeat does nothing while it is set, so no job, import or message step starts inside a
// script that processes window messages.
inline std::atomic<bool> ScriptRunning{false};

// ---- The alarm and message list of the main window (shell). Callable from any thread.
class IAlarmListService {
public:
    virtual ~IAlarmListService() = default;
    // alarmType: 0 notice or error, 1 redundant sensor, 100 station alarm call, 200 alarm level
    // of a new value, 300 limit exceeded while importing. protocolLog 1-3 also prints the
    // message on that protocol printer; notifyAddress > 0 mails it to that address-book entry;
    // store >= 1 keeps it as an open alarm in NEWALARM and in the archive OLDALARM.
    virtual void AddAlarmListEntry(int alarmType, int subType, double time, int workspace, const QString& station,
                                   const QString& sensor, const QString& message, int protocolLog,
                                   int notifyAddress, int store) = 0;
    // The listed entry index (1 = the top one) as its message, or its time text, a blank and the
    // message; empty when there is no such entry. With remove it is acknowledged and leaves the
    // list. User-interface thread only; a list that cannot be read answers empty.
    virtual QString ListedMessage(int /*index*/, bool /*withTimestamp*/, bool /*remove*/) { return {}; }
};

// ---- Alarm pop-ups (jobs, alarms, messaging), opened by scripts' ShowAlarmMessage.
struct TAlarmMessageRequest {
    QString Text;
    QString Caption = QStringLiteral("VANTOR3");
    bool Flash = false;
    QString SoundFile;
    int SoundInterval = 0;  // in ticks of the pop-ups' one-second timer
    int RepeatSound = 0;    // 0 unlimited
    int DisplayTime = 0;    // ticks until the pop-up closes itself; 0 it stays
    int Workspace = 0;      // written with a logged acknowledgement
    QString Station;
    QString Sensor;
    bool LogAck = false;
};

class IAlarmMessageService {
public:
    virtual ~IAlarmMessageService() = default;
    // From any thread; returns without waiting for the pop-up.
    virtual void ShowAlarmMessage(const TAlarmMessageRequest& request) = 0;
};

// ---- Job scheduler (jobs, alarms, messaging). Called in the user-interface thread.
class IJobSchedulerService {
public:
    virtual ~IJobSchedulerService() = default;
    virtual void LoadJobs() = 0;      // creates the scheduler and loads the jobs marked to start
    virtual void Tick() = 0;          // one scheduler step, every heartbeat
    virtual bool AllJobsIdle() = 0;   // the main window may close only then
    // While held (the program asks whether it may close, or closes) no job starts.
    virtual void HoldJobStarts(bool /*hold*/) {}
    // The closing: every running job's worker is asked to stop.
    virtual void StopJobWorkers() {}
    // No job's worker runs any more.
    virtual bool JobWorkersEnded() const { return true; }
    virtual void Shutdown() = 0;      // frees the jobs at the end of the run
    // Converts all raw data files of a workspace (hidden: without showing the raw-data window).
    virtual void RunRawDataConversion(int workspace, bool hidden) = 0;
    // Asks the loaded job of the kind with that name (any case) to run at the next tick.
    virtual void TriggerJobByName(int /*kind*/, const QString& /*name*/) {}
};

// ---- Outgoing message queue (e-mail and SMS). SendQueuedMessages and CheckPendingMessages may
// block on the network or on tables; the heartbeat calls them in a worker thread.
class IMessageQueueService {
public:
    virtual ~IMessageQueueService() = default;
    virtual void ResetMessageProcessFlags(const QString& installationId) = 0;
    // Whether unsent e-mail (type 1) or SMS (type 2) messages of this installation wait.
    virtual void CheckPendingMessages(const QString& installationId, bool& mailPending, bool& smsPending) = 0;
    virtual void SendQueuedMessages(const QString& installationId, int type) = 0;
    virtual void QueueMessageForRecipient(int recipient, const QString& subject, const QString& text) = 0;
    // Whether a message that failed before is due to be tried again (the heartbeat then checks
    // the queue although its file did not change).
    virtual bool RetryDue() { return false; }
};

// ---- HTTP server.
class IWebServerService {
public:
    virtual ~IWebServerService() = default;
    virtual bool StartWebServer() = 0;  // false when the server cannot be started
    // Stops the server, waits for its connections a bounded time and frees it.
    virtual void StopWebServer() = 0;
    // The program's closing: the server takes no new connection and tells the work of its
    // connections to end, without waiting; WebServerEnded then tells when no connection runs
    // any more, so that what they use may go.
    virtual void BeginWebServerStop() { StopWebServer(); }
    virtual bool WebServerEnded() const { return true; }
};

// ---- Plug-in scripts: plug-in menus and the start-up scripts of the Plugins/Startup folder.
class IPluginService {
public:
    virtual ~IPluginService() = default;
    virtual void BuildPluginMenus() = 0;
    virtual void RunStartupPlugins() = 0;
};

// ---- Graph windows.
class IGraphWindowService {
public:
    virtual ~IGraphWindowService() = default;
    // Closes every graph window; one that refuses (its user keeps its changes) stays open and
    // listed, and the result is false.
    virtual bool CloseAllGraphWindows() = 0;
    // Opens a stored sensor's graph window; with addToOpenWindow the sensor joins the newest graph
    // window of its workspace as a further curve. ownSeries reads the sensor's own store even when
    // it shows a redundant partner's data. start and end both non-zero choose the range; else a
    // new window takes the range of the newest graph window of the workspace, when there is one.
    // False when the sensor cannot be opened (the message has been shown).
    virtual bool OpenSensorGraph(int /*workspace*/, const QString& /*station*/, const QString& /*sensor*/,
                                 bool /*addToOpenWindow*/, bool /*ownSeries*/, double /*start*/, double /*end*/)
    {
        return false;
    }
    // Reopens a stored multigraph configuration of a workspace by its name.
    virtual bool OpenMultiGraph(int /*workspace*/, const QString& /*name*/) { return false; }
    // New data arrived (end of a polling job, automatic import): windows that follow new data
    // reload their series and move their range. User-interface thread.
    virtual void RefreshAfterNewData() {}
    // A sensor's stored series changed (any store commit: import, transfer, editor, recompute,
    // restore, day deletion): open windows that show it read it again. User-interface thread.
    virtual void SensorSeriesChanged(const QString& /*stationFolder*/, const QString& /*sensor*/) {}

    // ---- What the scripts that run for a graph window read and move of it, live.
    // User-interface thread.
    struct TRulerReading {
        double Time = 0;
        double Value = 0;
    };
    struct TGraphWindowView {
        double Start = 0;  // the shown period
        double End = 0;
        double YMin = 0;  // the shown value axis (of the active curve)
        double YMax = 0;
        TRulerReading LeftRuler;  // the earlier of the two
        TRulerReading RightRuler;
        TRulerReading CurrentRuler;
    };
    virtual int GraphWindowCount() { return 0; }
    // Nothing when window is not a graph window.
    virtual std::optional<TGraphWindowView> GraphWindowView(const QObject* /*window*/) { return std::nullopt; }
    // Moves the window's left (earlier) or right ruler to the time; false when window is not a
    // graph window.
    virtual bool MoveGraphRuler(QObject* /*window*/, bool /*right*/, double /*time*/) { return false; }
};

// ---- Water-quality sondes: the sonde menus of the main window.
class ISondeService {
public:
    virtual ~ISondeService() = default;
    virtual void PrepareSondeMenus() = 0;
};

// ---- Station communication: merges a pending update of the communication paths at start.
class ICommPathService {
public:
    virtual ~ICommPathService() = default;
    virtual void ApplyCommPathUpdate() = 0;
};

// ---- Serial-port claims for the program's own modem users (dial-up networking, SMS sending),
// registered by the communication layer. Callable from any thread; a claim may take the port
// from an alarm job that only waits for calls (then it must run in the user-interface thread).
class IComPortClaimService {
public:
    virtual ~IComPortClaimService() = default;
    virtual bool ClaimComPort(int port, int owner) = 0;  // false while the port stays busy
    virtual void ReleaseComPort(int port, int owner) = 0;  // only while owner still holds it
};

// ---- WAFIS reports of raw files (export), written from the raw data pool window (intake).
class TSensorData;
class IWafisReportService {
public:
    virtual ~IWafisReportService() = default;
    // Writes the series as a WAFIS report; "" or the error text.
    virtual QString ExportWafisReport(TSensorData& data, const QString& station, const QString& sensor,
                                      const QString& targetPath, const QString& unit) = 0;
};

// ---- The TCP command and alive interface (server socket and the alive query of peers).
class ICommandSocketService {
public:
    virtual ~ICommandSocketService() = default;
    virtual bool OpenServer(int port) = 0;  // false when the port cannot be opened
    virtual void CloseServer() = 0;
    // Opens the client connection of an alive query; the answer arrives later, and its handler
    // ends the query by clearing the heartbeat's AliveQueryStart. False when it cannot be opened.
    virtual bool OpenAliveQuery(const QString& host, int port) = 0;
    virtual bool CloseAliveQuery() = 0;  // false when closing failed
    // Runs "Alive.txt" or "Dead.txt" of the program folder for a peer whose state changed.
    virtual void RunAliveScript(const QString& scriptFile, int peer) = 0;
    // What came of asking a peer to run a script.
    struct TRemoteScriptAnswer {
        enum TKind {
            Result,      // Text: the peer's result
            Error,       // Text: the peer's error reply
            NotReached,  // no connection, or the peer closed it before a complete reply
            TimedOut,    // Text: no complete reply within the time-out
            TooLong,     // Text: the reply grew beyond the longest one taken
            Busy,        // Text: another call still waits for its answer; nothing was sent
        };
        TKind Kind = NotReached;
        QString Text;
    };
    // Asks host to run a script (kind 0: the path of a script file there, 1: script code) and
    // waits, bounded in time and in the reply's length, for its answer.
    virtual TRemoteScriptAnswer ExecuteRemoteScript(const QString& /*script*/, const QString& /*host*/,
                                                    int /*kind*/)
    {
        return {};
    }
    // The watched peers in order: address, state (0 unknown, 1 alive, 2 dead), whether the peer
    // is checked, and the time of its last check (0 none).
    struct TAlivePeerState {
        QString Host;
        int State = 0;
        bool Enabled = false;
        double LastCheck = 0;
    };
    virtual QList<TAlivePeerState> AlivePeerStates() { return {}; }
};

// ---- Windows of higher subsystems that the main window's menus and station tree open. Each
// window's library registers its opener at start-up; until then the command that opens it is
// disabled. Openers run in the user-interface thread.
enum class TShellWindow {
    StationDialog,        // station properties; Station empty: a new station under Node (a region)
    SensorDialog,         // sensor properties; Sensor empty: a new sensor under Node (a station)
    OptionsDialog,
    CommunicationWindow,  // reading and operating one station
    EvaluateSensor,       // a sensor's graph; Shift adds it to an open graph window
    AutoPollingJobs,
    AlarmJobs,
    AlarmArchive,
    AddressBook,
    StationXmlImport,     // Text: the file's STATION blocks one by one
    TelmaraXmlImport,     // Text: the file
    AutoImport,           // the tree popup's automatic import settings of a workspace
    SondesOverview,
    SondeWindow,          // Port
    SondeTerminal,        // Port
    ScriptEditor,
    ScriptConfigNew,
    ScriptConfigExecute,
    ScriptManager,
    JobManager,
    AutoExportNew,
    BatchExport,
    MultiImport,
    MultiColumnExport,
    MultiColumnImport,
    SearchWindow,
    InfoReplication,
    WebServerOptions,
    RedundantSensors,
    BackupWindow,
    AlarmLevelBrowser,
    AliveWindow,
    DebugInfo,
    OracleExport,
    MultiplePrint,        // the open graph and correlation windows printed on one sheet
    CurrentValues,        // a station's current values (Node, Caption)
    Isolines,             // the contour map window (one instance)
    RawDataPool,          // the raw data pool of Workspace
    ArrangeWindows,       // the main window arranges the evaluation windows (F5 in them)
    NextWindow,           // the next window to the front; Shift: the main window (F6 in them)
    KvrStatus,            // the KVR7000 transfer status window (one instance)
};

// The dynamic property of a menu item or button that opens a window of this list: the window's
// TShellWindow as an int. Such an item is disabled only while nobody registered that window.
constexpr char ShellWindowProperty[] = "shellWindow";

class QObject;
class TTreeNode;

// What the opener of a window is given. Node is the selected station tree node (or none).
struct TShellWindowRequest {
    int Workspace = 0;
    TTreeNode* Node = nullptr;
    QString Station;
    QString Sensor;
    QString Caption;
    QString Text;
    int Port = 0;
    bool Shift = false;
    // EvaluateSensor: the sensor's series as stored (a map click), without recomputing a virtual
    // sensor first or following a redundant partner.
    bool Direct = false;
    // EvaluateSensor: the period to show when both are non-zero.
    double Start = 0;
    double End = 0;
};

// True when the window did what it was asked (a dialog ran to its end).
using TShellWindowOpener = std::function<bool(const TShellWindowRequest& request)>;

void RegisterShellWindow(TShellWindow window, TShellWindowOpener opener);  // empty: unregister
bool ShellWindowRegistered(TShellWindow window);
// Opens the window through its opener; false when none is registered.
bool OpenShellWindow(TShellWindow window, const TShellWindowRequest& request);
// The keys an evaluation window hands to the main window: F5 arranges the evaluation windows, F6
// brings the next one to the front, Shift+F6 the main window. False for any other key.
bool HandWindowKeyToShell(int key, bool shift);
// Marks item (a QAction or a widget) as opening window and enables it while that window is
// registered and available says so (the item's state: selection, language, ...).
void EnableWindowItem(QObject* item, TShellWindow window, bool available = true);

// ---- Automatic import settings (data intake): the workspace's section of AutoImport.txt.
class IAutoImportSettingsService {
public:
    virtual ~IAutoImportSettingsService() = default;
    // An empty folder removes the workspace's section.
    virtual void SetAutoImportFolder(int workspace, const QString& folder) = 0;
};

// ---- Formula language (data intake): whether a formula text compiles against a fresh parameter
// set. resultType: 0 text, 1 floating-point number, 2 integer, 3 Boolean.
class IFormulaCheckService {
public:
    virtual ~IFormulaCheckService() = default;
    virtual bool CheckFormulaSyntax(const QString& text, int& resultType) = 0;
};

// ---- The KVR7000 logger driver (station communication).
struct TKvr7000LinkSettings {
    int TimeOut = 10000;  // ms
    int Pause = 3500;     // ms between attempts
    int Attempts = 10;
    int AckInterval = 1;  // messages per acknowledgement; -1 the final one only; 0 none
};

class IKvr7000Service {
public:
    virtual ~IKvr7000Service() = default;
    // The link settings of a station (its parameter row, else the last used, else the defaults);
    // hasRow tells whether the station has a parameter row.
    virtual TKvr7000LinkSettings LoadLinkSettings(const QString& workspace, const QString& station,
                                                  bool& hasRow) = 0;
    // Keeps the settings as the last used and, when the station has a row, in its row.
    virtual void SaveLinkSettings(const QString& workspace, const QString& station,
                                  const TKvr7000LinkSettings& settings) = 0;
    // Registers a logger with the receiver: six lines, name and number of its collection-file,
    // sliding-file and mass-memory stations; empty on failure.
    virtual QStringList RegisterStation(int country, int commune, int receiver, const QString& workspace,
                                        const TKvr7000LinkSettings& settings) = 0;
};
