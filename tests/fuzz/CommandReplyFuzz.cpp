// libFuzzer target for the command server's replies: whatever a peer sends, every reply holds its
// own closing tag once, at its end, and no other markup than its tags; the text in it reads back
// as the peer's text. The input's first byte picks a reply, the rest is split at NUL bytes into
// its texts; the whole input is also fed to a connection in chunks. Built with clang (target
// fuzz_command_replies); run e.g. `fuzz_command_replies -max_len=4096 corpus/ seeds/`.

#include "shell/command/CommandConnection.h"
#include "shell/command/CommandReplies.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The tags a reply may hold of its own; any other "<" or ">" is the peer's, unescaped.
const QByteArray ReplyTags[] = {"<RESULT>", "</RESULT>", "<ERROR>", "</ERROR>", "<CODE>", "</CODE>",
                                "<STATION>", "</STATION>", "<SENSOR>", "</SENSOR>"};

void Require(bool holds)
{
    if (!holds)
        std::abort();
}

QByteArray Unescaped(QByteArray text)
{
    return text.replace("&lt;", "<").replace("&gt;", ">").replace("&amp;", "&");
}

// The reply's text between its outer tags, after checking the reply is whole and alone.
QByteArray CheckedReply(const QByteArray& reply)
{
    const bool result = reply.startsWith("<RESULT>");
    Require(result || reply.startsWith("<ERROR>"));
    const QByteArray closing = result ? "</RESULT>" : "</ERROR>";
    Require(reply.indexOf(closing) == reply.size() - closing.size());
    QByteArray bare = reply;
    for (const QByteArray& tag : ReplyTags)
        bare.replace(tag, "");
    Require(!bare.contains('<') && !bare.contains('>'));
    const qsizetype start = result ? 8 : 7;
    return reply.mid(start, reply.size() - start - closing.size());
}

QByteArray Between(const QByteArray& text, const QByteArray& opening, const QByteArray& closing)
{
    const qsizetype start = text.indexOf(opening) + opening.size();
    return text.mid(start, text.indexOf(closing, start) - start);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray input(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const QList<QByteArray> fields = input.split('\0');
    QStringList texts;
    for (const QByteArray& field : fields)
        texts << WireText(field);
    switch (data[0] % 4) {
    case 0:
        Require(Unescaped(CheckedReply(ImportReply(texts.value(0), texts.mid(1)))) ==
                WireBytes(texts.join(QStringLiteral("\r\n"))));
        break;
    case 1: {
        const QByteArray inner =
            CheckedReply(RawImportErrorReply(texts.value(0), texts.value(1), texts.value(2)));
        Require(Unescaped(Between(inner, "<CODE>", "</CODE>")) == WireBytes(texts.value(0)));
        Require(Unescaped(Between(inner, "<STATION>", "</STATION>")) == WireBytes(texts.value(1)));
        Require(Unescaped(Between(inner, "<SENSOR>", "</SENSOR>")) == WireBytes(texts.value(2)));
        break;
    }
    case 2:
        Require(Unescaped(CheckedReply(ScriptMessagesReply(texts))) == WireBytes(texts.join(QStringLiteral("\r\n"))));
        break;
    default: {
        TCommandConnection connection;
        for (const QByteArray& chunk : fields)
            if (const QByteArray reply = connection.Receive(chunk).Reply; !reply.isEmpty())
                CheckedReply(reply);
        break;
    }
    }
    return 0;
}
