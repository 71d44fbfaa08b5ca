// The server over a loopback socket on an ephemeral port, with a temporary web root.

#include "automation/web/HttpServer.h"

#include "SilentNameServer.h"
#include "WebClient.h"
#include "automation/web/WebPages.h"
#include "core/base/ServiceRegistry.h"
#include "tests/support/LoopbackConnect.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <utime.h>
#include <vector>

namespace {

constexpr int64_t FileTime = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

class HttpServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = home.filePath(QStringLiteral("INetPub"));
        Write("index.html", "root index");
        Write("a.txt", "plain text\n");
        Write("a b.txt", "spaced");
        Write("readme", "no extension");
        Write("docs/index.htm", "docs index");
        QDir(root).mkpath(QStringLiteral("empty"));
        Write("../INetPub2/secret.html", "sibling");
        Write("../outside/secret.html", "outside");
        QFile::link(home.filePath(QStringLiteral("INetPub2")), root + QStringLiteral("/sib"));
        QFile::link(home.filePath(QStringLiteral("outside")), root + QStringLiteral("/link"));
        QFile::link(root + QStringLiteral("/cgi-bin"), root + QStringLiteral("/tools"));
        Script("cgi-bin/hello.sh", "printf 'Content-Type: text/plain\\r\\n\\r\\nhello'");
        const utimbuf times{FileTime, FileTime};
        utime(QFile::encodeName(root + QStringLiteral("/a.txt")).constData(), &times);
    }
    void TearDown() override
    {
        if (server)
            server->Stop();
    }

    void Write(const QString& relative, const QByteArray& content)
    {
        const QString path = root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // A shell script under the web root, executable.
    void Script(const QString& relative, const QByteArray& body, bool executable = true)
    {
        Write(relative, "#!/bin/sh\n" + body + "\n");
        if (executable)
            QFile::setPermissions(root + QLatin1Char('/') + relative,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    void Start()
    {
        TWebServerSettings settings;
        settings.WebRoot = root.toUtf8();
        settings.Port = 0;
        settings.BindAddress = htonl(INADDR_LOOPBACK);
        settings.Limits = limits;
        server = std::make_unique<TWebServer>(settings, resolver);
        QString error;
        ASSERT_TRUE(server->Start(error)) << error.toStdString();
    }
    // Bodies that stop halfway are kept for a minute, however loaded the machine.
    void KeepSlowBodies()
    {
        limits.RequestTimeoutMs = 60000;
        limits.BodyRateWindowMs = 60000;
    }
    TParsedReply Ask(const QByteArray& request) { return ParseReply(AskServer(server->Port(), request)); }
    TParsedReply Get(const QByteArray& path) { return Ask("GET " + path + " HTTP/1.0\r\n\r\n"); }

    QTemporaryDir home;
    QString root;
    TWebServerLimits limits;
    // No peer has a name.
    THostCache::TResolver resolver{[](uint32_t) { return std::optional<QByteArray>(); },
                                   [](const QByteArray&) { return std::optional<uint32_t>(); }};
    std::unique_ptr<TWebServer> server;
};

TEST_F(HttpServerTest, BadRequestGetsTheErrorPageAndTheConnectionEnds)
{
    Start();
    const QByteArray reply = AskServer(server->Port(), "GET /\r\n\r\n");
    EXPECT_EQ(reply, "HTTP/1.0 400 Bad Request\r\nServer: VANTOR3Qel/2.0\r\nContent-Length: 76\r\n"
                     "Content-Type: text/html\r\n\r\n"
                     "<HTML><TITLE>400 Bad Request</TITLE><BODY><H1>Bad Request</H1></BODY></HTML>");
}

TEST_F(HttpServerTest, RequestLinesAndHeaderLines)
{
    Start();
    const std::pair<const char*, int> cases[] = {
        {"GET / http/1.0\r\n\r\n", 400},
        {"GET / HTTP/1.x\r\n\r\n", 400},
        {"GET /  HTTP/1.0\r\n\r\n", 400},
        {"GET / HTTP/1.0 x\r\n\r\n", 400},
        {"GET \"/a HTTP/1.0\r\n\r\n", 400},
        {"get /a.txt HTTP/1.0\r\n\r\n", 200},
        {"PUT /a.txt HTTP/1.0\r\n\r\n", 403},
        {"GET \"/a b.txt\" HTTP/1.0\r\n\r\n", 200},
        {"GET /a.txt HTTP/1.0\r\nX:y\r\n\r\n", 400},
        {"GET /a.txt HTTP/1.0\r\nHost:x\r\n\r\n", 200},
        {"POST /a.txt HTTP/1.0\r\nContent-Length: 5x\r\n\r\n", 200},
        {"GET /a.txt HTTP/1.0\r\nUser-Agent: a\rb\r\n\r\n", 400},
    };
    for (const auto& [request, status] : cases)
        EXPECT_EQ(Ask(request).Status, status) << request;
    EXPECT_EQ(Ask("GET \"/a b.txt\" HTTP/1.0\r\n\r\n").Body, "spaced");
}

TEST_F(HttpServerTest, PathsOutsideTheWebRootAreForbidden)
{
    Start();
    const std::pair<const char*, int> cases[] = {
        {"/a/../index.html", 403}, {"/a:b.html", 403},          {"//index.html", 403},
        {"/a\\b.html", 403},       {"/%2e%2e/outside/secret.html", 403}, {"/link/secret.html", 403},
        {"/sib/secret.html", 403}, {"/tools/hello.sh", 403},    {"/a%0D%0AX:%20y.html", 400},
        {"/a%4.html", 400},        {"/a#b.html", 400},          {"/a.txt", 200},
        {"/a.txt;type=a", 200},
    };
    for (const auto& [path, status] : cases)
        EXPECT_EQ(Get(path).Status, status) << path;
}

TEST_F(HttpServerTest, ProgramsOfALinkedCgiFolderAreNotServedAsFiles)
{
    QDir(root).rename(QStringLiteral("cgi-bin"), QStringLiteral("programs"));
    QFile::link(root + QStringLiteral("/programs"), root + QStringLiteral("/cgi-bin"));
    Start();
    EXPECT_EQ(Get("/programs/hello.sh").Status, 403);
    EXPECT_EQ(Get("/cgi-bin/hello.sh").Body, "hello");
}

TEST_F(HttpServerTest, DirectoriesGetTheirIndexOrARedirect)
{
    Start();
    const TParsedReply redirect = Get("/docs");
    EXPECT_EQ(redirect.Status, 302);
    EXPECT_EQ(redirect.Headers.value("location"), "/docs/");
    EXPECT_EQ(Get("/readme").Status, 302);
    EXPECT_EQ(Get("/docs/").Body, "docs index");
    EXPECT_EQ(Get("/").Body, "root index");
    EXPECT_EQ(Get("/empty/").Status, 404);
    Write("docs/index.html", "new index");
    EXPECT_EQ(Get("/docs/").Body, "docs index") << "the index found first is kept";
    Write("empty/index.html", "late index");
    EXPECT_EQ(Get("/empty/").Body, "late index");
}

// A directory without an index page runs the program index of its folder under cgi-bin, its
// name in any case: with PATHEXT unset one of the usual extensions, with it set one of its own.
TEST_F(HttpServerTest, ADirectoryWithoutAnIndexPageRunsItsProgramIndexInAnyCase)
{
    const QByteArray pathExt = qgetenv("PATHEXT");
    const bool hadPathExt = qEnvironmentVariableIsSet("PATHEXT");
    Script("cgi-bin/tool/Index.Exe", "printf 'Content-Type: text/plain\\r\\n\\r\\ntool index'");
    Script("cgi-bin/report/INDEX.SH", "printf 'Content-Type: text/plain\\r\\n\\r\\nreport index'");
    struct TCase {
        const char* PathExt; // nullptr: unset
        const char* Path;
        int Status;
        const char* Body;
    };
    for (const TCase& test : {TCase{nullptr, "/tool/", 200, "tool index"}, TCase{nullptr, "/report/", 404, ""},
                              TCase{".cgi;.sh", "/report/", 200, "report index"},
                              TCase{".cgi;.sh", "/tool/", 404, ""}}) {
        SCOPED_TRACE(std::string(test.PathExt ? test.PathExt : "unset") + " " + test.Path);
        if (test.PathExt)
            qputenv("PATHEXT", test.PathExt);
        else
            qunsetenv("PATHEXT");
        Start(); // a new server: an empty root cache
        const TParsedReply reply = Get(test.Path);
        EXPECT_EQ(reply.Status, test.Status);
        if (test.Status == 200) {
            EXPECT_EQ(reply.Body, QByteArray(test.Body));
        }
        server->Stop();
    }
    if (hadPathExt)
        qputenv("PATHEXT", pathExt);
    else
        qunsetenv("PATHEXT");
}

TEST_F(HttpServerTest, StaticFilesCarryTheirDatesAndAnswerConditionalAndHeadRequests)
{
    Start();
    const TParsedReply file = Get("/a.txt");
    EXPECT_EQ(file.Status, 200);
    EXPECT_EQ(file.Body, "plain text\n");
    EXPECT_EQ(file.Headers.value("content-type"), "text/plain");
    EXPECT_EQ(file.Headers.value("content-length"), "11");
    EXPECT_EQ(file.Headers.value("last-modified"), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(file.Headers.value("server"), "VANTOR3Qel/2.0");
    EXPECT_FALSE(file.Headers.value("date").isEmpty());

    for (const char* same : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT"}) {
        const TParsedReply notModified = Ask(QByteArray("GET /a.txt HTTP/1.0\r\nIf-Modified-Since: ") + same + "\r\n\r\n");
        EXPECT_EQ(notModified.Status, 304) << same;
        EXPECT_TRUE(notModified.Body.contains("<TITLE>304 Not Modified</TITLE>"));
    }
    for (const char* other : {"Sun, 06 Nov 1994 08:49:38 GMT", "06 Nov 1994 08:49:37 GMT"})
        EXPECT_EQ(Ask(QByteArray("GET /a.txt HTTP/1.0\r\nIf-Modified-Since: ") + other + "\r\n\r\n").Body,
                  "plain text\n") << other;

    const QByteArray head = AskServer(server->Port(), "HEAD /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(head.endsWith("\r\n\r\n"));
    EXPECT_EQ(ParseReply(head).Headers.value("content-length"), "11");
}

TEST_F(HttpServerTest, KeepAliveHoldsAfterCgiButNotAfterAFile)
{
    Start();
    TWebClient client(server->Port());
    client.Send("GET /cgi-bin/hello.sh HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
    const TParsedReply first = ParseReply(client.ReadReply());
    EXPECT_EQ(first.Body, "hello");
    EXPECT_EQ(first.Headers.value("connection"), "Keep-Alive");
    client.Send("GET /a.txt HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    const TParsedReply second = ParseReply(client.ReadReply());
    EXPECT_EQ(second.Body, "plain text\n");
    EXPECT_EQ(second.Headers.value("connection"), "Keep-Alive");
    EXPECT_TRUE(client.ClosedByServer());
}

TEST_F(HttpServerTest, CgiProgramsGetTheirEnvironmentArgumentAndBody)
{
    Script("cgi-bin/env.sh",
           "printf 'Content-Type: text/plain\\r\\n\\r\\n'\n"
           "echo \"$PATH_INFO|$PATH_TRANSLATED|$SCRIPT_NAME|$QUERY_STRING|$REQUEST_METHOD|$CONTENT_LENGTH|"
           "$GATEWAY_INTERFACE|$REMOTE_ADDR|$HTTP_USER_AGENT|$SERVER_SOFTWARE|$#|$1\"\n"
           "cat");
    Start();
    const QByteArray webRoot = root.toUtf8();
    EXPECT_EQ(Get("/cgi-bin/env.sh/a/b?x=1").Body,
              "/a/b|" + webRoot + "/a/b|/cgi-bin/env.sh/a/b|x=1|GET|0|CGI/1.1|127.0.0.1||VANTOR3Qel/2.0|0|\n");
    EXPECT_EQ(Get("/cgi-bin/env.sh?two%20words").Body,
              "||/cgi-bin/env.sh|two%20words|GET|0|CGI/1.1|127.0.0.1||VANTOR3Qel/2.0|1|two words\n");
    EXPECT_TRUE(Get("/cgi-bin/env.sh?a%26b").Body.contains("|0|\n")) << "no argument with an ampersand";
    const TParsedReply posted = Ask("POST /CGI-BIN/env.sh HTTP/1.0\r\nUser-Agent: probe\r\nContent-Length: 4\r\n\r\n"
                                    "datamore");
    EXPECT_EQ(posted.Body, "||/CGI-BIN/env.sh||POST|4|CGI/1.1|127.0.0.1|probe|VANTOR3Qel/2.0|0|\ndata");
}

// The index argument goes on the program's command line, whose spaces at its ends are cut: an
// empty query, or one of spaces only, hands the program no argument at all.
TEST_F(HttpServerTest, AnEmptyQueryHandsTheCgiProgramNoArgument)
{
    Script("cgi-bin/args.sh", "printf 'Content-Type: text/plain\\r\\n\\r\\n'\necho \"$#|$1|\"");
    Start();
    const std::pair<const char*, const char*> cases[] = {
        {"/cgi-bin/args.sh?", "0||\n"},
        {"/cgi-bin/args.sh?%20%20", "0||\n"},
        {"/cgi-bin/args.sh?%20two%20words%20", "1|two words|\n"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(Get(path).Body, expected) << path;
}

TEST_F(HttpServerTest, CgiStatusAndLocationShapeTheReply)
{
    Script("cgi-bin/missing.sh", "printf 'Status: 404 Not Found\\r\\n\\r\\nnot sent'");
    Script("cgi-bin/broken.sh", "printf 'Status: 500 Broken today\\r\\nContent-Type: text/plain\\r\\n\\r\\nown body'");
    Script("cgi-bin/away.sh", "printf 'Location: http://example.org/x\\r\\n\\r\\n'");
    Script("cgi-bin/local.sh", "printf 'Location: " + root.toUtf8() + "/a.txt\\r\\n\\r\\n'");
    Script("cgi-bin/escape.sh", "printf 'Location: " + home.path().toUtf8() + "/outside/secret.html\\r\\n\\r\\n'");
    Script("cgi-bin/short.sh", "printf 'A: \\r\\n\\r\\nbody'");
    Script("cgi-bin/noend.sh", "printf 'Content-Type: text/plain\\r\\n'");
    Script("cgi-bin/silent.sh", "exit 0");
    Script("cgi-bin/fails.sh", "echo 'disk <full>' >&2; exit 1");
    Script("cgi-bin/plain.sh", "printf 'Content-Type: text/plain\\r\\n\\r\\nby interpreter'", false);
    Script("cgi-bin/deaf.sh", "printf 'Content-Type: text/plain\\r\\n\\r\\nnot listening'");
    Script("cgi-bin/lf.sh", "printf 'Content-Type: text/plain\\n\\nlines'");
    Write("cgi-bin/data.txt", "no program");
    Start();
    const TParsedReply missing = Get("/cgi-bin/missing.sh");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_TRUE(missing.Body.endsWith("URL: /cgi-bin/missing.sh?\r\n"));
    EXPECT_FALSE(missing.Body.contains("not sent"));
    const QByteArray broken = AskServer(server->Port(), "GET /cgi-bin/broken.sh HTTP/1.0\r\n\r\n");
    EXPECT_TRUE(broken.startsWith("HTTP/1.0 500 Broken today\r\n"));
    EXPECT_TRUE(broken.endsWith("\r\n\r\nown body"));
    const TParsedReply away = Get("/cgi-bin/away.sh");
    EXPECT_EQ(away.Status, 302);
    EXPECT_EQ(away.Headers.value("location"), "http://example.org/x");
    EXPECT_EQ(Get("/cgi-bin/local.sh").Body, "plain text\n");
    EXPECT_EQ(Get("/cgi-bin/escape.sh").Status, 403);
    EXPECT_EQ(Get("/cgi-bin/plain.sh").Body, "by interpreter");
    EXPECT_EQ(Get("/cgi-bin/lf.sh").Body, "lines") << "lines may end with a bare LF";
    const QByteArray bigBody(1 << 20, 'b');
    EXPECT_EQ(Ask("POST /cgi-bin/deaf.sh HTTP/1.0\r\nContent-Length: 1048576\r\n\r\n" + bigBody).Body, "not listening")
        << "a program that reads no input";
    const std::pair<const char*, const char*> failures[] = {
        {"/cgi-bin/short.sh", "<H1>CGI script /cgi-bin/short.sh returned nothing</H1>"},
        {"/cgi-bin/noend.sh", "<H1>CGI script /cgi-bin/noend.sh returned nothing</H1>"},
        {"/cgi-bin/silent.sh", "<H1>CGI script /cgi-bin/silent.sh returned nothing</H1>"},
        {"/cgi-bin/fails.sh", "<H1>Internal Server Error: disk &lt;full&gt;</H1>"},
        {"/cgi-bin/data.txt", "data.txt is neither an executable program"},
        {"/cgi-bin/none.sh", "<H1>Internal Server Error: No such file or directory</H1>"},
    };
    for (const auto& [path, message] : failures) {
        const TParsedReply reply = Get(path);
        EXPECT_EQ(reply.Status, 500) << path;
        EXPECT_TRUE(reply.Body.contains(message)) << path << ": " << reply.Body.toStdString();
    }
}

TEST_F(HttpServerTest, CgiLimitsKillAndRefuse)
{
    // Long enough for a shell to start and write its pid (or flood) on a loaded machine.
    limits.CgiTimeoutMs = 2000;
    limits.CgiOutputBytes = 100000;
    Script("cgi-bin/forever.sh", "echo $$ > " + home.filePath(QStringLiteral("pid")).toUtf8() + "\nexec sleep 1000");
    Script("cgi-bin/flood.sh", "printf 'Content-Type: text/plain\\r\\n\\r\\n'; yes");
    Script("cgi-bin/spawns.sh", "sleep 1000 &\nprintf 'Content-Type: text/plain\\r\\n\\r\\nanswered'");
    Start();
    EXPECT_EQ(Get("/cgi-bin/spawns.sh").Body, "answered")
        << "a child left in the background with the program's pipes does not hold the reply";
    const TParsedReply timedOut = Get("/cgi-bin/forever.sh");
    EXPECT_EQ(timedOut.Status, 504);
    EXPECT_TRUE(timedOut.Body.contains("did not end within"));
    QFile pidFile(home.filePath(QStringLiteral("pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pidFile.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitUntil([pid] { return kill(pid, 0) != 0; })) << "the program was killed";
    const TParsedReply flooded = Get("/cgi-bin/flood.sh");
    EXPECT_EQ(flooded.Status, 500);
    EXPECT_TRUE(flooded.Body.contains("wrote more than 100000 bytes"));
}

TEST_F(HttpServerTest, RequestLimitsAndTheConnectionLimit)
{
    limits.HeaderBytes = 1024;
    limits.BodyBytes = 100;
    limits.Connections = 2;
    limits.WaitingEvictMs = 600000;  // no connection here waits long enough to make room
    Start();
    EXPECT_EQ(Ask("GET /a.txt HTTP/1.0\r\nCookie: " + QByteArray(2000, 'x') + "\r\n\r\n").Status, 431);
    // Lengths beyond 32 bits are too large as well, not 0.
    for (const char* length : {"101", "2147483648", "4294967296", "99999999999", "99999999999999999999999"})
        EXPECT_EQ(Ask(QByteArray("POST /a.txt HTTP/1.0\r\nContent-Length: ") + length + "\r\n\r\n").Status,
                  413)
            << length;
    // Both have begun their requests: neither gives way to a newcomer.
    TWebClient first(server->Port());
    TWebClient second(server->Port());
    first.Send("GET /a.txt HT");
    second.Send("GET /a.txt HT");
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 2; }));
    EXPECT_EQ(Get("/a.txt").Status, 503);
    first.Send("TP/1.0\r\n\r\n");
    EXPECT_EQ(ParseReply(first.ReadToEnd()).Status, 200);
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 1; }));
    EXPECT_EQ(Get("/a.txt").Status, 200);
}

// A connection refused at the limit gets its 503 and then an orderly end, also while its client
// is still sending its request: closed with the request unread, it would be reset, and the client
// would fail sending or lose the reply.
TEST_F(HttpServerTest, ARefusedConnectionGetsIts503BeforeItIsClosedNotAReset)
{
    limits.ConnectionsPerAddress = 1;
    Start();
    // It has begun its request, so it does not give way to the newcomer.
    TWebClient holder(server->Port());
    holder.Send("GET /a.txt HT");
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 1; }));
    const int fd = ConnectLoopback(server->Port());
    ASSERT_GE(fd, 0);
    const QByteArray header = "POST /a.txt HTTP/1.0\r\nContent-Length: 3000\r\n\r\n";
    const QByteArray body(3000, 'b');
    EXPECT_EQ(send(fd, header.constData(), size_t(header.size()), MSG_NOSIGNAL), header.size());
    pollfd watched{fd, POLLIN, 0};
    ASSERT_EQ(poll(&watched, 1, 20000), 1) << "the 503 comes";
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // a reset would have come by now
    EXPECT_EQ(send(fd, body.constData(), size_t(body.size()), MSG_NOSIGNAL), body.size()) << std::strerror(errno);
    QByteArray reply;
    char buffer[4096];
    ssize_t n = 0;
    while (poll(&watched, 1, 20000) == 1 && (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        reply.append(buffer, n);
    EXPECT_EQ(n, 0) << "an orderly end, not " << std::strerror(errno);
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 503 Service Unavailable\r\n")) << reply.toStdString();
    ::close(fd);
}

TEST_F(HttpServerTest, ATricklingClientMeetsTheHeaderDeadline)
{
    limits.HeaderTimeoutMs = 300;
    Start();
    // One byte every 50 ms would take two seconds; the idle limit alone would let it go on.
    TWebClient trickler(server->Port());
    const QByteArray request = "GET /a.txt HTTP/1.0\r\nUser-Agent: one byte at a time\r\n\r\n";
    for (qsizetype i = 0; i < request.size() && !trickler.Answered(50); ++i)
        trickler.Send(request.mid(i, 1));
    EXPECT_EQ(ParseReply(trickler.ReadToEnd()).Status, 408);
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 0; }));
    // A header that arrives in pieces within the deadline is served.
    TWebClient pieces(server->Port());
    pieces.Send("GET /a.txt HT");
    pieces.Send("TP/1.0\r\n\r\n");
    EXPECT_EQ(ParseReply(pieces.ReadToEnd()).Status, 200);
}

TEST_F(HttpServerTest, SilentConnectionsAndSlowBodiesAreClosedWith408)
{
    limits.HeaderTimeoutMs = 300;
    limits.RequestTimeoutMs = 3000;
    limits.BodyMinBytesPerSecond = 1000;
    limits.BodyRateWindowMs = 1000;
    Start();
    // Each client sends its piece every 50 ms until it is answered or has sent 100 pieces.
    const std::pair<const char*, QByteArray> cases[] = {
        {"silent", {}},
        {"one body byte at a time", "x"},
        {"a body at the rate that goes on too long", QByteArray(100, 'x')},
    };
    for (const auto& [name, piece] : cases) {
        TWebClient client(server->Port());
        if (!piece.isEmpty())
            client.Send("POST /a.txt HTTP/1.0\r\nContent-Length: 100000\r\n\r\n");
        for (int i = 0; i < 100 && !client.Answered(50); ++i)
            client.Send(piece);
        EXPECT_EQ(ParseReply(client.ReadToEnd()).Status, 408) << name;
    }
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 0; }));
    // A body that comes in pieces in time is served.
    TWebClient pieces(server->Port());
    pieces.Send("POST /a.txt HTTP/1.0\r\nContent-Length: 10\r\n\r\n12345");
    pieces.Send("67890");
    EXPECT_EQ(ParseReply(pieces.ReadToEnd()).Status, 200);
}

