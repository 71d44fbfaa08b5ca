// Report throughput: ten years of one-minute values stored in one sensor's series; the main table
// and the duration table computed from the store (day-block figures only), against the same day
// means computed by SQLite (GROUP BY day over the values in one table) and by pandas
// (resample('D').mean()), in the same run. Usage: report_bench [--help] [--quick] [folder]
// (--quick: the report year 2023 alone).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "evaluation/reports/ReportRuns.h"
#include "evaluation/reports/YearbookData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {

// Also handed to the pandas script, so each side reports its best of the same number of rounds.
constexpr int Repeats = 3;
// Days are counted as whole numbers with the time as fraction. 41640 + 3652 (ten years with two
// leap days) is 45292, 1 January 2024, so the series ends with the report year 2023.
double FirstDay = 41640; // 1 January 2014
int Days = 3652;

// Takes the value file and the number of rounds as arguments. Only the resampling is timed, not
// reading the file or building the index; the best time is printed first, where main expects it.
const char* const PandasPeer = R"(
import sys, time, numpy as np, pandas as pd
v = np.fromfile(sys.argv[1], dtype=np.float32)
s = pd.Series(v, index=pd.date_range('2014-01-01 00:01', periods=len(v), freq='min'))
best = 1e9
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    d = s.resample('D').mean()
    best = min(best, time.perf_counter() - t)
print(best, len(d))
)";

// Returns the shortest of the rounds in seconds, as a disturbance can only lengthen one.
// Everything inside f is timed and f runs several times, so it must start afresh on each call.
template <class F>
double Best(F f)
{
    double best = 1e9;
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        f();
        best = std::min(best, bench::Seconds(timer));
    }
    return best;
}

// Day means of the values in one SQLite table, grouped by day; the time to group, not to load.
double SqliteDayMeans(const std::vector<TValueRow>& rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // The transaction left open here spans all inserts until the COMMIT below; without it each
    // insert would be a transaction of its own and loading would take far longer.
    sqlite3_exec(db, "CREATE TABLE v(t REAL, x REAL); BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO v VALUES(?, ?)", -1, &insert, nullptr);
    for (const TValueRow& row : rows) {
        sqlite3_bind_double(insert, 1, row.Time);
        sqlite3_bind_double(insert, 2, row.Value);
        sqlite3_step(insert);
        // A stepped statement must be reset before new values can be bound to it for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    int groups = 0;
    const double seconds = Best([&] {
        sqlite3_stmt* query = nullptr;
        // A value at midnight belongs to the day it ends: 41641.0 less 1e-7 is cut to 41640. The
        // shift is under a hundredth of a second, so 00:01 (41640.00069) stays in its own day.
        sqlite3_prepare_v2(db, "SELECT CAST(t - 1e-7 AS INTEGER) AS d, AVG(x) FROM v GROUP BY d", -1, &query, nullptr);
        // Reset in every round, otherwise the printed day count would add up over the rounds.
        groups = 0;
        // Stepping to the last row makes SQLite compute every group; the means themselves are not
        // kept.
        while (sqlite3_step(query) == SQLITE_ROW)
            ++groups;
        // Statements have to be finalized before sqlite3_close, which refuses to close a
        // connection that still has some.
        sqlite3_finalize(query);
    });
    sqlite3_close(db);
    std::printf("sqlite day means: %d days\n", groups);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the rows are made. The short series also ends at 45292 (44927 + 365), so
    // the reports find their year in both modes.
    if (bench::TakeQuickFlag(argc, argv)) {
        FirstDay = 44927; // 1 January 2023, the reports' year
        Days = 365;
    }
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "report_bench [--quick] [folder]\n"
            "Stores ten years of one-minute values, then times the main table, the duration table and\n"
            "the yearbook page\n"
            "against the day means by SQLite (GROUP BY day) and by pandas resample('D').mean() over\n"
            "the same values (python3 with pandas). Prints the times and the ratios (target: each\n"
            "report at most the SQLite time). --quick: the year 2023 alone.\n");
        return 0;
    }
    QTemporaryDir temp;
    // The temporary folder is deleted at the end of main; a folder named by the caller keeps the
    // files written to it, values.f32 among them.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    // The same rows feed the store, the SQLite table and the pandas file, so the three sides work
    // on equal values.
    const std::vector<TValueRow> rows = bench::OneMinuteRows(FirstDay, Days);
    bench::StoreOneMinuteRows(folder, rows);
    std::printf("values: %zu (%d days of one-minute values)\n", rows.size(), Days);

    TMsParameter station;
    InitStationParams("0000000001", station);
    TSsParameter sensor;
    InitSensorParams("0001", sensor);
    // The sensor's data range spans the stored days; DataTo is the midnight that ends the last
    // one.
    sensor.DataFrom = FirstDay;
    sensor.DataTo = FirstDay + Days;
    sensor.Tolerance = 0;
    const TReportRunHost host; // no boxes, no preview: yearbook mode
    // Each round opens its own cursor, so opening the series is part of the time and no round
    // starts where the previous one stopped. The two reports below do the same.
    const double mainSeconds = Best([&] {
        TBinSensorData data(folder + "/", "0001", {});
        RunMainTable({data, station, sensor, {}}, host, false, 2023, true);
    });
    const double durationSeconds = Best([&] {
        TBinSensorData data(folder + "/", "0001", {});
        RunDurationTable({data, station, sensor, {}}, host, 2023, true);
    });
    const double yearbookSeconds = Best([&] {
        TBinSensorData data(folder + "/", "0001", {});
        ComputeYearbookPage({data, station, sensor, {}}, host, 2023);
    });
    const double sqliteSeconds = SqliteDayMeans(rows);

    const QString valuesPath = folder + "/values.f32";
    QFile out(valuesPath);
    out.open(QIODevice::WriteOnly);
    for (const TValueRow& row : rows) {
        // Bare 32-bit floats without a header, which is what np.fromfile reads with dtype float32;
        // the times are not written, as the script makes its own index.
        const float v = float(row.Value);
        out.write(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // Closing flushes the buffered tail; Python would otherwise read a file that is too short.
    out.close();
    const QStringList peer = bench::RunPythonPeer(PandasPeer, {valuesPath, QString::number(Repeats)}, "pandas");
    if (peer.isEmpty())
        return bench::MeasurementFailed("the pandas peer failed");
    const double pandasSeconds = peer[0].toDouble();
    std::printf("main table:                  %.4f s\n", mainSeconds);
    std::printf("duration table:              %.4f s\n", durationSeconds);
    std::printf("yearbook page:               %.4f s (its extreme search walks every value)\n",
                yearbookSeconds);
    std::printf("sqlite GROUP BY day:         %.4f s\n", sqliteSeconds);
    std::printf("pandas resample('D').mean(): %.4f s\n", pandasSeconds);
    // Quotients of seconds, so smaller is better for the report: 0.02 s against 0.08 s gives 0.25.
    bench::PrintRatio("main / sqlite", mainSeconds / sqliteSeconds, "target <= 1");
    bench::PrintRatio("duration / sqlite", durationSeconds / sqliteSeconds, "target <= 1");
    bench::PrintRatio("yearbook page / sqlite", yearbookSeconds / sqliteSeconds, "no target");
    bench::PrintRatio("main / pandas", mainSeconds / pandasSeconds, "no target");
    bench::PrintRatio("duration / pandas", durationSeconds / pandasSeconds, "no target");
    return 0;
}
