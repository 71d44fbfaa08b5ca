/*
 * Drives the program's periodic work from one timer: each tick checks the alive peers, redraws
 * values, converts raw data, runs the job scheduler and the automatic import, sounds the alarm and
 * moves the message queue on. Sending and checking the queue run in one background task at a time,
 * whose future is kept in sending. The flags MailPending, SmsPending and MessagesChecked carry its
 * findings to a later tick, which acts on them once MessagingBusy reports that the task has ended.
 * Workspace availability checks share the notice helper with the tick.
 */
#include "shell/Heartbeat.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/DialUpSession.h"
#include "shell/ShellState.h"

#include <QFileInfo>
#include <chrono>

namespace {

constexpr double AliveAnswerTimeout = 10.0 / 86400.0;  // 10 s in days
constexpr int RawDataConversionsPerTick = 3;

// Without an alarm list service the message goes to the program log, so a notice is not lost.
void AddNotice(int workspace, const QString& message, int store)
{
    if (IAlarmListService* list = TService<IAlarmListService>::Get())
        list->AddAlarmListEntry(0, 0, NowDateTime(), workspace, QString(), QString(), message, 0, 0, store);
    else
        LogProgramLine(message);
}

}  // namespace

THeartbeat::THeartbeat(QObject* parent) : QObject(parent), clock(&NowDateTime)
{
    timer.setInterval(FirstHeartbeatInterval);
    connect(&timer, &QTimer::timeout, this, &THeartbeat::Tick);
}

THeartbeat::~THeartbeat()
{
    Stop();
}

void THeartbeat::SetClock(TClock value)
{
    // An empty function falls back to the system time, because calling an empty std::function in
    // Tick would throw.
    clock = value ? std::move(value) : TClock(&NowDateTime);
}

void THeartbeat::Start()
{
    timer.start(FirstHeartbeatInterval);
}

void THeartbeat::Stop()
{
    StopTicks();
    // The task uses this object and writes its members, so it must have ended before the object
    // goes. The future is invalid until a first task was started, and waiting on it then would be
    // undefined.
    if (sending.valid())
        sending.wait();
}

bool THeartbeat::MessagingBusy() const
{
    // A wait of zero seconds asks for the state without blocking the tick.
    return sending.valid() && sending.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
}

void THeartbeat::Tick()
{
    if (!FirstTickDone) {
        if (BringScriptWindowsToFront)
            BringScriptWindowsToFront();
        timer.setInterval(HeartbeatInterval);
        FirstTickDone = true;
    }
    // A running script skips the rest of the tick, the counter included, so work tied to the
    // counter is put off and not dropped.
    if (ScriptRunning.load())
        return;
    // Runs from 0 to 59. The intervals tested against it, such as 12, divide 60, so their spacing
    // stays even when it wraps.
    ScheduleTickCounter = (ScheduleTickCounter + 1) % 60;

    const double now = clock();
    // The timeout comes first: it clears AliveQueryStart, so the next peer can be asked on this
    // same tick.
    CheckAliveTimeout(now);
    StartAliveQuery(now);
    // A further Start sets the first interval again while FirstTickDone stays true, and this
    // brings the regular one back. The test matters because setInterval restarts a running QTimer.
    if (timer.interval() != HeartbeatInterval)
        timer.setInterval(HeartbeatInterval);

    if (DrawCurrentValuesInMap) {
        // A failed drawing is logged and the tick goes on, so the jobs and messages below still
        // get their turn.
        try {
            DrawCurrentValuesInMap();
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Current values not drawn in the map: ") + QString::fromUtf8(error.what()));
        }
    }
    if (ProgramOptions.AZA_Immediate_Rawdata_Transfer)
        ConvertNewRawData();
    if (ShowJobManagerTime)
        ShowJobManagerTime();
    if (IJobSchedulerService* scheduler = TService<IJobSchedulerService>::Get())
        scheduler->Tick();
    if (AutoImportActive && ScheduleTickCounter % 12 == 0 && RunAutoImport)
        RunAutoImport();
    if (Beep && AlarmCount && AlarmCount() > 0 && ProgramOptions.Beep_While_Alarms_In_List)
        Beep();
    ProcessMessaging();
}

void THeartbeat::CheckAliveTimeout(double now)
{
    // A start time of 0 means that no query is open.
    if (AliveQueryStart <= 0 || now - AliveQueryStart <= AliveAnswerTimeout)
        return;
    AliveQueryStart = 0;
    ICommandSocketService* socket = TService<ICommandSocketService>::Get();
    if (socket && !socket->CloseAliveQuery())
        AddNotice(0, QStringLiteral("Error while closing Alive Client Socket"), 0);
    if (CurrentAlivePeer >= 1 && CurrentAlivePeer <= AlivePeerCount) {
        TAlivePeer& peer = AlivePeers[static_cast<size_t>(CurrentAlivePeer - 1)];
        // With Attempts at 3, the third counted timeout sets the state to 2 and starts the count
        // again. Further timeouts find state 2 already set, so the script does not run a second
        // time.
        if (++peer.Failures >= peer.Attempts) {
            peer.Failures = 0;
            const int previous = peer.State;
            peer.State = 2;
            // Only a change from alive to dead runs the script, not one from unknown.
            if (previous == 1 && socket)
                socket->RunAliveScript(StoredFilePath(ProgramDir(), QStringLiteral("Dead.txt")),
                                       CurrentAlivePeer);
        }
    }
    if (RefreshAliveWindow)
        RefreshAliveWindow();
}