TEST_F(HttpServerTest, AKeptConnectionThatStaysIdleIsClosedWithoutAReply)
{
    limits.HeaderTimeoutMs = 300;
    Start();
    TWebClient kept(server->Port());
    kept.Send("GET /cgi-bin/hello.sh HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_EQ(ParseReply(kept.ReadReply()).Body, "hello");
    ASSERT_TRUE(kept.ClosedByServer());
    EXPECT_EQ(kept.ReadToEnd(), "");
}

uint32_t Loopback(uint32_t last)
{
    return htonl(0x7F000000 + last);
}

// Connections that announce large bodies and send them slowly hold only what arrived, one address
// at most its share: they take no other address's bodies from it.
TEST_F(HttpServerTest, AnnouncedBodiesHoldWhatArrivedAndOneAddressOnlyItsShare)
{
    limits.BodyMemoryBytes = 1024 * 1024;
    limits.BodyMemoryPerAddressBytes = 320 * 1024;
    KeepSlowBodies();
    Start();
    const QByteArray post = "POST /a.txt HTTP/1.0\r\nContent-Length: 400000\r\n\r\n";
    std::vector<std::unique_ptr<TWebClient>> announcing;
    for (int i = 0; i < 4; ++i) {
        announcing.push_back(std::make_unique<TWebClient>(server->Port()));
        announcing.back()->Send(post + QByteArray(1000, 'a'));
    }
    ASSERT_TRUE(WaitUntil([&] { return server->HeldBodyBytes() == 4000; }));
    TWebClient other(server->Port(), Loopback(2));
    other.Send("POST /a.txt HTTP/1.0\r\nContent-Length: 300000\r\n\r\n" + QByteArray(300000, 'x'));
    EXPECT_EQ(ParseReply(other.ReadToEnd()).Body, "plain text\n");
    announcing[0]->Send(QByteArray(399000, 'b'));
    EXPECT_EQ(ParseReply(announcing[0]->ReadToEnd()).Status, 503) << "beyond its address's share";
    announcing.clear();
    EXPECT_TRUE(WaitUntil([&] { return server->HeldBodyBytes() == 0; }));
}

// Large bodies leave a part of the budget to small ones: a login is served while other addresses
// hold the rest.
TEST_F(HttpServerTest, ASmallBodyIsServedWhileLargeBodiesHoldTheRest)
{
    limits.BodyMemoryBytes = 1024 * 1024;
    limits.BodyMemoryPerAddressBytes = 512 * 1024;
    limits.SmallBodyReserveBytes = 128 * 1024;
    limits.SmallBodyBytes = 4096;
    KeepSlowBodies();
    Start();
    const QByteArray post = "POST /a.txt HTTP/1.0\r\nContent-Length: 600000\r\n\r\n";
    TWebClient first(server->Port(), Loopback(2));
    first.Send(post + QByteArray(500000, 'a'));
    TWebClient second(server->Port(), Loopback(3));
    second.Send(post + QByteArray(400000, 'b'));
    ASSERT_TRUE(WaitUntil([&] { return server->HeldBodyBytes() == 900000; }));
    TWebClient third(server->Port(), Loopback(4));
    third.Send(post + QByteArray(50000, 'c'));
    EXPECT_EQ(ParseReply(third.ReadToEnd()).Status, 503);
    TWebClient login(server->Port(), Loopback(5));
    login.Send("POST /a.txt HTTP/1.0\r\nContent-Length: 1000\r\n\r\n" + QByteArray(1000, 'u'));
    EXPECT_EQ(ParseReply(login.ReadToEnd()).Status, 200);
}

// A body is given back once it has been handled, not when its reply has gone out: a client that
// never reads its reply keeps no budget, and its connection ends when the reply time has passed.
TEST_F(HttpServerTest, ARequestWhoseReplyIsNeverReadGivesItsBodyBackAndEnds)
{
    limits.ReplyTimeoutMs = 300;
    Write("big.bin", QByteArray(32 * 1024 * 1024, 'v'));
    Start();
    TWebClient reader(server->Port());
    reader.Send("POST /big.bin HTTP/1.0\r\nContent-Length: 100000\r\n\r\n" + QByteArray(100000, 'x'));
    ASSERT_TRUE(reader.Answered(20000));
    EXPECT_EQ(server->HeldBodyBytes(), 0);
    EXPECT_TRUE(WaitUntil([&] { return server->LiveConnections() == 0; }));
}

TEST_F(HttpServerTest, AFullServerClosesTheConnectionThatWaitedLongestForANewcomer)
{
    limits.Connections = 2;
    limits.WaitingEvictMs = 500;
    Start();
    TWebClient oldest(server->Port());
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    TWebClient young(server->Port());
    young.Send("GET /a.txt HT");
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 2; }));
    EXPECT_EQ(Get("/a.txt").Status, 200);
    EXPECT_TRUE(oldest.ClosedByServer());
    young.Send("TP/1.0\r\n\r\n");
    EXPECT_EQ(ParseReply(young.ReadToEnd()).Status, 200);
}

