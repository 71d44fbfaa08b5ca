/*
 * Sorts silent sockets into those that spoke, those that left and those that waited too long,
 * peeking one byte so that the request stays unread for whoever serves it. A round goes Watch,
 * poll, then Serve, which pairs the poll results with the queue by position. Queued descriptors
 * are owned here and closed on destruction; one handed out belongs to the caller.
 */
#include "automation/web/QuietConnections.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class TSent { Bytes, Nothing, Ended };

TSent PeekSent(int fd)
{
    char byte = 0;
    const ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0)
        return TSent::Bytes;
    // An interrupted call counts as silence, so the connection stays; a result of 0 (the client
    // ended its side) or another error means Ended.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return TSent::Nothing;
    return TSent::Ended;
}

} // namespace

bool HasUnreadBytes(int fd)
{
    return PeekSent(fd) == TSent::Bytes;
}

TQuietConnections::TQuietConnections(std::chrono::milliseconds wait) : wait(wait) {}

TQuietConnections::~TQuietConnections()
{
    for (const TConnection& connection : waiting)
        ::close(connection.Fd);
}

void TQuietConnections::Add(const TConnection& connection)
{
    waiting.push_back(connection);
}

std::optional<TQuietConnections::TConnection> TQuietConnections::TakeOldest()
{
    if (waiting.empty())
        return std::nullopt;
    const TConnection oldest = waiting.front();
    waiting.pop_front();
    return oldest;
}

void TQuietConnections::Watch(std::vector<pollfd>& watched) const
{
    for (const TConnection& connection : waiting)
        watched.push_back({connection.Fd, POLLIN, 0});
}

TQuietConnections::TServed TQuietConnections::Serve(const std::vector<pollfd>& watched, size_t first, TTime now)
{
    TServed served;
    // Watched in the order they wait; those added since come after and are not watched yet.
    std::vector<bool> out(waiting.size(), false);
    // watched[first] belongs to waiting[0], watched[first + 1] to waiting[1], so nothing may be
    // taken out between Watch and Serve.
    for (size_t i = first, at = 0; i < watched.size() && at < waiting.size(); ++i, ++at) {
        if (watched[i].revents == 0)
            continue;
        switch (PeekSent(watched[i].fd)) {
        case TSent::Bytes: served.Heard.push_back(waiting[at]); break;
        case TSent::Ended: ::close(watched[i].fd); break;
        case TSent::Nothing: continue;
        }
        out[at] = true;
    }
    std::deque<TConnection> left;
    for (size_t at = 0; at < waiting.size(); ++at) {
        // Skipped before the time check, so a connection heard in its last moment is admitted, not
        // expired as well.
        if (out[at])
            continue;
        if (waiting[at].Since + wait <= now)
            served.Expired.push_back(waiting[at]);
        else
            left.push_back(waiting[at]);
    }
    waiting = std::move(left);
    return served;
}

std::optional<TQuietConnections::TTime> TQuietConnections::NextEnd() const
{
    if (waiting.empty())
        return std::nullopt;
    return waiting.front().Since + wait;
}

std::vector<TQuietConnections::TConnection> TQuietConnections::TakeAll()
{
    std::vector<TConnection> all(waiting.begin(), waiting.end());
    waiting.clear();
    return all;
}
