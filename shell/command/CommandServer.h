#pragma once

// The command server: listens on the command port, greets every peer with "ALIVE:" and the local
// time ("YYYYMMDD HHNNSS"), and answers each peer's tagged requests in the user-interface thread.
// A peer that is not on the allow list is judged when it connects: it still gets the greeting (the
// alive check needs it), its bytes are read in small pieces and dropped, and each request it
// opens gets an error. Connections beyond the setting Command_Max_Connections are closed at once.
// Refusals go to the program log at most once a minute.

#include "shell/command/CommandAllowList.h"
#include "shell/command/CommandConnection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <functional>
#include <map>

class QTcpSocket;

// Refusals for the program log, at most one line a minute; a line says how many were left out
// since the one before.
class TRefusalLog {
public:
    void Note(const QString& line);

private:
    QElapsedTimer lastLine;
    int leftOut = 0;
};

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
    TCommandAllowList& AllowList() { return allowList; }

signals:
    // A peer's chunk was handled (its reply, if any, is written).
    void ChunkHandled();

private:
    struct TPeer {
        TCommandConnection Conversation;
        bool Allowed = false;
    };
    void UpdateAllowList();
    void Accept();
    void Read(QTcpSocket* socket);
    void ReadRefused(QTcpSocket* socket);
    void ReportError(QTcpSocket* socket);

    QTcpServer server;
    std::map<QTcpSocket*, TPeer> peers;
    TCommandAllowList allowList;
    TRefusalLog connectionRefusals;
    TRefusalLog requestRefusals;
};

// "ALIVE:" and the time t as "YYYYMMDD HHNNSS".
QByteArray AliveGreeting(double t);

// Adds a notice to the alarm and message list (not stored), or the program log without one.
void AddCommandNotice(const QString& message);