// The kernel's bound on every listening socket's queue.
int ReadSomaxconn()
{
    QFile file(QStringLiteral("/proc/sys/net/core/somaxconn"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 128;
}

// The most connections the kernel queues for the socket listening on port; -1 when none is found.
int ListenQueueOf(uint16_t port)
{
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address{};
        socklen_t length = sizeof address;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET ||
            ntohs(address.sin_port) != port)
            continue;
        tcp_info info{};
        socklen_t infoSize = sizeof info;
        // Of a listening socket the kernel gives its queue's bound here.
        return getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) == 0 ? int(info.tcpi_sacked) : -1;
    }
    return -1;
}

// A crowd of clients connecting again and again (guessers told to come back later) outpaces the
// listener for a moment: the connects beyond a short queue would be dropped, and each of them
// (a user's too) tries again only a second or more later.
TEST_F(HttpServerTest, ACrowdConnectingAtOnceWaitsInALongQueueOfTheListener)
{
    Start();
    EXPECT_GE(ListenQueueOf(server->Port()), std::min(1024, ReadSomaxconn()));
}

TEST_F(HttpServerTest, ANameServerThatDoesNotAnswerHoldsANewClientOnlyItsLookupWait)
{
    TSilentNameServer names("office.example", htonl(INADDR_LOOPBACK));
    resolver = names.Resolver();
    limits.HostLookupMs = 1500;
    limits.Connections = 2;
    limits.WaitingEvictMs = 200;
    Script("cgi-bin/host.sh", "printf 'Content-Type: text/plain\\r\\n\\r\\n%s' \"$REMOTE_HOST\"");
    Start();
    EXPECT_EQ(Get("/cgi-bin/host.sh").Body, "127.0.0.1") << "the dotted address stands in";
    // Connections waiting for the name wait for their request: the one that waited longest gives
    // its slot to a newcomer.
    TWebClient oldest(server->Port());
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 1; }));
    TWebClient young(server->Port());
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * limits.WaitingEvictMs));
    EXPECT_EQ(Get("/a.txt").Status, 200);
    EXPECT_TRUE(oldest.ClosedByServer());
    names.Answer();
    EXPECT_TRUE(WaitUntil([&] { return Get("/cgi-bin/host.sh").Body == "office.example"; }))
        << "the late answer serves the next connection";
    EXPECT_EQ(names.Queries(), 1);
}

