#include "automation/web/RefusedConnections.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a refused client may go on sending before its connection is closed all the same.
constexpr auto LingerTime = std::chrono::seconds(2);
// Bytes read from one connection at a time, so one fast sender holds up nothing.
constexpr int DrainReads = 16;

// Reads what has come; false when the client ended its side or the connection failed.
bool Drain(int fd)
{
    char buffer[8192];
    for (int i = 0; i < DrainReads; ++i) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0)
            continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

} // namespace

TRefusedConnections::TRefusedConnections(size_t bound) : bound(bound) {}

TRefusedConnections::~TRefusedConnections()
{
    for (const auto& [fd, until] : waiting)
        ::close(fd);
}

void TRefusedConnections::Refuse(int fd, const char* reply, size_t size, bool linger)
{
    send(fd, reply, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    shutdown(fd, SHUT_WR);
    // What has come already is read in any case: a request unread at the close resets it.
    if (!Drain(fd) || !linger || waiting.size() >= bound) {
        ::close(fd);
        return;
    }
    waiting.emplace_back(fd, std::chrono::steady_clock::now() + LingerTime);
}

void TRefusedConnections::Watch(std::vector<pollfd>& watched) const
{
    for (const auto& [fd, until] : waiting)
        watched.push_back({fd, POLLIN, 0});
}

void TRefusedConnections::Serve(const std::vector<pollfd>& watched, size_t first, TTime now)
{
    // Watched in the order they wait; those refused since come after and are not watched yet.
    size_t at = 0;
    for (size_t i = first; i < watched.size() && at < waiting.size(); ++i, ++at) {
        if (watched[i].revents == 0 || Drain(watched[i].fd))
            continue;
        ::close(watched[i].fd);
        waiting[at].first = -1;
    }
    std::erase_if(waiting, [&](const auto& entry) {
        if (entry.first >= 0 && entry.second > now)
            return false;
        if (entry.first >= 0)
            ::close(entry.first);
        return true;
    });
}

std::optional<TRefusedConnections::TTime> TRefusedConnections::NextEnd() const
{
    if (waiting.empty())
        return std::nullopt;
    return waiting.front().second;
}
