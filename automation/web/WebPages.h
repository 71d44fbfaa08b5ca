#pragma once

// The pages the server builds itself (login, station tree, data, alarms, jobs) and the script
// pages are filled in by the libraries that own that state, through these slots. Until one is
// registered the server answers such paths as paths nothing serves.

#include <QByteArray>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <utility>

struct TWebTurns;

struct TWebPageRequest {
    QByteArray Method;
    QByteArray Path;   // decoded
    QByteArray Query;  // as received
    QByteArray Body;
    QByteArray RemoteAddress;
    // When the page's time runs out; a script page is stopped then.
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
    // Requested when the server stops: work that runs long ends then as at its deadline.
    std::stop_token Stop{};
};

struct TWebPageReply {
    TWebPageReply() = default;
    TWebPageReply(QByteArray contentType, QByteArray body)
        : ContentType(std::move(contentType)), Body(std::move(body))
    {
    }

    // The reply of a page whose time ran out before it was built (answered with 503).
    static TWebPageReply OutOfTime();
    // The reply of a page refused because too many wait for their turn (answered with 503).
    static TWebPageReply Busy();

    QByteArray ContentType = "text/html";
    QByteArray Body;
    bool TimedOut = false;
    bool Refused = false;
    // Above 0: the client may try again after so many seconds; the reply is sent with 503 and
    // "Retry-After", and its connection ends.
    int RetryAfterSeconds = 0;
    // Work that needs nothing of the user-interface thread (drawing and encoding a picture whose
    // data that thread chose, walking a period's values, running a script page): the connection
    // thread runs it once it has its turn, and its reply is sent in place of this one.
    std::function<std::optional<TWebPageReply>()> Outside;
    enum class TTurn {
        Work,   // one of the few slots that bound how many pictures and walks run at once
        Script, // the one turn of page scripts
    };
    TTurn OutsideTurn = TTurn::Work;
    // How far the work waits behind that of others for its turn (TFairTurns' yields: 0 not at all;
    // a login of an address that failed lately), and what is sent in its place when it finds no
    // turn soon, given the seconds its client should wait (0: not known; the busy reply when not
    // given).
    int OutsideYields = 0;
    std::function<TWebPageReply(int seconds)> OutsideLater;
};

class IWebPageService {
public:
    virtual ~IWebPageService() = default;
    // The built-in page of a path that no file or CGI program answered; nothing when no page has
    // that path.
    virtual std::optional<TWebPageReply> BuildPage(const TWebPageRequest& request) = 0;
    // The reply to a request that is answered in the connection's thread without a place in the
    // queue of the user-interface thread (the logins); its outside work still waits for its turn.
    // Nothing when its page is built as usual.
    virtual std::optional<TWebPageReply> AnswerAtOnce(const TWebPageRequest&) { return std::nullopt; }
};

class IWebScriptPageService {
public:
    virtual ~IWebScriptPageService() = default;
    // Runs the script page scriptFile (a full local path under the web root).
    virtual std::optional<TWebPageReply> RunScriptPage(const QByteArray& scriptFile,
                                                       const TWebPageRequest& request) = 0;
    // Stops the page scripts that run now (the server stops); they end as at their time-out.
    virtual void StopRunningPages() = 0;
};

// The value of a query parameter, found by its exact name among the "&"-separated pairs (at
// most 5000 characters, as received); empty when absent.
QByteArray QueryParameter(const QByteArray& query, const QByteArray& name);
// Every "%" with two hex digits after it becomes that byte; everything else stays.
QByteArray UrlDecodeValue(const QByteArray& text);
// UrlDecodeValue, then the first "," or "." becomes the system's decimal separator, so a number a
// browser sends with either reads (ymin, ymax).
QString UrlDecodeNumber(const QByteArray& text);

// The page as it is sent: a reply that leaves work outside the user-interface thread is replaced by
// that work's reply. Runs in the caller's thread once the request's address has its turn for the
// work; a turn not had by the request's deadline gives the time-out reply, a full queue of turns
// the busy reply (work that yields: its OutsideLater reply, when it finds no turn soon), and so
// does a wait given up because leave (asked now and then) said so: the client left, or the server
// stops. The work gives its turn up while it waits on something outside (TOutsideWait) and takes
// it back after.
std::optional<TWebPageReply> FinishWebPage(std::optional<TWebPageReply> page, const TWebPageRequest& request,
                                           TWebTurns& turns, const std::function<bool()>& leave = {});

// The header of every built-in page, picture and script page reply; "Connection: Keep-Alive" only
// when the connection stays open after it.
// retryAfterSeconds above 0 adds "Retry-After".
QByteArray BuildPageResponseHeader(int64_t length, const QByteArray& contentType, bool keepAlive,
                                   const QByteArray& statusLine = "200 OK", int retryAfterSeconds = 0);
