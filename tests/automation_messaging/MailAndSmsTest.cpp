#include "automation/messaging/MailSender.h"
#include "automation/messaging/SmsSender.h"
#include "automation/messaging/MessageQueue.h"
#include "core/base/ProgramOptionsLock.h"
#include "platform/port/Vport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Listening on port 0 lets the system pick a free port. The probe closes on return, so the number
// can then be bound by TSmtpSink or used as an address where nobody listens.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A local SMTP server that stores what it receives in a mail folder.
class TSmtpSink {
public:
    explicit TSmtpSink(const QString& mailDir) : port(FreePort())
    {
        // The option -n keeps aiosmtpd from switching to the user nobody, which would need root
        // rights. The Mailbox handler writes each mail as a file below the given folder.
        server.start("/usr/bin/python3", {"-m", "aiosmtpd", "-n", "-l", QStringLiteral("127.0.0.1:%1").arg(port), "-c",
                                           "aiosmtpd.handlers.Mailbox", mailDir + "/box"});
        // The server needs time to start, so the constructor tries to connect up to 100 times with
        // pauses of 50 ms. It reports nothing if that fails; the test has to check listening()
        // itself.
        for (int i = 0; i < 100 && !listening(); ++i)
            QThread::msleep(50);
    }
    ~TSmtpSink()
    {
        server.kill();
        // Waits for the process to end, so that it is gone before the QProcess is destroyed.
        server.waitForFinished();
    }
    bool listening() const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
        return socket.waitForConnected(100);
    }
    int port;
    QProcess server;
};

// Returns the first file found in any subfolder, so the folder should hold a single mail. The
// result is empty if nothing was stored.
QByteArray ReceivedMail(const QString& mailDir)
{
    QDirIterator it(mailDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

// An SMTP peer on a loopback socket that plays one dialogue, offering 8BITMIME or not and
// answering RCPT TO as told, and keeps the commands and the data it was sent.
class TScriptedSmtpPeer {
public:
    // The socket listens before the thread starts, so a client may connect as soon as the
    // constructor returns, even if Serve has not reached accept yet. The port is left at 0 for
    // bind, and getsockname then tells which one the system chose.
    explicit TScriptedSmtpPeer(bool offerEightBit, QByteArray recipientReply = "250 ok")
        : offerEightBit(offerEightBit), recipientReply(std::move(recipientReply))
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        peer = std::thread([this] { Serve(); });
    }
    ~TScriptedSmtpPeer()
    {
        // The thread uses the listener, so it has to end before the socket is closed.
        Finish();
        ::close(listener);
    }
    // Waits until the client has gone (or the peer gave up after its time-out).
    void Finish()
    {
        // A test may call Finish itself and the destructor calls it again; the second call finds
        // nothing to join.
        if (peer.joinable())
            peer.join();
    }
    int port = 0;
    // Filled by the peer's thread without a lock, like data below, so read both only after Finish
    // has returned.
    QList<QByteArray> commands;
    QByteArray data;

private:
    void Serve()
    {
        // Without this limit of 30 seconds a client that never connects would leave the thread in
        // accept, and Finish would wait for ever.
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 30000) <= 0)
            return;
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection < 0)
            return;
        timeval timeout{30, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        auto reply = [&](const QByteArray& text) { ::send(connection, text.constData(), size_t(text.size()), 0); };
        reply("220 peer ready\r\n");
        QByteArray received;
        bool inData = false;
        for (;;) {
            // A command ends at a line break, the message at a line with a single point. Bytes are
            // collected until the end mark is there, so it does not matter how the client's data
            // is split into packets.
            const qsizetype end = received.indexOf(inData ? "\r\n.\r\n" : "\r\n");
            if (end < 0) {
                char buffer[4096];
                const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                // 0 means the client closed the connection, a negative value an error or the
                // 30-second time-out. Both end the dialogue; QUIT alone does not.
                if (n <= 0)
                    break;
                received.append(buffer, n);
                continue;
            }
            const QByteArray line = received.left(end);
            // Removes the line and its end mark, five bytes for the message and two for a command.
            // Whatever follows stays in the buffer for the next pass.
            received.remove(0, end + (inData ? 5 : 2));
            if (inData) {
                // The first line break of the end mark belongs to the last text line, so it is put
                // back. Doubled points are kept as they were sent.
                data = line + "\r\n";
                inData = false;
                reply("250 queued\r\n");
                continue;
            }
            commands << line;
            // In a reply of several lines "250-" announces another line and "250 " marks the last,
            // so SIZE has to come last with or without 8BITMIME.
            if (line.startsWith("EHLO"))
                reply(offerEightBit ? "250-peer\r\n250-8BITMIME\r\n250 SIZE 100000\r\n" : "250-peer\r\n250 SIZE 100000\r\n");
            else if (line == "DATA")
                inData = true, reply("354 go on\r\n");
            else if (line == "QUIT")
                reply("221 bye\r\n");
            else if (line.startsWith("RCPT"))
                reply(recipientReply + "\r\n");
            else
                reply("250 ok\r\n");
        }
        ::close(connection);
    }

    bool offerEightBit;
    QByteArray recipientReply;
    int listener = -1;
    std::thread peer;
};

}  // namespace

