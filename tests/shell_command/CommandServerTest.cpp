#include "shell/command/CommandServer.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramClosing.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/series/NewValues.h"
#include "intake/raw/RawOracleExport.h"
#include "intake/virtual/VSProgress.h"
#include "intake/virtual/VSUpdate.h"
#include "shell/command/CommandAllowList.h"
#include "shell/command/CommandRequests.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/shell_command/CommandPeer.h"
#include "tests/intake_raw/GatedMirror.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace importtest;

namespace {

// A logger's raw text of a periodic 15-minute sensor; empty when it cannot be read.
QByteArray PeriodicRawText()
{
    QFile raw(TestDataPath("intake/raw/periodic15.raw"));
    return raw.open(QIODevice::ReadOnly) ? raw.readAll() : QByteArray();
}

// Scripts that echo their text; a text beginning with "bad" fails to compile with two messages
// and a third that quotes what follows "bad".
class TEchoScripts : public ICommandScriptService {
public:
    void RunRemoteScript(const QString& text, QString& result, QStringList& messages) override
    {
        if (text.startsWith(QLatin1String("bad"))) {
            messages << QStringLiteral("[1] Syntax error") << QStringLiteral("[2] Unknown name");
            if (text.size() > 3)
                messages << QStringLiteral("[3] ") + text.mid(3);
        } else {
            result = QStringLiteral("ran ") + text;
        }
    }
    void RunAliveScript(const QString&, const TScriptVariableList&) override {}
};

class CommandServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TService<ICommandScriptService>::Register(&scripts);
        ASSERT_TRUE(server.Listen(0));
    }
    void TearDown() override { TService<ICommandScriptService>::Register(nullptr); }

    // The replies to chunks sent one by one; a last unknown request marks the end.
    QByteArray Replies(const QList<QByteArray>& chunks)
    {
        TCommandPeer peer(server);
        EXPECT_TRUE(peer.Connect());
        for (const QByteArray& chunk : chunks)
            EXPECT_TRUE(peer.Send(chunk));
        const QByteArray end = "<ERROR>Unknown command: END</ERROR>";
        peer.Send("<END>");
        QByteArray replies = peer.RepliesUntil(end);
        EXPECT_TRUE(replies.endsWith(end)) << replies.toStdString();
        return replies.chopped(end.size());
    }

    TEchoScripts scripts;
    TCommandServer server;
};

}  // namespace

