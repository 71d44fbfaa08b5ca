#include "automation/web/HttpServer.h"

#include "automation/web/BodyBudget.h"
#include "automation/web/CgiRunner.h"
#include "automation/web/ContentTypes.h"
#include "automation/web/DescriptorShare.h"
#include "automation/web/FairTurns.h"
#include "automation/web/HttpMessage.h"
#include "automation/web/PacedPeers.h"
#include "automation/web/PageWorkQueue.h"
#include "automation/web/QuietConnections.h"
#include "automation/web/RefusedConnections.h"
#include "automation/web/RequestClock.h"
#include "automation/web/StaticFiles.h"
#include "automation/web/WebPages.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ServiceRegistry.h"

#include <QDateTime>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <malloc.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int IoBufferSize = 8192;
constexpr int WritePiece = 16384;
constexpr int StopWaitMs = 10000;
constexpr int ThreadKeepMs = 30000;
// Peer addresses told to come back later that are remembered, and connections of them that the
// listener holds until their time, together with the refused ones it closes, at once (beyond:
// served at once as any other), but never more than the descriptors leave (DescriptorShare).
constexpr int PacedAddresses = 4096;
constexpr size_t HeldConnections = 1024;

constexpr int64_t NotWaiting = -1;
constexpr int64_t Evicted = -2;

constexpr int NoYield = 0;
constexpr int Yielding = 1;
constexpr int ToldLater = 2;

using TAccepted = TQuietConnections::TConnection;

// One connection's socket as the watchdog and the listener see it.
struct TConnectionSocket {
    int Fd = -1;
    uint32_t Address = 0; // the peer's, network order
    std::atomic<int> Idle{0};  // -1 once the watchdog shut it down
    // Since when (steady clock ticks) it waits for a request header; Evicted once the listener
    // gave its slot to a newcomer.
    std::atomic<int64_t> WaitingSince{NotWaiting};
    // Bytes of the request it waits for have come; one without them gives its slot to a newcomer
    // that has sent bytes, whatever its age.
    std::atomic<bool> Heard{false};
    // It answers a page: the server's stop ends only its reading, so the reply still goes out.
    std::atomic<bool> Answering{false};
    // Yielding while its page's work waits behind that of others (a login of a guessing address);
    // ToldLater once the listener gave its slot to a newcomer: it is told to try again later.
    std::atomic<int> Turn{NoYield};
};

// Marks a connection as answering a page for as long as it lives.
class TAnsweringMark {
public:
    explicit TAnsweringMark(TConnectionSocket& socket) : socket(socket) { socket.Answering = true; }
    ~TAnsweringMark() { socket.Answering = false; }
    TAnsweringMark(const TAnsweringMark&) = delete;
    TAnsweringMark& operator=(const TAnsweringMark&) = delete;

private:
    TConnectionSocket& socket;
};

}  // namespace

struct TWebServerState {
    TWebServerSettings Settings;
    TContentTypes ContentTypes;
    std::unique_ptr<TWebRoot> Root;
    std::unique_ptr<THostCache> Hosts;
    std::atomic<int> ListenFd{-1};
    std::atomic<uint16_t> BoundPort{0};
    std::atomic<bool> Stopping{false};
    std::stop_source PagesStop; // requested with Stopping: the pages' long work ends

    std::mutex Lock;  // the connection list, the live count, the connection threads
    std::condition_variable Changed;  // the live count left or reached 0, or the server stops
    std::set<TConnectionSocket*> Connections;
    int Live = 0;
    std::map<uint32_t, int> LiveByAddress; // open connections per peer address (network order)
    // Accepted connections waiting for a thread; a thread that ended its connection waits a while
    // for the next one, so a busy server does not start a thread per connection.
    // Each with whether its client had sent bytes when it was admitted.
    std::deque<std::pair<TAccepted, bool>> Accepted;
    int WaitingThreads = 0;
    std::condition_variable ConnectionWaiting;
    std::unique_ptr<TPageWorkQueue> Pages;
    std::unique_ptr<TWebTurns> Turns;
    std::unique_ptr<TBodyBudget> Bodies;
    TPacedPeers Paced{PacedAddresses};
    size_t HeldBound = 0;
};

