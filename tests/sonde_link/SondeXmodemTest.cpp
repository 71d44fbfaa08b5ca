#include "sonde/link/ModBusKomObj.h"
#include "tests/sonde_link/SondeFixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

// The sonde sends a file with lrzsz's sx on its side of the line; the link receives it.
TEST_F(SondeFixture, FileComesFromTheSondeByXmodem)
{
    QTemporaryDir dir;
    QByteArray data;
    for (int i = 0; i < 5000; ++i)
        data += char(i * 13);
    QFile out(dir.path() + "/sonde.bin");
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
    out.close();

    QStringList progress;
    TModBusKomObj link([&progress](const QString& text, int, int, int) { progress << text; });
    link.Port = SondeTestPort;
    ASSERT_TRUE(link.OpenPort(SondeOwnerCode(SondeTestPort)));
    const pid_t sender = ::fork();
    if (sender == 0) {
        if (::chdir(dir.path().toLocal8Bit().constData()) != 0)
            ::_exit(126);
        ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) & ~O_NONBLOCK);
        ::dup2(pty.Master(), 0);
        ::dup2(pty.Master(), 1);
        ::dup2(::open("/dev/null", O_WRONLY), 2);
        ::execlp("sx", "sx", "-k", "-b", "-q", "sonde.bin", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const QString target = dir.path() + "/received.bin";
    const bool ok = link.TransferFile(target, 'R', 120000);
    ::kill(sender, SIGKILL);  // sx lingers on its terminal after the transfer
    ::waitpid(sender, nullptr, 0);
    link.ClosePort();
    EXPECT_TRUE(ok);
    QFile in(target);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray got = in.readAll();
    while (got.size() > data.size() && got.endsWith(char(0x1A)))
        got.chop(1);  // XMODEM pads the last block
    EXPECT_EQ(got, data);
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.last().startsWith("received.bin (")) << progress.last().toStdString();
}
