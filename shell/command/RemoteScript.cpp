#include "shell/command/RemoteScript.h"

#include "core/base/ProgramOptionsLock.h"
#include "shell/command/CommandConnection.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/CommandServer.h"
#include "shell/command/SocketErrorText.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QList>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <limits>
#include <memory>

namespace {

bool RemoteCallRunning = false;

// What the conversation with the peer gave.
struct TRemoteReply {
    bool Complete = false;
    bool TooLong = false;
    bool IsError = false;
    QString Text;
    QList<QAbstractSocket::SocketError> Errors; // the deadline's time-outs left out
};

int RemainingMs(const QDeadlineTimer& deadline)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

// How long a wait for the reply lasts before the worker looks whether it was left behind.
constexpr int ReadSliceMs = 50;

// One conversation, shared by its worker and the caller, which may leave it behind.
struct TConversation {
    QString Host;
    int Port = 0;
    QByteArray Request;
    QDeadlineTimer Deadline;
    qsizetype MaxReplyBytes = 0;
    std::atomic<bool> LeftBehind{false};
    TRemoteReply Outcome;
};

// Workers whose caller left them behind, until their end was heard in the user-interface thread.
int ConversationsLeftBehind = 0;

// Connects, sends the request and reads the reply in the calling thread, blocking until the reply
// is complete, too long, the peer fails or closes, the deadline passes or the caller has left the
// conversation behind. Runs in a worker: a long reply is read, searched and decoded away from the
// user-interface thread.
TRemoteReply Converse(const TConversation& conversation)
{
    TRemoteReply outcome;
    const QDeadlineTimer& deadline = conversation.Deadline;
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&outcome](QAbstractSocket::SocketError error) {
        if (error != QAbstractSocket::SocketTimeoutError)
            outcome.Errors << error;
    });
    socket.connectToHost(conversation.Host, static_cast<quint16>(conversation.Port));
    if (!socket.waitForConnected(RemainingMs(deadline)))
        return outcome;
    socket.write(conversation.Request);
    TCommandReplyReader reply;
    const auto take = [&] {
        // Read no further than one byte beyond the longest reply taken.
        const qint64 room = std::max<qint64>(0, conversation.MaxReplyBytes + 1 - reply.Size());
        reply.Append(socket.read(std::min(socket.bytesAvailable(), room)));
        outcome.TooLong = reply.Size() > conversation.MaxReplyBytes;
    };
    while (!reply.Complete() && !outcome.TooLong && !deadline.hasExpired() && !conversation.LeftBehind) {
        const bool more = socket.waitForReadyRead(std::min(RemainingMs(deadline), ReadSliceMs));
        take(); // what arrived before a close counts
        if (!more && socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    socket.abort();
    outcome.Complete = reply.Complete() && !outcome.TooLong;
    if (outcome.Complete) {
        outcome.IsError = reply.IsError();
        outcome.Text = WireText(reply.Text());
    }
    return outcome;
}

// Runs Converse in a worker while the event loop goes on here. When the loop ends before the
// worker (the program quits), the conversation is left behind at once: this thread never waits
// on a silent peer, and the worker ends at its next look (RemoteConversationsEnded).
TRemoteReply ConverseInWorker(const std::shared_ptr<TConversation>& conversation)
{
    QThread* worker = QThread::create([conversation] { conversation->Outcome = Converse(*conversation); });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    // Heard here only after this call has returned, so it knows whether the worker was left behind.
    QObject::connect(worker, &QThread::finished, worker, [worker, conversation] {
        if (conversation->LeftBehind)
            --ConversationsLeftBehind;
        worker->deleteLater();
    });
    worker->start();
    loop.exec();
    if (worker->isFinished()) {
        worker->wait();
        return std::move(conversation->Outcome);
    }
    conversation->LeftBehind = true;
    ++ConversationsLeftBehind;
    return {};
}

}  // namespace

