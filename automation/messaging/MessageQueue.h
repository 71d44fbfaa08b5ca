#pragma once

// The outgoing message queue: the table V3MSGOUT in the shared message folder, which several
// installations may share. Alarm notices, scripts and the address book queue e-mail and SMS for
// a recipient number; the heartbeat has this installation's pending rows sent. A message that
// cannot be sent stays queued and is tried again after a growing pause, until it is sent or
// too old; then it is logged as given up.

#include "core/base/Services.h"
#include "core/base/DateHelpers.h"

#include <QString>
#include <functional>
#include <map>
#include <mutex>

// Recipient ranges of the address book.
constexpr int FirstMailRecipient = 100000;
constexpr int FirstSmsRecipient = 200000;
constexpr int EndOfRecipients = 300000;

// Message type of a recipient number: 1 e-mail, 2 SMS, 0 a group or nobody.
int RecipientMessageType(int recipient);

// What sends one message; answers whether it was sent, with the failure in error.
using TMessageSender = std::function<bool(int type, const QString& address, const QString& subject,
                                          const QString& text, QString& error)>;

class TMessageQueue : public IMessageQueueService {
public:
    // folder: the shared message folder (SharedMessageDir, or the local one).
    explicit TMessageQueue(std::function<QString()> folder);

    void QueueMessageForRecipient(int recipient, const QString& subject, const QString& text) override;
    void CheckPendingMessages(const QString& installationId, bool& mailPending, bool& smsPending) override;
    void SendQueuedMessages(const QString& installationId, int type) override;
    void ResetMessageProcessFlags(const QString& installationId) override;
    bool RetryDue() override;

    // The recipient number of an address-book entry or, when none, a group of that name; -1.
    int FindRecipientByName(const QString& name) const;

    // Replaces the senders (tests); empty restores the real ones (SMTP, GSM modem).
    void SetSender(TMessageSender sender);
    // After a failed attempt n (1, 2, ...) the next try waits FirstRetryPause * 2^(n-1) days, at
    // most MaxRetryPause; a message older than GiveUpAge days is given up.
    TDateTime FirstRetryPause = 60.0 / 86400;
    TDateTime MaxRetryPause = 1.0 / 24;
    TDateTime GiveUpAge = 1;

private:
    struct TRetry {
        int Attempts = 0;
        TDateTime NextTry = 0;
    };
    bool WaitsForRetry(int messageId, TDateTime now) const;
    void NoteFailure(int messageId, TDateTime queued, TDateTime now);

    std::function<QString()> folder;
    TMessageSender sender;
    mutable std::mutex retryLock;  // the heartbeat's worker and the user-interface thread ask
    std::map<int, TRetry> retries;  // by MSG_ID
};

// Sends through the program's settings: SMTP for e-mail, the GSM modem for SMS.
bool SendWithProgramSettings(int type, const QString& address, const QString& subject, const QString& text,
                             QString& error);
