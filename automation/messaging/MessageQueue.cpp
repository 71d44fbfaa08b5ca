/*
 * Stores outgoing messages as rows of a queue table and sends them later. QueueMessageForRecipient
 * turns an address book entry or a group into rows; CheckPendingMessages tells whether mail or SMS
 * is waiting; SendQueuedMessages passes each due row to the sender callback and then deletes it or
 * leaves it for a retry. Retry times live only in memory, guarded by retryLock, whereas the
 * PROCESS mark is in the table. A mark left by an interrupted run therefore keeps its row from
 * being sent until ResetMessageProcessFlags clears it.
 */
#include "automation/messaging/MessageQueue.h"

#include "automation/messaging/MailSender.h"
#include "automation/messaging/MessageTables.h"
#include "automation/messaging/SmsSender.h"
#include "core/db/DatabaseSessions.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageFit.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/db/WorkspaceTables.h"
#include "platform/port/Vport.h"
#include "platform/table/Table.h"
#include "shell/ShellState.h"

#include <QThread>
#include <cmath>

namespace {

const QString QueueTable = QStringLiteral("V3MSGOUT");

void AddAlarmListNotice(const QString& text)
{
    // Without an alarm list service the text still reaches the program log.
    if (IAlarmListService* alarms = TService<IAlarmListService>::Get())
        alarms->AddAlarmListEntry(0, 0, NowDateTime(), 0, {}, {}, text, 0, 0, 0);
    else
        LogProgramLine(text);
}

void FilterInstallation(TTable& table, const QString& installationId)
{
    // The filter stays on the open table, so the caller's later scans, SettleHeldRows included,
    // see the rows of this installation only.
    table.SetFilter({QStringLiteral("SENDBYID")}, {installationId});
}

bool Pending(TTable& table, int type)
{
    // Type 1 is mail, 2 is SMS. A FAIL_ID other than 0 holds the row back behind the message with
    // that MSG_ID, and PROCESS marks a row already taken for sending.
    return table.FieldByName(QStringLiteral("TYPE")).AsInteger() == type &&
           table.FieldByName(QStringLiteral("FAIL_ID")).AsInteger() == 0 &&
           !table.FieldByName(QStringLiteral("PROCESS")).AsBoolean();
}

// Rows held back behind a message: deleted once it was sent, released when it was not.
void SettleHeldRows(TTable& table, int messageId, bool sent)
{
    table.First();
    while (!table.Eof()) {
        if (table.FieldByName(QStringLiteral("FAIL_ID")).AsInteger() != messageId) {
            table.Next();
            continue;
        }
        if (sent) {
            // No Next here: the loop counts on Delete leaving the cursor on the following row, and
            // a further step would skip one.
            table.Delete();
        } else {
            table.Edit();
            // With FAIL_ID 0 the row is pending again, so the next round of SendQueuedMessages can
            // pick it.
            table.FieldByName(QStringLiteral("FAIL_ID")).SetAsInteger(0);
            table.Post();
            table.Next();
        }
    }
}

void LogNotQueued(int recipient, const QString& why)
{
    LogProgramLine(QStringLiteral("Message for recipient %1 not queued: %2").arg(QString::number(recipient), why));
}

int QueueMessage(TTable& queue, const QString& address, int type, const QString& subject, const QString& text,
                 const QString& sendById)
{
    TDateTime now = NowDateTime();
    // DATETIME is the key: a second message in the same instant waits for the clock to move on.
    while (queue.FindKey({now})) {
        // This blocks the calling thread, and the loop looks again with the new time.
        QThread::msleep(200);
        now = NowDateTime();
    }
    queue.Append();
    queue.FieldByName(QStringLiteral("DATETIME")).SetAsDateTime(now);
    queue.FieldByName(QStringLiteral("ADDRESS")).SetAsString(address);
    queue.FieldByName(QStringLiteral("TYPE")).SetAsInteger(type);
    queue.FieldByName(QStringLiteral("SUBTYPE")).SetAsInteger(0);
    queue.FieldByName(QStringLiteral("SUBJECT")).SetAsString(subject);
    queue.FieldByName(QStringLiteral("MESSAGE")).SetAsString(text);
    // SENDBYID selects the installation that will send the row, since the queue is filtered by it;
    // FROMID records the one that queued it.
    queue.FieldByName(QStringLiteral("SENDBYID")).SetAsString(sendById);
    queue.FieldByName(QStringLiteral("FROMID")).SetAsString(InstallationId);
    queue.FieldByName(QStringLiteral("FAIL_ID")).SetAsInteger(0);
    queue.FieldByName(QStringLiteral("PROCESS")).SetAsBoolean(false);
    queue.Post();
    // MSG_ID is not among the fields set above, so it is read back once the row is posted.
    return queue.FieldByName(QStringLiteral("MSG_ID")).AsInteger();
}

void QueueAddressBookEntry(TTable& queue, TTable& addresses, int recipient, const QString& subject,
                           const QString& text)
{
    try {
        if (!addresses.Locate({QStringLiteral("INDEX")}, {recipient}))
            return;
        QueueMessage(queue, addresses.FieldByName(QStringLiteral("ADDRESS")).AsString(),
                     RecipientMessageType(recipient), subject, text,
                     addresses.FieldByName(QStringLiteral("V3_ID")).AsString());
    } catch (const std::exception& e) {
        // One recipient that fails does not keep the others from their notice.
        LogNotQueued(recipient, QString::fromUtf8(e.what()));
    }
}

}  // namespace

