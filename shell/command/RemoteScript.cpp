#include "shell/command/RemoteScript.h"

#include "shell/command/CommandConnection.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/CommandServer.h"

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

namespace {

bool RemoteCallRunning = false;

// Runs the event loop until done() holds, the socket fails or closes, or ms have passed.
bool WaitFor(QTcpSocket& socket, int ms, const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    deadline.start(ms);
    while (!done()) {
        if (!deadline.isActive() || socket.state() == QAbstractSocket::UnconnectedState)
            return false;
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

void ExecuteRemoteScript(const QString& script, const QString& host, int port, int kind, bool& isError,
                         QString& answer, const TRemoteScriptWaits& waits)
{
    isError = true;
    answer.clear();
    if (RemoteCallRunning || (kind != 0 && kind != 1))
        return;
    RemoteCallRunning = true;
    QTcpSocket socket;
    QObject::connect(&socket, &QTcpSocket::errorOccurred, [&socket] {
        AddCommandNotice(QStringLiteral("ERROR: %1").arg(int(socket.error())));
    });
    QByteArray reply;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { reply += socket.readAll(); });
    socket.connectToHost(host, static_cast<quint16>(port));
    QByteArray text;
    bool replyIsError = true;
    const bool connected =
        WaitFor(socket, waits.ConnectMs, [&] { return socket.state() == QAbstractSocket::ConnectedState; });
    if (connected) {
        const QByteArray tag = kind == 0 ? "EXECUTESCRIPTFILE" : "EXECUTESCRIPTCODE";
        socket.write('<' + tag + '>' + WireBytes(script) + "</" + tag + '>');
        if (WaitFor(socket, waits.ReplyMs, [&] { return ParseCommandReply(reply, text, replyIsError); })) {
            isError = replyIsError;
            answer = WireText(text);
        }
    }
    socket.disconnect();
    socket.abort();
    RemoteCallRunning = false;
}
