// Raw-data transfer throughput: one logger raw file holding a year of one-minute values for four
// sensors, transferred into an empty store (reading, checking, completing, merging and storing
// each day), against the same values written straight through the day writer. Each side takes
// the best of three rounds, each round in a fresh workspace made outside the timing, so that one
// disturbed moment of a shared machine does not decide the ratio. The transfer should reach at
// least half the day writer's speed. The transfer with the central-database export on (its
// database not reached, so the values of the days of each of the store's commits are kept in the
// journal just before it) is measured against the plain one; it should reach at least half of
// its speed.
// Run by hand: raw_bench [--help] [--quick] (--quick: 20 days).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "export/oracle/OracleExportService.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawTransfer.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Sensors = 4;
int Days = 365;
constexpr int PerDay = 1440;
const QString Station = QStringLiteral("0000000012");

int RawValue(int sensor, int day, int minute)
{
    return int(1000 + 800 * std::sin((day * PerDay + minute) * 0.001 + sensor));
}

QString SensorNumber(int n)
{
    return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
}

QByteArray RawFileText()
{
    QByteArray text = "K01100000012K012      00\r\nK80020  V105\r\n";
    text.reserve(Sensors * Days * (PerDay * 4 + 64) + 256);
    char value[5];
    for (int s = 1; s <= Sensors; ++s) {
        text += "K85 0001    K06 1234" + SensorNumber(s).toLatin1() +
                "\r\nK100110 0 00K18 00:01:00K20        2\r\n";
        for (int d = 0; d < Days; ++d) {
            text += "K30 " + DateToDottedDDMMYY(EncodeDate(2025, 1, 1) + d).toLatin1() + "\r\n";
            for (int m = 1; m <= PerDay; ++m) {
                std::snprintf(value, sizeof value, "%04X", RawValue(s, d, m) & 0xFFFF);
                text.append(value, 4);
                if (m % 32 == 0)
                    text += "\r\n";
            }
            text += d + 1 < Days ? "K23      0 0\r\n" : "K23      0 1\r\n";
        }
    }
    return text;
}

constexpr int Rounds = 3;
// Sensors 1-4 take the transfer, 11-14 the day writer.
constexpr int TransferSensor = 1, WriterSensor = 11;

// A workspace with the station, its sensors and the raw file in its raw folder; false when the
// file cannot be written.
bool PrepareWorkspace(const QString& workspaceFolder, int workspace, const QByteArray& text)
{
    const QString stationFolder = bench::PrepareStationWorkspace(workspaceFolder, workspace, Station);
    for (int s = 0; s < Sensors; ++s) {
        bench::AddPeriodicSensor(stationFolder, SensorNumber(TransferSensor + s), workspace);
        bench::AddPeriodicSensor(stationFolder, SensorNumber(WriterSensor + s), workspace);
    }
    const QString rawFolder = DefaultRawFolder(workspaceFolder);
    QDir().mkpath(rawFolder);
    QFile raw(rawFolder + "ED000");
    return raw.open(QIODevice::WriteOnly) && raw.write(text) == text.size();
}

// Seconds for transferring the raw file of the workspace; negative when it failed or stored too
// few days.
double TransferSeconds(const QString& workspaceFolder, int workspace)
{
    QElapsedTimer timer;
    timer.start();
    TRawTransferRequest request;
    request.Workspace = workspace;
    request.RawFolder = DefaultRawFolder(workspaceFolder);
    request.FileName = "ED000";
    request.KeepUntransferred = true;
    request.Quiet = true;
    const TRawTransferResult result = TransferRawFile(request);
    const double seconds = bench::Seconds(timer);
    if (!result.Code.isEmpty()) {
        std::fprintf(stderr, "transfer ended with %s\n", qPrintable(result.Code));
        return -1;
    }
    if (result.DaysStored != Sensors * Days) {
        std::fprintf(stderr, "%d days stored, %d expected\n", result.DaysStored, Sensors * Days);
        return -1;
    }
    return seconds;
}