TEST_F(CommandServerTest, ChunkSequencesGetTheirExactReplies)
{
    TWorkspaceFixture ws;
    const struct {
        const char* name;
        QList<QByteArray> chunks;
        QByteArray replies;
    } cases[] = {
        // An opening tag must arrive in one chunk; each piece of a split one is unknown.
        {"split opening tag", {"<EXECUTESCRIPTCO", "DE>x:=1;", "SCRIPTCODE>"},
         "<ERROR>Unknown command: </ERROR><ERROR>Unknown command: </ERROR><ERROR>Unknown command: </ERROR>"},
        {"split closing tag", {"<EXECUTESCRIPTCODE>x:=1;</EXECUTE", "SCRIPTCODE>"}, "<RESULT>ran x:=1;</RESULT>"},
        {"tag in one chunk, end later", {"<EXECUTESCRIPTCODE>x:=1;", "</EXECUTESCRIPTCODE>"},
         "<RESULT>ran x:=1;</RESULT>"},
        {"CHECK between parts", {"<EXECUTESCRIPTCODE>a", "CHECK", "b</EXECUTESCRIPTCODE>"}, "<RESULT>ran ab</RESULT>"},
        {"unknown tag, then a valid request",
         {"<HELLO>x</HELLO>", "<EXECUTESCRIPTCODE>c</EXECUTESCRIPTCODE>"},
         "<ERROR>Unknown command: HELLO</ERROR><RESULT>ran c</RESULT>"},
        {"text without a tag", {"hello"}, "<ERROR>Unknown command: </ERROR>"},
        {"empty script", {"<EXECUTESCRIPTCODE></EXECUTESCRIPTCODE>"}, ""},
        {"syntax error", {"<EXECUTESCRIPTCODE>bad</EXECUTESCRIPTCODE>"},
         "<ERROR>[1] Syntax error\r\n[2] Unknown name</ERROR>"},
        {"missing script file", {"<EXECUTESCRIPTFILE>/no/such/file.txt</EXECUTESCRIPTFILE>"}, ""},
        {"IMPORT into workspace 0", {"<IMPORT><WORKSPACE>0</WORKSPACE><DATA>1;2;3</DATA></IMPORT>"}, ""},
        {"IMPORT into workspace 100", {"<IMPORT><DATA>1;2;3</DATA><WORKSPACE>100</WORKSPACE></IMPORT>"},
         "<ERROR>Unknown workspace 100</ERROR>"},
        {"RAWIMPORT into workspace 0", {"<RAWIMPORT><WORKSPACE>0</WORKSPACE><DATA>K85</DATA></RAWIMPORT>"},
         "<ERROR><CODE>Unknown workspace 0</CODE><STATION></STATION><SENSOR></SENSOR></ERROR>"},
        {"RAWIMPORT of no raw data", {"<RAWIMPORT><WORKSPACE>1</WORKSPACE><DATA>hello</DATA></RAWIMPORT>"},
         "<ERROR><CODE>" + WireBytes(LangText(429)) + "</CODE><STATION></STATION><SENSOR></SENSOR></ERROR>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Replies(c.chunks), c.replies) << c.name;
}

TEST_F(CommandServerTest, ScriptFileRequestRunsTheFilesText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("remote.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("y:=2;");
    out.close();
    EXPECT_EQ(Replies({"<EXECUTESCRIPTFILE>" + file.toLocal8Bit() + "</EXECUTESCRIPTFILE>"}),
              "<RESULT>ran y:=2;</RESULT>");
}

TEST_F(CommandServerTest, GreetingCarriesTheLocalTime)
{
    const TClockScope clock([] { return EncodeDate(2026, 12, 15) + EncodeTime(14, 7, 9, 0); });
    TCommandPeer peer(server);
    ASSERT_TRUE(peer.Connect());
    EXPECT_EQ(peer.received, "ALIVE:20261215 140709");
}

TEST_F(CommandServerTest, OversizeRequestIsRefusedAndClosed)
{
    TCommandPeer peer(server);
    ASSERT_TRUE(peer.Connect());
    peer.socket.write("<EXECUTESCRIPTCODE>" + QByteArray(MaxCommandRequestBytes + 1024, 'x'));
    EXPECT_TRUE(PumpUntil([&] { return peer.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(peer.received.endsWith("<ERROR>Request too large</ERROR>"));
    // The server goes on serving others.
    EXPECT_EQ(Replies({"<EXECUTESCRIPTCODE>z</EXECUTESCRIPTCODE>"}), "<RESULT>ran z</RESULT>");
}

TEST_F(CommandServerTest, ImportsValueLinesAndRawTextIntoTheWorkspace)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    const QByteArray values =
        "<IMPORT><WORKSPACE>1</WORKSPACE><DATA><STATION>12</STATION><SENSOR>3</SENSOR>\r\n"
        "12.03.2021;10:00;1\r\n12.03.2021;10:05;2</DATA></IMPORT>";
    const QByteArray imported = Replies({values});
    EXPECT_TRUE(imported.startsWith("<RESULT>+")) << imported.toStdString();
    EXPECT_EQ(StoredValues(ws, "0003").size(), 2u);

    const QByteArray raw = PeriodicRawText();
    ASSERT_FALSE(raw.isEmpty());
    const QByteArray first = QByteArray::number(EncodeDate(2026, 12, 13), 'f', 0);
    const QByteArray last = QByteArray::number(EncodeDate(2026, 12, 14), 'f', 0);
    EXPECT_EQ(Replies({"<RAWIMPORT><DATA>" + raw + "</DATA><WORKSPACE>1</WORKSPACE></RAWIMPORT>"})
                  .toStdString(),
              ("<RESULT><STARTDATE>" + first + "</STARTDATE><ENDDATE>" + last + "</ENDDATE></RESULT>")
                  .toStdString());
    EXPECT_FALSE(StoredValues(ws, "0001").empty());
}

// Lines the import skips are named inside the reply, after its result line; a quoted field cannot
// close the reply early.
TEST_F(CommandServerTest, ImportReplyNamesTheLinesItCouldNotRead)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    const QByteArray partly =
        "<IMPORT><WORKSPACE>1</WORKSPACE><DATA><STATION>12</STATION><SENSOR>3</SENSOR>\r\n"
        "13.03.2021;10:00;1\r\n"
        "xx.03.2021;10:05;2\r\n"
        "13.03.2021;10:10;</RESULT>\r\n"
        "13.03.2021;10:15;3</DATA></IMPORT>";
    const QByteArray named = Replies({partly});
    const QList<QByteArray> replyLines = named.split('\n');
    ASSERT_EQ(replyLines.size(), 4) << named.toStdString();
    EXPECT_TRUE(replyLines[0].startsWith("<RESULT>+")) << named.toStdString();
    EXPECT_EQ(replyLines[1], WireBytes(LangText1(8120, "2")) + '\r');
    EXPECT_TRUE(replyLines[2].startsWith(WireBytes(LangText2(8100, "3", "xx.03.2021"))))
        << named.toStdString();
    EXPECT_TRUE(replyLines[3].contains("&lt;/RESULT&gt;")) << named.toStdString();
    EXPECT_TRUE(replyLines[3].endsWith("</RESULT>")) << named.toStdString();
}

// The peer's own text in a reply (a header's station or sensor, a raw header, an unknown request's
// name, a script's messages) is escaped: every request gets one whole reply, which a peer reading
// to the closing tag reads to its end, and the first character of an import's result stays.
TEST_F(CommandServerTest, PeerTextInAReplyNeverEndsIt)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    const QByteArray raw = PeriodicRawText();
    ASSERT_FALSE(raw.isEmpty());
    QByteArray rawText = raw;
    rawText.replace(0, rawText.indexOf("K012"), "K011</ERROR>");
    const struct {
        const char* name;
        QByteArray request;
        QByteArray opening;
        QByteArray escaped;
    } cases[] = {
        {"IMPORT header by tags",
         "<IMPORT><WORKSPACE>1</WORKSPACE><DATA><STATION></RESULT></STATION><SENSOR>99</SENSOR>\r\n"
         "12.03.2021;10:00;1</DATA></IMPORT>",
         "<RESULT>-", "&lt;/RESULT&gt;"},
        {"IMPORT header by fields",
         "<IMPORT><WORKSPACE>1</WORKSPACE><DATA>a;b;c;d;e;</RESULT>;g;0099\r\n12.03.2021;10:00;1</DATA></IMPORT>",
         "<RESULT>-", "&lt;/RESULT&gt;"},
        {"RAWIMPORT raw header", "<RAWIMPORT><WORKSPACE>1</WORKSPACE><DATA>" + rawText + "</DATA></RAWIMPORT>",
         "<ERROR><CODE>", "&lt;/ERROR&gt;"},
        {"unknown request", "<A</ERROR>", "<ERROR>Unknown command: ", "A&lt;/ERROR"},
        {"script messages", "<EXECUTESCRIPTCODE>bad</ERROR> & more</EXECUTESCRIPTCODE>", "<ERROR>[1]",
         "[3] &lt;/ERROR&gt; &amp; more"},
    };
    for (const auto& c : cases) {
        const QByteArray reply = Replies({c.request});
        const QByteArray closing = c.opening.startsWith("<RESULT>") ? "</RESULT>" : "</ERROR>";
        EXPECT_TRUE(reply.startsWith(c.opening)) << c.name << ": " << reply.toStdString();
        EXPECT_EQ(reply.indexOf(closing), reply.size() - closing.size()) << c.name << ": " << reply.toStdString();
        EXPECT_TRUE(reply.contains(c.escaped)) << c.name << ": " << reply.toStdString();
    }
}

namespace {

// Tells when an import's worker has begun its run: the import asks whether the central database
// mirrors its values before it stores them.
class TImportStartSignal : public IRawOracleExportService {
public:
    bool ExportEnabled() override
    {
        started = true;
        return false;
    }
    bool IsExcluded(int, const QString&, const QString&) override { return true; }
    QString WriteValue(int, const QString&, const QString&, int, int, double, double) override { return {}; }

    std::atomic<bool> started{false};
};

QByteArray ImportRequest(int lines)
{
    QByteArray data = "<STATION>12</STATION><SENSOR>3</SENSOR>\r\n";
    const QDateTime first(QDate(2021, 3, 12), QTime(0, 1));
    for (int i = 0; i < lines; ++i)
        data += first.addSecs(60 * i).toString("dd.MM.yyyy;HH:mm;").toLatin1() + QByteArray::number(i % 97) + "\r\n";
    return "<IMPORT><WORKSPACE>1</WORKSPACE><DATA>" + data + "</DATA></IMPORT>";
}

}  // namespace

// The program closes while a peer's import stores: its event loop has ended, the server goes and
// waits for the import, whose newest value would wait for the closing thread.
TEST_F(CommandServerTest, ProgramClosingWhileAnImportStoresEndsWithTheImportWhole)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    TImportStartSignal importStarted;
    TService<IRawOracleExportService>::Register(&importStarted);
    constexpr int Lines = 3000;
    auto closing = std::make_unique<TCommandServer>();
    ASSERT_TRUE(closing->Listen(0));
    TCommandPeer peer(*closing);
    ASSERT_TRUE(peer.Connect());
    peer.socket.write(ImportRequest(Lines));
    ASSERT_TRUE(PumpUntil([&] { return importStarted.started.load(); }));

    SetNewValueHandoverOpen(false); // as the program does once its event loop has ended
    closing.reset();
    ProcessLeftNewValues();
    SetNewValueHandoverOpen(true);
    TService<IRawOracleExportService>::Register(nullptr);
    EXPECT_EQ(StoredValues(ws, "0003").size(), size_t(Lines));
}

namespace {

// Holds a peer's import at its start, before it has read anything.
class TGatedStart : public IRawOracleExportService {
public:
    bool ExportEnabled() override
    {
        if (!asked.exchange(true))
            gate.Pass();
        return false;
    }
    bool IsExcluded(int, const QString&, const QString&) override { return true; }
    QString WriteValue(int, const QString&, const QString&, int, int, double, double) override { return {}; }

    TGate gate;
    std::atomic<bool> asked{false};
};

}  // namespace

// The program closes while a peer's import is mirrored into the central database: the server
// takes nothing new and the import has the closing's bound to end while the event loop serves
// it. An answering server ends it whole (stored, mirrored, the peer answered); a frozen one
// holds it beyond the bound, which the closing's wait does not outlast, and the values are stored.
TEST_F(CommandServerTest, ProgramClosingWhileAPeersImportIsMirroredEndsWithinTheBound)
{
    const TGermanFormats formats;
    constexpr int Lines = 3000;
    for (const bool frozen : {false, true}) {
        TWorkspaceFixture ws;
        AddImportStation(ws);
        TGatedMirror mirror;
        TService<IRawOracleExportService>::Register(&mirror);
        TCommandServer closing;
        ASSERT_TRUE(closing.Listen(0));
        TCommandPeer peer(closing);
        ASSERT_TRUE(peer.Connect());
        peer.socket.write(ImportRequest(Lines));
        ASSERT_TRUE(PumpUntil([&] { return mirror.gate.Reached(); })) << frozen;

        closing.StopTaking();
        if (!frozen)
            mirror.gate.Open();
        constexpr int BoundMs = 1500;
        QElapsedTimer waited;
        waited.start();
        const bool ended = ServeEventsUntil([&] { return closing.WorkEnded(); }, QDeadlineTimer(BoundMs));
        EXPECT_LT(waited.elapsed(), BoundMs + 1000) << frozen;
        EXPECT_EQ(ended, !frozen);
        if (frozen) {
            // The values are kept for the central database before the store commits them, so a
            // keeping that does not end holds the commit too; once it ends, everything is stored.
            mirror.gate.Open(); // the server answers again; the test lets the import end
            ASSERT_TRUE(ServeEventsUntil([&] { return closing.WorkEnded(); }, QDeadlineTimer(20000)));
            EXPECT_EQ(StoredValues(ws, "0003").size(), size_t(Lines));
        } else {
            EXPECT_EQ(StoredValues(ws, "0003").size(), size_t(Lines));
            EXPECT_EQ(mirror.Written(), Lines);
            EXPECT_TRUE(PumpUntil([&] { return peer.received.contains("<RESULT>+"); }))
                << peer.received.toStdString();
        }
        ProcessLeftNewValues();
        TService<IRawOracleExportService>::Register(nullptr);
    }
}

// An import that has not begun to store when the program closes stores nothing and tells its
// peer so.
TEST_F(CommandServerTest, AnImportStoppedBeforeItStoresStoresNothingAndTellsItsPeer)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    TGatedStart start;
    TService<IRawOracleExportService>::Register(&start);
    TCommandPeer peer(server);
    ASSERT_TRUE(peer.Connect());
    peer.socket.write(ImportRequest(10));
    ASSERT_TRUE(PumpUntil([&] { return start.gate.Reached(); }));

    server.StopTaking();
    start.gate.Open();
    ASSERT_TRUE(ServeEventsUntil([&] { return server.WorkEnded(); }, QDeadlineTimer(20000)));
    const QByteArray refused = "<RESULT>-" + WireBytes(LangText(8130)) + "</RESULT>";
    EXPECT_TRUE(PumpUntil([&] { return peer.received.endsWith(refused); })) << peer.received.toStdString();
    EXPECT_TRUE(StoredValues(ws, "0003").empty());
    TService<IRawOracleExportService>::Register(nullptr);
}

// The program closes while a peer is still sending its import, before and after the closing
// began: the peer is told, with the reply of an import stopped before it stored, while it sends
// the rest, and nothing is stored; its connection is not cut under it.
TEST_F(CommandServerTest, APeerStillSendingItsImportAsTheProgramClosesGetsAMinusReply)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    const QByteArray request = ImportRequest(200);
    TCommandPeer peer(server);
    ASSERT_TRUE(peer.Connect());
    bool reset = false;
    QObject::connect(&peer.socket, &QTcpSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
        reset = reset || error != QAbstractSocket::RemoteHostClosedError;
    });
    ASSERT_TRUE(peer.Send(request.left(1000)));
    server.StopTaking();
    peer.socket.write(request.mid(1000, 1000));
    const QByteArray refused = "<RESULT>-" + WireBytes(LangText(8130)) + "</RESULT>";
    EXPECT_TRUE(PumpUntil([&] { return peer.received.endsWith(refused); })) << peer.received.mid(21).toStdString();
    peer.socket.write(request.mid(2000));
    EXPECT_FALSE(PumpUntil([&] { return peer.received.size() > 21 + refused.size(); }, 300))
        << "told once: " << peer.received.mid(21).toStdString();
    EXPECT_FALSE(reset);
    EXPECT_EQ(peer.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(StoredValues(ws, "0003").empty());
}

