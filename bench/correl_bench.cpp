// Correlation throughput: two sensors with a year of one-minute values in the store; the value
// pairs on a one-minute grid read from the store (cursors opened in the timed part), their
// statistics and a cross-correlogram over a 10-day span, against numpy computing corrcoef and the
// same lag covariances of the same values already in memory, in the same run.
// Usage: correl_bench [--help] [--quick] [folder] (--quick: 30 days, a 2-day span)

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/correlation/CorrelationValues.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double Start = 43831; // 1 January 2020
// 2020 is a leap year, so the full run stores 366 * 1440 = 527,040 values per sensor.
int Days = 366;
double SpanDays = 10;

// For lag k each a is paired with the b that comes k steps later, and the sum is divided by the
// pairs left: with n = 5 and k = 2, a[0..2] meets b[2..4] and the divisor is 3. The means are
// those of the whole series at every lag. Loading the files is not timed. The seconds must stay
// the first word printed and r the second, as main reads them by position.
const char* const NumpyPeer = R"(
import sys, time, numpy as np
a = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
b = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64)
lags = int(sys.argv[3])
t = time.perf_counter()
r = np.corrcoef(a, b)[0, 1]
da = a - a.mean(); db = b - b.mean()
n = len(a)
cov = np.empty(lags)
for k in range(lags):
    cov[k] = np.dot(da[:n - k], db[k:]) / (n - k)
print(time.perf_counter() - t, r, cov[0], cov[-1])
)";

// Headerless floats for np.fromfile; false when the file cannot be opened or takes fewer bytes
// than given.
bool WriteFloats(const QString& path, const std::vector<float>& values)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const qint64 bytes = qint64(values.size() * sizeof(float));
    return out.write(reinterpret_cast<const char*>(values.data()), bytes) == bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv)) {
        Days = 30;
        SpanDays = 2;
    }
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "correl_bench [--quick] [folder]\n"
            "Stores two sensors with a year of one-minute values, then times the value pairs on a\n"
            "one-minute grid read from the store, their statistics and a cross-correlogram over a\n"
            "10-day span against numpy's corrcoef and the same lag covariances of the same values in\n"
            "memory (python3 with numpy). Prints both times and their ratio (target: ours within\n"
            "3 times numpy's). --quick: 30 days and a 2-day span.\n");
        return 0;
    }
    QTemporaryDir temp;
    // The slash is needed because file names are appended directly, as in folder + "a.f32". Files
    // in a folder named by the user stay there; the temporary one goes when main ends.
    const QString folder = (argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path()) + "/";

    std::vector<TValueRow> rowsA = bench::OneMinuteRows(Start, Days);
    // The copy keeps the times and flags, so both sensors have a value at the same minutes. Only
    // the values change: a slow wave of about 4,833 minutes with a faster one of about 370 on top.
    std::vector<TValueRow> rowsB = rowsA;
    for (size_t i = 0; i < rowsB.size(); ++i)
        rowsB[i].Value = 20 + 3 * std::sin(i * 0.0013 + 0.5) + std::cos(i * 0.017);
    bench::StoreOneMinuteRows(folder, rowsA, "0001");
    bench::StoreOneMinuteRows(folder, rowsB, "0002");
    std::printf("values: %zu per sensor (%d days of one-minute values)\n", rowsA.size(), Days);

    QElapsedTimer timer;
    // Storing is done by now; opening both sensors counts towards our time.
    timer.start();
    TBinSensorData dataA(folder, "0001", {});
    TBinSensorData dataB(folder, "0002", {});
    TCorrelSource source{&dataA, &dataB, 0, 0, 0, 0};
    TCorrelRequest request;
    request.Start = Start;
    // The last row lies exactly on End, as the rows run from one minute after Start to 00:00 after
    // the last day.
    request.End = Start + Days;
    request.Interval = 1.0 / 1440;
    const TCorrelValues values = BuildValuePairs(source, request);
    // An intermediate reading: the timer runs on, so the total below includes the pairs.
    const double pairsSeconds = bench::Seconds(timer);
    TPairStatistics stats;
    // Has to come before the correlogram, which takes these statistics as input.
    CalcPairStatistics(values, stats);
    const TCorrelogram correlogram = CalcCorrelogram(values, stats, false, cvSingle, Start, SpanDays);
    const double ours = bench::Seconds(timer);

    // The peer gets the pairs as built from the store, not the rows generated above, so both sides
    // work on the same numbers.
    std::vector<float> a(values.A.begin(), values.A.end());
    std::vector<float> b(values.B.begin(), values.B.end());
    const QString pathA = folder + "a.f32";
    const QString pathB = folder + "b.f32";
    if (!WriteFloats(pathA, a) || !WriteFloats(pathB, b))
        return bench::MeasurementFailed("cannot write the values for the peer");
    const QStringList peer =
        bench::RunPythonPeer(NumpyPeer, {pathA, pathB, QString::number(correlogram.Values.size())}, "numpy");
    // The helper has already printed the reason. A list that is not empty holds at least two
    // words, so peer[0] and peer[1] below exist.
    if (peer.isEmpty())
        return bench::MeasurementFailed("the numpy peer failed");
    const double numpySeconds = peer[0].toDouble();
    std::printf("ours, from the store: %.3f s (pairs %.3f s; N %d, n %d; r %.6f; %zu lags)\n", ours, pairsSeconds,
                values.Count(), values.Pairs, stats.Coefficient, correlogram.Values.size());
    std::printf("numpy in memory:      %.3f s (r %s)\n", numpySeconds, peer[1].toLatin1().constData());
    // Our time includes reading the store while numpy starts from memory, so 0.6 s against 0.3 s,
    // a ratio of 2.000, is within the target. The ratio does not affect the exit code.
    bench::PrintRatio("time ours / numpy", ours / numpySeconds, "target <= 3");
    return 0;
}
