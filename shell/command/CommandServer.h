#pragma once

// The command server: listens on the command port, greets every peer with "ALIVE:" and the local
// time ("YYYYMMDD HHNNSS"), and answers each peer's tagged requests in the user-interface thread.
// A peer that is not on the allow list still gets the greeting (the alive check needs it); its
// requests get an error and a program-log line.

#include "shell/command/CommandConnection.h"

#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <map>

class QTcpSocket;

class TCommandServer : public QObject {
    Q_OBJECT
public:
    explicit TCommandServer(QObject* parent = nullptr);
    ~TCommandServer() override;

    // 0: any free port (tests). False when the port cannot be opened.
    bool Listen(int port);
    void Close();
    int Port() const;

    // The hosts of AliveCheck.txt, which may send requests.
    std::function<QStringList()> AliveHosts;

signals:
    // A peer's chunk was handled (its reply, if any, is written).
    void ChunkHandled();

private:
    struct TPeer {
        TCommandConnection Conversation;
        bool Allowed = false;
    };
    void Accept();
    void Read(QTcpSocket* socket);
    void ReportError(QTcpSocket* socket);
    QByteArray Answer(const TCommandRequest& request, const TPeer& peer, const QTcpSocket& socket);

    QTcpServer server;
    std::map<QTcpSocket*, TPeer> peers;
};

// "ALIVE:" and the time t as "YYYYMMDD HHNNSS".
QByteArray AliveGreeting(double t);

// Adds a notice to the alarm and message list (not stored), or the program log without one.
void AddCommandNotice(const QString& message);