namespace {

// The program's progress window as the conversion drives it.
class TRecordedProgress : public IVSUpdateView, public IVSProgress {
public:
    IVSProgress* ShowProgress(const QString& station, const QString& sensor) override
    {
        calls << "show " + station + '/' + sensor;
        return this;
    }
    void ReleaseProgress(IVSProgress*) override { calls << QStringLiteral("release"); }
    bool ConfirmFullRecompute(const QString&) override { return false; }
    void SetTitle(const QString& text) override { calls << "title " + text; }
    void SetFunctionText(const QString& text) override { calls << "text " + text; }
    void SetPeriod(double from, double to) override
    {
        calls << "period " + FormatDateUser(from) + ' ' + FormatDateUser(to);
    }
    void SetProgress(int, double) override { ++steps; }
    bool CancelRequested() const override { return false; }

    QStringList calls;
    int steps = 0;
};

}  // namespace

TEST_F(CommandServerTest, RawImportShowsItsProgressWindowWhileItConverts)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    TRecordedProgress window;
    TService<IVSUpdateView>::Register(&window);
    const QByteArray raw = PeriodicRawText();
    ASSERT_FALSE(raw.isEmpty());
    const QByteArray reply =
        Replies({"<RAWIMPORT><WORKSPACE>1</WORKSPACE><DATA>" + raw + "</DATA></RAWIMPORT>"});
    TService<IVSUpdateView>::Register(nullptr);
    EXPECT_TRUE(reply.startsWith("<RESULT><STARTDATE>")) << reply.toStdString();
    EXPECT_EQ(window.calls,
              QStringList({"show 0000000012/0001", "title " + LangText(231), "text " + LangText(479),
                           "period 13.12.2026 14.12.2026", "release"}));
    EXPECT_GT(window.steps, 0); // the bar follows the days converted
}

