// Raw-data transfer throughput: one logger raw file holding a year of one-minute values for four
// sensors, transferred into an empty store (reading, checking, completing, merging and storing
// each day), against the same values written straight through the day writer. The transfer
// should reach at least half the day writer's speed. Run by hand: raw_bench [--help].

#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "intake/raw/RawFileIndex.h"
#include "intake/raw/RawTransfer.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int Sensors = 4;
constexpr int Days = 365;
constexpr int PerDay = 1440;
const QString Station = QStringLiteral("0000000012");

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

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

void AddSensors(const QString& workspaceFolder, int first)
{
    const QString stationFolder = BuildStationDir(workspaceFolder, Station);
    CreateSensorTable(stationFolder, 1);
    for (int s = first; s < first + Sensors; ++s) {
        TSsParameter p;
        InitSensorParams(SensorNumber(s), p);
        p.Aperiodic = 0;
        p.Interval = 600;
        WriteSensorParams(stationFolder, SensorNumber(s), p, 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: raw_bench\n"
            "Transfers a raw file of a year of one-minute values for four sensors into an empty store\n"
            "and writes the same values straight through the day writer; prints values per second of\n"
            "both and their ratio (the transfer should reach at least 0.5).\n");
        return 0;
    }
    QTemporaryDir dir;
    const QString workspaceFolder = dir.filePath("ws1/");
    QDir().mkpath(workspaceFolder);
    WorkspacePaths[1] = workspaceFolder;
    CreateStationTable(workspaceFolder, 1);
    TMsParameter station;
    InitStationParams(Station, station);
    WriteStationParams(workspaceFolder, Station, station, 1);
    AddSensors(workspaceFolder, 1);  // for the transfer
    AddSensors(workspaceFolder, 11); // for the day writer

    const QByteArray text = RawFileText();
    const QString rawFolder = DefaultRawFolder(workspaceFolder);
    QDir().mkpath(rawFolder);
    {
        QFile raw(rawFolder + "ED000");
        if (!raw.open(QIODevice::WriteOnly) || raw.write(text) != text.size())
            return 1;
    }
    const double values = double(Sensors) * Days * PerDay;
    std::printf("values: %.0f (%d sensors, %d days of one-minute values), raw file %.1f MB\n", values,
                Sensors, Days, text.size() / 1e6);

    // The transfer: one run reads every sensor block of the file.
    QElapsedTimer timer;
    timer.start();
    TRawTransferRequest request;
    request.Workspace = 1;
    request.RawFolder = rawFolder;
    request.FileName = "ED000";
    request.KeepUntransferred = true;
    request.Quiet = true;
    const TRawTransferResult result = TransferRawFile(request);
    if (!result.Code.isEmpty()) {
        std::fprintf(stderr, "transfer ended with %s\n", qPrintable(result.Code));
        return 1;
    }
    const int daysStored = result.DaysStored;
    const double transferSeconds = Seconds(timer);
    if (daysStored != Sensors * Days) {
        std::fprintf(stderr, "%d days stored, %d expected\n", daysStored, Sensors * Days);
        return 1;
    }

    // The same values straight through the day writer.
    const QString stationFolder = BuildStationDir(workspaceFolder, Station);
    std::vector<std::vector<TValueRow>> rows(Sensors);
    for (int s = 0; s < Sensors; ++s)
        for (int d = 0; d < Days; ++d)
            for (int m = 1; m <= PerDay; ++m)
                rows[size_t(s)].push_back(
                    {EncodeDate(2025, 1, 1) + d + m / double(PerDay), RawValue(s + 1, d, m) / 100.0, 0});
    timer.restart();
    for (int s = 0; s < Sensors; ++s) {
        const QString sensor = SensorNumber(11 + s);
        CreateSensorDataStore(stationFolder, sensor, 1);
        TDayWriterSettings settings;
        settings.StorageInterval = 600;
        settings.AllDays = true;
        WriteRowsToSensor(stationFolder, sensor, rows[size_t(s)], settings);
    }
    const double writerSeconds = Seconds(timer);

    const double ours = values / transferSeconds;
    const double peer = values / writerSeconds;
    std::printf("raw transfer : %12.0f values/s (%.2f s)\n", ours, transferSeconds);
    std::printf("day writer   : %12.0f values/s (%.2f s)\n", peer, writerSeconds);
    std::printf("ratio        : %.2f (target at least 0.50)\n", ours / peer);
    return 0;
}
