#include "automation/messaging/MailSender.h"

#include "core/db/DatabaseUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUuid>
#include <curl/curl.h>
#include <memory>

namespace {

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct TMimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
struct TSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool BelowFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = QDir(folder).canonicalPath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !base.isEmpty() && file.startsWith(base + '/');
}

// An address as SMTP wants it in MAIL FROM / RCPT TO: the part in angle brackets, if any.
QByteArray EnvelopeAddress(const QString& address)
{
    const int open = address.lastIndexOf('<');
    const int close = address.lastIndexOf('>');
    const QString bare = open >= 0 && close > open ? address.mid(open + 1, close - open - 1) : address;
    return '<' + bare.trimmed().toUtf8() + '>';
}

QByteArray EncodedHeaderWord(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() >= 32 && c.unicode() < 127;
    return ascii ? text.toUtf8() : "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

struct TTransfer {
    std::unique_ptr<CURL, TCurlDeleter> curl;
    std::unique_ptr<curl_mime, TMimeDeleter> mime;
    std::unique_ptr<curl_slist, TSlistDeleter> recipients;
    std::unique_ptr<curl_slist, TSlistDeleter> headers;
    QByteArray url, user, password, from;
    char errorText[CURL_ERROR_SIZE] = {};
};

void BuildMessage(TTransfer& t, const TMailServer& server, const TMailMessage& message)
{
    CURL* curl = t.curl.get();
    const QString host = server.Host.trimmed();
    t.url = "smtp://" + host.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, t.url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    if (!server.Password.isEmpty()) {
        t.user = server.UserId.toUtf8();
        t.password = server.Password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_USERNAME, t.user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, t.password.constData());
    }
    t.from = EnvelopeAddress(server.Sender);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, t.from.constData());
    curl_slist* to = nullptr;
    for (const QString& recipient : message.Recipients)
        to = curl_slist_append(to, EnvelopeAddress(recipient).constData());
    t.recipients.reset(to);
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, to);

    curl_slist* headers = nullptr;
    const QString date = QLocale::c().toString(QDateTime::currentDateTime(), "ddd, dd MMM yyyy HH:mm:ss t");
    headers = curl_slist_append(headers, ("Date: " + date.toUtf8()).constData());
    headers = curl_slist_append(headers, ("From: " + server.Sender.toUtf8()).constData());
    headers = curl_slist_append(headers, ("To: " + message.Recipients.join(", ").toUtf8()).constData());
    headers = curl_slist_append(headers, ("Subject: " + EncodedHeaderWord(message.Subject)).constData());
    headers = curl_slist_append(
        headers, ("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@vantor3>").constData());
    t.headers.reset(headers);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    t.mime.reset(curl_mime_init(curl));
    curl_mimepart* body = curl_mime_addpart(t.mime.get());
    const QByteArray text = message.Body.toUtf8();
    curl_mime_data(body, text.constData(), static_cast<size_t>(text.size()));
    curl_mime_type(body, "text/plain; charset=UTF-8");
    for (const QString& file : message.Attachments) {
        curl_mimepart* part = curl_mime_addpart(t.mime.get());
        curl_mime_filedata(part, QFile::encodeName(file).constData());
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, t.mime.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t.errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

bool ConnectFailure(CURLcode code)
{
    return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_OPERATION_TIMEDOUT || code == CURLE_URL_MALFORMAT;
}

}  // namespace

QStringList SplitRecipients(const QString& addresses)
{
    QStringList result;
    QString current;
    bool quoted = false;
    for (QChar c : addresses) {
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted) {
            result << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    result << current.trimmed();
    result.removeAll(QString());
    return result;
}

QStringList ExtractAttachments(QString& text, const QStringList& allowedFolders, QStringList& problems)
{
    QStringList attachments;
    for (;;) {
        const QString before = text;
        const QString file = ExtractTagValue(QStringLiteral("ATTACH"), text, true).trimmed();
        if (text == before)
            return attachments;
        if (!QFileInfo(file).isFile()) {
            problems << QStringLiteral("SENDMAIL: Attachment %1 not found!").arg(file);
            continue;
        }
        const bool allowed =
            std::any_of(allowedFolders.begin(), allowedFolders.end(), [&](const QString& f) { return BelowFolder(file, f); });
        if (!allowed) {
            problems << QStringLiteral("SENDMAIL: Attachment %1 refused: not below the data folder").arg(file);
            continue;
        }
        attachments << QFileInfo(file).absoluteFilePath();
    }
}

bool SendMailSmtp(const TMailServer& server, const TMailMessage& message, QString& error)
{
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    TTransfer transfer;
    transfer.curl.reset(initialised ? curl_easy_init() : nullptr);
    if (!transfer.curl) {
        error = QStringLiteral("Error connecting to: %1 mail library not available").arg(server.Host);
        return false;
    }
    BuildMessage(transfer, server, message);
    const CURLcode code = curl_easy_perform(transfer.curl.get());
    if (code == CURLE_OK)
        return true;
    const QString reason = transfer.errorText[0] ? QString::fromUtf8(transfer.errorText)
                                                 : QString::fromUtf8(curl_easy_strerror(code));
    error = ConnectFailure(code) ? QStringLiteral("Error connecting to: %1 %2").arg(server.Host, reason)
                                 : QStringLiteral("Error sending message to: %1 %2")
                                       .arg(message.Recipients.join(','), reason);
    return false;
}
