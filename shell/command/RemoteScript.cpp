#include "shell/command/RemoteScript.h"

#include "core/base/ProgramOptions.h"
#include "shell/command/CommandConnection.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/CommandServer.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

namespace {

bool RemoteCallRunning = false;

// Runs the event loop until done() holds, the socket fails or closes, or the deadline passes.
bool WaitFor(QTcpSocket& socket, const QDeadlineTimer& deadline, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    while (!done()) {
        if (deadline.hasExpired() || socket.state() == QAbstractSocket::UnconnectedState)
            return false;
        // Armed anew each time: a timer that fires a little early must not leave the loop waiting.
        timer.start(std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
    return true;
}

}  // namespace

bool ParseCommandReply(const QByteArray& buffer, QByteArray& text, bool& isError)
{
    if (std::optional<QByteArray> result = TaggedBlock(buffer, "RESULT")) {
        text = *result;
        isError = false;
        return true;
    }
    if (std::optional<QByteArray> error = TaggedBlock(buffer, "ERROR")) {
        text = *error;
        isError = true;
        return true;
    }
    return false;
}

TRemoteScriptLimits RemoteScriptLimitsOfSettings()
{
    constexpr int LongestTimeoutSeconds = 24 * 3600;
    constexpr int LongestReplyMB = 1024;
    TRemoteScriptLimits limits;
    limits.TimeoutMs = std::clamp(ProgramOptions.Remote_Script_TimeOut, 1, LongestTimeoutSeconds) * 1000;
    limits.MaxReplyBytes = qsizetype(std::clamp(ProgramOptions.Remote_Script_Max_Reply_MB, 1, LongestReplyMB))
                           << 20;
    return limits;
}

TRemoteScriptAnswer ExecuteRemoteScript(const QString& script, const QString& host, int port, int kind,
                                        const TRemoteScriptLimits& limits)
{
    TRemoteScriptAnswer answer;
    if (RemoteCallRunning || (kind != 0 && kind != 1))
        return answer;
    RemoteCallRunning = true;
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&socket] {
        AddCommandNotice(QStringLiteral("ERROR: %1").arg(int(socket.error())));
    });
    QByteArray reply;
    bool tooLong = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        // Read no further than one byte beyond the longest reply taken.
        reply += socket.read(std::max<qint64>(0, limits.MaxReplyBytes + 1 - reply.size()));
        tooLong = reply.size() > limits.MaxReplyBytes;
    });
    const QDeadlineTimer deadline(limits.TimeoutMs);
    socket.connectToHost(host, static_cast<quint16>(port));
    QByteArray text;
    bool replyIsError = true;
    bool complete = false;
    if (WaitFor(socket, deadline, [&] { return socket.state() == QAbstractSocket::ConnectedState; })) {
        const QByteArray tag = kind == 0 ? "EXECUTESCRIPTFILE" : "EXECUTESCRIPTCODE";
        socket.write('<' + tag + '>' + WireBytes(script) + "</" + tag + '>');
        complete = WaitFor(socket, deadline,
                           [&] { return tooLong || ParseCommandReply(reply, text, replyIsError); });
    }
    if (tooLong) {
        answer = {
            TRemoteScriptAnswer::TooLong,
            QStringLiteral("The answer of %1 is longer than %2 bytes").arg(host).arg(limits.MaxReplyBytes)};
    } else if (complete) {
        answer = {replyIsError ? TRemoteScriptAnswer::Error : TRemoteScriptAnswer::Result, WireText(text)};
    } else if (deadline.hasExpired()) {
        answer = {TRemoteScriptAnswer::TimedOut,
                  QStringLiteral("No answer from %1 within %2 s").arg(host).arg(limits.TimeoutMs / 1000.0)};
    }
    socket.disconnect();
    socket.abort();
    RemoteCallRunning = false;
    return answer;
}
