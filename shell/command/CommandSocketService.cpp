/*
 * Joins the command server, the alive client and the remote script call into one service over a
 * shared heartbeat. The free functions at the end own its single instance: starting fills the
 * heartbeat and registers the service, and stopping takes it back. Closing runs in order:
 * StopTakingCommands, then CommandWorkEnded asked until it is true or time is up, then
 * StopCommandInterface.
 */
#include "shell/command/CommandSocketService.h"

#include "core/base/ProgramFolder.h"
#include "core/db/DatabaseUtils.h"
#include "shell/Heartbeat.h"
#include "shell/command/AliveCheck.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/RemoteScript.h"

#include <QFileInfo>
#include <memory>

TCommandSocketService::TCommandSocketService(THeartbeat& heartbeat) : heartbeat(heartbeat)
{
    // Both hooks keep a reference to the heartbeat, which must therefore outlive this service. The
    // peer hosts are looked up at each call, not copied here.
    server.AliveHosts = [this] { return AlivePeerHosts(this->heartbeat); };
    aliveClient.Answered = [this] { MarkAlivePeerAnswered(this->heartbeat); };
}

bool TCommandSocketService::OpenServer(int port)
{
    return server.Listen(port);
}

void TCommandSocketService::CloseServer()
{
    server.Close();
}

bool TCommandSocketService::OpenAliveQuery(const QString& host, int port)
{
    return aliveClient.Open(host, port);
}

bool TCommandSocketService::CloseAliveQuery()
{
    return aliveClient.Close();
}

void TCommandSocketService::RunAliveScript(const QString& scriptFile, int peer)
{
    // A peer without a script file is normal, so nothing is reported.
    if (!QFileInfo(scriptFile).isFile())
        return;
    if (ICommandScriptService* scripts = TService<ICommandScriptService>::Get())
        scripts->RunAliveScript(scriptFile, AliveScriptVariables(heartbeat, peer));
}

QList<ICommandSocketService::TAlivePeerState> TCommandSocketService::AlivePeerStates()
{
    QList<TAlivePeerState> peers;
    for (int i = 0; i < heartbeat.AlivePeerCount; ++i) {
        const TAlivePeer& peer = heartbeat.AlivePeers[static_cast<size_t>(i)];
        peers.append({peer.Host, peer.State, peer.Autostart, peer.LastQuery});
    }
    return peers;
}

void TCommandSocketService::StopTaking()
{
    takingWork = false;
    server.StopTaking();
    aliveClient.Close();
}

bool TCommandSocketService::WorkEnded() const
{
    return server.WorkEnded() && RemoteConversationsEnded();
}

TRemoteScriptAnswer TCommandSocketService::ExecuteRemoteScript(const QString& script, const QString& host,
                                                               int kind)
{
    // Once closing has begun, the caller gets the same default answer as for an unknown kind, and
    // no worker is started.
    if (!takingWork)
        return {};
    // The limits are read for each call, so a changed setting holds from the next script on.
    return ::ExecuteRemoteScript(script, host, CommandPort, kind, RemoteScriptLimitsOfSettings());
}

namespace {

std::unique_ptr<TCommandSocketService> ProgramCommandService;

}  // namespace

void StartCommandInterface(THeartbeat& heartbeat)
{
    ReadAliveCheckFile(StoredFilePath(ProgramDir(), QStringLiteral("AliveCheck.txt")), heartbeat);
    ProgramCommandService = std::make_unique<TCommandSocketService>(heartbeat);
    TService<ICommandSocketService>::Register(ProgramCommandService.get());
}

void StopTakingCommands()
{
    if (ProgramCommandService)
        ProgramCommandService->StopTaking();
}

bool CommandWorkEnded()
{
    return !ProgramCommandService || ProgramCommandService->WorkEnded();
}

void StopCommandInterface()
{
    // Unregistered before it is freed, so that no lookup can return a dangling pointer.
    TService<ICommandSocketService>::Register(nullptr);
    ProgramCommandService.reset();
}
