#include "automation/messaging/MailSender.h"

#include "core/db/DatabaseUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <curl/curl.h>
#include <memory>
#include <poll.h>

namespace {

struct TCurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

constexpr int ReplyTimeoutMs = 120000;

bool BelowFolder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = QDir(folder).canonicalPath();
    const QString file = QFileInfo(path).canonicalFilePath();
    return !base.isEmpty() && file.startsWith(base + '/');
}

// Sees the server's replies during the connection set-up: whether the latest EHLO reply offers
// 8BITMIME. A 220 line (the greeting, the go-ahead of STARTTLS) precedes a new EHLO.
size_t NoteEightBitOffer(char* data, size_t size, size_t count, void* offered)
{
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed().toUpper();
    if (line.startsWith("220"))
        *static_cast<bool*>(offered) = false;
    else if (line == "250-8BITMIME" || line == "250 8BITMIME")
        *static_cast<bool*>(offered) = true;
    return size * count;
}

struct TConnection {
    std::unique_ptr<CURL, TCurlDeleter> curl;
    QByteArray url, user, password;
    bool eightBitOffered = false;
    char errorText[CURL_ERROR_SIZE] = {};
};

// libcurl greets, says EHLO, starts TLS where offered and logs in, then leaves the connection
// open: it cannot announce BODY=8BITMIME in its own MAIL FROM.
void PrepareConnection(TConnection& c, const TMailServer& server)
{
    CURL* curl = c.curl.get();
    c.url = "smtp://" + server.Host.trimmed().toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, c.url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    if (!server.Password.isEmpty()) {
        c.user = server.UserId.toUtf8();
        c.password = server.Password.toUtf8();
        curl_easy_setopt(curl, CURLOPT_USERNAME, c.user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, c.password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, NoteEightBitOffer);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &c.eightBitOffered);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, c.errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 300L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
}

bool ConnectFailure(CURLcode code)
{
    return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
           code == CURLE_OPERATION_TIMEDOUT || code == CURLE_URL_MALFORMAT;
}

// Envelope and data over the connection libcurl opened (through its TLS layer, if any).
class TSmtpDialogue {
public:
    explicit TSmtpDialogue(CURL* curl) : curl(curl)
    {
        curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
    }
    // Sends the line (CR LF appended) and reads the reply; true when its code begins with the
    // expected digit. Failure then holds the reply or the transport's error.
    bool Command(const QByteArray& line, char expected)
    {
        QByteArray reply;
        if (!Send(line + "\r\n") || !ReadReply(reply))
            return false;
        if (reply.startsWith(expected))
            return true;
        Failure = QString::fromUtf8(reply).trimmed();
        return false;
    }
    QString Failure;

private:
    bool Wait(bool writing)
    {
        pollfd fd{static_cast<int>(socket), static_cast<short>(writing ? POLLOUT : POLLIN), 0};
        if (::poll(&fd, 1, ReplyTimeoutMs) > 0)
            return true;
        Failure = QStringLiteral("no answer from the server");
        return false;
    }
    bool Send(const QByteArray& bytes)
    {
        for (qsizetype at = 0; at < bytes.size();) {
            size_t sent = 0;
            const CURLcode code = curl_easy_send(curl, bytes.constData() + at, size_t(bytes.size() - at), &sent);
            if (code == CURLE_AGAIN && Wait(true))
                continue;
            if (code != CURLE_OK)
                return Fail(code);
            at += qsizetype(sent);
        }
        return true;
    }
    // A reply ends with its line whose code is followed by a blank (the others have "-").
    bool ReadReply(QByteArray& reply)
    {
        for (;;) {
            const qsizetype end = pending.indexOf("\r\n");
            if (end >= 0) {
                const QByteArray line = pending.left(end + 2);
                pending.remove(0, end + 2);
                reply += line;
                if (line.size() < 6 || line[3] != '-')
                    return true;
                continue;
            }
            char buffer[4096];
            size_t received = 0;
            const CURLcode code = curl_easy_recv(curl, buffer, sizeof buffer, &received);
            if (code == CURLE_AGAIN && Wait(false))
                continue;
            if (code != CURLE_OK)
                return Fail(code);
            if (received == 0) {
                Failure = QStringLiteral("connection closed by the server");
                return false;
            }
            pending.append(buffer, qsizetype(received));
        }
    }
    bool Fail(CURLcode code)
    {
        if (Failure.isEmpty())
            Failure = QString::fromUtf8(curl_easy_strerror(code));
        return false;
    }

    CURL* curl;
    curl_socket_t socket = CURL_SOCKET_BAD;
    QByteArray pending;
};

// A line that begins with "." gets a second one; the server takes it away again.
QByteArray DotStuffed(const QByteArray& mail)
{
    QByteArray stuffed = mail;
    stuffed.replace("\r\n.", "\r\n..");
    return stuffed.startsWith('.') ? '.' + stuffed : stuffed;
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
        const QString named = ExtractTagValue(QStringLiteral("ATTACH"), text, true).trimmed();
        if (text == before)
            return attachments;
        // A bare name lies in the data folder, wherever the program was started from.
        const bool bare = QDir::isRelativePath(named) && !allowedFolders.isEmpty();
        // Scripts queue their text in upper case: the file is found whatever the case of its path.
        const QString file = ExistingPathIgnoringCase(bare ? QDir(allowedFolders.first()).filePath(named) : named);
        if (!QFileInfo(file).isFile()) {
            problems << QStringLiteral("SENDMAIL: Attachment %1 not found!").arg(named);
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
    TConnection connection;
    connection.curl.reset(initialised ? curl_easy_init() : nullptr);
    if (!connection.curl) {
        error = QStringLiteral("Error connecting to: %1 mail library not available").arg(server.Host);
        return false;
    }
    PrepareConnection(connection, server);
    const auto sendingError = [&](const QString& reason) {
        return QStringLiteral("Error sending message to: %1 %2").arg(message.Recipients.join(','), reason);
    };
    const CURLcode code = curl_easy_perform(connection.curl.get());
    if (code != CURLE_OK) {
        const QString reason = connection.errorText[0] ? QString::fromUtf8(connection.errorText)
                                                       : QString::fromUtf8(curl_easy_strerror(code));
        error = ConnectFailure(code) ? QStringLiteral("Error connecting to: %1 %2").arg(server.Host, reason)
                                     : sendingError(reason);
        return false;
    }
    const bool eightBit = connection.eightBitOffered;
    QByteArray mail;
    QString problem;
    const TMailStamp stamp{QDateTime::currentDateTime(), QUuid::createUuid().toString(QUuid::WithoutBraces)};
    if (!ComposeMail(server.Sender, message, eightBit, stamp, mail, problem)) {
        error = sendingError(problem);
        return false;
    }
    TSmtpDialogue smtp(connection.curl.get());
    bool sent = smtp.Command("MAIL FROM:" + EnvelopeAddress(server.Sender) + (eightBit ? " BODY=8BITMIME" : ""), '2');
    for (const QString& recipient : message.Recipients)
        sent = sent && smtp.Command("RCPT TO:" + EnvelopeAddress(recipient), '2');
    // The mail ends in CR LF, so the "." that ends the data stands on a line of its own.
    sent = sent && smtp.Command("DATA", '3') && smtp.Command(DotStuffed(mail) + '.', '2');
    if (!sent)
        error = sendingError(smtp.Failure);
    return sent;
}
