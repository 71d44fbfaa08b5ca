/*
 * Delays the answers of a server on loopback sockets. One thread accepts clients and gives each
 * its own thread and upstream connection, where requests pass on at once while answers queue until
 * their due time. The threads share the listener, the stop pipe and an atomic counter. Destruction
 * signals the pipe, joins the threads and only then closes the shared descriptors.
 */
#include "tests/pgserver/PgRelay.h"

#include "tests/pgserver/PgTestServer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdint>
#include <deque>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    return address;
}

// send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into a
// false result instead of a SIGPIPE that would end the process.
bool SendAll(int socket, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= size_t(sent);
    }
    return true;
}

// Without this, Nagle's algorithm could hold small pieces back and add waits beyond the configured
// delay.
void NoDelay(int socket)
{
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

} // namespace

TPgRelay::TPgRelay(const TPgTestServer& server, std::chrono::microseconds delay)
    : delay(delay), serverPort(server.Port)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return;
    stopRead = pipeEnds[0];
    stopWrite = pipeEnds[1];
    listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(server.RelayPort);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 16) != 0) {
        if (listener >= 0)
            close(listener);
        listener = -1;
        return;
    }
    // Started last, since Serve reads the listener and pipe set above; this-> is needed because
    // the parameter hides the member.
    this->server = std::thread([this] { Serve(); });
}

TPgRelay::~TPgRelay()
{
    // No thread reads this byte, so the pipe stays readable and one write wakes Serve and every
    // Forward.
    if (stopWrite >= 0)
        (void)write(stopWrite, "x", 1);
    if (server.joinable())
        server.join();
    if (listener >= 0)
        close(listener);
    if (stopRead >= 0)
        close(stopRead);
    if (stopWrite >= 0)
        close(stopWrite);
}

void TPgRelay::Serve()
{
    std::vector<std::thread> connections;
    for (;;) {
        pollfd waits[2] = {{listener, POLLIN, 0}, {stopRead, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0 || (waits[1].revents & POLLIN) != 0)
            break;
        const int client = accept(listener, nullptr, nullptr);
        if (client >= 0)
            connections.emplace_back([this, client] { Forward(client); });
    }
    // Forward uses this object, so the accept thread may end only after all connections have.
    for (std::thread& connection : connections)
        connection.join();
}

void TPgRelay::Forward(int client)
{
    const int upstream = socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = Loopback(serverPort);
    if (upstream < 0 || connect(upstream, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        if (upstream >= 0)
            close(upstream);
        return;
    }
    NoDelay(client);
    NoDelay(upstream);
    struct TPiece {
        TClock::time_point Due;
        std::vector<char> Bytes;
    };
    std::deque<TPiece> answersDue;
    char buffer[65536];
    for (bool open = true; open;) {
        timespec wait{};
        if (!answersDue.empty()) {
            // An overdue piece gives 0, as ppoll rejects a negative time; 1.5 ms left becomes {0,
            // 1500000}.
            const auto left = std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(answersDue.front().Due - TClock::now()).count());
            wait = {time_t(left / 1000000000), long(left % 1000000000)};
        }
        pollfd waits[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {stopRead, POLLIN, 0}};
        if (ppoll(waits, 3, answersDue.empty() ? nullptr : &wait, nullptr) < 0 || (waits[2].revents & POLLIN) != 0)
            break;
        if ((waits[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            open = got > 0 && SendAll(upstream, buffer, size_t(got));
            ++requests;
        }
        if (open && (waits[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            const ssize_t got = recv(upstream, buffer, sizeof buffer, 0);
            if (got > 0) {
                // The delay is the same for every piece, so the queue is in due order and checking
                // its front is enough.
                answersDue.push_back({TClock::now() + delay, std::vector<char>(buffer, buffer + got)});
            } else {
                open = false;
            }
        }
        // With a delay of 2 ms, pieces read at 0 and 0.1 ms leave at about 2 and 2.1 ms, not 2 and
        // 4.
        while (open && !answersDue.empty() && answersDue.front().Due <= TClock::now()) {
            open = SendAll(client, answersDue.front().Bytes.data(), answersDue.front().Bytes.size());
            answersDue.pop_front();
        }
    }
    for (const TPiece& piece : answersDue) // what the server said before it closed
        SendAll(client, piece.Bytes.data(), piece.Bytes.size());
    close(client);
    close(upstream);
}