// The program closes while a peer's raw text is converted: the conversion ends before its next
// day, the days before stay stored, and the peer is told the rest was not imported.
TEST_F(CommandServerTest, ARawImportStoppedAsTheProgramClosesKeepsItsWholeDaysAndTellsItsPeer)
{
    const TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    const QByteArray raw = PeriodicRawText();
    ASSERT_FALSE(raw.isEmpty());
    std::atomic<int> asked{0};
    std::optional<QByteArray> reply;
    QObject owner;
    HandleCommandRequest(
        {"RAWIMPORT", "<WORKSPACE>1</WORKSPACE><DATA>" + raw + "</DATA>"}, &owner,
        [&](const QByteArray& answer) { reply = answer; },
        [&] { return asked++ > 0; }); // the program closes during the first day
    ASSERT_TRUE(PumpUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(*reply, "<ERROR><CODE>" + WireBytes(LangText(8150)) +
                          "</CODE><STATION>0000000012</STATION><SENSOR>0001</SENSOR></ERROR>");
    const std::vector<TValue> stored = StoredValues(ws, "0001");
    EXPECT_EQ(stored.size(), size_t(96)) << "the whole first day, and nothing of the second";
}

TEST(CommandAllowListTest, LoopbackAliveHostsAndTheSettingsList)
{
    const QHostAddress stranger(QStringLiteral("192.0.2.7"));
    const struct {
        QHostAddress peer;
        QString extra;
        QStringList alive;
        bool allowed;
    } cases[] = {
        {QHostAddress(QHostAddress::LocalHost), "", {}, true},
        {QHostAddress(QHostAddress::LocalHostIPv6), "", {}, true},
        {stranger, "", {}, false},
        {stranger, "", {"192.0.2.8", " 192.0.2.7 "}, true},
        {stranger, "192.0.2.1; 192.0.2.7", {}, true},
        {stranger, "192.0.2.1,192.0.2.2", {"192.0.2.3"}, false},
        {stranger, "*", {}, true},
        {QHostAddress(QStringLiteral("::ffff:192.0.2.7")), "192.0.2.7", {}, true},
        // A name is looked up, never taken for an address.
        {stranger, "peer.example", {}, false},
    };
    for (const auto& c : cases) {
        TCommandAllowList list;
        list.Lookup = [](const QString&, QObject*, std::function<void(const QHostInfo&)>) {};
        list.Update(CommandAllowEntries(c.extra, c.alive));
        EXPECT_EQ(list.Allows(c.peer), c.allowed)
            << c.peer.toString().toStdString() << " " << c.extra.toStdString();
    }
}

namespace {

// A name server stand-in: it notes each look-up and answers only when a test tells it to.
struct TNameServerStandIn {
    struct TAsked {
        QString Name;
        QPointer<QObject> Context;
        std::function<void(const QHostInfo&)> Answered;
    };
    TCommandAllowList::TLookup Lookup()
    {
        return [this](const QString& name, QObject* context, std::function<void(const QHostInfo&)> answered) {
            asked.push_back({name, context, std::move(answered)});
        };
    }
    void Answer(size_t index, const QList<QHostAddress>& addresses,
                QHostInfo::HostInfoError error = QHostInfo::NoError)
    {
        QHostInfo info;
        info.setAddresses(addresses);
        info.setError(error);
        if (asked[index].Context)
            asked[index].Answered(info);
    }
    std::vector<TAsked> asked;
};

} // namespace

TEST(CommandAllowListTest, NamesAreJudgedByTheAddressesKnownAndAskedAgainWhenOld)
{
    const QHostAddress peer(QStringLiteral("192.0.2.7"));
    TNameServerStandIn names;
    TCommandAllowList list;
    list.Lookup = names.Lookup();
    list.Update({"Peer.Example", "peer.example"});
    ASSERT_EQ(names.asked.size(), 1u);
    EXPECT_EQ(names.asked[0].Name, "peer.example");
    EXPECT_FALSE(list.Allows(peer)) << "no answer yet";
    names.Answer(0, {peer});
    EXPECT_TRUE(list.Allows(peer));

    list.Update({"peer.example"});
    EXPECT_EQ(names.asked.size(), 1u) << "a fresh answer is kept";
    list.NameLifetimeMs = 0;
    list.Update({"peer.example"});
    ASSERT_EQ(names.asked.size(), 2u);
    names.Answer(1, {}, QHostInfo::UnknownError);
    EXPECT_TRUE(list.Allows(peer)) << "a failed look-up keeps the addresses known";
    list.Update({"peer.example"});
    names.Answer(2, {}, QHostInfo::HostNotFound);
    EXPECT_FALSE(list.Allows(peer)) << "a name that no longer exists";

    list.Update({"other.example"});
    names.Answer(3, {peer});
    names.Answer(2, {peer}); // a late answer for a name no longer listed
    list.Update({});
    EXPECT_FALSE(list.Allows(peer));
}

namespace {

// 127.0.0.2, 127.0.0.3, ...: this computer's addresses, which the tests' allow lists leave out.
QHostAddress OtherLoopback(int n)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n + 2));
}