TEST_F(HttpServerTest, OneAddressCannotTakeTheSlotsOfAllOthers)
{
    limits.ConnectionsPerAddress = 3;
    Start();
    // They have begun their requests; the address's next one finds no slot.
    std::vector<std::unique_ptr<TWebClient>> held;
    for (int i = 0; i < limits.ConnectionsPerAddress; ++i) {
        held.push_back(std::make_unique<TWebClient>(server->Port()));
        held.back()->Send("GET /a.txt HT");
    }
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == limits.ConnectionsPerAddress; }));
    EXPECT_EQ(Get("/a.txt").Status, 503);
    TWebClient other(server->Port(), htonl(0x7F000002));
    other.Send("GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ParseReply(other.ReadToEnd()).Status, 200);
    held.pop_back();
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == limits.ConnectionsPerAddress - 1; }));
    EXPECT_EQ(Get("/a.txt").Status, 200) << "a closed connection gives its address's slot back";
}

TEST_F(HttpServerTest, HundredsOfIdleConnectionsLeaveTheServerWorking)
{
    limits.ConnectionsPerAddress = limits.Connections;
    limits.WaitingEvictMs = 600000;  // no connection here waits long enough to make room
    Start();
    std::vector<std::unique_ptr<TWebClient>> idle;
    for (int i = 0; i < limits.Connections - 1; ++i)
        idle.push_back(std::make_unique<TWebClient>(server->Port()));
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == limits.Connections - 1; }));
    TWebClient last(server->Port());
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == limits.Connections; }));
    // A request, here of the same address, takes the slot of the idle connection that has waited
    // longest, however short.
    EXPECT_EQ(Get("/a.txt").Status, 200);
    EXPECT_TRUE(idle.front()->ClosedByServer());
    last.Send("GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ParseReply(last.ReadToEnd()).Body, "plain text\n");
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == limits.Connections - 2; }));
    EXPECT_EQ(Get("/a.txt").Status, 200);
}

