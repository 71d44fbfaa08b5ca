#pragma once

// The HTTP/1.0 server: a listener thread, one thread per connection, the idle watchdog and the
// orderly stop. Requests are answered from static files, CGI programs, script pages and the
// built-in pages (IWebPageService).

#include "automation/web/WebBase.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <thread>

struct TWebServerLimits {
    int64_t HeaderBytes = 64 * 1024;         // beyond: 431
    // The times of a request are counted from the moment its connection waits for it: from the
    // connection's start, or from the previous reply (where an idle connection just ends).
    int HeaderTimeoutMs = 10000;             // the request header; beyond: 408
    // How long a new connection waits for its peer's host name (within the header time); then
    // the dotted address stands in.
    int HostLookupMs = 500;
    int RequestTimeoutMs = 30000;            // header and body together; beyond: 408
    int BodyMinBytesPerSecond = 1024;        // over each window of the body; below: 408
    int BodyRateWindowMs = 5000;
    int64_t BodyBytes = 16 * 1024 * 1024;    // beyond: 413
    // The bytes of the request bodies in hand together, each held until its body has been handled;
    // beyond: 503. One peer address holds at most BodyMemoryPerAddressBytes of them, and
    // SmallBodyReserveBytes are kept for bodies announced at most SmallBodyBytes long.
    int64_t BodyMemoryBytes = 64 * 1024 * 1024;
    int64_t BodyMemoryPerAddressBytes = 16 * 1024 * 1024;
    int64_t SmallBodyReserveBytes = 4 * 1024 * 1024;
    int64_t SmallBodyBytes = 64 * 1024;
    int Connections = 256;                   // beyond: 503
    // At the limit a newcomer takes the slot of the connection that has waited longest for its
    // request header, once that wait is this long.
    int WaitingEvictMs = 1000;
    int ConnectionsPerAddress = 64;          // open connections of one peer address; beyond: 503
    int CgiTimeoutMs = 60000;                // beyond: the program is killed, 504
    int64_t CgiOutputBytes = 64 * 1024 * 1024;  // beyond: 500
    int PageTimeoutMs = 30000;               // built-in and script pages; beyond: 503
    int PageQueue = 32;                      // pages waiting for the user-interface thread; beyond: 503
    // Pictures drawn, periods walked and logins checked at once (0: one per processor, at least
    // 2), and how many of them one peer address holds (0: half of them, at least 1).
    int WorkSlots = 0;
    int WorkSlotsPerAddress = 0;
    // Pages waiting for a work slot or for the turn of page scripts (one runs at a time; one that
    // sleeps or waits for a peer or the desktop gives the turn up meanwhile); beyond: 503, unless
    // the newcomer's address has at least two fewer waiting than the address with the most, whose
    // newest waiter then gets the 503, or has none waiting (the same holds for PageQueue).
    int TurnQueue = 32;
    // A reply (or a block of a file) the client does not take within this time ends its connection.
    int ReplyTimeoutMs = 30000;
    // Failed logins of one peer address within LoginLockMs before its logins are refused for
    // LoginLockMs (the built-in login pages).
    int LoginFailures = 5;
    int LoginLockMs = 60000;
    int IdleCheckMs = 60000;                 // the watchdog's wake-up interval
    int IdleWakeUps = 5;                     // silent wake-ups before a connection is shut down
};

struct TWebServerSettings {
    QByteArray WebRoot;        // without trailing "/"
    uint16_t Port = 80;        // 0: any free port (tests)
    uint32_t BindAddress = 0;  // network byte order; 0: any local address
    TWebServerLimits Limits;
    QString MediaTypesFile = QStringLiteral("/etc/mime.types");
};

struct TWebServerState;

class TWebServer {
public:
    explicit TWebServer(const TWebServerSettings& settings);
    // With a resolver of its own for peer host names (tests).
    TWebServer(const TWebServerSettings& settings, THostCache::TResolver resolver);
    ~TWebServer();
    TWebServer(const TWebServer&) = delete;
    TWebServer& operator=(const TWebServer&) = delete;

    // Opens, binds and listens; false with the reason in error.
    bool Start(QString& error);
    // Closes the listener, shuts every connection down and tells the pages' long work to end
    // (period walks, waits for a turn, host-name lookups), without waiting for the connections:
    // LiveConnections tells when they have ended.
    void BeginStop();
    // BeginStop, then waits for the connections a bounded time; threads that outlive the wait
    // keep what they use alive until they end.
    void Stop();
    uint16_t Port() const;
    int LiveConnections() const;
    // The memory the request bodies in hand hold together.
    int64_t HeldBodyBytes() const;
    // Pages waiting for a work slot or for the turn of page scripts.
    int WaitingTurns() const;

private:
    std::shared_ptr<TWebServerState> state;
    std::thread listener;
    std::thread watchdog;
};
