/*
 * A blocking HTTP client for tests, working on a raw loopback socket so that a test controls
 * exactly what is sent and when. Received bytes gather in pending, which the reading methods
 * share: bytes one call reads beyond its own reply serve the next. Each read is preceded by a poll
 * with a time limit, so a silent server makes a test fail rather than hang.
 */
#include "WebClient.h"

#include "tests/support/LoopbackConnect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Limits each single wait for bytes, not a whole reply; every arrival starts it anew.
constexpr int TimeoutMs = 30000;

}  // namespace

TWebClient::TWebClient(uint16_t port, uint32_t source) : fd(ConnectLoopback(port, source)) {}

TWebClient::~TWebClient()
{
    if (fd >= 0)
        ::close(fd);
}

void TWebClient::Send(const QByteArray& bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error, where SIGPIPE would end the test process.
        const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += n;
    }
}

bool TWebClient::Answered(int timeoutMs)
{
    // Also true when the server has closed the connection, since poll reports that too. Nothing is
    // read, and bytes already in pending do not count.
    pollfd watched{fd, POLLIN, 0};
    return poll(&watched, 1, timeoutMs) > 0;
}

QByteArray TWebClient::ReadToEnd(int timeoutMs)
{
    if (fd < 0)
        return {};
    char buffer[65536];
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        // A timeout gives an empty result, but what has arrived stays in pending.
        if (poll(&watched, 1, timeoutMs) <= 0)
            return {};
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return std::exchange(pending, {});
        pending.append(buffer, n);
    }
}

QByteArray TWebClient::ReadReply(bool headOnly)
{
    char buffer[65536];
    auto readMore = [&] {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, TimeoutMs) <= 0)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        pending.append(buffer, n);
        return true;
    };
    // One read may bring part of a header or several replies, so the search is over all of
    // pending. If the connection ends first, the incomplete bytes are returned.
    while (!pending.contains("\r\n\r\n"))
        if (!readMore())
            return std::exchange(pending, {});
    const qsizetype headerEnd = pending.indexOf("\r\n\r\n") + 4;
    const TParsedReply parsed = ParseReply(pending.left(headerEnd));
    if (!parsed.Headers.contains("content-length"))
        return pending + ReadToEnd();
    // A reply to HEAD may state a length but carries no body. With an 80-byte header and
    // Content-Length 5, total is 85, or 80 when headOnly is set.
    const qsizetype total = headerEnd + (headOnly ? 0 : parsed.Headers.value("content-length").toLongLong());
    while (pending.size() < total)
        if (!readMore())
            break;
    const QByteArray reply = pending.left(total);
    // Bytes past total belong to the next reply on this connection and stay for the next call.
    pending.remove(0, total);
    return reply;
}

bool TWebClient::ClosedByServer()
{
    char buffer[4096];
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        if (poll(&watched, 1, TimeoutMs) <= 0)
            return false;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        // A reset counts as closed, like an orderly end. Bytes that come before it are kept, as
        // the end shows only once they are read.
        if (n <= 0)
            return true;
        pending.append(buffer, n);
    }
}

QByteArray AskServer(uint16_t port, const QByteArray& request)
{
    TWebClient client(port);
    client.Send(request);
    // Returns the reply once the server closes, so the request has to lead to that; a connection
    // kept open runs into the timeout and gives nothing.
    return client.ReadToEnd();
}

TParsedReply ParseReply(const QByteArray& reply)
{
    TParsedReply parsed;
    const qsizetype headerEnd = reply.indexOf("\r\n\r\n");
    const QList<QByteArray> lines = reply.left(headerEnd).split('\n');
    parsed.StatusLine = lines.value(0).trimmed();
    // "HTTP/1.1 200 OK" gives 200; a line without a second word gives 0.
    parsed.Status = parsed.StatusLine.split(' ').value(1).toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Names are stored in lower case, so lookups must use it. Only the first colon splits,
        // which keeps those in a value such as a time, and trimming removes the carriage return
        // left by the split.
        parsed.Headers.insert(lines[i].left(colon).toLower(), lines[i].mid(colon + 1).trimmed());
    }
    parsed.Body = headerEnd < 0 ? QByteArray() : reply.mid(headerEnd + 4);
    return parsed;
}
