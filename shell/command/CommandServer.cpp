#include "shell/command/CommandServer.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "shell/command/CommandReplies.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/SocketErrorText.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace {

// A refused peer's bytes are read in pieces of this size and dropped.
constexpr qint64 RefusedPeerReadBytes = 4096;
// A refused peer that leaves more of its error replies unread than this is closed.
constexpr qint64 RefusedPeerBacklogBytes = 64 * 1024;
constexpr qint64 RefusalLogIntervalMs = 60 * 1000;
constexpr int StoppedBeforeStoreText = 8130;

int ConnectionLimit()
{
    const int limit = ProgramOptions.Command_Max_Connections;
    return limit > 0 ? limit : TProgramOptions().Command_Max_Connections;
}

bool SameAddress(const QHostAddress& a, const QHostAddress& b)
{
    return a.isEqual(b, QHostAddress::TolerantConversion);
}

// How many connections may be open at once: all of them, those of one address, and those of hosts
// not allowed (the rest are kept for allowed peers).
struct TConnectionShares {
    int Total;
    int PerAddress;
    int Refused;
};

TConnectionShares ConnectionSharesOf(int limit)
{
    return {limit, std::max(1, limit / 4), limit / 2};
}

} // namespace

void TRefusalLog::Note(const QString& line)
{
    if (lastLine.isValid() && !lastLine.hasExpired(RefusalLogIntervalMs)) {
        ++leftOut;
        return;
    }
    LogProgramLine(leftOut == 0
                       ? line
                       : QStringLiteral("%1 (%2 more refused since the last line)").arg(line).arg(leftOut));
    leftOut = 0;
    lastLine.start();
}

QByteArray AliveGreeting(double t)
{
    return "ALIVE:" + FormatYYYYMMDD(t).toLatin1() + ' ' + FormatYYYYMMDDHHNNSS(t).mid(8, 6).toLatin1();
}

void AddCommandNotice(const QString& message)
{
    if (IAlarmListService* list = TService<IAlarmListService>::Get())
        list->AddAlarmListEntry(0, 0, NowDateTime(), 0, QString(), QString(), message, 0, 0, 0);
    else
        LogProgramLine(message);
}

TCommandServer::TCommandServer(QObject* parent) : QObject(parent)
{
    connect(&server, &QTcpServer::newConnection, this, &TCommandServer::Accept);
}

TCommandServer::~TCommandServer()
{
    Close();
}

bool TCommandServer::Listen(int port)
{
    Close();
    takingRequests = true;
    stopRequested->store(false);
    UpdateAllowList(); // the names are looked up before the first peer comes
    return server.listen(QHostAddress::Any, static_cast<quint16>(port));
}

void TCommandServer::Close()
{
    server.close();
    for (auto& [socket, peer] : peers) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    peers.clear();
}

int TCommandServer::Port() const
{
    return server.serverPort();
}

void TCommandServer::StopTaking()
{
    server.close();
    takingRequests = false;
    stopRequested->store(true);
    // An import a peer is still sending is answered now, with what it sent and was not read yet:
    // the closing may have no further pass of the event loop before the interface goes.
    std::vector<QTcpSocket*> open;
    for (const auto& [socket, peer] : peers)
        if (peer.Allowed && !peer.Answering)
            open.push_back(socket);
    for (QTcpSocket* socket : open)
        if (const auto found = peers.find(socket); found != peers.end())
            ReadWhileClosing(socket, found->second);
}

void TCommandServer::ReadWhileClosing(QTcpSocket* socket, TPeer& peer)
{
    const QByteArray chunk = socket->readAll();
    if (peer.ToldClosing)
        return;
    bool import = peer.Conversation.BegunRequest() == "IMPORT";
    if (!chunk.isEmpty()) {
        const TChunkOutcome outcome = peer.Conversation.Receive(chunk);
        import = peer.Conversation.BegunRequest() == "IMPORT" || (outcome.Request && outcome.Request->Name == "IMPORT");
    }
    if (!import)
        return;
    // Answered once, while the peer may still be sending: the connection stays open for the rest,
    // so the reply is not lost to a reset.
    peer.ToldClosing = true;
    Answer(socket, ImportReply('-' + LangText(StoppedBeforeStoreText), {}), false);
}

void TCommandServer::UpdateAllowList()
{
    allowList.Update(
        CommandAllowEntries(ProgramOptions.Command_Allowed_Hosts, AliveHosts ? AliveHosts() : QStringList()));
}

