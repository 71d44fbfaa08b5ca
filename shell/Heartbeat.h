#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <atomic>
#include <functional>
#include <future>

// The main window's heartbeat: a timer that first fires 500 ms after the start and every 5 s
// after. Each tick checks peer installations (alive check), redraws current values in the map,
// converts newly polled raw data, ticks the job scheduler, runs the automatic import once a
// minute, beeps while alarms are listed and sends queued e-mail and SMS. Nothing in a tick waits
// on the network: sending runs in a worker thread. The tick does nothing while a script runs.

constexpr int CommandPort = 5617;
constexpr int FirstHeartbeatInterval = 500;
constexpr int HeartbeatInterval = 5000;

// A peer installation of the alive check.
struct TAlivePeer {
    QString Host;
    bool Autostart = false;
    int State = 0;  // 0 unknown, 1 alive, 2 dead
    double LastQuery = 0;
    int Attempts = 1;  // missed answers that make the peer dead
    int Failures = 0;  // missed answers so far
};

class IMessageQueueService;
class TDialUpSession;

class THeartbeat : public QObject {
    Q_OBJECT
public:
    using TClock = std::function<double()>;  // TDateTime now

    explicit THeartbeat(QObject* parent = nullptr);
    ~THeartbeat() override;

    // The clock of the alive check (tests inject one); the system clock by default.
    void SetClock(TClock clock);

    void Start();  // enables the timer at 500 ms
    void Stop();   // disables it and waits for a running send to end
    void StopTicks() { timer.stop(); }  // disables it; a running send goes on
    bool Active() const { return timer.isActive(); }
    int Interval() const { return timer.interval(); }
    // The next tick follows at once (100 ms); the tick sets the interval back.
    void TickSoon() { timer.setInterval(100); }

    // One tick (the timer's slot).
    void Tick();

    // What the tick does in the window; empty hooks are skipped.
    std::function<void()> BringScriptWindowsToFront;
    std::function<void()> DrawCurrentValuesInMap;  // only when the map shows current values
    std::function<void()> ShowJobManagerTime;
    std::function<void()> RunAutoImport;
    std::function<int()> AlarmCount;  // entries in the alarm list
    std::function<void()> Beep;
    std::function<void()> RefreshAliveWindow;
    // Folder of the outgoing message table V3MSGOUT.DB (empty: no messaging).
    std::function<QString()> MessageQueueFolder;

    // Heartbeat state.
    int ScheduleTickCounter = 0;  // 0..59
    bool FirstTickDone = false;
    bool AutoImportActive = false;
    double LastMessageQueueTime = 0;

    // Alive check: peers 1..AlivePeerCount in AlivePeers[0..3].
    std::array<TAlivePeer, 4> AlivePeers;
    int AlivePeerCount = 0;
    int CurrentAlivePeer = 0;      // 1..4 once a peer was asked
    double AliveQueryStart = 0;    // 0 while no query waits for its answer

    // Messaging state: set by the sending worker, read by the tick.
    std::atomic<bool> MailPending{false};
    std::atomic<bool> SmsPending{false};
    std::atomic<bool> MessagesChecked{false}; // a check ended since the last tick looked
    bool SmsRetryPending = false;             // the SMS port was busy: the next tick tries again
    bool RetryCheckWaiting = false;           // a due retry was checked; no send tried since
    bool MessagingBusy() const;

    // The dial-up connection e-mail waits for while dial-up networking is used (none: e-mail
    // waits); not owned.
    TDialUpSession* DialUp = nullptr;

private:
    void CheckAliveTimeout(double now);
    void StartAliveQuery(double now);
    void ConvertNewRawData();
    void ProcessMessaging();
    bool MessageQueueChanged(const QString& folder, double& changed) const;
    bool ClaimSmsPort();
    void ConnectOrEndDialUp(bool justChecked);

    QTimer timer;
    TClock clock;
    std::future<void> sending;  // the worker that checks and sends queued messages
};

// Whether workspace n's folder is reachable (workspace 0: always). A change is reported once in
// each direction as a stored alarm-list entry (texts 1240 and 1241); with showMessage an
// unreachable workspace is also shown on every call.
bool CheckWorkspaceAvailable(int workspace, bool showMessage);

// Reports a network control folder that is not available (an alarm-list entry, not stored).
void SignalNetDirDisconnect(const QString& folder);
