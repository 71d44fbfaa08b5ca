#pragma once

// Peer addresses told to come back later, and until when. A client that comes back sooner anyway
// (a guesser that loops) has its connections held by the listener until then, without a thread or
// a connection slot, and served only after: its loop costs the server next to nothing and slows to
// a request per wait.

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

class TPacedPeers {
public:
    using TTime = std::chrono::steady_clock::time_point;

    // addresses: how many are remembered at once; a newcomer to a full table takes the place of
    // the one whose wait ends first.
    explicit TPacedPeers(int addresses);
    // address (network order) is told to come back at until, not sooner.
    void Pace(uint32_t address, TTime until);
    // Until when address waits; nothing when it does not (any longer) at now.
    std::optional<TTime> Until(uint32_t address, TTime now);

private:
    const size_t bound;
    std::mutex lock;
    std::map<uint32_t, TTime> until;
};
