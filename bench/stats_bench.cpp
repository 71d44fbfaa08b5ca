// Year statistics throughput: ten years of one-minute values stored in one sensor's series, the
// year statistic of every year read from the store (day-block figures through one cursor opened
// in the timed part), against numpy computing sum, mean, minimum and maximum of the same values
// already in memory, in the same run. Usage: stats_bench [--help] [--quick] [folder] (--quick: one
// year).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/statistics/PeriodStatistics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Not const because --quick lowers it to 1. It sets both how many days are stored and how many
// years are summed, so it must be final before the rows are made.
int Years = 10;
constexpr int Repeats = 5;

// Loading the file stays outside the timed loop. Sums accumulate in float64, as a float32
// accumulator would lose digits over millions of values. The best time is printed first and the
// sum second, the order main reads them in.
const char* const NumpyPeer = R"(
import sys, time, numpy as np
v = np.fromfile(sys.argv[1], dtype=np.float32)
best = 1e9
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    s = v.sum(dtype=np.float64); m = v.mean(dtype=np.float64); lo = v.min(); hi = v.max()
    best = min(best, time.perf_counter() - t)
print(best, s, m, lo, hi)
)";

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv))
        Years = 1;
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("stats_bench [--quick] [folder]\n"
                    "Stores ten years of one-minute values, then times the year statistic of every year\n"
                    "read from the store against numpy's sum, mean, min and max of the same values in\n"
                    "memory (python3 with numpy). Prints both times and their ratio (target >= 0.5).\n"
                    "--quick: one year.\n");
        return 0;
    }
    // Deleted with its contents when main returns; a folder given by the user keeps the series and
    // values.f32.
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    // Leap days are counted: ten years give EncodeDate(2024, 1, 1) - 41640 = 3652 days, one year
    // gives 365.
    const std::vector<TValueRow> rows =
        bench::OneMinuteRows(41640, int(EncodeDate(2014 + Years, 1, 1) - 41640)); // from 1 January 2014
    std::vector<float> values;
    values.reserve(rows.size());
    for (const TValueRow& row : rows)
        values.push_back(float(row.Value));
    bench::StoreOneMinuteRows(folder, rows);
    std::printf("values: %zu (%d years of one-minute values)\n", values.size(), Years);

    double best = 1e9;
    double total = 0;
    // The fastest round counts, as on the numpy side. The cursor is built anew in each round, so
    // no round saves the cost of opening it.
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        total = 0;
        TBinSensorData data(folder + "/", "0001", {});
        for (int y = 0; y < Years; ++y) {
            TPeriodStatistic stat;
            TPeriodExtremes ext;
            TMomMinMax mom;
            CalcYearStatistic(data, vkMean, 0, EncodeDate(2014 + y, 1, 1), stat, ext, 0, &mom);
            total += stat.Total;
        }
        best = std::min(best, bench::Seconds(timer));
    }

    const QString valuesPath = folder + "/values.f32";
    QFile out(valuesPath);
    out.open(QIODevice::WriteOnly);
    // Bare native floats without a header, the layout np.fromfile expects for float32.
    out.write(reinterpret_cast<const char*>(values.data()), qint64(values.size() * sizeof(float)));
    // Closing flushes QFile's buffer, so the Python process finds the whole file.
    out.close();
    const QStringList peer = bench::RunPythonPeer(NumpyPeer, {valuesPath, QString::number(Repeats)}, "numpy");
    if (peer.isEmpty())
        return bench::MeasurementFailed("the numpy peer failed");
    const double numpySeconds = peer[0].toDouble();
    std::printf("year statistics, %d years from the store: %.4f s (total %.1f)\n", Years, best, total);
    std::printf("numpy sum/mean/min/max in memory:        %.4f s (sum %s)\n", numpySeconds,
                peer[1].toLatin1().constData());
    // Numpy's time is the numerator, so higher is better: 0.01 s against our 0.02 s gives 0.5,
    // just on target.
    bench::PrintRatio("speed ours / numpy", numpySeconds / best, "target >= 0.5");
    return 0;
}
