// Logger-link throughput: a stored-data read of one-minute values for 8 sensors (30 days unless
// --days says otherwise) from the simulated logger over a pseudo-terminal, first paced at the
// 115200 Bd of a real line, then without a limit. Our figure is the bytes per second the read
// moves; the peer's figure is the line's own limit (11520 bytes per second at 115200 Bd, 8N1).
// Target: at least 90 % of the line speed. Then the small loggers at 38400 Bd: a Quintarra's
// whole memory ("F1001", 32,773 bytes) and a selective read of 30 days of two-minute values in
// numbered blocks, each against the same exchange with the same simulated logger through the bare
// pseudo-terminal (the commands, the waits the protocol asks for, plain reads of exactly the bytes
// sent), measured in the same run; each side the best of two runs (target: at most 1.1 times the
// bare line). Run by hand: link_bench [--days N] [--quick] [--help] (--quick: one day of two
// sensors, the small logger paced ten times faster with 3 days in blocks).

#include "bench/BenchRun.h"
#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/paths/CommPaths.h"
#include "comm/smalllogger/SmallLoggerMemory.h"
#include "platform/port/Vport.h"
#include "tests/comm_link/SimulatedLogger.h"
#include "tests/comm_link/SimulatedSmallLogger.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

int Sensors = 8;
constexpr int LineSpeed = 115200;
constexpr int LineBytesPerSecond = LineSpeed / 10;  // start, 8 data and stop bit per byte
constexpr int BenchCom = 9;

class TBenchOwner : public IKomOwner {
public:
    QString StatusText() const override { return status; }
    void SetStatusText(const QString& text) override { status = text; }
    const std::atomic<bool>* CancelFlag() const override { return &cancel; }
    QString status;
    std::atomic<bool> cancel{false};
};

struct TRun {
    qint64 bytes = 0;
    double seconds = 0;
    bool ok = false;
};

// Times a read on a connected direct link at speed to the peer on the bench's port.
TRun TimeLinkRead(int speed, const std::function<void(TKomParameter&)>& setUp,
                  const std::function<bool(TKomObj&)>& read)
{
    QTemporaryDir workspace;
    TBenchOwner owner;
    TKomObj kom(1, &owner);
    kom.Params.Path = DeliveredCommPaths()[pkDirect];
    kom.Params.Path.COMNR = BenchCom;
    kom.Params.Path.BAUDRATE = speed;
    kom.Params.WorkspaceDir = workspace.path() + '/';
    setUp(kom.Params);
    TRun run;
    if (kom.OpenPort(ComPortInteractive) && kom.Connect()) {
        QElapsedTimer timer;
        timer.start();
        run.ok = read(kom);
        run.seconds = timer.elapsed() / 1000.0;
        kom.HangUp();
    }
    kom.ClosePort();
    return run;
}

TRun ReadLogger(int days, int bytesPerSecond)
{
    TPtyPair pty;
    TSimulatedLogger logger(pty);
    logger.Speed = LineSpeed;
    logger.BytesPerSecond = bytesPerSecond;
    logger.Sensors.clear();
    for (int s = 1; s <= Sensors; ++s) {
        const QString sensor = QString::number(s).rightJustified(4, '0');
        logger.Sensors << sensor;
        logger.AddStoredData(sensor, QDate(2026, 1, 1), days, 1440);
    }
    SetComPortDevice(BenchCom, pty.SlavePath);
    logger.Start();

    TRun run = TimeLinkRead(
        LineSpeed,
        [](TKomParameter& p) {
            p.RunMode = rmStoredData;
            p.AllSensors = true;
            p.AllData = true;
        },
        [](TKomObj& kom) {
            kom.ReadStation();
            return kom.ErrorCode == 0 && kom.RawFileWritten;
        });
    logger.Stop();
    SetComPortDevice(BenchCom, {});
    run.bytes = logger.BytesSent();
    return run;
}

