#pragma once

// The command server: listens on the command port, greets every peer with "ALIVE:" and the local
// time ("YYYYMMDD HHNNSS"), and answers each peer's tagged requests in the user-interface thread; a
// value or raw import stores in a worker and is answered when it ends, the peer's next request waiting
// until then.
// A peer that is not on the allow list is judged when it connects: it still gets the greeting (the
// alive check needs it), its bytes are read in small pieces and dropped, and each request it
// opens gets an error, and its connection is closed RefusedPeerLifetimeMs after it connected,
// whatever it sends meanwhile.
// Of the setting Command_Max_Connections, one address may hold a quarter and the hosts not allowed
// together half; a connection beyond its share is closed at once, so that neither one address nor
// the strangers can shut the allowed peers out.
// Refusals go to the program log at most once a minute.

#include "shell/command/CommandAllowList.h"
#include "shell/command/CommandConnection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTcpServer>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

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

    // The program closes: no further connection or request is taken, and an import in work stores
    // nothing unless its store has begun. The requests in work are still answered; a value
    // import an allowed peer is still sending, or sends now, is answered as one stopped before it
    // stored, and the rest of what peers send is read and dropped.
    void StopTaking();
    // No request is in work any more.
    bool WorkEnded() const { return requestsInWork == 0; }

    // The hosts of AliveCheck.txt, which may send requests.
    std::function<QStringList()> AliveHosts;
    TCommandAllowList& AllowList() { return allowList; }
    // A refused peer's connection is closed this long after it connected, however often it sends
    // a byte: its alive check needs only the greeting.
    int RefusedPeerLifetimeMs = 10000;

signals:
    // A peer's chunk was handled (its reply, if any, is written).
    void ChunkHandled();

private:
    struct TPeer {
        TCommandConnection Conversation;
        bool Allowed = false;
        bool Answering = false; // a request of the peer is in work
        bool ToldClosing = false; // its import was refused as the program closes
    };
    void UpdateAllowList();
    // Why a new connection of address gets no place; empty when it gets one.
    QString AdmissionRefusal(const QHostAddress& address, bool allowed) const;
    void Accept();
    void CloseAfterLifetime(QTcpSocket* socket);
    void Read(QTcpSocket* socket);
    // The reply of a request in work, when its peer is still there.
    void Answered(const QPointer<QTcpSocket>& socket, const QByteArray& reply, bool close);
    void Answer(QTcpSocket* socket, const QByteArray& reply, bool close);
    void ReadRefused(QTcpSocket* socket);
    void ReadWhileClosing(QTcpSocket* socket, TPeer& peer);
    void ReportError(QTcpSocket* socket);

    QTcpServer server;
    std::map<QTcpSocket*, TPeer> peers;
    TCommandAllowList allowList;
    TRefusalLog connectionRefusals;
    TRefusalLog requestRefusals;
    bool takingRequests = true;
    int requestsInWork = 0;
    // Read by the imports' workers.
    std::shared_ptr<std::atomic<bool>> stopRequested = std::make_shared<std::atomic<bool>>(false);
};

// "ALIVE:" and the time t as "YYYYMMDD HHNNSS".
QByteArray AliveGreeting(double t);

// Adds a notice to the alarm and message list (not stored), or the program log without one.
void AddCommandNotice(const QString& message);