TEST(MailSender, RecipientsAndAttachmentTags)
{
    // The comma inside the quoted name does not separate recipients, and blanks around an entry
    // are cut.
    EXPECT_EQ(SplitRecipients(R"(a@x.org, "Doe, J" <j@x.org>,b@x.org)"),
              (QStringList{"a@x.org", R"("Doe, J" <j@x.org>)", "b@x.org"}));

    QTemporaryDir data, outside;
    QFile(data.filePath("report.txt")).open(QIODevice::WriteOnly);
    QFile(outside.filePath("secret.txt")).open(QIODevice::WriteOnly);
    // One file in the permitted folder, one that does not exist, and one that exists but lies
    // outside. Only the first is attached; each of the others adds a problem, and all three tags
    // vanish from the text.
    QString text = QStringLiteral("Level exceeded<ATTACH>%1</ATTACH><ATTACH>%2</ATTACH><ATTACH>%3</ATTACH>")
                       .arg(data.filePath("report.txt"), data.filePath("gone.txt"), outside.filePath("secret.txt"));
    QStringList problems;
    const QStringList attachments = ExtractAttachments(text, {data.path()}, problems);
    EXPECT_EQ(text, "Level exceeded");
    EXPECT_EQ(attachments, QStringList{data.filePath("report.txt")});
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[0], "SENDMAIL: Attachment " + data.filePath("gone.txt") + " not found!");
    EXPECT_TRUE(problems[1].contains("secret.txt"));
}