// A server whose allow list takes the loopback peers of the tests for strangers.
class RefusedPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousLog = SetProgramLogSink([this](const QString& line) { logged << line; });
        server.AllowList().TrustLoopback = false;
        server.AllowList().Lookup = names.Lookup();
        ASSERT_TRUE(server.Listen(0));
    }
    void TearDown() override
    {
        SetProgramLogSink(previousLog);
        ProgramOptions = TProgramOptions();
    }

    TProgramLogSink previousLog;
    QStringList logged;
    TNameServerStandIn names;
    TCommandServer server;
};

} // namespace

TEST_F(RefusedPeerTest, GetsTheGreetingAndAnErrorPerRequestWithoutItsBytesKept)
{
    TCommandPeer peer(server);
    ASSERT_TRUE(peer.Connect());
    EXPECT_TRUE(peer.received.startsWith("ALIVE:"));
    ASSERT_TRUE(peer.Send("<EXECUTESCRIPTCODE>x:=1;</EXECUTESCRIPTCODE>"));
    ASSERT_TRUE(peer.Send("CHECK"));
    // More than an allowed peer may buffer: a refused peer's bytes are dropped, not collected.
    // The last request is sent several times, as one may straddle two reads.
    peer.socket.write("<IMPORT>" + QByteArray(MaxCommandRequestBytes + 1024, 'x') +
                      QByteArray("<RAWIMPORT>").repeated(4));
    const QByteArray refused = "<ERROR>Host not allowed</ERROR>";
    ASSERT_TRUE(PumpUntil([&] { return peer.received.count(refused) >= 3; }));
    EXPECT_EQ(peer.received.mid(21).replace(refused, ""), "");
    EXPECT_EQ(peer.socket.state(), QAbstractSocket::ConnectedState);
    // Three refusals within a minute: one line.
    ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].contains("EXECUTESCRIPTCODE request of") &&
                logged[0].contains("127.0.0.1 refused"));
}

