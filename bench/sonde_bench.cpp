// Sonde throughput: a log file of 6 parameters is read record by record from the simulated sonde
// over a pseudo-terminal, once paced by the sonde to 19200 Bd (8E1, 11 bits a byte; a pty does
// not pace) and once unpaced, in rounds that take turns with a raw loop: a plain client sending
// the same request frames over the same pty to the same sonde. A file of the same size goes by
// our XMODEM sender and by lrzsz's sx to lrzsz's rx; and the terminal parser takes 10 MB of menu
// output beside a memcpy of the same bytes.
// Targets: paced at least 90 % of the line rate, unpaced within 1.3 times the raw loop, XMODEM
// within 1.2 times sx, parsing at least 50 MB/s.
// The XMODEM comparison needs lrzsz (rx, sx; scripts/install-deps.sh); a transfer that fails or
// overruns its time limit is reported as a failed measurement.
// Run by hand: sonde_bench [--quick] [--records N] [--paced N] (defaults 50000 and 2000; --quick:
// 500 and 60, and 1 MB of menu output).

#include "bench/BenchRun.h"
#include "comm/link/ComPortOwners.h"
#include "platform/port/Vport.h"
#include "sonde/download/LogFileDownload.h"
#include "sonde/link/SondeFrame.h"
#include "sonde/terminal/TerminalScreen.h"
#include "tests/sonde_link/SimulatedSonde.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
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

// The simulated sonde with one log file of records, logged in and its file's information read.
class TSondeSession {
public:
    TSondeSession(int records, int bytesPerSecond)
        : records(records), sonde(pty), reader(BenchCom, {}, QStringLiteral("19200"))
    {
        sonde.LogFiles = {BenchFile(records)};
        sonde.BytesPerSecond = bytesPerSecond;
        sonde.Start();
        SetComPortDevice(BenchCom, pty.SlavePath);
        int level = 0;
        ready = !reader.Login(level, QStringLiteral("4162-0")).isEmpty() && reader.ReadLogFileInfo(0) &&
                reader.ReadLogFileInfo(1) && reader.ReadLogFileSetup(1);
    }
    ~TSondeSession() { reader.Logout(); }
    TSondeSession(const TSondeSession&) = delete;
    TSondeSession& operator=(const TSondeSession&) = delete;

    // Seconds for reading every record; negative when the download failed.
    double Download()
    {
        if (!ready)
            return -1;
        const std::atomic<bool> abort{false};
        QElapsedTimer timer;
        timer.start();
        const TLogDownload download = DownloadLogFile(reader, 1, LogStylePlain, 0, abort, {});
        const double seconds = timer.nsecsElapsed() / 1e9;
        return download.Complete ? seconds : -1;
    }

    // Seconds for the download's request frames sent by a plain client on the same line to the
    // same sonde, one write and blocking reads a record; negative when a reply did not come.
    double RawLoop()
    {
        if (!ready)
            return -1;
        const int line = ::open(QFile::encodeName(pty.SlavePath).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (line < 0)
            return -1;
        // A read waits for the first byte at most a second (VMIN 0, VTIME 10), so the loop ends
        // even when the sonde is silent, at no cost a read.
        termios tio{};
        ::tcgetattr(line, &tio);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 10;
        ::tcsetattr(line, TCSANOW, &tio);
        constexpr std::uint8_t ReadRecord = 81;
        QList<QByteArray> requests;
        for (int i = 0; i < records; ++i)
            requests << BuildSondeFrame(reader.Link.Address, ReadRecord,
                                        LogRecordRequest(reader.LogFileId(1), i));
        QElapsedTimer timer;
        timer.start();
        char reply[256];
        bool answered = true;
        for (const QByteArray& request : std::as_const(requests)) {
            answered = ::write(line, request.constData(), size_t(request.size())) == request.size();
            for (ssize_t got = 0; answered && got < ReplyBytes;) {
                const ssize_t n = ::read(line, reply, sizeof reply);
                answered = n > 0;  // 0: a second without a byte
                got += n;
            }
            if (!answered)
                break;
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        ::close(line);
        return answered ? seconds : -1;
    }

private:
    int records;
    TPtyPair pty;
    TSimulatedSonde sonde;
    TQuorvaneSonde reader;
    bool ready = false;
};

struct TUnpacedTimes {
    double Download = std::numeric_limits<double>::max();
    double Raw = std::numeric_limits<double>::max();
};

// The unpaced download of records and the raw loop of as many take turns, rounds times, and each
// side's best round counts: the one least disturbed by the other work of a shared machine, which
// comes and goes in bursts. Negative times when one failed.
TUnpacedTimes UnpacedTimes(int records, int rounds)
{
    TSondeSession session(records, 0);
    TUnpacedTimes best;
    for (int round = 0; round < rounds; ++round) {
        const double download = session.Download(), raw = session.RawLoop();
        if (download < 0 || raw < 0)
            return {-1, -1};
        best.Download = qMin(best.Download, download);
        best.Raw = qMin(best.Raw, raw);
    }
    return best;
}

// Runs an lrzsz program (arguments end in nullptr) in folder with line as its standard input and
// output; its messages go to messages, or are dropped when that is -1. Every text is made before
// the fork: the child of a process with threads may not allocate.
pid_t Spawn(const QByteArray& folder, int line, const std::vector<const char*>& arguments, int messages = -1)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.constData()) != 0)
            ::_exit(126);
        ::dup2(line, 0);
        ::dup2(line, 1);
        ::dup2(messages >= 0 ? messages : ::open("/dev/null", O_WRONLY), 2);
        ::execvp(arguments[0], const_cast<char* const*>(arguments.data()));
        ::_exit(127);
    }
    return child;
}