// The ranges are half-open: FirstSmsRecipient itself is already SMS, and EndOfRecipients belongs
// to neither. Anything outside, groups included, gives 0.
int RecipientMessageType(int recipient)
{
    if (recipient >= FirstMailRecipient && recipient < FirstSmsRecipient)
        return 1;
    if (recipient >= FirstSmsRecipient && recipient < EndOfRecipients)
        return 2;
    return 0;
}

// The folder is a function asked anew by each operation that opens a table, so a changed folder
// counts from the next call on.
TMessageQueue::TMessageQueue(std::function<QString()> folder) : folder(std::move(folder)), sender(SendWithProgramSettings)
{
}

void TMessageQueue::SetSender(TMessageSender replacement)
{
    // An empty replacement brings back the default sender, so sender can be called without a
    // check.
    sender = replacement ? std::move(replacement) : TMessageSender(SendWithProgramSettings);
}

void TMessageQueue::QueueMessageForRecipient(int recipient, const QString& subject, const QString& text)
{
    // This also drops the -1 that FindRecipientByName returns for an unknown name.
    if (recipient < 1)
        return;
    // The fit is checked once, before any table is opened, so a refused text leaves no rows for
    // part of a group.
    if (const QString refusal = MessageFitRefusal(subject, text); !refusal.isEmpty()) {
        LogNotQueued(recipient, refusal);
        return;
    }
    const QString dir = folder();
    std::unique_ptr<TTable> queue = OpenMessageTable(dir, QueueTable, false);
    if (!queue) {
        AddAlarmListNotice(LangText1(484, QStringLiteral("V3MSGOUT.DB")));
        return;
    }
    // Checked after the queue is opened, so a missing queue table is reported even for a number
    // beyond the range.
    if (recipient >= EndOfRecipients)
        return;
    std::unique_ptr<TTable> addresses = OpenMessageTable(dir, QStringLiteral("V3MSGADR"), true);
    if (!addresses)
        return;
    // Numbers from FirstMailRecipient up are single address book entries; the lower ones are
    // groups, each with its own member table.
    if (recipient >= FirstMailRecipient) {
        QueueAddressBookEntry(*queue, *addresses, recipient, subject, text);
        return;
    }
    std::unique_ptr<TTable> members = OpenMessageTable(dir, GroupMemberTableName(recipient), true);
    if (!members)
        return;
    // Each member is looked up and queued separately, and an exception for one is logged without
    // ending the loop.
    for (members->First(); !members->Eof(); members->Next())
        QueueAddressBookEntry(*queue, *addresses, members->FieldByName(QStringLiteral("INDEX")).AsInteger(), subject,
                              text);
}

