#pragma once

// Connections accepted while every connection slot is taken, whose clients have sent nothing yet.
// The listener watches them, without a thread or a slot, until their first bytes come (then one
// that has sent nothing gives its slot to them), their clients leave, or their header time is
// over; so clients that connect and stay silent, however often they connect again, cannot keep
// the slots from one that sends its request.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

struct pollfd;

class TQuietConnections {
public:
    using TTime = std::chrono::steady_clock::time_point;
    struct TConnection {
        int Fd = -1;
        uint32_t Address = 0; // the peer's, network order
        TTime Since;          // accepted then
    };
    struct TServed {
        std::vector<TConnection> Heard;   // their clients sent bytes: to be admitted
        std::vector<TConnection> Expired; // their header time is over: to be refused
    };

    // wait: how long one is watched for its first bytes at most.
    explicit TQuietConnections(std::chrono::milliseconds wait);
    ~TQuietConnections();
    TQuietConnections(const TQuietConnections&) = delete;
    TQuietConnections& operator=(const TQuietConnections&) = delete;

    void Add(const TConnection& connection);
    size_t Count() const { return waiting.size(); }
    // The one watched longest, taken out: it gives way to a newcomer when there is no room.
    std::optional<TConnection> TakeOldest();
    // Appends what to watch for them.
    void Watch(std::vector<pollfd>& watched) const;
    // Takes out those whose clients sent bytes or whose time is over (watched as Watch filled it
    // from first on), and closes those whose clients left.
    TServed Serve(const std::vector<pollfd>& watched, size_t first, TTime now);
    // When the first of them is over at the latest.
    std::optional<TTime> NextEnd() const;
    // Takes out all of them (the server stops).
    std::vector<TConnection> TakeAll();

private:
    const std::chrono::milliseconds wait;
    std::deque<TConnection> waiting; // oldest first
};

// Whether a client has sent bytes on fd that are not read yet, without taking them.
bool HasUnreadBytes(int fd);
