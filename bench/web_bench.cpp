// Static-file throughput of the web server against nginx in the same run: a 4 KiB and a 1 MiB
// file from a temporary web root, 20,000 requests at 32 concurrent connections each, by ab
// (apache2-utils). Prints requests per second, median and 99th-percentile latency of both and
// the ratios. Then attacks, all on loopback: the answered requests per second of ab while 300 slow
// clients trickle one header byte every 5 s from one address, while 4 addresses x 64 connections
// trickle one body byte every 5 s, and while as many stay silent (measured after the first 16 s,
// once their requests run out of time), each against the same load without them; and the longest
// stall of the user-interface thread (event-loop probe) while 100 clients ask for a
// 4096 x 4096 sensor graph at once, and while one client asks for three years of one-minute values
// as XML; and ab's one-day XML data pages while 32 clients of another address keep asking for
// 2048 x 2048 graph pictures, against the same pages alone. Logins: the longest stall while 4
// clients log in wrongly in a loop, and the right logins answered while 4 connections of one
// address announce the largest body and send it slowly, against the logins answered without them;
// the rate of 40 right logins of one user who logged in rightly before, one after the other, while
// 64 or 1,000 addresses guess passwords in a loop and while 1,000 fresh addresses guess once each
// (all of 127.0.0.0/8), and the time to the first login of a user whose address has not logged in
// rightly before, arriving 0, 5 and 20 s after 64 addresses began guessing in a loop and with 300
// of them, trying again a second after it is told to come back later, against one check for it
// and for each guessing address checked meanwhile (one check: on its own, and as the server
// completes them, its checks per second); one
// address's short script pages answered while 32 addresses keep two sleeping script pages each,
// each against the same without them; and the resident memory kept once 16 clients that never
// read their text pages of the period have been ended by the reply time.
// Usage: web_bench [--help] [--quick] [requests [concurrency]]
// (--quick: 500 requests, 8 concurrent, shorter and smaller attacks).

#include "app/wiring/WebScriptPages.h"
#include "automation/web/HttpServer.h"
#include "automation/web/WebLogin.h"
#include "automation/web/WebPageService.h"
#include "automation/web/WebUsers.h"
#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "bench/ProcessMemory.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/WorkspaceLoader.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/LoopbackConnect.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

int Concurrency = 32;

struct TLoad {
    double RequestsPerSecond = 0;
    double MedianMs = 0;
    double P99Ms = 0;
    double KBytesPerSecond = 0;
    double AnsweredPerSecond = 0; // requests that got a 2xx reply, per second
    bool Failed = false;          // a request failed, or ab gave no figures
};

uint16_t FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

