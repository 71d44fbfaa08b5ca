/*
 * Turns a message into the complete bytes of a MIME mail. ComposeMail appends the headers, the
 * text part and one base64 part per attachment to a single buffer, while the other functions each
 * return one encoded piece. Date and id come from the caller's stamp. EnvelopeAddress is not used
 * by ComposeMail: it serves the SMTP commands that carry the mail.
 */
#include "automation/messaging/MailText.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

namespace {

constexpr qsizetype MaxQuotedLine = 76;
// UTF-8 bytes per encoded word: 45 bytes are 60 base64 characters, 72 with "=?UTF-8?B?" "?=".
constexpr qsizetype MaxWordBytes = 45;

// True for an empty text. Tab, CR and LF fail the test, so a subject with a line break gets
// encoded instead of breaking the header.
bool IsPrintableAscii(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 32 && c.unicode() < 127; });
}

QStringList TextLines(const QString& text)
{
    // CR LF stands first in the pattern so that it counts as one break, not as two with an empty
    // line between.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak);
}

QByteArray QuotedPrintableLine(const QByteArray& line)
{
    QByteArray out;
    qsizetype width = 0;
    auto put = [&](const QByteArray& piece) {
        // One column stays free for the "=" of a soft break, so pieces fill at most 75. A piece
        // goes in whole, which keeps an escape such as "=C3" on one line.
        if (width + piece.size() > MaxQuotedLine - 1) {
            out += "=\r\n";
            width = 0;
        }
        out += piece;
        width += piece.size();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        const bool lastOfLine = i + 1 == line.size();
        // A blank or tab at the end of a line could be stripped on the way, so it is escaped: "a "
        // becomes "a=20". The escape "=" is itself written "=3D".
        const bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lastOfLine);
        put(literal ? QByteArray(1, char(c)) : '=' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper());
    }
    return out;
}

QByteArray Base64Lines(const QByteArray& data)
{
    // A full line of 76 characters holds 57 bytes; empty data gives no line at all.
    const QByteArray encoded = data.toBase64();
    QByteArray out;
    for (qsizetype at = 0; at < encoded.size(); at += MaxQuotedLine)
        out += encoded.mid(at, MaxQuotedLine) + "\r\n";
    return out;
}

// RFC 5322 date: "Mon, 01 Mar 2021 10:00:00 +0100".
QByteArray MailDate(const QDateTime& time)
{
    const int offset = time.offsetFromUtc() / 60;
    // The sign is written separately, so hours and minutes come from the magnitude: -90 minutes
    // gives 90, then 01 and 30, hence "-0130".
    const int magnitude = std::abs(offset);
    return QLocale::c().toString(time, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
           (offset < 0 ? '-' : '+') + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
           QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

// A file name parameter: quoted ASCII, or UTF-8 percent-encoded (RFC 2231) for any other name.
QByteArray FileNameParameter(const QString& name)
{
    // A quote or backslash would need escaping inside the quoted form, so such names are
    // percent-encoded too.
    if (IsPrintableAscii(name) && !name.contains('"') && !name.contains('\\'))
        return "filename=\"" + name.toLatin1() + '"';
    return "filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

} // namespace

QByteArray EncodedHeaderWord(const QString& text)
{
    if (IsPrintableAscii(text))
        return text.toLatin1();
    QList<QByteArray> words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair stays in one word.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        // The size is checked before a character is added, so none is cut and each word decodes on
        // its own. The empty text has already returned above, so no empty word arises.
        if (chunk.size() + character.size() > MaxWordBytes) {
            words << chunk;
            chunk.clear();
        }
        chunk += character;
        i += length;
    }
    words << chunk;
    for (QByteArray& word : words)
        word = "=?UTF-8?B?" + word.toBase64() + "?=";
    // The blank after CR LF marks a continued header line; readers drop it between two encoded
    // words.
    return words.join("\r\n ");
}

QByteArray EncodedAddress(const QString& address)
{
    const QString trimmed = address.trimmed();
    const qsizetype open = trimmed.lastIndexOf('<');
    if (open < 0 || !trimmed.endsWith('>'))
        return trimmed.toUtf8();
    QString name = trimmed.left(open).trimmed();
    if (IsPrintableAscii(name))
        return trimmed.toUtf8();
    // The quotes are only syntax; left inside the encoded word they would show as part of the
    // name.
    if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\\\""), QLatin1String("\""));
    return EncodedHeaderWord(name) + ' ' + trimmed.mid(open).toUtf8();
}

QByteArray EnvelopeAddress(const QString& address)
{
    const qsizetype open = address.lastIndexOf('<');
    const qsizetype close = address.lastIndexOf('>');
    // Without a well-formed pair of brackets the whole text is taken as the address.
    const QString bare = open >= 0 && close > open ? address.mid(open + 1, close - open - 1) : address;
    return '<' + bare.trimmed().toUtf8() + '>';
}

QByteArray QuotedPrintable(const QString& text)
{
    QList<QByteArray> lines;
    for (const QString& line : TextLines(text))
        lines << QuotedPrintableLine(line.toUtf8());
    return lines.join("\r\n");
}

// Earlier content of mail is replaced. On failure mail holds an unfinished message that must not
// be sent.
bool ComposeMail(const QString& sender, const TMailMessage& message, bool eightBit, const TMailStamp& stamp,
                 QByteArray& mail, QString& error)
{
    // The "=_" keeps the boundary out of the encoded parts: in quoted-printable an "=" is followed
    // by hex digits or a line end, and base64 has no "_".
    const QByteArray boundary = "=_vantor3_" + stamp.Id.toLatin1();
    QList<QByteArray> recipients;
    for (const QString& recipient : message.Recipients)
        recipients << EncodedAddress(recipient);
    mail = "Date: " + MailDate(stamp.Time) + "\r\n";
    mail += "From: " + EncodedAddress(sender) + "\r\n";
    mail += "To: " + recipients.join(", ") + "\r\n";
    mail += "Subject: " + EncodedHeaderWord(message.Subject) + "\r\n";
    mail += "Message-ID: <" + stamp.Id.toLatin1() + "@vantor3>\r\n";
    mail += "MIME-Version: 1.0\r\n";
    mail += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";

    mail += "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\n";
    if (eightBit)
        mail += "Content-Transfer-Encoding: 8bit\r\n\r\n" + TextLines(message.Body).join("\r\n").toUtf8() + "\r\n";
    else
        mail += "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + QuotedPrintable(message.Body) + "\r\n";

    for (const QString& path : message.Attachments) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            error = path + ": " + file.errorString();
            return false;
        }
        mail += "--" + boundary + "\r\nContent-Type: application/octet-stream\r\n";
        mail += "Content-Disposition: attachment; " + FileNameParameter(QFileInfo(path).fileName()) + "\r\n";
        mail += "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(file.readAll());
    }
    // The trailing "--" closes the last part; without it a reader would expect another.
    mail += "--" + boundary + "--\r\n";
    return true;
}