TEST_F(RefusedPeerTest, ASilentNameServerHoldsNoConnectionUp)
{
    ProgramOptions.Command_Allowed_Hosts = QStringLiteral("silent.example;peer.example");
    TEventLoopProbe probe;
    TCommandPeer early(server);
    ASSERT_TRUE(early.Connect());
    ASSERT_TRUE(early.Send("<EXECUTESCRIPTCODE>x:=1;</EXECUTESCRIPTCODE>"));
    EXPECT_EQ(early.RepliesUntil("</ERROR>"), "<ERROR>Host not allowed</ERROR>");
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    // Once the name answers, its peers are let in; the silent one still has not answered.
    ASSERT_EQ(names.asked.size(), 2u);
    names.Answer(1, {QHostAddress(QHostAddress::LocalHost)});
    TEchoScripts scripts;
    TService<ICommandScriptService>::Register(&scripts);
    TCommandPeer later(server);
    ASSERT_TRUE(later.Connect());
    ASSERT_TRUE(later.Send("<EXECUTESCRIPTCODE>x:=1;</EXECUTESCRIPTCODE>"));
    EXPECT_EQ(later.RepliesUntil("</RESULT>"), "<RESULT>ran x:=1;</RESULT>");
    TService<ICommandScriptService>::Register(nullptr);
    EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
}