QString TCommandServer::AdmissionRefusal(const QHostAddress& address, bool allowed) const
{
    const TConnectionShares shares = ConnectionSharesOf(ConnectionLimit());
    if (int(peers.size()) >= shares.Total)
        return QStringLiteral("%1 connections are open").arg(peers.size());
    int fromAddress = 0;
    int refused = 0;
    for (const auto& [socket, peer] : peers) {
        fromAddress += SameAddress(socket->peerAddress(), address) ? 1 : 0;
        refused += peer.Allowed ? 0 : 1;
    }
    if (fromAddress >= shares.PerAddress)
        return QStringLiteral("it holds %1 connections").arg(fromAddress);
    if (!allowed && refused >= shares.Refused)
        return QStringLiteral("%1 connections of hosts not allowed are open").arg(refused);
    return {};
}

void TCommandServer::Accept()
{
    UpdateAllowList();
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        const bool allowed = allowList.Allows(socket->peerAddress());
        if (const QString refusal = AdmissionRefusal(socket->peerAddress(), allowed); !refusal.isEmpty()) {
            connectionRefusals.Note(QStringLiteral("Command interface: connection of %1 refused, %2")
                                        .arg(socket->peerAddress().toString(), refusal));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        TPeer& peer = peers[socket];
        peer.Allowed = allowed;
        // An allowed peer's bytes wait in a bounded buffer while its request is in work.
        socket->setReadBufferSize(peer.Allowed ? MaxCommandRequestBytes + 1 : RefusedPeerReadBytes);
        if (!peer.Allowed)
            CloseAfterLifetime(socket);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { ReportError(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            peers.erase(socket);
            socket->deleteLater();
        });
        socket->write(AliveGreeting(NowDateTime()));  // a failed send shows as a socket error
    }
}

void TCommandServer::Read(QTcpSocket* socket)
{
    auto found = peers.find(socket);
    if (found == peers.end())
        return;
    if (!takingRequests) {
        if (found->second.Allowed && !found->second.Answering)
            ReadWhileClosing(socket, found->second);
        return;
    }
    if (!found->second.Allowed) {
        ReadRefused(socket);
        emit ChunkHandled();
        return;
    }
    // A peer's next chunk waits in its socket until its request in work is answered.
    if (found->second.Answering)
        return;
    const TChunkOutcome outcome = found->second.Conversation.Receive(socket->readAll());
    if (!outcome.Request) {
        Answer(socket, outcome.Reply, outcome.Close);
        return;
    }
    found->second.Answering = true;
    ++requestsInWork;
    const QPointer<QTcpSocket> guard(socket);
    HandleCommandRequest(
        *outcome.Request, this,
        [this, guard, close = outcome.Close](const QByteArray& reply) {
            --requestsInWork;
            Answered(guard, reply, close);
        },
        [stop = stopRequested] { return stop->load(); });
}

void TCommandServer::Answered(const QPointer<QTcpSocket>& socket, const QByteArray& reply, bool close)
{
    // A script run may process events, and an import answers later: the peer may have gone.
    if (!socket || peers.find(socket.data()) == peers.end()) {
        emit ChunkHandled();
        return;
    }
    peers[socket.data()].Answering = false;
    Answer(socket, reply, close);
    // What the peer sent meanwhile waits in its socket.
    if (socket && socket->bytesAvailable() > 0 && takingRequests)
        QTimer::singleShot(0, socket.data(), [this, socket] { Read(socket.data()); });
}

void TCommandServer::Answer(QTcpSocket* socket, const QByteArray& reply, bool close)
{
    // Sent at once: a peer waits for each reply before its next request, and the event loop's next
    // pass may come only after other work.
    if (!reply.isEmpty()) {
        socket->write(reply);
        socket->flush();
    }
    if (close)
        socket->disconnectFromHost();
    emit ChunkHandled();
}

void TCommandServer::CloseAfterLifetime(QTcpSocket* socket)
{
    // Counted from the connection, not from its last byte: a peer that trickles bytes keeps no
    // place for good.
    QTimer::singleShot(RefusedPeerLifetimeMs, socket, &QTcpSocket::abort);
}

void TCommandServer::ReadRefused(QTcpSocket* socket)
{
    const QByteArray chunk = socket->readAll();
    const std::optional<QByteArray> request = OpenedRequestName(chunk);
    if (!request)
        return;
    requestRefusals.Note(
        QStringLiteral("Command interface: %1 request of %2 refused, the host is not allowed")
            .arg(QString::fromLatin1(*request), socket->peerAddress().toString()));
    if (socket->bytesToWrite() > RefusedPeerBacklogBytes)
        socket->abort();
    else
        socket->write(CommandError("Host not allowed"));
}

void TCommandServer::ReportError(QTcpSocket* socket)
{
    const QAbstractSocket::SocketError error = socket->error();
    if (error != QAbstractSocket::RemoteHostClosedError)
        AddCommandNotice(QStringLiteral("Alive Server Socket Error: ") + SocketErrorText(error));
}