constexpr int SmallLoggerSpeed = 38400;
int SmallLoggerBytesPerSecond = SmallLoggerSpeed / 10;
int SelectiveDays = 30;
constexpr int TwoMinuteIndex = 2;

// The small logger of the bench, paced at 38400 Bd, with its whole memory and its days in blocks.
void SetUpSmallLogger(TSimulatedSmallLogger& logger)
{
    logger.BytesPerSecond = SmallLoggerBytesPerSecond;
    logger.Memory = QByteArray(SmallLoggerRingOf(SmallLoggerQuintarra).Size + 2, '\x21');
    logger.Stream = TSimulatedSmallLogger::DayStream(SelectiveDays, TwoMinuteIndex, 720);
    logger.BlockSize = 1024;
}

// The peer's side of the line: the slave of the pseudo-terminal read and written directly.
class TBareLine {
public:
    explicit TBareLine(const QString& path)
        : fd(::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC))
    {
    }
    ~TBareLine()
    {
        if (fd >= 0)
            ::close(fd);
    }
    bool Write(const QByteArray& bytes)
    {
        return fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }
    // Exactly count bytes, or fewer when the line stays silent for a second.
    QByteArray Read(qsizetype count)
    {
        QByteArray bytes;
        char buffer[4096];
        while (bytes.size() < count) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                break;
            const ssize_t n =
                ::read(fd, buffer, size_t(qMin<qsizetype>(count - bytes.size(), sizeof buffer)));
            if (n <= 0)
                break;
            bytes.append(buffer, qsizetype(n));
        }
        return bytes;
    }

private:
    int fd;
};

// The same exchange with the same logger through the bare line: the commands, the waits the
// protocol asks for (100 ms after CAN, 20 ms before the start byte), and plain reads of exactly
// the bytes the logger sends. What our link takes beyond it is what the link adds.
TRun PeerSmallLoggerRead(bool wholeMemory)
{
    TPtyPair pty;
    TSimulatedSmallLogger logger(pty);
    SetUpSmallLogger(logger);
    logger.Start();
    TBareLine line(pty.SlavePath);
    TRun run;
    QElapsedTimer timer;
    timer.start();
    if (wholeMemory) {
        line.Write("F1001 \r");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        line.Write("S");
        const QByteArray expected = TSimulatedSmallLogger::SummedAnswer(logger.Memory, 0x1235);
        run.ok = line.Read(expected.size()) == expected;
    } else {
        line.Write(QByteArray(1, 0x18));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        line.Write("F1005G0001\r");
        for (;;) {
            const QByteArray start = line.Read(1);
            if (start != "\x01") {
                run.ok = start == "\x04";
                break;
            }
            const QByteArray header = line.Read(3);
            if (header.size() < 3 ||
                line.Read((std::uint8_t(header[0]) << 8 | std::uint8_t(header[1])) + 2).isEmpty())
                break;
            line.Write("\x06");
        }
        line.Write("\x06");
    }
    run.seconds = timer.elapsed() / 1000.0;
    logger.Stop();
    run.bytes = logger.BytesSent();
    return run;
}

// A small-logger read through our link.
TRun ReadSmallLogger(bool wholeMemory)
{
    TPtyPair pty;
    TSimulatedSmallLogger logger(pty);
    SetUpSmallLogger(logger);
    SetComPortDevice(BenchCom, pty.SlavePath);
    logger.Start();

    TRun run = TimeLinkRead(
        SmallLoggerSpeed,
        [](TKomParameter& p) {
            p.StationType = SmallLoggerQuintarra;
            p.FirmwareVersion = QStringLiteral("V120");
        },
        [&](TKomObj& kom) {
            kom.Alive = true;
            if (wholeMemory)
                return kom.ReadMemoryCommand("F1001 ", false, 0x1235, 1, 32773).size() == logger.Memory.size();
            double to = NoReadDate, from = NoReadDate;
            return !kom.ReadLoggerBlocks(QStringLiteral("0012345678"), QStringLiteral("0001"), 29000, to, from)
                        .isEmpty();
        });
    logger.Stop();
    SetComPortDevice(BenchCom, {});
    run.bytes = logger.BytesSent();
    return run;
}