// Seconds for the same transfer with the central-database export of programFolder on.
double MirroredTransferSeconds(const QString& workspaceFolder, int workspace, const QString& programFolder)
{
    TOracleExportService mirror(programFolder);
    TService<IRawOracleExportService>::Register(&mirror);
    const double seconds = TransferSeconds(workspaceFolder, workspace);
    TService<IRawOracleExportService>::Register(nullptr);
    return seconds;
}

// Seconds for writing the rows of every sensor straight through the day writer.
double WriterSeconds(const QString& workspaceFolder, int workspace, const std::vector<std::vector<TValueRow>>& rows)
{
    const QString stationFolder = BuildStationDir(workspaceFolder, Station);
    QElapsedTimer timer;
    timer.start();
    for (int s = 0; s < Sensors; ++s) {
        const QString sensor = SensorNumber(WriterSensor + s);
        CreateSensorDataStore(stationFolder, sensor, workspace);
        TDayWriterSettings settings;
        settings.StorageInterval = 600;
        settings.AllDays = true;
        WriteRowsToSensor(stationFolder, sensor, rows[size_t(s)], settings);
    }
    return bench::Seconds(timer);
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv))
        Days = 20;
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: raw_bench [--quick]\n"
            "Transfers a raw file of a year of one-minute values for four sensors into an empty store\n"
            "and writes the same values straight through the day writer; prints values per second of\n"
            "both and their ratio (the transfer should reach at least 0.5); then the transfer with the\n"
            "central-database export on against the plain one (target >= 0.5). --quick: 20 days.\n");
        return 0;
    }
    const QByteArray text = RawFileText();
    std::vector<std::vector<TValueRow>> rows(Sensors);
    for (int s = 0; s < Sensors; ++s)
        for (int d = 0; d < Days; ++d)
            for (int m = 1; m <= PerDay; ++m)
                rows[size_t(s)].push_back(
                    {EncodeDate(2025, 1, 1) + d + m / double(PerDay), RawValue(s + 1, d, m) / 100.0, 0});
    const double values = double(Sensors) * Days * PerDay;
    std::printf("values: %.0f (%d sensors, %d days of one-minute values), raw file %.1f MB\n", values,
                Sensors, Days, text.size() / 1e6);

    // The rounds take turns: the transfer (one run reads every sensor block of the file), then
    // the same values straight through the day writer.
    // A third side transfers into a workspace of its own with the central-database export on.
    QTemporaryDir dir;
    if (!bench::WriteUnreachableExportSettings(dir.path()))
        return bench::MeasurementFailed("cannot write the export settings");
    double transferSeconds = 1e300, writerSeconds = 1e300, mirroredSeconds = 1e300;
    for (int round = 1; round <= Rounds; ++round) {
        const QString workspaceFolder = dir.filePath(QStringLiteral("ws%1/").arg(round));
        const QString mirroredFolder = dir.filePath(QStringLiteral("ws%1/").arg(Rounds + round));
        if (!PrepareWorkspace(workspaceFolder, round, text) ||
            !PrepareWorkspace(mirroredFolder, Rounds + round, text))
            return bench::MeasurementFailed("cannot write the raw file");
        const double transfer = TransferSeconds(workspaceFolder, round);
        const double mirrored = MirroredTransferSeconds(mirroredFolder, Rounds + round, dir.path());
        if (transfer < 0 || mirrored < 0)
            return bench::MeasurementFailed("the transfer failed");
        transferSeconds = std::min(transferSeconds, transfer);
        mirroredSeconds = std::min(mirroredSeconds, mirrored);
        writerSeconds = std::min(writerSeconds, WriterSeconds(workspaceFolder, round, rows));
    }

    const double ours = values / transferSeconds;
    const double peer = values / writerSeconds;
    std::printf("raw transfer : %12.0f values/s (%.2f s, best of %d)\n", ours, transferSeconds, Rounds);
    std::printf("day writer   : %12.0f values/s (%.2f s, best of %d)\n", peer, writerSeconds, Rounds);
    bench::PrintRatio("transfer / day writer", ours / peer, "target >= 0.5");
    const double kept = values / mirroredSeconds;
    std::printf("mirror on    : %12.0f values/s (%.2f s, best of %d)\n", kept, mirroredSeconds, Rounds);
    bench::PrintRatio("transfer with the mirror / transfer", kept / ours, "target >= 0.5");
    return 0;
}