void TMessageQueue::CheckPendingMessages(const QString& installationId, bool& mailPending, bool& smsPending)
{
    mailPending = smsPending = false;
    std::unique_ptr<TTable> queue = OpenMessageTable(folder(), QueueTable, false);
    if (!queue)
        return;
    FilterInstallation(*queue, installationId);
    const TDateTime now = NowDateTime();
    for (queue->First(); !queue->Eof(); queue->Next()) {
        // A row in its retry pause is not reported, because SendQueuedMessages would pass over it
        // as well.
        if (WaitsForRetry(queue->FieldByName(QStringLiteral("MSG_ID")).AsInteger(), now))
            continue;
        mailPending = mailPending || Pending(*queue, 1);
        smsPending = smsPending || Pending(*queue, 2);
    }
}

void TMessageQueue::SendQueuedMessages(const QString& installationId, int type)
{
    std::unique_ptr<TTable> queue = OpenMessageTable(folder(), QueueTable, false);
    if (!queue)
        return;
    FilterInstallation(*queue, installationId);
    // Each round searches from the start again, because sending, deleting and releasing rows move
    // the cursor and change what is pending. The loop ends because a round either deletes its row
    // or puts it off through NoteFailure.
    for (bool found = true; found;) {
        found = false;
        const TDateTime now = NowDateTime();
        for (queue->First(); !queue->Eof(); queue->Next()) {
            const int messageId = queue->FieldByName(QStringLiteral("MSG_ID")).AsInteger();
            if (Pending(*queue, type) && !WaitsForRetry(messageId, now)) {
                found = true;
                // Leaves the cursor on the row found; everything below reads and edits that
                // current row.
                break;
            }
        }
        if (!found)
            break;
        const int messageId = queue->FieldByName(QStringLiteral("MSG_ID")).AsInteger();
        const TDateTime queued = queue->FieldByName(QStringLiteral("DATETIME")).AsDateTime();
        queue->Edit();
        // Posted before the slow sending starts, so that another scan of the table does not take
        // the same row meanwhile.
        queue->FieldByName(QStringLiteral("PROCESS")).SetAsBoolean(true);
        queue->Post();
        QString error;
        const bool sent = sender(type, queue->FieldByName(QStringLiteral("ADDRESS")).AsString(),
                                 queue->FieldByName(QStringLiteral("SUBJECT")).AsString(),
                                 queue->FieldByName(QStringLiteral("MESSAGE")).AsString(), error);
        if (!error.isEmpty())
            AddAlarmListNotice(error);
        // The age runs from queueing, not from the first attempt: a row older than GiveUpAge still
        // gets one try and is dropped if that fails.
        const bool givenUp = !sent && now - queued > GiveUpAge;
        if (sent || givenUp) {
            if (givenUp)
                LogProgramLine(QStringLiteral("Message %1 to %2 given up after repeated failures")
                                   .arg(messageId)
                                   .arg(queue->FieldByName(QStringLiteral("ADDRESS")).AsString()));
            queue->Delete();
            // Uses the id saved earlier, since the row itself is gone. After giving up, the held
            // rows are released and get their own turn.
            SettleHeldRows(*queue, messageId, sent);
            std::lock_guard lock(retryLock);
            // A leftover entry would keep RetryDue true for good once its time had passed. The
            // lock covers only the map and is not held while sending.
            retries.erase(messageId);
        } else {
            queue->Edit();
            queue->FieldByName(QStringLiteral("PROCESS")).SetAsBoolean(false);
            queue->Post();
            // The row is pending again in the table; only this entry keeps the next round from
            // picking it at once.
            NoteFailure(messageId, queued, now);
        }
    }
}

