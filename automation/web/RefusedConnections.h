#pragma once

// Connections the listener refuses. Each gets its 503 and the server's side ends; it is closed
// once its client has ended its side, or after a while: closed with a request still arriving, it
// would be reset, and its client could lose the 503 or fail sending. The listener watches them
// beside its own socket.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

struct pollfd;

class TRefusedConnections {
public:
    using TTime = std::chrono::steady_clock::time_point;

    // bound: how many wait at once to be closed; beyond, one is closed at once.
    explicit TRefusedConnections(size_t bound);
    ~TRefusedConnections();
    TRefusedConnections(const TRefusedConnections&) = delete;
    TRefusedConnections& operator=(const TRefusedConnections&) = delete;

    // Answers fd with reply and ends the server's side; linger false closes it at once.
    void Refuse(int fd, const char* reply, size_t size, bool linger = true);
    size_t Count() const { return waiting.size(); }
    // Appends what to watch for them.
    void Watch(std::vector<pollfd>& watched) const;
    // Reads and drops what came (watched as Watch filled it from first on), and closes those whose
    // clients ended or whose time is over.
    void Serve(const std::vector<pollfd>& watched, size_t first, TTime now);
    // When the first of them is closed at the latest.
    std::optional<TTime> NextEnd() const;

private:
    const size_t bound;
    std::deque<std::pair<int, TTime>> waiting; // by the time each is closed at the latest
};
