#pragma once

// Page work for the user-interface thread. Pages wait in a bounded queue and run in short slices
// of that thread's event loop (a slow page alone in its pass), so its timers and input get their
// turn between them; a page whose time ran out or whose client left before it started is dropped
// unbuilt. Turns go round the peer addresses that wait (the address served longest ago first),
// and a full queue takes a newcomer whose address has fewer pages waiting in place of the newest
// page of the address with the most, and the first page of an address with none waiting in any
// case (PlaceInFullQueue), so neither one address nor a crowd of them keeps the others' pages out.

#include "automation/web/WebPages.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using TPageWork = std::function<std::optional<TWebPageReply>()>;

class TPageWorkQueue {
public:
    enum class TOutcome {
        Built,      // the work ran; reply holds what it gave (nothing when it gave nothing or failed)
        Full,       // capacity pages were waiting already (or it gave its place to another
                    // address's page); the work was not built
        TimedOut,   // the deadline passed before the work ended (it is dropped if it had not started)
        ClientGone, // the client left while the work waited; it is dropped
    };

    explicit TPageWorkQueue(int capacity);
    ~TPageWorkQueue();
    TPageWorkQueue(const TPageWorkQueue&) = delete;
    TPageWorkQueue& operator=(const TPageWorkQueue&) = delete;

    // Runs work for the peer address in the user-interface thread (at once when called there or
    // when there is no application) and waits for it until deadline. clientGone is asked now and
    // then while the work waits for its turn. A work that throws is logged and gives nothing.
    TOutcome Run(const TPageWork& work, const QByteArray& address, std::chrono::steady_clock::time_point deadline,
                 const std::function<bool()>& clientGone, std::optional<TWebPageReply>& reply);
    // Pages waiting for their turn (not the one running).
    int Waiting() const;

private:
    struct TState;
    // Shared with the calls posted to the user-interface thread, which may run after the queue
    // is gone.
    std::shared_ptr<TState> state;
};
