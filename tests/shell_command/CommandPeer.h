#pragma once

// A peer of the command server over a loopback socket: each chunk is sent on its own and handled
// by the server before the next one goes, so tests decide how requests are split.

#include "shell/command/CommandServer.h"
#include "tests/support/TestSupport.h"

#include <QTcpSocket>
#include <functional>

class TCommandPeer {
public:
    explicit TCommandPeer(TCommandServer& server) : server(server)
    {
        QObject::connect(&server, &TCommandServer::ChunkHandled, &socket, [this] { ++handled; });
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
    }
    // Connects and waits for the greeting ("ALIVE:" and 15 characters), from the loopback address
    // given (127.0.0.x: every one of them is this computer's).
    bool Connect(const QHostAddress& from = {})
    {
        if (!from.isNull())
            socket.bind(from);
        socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.Port()));
        return PumpUntil([this] { return received.size() >= 21; });
    }
    bool Send(const QByteArray& chunk)
    {
        const int before = handled;
        socket.write(chunk);
        return PumpUntil([&] { return handled > before; });
    }
    // Everything received after the greeting, once the peer saw the reply that ends with tail.
    QByteArray RepliesUntil(const QByteArray& tail)
    {
        PumpUntil([&] { return received.endsWith(tail); });
        return received.mid(21);
    }

    QTcpSocket socket;
    QByteArray received;

private:
    TCommandServer& server;
    int handled = 0;
};
