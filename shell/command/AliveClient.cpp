/*
 * Opens one TCP connection to a peer and takes whatever bytes arrive as the sign that it is alive.
 */
#include "shell/command/AliveClient.h"

#include "shell/command/CommandServer.h"
#include "shell/command/SocketErrorText.h"

TAliveClient::TAliveClient(QObject* parent) : QObject(parent)
{
    connect(&socket, &QTcpSocket::readyRead, this, [this] {
        socket.readAll();
        if (Answered)
            Answered();
    });
    connect(&socket, &QTcpSocket::errorOccurred, this, &TAliveClient::ReportError);
}

bool TAliveClient::Open(const QString& host, int port)
{
    // Drops an earlier connection first, since connectToHost needs an unconnected socket.
    socket.abort();
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535)
        return false;
    socket.connectToHost(host.trimmed(), static_cast<quint16>(port));
    return true;
}

bool TAliveClient::Close()
{
    socket.abort();
    return socket.state() == QAbstractSocket::UnconnectedState;
}

void TAliveClient::ReportError()
{
    const QAbstractSocket::SocketError error = socket.error();
    // A timeout or a refused connection is normal for a peer that is down, so neither gives a
    // notice.
    if (error == QAbstractSocket::SocketTimeoutError || error == QAbstractSocket::ConnectionRefusedError)
        return;
    AddCommandNotice(QStringLiteral("Alive Client Socket Error: ") + SocketErrorText(error));
}
