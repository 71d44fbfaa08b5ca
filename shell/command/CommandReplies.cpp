/*
 * Builds replies in two steps: text is encoded to single bytes and escaped by PeerText, then
 * wrapped in tags by CommandError or CommandResult. Tags are added only after escaping, or they
 * would be escaped too.
 */
#include "shell/command/CommandReplies.h"

#include "shell/command/CommandConnection.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString LineBreak = QStringLiteral("\r\n");

} // namespace

QString WireText(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1252");
    // Latin-1 stands in where Qt offers no such codec; it differs in bytes 0x80 to 0x9F, so 0x80
    // is then no euro sign.
    return decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
}

QByteArray WireBytes(const QString& text)
{
    QStringEncoder encoder("windows-1252");
    return encoder.isValid() ? encoder.encode(text) : text.toLatin1();
}

QByteArray PeerText(const QByteArray& wire)
{
    QByteArray escaped;
    escaped.reserve(wire.size());
    // One pass over the input, so the "&" of an inserted escape is not escaped again.
    for (const char c : wire) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QByteArray PeerText(const QString& text)
{
    return PeerText(WireBytes(text));
}

QByteArray PeerError(const QString& text)
{
    return CommandError(PeerText(text));
}

QByteArray ImportReply(const QString& resultText, const QStringList& unreadLines)
{
    QString text = resultText;
    // The break precedes each line, so without unread lines the result text stays as it is.
    for (const QString& line : unreadLines)
        text += LineBreak + line;
    return CommandResult(PeerText(text));
}

QByteArray RawImportErrorReply(const QString& code, const QString& station, const QString& sensor)
{
    // Each value is escaped by itself, which leaves the inner tags readable as markup.
    return CommandError("<CODE>" + PeerText(code) + "</CODE><STATION>" + PeerText(station) + "</STATION><SENSOR>" +
                        PeerText(sensor) + "</SENSOR>");
}

QByteArray ScriptMessagesReply(const QStringList& messages)
{
    return PeerError(messages.join(LineBreak));
}
