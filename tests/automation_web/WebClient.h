#pragma once

// A plain loopback socket client for the server tests.

#include <QByteArray>
#include <QMap>
#include <cstdint>

class TWebClient {
public:
    // From the loopback address source (network order), e.g. 127.0.0.2, so tests can be several peers.
    explicit TWebClient(uint16_t port, uint32_t source = 0);
    ~TWebClient();
    bool Connected() const { return fd >= 0; }
    void Send(const QByteArray& bytes);
    // One reply: the header up to its empty line and Content-Length bytes of body (everything
    // up to the end when there is no Content-Length).
    QByteArray ReadReply(bool headOnly = false);
    // Everything until the server closes; empty when it does not close within the time-out.
    QByteArray ReadToEnd(int timeoutMs = 30000);
    // Whether the server closed the connection (waits up to the time-out).
    bool ClosedByServer();
    // Whether the server sent something (or closed) within timeoutMs.
    bool Answered(int timeoutMs);

private:
    int fd = -1;
    QByteArray pending;
};

// One request on a new connection, read until the server closes it.
QByteArray AskServer(uint16_t port, const QByteArray& request);

struct TParsedReply {
    int Status = 0;
    QByteArray StatusLine;
    QMap<QByteArray, QByteArray> Headers;  // names in lower case
    QByteArray Body;
};
TParsedReply ParseReply(const QByteArray& reply);
