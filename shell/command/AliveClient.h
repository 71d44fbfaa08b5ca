#pragma once

// The client side of the alive check: one connection to a peer at a time. Any text the peer sends
// (its greeting) counts as an answer; a peer that does not answer is counted by the heartbeat's
// time-out. Time-outs and refused connections are silent, other socket errors become notices.

#include <QObject>
#include <QTcpSocket>
#include <functional>

class TAliveClient : public QObject {
    Q_OBJECT
public:
    explicit TAliveClient(QObject* parent = nullptr);

    bool Open(const QString& host, int port);
    bool Close();
    QAbstractSocket::SocketState State() const { return socket.state(); }

    std::function<void()> Answered;

private:
    void ReportError();

    QTcpSocket socket;
};
