// The search window's data overview against reading: the day states of 100 one-minute sensors
// over the overview's 181 days with gap marking on, against the same days read through the
// cursor alone, counting values, in the same run. Usage: overview_bench [--help] [--quick] [folder]
// (--quick: 10 sensors).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/series/SensorDataUnit.h"
#include "shell/search/DataOverview.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

namespace {

int Sensors = 100;
constexpr int Days = 181;
// The median of five runs each, so that a burst of load on a shared machine does not count.
constexpr int Repeats = 5;
constexpr double Start = 45000;  // 15 March 2023
constexpr int OneMinute = 600;   // tenths of a second

QString SensorNumber(int i)
{
    return QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'));
}

double OverviewSeconds(const QString& folder, double today, int& gaps)
{
    QElapsedTimer timer;
    timer.start();
    gaps = 0;
    const TDayStateRules rules{true, true, 6 / 24.0};
    for (int i = 0; i < Sensors; ++i) {
        TBinSensorData series(folder + "/", SensorNumber(i), {});
        for (TDayState state : ComputeDayStates(series, OneMinute, today, rules))
            gaps += state == TDayState::Gap;
    }
    return bench::Seconds(timer);
}

double ReadSeconds(const QString& folder, double today, long long& values)
{
    QElapsedTimer timer;
    timer.start();
    values = 0;
    for (int i = 0; i < Sensors; ++i) {
        TBinSensorData series(folder + "/", SensorNumber(i), {});
        series.Locate(today - (Days - 1));
        for (; !series.AtEnd && series.CurTime <= today + 1; series.MoveBy(1))
            ++values;
    }
    return bench::Seconds(timer);
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv))
        Sensors = 10;
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "overview_bench [--quick] [folder]\n"
            "Stores 181 days of one-minute values for 100 sensors, then times the data overview's\n"
            "day states (gap marking on) against reading the same days through the cursor,\n"
            "counting values. Prints both times and their ratio (target <= 1.3). --quick: 10 sensors.\n");
        return 0;
    }
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const std::vector<TValueRow> rows = bench::OneMinuteRows(Start, Days);
    TDayWriterSettings settings;
    settings.StorageInterval = OneMinute;
    settings.AllDays = true;
    for (int i = 0; i < Sensors; ++i) {
        CreateSensorDataStore(folder, SensorNumber(i), 0);
        WriteRowsToSensor(folder, SensorNumber(i), rows, settings);
    }
    const double today = Start + Days - 1;

    std::vector<double> overview, reading;
    int gaps = 0;
    long long values = 0;
    for (int r = 0; r < Repeats; ++r) {
        overview.push_back(OverviewSeconds(folder, today, gaps));
        reading.push_back(ReadSeconds(folder, today, values));
    }
    const double ours = bench::Median(overview);
    const double peer = bench::Median(reading);
    std::printf("sensors: %d, days: %d, values read: %lld\n", Sensors, Days, values);
    std::printf("data overview (gap marking on): %.3f s (%d gap days)\n", ours, gaps);
    std::printf("cursor reading the same days:   %.3f s\n", peer);
    bench::PrintRatio("time overview / reading", ours / peer, "target <= 1.3");
    return 0;
}
