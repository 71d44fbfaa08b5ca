#include "shell/command/CommandServer.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "shell/command/CommandRequests.h"

#include <QPointer>
#include <QTcpSocket>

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

void TCommandServer::Accept()
{
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        TPeer& peer = peers[socket];
        peer.Allowed = CommandPeerAllowed(socket->peerAddress(), ProgramOptions.Command_Allowed_Hosts,
                                          AliveHosts ? AliveHosts() : QStringList());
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
    const QPointer<QTcpSocket> guard(socket);
    auto found = peers.find(socket);
    if (found == peers.end())
        return;
    const TChunkOutcome outcome = found->second.Conversation.Receive(socket->readAll());
    QByteArray reply = outcome.Reply;
    if (outcome.Request)
        reply = Answer(*outcome.Request, found->second, *socket);
    // A script run may process events: the peer may have gone meanwhile.
    if (!guard || peers.find(socket) == peers.end()) {
        emit ChunkHandled();
        return;
    }
    if (!reply.isEmpty())
        socket->write(reply);
    if (outcome.Close)
        socket->disconnectFromHost();
    emit ChunkHandled();
}

QByteArray TCommandServer::Answer(const TCommandRequest& request, const TPeer& peer, const QTcpSocket& socket)
{
    if (peer.Allowed)
        return HandleCommandRequest(request);
    LogProgramLine(QStringLiteral("Command interface: %1 request of %2 refused, the host is not allowed")
                       .arg(QString::fromLatin1(request.Name), socket.peerAddress().toString()));
    return CommandError("Host not allowed");
}

void TCommandServer::ReportError(QTcpSocket* socket)
{
    const QAbstractSocket::SocketError error = socket->error();
    if (error != QAbstractSocket::RemoteHostClosedError)
        AddCommandNotice(QStringLiteral("Alive Server Socket Error: %1").arg(int(error)));
}