namespace {

// ---- Socket I/O: failures are not raised; they end the connection.

constexpr int64_t ReadTimedOut = -1;

// Bytes read; 0 when the connection ended or failed; ReadTimedOut when nothing came within
// timeoutMs.
int64_t ReadSocket(TConnectionSocket& socket, char* buffer, int size, int timeoutMs)
{
    pollfd watched{socket.Fd, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&watched, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready == 0)
        return ReadTimedOut;
    const ssize_t n = recv(socket.Fd, buffer, size_t(size), 0);
    if (n > 0)
        socket.Idle = 0;
    return n > 0 ? n : 0;
}

// Whether the peer closed its side of the connection (or it broke), without reading.
bool PeerLeft(const TConnectionSocket& socket)
{
    pollfd watched{socket.Fd, POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Gives back the slot of a connection that ends (under the state's lock).
void ReleaseConnectionSlot(TWebServerState& state, uint32_t peerAddress)
{
    if (const auto found = state.LiveByAddress.find(peerAddress);
        found != state.LiveByAddress.end() && --found->second <= 0)
        state.LiveByAddress.erase(found);
    if (--state.Live == 0)
        state.Changed.notify_all();
}

using TSteadyTime = std::chrono::steady_clock::time_point;

// False when the connection failed or the client did not take the bytes by deadline.
bool WriteSocket(TConnectionSocket& socket, const char* bytes, int64_t count, TSteadyTime deadline)
{
    while (count > 0) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd watched{socket.Fd, POLLOUT, 0};
        int ready = 0;
        while ((ready = poll(&watched, 1, int(std::max<int64_t>(left.count(), 0)))) < 0 && errno == EINTR) {
        }
        if (ready <= 0)
            return false;
        const int piece = int(std::min<int64_t>(count, WritePiece));
        const ssize_t n = send(socket.Fd, bytes, size_t(piece), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return false;
        socket.Idle = 0;
        bytes += n;
        count -= n;
    }
    return true;
}

// A complete reply of a status and a message, for replies outside the request's own steps.
QByteArray StatusPage(int code, const QByteArray& message)
{
    const QByteArray statusLine = QByteArray::number(code) + ' ' + ReasonPhrase(code);
    const QByteArray body = "<HTML><TITLE>" + statusLine + "</TITLE><BODY><H1>" + HtmlEscape(message) +
                            "</H1></BODY></HTML>";
    return "HTTP/1.0 " + statusLine + "\r\nServer: " + QByteArray(WebServerName) +
           "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// ---- One request and its reply.
struct TExchange {
    int Status = 400;
    bool ErrorPage = true;
    bool Ready = false;  // the request was read and parsed completely
    bool KeepAlive = false;
    QByteArray ErrorMessage;
    QByteArray Method, Url, VersionText;
    QByteArray Path, Query;
    std::optional<QByteArray> IndexArgument;
    TGeneralHeader RequestGeneral;
    TRequestHeader Request;
    TEntityHeader RequestEntity;
    TGeneralHeader ReplyGeneral;
    TResponseHeader Reply;
    std::unique_ptr<TEntityHeader> ReplyEntity;
    TBodyShare BodyShare;  // the budget the request's body holds until it has been handled
    bool FileReply = false;
    TOpenFile File;
    int64_t FileSize = 0;

    // The body has been handled: its memory goes back before the reply waits on the client.
    void ReleaseBody()
    {
        RequestEntity.Body = QByteArray();
        BodyShare.Release();
    }
};

bool ParseVersion(const QByteArray& text)
{
    if (!text.startsWith("HTTP/"))
        return false;
    const QList<QByteArray> numbers = text.mid(5).split('.');
    return numbers.size() == 2 && IsDigits(numbers[0]) && IsDigits(numbers[1]);
}

// The request line and the header lines; false refuses the request.
bool ParseRequestHeader(TCollector& collector, TExchange& exchange)
{
    if (!collector.HasLines())
        return false;
    QByteArray line = collector.TakeLine();
    if (!CheckRequestLine(line))
        return false;
    const QList<QByteArray> words = line.split(' ');
    if (words.size() != 3 || !ParseVersion(words[2]))
        return false;
    exchange.Method = words[0].toUpper();
    exchange.Url = words[1];
    exchange.VersionText = words[2];
    while (collector.HasLines()) {
        QByteArray name, value;
        if (!ParseHeaderLine(collector.TakeLine(), name, value))
            return false;
        if (!exchange.RequestGeneral.SetField(name, value) && !exchange.Request.SetField(name, value))
            exchange.RequestEntity.SetField(name, value);
    }
    return true;
}

class TConnection {
public:
    // heard: its client had sent bytes when it was admitted.
    TConnection(std::shared_ptr<TWebServerState> state, const TAccepted& accepted, bool heard)
        : state(std::move(state)), peerAddress(accepted.Address), accepted(accepted.Since)
    {
        socket.Fd = accepted.Fd;
        socket.Address = accepted.Address;
        socket.Heard = heard;
    }
    void Run();

private:
    // False when nothing at all arrived (the peer is gone, or a kept connection stayed idle).
    // The request's times count from waitingFrom.
    bool readRequest(TExchange& exchange, bool firstRequest, TSteadyTime waitingFrom);
    void prepareResponse(TExchange& exchange);
    void runCgi(TExchange& exchange, const QByteArray& indexDocument);
    void takeResolution(TExchange& exchange, TResolution resolution);
    // Sends the reply; false when the connection ends after it.
    bool reply(TExchange& exchange);
    void sendFile(TExchange& exchange, const QByteArray& header);
    // Runs page work (when there is any) in the user-interface thread by the request's deadline
    // and sends its reply; closeAfter: the connection ends after this reply. A page answered
    // already (answered) is sent in its place, its outside work done, and work is not run.
    void sendPage(TExchange& exchange, TPageWork work, TWebPageRequest request,
                  const QByteArray& notFoundText, bool closeAfter,
                  std::optional<TWebPageReply> answered = std::nullopt);
    // Sends bytes that the client must take within the reply time; false when it did not (the
    // connection ends then).
    bool send(const char* bytes, int64_t count);
    bool send(const QByteArray& bytes) { return send(bytes.constData(), bytes.size()); }
    TWebPageRequest pageRequest(const TExchange& exchange) const;

    std::shared_ptr<TWebServerState> state;
    uint32_t peerAddress;
    TSteadyTime accepted;
    TConnectionSocket socket;
    QByteArray remoteAddress;
    QByteArray remoteHost;
    char buffer[IoBufferSize];
};

void TConnection::Run()
{
    {
        std::lock_guard guard(state->Lock);
        state->Connections.insert(&socket);
    }
    remoteAddress = AddressToText(peerAddress);
    // The connection waits for its request from its acceptance on (a wait in the listener and the
    // host-name lookup included): its header time runs, and at the connection limit it may give
    // its slot to a newcomer.
    auto waitingFrom = accepted;
    socket.WaitingSince = waitingFrom.time_since_epoch().count();
    const TWebServerLimits& limits = state->Settings.Limits;
    remoteHost = state->Hosts->HostName(
        peerAddress, std::chrono::milliseconds(std::min(limits.HostLookupMs, limits.HeaderTimeoutMs)));
    bool goOn = true;
    for (bool first = true; goOn && !state->Stopping; first = false) {
        if (!first) {
            waitingFrom = std::chrono::steady_clock::now();
            socket.Heard = false;
            socket.WaitingSince = waitingFrom.time_since_epoch().count();
        }
        TExchange exchange;
        if (!readRequest(exchange, first, waitingFrom))
            break;
        try {
            // Each request reads one state of the options, taken as it begins.
            const TOperationOptions options;
            if (exchange.Ready)
                prepareResponse(exchange);
            goOn = reply(exchange);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Web request %1 failed: %2")
                               .arg(QString::fromUtf8(exchange.Url), QString::fromUtf8(error.what())));
            send(StatusPage(500, error.what()));
            goOn = false;
        }
    }
    std::lock_guard guard(state->Lock);
    state->Connections.erase(&socket);
    ::close(socket.Fd);
    ReleaseConnectionSlot(*state, peerAddress);
}

bool TConnection::readRequest(TExchange& exchange, bool firstRequest, TSteadyTime waitingFrom)
{
    const TWebServerLimits& limits = state->Settings.Limits;
    TCollector collector(limits.HeaderBytes);
    TRequestClock clock(limits, waitingFrom);
    bool received = false;
    while (!collector.HeaderComplete || !collector.Complete) {
        if (!clock.InTime(collector.Body.size(), std::chrono::steady_clock::now())) {
            // A kept connection that stays idle just ends: its client asked for nothing.
            if (!received && !firstRequest)
                return false;
            exchange.Status = 408;
            return true;
        }
        const int64_t n =
            ReadSocket(socket, buffer, IoBufferSize, clock.WaitMs(std::chrono::steady_clock::now()));
        if (n == ReadTimedOut)
            continue;
        if (n <= 0)
            return received;
        received = true;
        socket.Heard = true;
        if (!collector.Collect(buffer, n)) {
            exchange.Status = 431;
            return true;
        }
        if (collector.HeaderComplete && !collector.Parsed) {
            if (socket.WaitingSince.exchange(NotWaiting) == Evicted)
                return false;
            collector.Parsed = true;
            if (!ParseRequestHeader(collector, exchange))
                return true;
            // Compared whole: a length beyond 32 bits is too large, not 0.
            const int64_t length = DigitsSaturated(exchange.RequestEntity.Field("Content-Length"));
            if (length > limits.BodyBytes) {
                exchange.Status = 413;
                return true;
            }
            if (length > 0)
                exchange.BodyShare.Open(*state->Bodies, peerAddress, length);
            collector.SetContentLength(length);
            clock.HeaderComplete(collector.Body.size(), std::chrono::steady_clock::now());
        }
        // What arrived of the body, not what its header announced, holds budget.
        if (collector.Parsed &&
            !exchange.BodyShare.GrowTo(std::min<int64_t>(collector.Body.size(), collector.ExpectedLength))) {
            exchange.Status = 503;
            return true;
        }
    }
    collector.Body.truncate(collector.ExpectedLength);
    exchange.RequestEntity.Body = std::move(collector.Body);
    exchange.RequestEntity.ContentLength = collector.ExpectedLength;
    exchange.RequestEntity.Set("Content-Length", QByteArray::number(collector.ExpectedLength));
    exchange.Ready = true;
    return true;
}

void TConnection::prepareResponse(TExchange& exchange)
{
    exchange.KeepAlive = exchange.RequestGeneral.Field("Connection").toUpper() == "KEEP-ALIVE";
    if (exchange.Method != "GET" && exchange.Method != "POST" && exchange.Method != "HEAD") {
        exchange.Status = 403;
        return;
    }
    QByteArray url = exchange.Url;
    if (const int question = url.indexOf('?'); question >= 0) {
        exchange.Query = url.mid(question + 1);
        url.truncate(question);
        if (!exchange.Query.contains('=')) {
            exchange.IndexArgument = DecodeRequestPath(exchange.Query);
            if (!exchange.IndexArgument)
                return;
        }
    }
    // Path parameters after ";" are cut off; nothing reads them.
    if (const int semicolon = url.indexOf(';'); semicolon >= 0)
        url.truncate(semicolon);
    const std::optional<QByteArray> path = DecodeRequestPath(url);
    if (!path)
        return;
    exchange.Path = *path;
    TResolution resolution = state->Root->Resolve(exchange.Path);
    if (resolution.Kind == TResolution::TKind::Cgi)
        runCgi(exchange, resolution.CgiDocument);
    else
        takeResolution(exchange, std::move(resolution));
}

void TConnection::takeResolution(TExchange& exchange, TResolution resolution)
{
    switch (resolution.Kind) {
    case TResolution::TKind::File:
        exchange.File = std::move(resolution.File);
        exchange.FileSize = resolution.Size;
        exchange.FileReply = true;
        exchange.Status = 200;
        exchange.ErrorPage = false;
        exchange.ReplyEntity = std::make_unique<TEntityHeader>();
        exchange.ReplyEntity->Set("Content-Type", resolution.ContentType);
        exchange.ReplyEntity->ContentLength = resolution.Size;
        exchange.ReplyEntity->Set("Last-Modified", FormatHttpDate(resolution.LastWrite));
        exchange.ReplyGeneral.Set("Date", FormatHttpDate(QDateTime::currentSecsSinceEpoch()));
        break;
    case TResolution::TKind::Redirect:
        exchange.Reply.Set("Location", resolution.Location);
        exchange.Status = resolution.Status;
        break;
    case TResolution::TKind::Error:
        exchange.Status = resolution.Status;
        break;
    case TResolution::TKind::Cgi: GlobalFailure("a CGI resolution reached the file step");
    }
}

void TConnection::runCgi(TExchange& exchange, const QByteArray& indexDocument)
{
    const QByteArray& root = state->Settings.WebRoot;
    std::optional<TCgiScript> script = indexDocument.isEmpty() ? LocateCgiScript(root, exchange.Path)
                                                               : std::optional(TCgiScript{indexDocument, {}});
    const TWebServerLimits& limits = state->Settings.Limits;
    TCgiOutcome outcome;
    QList<QByteArray> command;
    if (!script)
        outcome.Error = std::strerror(ENOENT);
    else
        command = CgiCommand(script->Document, outcome.Error);
    if (!command.isEmpty()) {
        if (exchange.IndexArgument)
            if (const std::optional<QByteArray> argument = CgiIndexArgument(*exchange.IndexArgument))
                command << *argument;
        TCgiRequest request;
        request.WebRoot = root;
        request.RequestPath = exchange.Path;
        request.PathInfo = script->PathInfo;
        request.RemoteHost = remoteHost;
        request.RemoteAddress = remoteAddress;
        request.Method = exchange.Method;
        request.Query = exchange.Query;
        request.Version = exchange.VersionText;
        request.Port = state->BoundPort;
        request.ContentType = exchange.RequestEntity.Field("Content-Type");
        request.Accept = exchange.Request.Field("Accept");
        request.AcceptCharset = exchange.Request.Field("Accept-Charset");
        request.AcceptEncoding = exchange.Request.Field("Accept-Encoding");
        request.AcceptLanguage = exchange.Request.Field("Accept-Language");
        request.From = exchange.Request.Field("From");
        request.Host = exchange.Request.Field("Host");
        request.Referer = exchange.Request.Field("Referer");
        request.UserAgent = exchange.Request.Field("User-Agent");
        request.Cookie = exchange.Request.Field("Cookie");
        request.Body = exchange.RequestEntity.Body;
        const QByteArray folder = script->Document.left(script->Document.lastIndexOf('/'));
        outcome = RunCgiProgram(command, folder, BuildCgiEnvironment(request), request.Body,
                                {limits.HeaderBytes, limits.CgiOutputBytes, limits.CgiTimeoutMs}, state->Stopping);
    }
    switch (outcome.State) {
    case TCgiOutcome::TState::TimedOut:
        exchange.Status = 504;
        exchange.ErrorMessage = "CGI script " + exchange.Path + " did not end within " +
                                QByteArray::number(limits.CgiTimeoutMs / 1000) + " s";
        return;
    case TCgiOutcome::TState::TooLarge:
        exchange.Status = 500;
        exchange.ErrorMessage = "CGI script " + exchange.Path + " wrote more than " +
                                QByteArray::number(limits.CgiOutputBytes) + " bytes";
        return;
    case TCgiOutcome::TState::Failed:
        exchange.Status = 500;
        exchange.ErrorMessage = outcome.Error.isEmpty() ? "CGI script " + exchange.Path + " returned nothing"
                                                        : "Internal Server Error: " + outcome.Error;
        return;
    case TCgiOutcome::TState::Ok: break;
    }
    const QByteArray location = outcome.Entity->Location;
    if (location.isEmpty()) {
        exchange.ReplyEntity = std::move(outcome.Entity);
        exchange.Status = 200;
        exchange.ErrorPage = false;
    } else if (location.contains("://")) {
        exchange.Reply.Set("Location", location);
        exchange.Status = 302;
    } else {
        takeResolution(exchange, state->Root->OpenStaticFile(location));
    }
}

bool TConnection::reply(TExchange& exchange)
{
    if (!exchange.ReplyEntity)
        exchange.ReplyEntity = std::make_unique<TEntityHeader>();
    TEntityHeader& entity = *exchange.ReplyEntity;
    if (exchange.FileReply) {
        const int64_t since = ParseHttpDate(exchange.Request.Field("If-Modified-Since"));
        if (since >= 0 && since == ParseHttpDate(entity.Field("Last-Modified"))) {
            exchange.File.Close();
            exchange.FileReply = false;
            exchange.Status = 304;
            exchange.ErrorPage = true;
        }
    }
    QByteArray statusLine;
    if (!entity.Status.isEmpty()) {
        statusLine = HeaderLineValue(entity.Status);
        bool number = false;
        exchange.Status = statusLine.split(' ').value(0).toInt(&number);
        if (!number || exchange.Status != 200)
            exchange.ErrorPage = true;
    } else {
        const QByteArray phrase = ReasonPhrase(exchange.Status);
        if (phrase.isEmpty())
            GlobalFailure("a status code without reason phrase");
        if (exchange.ErrorMessage.isEmpty())
            exchange.ErrorMessage = phrase;
        statusLine = QByteArray::number(exchange.Status) + ' ' + phrase;
    }
    if (exchange.ErrorPage) {
        exchange.KeepAlive = false;
        if (entity.Field("Content-Type").isEmpty())
            entity.Set("Content-Type", "text/html");
        if (entity.Body.isEmpty())
            entity.Body = "<HTML><TITLE>" + HtmlEscape(statusLine) + "</TITLE><BODY><H1>" +
                          HtmlEscape(exchange.ErrorMessage) + "</H1></BODY></HTML>";
        entity.ContentLength = entity.Body.size();
    }
    entity.Set("Content-Length", QByteArray::number(exchange.FileReply ? exchange.FileSize : entity.ContentLength));
    if (exchange.KeepAlive)
        exchange.ReplyGeneral.Set("Connection", "Keep-Alive");
    exchange.Reply.Set("Server", WebServerName);
    const QByteArray header = "HTTP/1.0 " + statusLine + "\r\n" + exchange.ReplyGeneral.GetText() +
                              exchange.Reply.GetText() + entity.GetText() + "\r\n";
    const bool head = exchange.Method == "HEAD";
    const bool scriptPage = exchange.Path.toUpper().contains(".V3S");
    if (exchange.FileReply && !scriptPage) {
        exchange.ReleaseBody();
        sendFile(exchange, header);
        return false;
    }
    if (exchange.FileReply) {
        exchange.File.Close();
        const QByteArray scriptFile = state->Settings.WebRoot + exchange.Path;
        TWebPageRequest request = pageRequest(exchange);
        TPageWork work;
        if (IWebScriptPageService* pages = TService<IWebScriptPageService>::Get())
            work = [pages, scriptFile, request] { return pages->RunScriptPage(scriptFile, request); };
        sendPage(exchange, std::move(work), std::move(request), header, true);
        return false;
    }
    if (exchange.Status != 404) {
        exchange.ReleaseBody();
        return send(head ? header : header + entity.Body) && exchange.KeepAlive;
    }
    TWebPageRequest request = pageRequest(exchange);
    TPageWork work;
    std::optional<TWebPageReply> answered;
    if (IWebPageService* pages = TService<IWebPageService>::Get()) {
        answered = pages->AnswerAtOnce(request);
        work = [pages, request] { return pages->BuildPage(request); };
    }
    sendPage(exchange, std::move(work), std::move(request), header, false, std::move(answered));
    return exchange.KeepAlive;
}

bool TConnection::send(const char* bytes, int64_t count)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(state->Settings.Limits.ReplyTimeoutMs);
    return WriteSocket(socket, bytes, count, deadline);
}

void TConnection::sendFile(TExchange& exchange, const QByteArray& header)
{
    if (exchange.Method == "HEAD") {
        send(header);
        return;
    }
    // The header goes out with the first block, so a small file is one write; each block has the
    // reply time of its own, as a file holds no memory while it waits.
    QByteArray pending = header;
    int64_t total = 0;
    while (total < exchange.FileSize) {
        const ssize_t n = ::read(exchange.File.Fd(), buffer, IoBufferSize);
        if (n <= 0 || total + n > exchange.FileSize)
            break;
        total += n;
        pending.append(buffer, n);
        if (!send(pending)) {
            pending.clear();
            break;
        }
        pending.clear();
    }
    if (!pending.isEmpty())
        send(pending);
    exchange.File.Close();
}

// A page's reply; without one, the 404 text page, now with the status 404.
void TConnection::sendPage(TExchange& exchange, TPageWork work, TWebPageRequest request,
                           const QByteArray& notFoundText, bool closeAfter,
                           std::optional<TWebPageReply> answered)
{
    const TAnsweringMark answering(socket);
    std::optional<TWebPageReply> page = std::move(answered);
    auto outcome = TPageWorkQueue::TOutcome::Built;
    // A page still waiting for its turn is dropped when the server stops: the stop's wait must not
    // outlast the pages queued for a user-interface thread that is stopping it. So is one whose
    // client left, here and while its work waits for a slot.
    const auto leave = [this] { return state->Stopping || PeerLeft(socket) || socket.Turn == ToldLater; };
    if (work && !page)
        outcome = state->Pages->Run(work, request.RemoteAddress, request.Deadline, leave, page);
    if (outcome == TPageWorkQueue::TOutcome::Built) {
        socket.Turn = page && page->OutsideYields ? Yielding : NoYield;
        page = FinishWebPage(std::move(page), request, *state->Turns, leave);
        socket.Turn = NoYield;
        if (page && page->TimedOut)
            outcome = TPageWorkQueue::TOutcome::TimedOut;
        else if (page && page->Refused)
            outcome = TPageWorkQueue::TOutcome::Full;
    }
    // A page the server's stop ended is answered as one out of time; its reading was ended, so it
    // looks like a client gone.
    if (state->Stopping && outcome == TPageWorkQueue::TOutcome::ClientGone)
        outcome = TPageWorkQueue::TOutcome::TimedOut;
    // The page has used the request: its body goes back before the reply waits on the client.
    work = nullptr;
    request = TWebPageRequest();
    exchange.ReleaseBody();
    switch (outcome) {
    case TPageWorkQueue::TOutcome::Built:
        break;
    case TPageWorkQueue::TOutcome::ClientGone:
        exchange.KeepAlive = false;
        return;
    case TPageWorkQueue::TOutcome::Full: // not logged: a flood would fill the log
        send(StatusPage(503, "Too many pages are waiting"));
        exchange.KeepAlive = false;
        return;
    case TPageWorkQueue::TOutcome::TimedOut:
        if (!state->Stopping) // the server's stop ended it
            LogProgramLine(QStringLiteral("Web page %1 was not built within %2 ms")
                               .arg(QString::fromUtf8(exchange.Path))
                               .arg(state->Settings.Limits.PageTimeoutMs));
        send(StatusPage(503, "The page was not built in time"));
        exchange.KeepAlive = false;
        return;
    }
    // A client told to try again later goes, so that a crowd of them holds no connections, and its
    // next connections wait for that time in the listener.
    if (page && page->RetryAfterSeconds > 0)
        state->Paced.Pace(peerAddress,
                          std::chrono::steady_clock::now() + std::chrono::seconds(page->RetryAfterSeconds));
    if (!page || closeAfter || page->RetryAfterSeconds > 0)
        exchange.KeepAlive = false;
    QByteArray header;
    QByteArray body;
    if (page) {
        header = page->RetryAfterSeconds > 0
                     ? BuildPageResponseHeader(page->Body.size(), page->ContentType, false, "503 Service Unavailable",
                                               page->RetryAfterSeconds)
                     : BuildPageResponseHeader(page->Body.size(), page->ContentType, exchange.KeepAlive);
        body = page->Body;
    } else {
        body = notFoundText + "URL: " + HtmlEscape(exchange.Path) + '?' + HtmlEscape(exchange.Query) + "\r\n";
        header = BuildPageResponseHeader(body.size(), "text/html", false, "404 Not Found");
    }
    // Sent apart, so a large page is not copied once more.
    if (!send(header) || (exchange.Method != "HEAD" && !send(body)))
        exchange.KeepAlive = false;
}

TWebPageRequest TConnection::pageRequest(const TExchange& exchange) const
{
    return {exchange.Method,
            exchange.Path,
            exchange.Query,
            exchange.RequestEntity.Body,
            remoteAddress,
            std::chrono::steady_clock::now() +
                std::chrono::milliseconds(state->Settings.Limits.PageTimeoutMs),
            state->PagesStop.get_token()};
}

// Beyond the connection limit the listener answers at once; the connection is closed once its
// client has sent its request (linger), or at once.
void RefuseConnection(TRefusedConnections& refused, int fd, bool linger)
{
    static const QByteArray reply = StatusPage(503, "Service Unavailable");
    refused.Refuse(fd, reply.constData(), size_t(reply.size()), linger);
}

// Whether the client of a connection waiting for its request has sent nothing of it, neither read
// by its thread yet nor waiting to be.
bool SentNothing(const TConnectionSocket& socket)
{
    return !socket.Heard && !HasUnreadBytes(socket.Fd);
}

// Shuts down the connection that has waited longest for its request header among those that
// qualify; false when none does. Called under the state's lock.
bool EvictLongestWaiting(TWebServerState& state, const std::function<bool(const TConnectionSocket&, int64_t)>& qualifies)
{
    TConnectionSocket* longest = nullptr;
    int64_t longestSince = 0;
    for (TConnectionSocket* socket : state.Connections) {
        const int64_t since = socket->WaitingSince;
        if (since >= 0 && qualifies(*socket, since) && (!longest || since < longestSince)) {
            longest = socket;
            longestSince = since;
        }
    }
    // Its header may complete meanwhile; it is served then, and another is looked for.
    if (longest && longest->WaitingSince.compare_exchange_strong(longestSince, Evicted)) {
        shutdown(longest->Fd, SHUT_RDWR);
        return true;
    }
    return false;
}

// At the connection limit, for a newcomer: shuts down a connection whose client has sent nothing
// of its request when the newcomer has sent bytes (whatever its age), else the one that has
// waited longest for its request header, a second or more, so that clients that send nothing or
// trickle cannot keep the slots from a newcomer; or else tells one whose page waits behind the
// work of others (a login of a guessing address) to try again later, so that a crowd of guessers
// cannot either; false when there is no such connection. Called under the state's lock.
bool MakeRoom(TWebServerState& state, bool newcomerHeard)
{
    if (newcomerHeard &&
        EvictLongestWaiting(state, [](const TConnectionSocket& socket, int64_t) { return SentNothing(socket); }))
        return true;
    const auto longEnough =
        std::chrono::steady_clock::now() - std::chrono::milliseconds(state.Settings.Limits.WaitingEvictMs);
    const int64_t latest = longEnough.time_since_epoch().count();
    if (EvictLongestWaiting(state, [latest](const TConnectionSocket&, int64_t since) { return since <= latest; }))
        return true;
    // Told once each, so the connections beyond the limit are at most those that yield.
    return std::any_of(state.Connections.begin(), state.Connections.end(), [](TConnectionSocket* socket) {
        int yielding = Yielding;
        return socket->Turn.compare_exchange_strong(yielding, ToldLater);
    });
}

// Serves accepted connections one after the other; ends when none came for a while or the
// server stops.
void RunConnectionThread(const std::shared_ptr<TWebServerState>& state)
{
    std::unique_lock lock(state->Lock);
    for (;;) {
        if (state->Accepted.empty()) {
            ++state->WaitingThreads;
            state->ConnectionWaiting.wait_for(lock, std::chrono::milliseconds(ThreadKeepMs),
                                              [&] { return !state->Accepted.empty() || state->Stopping; });
            --state->WaitingThreads;
            if (state->Accepted.empty())
                return;
        }
        const auto [connection, heard] = state->Accepted.front();
        state->Accepted.pop_front();
        lock.unlock();
        TConnection(state, connection, heard).Run();
        lock.lock();
    }
}

enum class TAdmission { Admitted, Refused, Full };

// Gives an accepted connection its slot and a thread to serve it, or refuses it (linger: see
// RefuseConnection). Full, doing nothing, when every slot (or its address's share) is taken, its
// client has sent nothing yet and it may wait for that (mayWait).
TAdmission AdmitConnection(const std::shared_ptr<TWebServerState>& state, const TAccepted& connection,
                           TRefusedConnections& refused, bool linger, bool mayWait)
{
    const bool heard = HasUnreadBytes(connection.Fd);
    std::lock_guard guard(state->Lock);
    const TWebServerLimits& limits = state->Settings.Limits;
    const auto held = state->LiveByAddress.find(connection.Address);
    const int fromAddress = held == state->LiveByAddress.end() ? 0 : held->second;
    const bool full = state->Live >= limits.Connections;
    const bool atShare = fromAddress >= limits.ConnectionsPerAddress;
    if (!state->Stopping && (full || atShare) && !heard && mayWait)
        return TAdmission::Full;
    // An address at its share swaps a connection of its own that has sent nothing for one that has.
    const auto ownSilent = [&connection](const TConnectionSocket& socket, int64_t) {
        return socket.Address == connection.Address && SentNothing(socket);
    };
    const bool swapped = atShare && heard && !state->Stopping && EvictLongestWaiting(*state, ownSilent);
    if (state->Stopping || (atShare && !swapped) || (full && !swapped && !MakeRoom(*state, heard))) {
        RefuseConnection(refused, connection.Fd, linger);
        return TAdmission::Refused;
    }
    ++state->LiveByAddress[connection.Address];
    if (++state->Live == 1)
        state->Changed.notify_all();
    state->Accepted.emplace_back(connection, heard);
    if (int(state->Accepted.size()) <= state->WaitingThreads) {
        state->ConnectionWaiting.notify_one();
        return TAdmission::Admitted;
    }
    try {
        std::thread(RunConnectionThread, state).detach();
    } catch (const std::system_error&) {
        state->Accepted.pop_back();
        ReleaseConnectionSlot(*state, connection.Address);
        RefuseConnection(refused, connection.Fd, linger);
        return TAdmission::Refused;
    }
    return TAdmission::Admitted;
}

// The listener's connections without a slot: those of addresses told to come back later, held
// until their time; those refused, until they are closed; and those that came while every slot
// was taken, until their clients send (or their time is over). Together they never hold more
// descriptors than the server's share leaves them.
class TListenerConnections {
public:
    explicit TListenerConnections(std::shared_ptr<TWebServerState> state)
        : state(std::move(state)), refused(this->state->HeldBound),
          quiet(std::chrono::milliseconds(this->state->Settings.Limits.HeaderTimeoutMs))
    {
    }
    ~TListenerConnections()
    {
        for (const auto& [until, connection] : held)
            RefuseConnection(refused, connection.Fd, false);
        for (const TAccepted& connection : quiet.TakeAll())
            RefuseConnection(refused, connection.Fd, false);
    }
    TListenerConnections(const TListenerConnections&) = delete;
    TListenerConnections& operator=(const TListenerConnections&) = delete;

    // A connection accepted now or let go by the listener after a wait.
    void Offer(const TAccepted& connection)
    {
        // One that has sent nothing waits while a slot is free for it, or another such one gives
        // its place up to it.
        const bool mayWait = mayKeep() || quiet.Count() > 0;
        if (AdmitConnection(state, connection, refused, mayKeep(), mayWait) != TAdmission::Full)
            return;
        if (!mayKeep())
            if (const std::optional<TAccepted> oldest = quiet.TakeOldest())
                RefuseConnection(refused, oldest->Fd, false);
        quiet.Add(connection);
    }
    // A newcomer of address; false when the address is told to come back later (it is held).
    bool HoldWhilePaced(const TAccepted& connection)
    {
        if (!mayKeep())
            return false;
        const std::optional<TSteadyTime> until = state->Paced.Until(connection.Address, connection.Since);
        if (!until)
            return false;
        held.emplace(*until, connection);
        return true;
    }
    // Lets go the held connections whose time has come.
    void LetGoDue(TSteadyTime now)
    {
        while (!held.empty() && held.begin()->first <= now) {
            TAccepted connection = held.begin()->second;
            held.erase(held.begin());
            connection.Since = now;
            Offer(connection);
        }
    }
    std::optional<TSteadyTime> NextEnd() const
    {
        std::optional<TSteadyTime> next = refused.NextEnd();
        for (const std::optional<TSteadyTime> end :
             {quiet.NextEnd(), held.empty() ? std::nullopt : std::optional(held.begin()->first)})
            if (end)
                next = std::min(next.value_or(*end), *end);
        return next;
    }
    void Watch(std::vector<pollfd>& watched)
    {
        refused.Watch(watched);
        quietFirst = watched.size();
        quiet.Watch(watched);
    }
    void Serve(const std::vector<pollfd>& watched, size_t first, TSteadyTime now)
    {
        refused.Serve(watched, first, now);
        const TQuietConnections::TServed served = quiet.Serve(watched, quietFirst, now);
        for (const TAccepted& connection : served.Heard)
            Offer(connection);
        for (const TAccepted& connection : served.Expired)
            RefuseConnection(refused, connection.Fd, false);
    }

private:
    bool mayKeep() const { return held.size() + refused.Count() + quiet.Count() < state->HeldBound; }

    std::shared_ptr<TWebServerState> state;
    std::multimap<TSteadyTime, TAccepted> held; // by the time they may come in
    TRefusedConnections refused;
    TQuietConnections quiet;
    size_t quietFirst = 0;
};

void RunListener(const std::shared_ptr<TWebServerState>& state)
{
    TListenerConnections waiting(state);
    std::vector<pollfd> watched;
    while (!state->Stopping) {
        auto now = std::chrono::steady_clock::now();
        waiting.LetGoDue(now);
        const std::optional<TSteadyTime> next = waiting.NextEnd();
        const int waitMs =
            next ? int(std::max<int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(*next - now).count())) : -1;
        watched.assign(1, pollfd{state->ListenFd, POLLIN, 0});
        waiting.Watch(watched);
        const int ready = poll(watched.data(), watched.size(), waitMs);
        now = std::chrono::steady_clock::now();
        waiting.Serve(watched, 1, now);
        if (ready <= 0 || watched[0].revents == 0)
            continue;
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        const int fd = accept4(state->ListenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            if ((errno == EMFILE || errno == ENFILE) && !state->Stopping) {
                poll(nullptr, 0, 100);  // out of descriptors: wait for connections to end
                continue;
            }
            break;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        const TAccepted connection{fd, peer.sin_addr.s_addr, now};
        if (!waiting.HoldWhilePaced(connection))
            waiting.Offer(connection);
    }
}

// Pages and bodies are large blocks built and freed by many connection threads. The allocator
// would raise its threshold for mapping blocks apart as such blocks are freed, and then keep the
// next ones in the threads' heaps, where what they leave behind stays resident after the
// connections end; with the threshold fixed every large block goes back to the system when freed.
void MapLargeBlocksApart()
{
    static std::once_flag fixed;
    std::call_once(fixed, [] { mallopt(M_MMAP_THRESHOLD, 1024 * 1024); });
}

void RunWatchdog(const std::shared_ptr<TWebServerState>& state)
{
    const TWebServerLimits& limits = state->Settings.Limits;
    std::unique_lock lock(state->Lock);
    while (!state->Stopping) {
        if (state->Live == 0) {
            state->Changed.wait(lock, [&] { return state->Stopping || state->Live > 0; });
            continue;
        }
        if (state->Changed.wait_for(lock, std::chrono::milliseconds(limits.IdleCheckMs),
                                    [&] { return bool(state->Stopping); }))
            break;
        for (TConnectionSocket* socket : state->Connections) {
            if (socket->Idle < 0)
                continue;
            if (++socket->Idle > limits.IdleWakeUps) {
                socket->Idle = -1;
                shutdown(socket->Fd, SHUT_RDWR);
            }
        }
    }
}

}  // namespace

TWebServer::TWebServer(const TWebServerSettings& settings) : TWebServer(settings, THostCache::TResolver{}) {}

TWebServer::TWebServer(const TWebServerSettings& settings, THostCache::TResolver resolver)
    : state(std::make_shared<TWebServerState>())
{
    state->Settings = settings;
    state->Pages = std::make_unique<TPageWorkQueue>(settings.Limits.PageQueue);
    state->Turns = std::make_unique<TWebTurns>(settings.Limits.WorkSlots, settings.Limits.WorkSlotsPerAddress,
                                               settings.Limits.TurnQueue);
    state->Bodies = std::make_unique<TBodyBudget>(
        TBodyBudgetLimits{settings.Limits.BodyMemoryBytes, settings.Limits.BodyMemoryPerAddressBytes,
                          settings.Limits.SmallBodyReserveBytes, settings.Limits.SmallBodyBytes});
    state->Hosts = resolver.NameOf ? std::make_unique<THostCache>(std::move(resolver)) : std::make_unique<THostCache>();
}

TWebServer::~TWebServer()
{
    Stop();
}

namespace {

// The connections the descriptors allow, and those the listener may hold (a lowered limit is
// written to the program log once: the server then refuses more than its settings say).
void ShareOutDescriptors(TWebServerState& state)
{
    const int configured = state.Settings.Limits.Connections;
    const TDescriptorShare share = ShareProcessDescriptors(configured, HeldConnections);
    state.HeldBound = share.Held;
    state.Settings.Limits.Connections = share.Connections;
    if (share.Connections < configured)
        LogProgramLine(QStringLiteral("Web server: %1 connections at most, as many as the process's limit of "
                                      "open files leaves room for")
                           .arg(share.Connections));
}

}  // namespace

bool TWebServer::Start(QString& error)
{
    MapLargeBlocksApart();
    ShareOutDescriptors(*state);
    state->ContentTypes.Load(state->Settings.MediaTypesFile);
    state->Root = std::make_unique<TWebRoot>(state->Settings.WebRoot, state->ContentTypes);
    bool isCgi = false;
    state->Root->FindIndexFileCached("/", isCgi);

    // Not blocking: the listener waits in poll, also for the time of a held connection.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = QStringLiteral("Failed to create a socket, Error #%1").arg(errno);
        return false;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(state->Settings.Port);
    address.sin_addr.s_addr = state->Settings.BindAddress;
    // A long queue: a crowd connecting faster than the listener takes them waits in it, where a
    // short one would drop the connects beyond it, and each would try again only a second later.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, SOMAXCONN) != 0) {
        const int code = errno;
        ::close(fd);
        error = QStringLiteral("Failed to bind the socket, error #%1 (%2).\n\nProbable reason is that another "
                               "daemon is already running on the same port (%3).")
                    .arg(code)
                    .arg(QString::fromLocal8Bit(std::strerror(code)))
                    .arg(state->Settings.Port);
        return false;
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    state->BoundPort = ntohs(address.sin_port);
    state->ListenFd = fd;
    listener = std::thread(RunListener, state);
    watchdog = std::thread(RunWatchdog, state);
    return true;
}

void TWebServer::BeginStop()
{
    if (!listener.joinable())
        return;
    {
        std::lock_guard guard(state->Lock);
        state->Stopping = true;
        state->PagesStop.request_stop();
        state->Changed.notify_all();
        state->ConnectionWaiting.notify_all();
        for (TConnectionSocket* socket : state->Connections)
            shutdown(socket->Fd, socket->Answering ? SHUT_RD : SHUT_RDWR);
    }
    state->Hosts->StopWaiting();
    shutdown(state->ListenFd, SHUT_RDWR);
    listener.join();
    ::close(state->ListenFd.exchange(-1));
    watchdog.join();
}

void TWebServer::Stop()
{
    BeginStop();
    std::unique_lock lock(state->Lock);
    state->Changed.wait_for(lock, std::chrono::milliseconds(StopWaitMs), [&] { return state->Live == 0; });
}

uint16_t TWebServer::Port() const
{
    return state->BoundPort;
}

int TWebServer::LiveConnections() const
{
    std::lock_guard guard(state->Lock);
    return state->Live;
}

int64_t TWebServer::HeldBodyBytes() const
{
    return state->Bodies->Held();
}

int TWebServer::WaitingTurns() const
{
    return state->Turns->Work.Waiting() + state->Turns->Scripts.Waiting();
}
