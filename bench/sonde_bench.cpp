// Sonde throughput: a log file of 6 parameters is read record by record from the simulated sonde
// over a pseudo-terminal, once paced by the sonde to 19200 Bd (8E1, 11 bits a byte; a pty does
// not pace) and once unpaced, beside a raw loop that moves the same requests and replies over a
// pty; a file of the same size goes by our XMODEM sender and by lrzsz's sx to lrzsz's rx; and
// the terminal parser takes 10 MB of menu output beside a memcpy of the same bytes.
// Targets: paced at least 90 % of the line rate, unpaced within 1.3 times the raw loop, XMODEM
// within 1.2 times sx, parsing at least 50 MB/s.
// The XMODEM comparison needs lrzsz (rx, sx) and socat (scripts/install-deps.sh); a transfer that
// fails is reported as a failed measurement.
// Run by hand: sonde_bench [--quick] [--records N] [--paced N] (defaults 50000 and 2000; --quick:
// 500 and 60, and 1 MB of menu output).

#include "bench/BenchRun.h"
#include "comm/link/ComPortOwners.h"
#include "platform/port/Vport.h"
#include "sonde/download/LogFileDownload.h"
#include "sonde/terminal/TerminalScreen.h"
#include "tests/sonde_link/SimulatedSonde.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// Runs program with tty as its standard input and output; its error output goes to errors (or is
// dropped when errors is -1).
pid_t Spawn(const QString& folder, const QString& tty, const char* program, const char* a1, const char* a2,
            const char* a3, int errors = -1)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.toLocal8Bit().constData()) != 0)
            ::_exit(126);
        const int line = ::open(tty.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        ::dup2(line, 0);
        ::dup2(line, 1);
        ::dup2(errors >= 0 ? errors : ::open("/dev/null", O_WRONLY), 2);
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
    std::vector<int> held;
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
        // Both ends stay open here until the end: what a program writes just before it closes its
        // end would otherwise be lost with the closing, and its peer would wait for it.
        for (const QString& end : {ours, theirs})
            held.push_back(::open(QFile::encodeName(end).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    }
    ~TLinkedPtys()
    {
        for (const int fd : held)
            if (fd >= 0)
                ::close(fd);
        ::kill(socat, SIGTERM);
        ::waitpid(socat, nullptr, 0);
    }
};

// Waits for child to end, at most 60 s (then it is stopped); true when it ended with status 0.
bool AwaitChild(pid_t child)
{
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (waited.elapsed() > 60000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return false;
        }
        QThread::msleep(10);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// rx wrote the whole file (XMODEM pads the last block).
bool Received(const TLinkedPtys& link, const QString& file)
{
    return QFileInfo(link.dir.filePath("received.bin")).size() >= QFileInfo(file).size();
}

double XmodemOurs(const QString& file)
{
    TLinkedPtys link;
    // Our line is open before the receiver starts, so its request to start waits there.
    SetComPortDevice(BenchCom, link.ours);
    Vport port;
    if (port.Vopen(QStringLiteral("ASYNC/COM:%1").arg(BenchCom)) < 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const pid_t receiver = Spawn(link.dir.path(), link.theirs, "rx", "-c", "-b", "received.bin");
    const bool ok = XmodemTransferFile(&port, file, 'W', 10000, nullptr, {}).Success;
    const bool received = AwaitChild(receiver);
    const double seconds = timer.nsecsElapsed() / 1e9;
    port.Vclose();
    return ok && received && Received(link, file) ? seconds : -1;
}

// Reads the sender's messages until it asks for the receiver (true) or ends, or 30 s pass.
bool AwaitReceiverPrompt(int messages)
{
    QByteArray text;
    QElapsedTimer waited;
    waited.start();
    char buffer[512];
    while (!text.contains("receive command now") && waited.elapsed() < 30000) {
        pollfd p{messages, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(messages, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        text.append(buffer, n);
    }
    return text.contains("receive command now");
}

double XmodemLrzsz(const QString& file)
{
    TLinkedPtys link;
    // The receiver starts once sx waits for it: a request to start that reaches sx while it is still
    // setting up its line is read later as an answer, and the transfer falls out of step.
    int messages[2];
    if (::pipe2(messages, O_CLOEXEC) != 0)
        return -1;
    QElapsedTimer timer;
    timer.start();
    const pid_t sender =
        Spawn(link.dir.path(), link.ours, "sx", "-k", "-b", file.toLocal8Bit().constData(), messages[1]);
    ::close(messages[1]);
    pid_t receiver = -1;
    if (AwaitReceiverPrompt(messages[0]))
        receiver = Spawn(link.dir.path(), link.theirs, "rx", "-c", "-b", "received.bin");
    else
        ::kill(sender, SIGTERM);
    // sx reports every block: its messages are read until it ends (stopped after 60 s).
    char buffer[512];
    QElapsedTimer draining;
    draining.start();
    for (;;) {
        pollfd p{messages[0], POLLIN, 0};
        if (draining.elapsed() > 60000) {
            ::kill(sender, SIGKILL);
            break;
        }
        if (::poll(&p, 1, 100) > 0 && ::read(messages[0], buffer, sizeof buffer) <= 0)
            break;
    }
    ::close(messages[0]);
    const bool sent = AwaitChild(sender);
    const bool received = receiver > 0 && AwaitChild(receiver);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return sent && received && Received(link, file) ? seconds : -1;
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
    const bool quick = bench::TakeQuickFlag(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: sonde_bench [--quick] [--records N] [--paced N]\n"
            "Reads N log records (default 50000) from the simulated sonde unpaced and --paced N (default\n"
            "2000) paced to 19200 Bd, sends a file of the same size by our XMODEM sender and by lrzsz's\n"
            "sx (needs lrzsz and socat), and parses 10 MB of menu output; prints each against its peer.\n"
            "--quick: 500 and 60 records, 1 MB of menu output.\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    int records = quick ? 500 : 50000, paced = quick ? 60 : 2000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--records") == 0)
            records = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--paced") == 0)
            paced = std::max(1, std::atoi(argv[++i]));
    }
    for (const char* tool : {"rx", "sx", "socat"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return bench::MeasurementFailed(
                "the XMODEM comparison needs lrzsz and socat (scripts/install-deps.sh)");
    const double lineRate = double(LineBytesPerSecond) / (RequestBytes + ReplyBytes);
    const double pacedSeconds = Download(paced, LineBytesPerSecond);
    if (pacedSeconds < 0)
        return bench::MeasurementFailed("the paced download failed");
    std::printf("paced download:   %d records in %.2f s = %.1f records/s; line rate %.1f records/s\n", paced,
                pacedSeconds, paced / pacedSeconds, lineRate);
    const double unpaced = Download(records, 0);
    if (unpaced < 0)
        return bench::MeasurementFailed("the unpaced download failed");
    const double raw = RawLoop(records);
    std::printf("unpaced download: %d records in %.2f s = %.0f records/s; raw pty loop %.3f s\n", records,
                unpaced, records / unpaced, raw);

    QTemporaryDir dir;
    const QString file = dir.path() + "/data.bin";
    {
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray(qint64(records) * ReplyBytes, 'x'));
    }
    const double ours = XmodemOurs(file), theirs = XmodemLrzsz(file);
    if (ours < 0 || theirs < 0) {
        std::printf("XMODEM %lld bytes: ours %s, lrzsz sx %s\n", qint64(records) * ReplyBytes,
                    ours < 0 ? "failed" : "ran", theirs < 0 ? "failed" : "ran");
        return bench::MeasurementFailed("an XMODEM transfer failed");
    }
    std::printf("XMODEM %lld bytes: ours %.2f s, lrzsz sx %.2f s\n", qint64(records) * ReplyBytes, ours,
                theirs);

    const QByteArray menu = MenuOutput(qint64(quick ? 1 : 10) * 1024 * 1024);
    TScreen screen;
    QElapsedTimer timer;
    timer.start();
    screen.WriteStr(menu);
    const double parse = timer.nsecsElapsed() / 1e9;
    QByteArray copy(menu.size(), '\0');
    timer.restart();
    std::memcpy(copy.data(), menu.constData(), size_t(menu.size()));
    const double copied = qMax(1e-9, timer.nsecsElapsed() / 1e9);
    std::printf("terminal parser: %.1f MB/s; memcpy %.0f MB/s (target >= 50 MB/s)\n",
                menu.size() / parse / 1e6, menu.size() / copied / 1e6);
    bench::PrintRatio("paced download / line rate", paced / pacedSeconds / lineRate, "target >= 0.9");
    bench::PrintRatio("unpaced download / raw pty loop", unpaced / raw, "target <= 1.3");
    bench::PrintRatio("XMODEM ours / lrzsz sx", ours / theirs, "target <= 1.2");
    bench::PrintRatio("parser time / memcpy time", parse / copied, "parser target >= 50 MB/s");
    return 0;
}
