// The alive-check peers and remote script requests as scripts see them, over a fake command
// interface, and a second request while one waits, against a peer on a loopback socket.

#include "core/base/Services.h"
#include "script/env/ScriptRuns.h"
#include "shell/command/CommandRequests.h"
#include "shell/command/CommandServer.h"
#include "shell/command/RemoteScript.h"
#include "tests/script_env_functions/FunctionScripts.h"

namespace {

class TFakeCommands : public ICommandSocketService {
public:
    using TAnswer = TRemoteScriptAnswer;
    bool OpenServer(int) override { return true; }
    void CloseServer() override {}
    bool OpenAliveQuery(const QString&, int) override { return true; }
    bool CloseAliveQuery() override { return true; }
    void RunAliveScript(const QString&, int) override {}
    TAnswer ExecuteRemoteScript(const QString& script, const QString& host, int kind) override
    {
        Requests << QString("%1 %2 %3").arg(kind).arg(host, script);
        if (host == "peer")
            return {TAnswer::Result, "42"};
        if (host == "broken")
            return {TAnswer::Error, "Syntax error"};
        if (host == "slow")
            return {TAnswer::TimedOut, "No answer from slow within 30 s"};
        if (host == "chatty")
            return {TAnswer::TooLong, "The answer of chatty is longer than 16 bytes"};
        return {};
    }
    QList<TAlivePeerState> AlivePeerStates() override { return {{"10.0.0.1", 1}, {"10.0.0.2", 2}, {"host3", 0}}; }

    QStringList Requests;
};

class PeerFunctionsTest : public FunctionScriptTest {
protected:
    PeerFunctionsTest() { TService<ICommandSocketService>::Register(&commands); }
    ~PeerFunctionsTest() override { TService<ICommandSocketService>::Register(nullptr); }
    TFakeCommands commands;
};

// Remote requests go to a command server of this process on a loopback port.
class TLoopbackCommands : public TFakeCommands {
public:
    TAnswer ExecuteRemoteScript(const QString& script, const QString& host, int kind) override
    {
        return ::ExecuteRemoteScript(script, host, Port, kind, {10000, 1 << 20});
    }
    int Port = 0;
};

// The peer's side: "first" runs, while its caller still waits for the answer, another script
// that asks the same peer (as a timer or another page would), and answers with its output.
class TPeerScripts : public ICommandScriptService {
public:
    void RunRemoteScript(const QString& text, QString& result, QStringList&) override
    {
        Received << text;
        result = text == QLatin1String("first") ? Meanwhile() : QStringLiteral("ran ") + text;
    }
    void RunAliveScript(const QString&, const TScriptVariableList&) override {}
    std::function<QString()> Meanwhile;
    QStringList Received;
};

class RemoteCallWhileOneWaitsTest : public FunctionScriptTest {
protected:
    RemoteCallWhileOneWaitsTest()
    {
        TService<ICommandSocketService>::Register(&commands);
        TService<ICommandScriptService>::Register(&peer);
        EXPECT_TRUE(server.Listen(0));
        commands.Port = server.Port();
        peer.Meanwhile = [this] {
            const std::shared_ptr<TScriptContext> waiting = context;
            context = std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(),
                                                       nullptr, workspace.WorkspaceFolder());
            const std::string out = Run("try Print('[' + ExecuteRemoteScriptCode('second', '127.0.0.1') + ']'); "
                                        "except Print('caught'); end");
            context = waiting;
            return QString::fromStdString(out);
        };
    }
    ~RemoteCallWhileOneWaitsTest() override
    {
        TService<ICommandScriptService>::Register(nullptr);
        TService<ICommandSocketService>::Register(nullptr);
    }
    TLoopbackCommands commands;
    TPeerScripts peer;
    TCommandServer server;
};

} // namespace

TEST_F(RemoteCallWhileOneWaitsTest, ASecondRemoteCallWhileOneWaitsIsAnErrorNotAnEmptyAnswer)
{
    EXPECT_EQ(Run("Print(ExecuteRemoteScriptCode('first', '127.0.0.1'))"), "caught");
    EXPECT_EQ(peer.Received, QStringList({"first"})); // the second call was never sent
    EXPECT_EQ(Run("Print(ExecuteRemoteScriptCode('after', '127.0.0.1'))"), "ran after");
}

TEST_F(PeerFunctionsTest, PeersAndRemoteScripts)
{
    RunTable({
        {"Print(AliveCount)", "3"},
        {"Print(AliveIP(2) + '/' + AliveIP(0) + '/' + AliveIP(4))", "10.0.0.2//"},
        {"Print(AliveState(1) + ' ' + AliveState(2) + ' ' + AliveState(3) + ' ' + AliveState(0))",
         "ALIVE DEAD UNKNOWN UNKNOWN"},
        {"Print(ExecuteRemoteScriptFile('scripts/run.v3s', 'peer'))", "42"},
        {"Print('[' + ExecuteRemoteScriptCode('Print(1)', 'nobody') + ']')", "[]"},
    });
    EXPECT_EQ(commands.Requests, QStringList({"0 peer scripts/run.v3s", "1 nobody Print(1)"}));
    // An error answer becomes a run-time error; the script goes on with an empty result.
    const std::string out = Run("Print('[' + ExecuteRemoteScriptCode('x', 'broken') + ']')");
    EXPECT_EQ(out.substr(0, 2), "[]");
    EXPECT_NE(out.find("Syntax error"), std::string::npos) << out;
}

// A peer that does not answer in time, or answers without end, is a run-time error the script can
// catch, unlike a peer that cannot be reached.
TEST_F(PeerFunctionsTest, ATimeOutOrAnOverlongAnswerIsAnErrorTheScriptCanCatch)
{
    RunTable({
        {"try Print(ExecuteRemoteScriptCode('x', 'slow')); except Print('caught'); end; Print('!')", "caught!"},
        {"Print(ExecuteRemoteScriptCode('x', 'slow')); Print('not reached')", "|Runtime Error: No answer from slow within 30 s [line: 1, column: 7, pos: 7]"},
        {"try ExecuteRemoteScriptFile('a.v3s', 'chatty'); except Print('caught'); end", "caught"},
        {"Print('[' + ExecuteRemoteScriptCode('x', 'nobody') + ']')", "[]"},
    });
}

TEST_F(FunctionScriptTest, WithoutTheCommandInterfaceThereAreNoPeers)
{
    RunTable({{"Print(AliveCount); Print(AliveState(1)); Print('[' + ExecuteRemoteScriptCode('x', 'peer') + ']')",
               "0UNKNOWN[]"}});
}