// The process's limit of open files lowered to 256 while it lives (the server shares them out at
// its start).
class TLowFileLimit {
public:
    TLowFileLimit()
    {
        getrlimit(RLIMIT_NOFILE, &saved);
        rlimit low = saved;
        low.rlim_cur = std::min<rlim_t>(256, saved.rlim_cur);
        lowered = setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~TLowFileLimit() { setrlimit(RLIMIT_NOFILE, &saved); }
    TLowFileLimit(const TLowFileLimit&) = delete;
    TLowFileLimit& operator=(const TLowFileLimit&) = delete;
    bool Lowered() const { return lowered; }
    // In a child process: its own descriptors are not bound by the lowered limit.
    void RestoreInChild() const { setrlimit(RLIMIT_NOFILE, &saved); }

private:
    rlimit saved{};
    bool lowered = false;
};

// Runs work in a child process with the full limit of open files, whose descriptors this one's
// limit does not count; returns once it has written its ready byte.
pid_t StartClientProcess(const TLowFileLimit& limit, const std::function<void(int ready)>& work)
{
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        limit.RestoreInChild();
        work(ready[1]);
        _exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    if (child < 0 || read(ready[0], &done, 1) != 1) {
        ::close(ready[0]);
        return -1;
    }
    ::close(ready[0]);
    return child;
}

void EndClientProcess(pid_t child)
{
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

// Under a low limit of open files, clients that connect and stay silent take no more connections
// than the descriptors leave room for: the listener never runs out of descriptors, so a user who
// comes a second later is served in place of the one that waited longest, not once their header
// time has run out.
TEST_F(HttpServerTest, SilentClientsUnderALowLimitOfOpenFilesLeaveAUserServed)
{
    limits.HeaderTimeoutMs = 120000;
    limits.RequestTimeoutMs = 120000;
    const TLowFileLimit low;
    ASSERT_TRUE(low.Lowered());
    Start();
    // 300 of them from 6 addresses, each within its address's share.
    const uint16_t port = server->Port();
    const pid_t clients = StartClientProcess(low, [port](int ready) {
        for (int i = 0; i < 300; ++i)
            ConnectLoopback(port, htonl(0x7F000002 + uint32_t(i / 50)));
        (void)!write(ready, "x", 1);
        for (;;)
            pause();
    });
    ASSERT_GT(clients, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(limits.WaitingEvictMs + 500));
    TWebClient user(server->Port());
    user.Send("GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(ParseReply(user.ReadToEnd()).Body, "plain text\n");
    EndClientProcess(clients);
}

// Silent clients that close their connections within a second and connect again turn the slots
// over so fast that none of them has waited long: a user's requests still find a slot, as a
// connection whose client has sent nothing gives way to one that has sent its request.
TEST_F(HttpServerTest, SilentClientsReconnectingFastLeaveAUserServed)
{
    const TLowFileLimit low;
    ASSERT_TRUE(low.Lowered());
    Start();
    // 500 clients from 10 addresses, each closing after 100 to 600 ms and connecting again, for
    // at most 60 s (the test ends them sooner).
    constexpr int Silent = 500;
    const uint16_t port = server->Port();
    // Allocated here: the child of a process with threads allocates nothing.
    std::vector<pollfd> fds(Silent);
    std::vector<std::chrono::steady_clock::time_point> until(Silent);
    const pid_t clients = StartClientProcess(low, [port, &fds, &until](int ready) {
        const auto start = std::chrono::steady_clock::now();
        const auto connect = [&](int i) {
            fds[size_t(i)] = {ConnectLoopback(port, htonl(0x7F000002 + uint32_t(i % 10))), POLLIN, 0};
            until[size_t(i)] = std::chrono::steady_clock::now() + std::chrono::milliseconds(100 + (i * 37) % 500);
        };
        for (int i = 0; i < Silent; ++i)
            connect(i);
        (void)!write(ready, "x", 1);
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            poll(fds.data(), fds.size(), 20);
            const auto now = std::chrono::steady_clock::now();
            for (int i = 0; i < Silent; ++i)
                if (fds[size_t(i)].fd < 0 || fds[size_t(i)].revents != 0 || now >= until[size_t(i)]) {
                    ::close(fds[size_t(i)].fd);
                    connect(i);
                }
        }
    });
    ASSERT_GT(clients, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    int served = 0;
    for (int i = 0; i < 20; ++i) {
        served += Get("/a.txt").Status == 200;
        served += Get("/cgi-bin/hello.sh").Status == 200;
    }
    EndClientProcess(clients);
    EXPECT_EQ(served, 40);
}

TEST_F(HttpServerTest, SilentConnectionsAreShutDownAndStopEndsTheRest)
{
    limits.IdleCheckMs = 20;
    Start();
    TWebClient silent(server->Port());
    EXPECT_TRUE(silent.ClosedByServer());
    TWebClient open(server->Port());
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 1; }));
    server->Stop();
    EXPECT_EQ(server->LiveConnections(), 0);
    EXPECT_TRUE(open.ClosedByServer());
    server.reset();
}