TEST_F(RefusedPeerTest, ConnectionsBeyondTheLimitAreClosedAtOnce)
{
    ProgramOptions.Command_Max_Connections = 2;
    ProgramOptions.Command_Allowed_Hosts = QStringLiteral("*");
    std::vector<std::unique_ptr<TCommandPeer>> peers;
    for (int i = 0; i < 2; ++i) {
        peers.push_back(std::make_unique<TCommandPeer>(server));
        ASSERT_TRUE(peers.back()->Connect(OtherLoopback(i)));
    }
    for (int i = 0; i < 5; ++i) {
        TCommandPeer extra(server);
        extra.socket.bind(OtherLoopback(2));
        extra.socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.Port()));
        ASSERT_TRUE(PumpUntil([&] { return extra.socket.state() == QAbstractSocket::UnconnectedState; }));
        EXPECT_TRUE(extra.received.isEmpty());
    }
    ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
    EXPECT_TRUE(logged[0].contains("127.0.0.4 refused, 2 connections are open")) << logged[0].toStdString();
    // A place freed is taken again.
    peers.pop_back();
    TCommandPeer next(server);
    EXPECT_TRUE(PumpUntil([&] {
        if (next.socket.state() == QAbstractSocket::UnconnectedState) {
            next.socket.bind(OtherLoopback(2));
            next.socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(server.Port()));
        }
        return next.received.startsWith("ALIVE:");
    }));
}

