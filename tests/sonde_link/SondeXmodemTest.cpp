#include "sonde/link/ModBusKomObj.h"
#include "tests/sonde_link/SondeFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <atomic>
#include <thread>
#include <vector>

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

// A peer that only echoes what it is sent never delivers a block: the download is stopped, and the
// file the user chose keeps what it held.
TEST_F(SondeFixture, AStoppedDownloadLeavesTheChosenFileAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/kept.bin";
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("what was there");
    old.close();

    TModBusKomObj link;
    link.Port = SondeTestPort;
    ASSERT_TRUE(link.OpenPort(SondeOwnerCode(SondeTestPort)));
    std::atomic<bool> echoing{true};
    std::thread echo([&] {
        while (echoing) {
            const QByteArray got = pty.Read(10);
            if (!got.isEmpty())
                pty.Write(got);
        }
    });
    std::thread stopper([&] {
        QThread::msleep(1500);
        link.Abort = true;
    });
    const bool ok = link.TransferFile(target, 'R', 5000);
    stopper.join();
    echoing = false;
    echo.join();
    link.ClosePort();
    EXPECT_FALSE(ok);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "what was there");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.bin"}) << "no partial copy beside it";
}

// The link sends a file to a receiver on the sonde's side that looks at the progress shown before
// it acknowledges each block: the progress never counts a block the receiver has not taken, and
// ends with the whole file.
TEST_F(SondeFixture, ProgressOfAFileSentCountsOnlyTheBlocksTheSondeTook)
{
    QTemporaryDir dir;
    const QString firmware = WriteFirmware(dir.path(), 1500);
    std::atomic<qint64> shown{0};
    TModBusKomObj link([&shown](const QString& text, int, int, int) {
        shown = text.section(QLatin1Char('('), 1).section(QLatin1Char(')'), 0, 0).toLongLong();
    });
    link.Port = SondeTestPort;
    ASSERT_TRUE(link.OpenPort(SondeOwnerCode(SondeTestPort)));
    constexpr int BlockBytes = 1029; // STX, number, its complement, 1024 bytes, CRC
    std::vector<qint64> seen;        // the bytes shown as each block arrived
    std::thread receiver([&] {
        pty.Write("C");
        QByteArray got;
        for (int block = 0; block < 2; ++block) {
            QElapsedTimer waited;
            waited.start();
            while (got.size() < BlockBytes && waited.elapsed() < 20000)
                got += pty.Read(20);
            seen.push_back(shown);
            got.remove(0, BlockBytes);
            pty.Write("\x06");
        }
        pty.Read(20000, "\x04");
        pty.Write("\x06");
    });
    const bool ok = link.TransferFile(firmware, 'W', 20000);
    receiver.join();
    link.ClosePort();
    EXPECT_TRUE(ok);
    EXPECT_EQ(seen, (std::vector<qint64>{0, 1024}));
    EXPECT_EQ(shown, 1500);
}
