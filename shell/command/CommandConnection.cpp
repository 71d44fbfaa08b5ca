/*
 * Gathers a peer's chunks in one buffer and cuts tagged requests out of it. Receive alternates
 * between two states: awaiting an opening tag, which fixes requestName, and awaiting that name's
 * closing tag, which yields the body and returns to the first state.
 */
#include "shell/command/CommandConnection.h"

#include "shell/command/CommandReplies.h"

#include <array>

namespace {

const std::array<QByteArray, 4> RequestNames = {"EXECUTESCRIPTFILE", "EXECUTESCRIPTCODE", "IMPORT", "RAWIMPORT"};

QByteArray OpeningTag(const QByteArray& name)
{
    return '<' + name + '>';
}

QByteArray ClosingTag(const QByteArray& name)
{
    return "</" + name + '>';
}

// The name an unknown request opens with: the text between the first "<" and the first ">",
// empty when there is no such pair in that order.
QByteArray UnknownRequestName(const QByteArray& buffer)
{
    const qsizetype open = buffer.indexOf('<');
    const qsizetype close = buffer.indexOf('>');
    // A missing ">" gives -1 and is caught here too; in "a>b<c>" the first ">" at 1 precedes the
    // "<" at 3, so the name is empty.
    if (open < 0 || close < open)
        return {};
    return buffer.mid(open + 1, close - open - 1);
}

}  // namespace

std::optional<QByteArray> OpenedRequestName(const QByteArray& chunk)
{
    // The "<" in the tag keeps IMPORT from being found inside RAWIMPORT.
    for (const QByteArray& name : RequestNames)
        if (chunk.contains(OpeningTag(name)))
            return name;
    return std::nullopt;
}

QByteArray CommandError(const QByteArray& text)
{
    return "<ERROR>" + text + "</ERROR>";
}

QByteArray CommandResult(const QByteArray& text)
{
    return "<RESULT>" + text + "</RESULT>";
}

std::optional<QByteArray> TaggedBlock(const QByteArray& text, const QByteArray& name, qsizetype from)
{
    const QByteArray opening = OpeningTag(name);
    const qsizetype open = text.indexOf(opening, from);
    if (open < 0)
        return std::nullopt;
    // For a DATA block at 0 the opening tag takes 6 bytes, so the body starts at 6; searching from
    // there passes over any earlier closing tag.
    const qsizetype start = open + opening.size();
    const qsizetype close = text.indexOf(ClosingTag(name), start);
    if (close < 0)
        return std::nullopt;
    return text.mid(start, close - start);
}

TChunkOutcome TCommandConnection::Receive(const QByteArray& chunk)
{
    TChunkOutcome outcome;
    if (chunk == "CHECK")
        return outcome;
    buffer += chunk;
    // Tested before parsing, so even a complete request is refused once the buffer exceeds 8388608
    // bytes; exactly that many still pass.
    if (buffer.size() > MaxCommandRequestBytes) {
        buffer.clear();
        outcome.Reply = CommandError("Request too large");
        outcome.Close = true;
        return outcome;
    }
    if (awaitingRequest) {
        const std::optional<QByteArray> opened = OpenedRequestName(chunk);
        if (!opened) {
            outcome.Reply = CommandError("Unknown command: " + PeerText(UnknownRequestName(buffer)));
            // Emptied, so that a later request is not searched for among the refused text.
            buffer.clear();
            return outcome;
        }
        requestName = *opened;
        awaitingRequest = false;
    }
    // The whole buffer is searched, since the closing tag may be split between chunks.
    std::optional<QByteArray> body = TaggedBlock(buffer, requestName);
    if (!body)
        return outcome;
    outcome.Request = TCommandRequest{requestName, *body};
    // Bytes behind the closing tag go as well, so the next request starts from an empty buffer.
    buffer.clear();
    awaitingRequest = true;
    return outcome;
}
