#pragma once

// Sends one e-mail by SMTP: STARTTLS where the server offers it, login when a password is set,
// attachments named by ATTACH tag blocks in the text. The mail goes as 8-bit data, announced in
// MAIL FROM, where the server's EHLO offers 8BITMIME, and as quoted-printable text elsewhere.

#include "automation/messaging/MailText.h"

#include <QString>
#include <QStringList>

struct TMailServer {
    QString Host;      // "host" or "host:port" (port 25 by default)
    QString UserId;
    QString Password;  // empty: no authentication
    QString Sender;
};

// The recipients of an address text: split at commas that are not inside double quotes.
QStringList SplitRecipients(const QString& addresses);

// Takes the ATTACH tag blocks out of text. Each named file that exists and lies below one of
// allowedFolders becomes an attachment; the others are named in problems ("SENDMAIL: Attachment
// ... not found!" for a missing file) and left out.
QStringList ExtractAttachments(QString& text, const QStringList& allowedFolders, QStringList& problems);

// Connects, sends and disconnects. False with error holding the alarm-list text ("Error
// connecting to: ..." or "Error sending message to: ...").
bool SendMailSmtp(const TMailServer& server, const TMailMessage& message, QString& error);