// Call it while no sending for this installation is under way: clearing the mark of a row being
// sent would make it pending again, and it could go out twice.
void TMessageQueue::ResetMessageProcessFlags(const QString& installationId)
{
    std::unique_ptr<TTable> queue = OpenMessageTable(folder(), QueueTable, false);
    if (!queue)
        return;
    FilterInstallation(*queue, installationId);
    for (queue->First(); !queue->Eof(); queue->Next()) {
        if (!queue->FieldByName(QStringLiteral("PROCESS")).AsBoolean())
            continue;
        queue->Edit();
        queue->FieldByName(QStringLiteral("PROCESS")).SetAsBoolean(false);
        queue->Post();
    }
}

// Looks only at the retry times in memory, without opening the table. New messages and failures
// from an earlier run do not show here.
bool TMessageQueue::RetryDue()
{
    const TDateTime now = NowDateTime();
    std::lock_guard lock(retryLock);
    return std::any_of(retries.begin(), retries.end(), [now](const auto& r) { return r.second.NextTry <= now; });
}

bool TMessageQueue::WaitsForRetry(int messageId, TDateTime now) const
{
    std::lock_guard lock(retryLock);
    auto it = retries.find(messageId);
    // A message without an entry has not failed in this run and may go at once.
    return it != retries.end() && now < it->second.NextTry;
}

void TMessageQueue::NoteFailure(int messageId, TDateTime, TDateTime now)
{
    std::lock_guard lock(retryLock);
    TRetry& retry = retries[messageId];
    ++retry.Attempts;
    // The pause doubles with each failure up to MaxRetryPause: with Attempts at 3 it is 2 to the
    // power 2, so 4 times FirstRetryPause.
    const TDateTime pause = std::min(MaxRetryPause, FirstRetryPause * std::pow(2.0, retry.Attempts - 1));
    retry.NextTry = now + pause;
}

int TMessageQueue::FindRecipientByName(const QString& name) const
{
    // The address book is searched before the groups, so it wins when both hold the name. A table
    // that does not open is passed over.
    for (const char* tableName : {"V3MSGADR", "V3ADGRPS"}) {
        std::unique_ptr<TTable> table = OpenMessageTable(folder(), QLatin1String(tableName), false);
        if (table && table->Locate({QStringLiteral("NAME")}, {name}, loCaseInsensitive))
            return table->FieldByName(QStringLiteral("INDEX")).AsInteger();
    }
    return -1;
}

bool SendWithProgramSettings(int type, const QString& address, const QString& subject, const QString& text,
                             QString& error)
{
    // The options are read for each message, so a changed setting applies from the next one on.
    const TProgramOptions options = CurrentProgramOptions();
    if (type == 1) {
        if (options.MailViaOutlook) {
            error = QStringLiteral("Outlook is not available on this system; set an SMTP mail server");
            return false;
        }
        TMailMessage message;
        message.Recipients = SplitRecipients(address);
        message.Subject = subject;
        message.Body = text;
        QStringList problems;
        // Needs Body already filled, as it cuts the ATTACH blocks out of it. A file that is
        // missing or outside ProgramDataDir is reported, and the mail still goes without it.
        message.Attachments = ExtractAttachments(message.Body, {ProgramDataDir}, problems);
        for (const QString& problem : problems)
            AddAlarmListNotice(problem);
        const TMailServer server{options.Mailserver_address.trimmed(), options.Mailserver_userid,
                                 options.Mailserver_password, options.Mailsender_address};
        return SendMailSmtp(server, message, error);
    }
    // Any type other than 1 is sent as SMS; the subject is not passed on.
    TSmsSettings sms;
    sms.LineType = options.Send_SMS_Line_Type;
    sms.Device = ComPortDevice(options.Send_SMS_Port); // the device behind the COM port claimed for SMS
    sms.Baud = SmsBaudRate(options.Send_SMS_Baudrate);
    sms.RtsCts = options.Send_SMS_Flow_Ctrl == 1;
    sms.InitString = options.Send_SMS_InitString;
    return SendSms(sms, address, text, error);
}
