#include "script/env/functions/PeerFunctions.h"

#include "core/base/Services.h"
#include "script/env/functions/FunctionHelpers.h"

#include <optional>
#include <stdexcept>

namespace {

constexpr int ScriptFileRequest = 0;
constexpr int ScriptCodeRequest = 1;

// The watched peers, read in the user-interface thread that keeps them.
QList<ICommandSocketService::TAlivePeerState> Peers()
{
    QList<ICommandSocketService::TAlivePeerState> peers;
    InUserInterfaceThread([&peers] {
        if (ICommandSocketService* commands = TService<ICommandSocketService>::Get())
            peers = commands->AlivePeerStates();
    });
    return peers;
}

// Peer n (1-based) or none.
std::optional<ICommandSocketService::TAlivePeerState> Peer(const TProgramInfo& info)
{
    const QList<ICommandSocketService::TAlivePeerState> peers = Peers();
    const int n = ArgInt(info, "n");
    if (n < 1 || n > peers.size())
        return std::nullopt;
    return peers[n - 1];
}

void AliveCount(TProgramInfo& info)
{
    info.SetResult(static_cast<int>(Peers().size()));
}

void AliveIP(TProgramInfo& info)
{
    const auto peer = Peer(info);
    info.SetResult(peer ? peer->Host : QString());
}

void AliveState(TProgramInfo& info)
{
    static const char* const States[] = {"UNKNOWN", "ALIVE", "DEAD"};
    const auto peer = Peer(info);
    const int state = peer && peer->State >= 0 && peer->State <= 2 ? peer->State : 0;
    info.SetResult(QString::fromLatin1(States[state]));
}

// An error answer goes to the script's errors and the result stays empty; no connection gives
// an empty result without an error. A peer that does not answer in time or answers beyond the
// longest reply taken, and a call made while another still waits (it is not sent), are run-time
// errors the script can catch; uncaught, they end the run.
void RemoteScript(TProgramInfo& info, const char* scriptArgument, int kind)
{
    using TAnswer = ICommandSocketService::TRemoteScriptAnswer;
    const QString script = ArgText(info, scriptArgument);
    const QString host = ArgText(info, "remoteaddress");
    TAnswer answer;
    InUserInterfaceThread([&] {
        if (ICommandSocketService* commands = TService<ICommandSocketService>::Get())
            answer = commands->ExecuteRemoteScript(script, host, kind);
    });
    switch (answer.Kind) {
    case TAnswer::Result:
        info.SetResult(answer.Text);
        return;
    case TAnswer::Error:
        if (!answer.Text.isEmpty())
            AddRuntimeError(info, answer.Text);
        break;
    case TAnswer::NotReached:
        break;
    case TAnswer::TimedOut:
    case TAnswer::TooLong:
    case TAnswer::Busy:
        throw std::runtime_error(answer.Text.toStdString());
    }
    info.SetResult(QString());
}

void ExecuteRemoteScriptFile(TProgramInfo& info)
{
    RemoteScript(info, "scriptfilename", ScriptFileRequest);
}

void ExecuteRemoteScriptCode(TProgramInfo& info)
{
    RemoteScript(info, "scriptcode", ScriptCodeRequest);
}

const TScriptFunctionEntry Functions[] = {
    {"AliveCount", {}, "Integer", AliveCount},
    {"AliveIP", {"n", "Integer"}, "String", AliveIP},
    {"AliveState", {"n", "Integer"}, "String", AliveState},
    {"ExecuteRemoteScriptFile", {"scriptfilename", "String", "remoteaddress", "String"}, "String", ExecuteRemoteScriptFile},
    {"ExecuteRemoteScriptCode", {"scriptcode", "String", "remoteaddress", "String"}, "String", ExecuteRemoteScriptCode},
};

} // namespace

void RegisterPeerFunctions()
{
    RegisterFunctionTable(Functions);
}