void THeartbeat::StartAliveQuery(double now)
{
    int autostart = 0;
    for (int i = 0; i < AlivePeerCount; ++i)
        autostart += AlivePeers[static_cast<size_t>(i)].Autostart ? 1 : 0;
    // Spreads the queries over 12 ticks: three autostart peers give a step of 4, so each is asked
    // once in 12 ticks.
    const int step = autostart > 0 ? 12 / autostart : 12;
    ICommandSocketService* socket = TService<ICommandSocketService>::Get();
    if (!socket || AlivePeerCount <= 0 || ScheduleTickCounter % step != 0 || AliveQueryStart != 0 || autostart == 0)
        return;
    // Goes round the peers, numbered from 1, and skips those without autostart. The loop ends
    // because the test above has made sure there is at least one.
    do
        CurrentAlivePeer = CurrentAlivePeer >= AlivePeerCount ? 1 : CurrentAlivePeer + 1;
    while (!AlivePeers[static_cast<size_t>(CurrentAlivePeer - 1)].Autostart);
    TAlivePeer& peer = AlivePeers[static_cast<size_t>(CurrentAlivePeer - 1)];
    AliveQueryStart = now;
    peer.LastQuery = now;
    if (RefreshAliveWindow)
        RefreshAliveWindow();
    if (!socket->OpenAliveQuery(peer.Host, CommandPort)) {
        AddNotice(0, QStringLiteral("Alive Client Socket cannot be opened"), 0);
        // Clearing the start time keeps a socket that did not open from being counted as a timeout
        // of the peer, and leaves the way free for the next query.
        AliveQueryStart = 0;
    }
}

// The flag is cleared before the conversion, so data arriving meanwhile sets it again and is not
// missed. The round limit is tested before the exchange, so after the third conversion a newly set
// flag stays for the next tick.
void THeartbeat::ConvertNewRawData()
{
    IJobSchedulerService* scheduler = TService<IJobSchedulerService>::Get();
    if (!scheduler)
        return;
    // A polling thread that sets the flag again during a conversion gets at most two further
    // conversions on this tick; later flags wait for the next tick.
    for (int workspace = 1; workspace <= MaxWorkspaces; ++workspace)
        for (int round = 0;
             round < RawDataConversionsPerTick && WorkspaceHasNewRawData[static_cast<size_t>(workspace)].exchange(false);
             ++round)
            scheduler->RunRawDataConversion(workspace, true);
}