// A script's message text is queued in upper case, the attachment's path with it; the file is
// still found and attached.
TEST(MailSender, AnAttachmentNamedInUpperCaseByAScriptIsFound)
{
    QTemporaryDir data;
    QDir().mkpath(data.filePath("ws"));
    QFile(data.filePath("ws/att1.txt")).open(QIODevice::WriteOnly);
    // The whole path is in upper case, the temporary folder's part included, while the names on
    // disk keep their case. The result must be the path as it is on disk.
    QString text = QStringLiteral("LEVEL<ATTACH>%1</ATTACH>").arg(data.filePath("ws/att1.txt").toUpper());
    QStringList problems;
    EXPECT_EQ(ExtractAttachments(text, {data.path()}, problems), QStringList{data.filePath("ws/att1.txt")});
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

TEST(MailSender, AnAttachmentNamedWithoutAFolderIsFoundInTheDataFolder)
{
    QTemporaryDir data;
    QFile(data.filePath("report.txt")).open(QIODevice::WriteOnly);
    // A bare name is looked up in the folder passed to ExtractAttachments, again regardless of
    // case. The problem text repeats the name as it was written in the tag.
    QString text = QStringLiteral("LEVEL HIGH<ATTACH>REPORT.TXT</ATTACH><ATTACH>GONE.TXT</ATTACH>");
    QStringList problems;
    EXPECT_EQ(ExtractAttachments(text, {data.path()}, problems), QStringList{data.filePath("report.txt")});
    EXPECT_EQ(problems, QStringList{"SENDMAIL: Attachment GONE.TXT not found!"});
}

TEST(MailSender, SendsToALocalServerAndReportsARefusedConnection)
{
    if (!QFile::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no Python for the local SMTP server";
    QTemporaryDir mailDir, data;
    TSmtpSink sink(mailDir.path());
    ASSERT_TRUE(sink.listening());
    QFile attachment(data.filePath("values.csv"));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("1;2;3\n");
    // Closing writes the buffered bytes to disk, where the mailer reads them.
    attachment.close();

    const TMailServer server{QStringLiteral("127.0.0.1:%1").arg(sink.port), {}, {}, "v3@example.org"};
    TMailMessage message{{"a@example.org", "b@example.org"}, "Alarm Gauge 3", "Level 2 exceeded", {attachment.fileName()}};
    QString error;
    ASSERT_TRUE(SendMailSmtp(server, message, error)) << error.toStdString();
    const QByteArray mail = ReceivedMail(mailDir.path());
    EXPECT_TRUE(mail.contains("Subject: Alarm Gauge 3"));
    EXPECT_TRUE(mail.contains("To: a@example.org, b@example.org"));
    EXPECT_TRUE(mail.contains("Level 2 exceeded"));
    EXPECT_TRUE(mail.contains("values.csv"));

    // Nobody listens on this fresh port, so the connection is refused and the error must name the
    // address that was tried.
    const TMailServer closed{QStringLiteral("127.0.0.1:%1").arg(FreePort()), {}, {}, "v3@example.org"};
    EXPECT_FALSE(SendMailSmtp(closed, message, error));
    EXPECT_TRUE(error.startsWith("Error connecting to: 127.0.0.1")) << error.toStdString();
}

TEST(MailText, NonAsciiDisplayNamesAndSubjectsBecomeEncodedWords)
{
    // Plain ASCII passes unchanged. Otherwise only the display name is encoded and the address in
    // angle brackets stays readable; quotes around a name are dropped before encoding.
    const struct {
        QString address;
        QByteArray header;
    } cases[] = {
        {"a@example.org", "a@example.org"},
        {"Gauge Team <g@example.org>", "Gauge Team <g@example.org>"},
        {"Jörg Müller <jm@example.org>", "=?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <jm@example.org>"},
        {R"("Müller, Jörg" <jm@example.org>)", "=?UTF-8?B?TcO8bGxlciwgSsO2cmc=?= <jm@example.org>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodedAddress(c.address), c.header) << c.address.toStdString();

    // A long text is folded into words of at most 75 characters, no character cut in two.
    const QString subject = QString(40, QChar(0x00FC)); // 80 bytes of UTF-8
    const QByteArray encoded = EncodedHeaderWord(subject);
    // A word has 12 characters of frame, which leaves 63 for Base64. Only 60 of these can be used
    // in groups of four, that is 45 bytes, so the 80 bytes of the subject need two words.
    const QList<QByteArray> words = encoded.split('\n');
    ASSERT_EQ(words.size(), 2);
    for (const QByteArray& word : words)
        EXPECT_LE(word.trimmed().size(), 75);
    QString decoded;
    // Strips the ten characters of "=?UTF-8?B?" and the closing "?=". Each word is decoded by
    // itself, so a character cut in two would show up as a wrong one.
    for (const QByteArray& word : words)
        decoded += QString::fromUtf8(QByteArray::fromBase64(word.trimmed().mid(10).chopped(2)));
    EXPECT_EQ(decoded, subject);
    EXPECT_EQ(EncodedHeaderWord("Alarm Gauge 3"), "Alarm Gauge 3");
}

TEST(MailText, QuotedPrintableKeepsLinesShortAndMarksWhatIsNotPlainText)
{
    // Line breaks become CRLF, and "=" as well as a blank or tab at the end of a line are escaped.
    // A line holds 75 characters plus the "=" that continues it. After 74 letters the first escape
    // of "ü" no longer fits, so both of its bytes move to the next line. A leading point is not
    // doubled at this stage.
    const struct {
        QString text;
        QByteArray encoded;
    } cases[] = {
        {"Level 2 exceeded", "Level 2 exceeded"},
        {"Pegel über 2 m\nx=1 ", "Pegel =C3=BCber 2 m\r\nx=3D1=20"},
        {"tab\t\r\n.dot", "tab=09\r\n.dot"},
        {QString(80, 'a'), QByteArray(75, 'a') + "=\r\n" + QByteArray(5, 'a')},
        {QString(74, 'a') + "ü", QByteArray(74, 'a') + "=\r\n=C3=BC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuotedPrintable(c.text), c.encoded) << c.text.toStdString();
}

TEST(MailText, ComposedMailGolden)
{
    QTemporaryDir data;
    QFile attachment(data.filePath("werte ä.csv"));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("1;2;3\n");
    attachment.close();
    const TMailMessage message{{"Jörg <j@example.org>", "b@example.org"}, "Pegel über", "Stufe 2\nüberschritten",
                               {attachment.fileName()}};
    // Time, zone and id are fixed, which makes the date, the message id and the boundary built
    // from "id1" predictable. The offset of 3600 seconds appears as +0100.
    const TMailStamp stamp{QDateTime(QDate(2021, 3, 12), QTime(10, 0), QTimeZone(3600)), "id1"};
    // Shared by both variants below, which differ only in the transfer encoding of the text part.
    const QByteArray head = "Date: Fri, 12 Mar 2021 10:00:00 +0100\r\n"
                            "From: =?UTF-8?B?U3RhdGlvbiBTw7xk?= <v3@example.org>\r\n"
                            "To: =?UTF-8?B?SsO2cmc=?= <j@example.org>, b@example.org\r\n"
                            "Subject: =?UTF-8?B?UGVnZWwgw7xiZXI=?=\r\n"
                            "Message-ID: <id1@vantor3>\r\n"
                            "MIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=\"=_vantor3_id1\"\r\n\r\n"
                            "--=_vantor3_id1\r\n"
                            "Content-Type: text/plain; charset=UTF-8\r\n";
    // The attachment is Base64 in either variant: "MTsyOzMK" is "1;2;3" with its line break. Its
    // name is percent-encoded as UTF-8, so the blank becomes %20 and "ä" becomes %C3%A4.
    const QByteArray tail = "--=_vantor3_id1\r\n"
                            "Content-Type: application/octet-stream\r\n"
                            "Content-Disposition: attachment; filename*=UTF-8''werte%20%C3%A4.csv\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n"
                            "MTsyOzMK\r\n"
                            "--=_vantor3_id1--\r\n";
    QByteArray mail;
    QString error;
    // The third argument says whether eight-bit text may be sent: false gives quoted-printable,
    // true leaves the UTF-8 bytes as they are. The single line feed becomes CRLF in both.
    ASSERT_TRUE(ComposeMail("Station Süd <v3@example.org>", message, false, stamp, mail, error));
    EXPECT_EQ(mail, head + "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                           "Stufe 2\r\n=C3=BCberschritten\r\n" + tail);
    ASSERT_TRUE(ComposeMail("Station Süd <v3@example.org>", message, true, stamp, mail, error));
    EXPECT_EQ(mail, head + "Content-Transfer-Encoding: 8bit\r\n\r\n"
                           "Stufe 2\r\n" + QByteArray("überschritten") + "\r\n" + tail);

    // The attachment is read while the mail is composed, so a file that has gone by then makes
    // composing fail, with its path at the start of the error.
    ASSERT_TRUE(QFile::remove(attachment.fileName()));
    EXPECT_FALSE(ComposeMail("v3@example.org", message, true, stamp, mail, error));
    EXPECT_TRUE(error.startsWith(attachment.fileName()));
}

TEST(MailSender, AnnouncesEightBitOnlyWhereTheServerOffersIt)
{
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "offered" : "not offered");
        TScriptedSmtpPeer peer(offered);
        const TMailServer server{QStringLiteral("127.0.0.1:%1").arg(peer.port), {}, {}, "Süd <v3@example.org>"};
        const TMailMessage message{{"Jörg <j@example.org>"}, "Pegel", "über\n.Punkt", {}};
        QString error;
        ASSERT_TRUE(SendMailSmtp(server, message, error)) << error.toStdString();
        // Joins the peer's thread, after which its commands and data may be read.
        peer.Finish();
        // Has to be fatal, because the checks below index up to commands[3].
        ASSERT_GE(peer.commands.size(), 4);
        EXPECT_TRUE(peer.commands[0].startsWith("EHLO"));
        // The envelope carries the bare address without the display name, and BODY=8BITMIME is
        // added only after the server has offered it.
        EXPECT_EQ(peer.commands[1], offered ? "MAIL FROM:<v3@example.org> BODY=8BITMIME" : "MAIL FROM:<v3@example.org>");
        EXPECT_EQ(peer.commands[2], "RCPT TO:<j@example.org>");
        EXPECT_EQ(peer.commands[3], "DATA");
        EXPECT_TRUE(peer.data.contains("From: =?UTF-8?B?U8O8ZA==?= <v3@example.org>\r\n"));
        EXPECT_TRUE(peer.data.contains("To: =?UTF-8?B?SsO2cmc=?= <j@example.org>\r\n"));
        // A line that begins with a point arrives doubled: the peer above does not unstuff.
        EXPECT_TRUE(peer.data.contains(offered ? QByteArray("8bit\r\n\r\n\xC3\xBC" "ber\r\n..Punkt\r\n")
                                               : QByteArray("quoted-printable\r\n\r\n=C3=BCber\r\n..Punkt\r\n")))
            << peer.data.toStdString();
    }
}

TEST(MailSender, ARefusedRecipientIsAFailureWithTheServersReply)
{
    // The peer refuses RCPT TO, so the client has to stop before DATA and hand back the recipient
    // together with the server's reply.
    TScriptedSmtpPeer peer(true, "550 no such mailbox");
    const TMailServer server{QStringLiteral("127.0.0.1:%1").arg(peer.port), {}, {}, "v3@example.org"};
    QString error;
    EXPECT_FALSE(SendMailSmtp(server, {{"x@example.org"}, "Pegel", "Stufe 2", {}}, error));
    EXPECT_EQ(error, "Error sending message to: x@example.org 550 no such mailbox");
    peer.Finish();
    EXPECT_FALSE(peer.commands.contains("DATA"));
}

TEST(SmsSender, GsmAlphabet)
{
    EXPECT_EQ(GsmCharacter('A'), 'A');
    // GSM codes differ from ASCII for some characters: "$" is 2 and "@" is 0. A converted text can
    // therefore contain zero bytes and must be handled with its length.
    EXPECT_EQ(GsmCharacter('$'), 2);
    EXPECT_EQ(GsmCharacter('@'), 0);
    EXPECT_EQ(GsmCharacter(0xFC), 126);  // ü
    // Characters without a code of their own in the basic table, such as "[", are sent as a blank.
    EXPECT_EQ(GsmCharacter('['), ' ');
    EXPECT_EQ(GsmCharacter(0x80), ' ');
    // Longer text is cut to 160 characters, the length of one SMS.
    EXPECT_EQ(GsmText(QString(200, 'x')).size(), 160);
    // The literal is split because "b" and "e" are hex digits and would otherwise be read as part
    // of the escape \x7e.
    EXPECT_EQ(GsmText(QStringLiteral("Pegel über 2 m")), QByteArray("Pegel \x7e" "ber 2 m"));
}

namespace {

// A GSM modem on the far side of a pseudo-terminal: it records what it is sent and answers
// "OK" after the message's Ctrl-Z unless told to stay silent.
class TFakeModem {
public:
    explicit TFakeModem(bool answers) : answers(answers)
    {
        // Opens both ends and writes the slave's path to name, which Device passes to the sender
        // as its serial port. The fake keeps its own slave handle open, so reading the master does
        // not fail before the sender opens the device or after it closes it.
        openpty(&master, &slave, name, nullptr, nullptr);
        reader = std::thread([this] { Run(); });
    }
    ~TFakeModem()
    {
        // Run looks at stop at least about every 20 ms. The join has to come before the handles
        // are closed, as Run still reads the master.
        stop = true;
        reader.join();
        ::close(master);
        ::close(slave);
    }
    QString Device() const { return QString::fromLatin1(name); }
    // Returns a copy made under the lock, since Run may be appending at the same time.
    QByteArray Received()
    {
        std::lock_guard lock(mutex);
        return received;
    }

private:
    void Run()
    {
        while (!stop) {
            char buffer[256];
            fd_set set;
            // select changes both the set and, on Linux, the time limit, so they are set up again
            // in each pass.
            FD_ZERO(&set);
            FD_SET(master, &set);
            timeval tv{0, 20000};
            if (select(master + 1, &set, nullptr, nullptr, &tv) <= 0)
                continue;
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n <= 0)
                continue;
            std::lock_guard lock(mutex);
            received.append(buffer, n);
            // The answer is sent once, when Ctrl-Z has arrived. The bytes are recorded first, so a
            // sender that has seen "OK" can be sure that Received holds the whole dialogue.
            if (answers && received.contains('\x1a') && !answered) {
                answered = true;
                QThread::msleep(30);
                ::write(master, "\r\n+CMGS: 4\r\n\r\nOK\r\n", 19);
            }
        }
    }
    bool answers;
    int master = -1, slave = -1;
    char name[256] = {};
    // Set by the destructor's thread and read by Run, hence atomic; answered below is used by Run
    // alone and needs no protection.
    std::atomic<bool> stop{false};
    bool answered = false;
    std::mutex mutex;
    QByteArray received;
    std::thread reader;
};

// Few attempts and short pauses keep the test with a silent modem brief. Hardware flow control is
// off because a pseudo-terminal has no RTS and CTS lines.
TSmsSettings FastSettings(const QString& device)
{
    TSmsSettings s;
    s.LineType = 1;
    s.Device = device;
    s.RtsCts = false;
    s.InitString = "ATZ";
    s.ReadAttempts = 4;
    s.PauseMs = 40;
    return s;
}

}  // namespace

TEST(SmsSender, AtDialogueOverAPseudoTerminal)
{
    TFakeModem modem(true);
    QString error;
    // The blanks around the number must not reach the modem, as the expected dialogue shows.
    ASSERT_TRUE(SendSms(FastSettings(modem.Device()), " +49170123 ", "Pegel @ 2 m", error)) << error.toStdString();
    const char expected[] = "ATZ\rat+cmgf=1\rat+cmgs=\"+49170123\"\rPegel \x00 2 m\x1a";  // "@" is GSM 0
    // The text contains a zero byte, so the length is given explicitly; minus 1 leaves out the
    // literal's own terminator.
    EXPECT_EQ(modem.Received(), QByteArray(expected, sizeof expected - 1));
}

TEST(SmsSender, SilentModemIsAFailureAndOtherLinesAreUnavailable)
{
    TFakeModem modem(false);
    QString error;
    // The modem records the dialogue but never answers, so sending has to give up by itself and
    // report an error.
    EXPECT_FALSE(SendSms(FastSettings(modem.Device()), "123", "x", error));
    EXPECT_EQ(error, "SMS ERROR");
    TSmsSettings isdn = FastSettings(modem.Device());
    // Line type 3 cannot be served by this sender, and a device that does not exist fails in the
    // same way: false is returned.
    isdn.LineType = 3;
    EXPECT_FALSE(SendSms(isdn, "123", "x", error));
    EXPECT_FALSE(SendSms(FastSettings("/nonexistent/tty"), "123", "x", error));
}

// The SMS port is claimed as COMn, so the modem is reached on the device set for COMn (a USB
// adapter), like every other user of the port, not on /dev/ttyS<n-1>.
TEST(SmsSender, ProgramSettingsReachTheModemOnTheDeviceSetForItsPort)
{
    TFakeModem modem(true);
    // The port's device and the program options are global. Both are set here for the call and
    // reset right after it, before the checks, so later tests find the defaults.
    SetComPortDevice(7, modem.Device());
    ChangeProgramOptions([](TProgramOptions& options) {
        options.Send_SMS_Line_Type = 1;
        options.Send_SMS_Port = 7;
        options.Send_SMS_Flow_Ctrl = 0;
    });
    QString error;
    const bool sent = SendWithProgramSettings(2, "123", QString(), "x", error);
    SetComPortDevice(7, QString());
    ChangeProgramOptions([](TProgramOptions& options) { options = TProgramOptions(); });
    EXPECT_TRUE(sent) << error.toStdString();
    EXPECT_TRUE(modem.Received().contains("at+cmgs=\"123\"\r"));
}
