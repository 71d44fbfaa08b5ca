#pragma once

// The program's TCP command and alive interface as the shell's service: the command server, the
// alive check's client and the alive scripts, joined to the main window's heartbeat.

#include "core/base/Services.h"
#include "shell/command/AliveClient.h"
#include "shell/command/CommandServer.h"

class THeartbeat;

class TCommandSocketService : public ICommandSocketService {
public:
    explicit TCommandSocketService(THeartbeat& heartbeat);

    bool OpenServer(int port) override;
    void CloseServer() override;
    bool OpenAliveQuery(const QString& host, int port) override;
    bool CloseAliveQuery() override;
    void RunAliveScript(const QString& scriptFile, int peer) override;
    TRemoteScriptAnswer ExecuteRemoteScript(const QString& script, const QString& host, int kind) override;
    QList<TAlivePeerState> AlivePeerStates() override;

    TCommandServer& Server() { return server; }

    // The program closes: the server takes no further peer or request, the alive query ends and
    // scripts ask no peer any more.
    void StopTaking();
    // The peers' requests in work and the remote scripts left behind have ended.
    bool WorkEnded() const;

private:
    THeartbeat& heartbeat;
    bool takingWork = true;
    TCommandServer server;
    TAliveClient aliveClient;
};

// Reads AliveCheck.txt of the program folder into the heartbeat and registers the service for the
// program's run; StopCommandInterface unregisters and frees it.
void StartCommandInterface(THeartbeat& heartbeat);
void StopCommandInterface();
// The closing's steps of the program's interface (nothing without one): StopTakingCommands, then
// CommandWorkEnded is asked while the workers have their time.
void StopTakingCommands();
bool CommandWorkEnded();
