#pragma once

// The bytes of one outgoing mail: headers whose non-ASCII words are encoded words (RFC 2047),
// a text part sent as 8bit where the server takes 8-bit data and as quoted-printable elsewhere,
// and attachments in base64. Lines end in CR LF; dot-stuffing is the transport's job.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

struct TMailMessage {
    QStringList Recipients;
    QString Subject;
    QString Body;
    QStringList Attachments; // full paths
};

// What makes one mail unique: its Date header and the id of its Message-ID and MIME boundary.
struct TMailStamp {
    QDateTime Time;
    QString Id;
};

// Printable ASCII as it stands; anything else as UTF-8 encoded words, folded onto further lines
// so that no word is longer than the 75 characters a reader must accept.
QByteArray EncodedHeaderWord(const QString& text);
// "Name <address>" or "\"Name\" <address>" with a non-ASCII name as encoded words; every other
// address as it stands.
QByteArray EncodedAddress(const QString& address);
// The address as MAIL FROM and RCPT TO want it: the part in angle brackets, if any, in brackets.
QByteArray EnvelopeAddress(const QString& address);
// Text lines (any line break) as quoted-printable lines of at most 76 characters, CR LF between.
QByteArray QuotedPrintable(const QString& text);

// The whole mail; false with error naming an attachment that cannot be read.
bool ComposeMail(const QString& sender, const TMailMessage& message, bool eightBit, const TMailStamp& stamp,
                 QByteArray& mail, QString& error);