// Strangers that hold every connection they can get, from one address or from many, leave places
// for the peers that are allowed.
TEST_F(RefusedPeerTest, StrangersHoldingConnectionsOpenShutNoAllowedPeerOut)
{
    ProgramOptions.Command_Allowed_Hosts = QStringLiteral("127.0.0.1");
    TEchoScripts scripts;
    TService<ICommandScriptService>::Register(&scripts);
    for (const bool oneAddress : {true, false}) {
        TCommandServer fresh;
        fresh.AllowList().TrustLoopback = false;
        ASSERT_TRUE(fresh.Listen(0));
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 64; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->bind(OtherLoopback(oneAddress ? 0 : i));
            held.back()->connectToHost(QStringLiteral("127.0.0.1"), quint16(fresh.Port()));
        }
        // Each is greeted or closed before the allowed peer comes.
        ASSERT_TRUE(PumpUntil([&] {
            return std::all_of(held.begin(), held.end(), [](const auto& socket) {
                return socket->bytesAvailable() >= 21 || socket->state() == QAbstractSocket::UnconnectedState;
            });
        }));
        TCommandPeer allowed(fresh);
        ASSERT_TRUE(allowed.Connect()) << "one address: " << oneAddress;
        ASSERT_TRUE(allowed.Send("<EXECUTESCRIPTCODE>x:=1;</EXECUTESCRIPTCODE>"));
        EXPECT_EQ(allowed.RepliesUntil("</RESULT>"), "<RESULT>ran x:=1;</RESULT>");
    }
    TService<ICommandScriptService>::Register(nullptr);
}

TEST_F(RefusedPeerTest, ASilentStrangerIsClosedAndAnAllowedPeerKept)
{
    ProgramOptions.Command_Allowed_Hosts = QStringLiteral("127.0.0.1");
    server.RefusedPeerLifetimeMs = 200;
    TCommandPeer allowed(server);
    ASSERT_TRUE(allowed.Connect());
    TCommandPeer stranger(server);
    ASSERT_TRUE(stranger.Connect(OtherLoopback(0)));
    ASSERT_TRUE(stranger.Send("CHECK"));
    EXPECT_TRUE(PumpUntil([&] { return stranger.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(allowed.socket.state(), QAbstractSocket::ConnectedState);
}

// A stranger that sends a byte more often than any idle limit would allow is closed as long after
// it connected as a silent one.
TEST_F(RefusedPeerTest, ATricklingStrangerIsClosedAfterItsLifetime)
{
    server.RefusedPeerLifetimeMs = 300;
    TCommandPeer stranger(server);
    ASSERT_TRUE(stranger.Connect(OtherLoopback(0)));
    QElapsedTimer connected;
    connected.start();
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, &stranger.socket,
                     [&stranger] { stranger.socket.write("x"); });
    trickle.start(20);
    EXPECT_TRUE(PumpUntil([&] { return stranger.socket.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_GE(connected.elapsed(), 250);
}
