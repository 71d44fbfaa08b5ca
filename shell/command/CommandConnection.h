#pragma once

// One peer's conversation with the command server: the chunks it sends are collected until a
// tagged request ("<NAME>" ... "</NAME>") is complete. Chunks carry no framing of their own: a
// request may arrive in pieces, and the probe "CHECK" may come between them.

#include <QByteArray>
#include <optional>

// A request buffer larger than this is refused and the connection closed.
constexpr qsizetype MaxCommandRequestBytes = 8 * 1024 * 1024;

struct TCommandRequest {
    QByteArray Name;  // EXECUTESCRIPTFILE, EXECUTESCRIPTCODE, IMPORT or RAWIMPORT
    QByteArray Body;  // the text between the request's tags
};

// What one chunk gave: a complete request, a reply due at once, or nothing yet.
struct TChunkOutcome {
    std::optional<TCommandRequest> Request;
    QByteArray Reply;
    bool Close = false;
};

class TCommandConnection {
public:
    TChunkOutcome Receive(const QByteArray& chunk);
    bool AwaitingRequest() const { return awaitingRequest; }
    // The name of the request whose rest is still to come; empty while none is begun.
    QByteArray BegunRequest() const { return awaitingRequest ? QByteArray() : requestName; }

private:
    QByteArray buffer;
    QByteArray requestName;
    bool awaitingRequest = true;
};

// The name of the first request ("EXECUTESCRIPTFILE", "EXECUTESCRIPTCODE", "IMPORT", "RAWIMPORT",
// in this order) whose opening tag chunk holds; none when it holds none.
std::optional<QByteArray> OpenedRequestName(const QByteArray& chunk);

// "<ERROR>" + text + "</ERROR>" and "<RESULT>" + text + "</RESULT>".
QByteArray CommandError(const QByteArray& text);
QByteArray CommandResult(const QByteArray& text);

// The text of the first name/"</name>" block at or after from; none when it is not complete.
std::optional<QByteArray> TaggedBlock(const QByteArray& text, const QByteArray& name, qsizetype from = 0);