double Number(const QString& output, const QString& pattern)
{
    const QRegularExpressionMatch match = QRegularExpression(pattern, QRegularExpression::MultilineOption).match(output);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// ab's figures for requests (or, with seconds above 0, as many as fit in that time). Under attack
// (reportFailures false) a connection the server resets counts as a failed request rather than
// ending ab's run.
TLoad RunAb(uint16_t port, const QString& path, int requests, int seconds = 0, bool reportFailures = true)
{
    QStringList arguments{QStringLiteral("-q")};
    if (!reportFailures)
        arguments << QStringLiteral("-r");
    if (seconds > 0)
        arguments << QStringLiteral("-t") << QString::number(seconds);
    arguments << QStringLiteral("-n") << QString::number(requests) << QStringLiteral("-c")
              << QString::number(Concurrency) << QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    QProcess ab;
    // The event loop runs meanwhile: the built-in pages are built in this thread.
    QEventLoop running;
    QObject::connect(&ab, &QProcess::finished, &running, &QEventLoop::quit);
    ab.start(QStringLiteral("ab"), arguments);
    if (ab.waitForStarted())
        running.exec();
    const QString output = QString::fromUtf8(ab.readAllStandardOutput());
    const double failed = Number(output, QStringLiteral("^Failed requests:\\s+(\\d+)")) +
                          Number(output, QStringLiteral("^Non-2xx responses:\\s+(\\d+)"));
    // ab counts a reply whose length differs from the first reply's as failed, a 2xx reply after a
    // first 503 too; such a reply was answered all the same.
    const double otherLength = Number(output, QStringLiteral("Length: (\\d+)"));
    const double complete = Number(output, QStringLiteral("^Complete requests:\\s+(\\d+)"));
    const double took = Number(output, QStringLiteral("^Time taken for tests:\\s+([\\d.]+)"));
    TLoad load{Number(output, QStringLiteral("^Requests per second:\\s+([\\d.]+)")),
               Number(output, QStringLiteral("^\\s+50%\\s+(\\d+)")),
               Number(output, QStringLiteral("^\\s+99%\\s+(\\d+)")),
               Number(output, QStringLiteral("^Transfer rate:\\s+([\\d.]+)")),
               took > 0 ? std::max(0.0, complete - (failed - otherLength)) / took : 0};
    load.Failed = failed > 0 || load.RequestsPerSecond <= 0 || load.KBytesPerSecond <= 0;
    if (failed > 0 && reportFailures)
        std::fprintf(stderr, "ab reports failures on port %u:\n%s\n", port, qPrintable(output));
    return load;
}

// What a slow client sends: a request header one byte every interval, a request header at once
// and then its body one byte every interval, or nothing at all.
enum class TSlowKind { Header, Body, Silent };

// Slow clients of one kind, spread over addresses loopback addresses from source on; one that
// the server closes or answers connects again when its next byte falls due.
class TSlowClients {
public:
    TSlowClients(TSlowKind kind, uint16_t port, uint32_t source, int addresses, int count, int intervalMs)
        : thread([=, this] { run(kind, port, source, addresses, count, intervalMs); })
    {
    }
    ~TSlowClients()
    {
        stop = true;
        thread.join();
    }
    int Reconnects() const { return reconnects; }

private:
    void run(TSlowKind kind, uint16_t port, uint32_t source, int addresses, int count, int intervalMs)
    {
        static const QByteArray header = "GET /small.bin HTTP/1.0\r\nX-Slow: " + QByteArray(100000, 'a');
        static const QByteArray post = "POST /small.bin HTTP/1.0\r\nContent-Length: 65536\r\n\r\n";
        std::vector<int> fds(size_t(count), -1);
        std::vector<int> sent(size_t(count), 0);
        QElapsedTimer clock;
        clock.start();
        for (qint64 tick = 0; !stop; ++tick) {
            // Each client's byte falls due once per interval, spread over it.
            for (int i = 0; i < count && !stop; ++i) {
                if ((tick * 100 + i * intervalMs / count) % intervalMs >= 100)
                    continue;
                int& fd = fds[size_t(i)];
                pollfd watched{fd, POLLIN, 0};
                if (fd >= 0 && poll(&watched, 1, 0) > 0) { // answered (408, 503) or closed
                    ::close(fd);
                    fd = -1;
                }
                if (fd < 0) {
                    fd = ConnectLoopback(port, htonl(ntohl(source) + uint32_t(i % addresses)));
                    sent[size_t(i)] = 0;
                    ++reconnects;
                    if (fd >= 0 && kind == TSlowKind::Body)
                        send(fd, post.constData(), size_t(post.size()), MSG_NOSIGNAL);
                }
                const char* next =
                    kind == TSlowKind::Header ? header.constData() + sent[size_t(i)] % header.size() : "x";
                if (fd >= 0 && kind != TSlowKind::Silent && send(fd, next, 1, MSG_NOSIGNAL) == 1)
                    ++sent[size_t(i)];
            }
            const qint64 next = (tick + 1) * 100;
            if (clock.elapsed() < next)
                QThread::msleep(ulong(next - clock.elapsed()));
        }
        for (const int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }

    std::atomic<bool> stop{false};
    std::atomic<int> reconnects{0};
    std::thread thread;
};

// Workspace 1 under folder with station 1 and its sensor 0001 holding days of one-minute values
// from 1 January 2004, as the graph and data pages read it.
void CreateDataWorkspace(const QString& folder, int days)
{
    const QString program = folder + QStringLiteral("/program");
    const QString workspace = folder + QStringLiteral("/ws1/");
    QDir().mkpath(program);
    QDir().mkpath(workspace);
    SetProgramDir(program);
    WorkspacePaths[1] = workspace;
    WorkspaceNames[1] = QStringLiteral("Bench");
    CreateWorkspaceListTable(program);
    AddWorkspaceRow(1, WorkspaceNames[1], workspace);
    CreateWorkspaceTables(workspace, 1);
    TMsParameter station;
    InitStationParams(QStringLiteral("0000000001"), station);
    station.Name = QStringLiteral("Bench");
    WriteStationParams(workspace, QStringLiteral("0000000001"), station, 1);
    const QString stationFolder = BuildStationDir(workspace, QStringLiteral("0000000001"));
    CreateSensorTable(stationFolder, 1);
    TSsParameter sensor;
    InitSensorParams(QStringLiteral("0001"), sensor);
    sensor.Name = QStringLiteral("Pegel");
    WriteSensorParams(stationFolder, QStringLiteral("0001"), sensor, 1);
    CreateSensorDataStore(stationFolder, QStringLiteral("0001"), 1);
    TDayWriterSettings settings;
    settings.StorageInterval = 600;
    settings.AllDays = true;
    WriteRowsToSensor(stationFolder, QStringLiteral("0001"), bench::OneMinuteRows(EncodeDate(2004, 1, 1), days),
                      settings);
}

struct TFlood {
    qint64 LongestGapMs = 0;
    int Answered = 0;
    int Refused = 0;
    int Other = 0;
    double Seconds = 0;
};

// request on a new connection from source, read until the server closes it or stays silent for
// 2 minutes, or until abandon is set (the client then closes the connection, as one that gives up
// does); the first keep bytes of the reply (at least) are kept. Empty when it cannot connect.
QByteArray AskOnce(uint16_t port, uint32_t source, const QByteArray& request, qsizetype keep,
                   const std::atomic<bool>* abandon = nullptr)
{
    const int fd = ConnectLoopback(port, source);
    if (fd < 0)
        return {};
    send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    QByteArray reply;
    char buffer[65536];
    pollfd watched{fd, POLLIN, 0};
    using Clock = std::chrono::steady_clock;
    Clock::time_point heard = Clock::now();
    while (!(abandon && *abandon) && Clock::now() - heard < std::chrono::minutes(2)) {
        const int ready = poll(&watched, 1, 100); // a short slice, so abandon is seen soon
        if (ready < 0)
            break;
        if (ready == 0)
            continue;
        heard = Clock::now();
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        if (reply.size() < keep)
            reply.append(buffer, n);
    }
    ::close(fd);
    return reply;
}

// clients send the same request at once (from four loopback addresses, so the limit per address
// does not turn them away first) while this thread runs its event loop under the probe.
TFlood Flood(uint16_t port, int clients, const QByteArray& request)
{
    std::vector<std::atomic<int>> statuses(static_cast<size_t>(clients));
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&, i] {
            const QByteArray reply = AskOnce(port, htonl(0x7F000010 + uint32_t(i % 4)), request, 64);
            statuses[size_t(i)] = reply.mid(9, 3).toInt();
            ++done;
        });
    TFlood flood;
    QElapsedTimer elapsed;
    elapsed.start();
    TEventLoopProbe probe;
    while (done < clients && elapsed.elapsed() < 180000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Work left for the user-interface thread after the last answer would still show here.
    const qint64 settled = elapsed.elapsed() + 2000;
    while (elapsed.elapsed() < settled)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    flood.LongestGapMs = probe.LongestGapMs();
    flood.Seconds = double(elapsed.elapsed() - 2000) / 1000;
    for (std::thread& thread : threads)
        thread.join();
    for (const std::atomic<int>& status : statuses)
        (status == 200 ? flood.Answered : status == 503 ? flood.Refused : flood.Other)++;
    return flood;
}

// Clients of one address that ask for the same picture again and again, each on a connection of
// its own, until they are stopped.
class TPictureClients {
public:
    TPictureClients(uint16_t port, uint32_t source, int count, const QByteArray& request) : running(count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([=, this] {
                while (!stop) {
                    const QByteArray head = AskOnce(port, source, request, 16);
                    (head.mid(9, 3) == "200" ? answered : refused)++;
                }
                --running;
            });
    }
    // The pictures asked for are answered meanwhile: their pages are built in this thread.
    void Stop()
    {
        stop = true;
        while (running > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }
    ~TPictureClients() { Stop(); }
    int Answered() const { return answered; }
    int Refused() const { return refused; }

private:
    std::atomic<bool> stop{false};
    std::atomic<int> running;
    std::atomic<int> answered{0};
    std::atomic<int> refused{0}; // 503 or no reply
    std::vector<std::thread> threads;
};

struct TPictureLoad {
    TLoad Calm;
    TLoad Loaded;
    int Pictures = 0;
    int PicturesRefused = 0;
    qint64 LongestGapMs = 0;
};

// ab's one-day data pages (XML, a walk in the connection thread) alone, and while clients of
// another address keep asking for 2048 x 2048 graph pictures, which share the slots with the
// walks; with the longest stall of the user-interface thread under that load.
TPictureLoad MeasurePictureLoad(uint16_t port, int pictureClients, int seconds)
{
    const QString dataPage =
        QStringLiteral("/DATA.HTM?workspace=1&station=1&sensor=1&start=20040101&end=20040102&submit=XML");
    TPictureLoad load;
    load.Calm = RunAb(port, dataPage, 1000000, seconds, false);
    TPictureClients pictures(port, htonl(0x7F000007), pictureClients,
                             "GET /GRAPH.HTM?workspace=1&station=1&sensor=1&width=2048&height=2048&"
                             "start=20040101&end=20040301 HTTP/1.0\r\n\r\n");
    // Once the pictures are being drawn.
    QElapsedTimer warming;
    warming.start();
    while (pictures.Answered() + pictures.Refused() == 0 && warming.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    TEventLoopProbe probe;
    load.Loaded = RunAb(port, dataPage, 1000000, seconds, false);
    load.LongestGapMs = probe.LongestGapMs();
    pictures.Stop();
    load.Pictures = pictures.Answered();
    load.PicturesRefused = pictures.Refused();
    return load;
}

// A web user for the login loads; none is defined outside them, so the other pages need no session.
class TBenchWebUser {
public:
    TBenchWebUser()
    {
        SetWebUserList({{1, QStringLiteral("bench"), HashWebPassword(QStringLiteral("bench")), true}});
        WebLoginThrottle().Reset(TWebLoginLimits());
    }
    ~TBenchWebUser() { SetWebUserList({}); }
    TBenchWebUser(const TBenchWebUser&) = delete;
    TBenchWebUser& operator=(const TBenchWebUser&) = delete;
};

// One login POST on a new connection from source; the reply's body (empty when none came).
QByteArray PostLogin(uint16_t port, uint32_t source, const QByteArray& path, const QByteArray& body,
                     const std::atomic<bool>* abandon = nullptr)
{
    const QByteArray reply = AskOnce(
        port, source,
        "POST " + path + " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body,
        64 * 1024, abandon);
    const qsizetype end = reply.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : reply.mid(end + 4);
}

struct TLoginLoop {
    qint64 LongestGapMs = 0;
    int Refused = 0;  // wrong password
    int Locked = 0;   // the address was refused for a while
    int Later = 0;    // told to try again later: no turn soon
    int Other = 0;
};

// Runs the event loop of this thread until every client has ended, so that the pages they wait
// for are built, then joins them.
void JoinServedClients(std::vector<std::thread>& clients, const std::atomic<int>& ended)
{
    while (ended < int(clients.size()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    for (std::thread& client : clients)
        client.join();
}

// Four clients (from four addresses) log in with a wrong password in a loop for seconds while this
// thread runs its event loop under the probe.
TLoginLoop LoginLoop(uint16_t port, int seconds)
{
    TBenchWebUser user;
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0}, locked{0}, later{0}, other{0}, ended{0};
    std::vector<std::thread> clients;
    for (uint32_t i = 0; i < 4; ++i)
        clients.emplace_back([&, i] {
            while (!stop) {
                const QByteArray reply = PostLogin(port, htonl(0x7F000020 + i), "/CHECKLOG.HTM",
                                                   "user=bench&pwd=guess+" + QByteArray::number(i));
                (reply.contains("Unknown username or password") ? refused
                 : reply.contains("Too many failed logins")     ? locked
                 : reply.contains("Too many logins are waiting")  ? later
                                                                : other)++;
            }
            ++ended;
        });
    TEventLoopProbe probe;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    TLoginLoop loop;
    loop.LongestGapMs = probe.LongestGapMs();
    stop = true;
    JoinServedClients(clients, ended);
    loop.Refused = refused;
    loop.Locked = locked;
    loop.Later = later;
    loop.Other = other;
    return loop;
}

// The requests that clients threads answered with true in seconds, each asking again and again,
// while this thread runs its event loop so that their pages are built.
int AnsweredInTime(int clients, int seconds, const std::function<bool()>& ask)
{
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, ended{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < clients; ++i)
        threads.emplace_back([&] {
            while (!stop) {
                if (ask())
                    ++answered;
            }
            ++ended;
        });
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int inTime = answered;
    stop = true;
    JoinServedClients(threads, ended);
    return inTime;
}

// Right logins (GETSID.HTM) answered in seconds by two clients of one address, with or without
// four connections of another address that each announce a body as large as the server takes and
// send 5.5 KB of it every 4 s (connecting again when the server ends them).
int LoginsAnswered(uint16_t port, int seconds, bool withAnnouncers)
{
    TBenchWebUser user;
    std::atomic<bool> stop{false};
    std::thread announcers;
    if (withAnnouncers)
        announcers = std::thread([&] {
            const QByteArray header = "POST /small.bin HTTP/1.0\r\nContent-Length: " +
                                      QByteArray::number(TWebServerLimits().BodyBytes - 8192) + "\r\n\r\n";
            const QByteArray piece(5500, 'b');
            std::vector<int> fds(4, -1);
            QElapsedTimer clock;
            clock.start();
            for (qint64 round = 0; !stop; ++round) {
                for (int& fd : fds) {
                    pollfd watched{fd, POLLIN, 0};
                    if (fd >= 0 && poll(&watched, 1, 0) > 0) {  // answered (408, 503) or closed
                        ::close(fd);
                        fd = -1;
                    }
                    if (fd < 0 && (fd = ConnectLoopback(port, htonl(0x7F000030))) >= 0)
                        send(fd, header.constData(), size_t(header.size()), MSG_NOSIGNAL);
                    if (fd >= 0)
                        send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL);
                }
                while (!stop && clock.elapsed() < (round + 1) * 4000)
                    QThread::msleep(50);
            }
            for (const int fd : fds)
                if (fd >= 0)
                    ::close(fd);
        });
    if (withAnnouncers)
        QThread::msleep(500);  // they have announced their bodies
    const int inTime = AnsweredInTime(2, seconds, [port] {
        return PostLogin(port, htonl(0x7F000031), "/GETSID.HTM", "user=bench&pwd=bench").startsWith("SID:");
    });
    stop = true;
    if (announcers.joinable())
        announcers.join();
    return inTime;
}

// Clients that ask for one page again and again, each on a connection of its own, from addresses
// of their own, until they are stopped (their pages are built while the caller runs its event loop).
class TLoopingClients {
public:
    TLoopingClients(uint16_t port, const std::vector<uint32_t>& sources, std::function<QByteArray()> request)
    {
        for (const uint32_t source : sources)
            threads.emplace_back([=, this] {
                while (!stop)
                    AskOnce(port, source, request(), 64);
                ++ended;
            });
    }
    ~TLoopingClients()
    {
        stop = true;
        JoinServedClients(threads, ended);
    }
    TLoopingClients(const TLoopingClients&) = delete;
    TLoopingClients& operator=(const TLoopingClients&) = delete;

private:
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    std::vector<std::thread> threads;
};

// count loopback addresses from first on (host order), in network order.
std::vector<uint32_t> Addresses(uint32_t first, int count)
{
    std::vector<uint32_t> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back(htonl(first + uint32_t(i)));
    return addresses;
}

struct TUserLogins {
    int Answered = 0; // with a session
    double Seconds = 0;
    qint64 MedianMs = 0;
    qint64 LongestMs = 0;
    double GuessesCheckedPerSecond = 0; // of the guessers meanwhile
    int GuessesTold = 0; // to try again later
    double AnsweredPerSecond() const { return Seconds > 0 ? Answered / Seconds : 0; }
};

// Guessers, each on a connection of its own at a time, logging in wrongly. Looping: one per
// address, guessing from it again and again. Once: threads that each take the next of the
// addresses, guess from it until the guess has been checked (not told to try again later, nor
// refused by the listener), and go on to the next, while any is left. Until they are stopped
// (giving up the request under way, which the listener may hold for a minute), and at most
// MaxRounds requests each.
class TGuessers {
public:
    TGuessers(uint16_t port, std::vector<uint32_t> sources, int threads, bool once)
        : addresses(std::move(sources)), checkedOf(addresses.size())
    {
        for (int i = 0; i < threads; ++i)
            workers.emplace_back([this, port, once] {
                size_t next = taken++;
                for (int round = 0; round < MaxRounds && !stop && next < addresses.size(); ++round) {
                    const QByteArray reply = PostLogin(port, addresses[next], "/GETSID.HTM",
                                                       "user=bench&pwd=guess" + QByteArray::number(round), &stop);
                    ++asked;
                    if (reply.contains("Too many logins are waiting"))
                        ++told;
                    if (reply.startsWith("ERROR: Unknown username or password")) {
                        ++checked;
                        ++checkedOf[next];
                        if (once)
                            next = taken++;
                    }
                }
                ++ended;
            });
    }
    ~TGuessers()
    {
        stop = true;
        JoinServedClients(workers, ended);
    }
    TGuessers(const TGuessers&) = delete;
    TGuessers& operator=(const TGuessers&) = delete;
    int Asked() const { return asked; }
    int Checked() const { return checked; }
    int Told() const { return told; }
    // How many guesses of each address have been checked.
    std::vector<int> CheckedOf() const
    {
        std::vector<int> counts;
        for (const std::atomic<int>& count : checkedOf)
            counts.push_back(count);
        return counts;
    }

private:
    static constexpr int MaxRounds = 1000000;
    const std::vector<uint32_t> addresses;
    std::atomic<size_t> taken{0};
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0}, checked{0}, told{0}, ended{0};
    std::vector<std::atomic<int>> checkedOf;
    std::vector<std::thread> workers;
};

// How the guessers of LoginsWhileGuessing go about it.
struct TGuessing {
    std::vector<uint32_t> Addresses; // none: no guessers
    bool Once = false;
    int Threads = 0; // of guessers that guess once
};

// count right logins of one user whose address logged in rightly before (GETSID.HTM), each as
// soon as the one before has been answered,
// with or without guessers (measured once the attack is under way: as many guesses have been
// answered as there are guessers' threads). A fixed count, so the rate does not hang on how many
// logins fit in a window; at most ten minutes.
TUserLogins LoginsWhileGuessing(uint16_t port, int count, const TGuessing& guessing)
{
    TBenchWebUser user;
    const uint32_t userAddress = htonl(0x7F000032);
    PostLogin(port, userAddress, "/GETSID.HTM", "user=bench&pwd=bench");
    std::optional<TGuessers> guessers;
    if (!guessing.Addresses.empty()) {
        const int threads = guessing.Once ? guessing.Threads : int(guessing.Addresses.size());
        guessers.emplace(port, guessing.Addresses, threads, guessing.Once);
        QElapsedTimer warming;
        warming.start();
        while (guessers->Asked() < threads && warming.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    const int checkedBefore = guessers ? guessers->Checked() : 0;
    const int toldBefore = guessers ? guessers->Told() : 0;
    TUserLogins logins;
    std::vector<qint64> times;
    std::atomic<int> ended{0};
    std::vector<std::thread> client;
    QElapsedTimer elapsed;
    elapsed.start();
    client.emplace_back([&] {
        for (int i = 0; i < count && elapsed.elapsed() < 600000; ++i) {
            QElapsedTimer one;
            one.start();
            if (PostLogin(port, userAddress, "/GETSID.HTM", "user=bench&pwd=bench").startsWith("SID:"))
                ++logins.Answered;
            times.push_back(one.elapsed());
        }
        ++ended;
    });
    JoinServedClients(client, ended);
    logins.Seconds = double(elapsed.elapsed()) / 1000;
    if (guessers) {
        logins.GuessesCheckedPerSecond = (guessers->Checked() - checkedBefore) / logins.Seconds;
        logins.GuessesTold = guessers->Told() - toldBefore;
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        logins.MedianMs = times[times.size() / 2];
        logins.LongestMs = times.back();
    }
    return logins;
}

// One password check on its own, as the web users' hashes are checked: the median of five.
double OnePasswordCheckMs()
{
    const QByteArray hash = HashWebPassword(QStringLiteral("bench"));
    std::vector<qint64> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        VerifyWebPassword(hash, QStringLiteral("guess"));
        times.push_back(clock.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return double(times[2]) / 1e6;
}

struct TNewUserLogin {
    int Arrival = 0;          // seconds after the guessers began
    int Guessers = 0;
    double Seconds = 0;       // from its first try to its session; 0: none within ten minutes
    int Tries = 0;            // logins it sent, the one that got its session included
    int UncheckedAtArrival = 0; // guessing addresses none of whose guesses had been checked
    int Ahead = 0;            // guessing addresses checked between its arrival and its session
    int SecondTries = 0;      // of those, addresses checked before its arrival already
    double CheckMs = 0;       // one password check on its own
    // The server's checks (the guessers' and its own) completed per second from the guessers'
    // start to its session: one check's cost as the server passes them.
    double ChecksPerSecond = 0;
    QByteArray Told; // the waits it was told, in seconds
    double Ratio() const { return CheckMs > 0 ? Seconds * 1000 / ((Ahead + 1) * CheckMs) : 0; }
    double ThroughputRatio() const { return Seconds * ChecksPerSecond / (Ahead + 1); }
};

// A user whose address (user) has not logged in rightly before arrives arrivalSeconds after
// guessers addresses (from first on) began to guess passwords in a loop, and tries again a second
// after each "try again" answer (the listener holds its tries until the time it was told): the
// time to its first session, against the guessing addresses whose guesses were checked meanwhile.
TNewUserLogin FirstLoginOfANewUser(uint16_t port, int guessers, int arrivalSeconds, uint32_t first, uint32_t user)
{
    TBenchWebUser account;
    TNewUserLogin login;
    login.Arrival = arrivalSeconds;
    login.Guessers = guessers;
    login.CheckMs = OnePasswordCheckMs();
    QElapsedTimer elapsed;
    elapsed.start();
    TGuessers guessing(port, Addresses(first, guessers), guessers, false);
    while (elapsed.elapsed() < arrivalSeconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::vector<int> before = guessing.CheckedOf();
    login.UncheckedAtArrival = int(std::count(before.begin(), before.end(), 0));
    std::vector<int> after;
    std::atomic<int> ended{0};
    std::vector<std::thread> client;
    QElapsedTimer waited;
    waited.start();
    client.emplace_back([&] {
        while (waited.elapsed() < 600000) {
            const QByteArray reply = PostLogin(port, htonl(user), "/GETSID.HTM", "user=bench&pwd=bench");
            ++login.Tries;
            if (reply.startsWith("SID:")) {
                login.Seconds = double(waited.elapsed()) / 1000;
                login.ChecksPerSecond = (guessing.Checked() + 1) / (double(elapsed.elapsed()) / 1000);
                after = guessing.CheckedOf();
                break;
            }
            const qsizetype wait = reply.indexOf("try again in ");
            if (!reply.contains("Too many logins are waiting") || wait < 0)
                break;
            login.Told += (login.Told.isEmpty() ? "" : ", ") + reply.mid(wait + 13).split(' ').value(0);
            QThread::msleep(1000);
        }
        ++ended;
    });
    JoinServedClients(client, ended);
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i] > before[i]) {
            ++login.Ahead;
            login.SecondTries += before[i] > 0;
        }
    return login;
}

// The script pages (hello.V3S) answered in seconds to two clients of one address, with or without
// sleepers, from as many addresses of 127.0.2.x, that each keep two pages waiting that sleep for a
// second (measured once they have been at it for a second).
int ScriptPagesWhileOthersSleep(uint16_t port, int seconds, int sleepers)
{
    std::optional<TLoopingClients> sleeping;
    if (sleepers > 0) {
        std::vector<uint32_t> sources = Addresses(0x7F000201, sleepers);
        sources.insert(sources.end(), sources.begin(), sources.end());
        sleeping.emplace(port, sources, [] { return QByteArray("GET /sleep.V3S HTTP/1.0\r\n\r\n"); });
        QElapsedTimer warming;
        warming.start();
        while (warming.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return AnsweredInTime(2, seconds, [port] {
        return AskOnce(port, htonl(0x7F000033), "GET /hello.V3S HTTP/1.0\r\n\r\n", 64).mid(9, 3) == "200";
    });
}

struct TUnreadPages {
    qint64 BeforeKBytes = 0;
    qint64 PeakKBytes = 0;
    qint64 AfterKBytes = 0;  // once the server has ended their connections
    bool Ended = false;
};

// clients ask for the same page and never read it, while this thread runs its event loop; the
// server's resident memory before, at the peak and after it has ended their connections.
TUnreadPages UnreadPages(const TWebServer& server, int clients, const QByteArray& request)
{
    TUnreadPages pages;
    pages.BeforeKBytes = bench::ProcessStatusKBytes("VmRSS");
    pages.PeakKBytes = pages.BeforeKBytes;
    std::vector<int> fds;
    for (int i = 0; i < clients; ++i) {
        const int fd = ConnectLoopback(server.Port(), htonl(0x7F000040 + uint32_t(i % 4)));
        if (fd >= 0 && send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) > 0)
            fds.push_back(fd);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    auto serveWhile = [&](auto&& condition, qint64 limitMs) {
        while (condition() && elapsed.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pages.PeakKBytes = std::max(pages.PeakKBytes, bench::ProcessStatusKBytes("VmRSS"));
        }
    };
    serveWhile([&] { return server.LiveConnections() < int(fds.size()); }, 10000);
    serveWhile([&] { return server.LiveConnections() > 0; }, 600000);
    pages.Ended = server.LiveConnections() == 0 && int(fds.size()) == clients;
    pages.AfterKBytes = bench::ProcessStatusKBytes("VmRSS");
    for (const int fd : fds)
        ::close(fd);
    return pages;
}

bool StartNginx(QProcess& nginx, const QString& folder, uint16_t port)
{
    QFile config(folder + QStringLiteral("/nginx.conf"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    config.write(QStringLiteral("daemon off;\nworker_processes auto;\npid %1/nginx.pid;\nerror_log %1/error.log;\n"
                                "events { worker_connections 1024; }\n"
                                "http {\n  access_log off;\n  sendfile on;\n  client_body_temp_path %1/body;\n"
                                "  server {\n    listen 127.0.0.1:%2;\n    root %1/INetPub;\n  }\n}\n")
                     .arg(folder)
                     .arg(port)
                     .toUtf8());
    config.close();
    nginx.start(QStringLiteral("nginx"), {QStringLiteral("-p"), folder, QStringLiteral("-c"), config.fileName(),
                                          QStringLiteral("-e"), folder + QStringLiteral("/error.log")});
    if (!nginx.waitForStarted())
        return false;
    // Ready once it answers.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess probe;
        probe.start(QStringLiteral("ab"), {QStringLiteral("-q"), QStringLiteral("-n"), QStringLiteral("1"),
                                           QStringLiteral("http://127.0.0.1:%1/small.bin").arg(port)});
        probe.waitForFinished(-1);
        if (QString::fromUtf8(probe.readAllStandardOutput()).contains(QStringLiteral("Complete requests:      1")))
            return true;
        QThread::msleep(50);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    bench::UseOffscreenUnlessSet();
    QGuiApplication app(argc, argv); // the graph pictures draw text
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "web_bench [--quick] [requests [concurrency]]\n"
            "Serves a 4 KiB and a 1 MiB file from the web server and from nginx, loads each with ab\n"
            "(20000 requests, 32 concurrent) and prints requests per second, median and 99th-percentile\n"
            "latency and the ratios (targets: >= 0.33 of nginx's requests per second on the small file,\n"
            ">= 0.5 of its throughput on the large one). Then the answered requests per second of the\n"
            "small file for 12 s with and without 300 slow clients (one header byte every 5 s, from\n"
            "127.0.0.2), with 4 x 64 clients that trickle a body (one byte every 5 s) and with 4 x 64\n"
            "silent ones (from 127.0.0.3 to .6, after 16 s; target: ratios >= 0.5), and the longest\n"
            "stall of the user-interface thread while 100 clients ask for a 4096 x 4096 sensor graph\n"
            "at once, and while one client asks for three years of one-minute values as XML\n"
            "(targets: < 100 ms). Logins: the longest stall while 4 clients log in wrongly in a loop\n"
            "(target: < 100 ms), and the right logins answered while 4 connections announce 16 MiB\n"
            "bodies and send 5.5 KB of them every 4 s, against those without them (target: >= 0.5);\n"
            "40 right logins of one user who logged in rightly before, one after the other, answered\n"
            "per second with 64 addresses guessing passwords in a loop against without them (target:\n"
            ">= 0.9), with 1,000 addresses guessing in a loop, and with 1,000 fresh addresses guessing\n"
            "once each, 64 at a time (targets: >= 0.8; all guessers in 127.0.0.0/8), and the time to the\n"
            "first login of a user whose address has not logged in rightly before, arriving 0, 5 and 20 s\n"
            "after 64 addresses began guessing in a loop and with 300 of them, trying again a second after\n"
            "each \"try again\" answer, against (addresses checked before it + 1) x one check, as the server\n"
            "completes them (its checks per second), and for 20 s also one check on its own (targets:\n"
            "<= 1.5); one address's short\n"
            "script pages with 32 addresses keeping two pages each that sleep for a second, against\n"
            "those without them (target: >= 0.5).\n"
            "The resident memory kept after 16 clients that never read the text page of the XML's\n"
            "period are ended (5 s reply time), against its growth while they waited (target < 0.25).\n"
            "Then ab's one-day XML data pages with and without 32 clients of another address asking\n"
            "for 2048 x 2048 graph pictures (target: ratio >= 0.5).\n"
            "Needs nginx and ab (scripts/install-deps.sh).\n"
            "--quick: 500 requests, 8 concurrent; 3 s loads, 50 slow clients, 4 x 16 trickling and\n"
            "silent ones after 1 s, 10 graph clients, 60 days of XML, 8 picture clients, 4 user logins,\n"
            "16 in place of 64 and 200 in place of 1,000 guessing addresses, the new user arriving after 0 and\n"
            "2 s among 16 only.\n");
        return 0;
    }
    const int requests = argc > 1 ? std::atoi(argv[1]) : quick ? 500 : 20000;
    if (quick)
        Concurrency = 8;
    if (argc > 2)
        Concurrency = std::max(1, std::atoi(argv[2]));
    if (QStandardPaths::findExecutable(QStringLiteral("ab")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")})
            .isEmpty()) {
        return bench::MeasurementFailed("web_bench needs ab and nginx (bash scripts/install-deps.sh)");
    }
    QTemporaryDir temp;
    const QString folder = temp.path();
    // nginx's workers may run as another user: the files must be readable by everyone.
    QFile::setPermissions(folder, QFile::permissions(folder) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QDir().mkpath(folder + QStringLiteral("/INetPub"));
    const std::pair<const char*, int> files[] = {{"small.bin", 4096}, {"large.bin", 1024 * 1024}};
    for (const auto& [name, size] : files) {
        QFile file(folder + QStringLiteral("/INetPub/") + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(size, 'v'));
        file.setPermissions(file.permissions() | QFileDevice::ReadOther);
    }

    TWebServerSettings settings;
    settings.WebRoot = (folder + QStringLiteral("/INetPub")).toUtf8();
    settings.Port = 0;
    settings.BindAddress = htonl(INADDR_LOOPBACK);
    settings.Limits.ReplyTimeoutMs = 5000; // the unread pages end within the bench's time
    TWebServer server(settings);
    QString error;
    if (!server.Start(error)) {
        return bench::MeasurementFailed(qPrintable(QStringLiteral("web server: ") + error));
    }
    QProcess nginx;
    const uint16_t nginxPort = FreePort();
    if (!StartNginx(nginx, folder, nginxPort)) {
        return bench::MeasurementFailed(
            qPrintable(QStringLiteral("nginx did not start (see %1/error.log)").arg(folder)));
    }

    std::printf("%-10s %-8s %12s %10s %10s %14s\n", "file", "server", "requests/s", "median ms", "p99 ms", "KB/s");
    std::vector<std::pair<QByteArray, double>> ratios;
    bool failed = false;
    for (const auto& [name, size] : files) {
        const QString path = QStringLiteral("/") + QLatin1String(name);
        const TLoad ours = RunAb(server.Port(), path, requests);
        const TLoad theirs = RunAb(nginxPort, path, requests);
        for (const auto& [who, load] : {std::pair("vantor3", ours), std::pair("nginx", theirs)})
            std::printf("%-10s %-8s %12.0f %10.0f %10.0f %14.0f\n", name, who, load.RequestsPerSecond, load.MedianMs,
                        load.P99Ms, load.KBytesPerSecond);
        failed = failed || ours.Failed || theirs.Failed;
        if (!failed) {
            ratios.emplace_back(QByteArray(name) + " requests/s ours / nginx",
                                ours.RequestsPerSecond / theirs.RequestsPerSecond);
            ratios.emplace_back(QByteArray(name) + " throughput ours / nginx",
                                ours.KBytesPerSecond / theirs.KBytesPerSecond);
        }
    }
    nginx.terminate();
    nginx.waitForFinished(5000);

    const int slowClients = quick ? 50 : 300;
    const int loadSeconds = quick ? 3 : 12;
    const int graphClients = quick ? 10 : 100;
    const int pictureClients = quick ? 8 : 32;
    const TLoad calm = RunAb(server.Port(), QStringLiteral("/small.bin"), 1000000, loadSeconds);
    TLoad trickled;
    int reconnects = 0;
    {
        TSlowClients slow(TSlowKind::Header, server.Port(), htonl(0x7F000002), 1, slowClients, 5000);
        QThread::msleep(1000); // they connect over their first interval's first second
        trickled = RunAb(server.Port(), QStringLiteral("/small.bin"), 1000000, loadSeconds, false);
        reconnects = slow.Reconnects();
    }
    std::printf("\nslow clients: %d trickling, %d connections made; small.bin answered/s %.0f without, %.0f with "
                "them\n",
                slowClients, reconnects, calm.AnsweredPerSecond, trickled.AnsweredPerSecond);
    failed = failed || calm.AnsweredPerSecond <= 0;
    // Four addresses with as many connections as each may hold would take every slot the server
    // has; measured once they have been at it for a while, past their first requests' deadlines.
    const int perAddress = quick ? 16 : 64;
    const std::pair<TSlowKind, const char*> occupiers[] = {{TSlowKind::Body, "trickling bodies"},
                                                          {TSlowKind::Silent, "silent"}};
    std::vector<std::pair<const char*, double>> occupied;
    for (const auto& [kind, what] : occupiers) {
        TLoad load;
        {
            TSlowClients slow(kind, server.Port(), htonl(0x7F000003), 4, 4 * perAddress, 5000);
            QThread::msleep(quick ? 1000 : 16000);
            load = RunAb(server.Port(), QStringLiteral("/small.bin"), 1000000, loadSeconds, false);
            reconnects = slow.Reconnects();
        }
        std::printf("%s: 4 x %d connections, %d made; small.bin answered/s %.0f without, %.0f with them\n",
                    what, perAddress, reconnects, calm.AnsweredPerSecond, load.AnsweredPerSecond);
        occupied.emplace_back(what, load.AnsweredPerSecond);
    }

    SetLanguageOffset(EnglishOffset); // the login loads tell the answers by their texts
    RegisterWebPageService(true);
    const TLoginLoop guesses = LoginLoop(server.Port(), loadSeconds);
    // Long enough for a few password checks however busy the machine is.
    const int loginSeconds = std::max(loadSeconds, int(std::ceil(4 * OnePasswordCheckMs() / 1000)));
    const int calmLogins = LoginsAnswered(server.Port(), loginSeconds, false);
    const int crowdedLogins = LoginsAnswered(server.Port(), loginSeconds, true);
    const int guessers = quick ? 16 : 64;
    const QByteArray guessersLabel = QByteArray::number(guessers);
    const int manyGuessers = quick ? 200 : 1000;
    const int userLogins = quick ? 4 : 40;
    // First among the guessing scenarios: the places the server keeps for guessers that gave up
    // their requests when a scenario ended would otherwise count ahead of the new user. Each
    // arrival with guessers and a user of addresses of its own.
    const int newUserArrival = quick ? 2 : 20;
    const std::vector<std::pair<int, int>> arrivals =
        quick ? std::vector<std::pair<int, int>>{{0, guessers}, {newUserArrival, guessers}}
              : std::vector<std::pair<int, int>>{{0, guessers}, {5, guessers}, {newUserArrival, guessers}, {0, 300}};
    std::vector<TNewUserLogin> newUsers;
    for (const auto& [arrival, crowd] : arrivals) {
        const uint32_t n = uint32_t(newUsers.size());
        newUsers.push_back(FirstLoginOfANewUser(server.Port(), crowd, arrival, 0x7F030001 + (n << 16), 0x7F000034 + n));
    }
    const TNewUserLogin& newUser =
        *std::find_if(newUsers.begin(), newUsers.end(), [&](const TNewUserLogin& login) {
            return login.Arrival == newUserArrival && login.Guessers == guessers;
        });
    const TUserLogins calmUser = LoginsWhileGuessing(server.Port(), userLogins, {});
    const TUserLogins guessedUser =
        LoginsWhileGuessing(server.Port(), userLogins, {Addresses(0x7F000101, guessers)});
    const TUserLogins loopedUser =
        LoginsWhileGuessing(server.Port(), userLogins, {Addresses(0x7F010001, manyGuessers)});
    const TUserLogins freshUser =
        LoginsWhileGuessing(server.Port(), userLogins, {Addresses(0x7F020001, manyGuessers), true, guessers});
    RegisterWebPageService(false);
    std::printf("login loop: 4 clients logging in wrongly for %d s: %d refused, %d refused for a while, %d told to "
                "try again later, %d other; longest stall of the user-interface thread %lld ms (target < 100)\n",
                loadSeconds, guesses.Refused, guesses.Locked, guesses.Later, guesses.Other, guesses.LongestGapMs);
    std::printf("right logins answered in %d s: %d without, %d with 4 connections announcing large bodies\n",
                loginSeconds, calmLogins, crowdedLogins);
    const QByteArray looping = QByteArray::number(manyGuessers) + " addresses guessing in a loop";
    const QByteArray fresh = QByteArray::number(manyGuessers) + " fresh addresses guessing once each (" + guessersLabel + " at a time)";
    const QByteArray guessing = "with " + guessersLabel + " addresses guessing";
    for (const auto& [what, logins] :
         {std::pair<const char*, TUserLogins>("without guessers", calmUser),
          std::pair<const char*, TUserLogins>(guessing.constData(), guessedUser),
          std::pair<const char*, TUserLogins>(looping.constData(), loopedUser),
          std::pair<const char*, TUserLogins>(fresh.constData(), freshUser)})
        std::printf("%d right logins of one user one after the other %s: %d answered in %.1f s (%.2f/s), "
                    "median %lld ms, longest %lld ms; guesses checked %.1f/s, told to try again later %d\n",
                    userLogins, what, logins.Answered, logins.Seconds, logins.AnsweredPerSecond(),
                    logins.MedianMs, logins.LongestMs, logins.GuessesCheckedPerSecond, logins.GuessesTold);
    for (const TNewUserLogin& login : newUsers) {
        std::printf("a user not known before, arriving %d s after %d addresses began guessing in a loop, retrying a "
                    "second after each \"try again\": first session after %.1f s and %d tries; %d addresses unchecked "
                    "at its arrival, %d checked meanwhile (%d of them checked before already); one password check "
                    "%.0f ms, checks completed %.1f/s; told to wait %s s\n",
                    login.Arrival, login.Guessers, login.Seconds, login.Tries, login.UncheckedAtArrival, login.Ahead,
                    login.SecondTries, login.CheckMs, login.ChecksPerSecond,
                    login.Told.isEmpty() ? "no" : login.Told.constData());
        failed = failed || login.Seconds <= 0;
    }
    failed = failed || guesses.Other != 0 || calmLogins == 0 || calmUser.Answered == 0;

    // Script pages: another user's short page while others keep pages waiting that sleep.
    for (const auto& [name, text] :
         {std::pair("hello.V3S", "<b><%= 'hello' %></b>"), std::pair("sleep.V3S", "<% Sleep(1000); %>slept")}) {
        QFile file(folder + QStringLiteral("/INetPub/") + QLatin1String(name));
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }
    AddSystemScriptFunctions();
    RegisterWebScriptPages(true);
    const int sleepers = 32;
    const int calmScripts = ScriptPagesWhileOthersSleep(server.Port(), loadSeconds, 0);
    const int sleptScripts = ScriptPagesWhileOthersSleep(server.Port(), loadSeconds, sleepers);
    RegisterWebScriptPages(false);
    std::printf("script pages of one address answered in %d s: %d without, %d with %d addresses keeping two "
                "sleeping pages each\n",
                loadSeconds, calmScripts, sleptScripts, sleepers);
    failed = failed || calmScripts == 0;

    const int xmlDays = quick ? 60 : 3 * 365;
    CreateDataWorkspace(folder, xmlDays);
    RegisterWebPageService(true);
    const TFlood flood = Flood(server.Port(), graphClients,
                               "GET /GRAPH.HTM?workspace=1&station=1&sensor=1&width=4096&height=4096&"
                               "start=20040101&end=20040301 HTTP/1.0\r\n\r\n");
    const QByteArray xmlEnd = FormatYYYYMMDD(EncodeDate(2004, 1, 1) + xmlDays).toLatin1();
    const TFlood xml = Flood(server.Port(), 1,
                             "GET /DATA.HTM?workspace=1&station=1&sensor=1&start=20040101&end=" + xmlEnd +
                                 "&submit=XML HTTP/1.0\r\n\r\n");
    const TPictureLoad pictureLoad = MeasurePictureLoad(server.Port(), pictureClients, loadSeconds);
    const int unreadClients = 16;
    const TUnreadPages unread = UnreadPages(server, unreadClients,
                                            "GET /DATA.HTM?workspace=1&station=1&sensor=1&start=20040101&end=" +
                                                xmlEnd + "&submit=text HTTP/1.0\r\n\r\n");
    RegisterWebPageService(false);
    std::printf("%d unread text pages of %d days: resident memory %lld MB before, %lld MB at the peak, %lld MB "
                "after the server ended them\n",
                unreadClients, xmlDays, unread.BeforeKBytes / 1024, unread.PeakKBytes / 1024,
                unread.AfterKBytes / 1024);
    std::printf("graph flood: %d x GRAPH.HTM 4096 x 4096 in %.1f s: %d answered, %d refused (503), %d other; "
                "longest stall of the user-interface thread %lld ms (target < 100)\n",
                graphClients, flood.Seconds, flood.Answered, flood.Refused, flood.Other, flood.LongestGapMs);
    std::printf("XML of %d days of one-minute values in %.1f s: %s; longest stall of the user-interface thread "
                "%lld ms (target < 100)\n",
                xmlDays, xml.Seconds, xml.Answered ? "answered" : xml.Refused ? "503 at its time-out" : "failed",
                xml.LongestGapMs);
    std::printf("picture load: %d clients of one address asking for 2048 x 2048 graphs, %d answered, %d refused; "
                "one-day XML data pages of another answered/s %.0f without, %.0f with them; longest stall of the "
                "user-interface thread %lld ms (target < 100)\n",
                pictureClients, pictureLoad.Pictures, pictureLoad.PicturesRefused,
                pictureLoad.Calm.AnsweredPerSecond, pictureLoad.Loaded.AnsweredPerSecond, pictureLoad.LongestGapMs);
    failed = failed || flood.Answered == 0 || xml.Other != 0 || !unread.Ended ||
             unread.PeakKBytes <= unread.BeforeKBytes || pictureLoad.Calm.AnsweredPerSecond <= 0 ||
             pictureLoad.Pictures == 0;
    server.Stop();
    if (failed)
        return bench::MeasurementFailed("a load run failed");
    for (const auto& [what, ratio] : ratios)
        bench::PrintRatio(what.constData(), ratio,
                          "targets: small file requests/s >= 0.33, large file throughput >= 0.5");
    bench::PrintRatio("small file answered/s with slow clients / without", trickled.AnsweredPerSecond / calm.AnsweredPerSecond,
                      "target >= 0.5");
    for (const auto& [what, answered] : occupied) {
        const QString line =
            QStringLiteral("small file answered/s with 4 addresses' %1 connections / without");
        bench::PrintRatio(qPrintable(line.arg(QLatin1String(what))), answered / calm.AnsweredPerSecond,
                          "target >= 0.5");
    }
    bench::PrintRatio("one-day data pages answered/s with picture clients of another address / without",
                      pictureLoad.Loaded.AnsweredPerSecond / pictureLoad.Calm.AnsweredPerSecond, "target >= 0.5");
    bench::PrintRatio("longest user-interface stall while 4 clients log in wrongly / 100 ms",
                      double(guesses.LongestGapMs) / 100, "target < 1");
    bench::PrintRatio("logins answered with 4 connections announcing large bodies / without",
                      double(crowdedLogins) / calmLogins, "target >= 0.5");
    bench::PrintRatio(("logins answered while " + guessersLabel + " addresses guess / calm").constData(),
                      guessedUser.AnsweredPerSecond() / calmUser.AnsweredPerSecond(),
                      "answered/s, target >= 0.9");
    const QByteArray manyLabel = quick ? "200" : "1,000";
    bench::PrintRatio(("logins answered while " + manyLabel + " addresses guess (looping) / calm").constData(),
                      loopedUser.AnsweredPerSecond() / calmUser.AnsweredPerSecond(), "answered/s, target >= 0.8");
    bench::PrintRatio(("logins answered while " + manyLabel + " fresh addresses each guess once / calm").constData(),
                      freshUser.AnsweredPerSecond() / calmUser.AnsweredPerSecond(), "answered/s, target >= 0.8");
    bench::PrintRatio(("first login of a user not known before, arriving among " + guessersLabel +
                       " guessing addresses, retrying every second / ((addresses checked before it + 1) x one "
                       "password check)")
                          .constData(),
                      newUser.Ratio(), "target <= 1.5");
    for (const TNewUserLogin& login : newUsers)
        bench::PrintRatio(QStringLiteral("first login of a new user arriving %1 s into %2 guessers / (addresses ahead + "
                                         "1) x one check")
                              .arg(login.Arrival)
                              .arg(login.Guessers)
                              .toUtf8()
                              .constData(),
                          login.ThroughputRatio(), "one check: 1 / the server's checks completed per second, "
                                                   "target <= 1.5");
    bench::PrintRatio("script pages answered while 32 addresses keep sleeping pages / calm",
                      double(sleptScripts) / calmScripts, "target >= 0.5");
    bench::PrintRatio("longest user-interface stall in the graph flood / 100 ms", double(flood.LongestGapMs) / 100,
                      "target < 1");
    bench::PrintRatio("resident memory kept after unread pages ended / their peak growth",
                      double(unread.AfterKBytes - unread.BeforeKBytes) / double(unread.PeakKBytes - unread.BeforeKBytes),
                      "target < 0.25");
    bench::PrintRatio("longest user-interface stall while the XML is built / 100 ms", double(xml.LongestGapMs) / 100,
                      "target < 1");
    return 0;
}
