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

private:
    THeartbeat& heartbeat;
    TCommandServer server;
    TAliveClient aliveClient;
};

// Reads AliveCheck.txt of the program folder into the heartbeat and registers the service for the
// program's run; StopCommandInterface unregisters and frees it.
void StartCommandInterface(THeartbeat& heartbeat);
void StopCommandInterface();