// Pages whose work outside the user-interface thread runs until the server's stop ends it.
class TStoppedPages : public IWebPageService {
public:
    std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) override
    {
        TWebPageReply reply;
        reply.Outside = [this, stop = request.Stop]() -> std::optional<TWebPageReply> {
            working = true;
            while (!stop.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return TWebPageReply::OutOfTime();
        };
        return reply;
    }
    std::atomic<bool> working{false};
};

// The program closes while a client waits for its page: the page the stop ends is answered 503
// like any page out of time, never with a connection cut short.
TEST_F(HttpServerTest, AClientWhosePageTheServersStopEndsGetsA503)
{
    TStoppedPages pages;
    TService<IWebPageService>::Register(&pages);
    Start();
    TWebClient client(server->Port());
    client.Send("GET /DATA.HTM HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return pages.working.load();
    }));
    server->BeginStop();
    EXPECT_EQ(ParseReply(client.ReadToEnd()).Status, 503);
    server->Stop();
    TService<IWebPageService>::Register(nullptr);
}

class TFakePages : public IWebPageService, public IWebScriptPageService {
public:
    std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) override
    {
        if (request.Path.compare("/LOGIN.HTM", Qt::CaseInsensitive) != 0)
            return std::nullopt;
        return TWebPageReply{"text/html", "login for " + request.Query + " " + request.Body};
    }
    std::optional<TWebPageReply> RunScriptPage(const QByteArray& scriptFile, const TWebPageRequest&) override
    {
        return TWebPageReply{"text/plain", "ran " + scriptFile};
    }
    void StopRunningPages() override {}
};