bool TCommandReplyReader::TBlock::Find(const QByteArray& buffer)
{
    if (Start < 0) {
        const qsizetype open = buffer.indexOf(Opening, Searched);
        if (open < 0) {
            Searched = std::max<qsizetype>(0, buffer.size() - Opening.size() + 1);
            return false;
        }
        Start = Searched = open + Opening.size();
    }
    End = buffer.indexOf(Closing, Searched);
    if (End < 0)
        Searched = std::max(Start, buffer.size() - Closing.size() + 1);
    return End >= 0;
}

bool TCommandReplyReader::Append(const QByteArray& chunk)
{
    if (complete)
        return true;
    buffer += chunk;
    // Both are looked for in every chunk: a result that completes wins over an error.
    const bool resultFound = result.Find(buffer);
    const bool errorFound = !resultFound && error.Find(buffer);
    complete = resultFound || errorFound;
    isError = errorFound;
    return complete;
}

QByteArray TCommandReplyReader::Text() const
{
    const TBlock& block = isError ? error : result;
    return complete ? buffer.mid(block.Start, block.End - block.Start) : QByteArray();
}

bool RemoteConversationsEnded()
{
    return ConversationsLeftBehind == 0;
}

TRemoteScriptLimits RemoteScriptLimitsOfSettings()
{
    constexpr int LongestTimeoutSeconds = 24 * 3600;
    constexpr int LongestReplyMB = 1024;
    TRemoteScriptLimits limits;
    limits.TimeoutMs = std::clamp(CurrentProgramOptions().Remote_Script_TimeOut, 1, LongestTimeoutSeconds) * 1000;
    limits.MaxReplyBytes = qsizetype(std::clamp(CurrentProgramOptions().Remote_Script_Max_Reply_MB, 1, LongestReplyMB))
                           << 20;
    return limits;
}

TRemoteScriptAnswer ExecuteRemoteScript(const QString& script, const QString& host, int port, int kind,
                                        const TRemoteScriptLimits& limits)
{
    TRemoteScriptAnswer answer;
    if (kind != 0 && kind != 1)
        return answer;
    if (RemoteCallRunning) {
        // The waiting call is below this one on the thread's stack: waiting here would hold it.
        return {TRemoteScriptAnswer::Busy,
                QStringLiteral("Another remote script call is waiting for its answer; %1 was not asked").arg(host)};
    }
    RemoteCallRunning = true;
    const QByteArray tag = kind == 0 ? "EXECUTESCRIPTFILE" : "EXECUTESCRIPTCODE";
    auto conversation = std::make_shared<TConversation>();
    conversation->Host = host;
    conversation->Port = port;
    conversation->Request = '<' + tag + '>' + WireBytes(script) + "</" + tag + '>';
    conversation->Deadline = QDeadlineTimer(limits.TimeoutMs);
    conversation->MaxReplyBytes = limits.MaxReplyBytes;
    const QDeadlineTimer& deadline = conversation->Deadline;
    TRemoteReply reply = ConverseInWorker(conversation);
    for (const QAbstractSocket::SocketError error : reply.Errors)
        AddCommandNotice(QStringLiteral("ERROR: ") + SocketErrorText(error));
    if (reply.TooLong) {
        answer = {
            TRemoteScriptAnswer::TooLong,
            QStringLiteral("The answer of %1 is longer than %2 bytes").arg(host).arg(limits.MaxReplyBytes)};
    } else if (reply.Complete) {
        answer = {reply.IsError ? TRemoteScriptAnswer::Error : TRemoteScriptAnswer::Result,
                  std::move(reply.Text)};
    } else if (deadline.hasExpired()) {
        answer = {TRemoteScriptAnswer::TimedOut,
                  QStringLiteral("No answer from %1 within %2 s").arg(host).arg(limits.TimeoutMs / 1000.0)};
    }
    RemoteCallRunning = false;
    return answer;
}
