#include "automation/messaging/MailSender.h"
#include "automation/messaging/SmsSender.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <pty.h>
#include <thread>
#include <unistd.h>

namespace {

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
        server.start("/usr/bin/python3", {"-m", "aiosmtpd", "-n", "-l", QStringLiteral("127.0.0.1:%1").arg(port), "-c",
                                           "aiosmtpd.handlers.Mailbox", mailDir + "/box"});
        for (int i = 0; i < 100 && !listening(); ++i)
            QThread::msleep(50);
    }
    ~TSmtpSink()
    {
        server.kill();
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

}  // namespace

TEST(MailSender, RecipientsAndAttachmentTags)
{
    EXPECT_EQ(SplitRecipients(R"(a@x.org, "Doe, J" <j@x.org>,b@x.org)"),
              (QStringList{"a@x.org", R"("Doe, J" <j@x.org>)", "b@x.org"}));

    QTemporaryDir data, outside;
    QFile(data.filePath("report.txt")).open(QIODevice::WriteOnly);
    QFile(outside.filePath("secret.txt")).open(QIODevice::WriteOnly);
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

    const TMailServer closed{QStringLiteral("127.0.0.1:%1").arg(FreePort()), {}, {}, "v3@example.org"};
    EXPECT_FALSE(SendMailSmtp(closed, message, error));
    EXPECT_TRUE(error.startsWith("Error connecting to: 127.0.0.1")) << error.toStdString();
}

TEST(SmsSender, GsmAlphabet)
{
    EXPECT_EQ(GsmCharacter('A'), 'A');
    EXPECT_EQ(GsmCharacter('$'), 2);
    EXPECT_EQ(GsmCharacter('@'), 0);
    EXPECT_EQ(GsmCharacter(0xFC), 126);  // ü
    EXPECT_EQ(GsmCharacter('['), ' ');
    EXPECT_EQ(GsmCharacter(0x80), ' ');
    EXPECT_EQ(GsmText(QString(200, 'x')).size(), 160);
    EXPECT_EQ(GsmText(QStringLiteral("Pegel über 2 m")), QByteArray("Pegel \x7e" "ber 2 m"));
}

namespace {

// A GSM modem on the far side of a pseudo-terminal: it records what it is sent and answers
// "OK" after the message's Ctrl-Z unless told to stay silent.
class TFakeModem {
public:
    explicit TFakeModem(bool answers) : answers(answers)
    {
        openpty(&master, &slave, name, nullptr, nullptr);
        reader = std::thread([this] { Run(); });
    }
    ~TFakeModem()
    {
        stop = true;
        reader.join();
        ::close(master);
        ::close(slave);
    }
    QString Device() const { return QString::fromLatin1(name); }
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
    std::atomic<bool> stop{false};
    bool answered = false;
    std::mutex mutex;
    QByteArray received;
    std::thread reader;
};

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
    ASSERT_TRUE(SendSms(FastSettings(modem.Device()), " +49170123 ", "Pegel @ 2 m", error)) << error.toStdString();
    const char expected[] = "ATZ\rat+cmgf=1\rat+cmgs=\"+49170123\"\rPegel \x00 2 m\x1a";  // "@" is GSM 0
    EXPECT_EQ(modem.Received(), QByteArray(expected, sizeof expected - 1));
}

TEST(SmsSender, SilentModemIsAFailureAndOtherLinesAreUnavailable)
{
    TFakeModem modem(false);
    QString error;
    EXPECT_FALSE(SendSms(FastSettings(modem.Device()), "123", "x", error));
    EXPECT_EQ(error, "SMS ERROR");
    TSmsSettings isdn = FastSettings(modem.Device());
    isdn.LineType = 3;
    EXPECT_FALSE(SendSms(isdn, "123", "x", error));
    EXPECT_FALSE(SendSms(FastSettings("/nonexistent/tty"), "123", "x", error));
}