TEST_F(HttpServerTest, BuiltInAndScriptPagesAreBuiltInTheUserInterfaceThread)
{
    Write("pages/report.v3s.txt", "script");
    Start();
    TFakePages pages;
    TService<IWebPageService>::Register(&pages);
    TService<IWebScriptPageService>::Register(&pages);
    auto ask = [this](const QByteArray& request) {
        auto reply = std::async(std::launch::async, [this, request] { return Ask(request); });
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        return reply.get();
    };
    const TParsedReply login = ask("POST /login.htm?a=1 HTTP/1.0\r\nContent-Length: 3\r\n\r\nu=x");
    EXPECT_EQ(login.Status, 200);
    EXPECT_EQ(login.Body, "login for a=1 u=x");
    EXPECT_EQ(login.Headers.value("server"), "VANTOR3Qel");
    const TParsedReply script = ask("GET /pages/report.v3s.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(script.Body, "ran " + root.toUtf8() + "/pages/report.v3s.txt");
    EXPECT_EQ(script.Headers.value("content-type"), "text/plain");
    const TParsedReply unknown = ask("GET /x%3Cb%3E.htm?a=<script> HTTP/1.0\r\n\r\n");
    EXPECT_EQ(unknown.Status, 404);
    EXPECT_TRUE(unknown.Body.startsWith("HTTP/1.0 404 Not Found\r\n"));
    EXPECT_TRUE(unknown.Body.endsWith("URL: /x&lt;b&gt;.htm?a=&lt;script&gt;\r\n"));
    EXPECT_FALSE(unknown.Headers.contains("connection")) << "the connection closes after it";
    TService<IWebPageService>::Register(nullptr);
    TService<IWebScriptPageService>::Register(nullptr);
}

// A built page that its client never reads ends its connection once the reply time has passed,
// and its memory goes with it.
TEST_F(HttpServerTest, APageThatIsNeverReadEndsItsConnection)
{
    class TLargePage : public IWebPageService {
    public:
        std::optional<TWebPageReply> BuildPage(const TWebPageRequest&) override
        {
            return TWebPageReply{"text/plain", QByteArray(32 * 1024 * 1024, 'p')};
        }
    } page;
    limits.ReplyTimeoutMs = 300;
    Start();
    TService<IWebPageService>::Register(&page);
    TWebClient reader(server->Port());
    reader.Send("GET /LARGE.HTM HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(WaitUntil([&] { return server->LiveConnections() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return server->LiveConnections() == 0; }));
    TService<IWebPageService>::Register(nullptr);
}

// A client told to come back later that comes back sooner anyway (a guesser in a loop) waits in
// the listener until its time, holding neither a thread nor a connection slot, and is served then;
// other addresses are served meanwhile.
TEST_F(HttpServerTest, AClientComingBackBeforeItsRetryTimeWaitsInTheListenerWithoutASlot)
{
    class TLaterPage : public IWebPageService {
    public:
        std::optional<TWebPageReply> BuildPage(const TWebPageRequest&) override { return std::nullopt; }
        std::optional<TWebPageReply> AnswerAtOnce(const TWebPageRequest& request) override
        {
            if (request.Path != "/LATER.HTM")
                return std::nullopt;
            TWebPageReply later{"text/plain", "later"};
            later.RetryAfterSeconds = 3;
            return later;
        }
    } page;
    Start();
    TService<IWebPageService>::Register(&page);
    const uint32_t guesser = htonl(0x7F000002);
    TWebClient told(server->Port(), guesser);
    told.Send("GET /LATER.HTM HTTP/1.0\r\n\r\n");
    const TParsedReply first = ParseReply(told.ReadToEnd());
    EXPECT_EQ(first.Status, 503);
    EXPECT_EQ(first.Headers.value("retry-after"), "3");
    TWebClient again(server->Port(), guesser);
    again.Send("GET /a.txt HTTP/1.0\r\n\r\n");
    EXPECT_EQ(Get("/a.txt").Status, 200) << "another address is served meanwhile";
    EXPECT_TRUE(WaitUntil([&] { return server->LiveConnections() == 0; }));
    EXPECT_FALSE(again.Answered(500));
    EXPECT_EQ(server->LiveConnections(), 0);
    const TParsedReply served = ParseReply(again.ReadToEnd());
    EXPECT_EQ(served.Status, 200);
    EXPECT_EQ(served.Body, "plain text\n");
    TService<IWebPageService>::Register(nullptr);
}

TEST_F(HttpServerTest, APageThatIsNotBuiltInTimeGives503)
{
    limits.PageTimeoutMs = 50;
    Start();
    TFakePages pages;
    TService<IWebPageService>::Register(&pages);
    // The user-interface thread is busy (this test waits without processing events).
    EXPECT_EQ(Get("/LOGIN.HTM").Status, 503);
    TService<IWebPageService>::Register(nullptr);
    QCoreApplication::processEvents();
}

TEST_F(HttpServerTest, APageBeyondTheQueueGets503AtOnce)
{
    limits.PageQueue = 1;
    Start();
    TFakePages pages;
    TService<IWebPageService>::Register(&pages);
    auto first = std::async(std::launch::async, [this] { return Get("/LOGIN.HTM"); });
    auto second = std::async(std::launch::async, [this] { return Get("/LOGIN.HTM"); });
    auto ready = [](std::future<TParsedReply>& reply) {
        return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    // The user-interface thread is busy: one page waits, the other is refused without waiting.
    ASSERT_TRUE(WaitUntil([&] { return ready(first) || ready(second); }));
    std::future<TParsedReply>& refused = ready(first) ? first : second;
    std::future<TParsedReply>& waiting = ready(first) ? second : first;
    EXPECT_EQ(refused.get().Status, 503);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return ready(waiting);
    }));
    EXPECT_EQ(waiting.get().Status, 200);
    TService<IWebPageService>::Register(nullptr);
}