// Waits for child to end until the deadline (then it is stopped); true when it ended with status 0.
bool AwaitChild(pid_t child, const QDeadlineTimer& deadline)
{
    int status = 0;
    pid_t ended;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && !deadline.hasExpired())
        ::poll(nullptr, 0, 1);
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Writes count bytes to the non-blocking fd unless stop is set first.
void WriteAll(int fd, const char* bytes, ssize_t count, const std::atomic<bool>& stop)
{
    while (count > 0 && !stop) {
        const ssize_t n = ::write(fd, bytes, size_t(count));
        if (n > 0) {
            bytes += n;
            count -= n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
}

// The receiving end of an XMODEM comparison: lrzsz's rx behind a pty whose slave the sender opens
// as its serial line. rx talks on a socket that a relay thread joins to the pty's master, not on a
// terminal of its own: rx flushes its terminal both ways as it ends, and on a pty that throws away
// its last ACK (of the EOT) whenever the far side has not read it yet; the sender then waited for
// it in vain.
class TRxLine {
public:
    TRxLine()
    {
        if (!pty.Valid() || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
            return;
        ::fcntl(pty.Master(), F_SETFD, FD_CLOEXEC);
        ::fcntl(sockets[0], F_SETFL, O_NONBLOCK);
        relay = std::thread([this] { Relay(); });
    }
    ~TRxLine()
    {
        if (receiver > 0) {
            ::kill(receiver, SIGKILL);
            ::waitpid(receiver, nullptr, 0);
        }
        stop = true;
        if (relay.joinable())
            relay.join();
        for (const int fd : sockets)
            if (fd >= 0)
                ::close(fd);
    }
    TRxLine(const TRxLine&) = delete;
    TRxLine& operator=(const TRxLine&) = delete;

    bool Valid() const { return relay.joinable(); }
    const QString& Device() const { return pty.SlavePath; }
    QByteArray Folder() const { return QFile::encodeName(dir.path()); }
    // rx starts only once the sender waits: its first request to start would otherwise reach a
    // sender still setting up its line.
    void StartReceiver()
    {
        receiver = Spawn(Folder(), sockets[1], {"rx", "-c", "-b", "received.bin", nullptr});
    }
    // True when rx ended well by the deadline with at least size bytes (XMODEM pads the last block).
    bool Received(qint64 size, const QDeadlineTimer& deadline)
    {
        const bool ended = receiver > 0 && AwaitChild(receiver, deadline);
        receiver = -1;
        return ended && QFileInfo(dir.filePath("received.bin")).size() >= size;
    }

private:
    void Relay()
    {
        pollfd ends[2] = {{pty.Master(), POLLIN, 0}, {sockets[0], POLLIN, 0}};
        char buffer[4096];
        while (!stop) {
            if (::poll(ends, 2, 10) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                if (ends[i].revents == 0)
                    continue;
                const ssize_t n = ::read(ends[i].fd, buffer, sizeof buffer);
                if (n > 0)
                    WriteAll(ends[1 - i].fd, buffer, n, stop);
                else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                    ends[i].fd = -1;  // rx has ended: nothing more comes from there
            }
        }
    }

    QTemporaryDir dir;
    TPtyPair pty;
    int sockets[2] = {-1, -1};
    pid_t receiver = -1;
    std::atomic<bool> stop{false};
    std::thread relay;
};

// Seconds for sending file (size bytes) to rx by our XMODEM sender; negative when it failed or
// took longer than limitMs.
double XmodemOurs(const QString& file, qint64 size, int limitMs)
{
    TRxLine line;
    if (!line.Valid())
        return -1;
    SetComPortDevice(BenchCom, line.Device());
    std::atomic<bool> abort{false};
    Vport port;
    port.SetCancelFlag(&abort);  // reaches the XMODEM layer's waits too
    if (port.Vopen(QStringLiteral("ASYNC/COM:%1").arg(BenchCom)) < 0)
        return -1;
    const QDeadlineTimer deadline(limitMs);
    QElapsedTimer timer;
    timer.start();
    line.StartReceiver();
    auto sending = std::async(
        std::launch::async, [&] { return XmodemTransferFile(&port, file, 'W', 10000, &abort, {}).Success; });
    const bool received = line.Received(size, deadline);
    if (!received ||
        sending.wait_for(std::chrono::milliseconds(deadline.remainingTime())) != std::future_status::ready)
        abort = true;
    const bool sent = sending.get();
    const double seconds = timer.nsecsElapsed() / 1e9;
    port.Vclose();
    return sent && received ? seconds : -1;
}

// Reads the sender's messages until it asks for the receiver (true), ends or the deadline passes.
bool AwaitReceiverPrompt(int messages, const QDeadlineTimer& deadline)
{
    QByteArray text;
    char buffer[512];
    while (!text.contains("receive command now") && !deadline.hasExpired()) {
        pollfd p{messages, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0)
            continue;
        const ssize_t n = ::read(messages, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        text.append(buffer, int(n));
    }
    return text.contains("receive command now");
}

// Reads the sender's messages until it ends (it reports every block) or the deadline passes.
void DrainMessages(int messages, const QDeadlineTimer& deadline)
{
    char buffer[512];
    while (!deadline.hasExpired()) {
        pollfd p{messages, POLLIN, 0};
        if (::poll(&p, 1, 10) > 0 && ::read(messages, buffer, sizeof buffer) <= 0)
            return;
    }
}

// Seconds for sending file (size bytes) to rx by lrzsz's sx; negative when it failed or took
// longer than limitMs.
double XmodemLrzsz(const QString& file, qint64 size, int limitMs)
{
    TRxLine line;
    int messages[2];
    if (!line.Valid() || ::pipe2(messages, O_CLOEXEC) != 0)
        return -1;
    const int device = ::open(QFile::encodeName(line.Device()).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    const QByteArray name = QFile::encodeName(file);
    const QDeadlineTimer deadline(limitMs);
    QElapsedTimer timer;
    timer.start();
    const pid_t sender =
        Spawn(line.Folder(), device, {"sx", "-k", "-b", name.constData(), nullptr}, messages[1]);
    ::close(device);
    ::close(messages[1]);
    if (AwaitReceiverPrompt(messages[0], deadline))
        line.StartReceiver();
    DrainMessages(messages[0], deadline);
    ::close(messages[0]);
    const bool received = line.Received(size, deadline);
    const bool sent = AwaitChild(sender, deadline);
    const double seconds = timer.nsecsElapsed() / 1e9;
    return sent && received ? seconds : -1;
}

QByteArray MenuOutput(qint64 size)
{
    const QByteArray screen =
        "\x1b[2J\x1b[1;1H\x1b[7m  Main menu  \x1b[0m\r\n 1-Run\r\n 2-Calibrate\r\n 3-File\r\n"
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
            "sx (needs lrzsz), and parses 10 MB of menu output; prints each against its peer.\n"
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
    for (const char* tool : {"rx", "sx"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            return bench::MeasurementFailed("the XMODEM comparison needs lrzsz (scripts/install-deps.sh)");
    const double lineRate = double(LineBytesPerSecond) / (RequestBytes + ReplyBytes);
    const double pacedSeconds = TSondeSession(paced, LineBytesPerSecond).Download();
    if (pacedSeconds < 0)
        return bench::MeasurementFailed("the paced download failed");
    std::printf("paced download:   %d records in %.2f s = %.1f records/s; line rate %.1f records/s\n", paced,
                pacedSeconds, paced / pacedSeconds, lineRate);
    // Rounds of 2000 records, at least five.
    const int rounds = qMax(5, records / 2000), perRound = qMax(1, records / rounds);
    const TUnpacedTimes unpaced = UnpacedTimes(perRound, rounds);
    if (unpaced.Download < 0)
        return bench::MeasurementFailed("the unpaced download or the raw pty loop failed");
    std::printf("unpaced download, best of %d rounds of %d records: %.1f ms; raw pty loop %.1f ms\n", rounds,
                perRound, unpaced.Download * 1e3, unpaced.Raw * 1e3);

    QTemporaryDir dir;
    const QString file = dir.path() + "/data.bin";
    const qint64 bytes = qint64(records) * ReplyBytes;
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray(bytes, 'x')) != bytes)
            return bench::MeasurementFailed("the file to send cannot be written");
    }
    const int limitMs = int(qMin<qint64>(20000 + bytes / 20, 600000));  // 20 s and 20 KB/s at least
    const double ours = XmodemOurs(file, bytes, limitMs), theirs = XmodemLrzsz(file, bytes, limitMs);
    if (ours < 0 || theirs < 0) {
        std::printf("XMODEM %lld bytes: ours %s, lrzsz sx %s\n", bytes, ours < 0 ? "failed" : "ran",
                    theirs < 0 ? "failed" : "ran");
        return bench::MeasurementFailed("an XMODEM transfer failed");
    }
    std::printf("XMODEM %lld bytes: ours %.2f s, lrzsz sx %.2f s\n", bytes, ours, theirs);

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
    bench::PrintRatio("unpaced download / raw pty loop", unpaced.Download / unpaced.Raw, "target <= 1.3");
    bench::PrintRatio("XMODEM ours / lrzsz sx", ours / theirs, "target <= 1.2");
    bench::PrintRatio("parser time / memcpy time", parse / copied, "parser target >= 50 MB/s");
    return 0;
}
