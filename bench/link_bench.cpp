// Logger-link throughput: a stored-data read of one-minute values for 8 sensors (30 days unless
// --days says otherwise) from the simulated logger over a pseudo-terminal, first paced at the
// 115200 Bd of a real line, then without a limit. Our figure is the bytes per second the read
// moves; the peer's figure is the line's own limit (11520 bytes per second at 115200 Bd, 8N1).
// Target: at least 90 % of the line speed. Then the small loggers at 38400 Bd: a Quintarra's
// whole memory ("F1001", 32,773 bytes) and a selective read of 30 days of two-minute values in
// numbered blocks, each against the paced minimum of the bytes the logger sent (target: at most
// 1.1 times it). Run by hand: link_bench [--days N] [--quick] [--help] (--quick: one day of two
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
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>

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

// A small-logger read over a pseudo-terminal paced at 38400 Bd: the whole memory or the blocks.
TRun ReadSmallLogger(bool wholeMemory)
{
    TPtyPair pty;
    TSimulatedSmallLogger logger(pty);
    logger.BytesPerSecond = SmallLoggerBytesPerSecond;
    logger.Memory = QByteArray(SmallLoggerRingOf(SmallLoggerQuintarra).Size + 2, '\x21');
    logger.Stream = TSimulatedSmallLogger::DayStream(SelectiveDays, TwoMinuteIndex, 720);
    logger.BlockSize = 1024;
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

void PrintSmallLoggerRun(const char* name, const TRun& run)
{
    const double minimum = double(run.bytes) / SmallLoggerBytesPerSecond;
    std::printf("%-28s %7lld bytes   ours %6.2f s   paced minimum %6.2f s\n", name,
                static_cast<long long>(run.bytes), run.seconds, minimum);
    bench::PrintRatio(qPrintable(QStringLiteral("%1, ours / paced minimum").arg(QLatin1String(name))),
                      run.seconds / minimum, "target <= 1.1");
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
                "logger's whole memory and 30 days in blocks at %d Bd against the paced minimum\n"
                "(target: at most 1.1 times it). --quick: one day of two sensors; the small logger paced ten "
                "times\n"
                "faster, with 3 days in blocks.\n",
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
    const TRun memory = ReadSmallLogger(true);
    const TRun blocks = ReadSmallLogger(false);
    if (!memory.ok || !blocks.ok)
        return bench::MeasurementFailed("a small logger's read failed");
    bench::PrintRatio("paced ours / line limit", pacedRate / LineBytesPerSecond, "target >= 0.9");
    PrintSmallLoggerRun("small logger, whole memory", memory);
    PrintSmallLoggerRun("small logger, days in blocks", blocks);
    return 0;
}