// Each side's best of two runs, so that one disturbed moment of a shared machine does not decide.
TRun BestOf(const std::function<TRun()>& read)
{
    TRun best;
    for (int run = 0; run < 2; ++run) {
        const TRun next = read();
        if (!next.ok)
            return next;
        if (!best.ok || next.seconds < best.seconds)
            best = next;
    }
    return best;
}

void PrintSmallLoggerRun(const char* name, const TRun& ours, const TRun& peer)
{
    std::printf("%-28s %7lld bytes   ours %6.2f s   bare line %6.2f s   paced minimum %6.2f s\n", name,
                static_cast<long long>(ours.bytes), ours.seconds, peer.seconds,
                double(ours.bytes) / SmallLoggerBytesPerSecond);
    bench::PrintRatio(qPrintable(QStringLiteral("%1, ours / bare line").arg(QLatin1String(name))),
                      ours.seconds / peer.seconds, "target <= 1.1");
}

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    QCoreApplication app(argc, argv);
    int days = quick ? 1 : 30;
    if (quick) {
        Sensors = 2;
        SmallLoggerBytesPerSecond *= 10;
        SelectiveDays = 3;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "link_bench [--quick] [--days N]\n"
                "Reads N days (default 30) of one-minute stored data for %d sensors from a simulated\n"
                "logger over a pseudo-terminal paced at %d Bd, then unpaced, and prints the bytes per\n"
                "second against the line's own limit (target: at least 90 %%). Then reads a small\n"
                "logger's whole memory and 30 days in blocks at %d Bd against the same exchange over\n"
                "the bare line (target: at most 1.1 times it). --quick: one day of two sensors; the\n"
                "small logger paced ten times faster, with 3 days in blocks.\n",
                Sensors, LineSpeed, SmallLoggerSpeed);
            return 0;
        }
        if (std::strcmp(argv[i], "--days") == 0 && i + 1 < argc)
            days = std::max(1, std::atoi(argv[++i]));
    }
    const TRun paced = ReadLogger(days, LineBytesPerSecond);
    const TRun free = ReadLogger(days, 0);
    if (!paced.ok || !free.ok)
        return bench::MeasurementFailed("the read failed");
    const double pacedRate = paced.bytes / paced.seconds;
    const double freeRate = free.bytes / free.seconds;
    std::printf("stored data, %d sensors x %d days of one-minute values (%lld bytes)\n", Sensors, days,
                static_cast<long long>(paced.bytes));
    std::printf("at %d Bd:    ours %10.0f B/s   line limit %8d B/s\n", LineSpeed, pacedRate,
                LineBytesPerSecond);
    std::printf("no limit:       ours %10.0f B/s   (%.1f times the line limit)\n", freeRate,
                freeRate / LineBytesPerSecond);
    const TRun memory = BestOf([] { return ReadSmallLogger(true); });
    const TRun peerMemory = BestOf([] { return PeerSmallLoggerRead(true); });
    const TRun blocks = BestOf([] { return ReadSmallLogger(false); });
    const TRun peerBlocks = BestOf([] { return PeerSmallLoggerRead(false); });
    if (!memory.ok || !blocks.ok)
        return bench::MeasurementFailed("a small logger's read failed");
    if (!peerMemory.ok || !peerBlocks.ok)
        return bench::MeasurementFailed("a small logger's read over the bare line failed");
    bench::PrintRatio("paced ours / line limit", pacedRate / LineBytesPerSecond, "target >= 0.9");
    PrintSmallLoggerRun("small logger, whole memory", memory, peerMemory);
    PrintSmallLoggerRun("small logger, days in blocks", blocks, peerBlocks);
    return 0;
}
