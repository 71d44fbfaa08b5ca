// Sonde throughput: a log file of 6 parameters is read record by record from the simulated sonde
// over a pseudo-terminal, once paced by the sonde to 19200 Bd (8E1, 11 bits a byte; a pty does
// not pace) and once unpaced, beside a raw loop that moves the same requests and replies over a
// pty; a file of the same size goes by our XMODEM sender and by lrzsz's sx to lrzsz's rx; and
// the terminal parser takes 10 MB of menu output beside a memcpy of the same bytes.
// Targets: paced at least 90 % of the line rate, unpaced within 1.3 times the raw loop, XMODEM
// within 1.2 times sx, parsing at least 50 MB/s.
// Run by hand: sonde_bench [--records N] [--paced N] (defaults 50000 and 2000).

#include "comm/link/ComPortOwners.h"
#include "platform/port/Vport.h"
#include "sonde/download/LogFileDownload.h"
#include "sonde/terminal/TerminalScreen.h"
#include "tests/sonde_link/SimulatedSonde.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>

namespace {

constexpr int Parameters = 6;
constexpr int LineBytesPerSecond = 19200 / 11;
constexpr int RequestBytes = 11;
constexpr int ReplyBytes = 5 * Parameters + 16;
constexpr int BenchCom = 9;

TSimLogFile BenchFile(int records)
{
    TSimLogFile file;
    file.Id = 1;
    file.Name = "Bench";
    for (int p = 0; p < Parameters; ++p)
        file.Parameters << TSimLogParameter{p + 1, "P" + QByteArray::number(p), "u", "%.2f"};
    QList<QPair<std::uint8_t, float>> values;
    for (int p = 0; p < Parameters; ++p)
        values << qMakePair(std::uint8_t(0), float(p) * 1.5f);
    for (int i = 0; i < records; ++i)
        file.Records << TSimulatedSonde::DataRecord(1262347200 + i * 60, values);
    return file;
}

// Seconds for reading every record; negative when the download failed.
double Download(int records, int bytesPerSecond)
{
    TPtyPair pty;
    TSimulatedSonde sonde(pty);
    sonde.LogFiles = {BenchFile(records)};
    sonde.BytesPerSecond = bytesPerSecond;
    sonde.Start();
    SetComPortDevice(BenchCom, pty.SlavePath);
    TQuorvaneSonde reader(BenchCom, {}, QStringLiteral("19200"));
    int level = 0;
    if (reader.Login(level, QStringLiteral("4162-0")).isEmpty() || !reader.ReadLogFileInfo(0) || !reader.ReadLogFileInfo(1) ||
        !reader.ReadLogFileSetup(1))
        return -1;
    const std::atomic<bool> abort{false};
    QElapsedTimer timer;
    timer.start();
    const TLogDownload download = DownloadLogFile(reader, 1, LogStylePlain, 0, abort, {});
    const double seconds = timer.nsecsElapsed() / 1e9;
    reader.Logout();
    return download.Complete ? seconds : -1;
}

// The same requests and replies moved between the two ends of a pty, each end blocking on its read.
double RawLoop(int records)
{
    TPtyPair pty;
    const int slave = ::open(pty.SlavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    const QByteArray request(RequestBytes, 'q'), reply(ReplyBytes, 'r');
    std::thread peer([&] {
        char buffer[256];
        for (int i = 0; i < records; ++i) {
            int got = 0;
            while (got < RequestBytes) {
                pollfd p{pty.Master(), POLLIN, 0};
                ::poll(&p, 1, 100);
                const ssize_t n = ::read(pty.Master(), buffer, sizeof buffer);
                got += n > 0 ? int(n) : 0;
            }
            pty.Write(reply);
        }
    });
    QElapsedTimer timer;
    timer.start();
    char buffer[256];
    for (int i = 0; i < records; ++i) {
        if (::write(slave, request.constData(), size_t(request.size())) != request.size())
            break;
        int got = 0;
        while (got < ReplyBytes) {
            const ssize_t n = ::read(slave, buffer, sizeof buffer);
            got += n > 0 ? int(n) : 0;
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    peer.join();
    ::close(slave);
    return seconds;
}

pid_t Spawn(const QString& folder, const QString& tty, const char* program, const char* a1, const char* a2, const char* a3)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.toLocal8Bit().constData()) != 0)
            ::_exit(126);
        const int line = ::open(tty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ::dup2(line, 0);
        ::dup2(line, 1);
        ::dup2(::open("/dev/null", O_WRONLY), 2);
        ::execlp(program, program, a1, a2, a3, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// A pty pair linked by socat: ours and theirs.
struct TLinkedPtys {
    QTemporaryDir dir;
    QString ours, theirs;
    pid_t socat = -1;
    TLinkedPtys()
    {
        ours = dir.path() + "/ours";
        theirs = dir.path() + "/theirs";
        socat = ::fork();
        if (socat == 0) {
            const QByteArray a = ("pty,raw,echo=0,link=" + ours).toLocal8Bit(), b = ("pty,raw,echo=0,link=" + theirs).toLocal8Bit();
            ::execlp("socat", "socat", a.constData(), b.constData(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 2000 && !(QFile::exists(ours) && QFile::exists(theirs)); ++i)
            QThread::msleep(5);
    }
    ~TLinkedPtys()
    {
        ::kill(socat, SIGTERM);
        ::waitpid(socat, nullptr, 0);
    }
};

double XmodemOurs(const QString& file)
{
    TLinkedPtys link;
    const pid_t receiver = Spawn(link.dir.path(), link.theirs, "rx", "-c", "-b", "received.bin");
    SetComPortDevice(BenchCom, link.ours);
    Vport port;
    if (port.Vopen(QStringLiteral("ASYNC/COM:%1").arg(BenchCom)) < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const bool ok = XmodemTransferFile(&port, file, 'W', 10000, nullptr, {}).Success;
    ::waitpid(receiver, nullptr, 0);
    const double seconds = timer.nsecsElapsed() / 1e9;
    port.Vclose();
    return ok ? seconds : -1;
}

double XmodemLrzsz(const QString& file)
{
    TLinkedPtys link;
    QElapsedTimer timer;
    timer.start();
    const pid_t receiver = Spawn(link.dir.path(), link.theirs, "rx", "-c", "-b", "received.bin");
    const pid_t sender = Spawn(link.dir.path(), link.ours, "sx", "-k", "-b", file.toLocal8Bit().constData());
    int status = 0;
    ::waitpid(sender, &status, 0);
    ::waitpid(receiver, nullptr, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? timer.nsecsElapsed() / 1e9 : -1;
}

QByteArray MenuOutput(qint64 size)
{
    const QByteArray screen = "\x1b[2J\x1b[1;1H\x1b[7m  Main menu  \x1b[0m\r\n 1-Run\r\n 2-Calibrate\r\n 3-File\r\n"
                              " 4-Status\x1b[K\r\n\x1b[12;5H\x1b[1;32mTemp   12.34 C\x1b[0m\r\nSelect option: \x1b[6n";
    QByteArray all;
    all.reserve(size + screen.size());
    while (all.size() < size)
        all += screen;
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int records = 50000, paced = 2000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0)
            records = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--paced") == 0)
            paced = std::atoi(argv[++i]);
    }
    const double lineRate = double(LineBytesPerSecond) / (RequestBytes + ReplyBytes);
    const double pacedSeconds = Download(paced, LineBytesPerSecond);
    std::printf("paced download:   %d records in %.2f s = %.1f records/s; line rate %.1f records/s; ratio %.2f (target >= 0.90)\n",
                paced, pacedSeconds, paced / pacedSeconds, lineRate, paced / pacedSeconds / lineRate);
    const double unpaced = Download(records, 0);
    const double raw = RawLoop(records);
    std::printf("unpaced download: %d records in %.2f s = %.0f records/s; raw pty loop %.3f s; ratio %.2f (target <= 1.3)\n",
                records, unpaced, records / unpaced, raw, unpaced / raw);

    QTemporaryDir dir;
    const QString file = dir.path() + "/data.bin";
    {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(qint64(records) * ReplyBytes, 'x'));
    }
    const double ours = XmodemOurs(file), theirs = XmodemLrzsz(file);
    std::printf("XMODEM %lld bytes: ours %.2f s, lrzsz sx %.2f s; ratio %.2f (target <= 1.2)\n",
                qint64(records) * ReplyBytes, ours, theirs, ours / theirs);

    const QByteArray menu = MenuOutput(10 * 1024 * 1024);
    TScreen screen;
    QElapsedTimer timer;
    timer.start();
    screen.WriteStr(menu);
    const double parse = timer.nsecsElapsed() / 1e9;
    QByteArray copy(menu.size(), '\0');
    timer.restart();
    std::memcpy(copy.data(), menu.constData(), size_t(menu.size()));
    const double copied = qMax(1e-9, timer.nsecsElapsed() / 1e9);
    std::printf("terminal parser: %.1f MB/s; memcpy %.0f MB/s; ratio %.1f (target >= 50 MB/s)\n", menu.size() / parse / 1e6,
                menu.size() / copied / 1e6, parse / copied);
    return 0;
}