// Pages whose work outside the user-interface thread holds its slot until the test lets it go (a
// large picture being drawn), beside data pages whose work ends at once.
class TWorkPages : public IWebPageService {
public:
    std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) override
    {
        TWebPageReply reply;
        if (request.Path == "/GRAPH.HTM")
            reply.Outside = [this]() -> std::optional<TWebPageReply> {
                std::unique_lock guard(lock);
                ++drawing;
                drawn.wait(guard, [this] { return finish; });
                return TWebPageReply{"image/gif", "picture"};
            };
        else
            reply.Outside = [] { return std::optional(TWebPageReply{"text/html", "data"}); };
        return reply;
    }
    int Drawing()
    {
        std::lock_guard guard(lock);
        return drawing;
    }
    void Finish()
    {
        std::lock_guard guard(lock);
        finish = true;
        drawn.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable drawn;
    int drawing = 0;
    bool finish = false;
};

// Requests of one peer address, each on a connection of its own, answered in threads.
std::vector<std::future<TParsedReply>> AskFrom(uint16_t port, uint32_t source, const QByteArray& path, int count)
{
    std::vector<std::future<TParsedReply>> replies;
    for (int i = 0; i < count; ++i)
        replies.push_back(std::async(std::launch::async, [port, source, path] {
            TWebClient client(port, source);
            client.Send("GET " + path + " HTTP/1.0\r\n\r\n");
            return ParseReply(client.ReadToEnd());
        }));
    return replies;
}

bool ServedWhileWaiting(std::future<TParsedReply>& reply)
{
    return WaitUntil([&] {
        QCoreApplication::processEvents();
        return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
}

constexpr uint32_t AddressA = 0x0200007F; // 127.0.0.2 in network order
constexpr uint32_t AddressB = 0x0300007F;
constexpr uint32_t AddressC = 0x0400007F;

// Many graph pictures from one address hold no more than its share of the drawing slots: a data
// page of another address gets a free slot at once, and the pictures are drawn in turn.
TEST_F(HttpServerTest, PicturesOfOneAddressLeaveTheDataPagesOfOthersTheirSlot)
{
    limits.WorkSlots = 2;
    Start();
    TWorkPages pages;
    TService<IWebPageService>::Register(&pages);
    const int pictures = 16;
    std::vector<std::future<TParsedReply>> drawn = AskFrom(server->Port(), AddressA, "/GRAPH.HTM", pictures);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return pages.Drawing() + server->WaitingTurns() == pictures;
    }));
    std::vector<std::future<TParsedReply>> data = AskFrom(server->Port(), AddressB, "/DATA.HTM", 1);
    const bool served = ServedWhileWaiting(data[0]);
    pages.Finish();
    ASSERT_TRUE(served);
    EXPECT_EQ(data[0].get().Body, "data");
    for (std::future<TParsedReply>& picture : drawn) {
        ASSERT_TRUE(ServedWhileWaiting(picture));
        EXPECT_EQ(picture.get().Status, 200);
    }
    TService<IWebPageService>::Register(nullptr);
}

// Every slot is held: a page that has not begun its work by its deadline gets 503.
TEST_F(HttpServerTest, WorkThatGetsNoSlotByItsDeadlineGets503)
{
    limits.WorkSlots = 2;
    limits.PageTimeoutMs = 2000;
    Start();
    TWorkPages pages;
    TService<IWebPageService>::Register(&pages);
    std::vector<std::future<TParsedReply>> drawn = AskFrom(server->Port(), AddressA, "/GRAPH.HTM", 1);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return pages.Drawing() == 1;
    }));
    drawn.push_back(std::move(AskFrom(server->Port(), AddressB, "/GRAPH.HTM", 1)[0]));
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return pages.Drawing() == 2;
    }));
    std::vector<std::future<TParsedReply>> late = AskFrom(server->Port(), AddressC, "/DATA.HTM", 1);
    const bool answered = ServedWhileWaiting(late[0]);
    pages.Finish();
    ASSERT_TRUE(answered);
    EXPECT_EQ(late[0].get().Status, 503);
    for (std::future<TParsedReply>& picture : drawn)
        ASSERT_TRUE(ServedWhileWaiting(picture));
    TService<IWebPageService>::Register(nullptr);
}

TEST_F(HttpServerTest, APortInUseIsReportedAndNothingStarts)
{
    Start();
    TWebServerSettings settings;
    settings.WebRoot = root.toUtf8();
    settings.Port = server->Port();
    settings.BindAddress = htonl(INADDR_LOOPBACK);
    TWebServer second(settings);
    QString error;
    EXPECT_FALSE(second.Start(error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Failed to bind the socket, error #"))) << error.toStdString();
}

}  // namespace
