// The alive-check peers and remote script requests as scripts see them, over a fake command
// interface.

#include "core/base/Services.h"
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