// Sending follows what the previous check found, so the tick itself never waits on the queue
// or a modem: the worker sends what the tick cleared to send (the SMS port claimed, the internet
// connected) and then checks the queue again when its file changed.
void THeartbeat::ProcessMessaging()
{
    if (ProgramOptions.Mailserver_address.trimmed().isEmpty() && ProgramOptions.Send_SMS_Line_Type < 1)
        return;
    IMessageQueueService* queue = TService<IMessageQueueService>::Get();
    const QString folder = MessageQueueFolder ? MessageQueueFolder() : QString();
    if (!queue || folder.isEmpty() || MessagingBusy())
        return;
    // Read and cleared after the busy test, so the result of a check is used on one tick and is
    // not lost while the task runs.
    const bool justChecked = MessagesChecked.exchange(false);
    // The claim stands last because it takes the port: it happens just when an SMS is waiting and
    // due. After a refused claim SmsRetryPending lets the next tick try again.
    const bool sendSms = SmsPending && (SmsRetryPending || justChecked) && ClaimSmsPort();
    ConnectOrEndDialUp(justChecked);
    const bool internet = !ProgramOptions.UseRasDialUp || (DialUp && DialUp->Connected);
    const bool sendMail = MailPending && internet;
    // A due retry asks for one check, the next only after a send was tried: a dial that fails
    // leaves the retry due, and must not be started again on every tick.
    if (sendSms || sendMail)
        RetryCheckWaiting = false;
    const bool retryCheck = !RetryCheckWaiting && queue->RetryDue();
    // Starts with the time already known, so a missing queue file counts as unchanged.
    double changed = LastMessageQueueTime;
    const bool check =
        (MessageQueueChanged(folder, changed) || retryCheck) && !(DialUp && DialUp->RetryPending);
    if (!sendSms && !sendMail && !check)
        return;
    // Stored just when a check really starts; a change held back while a dial retry is pending is
    // therefore still seen later.
    if (check)
        LastMessageQueueTime = changed;
    if (check && retryCheck && !sendSms && !sendMail)
        RetryCheckWaiting = true;
    // Installation and port are copied before the task starts, so it releases the very port
    // claimed on this tick even if the options change meanwhile.
    const QString installation = InstallationId;
    const int smsPort = ProgramOptions.Send_SMS_Port;
    // Assigning over a future from std::async can block until its task ends; MessagingBusy was
    // false above, so the old one is finished.
    sending = std::async(std::launch::async, [this, queue, installation, sendSms, sendMail, check, smsPort] {
        try {
            if (sendSms) {
                queue->SendQueuedMessages(installation, 2);
                // Cleared after the send returns. If it throws, the flag stays set and the mail
                // part is skipped for this run.
                SmsPending = false;
            }
            if (sendMail) {
                queue->SendQueuedMessages(installation, 1);
                MailPending = false;
            }
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Queued messages not sent: ") + QString::fromUtf8(error.what()));
        }
        // Stands outside the try block so that the port is given back after a failed send too.
        if (sendSms)
            if (IComPortClaimService* claims = TService<IComPortClaimService>::Get())
                claims->ReleaseComPort(smsPort, SmsSenderPortOwner);
        if (!check)
            return;
        bool mail = false;
        bool sms = false;
        try {
            queue->CheckPendingMessages(installation, mail, sms);
        } catch (const std::exception& error) {
            // A check that fails may have set one of the two already, so both are reset and
            // nothing is sent on half a result.
            mail = sms = false;
            LogProgramLine(QStringLiteral("Message queue not read: ") + QString::fromUtf8(error.what()));
        }
        MailPending = mail;
        SmsPending = sms;
        MessagesChecked = true;
    });
}

bool THeartbeat::MessageQueueChanged(const QString& folder, double& changed) const
{
    const QFileInfo file(FindFileCaseInsensitive(folder, QStringLiteral("V3MSGOUT.DB")));
    if (!file.filePath().isEmpty() && file.exists())
        changed = static_cast<double>(file.lastModified().toMSecsSinceEpoch());
    // Any difference counts, so a queue file replaced by one with an older time is checked as
    // well.
    return changed != LastMessageQueueTime;
}

bool THeartbeat::ClaimSmsPort()
{
    IComPortClaimService* claims = TService<IComPortClaimService>::Get();
    // Without a claim service there is nothing to ask and the port counts as available.
    SmsRetryPending = claims && !claims->ClaimComPort(ProgramOptions.Send_SMS_Port, SmsSenderPortOwner);
    return !SmsRetryPending;
}

// Dials when e-mail waits (after a check, or again after a busy port), and ends the connection
// once nothing waits: a connection dialled here is hung up, an adopted one only forgotten.
void THeartbeat::ConnectOrEndDialUp(bool justChecked)
{
    if (!ProgramOptions.UseRasDialUp || !DialUp)
        return;
    if (MailPending && !DialUp->Connecting && !DialUp->Connected && (DialUp->RetryPending || justChecked))
        DialUp->Connect(ProgramOptions.RAS_Port, ProgramOptions.RAS_Name, ProgramOptions.RAS_Username,
                        ProgramOptions.RAS_Password);
    // If the mail is gone while the dialling still runs, nothing happens until Connected is set; a
    // later tick then ends the connection.
    if (DialUp->Connected && !MailPending) {
        if (DialUp->DialedHere)
            DialUp->Disconnected(0);
        else
            DialUp->Forget();
    }
}

// Reports changes and not states: a notice is added when the workspace is lost or comes back,
// while showMessage brings up the message on each failed call. A number that is no valid workspace
// counts as available.
bool CheckWorkspaceAvailable(int workspace, bool showMessage)
{
    if (!ValidWorkspace(workspace))
        return true;
    const auto n = static_cast<size_t>(workspace);
    const QString folder = WorkspacePaths[n];
    const bool reachable =
        !folder.isEmpty() && StoredFileExists(folder, QStringLiteral("MS_DATEI.DB"));
    if (reachable) {
        if (!WorkspaceAccessible[n])
            AddNotice(workspace, LangText2(1241, WorkspaceNames[n], folder), 1);
        WorkspaceAccessible[n] = true;
        return true;
    }
    if (WorkspaceAccessible[n])
        AddNotice(workspace, LangText2(1240, WorkspaceNames[n], folder), 1);
    if (showMessage)
        ShowMessage(LangText2(1240, WorkspaceNames[n], folder));
    WorkspaceAccessible[n] = false;
    return false;
}

void SignalNetDirDisconnect(const QString& folder)
{
    AddNotice(0, QStringLiteral("NET DIR ") + folder + QStringLiteral(" not available!"), 0);
}
