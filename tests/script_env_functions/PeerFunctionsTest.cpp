// The alive-check peers and remote script requests as scripts see them, over a fake command
// interface.

#include "core/base/Services.h"
#include "tests/script_env_functions/FunctionScripts.h"

namespace {

class TFakeCommands : public ICommandSocketService {
public:
    bool OpenServer(int) override { return true; }
    void CloseServer() override {}
    bool OpenAliveQuery(const QString&, int) override { return true; }
    bool CloseAliveQuery() override { return true; }
    void RunAliveScript(const QString&, int) override {}
    void ExecuteRemoteScript(const QString& script, const QString& host, int kind, bool& isError,
                             QString& answer) override
    {
        Requests << QString("%1 %2 %3").arg(kind).arg(host, script);
        isError = host != "peer";
        answer = host == "peer" ? "42" : host == "broken" ? "Syntax error" : "";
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

} // namespace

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

TEST_F(FunctionScriptTest, WithoutTheCommandInterfaceThereAreNoPeers)
{
    RunTable({{"Print(AliveCount); Print(AliveState(1)); Print('[' + ExecuteRemoteScriptCode('x', 'peer') + ']')",
               "0UNKNOWN[]"}});
}
