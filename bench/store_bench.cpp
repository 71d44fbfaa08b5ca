// Series store throughput: ten years of one-minute values written to one sensor by the day
// writer and read back value by value through the cursor, against the same values inserted
// into a plain SQLite table (one transaction, prepared statement) and scanned in time order, and
// a memcpy of the data file's bytes as the physical bound (warm: best of several copies into a
// buffer written before; the cursor's walk is the best of as many, each walk taken right after a
// copy, so that both meet the same load on a shared machine). Then every day of 10 and of
// 100 years of hourly values is rewritten, to show how a rewrite grows with the series' length.
// Run by hand: store_bench [--quick] [folder].

#include "BenchRun.h"
#include "BenchSeries.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr double Start = 41640; // 1 January 2014
constexpr int CopyRuns = 5;

struct TSqlite {
    sqlite3* Db = nullptr;
    bool Failed = false;

    ~TSqlite() { sqlite3_close(Db); }
    bool Ok(int rc, int expected = SQLITE_OK)
    {
        if (rc != expected && !Failed) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
            Failed = true;
        }
        return rc == expected;
    }
};

TDayWriterSettings AllDays()
{
    TDayWriterSettings settings;
    settings.StorageInterval = 600;
    settings.AllDays = true;
    return settings;
}

double WriteSeconds(const QString& folder, const QString& sensor, const std::vector<TValueRow>& rows,
                    const TDayWriterSettings& settings)
{
    QElapsedTimer timer;
    timer.start();
    WriteRowsToSensor(folder, sensor, rows, settings);
    return bench::Seconds(timer);
}

// Every value through the cursor, step by step, with the cursor opened in the timed part; read
// counts them.
double CursorSeconds(const QString& folder, long long& read, double& sum)
{
    QElapsedTimer timer;
    timer.start();
    TBinSensorData cursor(folder, "0001", {});
    cursor.First();
    read = 0;
    sum = 0;
    do {
        sum += cursor.CurValue + cursor.CurTime * 0;
        ++read;
        cursor.MoveBy(1);
    } while (!cursor.AtEnd);
    return bench::Seconds(timer);
}

// The bound measured warm: the target buffer is written before, the best of several copies counts.
double CopySeconds(const QByteArray& bytes, std::vector<char>& copy)
{
    QElapsedTimer timer;
    timer.start();
    std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
    const double seconds = bench::Seconds(timer);
    volatile char keep = copy[copy.size() / 2];
    (void)keep;
    return seconds;
}

struct TReadAndCopy {
    double Read = 1e9;
    double Copy = 1e9;
};

// The best of CopyRuns cursor walks and of as many copies of bytes, in turns.
TReadAndCopy ReadAndCopySeconds(const QString& folder, const QByteArray& bytes, long long& read, double& sum)
{
    std::vector<char> copy(size_t(bytes.size()), 1);
    TReadAndCopy best;
    for (int run = 0; run < CopyRuns; ++run) {
        best.Copy = std::min(best.Copy, CopySeconds(bytes, copy));
        best.Read = std::min(best.Read, CursorSeconds(folder, read, sum));
    }
    best.Copy = std::max(best.Copy, 1e-9);
    return best;
}

double SqliteInsertSeconds(TSqlite& sql, const std::vector<TValueRow>& rows)
{
    QElapsedTimer timer;
    timer.start();
    sqlite3_stmt* insert = nullptr;
    if (sql.Ok(sqlite3_exec(sql.Db, "BEGIN", nullptr, nullptr, nullptr)) &&
        sql.Ok(sqlite3_prepare_v2(sql.Db, "INSERT INTO v(time, value, flags) VALUES (?, ?, ?)", -1, &insert,
                                  nullptr))) {
        for (const TValueRow& row : rows) {
            sqlite3_bind_int64(insert, 1, std::llround(row.Time * 864000.0)); // tenths of a second
            sqlite3_bind_double(insert, 2, row.Value);
            sqlite3_bind_int(insert, 3, row.Flags);
            if (!sql.Ok(sqlite3_step(insert), SQLITE_DONE))
                break;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sql.Ok(sqlite3_exec(sql.Db, "COMMIT", nullptr, nullptr, nullptr));
    }
    return bench::Seconds(timer);
}

double SqliteScanSeconds(TSqlite& sql, long long& read, double& sum)
{
    QElapsedTimer timer;
    timer.start();
    read = 0;
    sum = 0;
    sqlite3_stmt* scan = nullptr;
    if (sql.Ok(sqlite3_prepare_v2(sql.Db, "SELECT time, value, flags FROM v ORDER BY time", -1, &scan,
                                  nullptr))) {
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const double time = double(sqlite3_column_int64(scan, 0)) / 864000.0;
            sum += sqlite3_column_double(scan, 1) + time * 0 + sqlite3_column_int(scan, 2);
            ++read;
        }
        sqlite3_finalize(scan);
    }
    return bench::Seconds(timer);
}

// The cursor's checksum of the rows as the store keeps them (values as floats), added in the same
// order: any value read back otherwise changes it.
double StoredValueSum(const std::vector<TValueRow>& rows)
{
    double sum = 0;
    for (const TValueRow& row : rows)
        sum += double(float(row.Value));
    return sum;
}

std::vector<TValueRow> HourlyRows(int days)
{
    std::vector<TValueRow> rows;
    rows.reserve(size_t(days) * 24);
    for (int d = 0; d < days; ++d)
        for (int h = 1; h <= 24; ++h)
            rows.push_back({Start + d + h / 24.0, 10.0 + std::sin(d * 24 + h), 0});
    return rows;
}

// Writes every day of years of hourly values to a new sensor, then rewrites every one of them
// (old blocks released); returns the rewrite's seconds.
double RewriteSeconds(const QString& folder, const QString& sensor, int years)
{
    const std::vector<TValueRow> rows = HourlyRows(int(years * 365.25));
    CreateSensorDataStore(folder, sensor, 0);
    const double first = WriteSeconds(folder, sensor, rows, AllDays());
    TDayWriterSettings rewrite = AllDays();
    rewrite.NoOriginal = true;
    const double seconds = WriteSeconds(folder, sensor, rows, rewrite);
    std::printf(
        "%3d years of hourly values: first write %.3f s, rewrite of every day %.3f s (%.1f us a day)\n",
        years, first, seconds, seconds / (years * 365.25) * 1e6);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    const char* const usage =
        "Usage: store_bench [--quick] [FOLDER]\n"
        "Writes ten years (--quick: one) of one-minute values to one sensor in FOLDER (a temporary\n"
        "folder when none is given), reads them back and compares with plain SQLite and a warm memcpy;\n"
        "then rewrites every day of 10 and 100 years (--quick: 1 and 10) of hourly values.\n";
    if (const int exitCode = bench::CheckFolderArgument(argc, argv, usage); exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    // 2014-01-01 00:01 on, one value a minute.
    const int days = quick ? 365 : 3652;
    const std::vector<TValueRow> rows = bench::OneMinuteRows(Start, days);
    const double n = double(rows.size());
    std::printf("values: %.0f (%d days of one-minute values)\n", n, days);

    CreateSensorDataStore(folder, "0001", 0);
    const double writeSeconds = WriteSeconds(folder, "0001", rows, AllDays());
    QFile data(DataFilePath(folder, "0001"));
    if (!data.open(QIODevice::ReadOnly))
        return bench::MeasurementFailed("the data file cannot be read");
    const QByteArray bytes = data.readAll();
    long long read = 0;
    double sum = 0;
    const TReadAndCopy readAndCopy = ReadAndCopySeconds(folder, bytes, read, sum);
    const double readSeconds = readAndCopy.Read;
    const double copySeconds = readAndCopy.Copy;

    TSqlite sql;
    const QByteArray dbPath = QFile::encodeName(folder + "/plain.sqlite");
    sql.Ok(sqlite3_open(dbPath.constData(), &sql.Db));
    sql.Ok(sqlite3_exec(sql.Db, "CREATE TABLE v(time INTEGER PRIMARY KEY, value REAL, flags INTEGER)",
                        nullptr, nullptr, nullptr));
    const double sqliteWriteSeconds = SqliteInsertSeconds(sql, rows);
    long long sqliteRead = 0;
    double sqliteSum = 0;
    const double sqliteReadSeconds = SqliteScanSeconds(sql, sqliteRead, sqliteSum);

    auto rate = [&](double seconds) { return n / seconds; };
    std::printf("data file: %lld bytes\n", (long long)bytes.size());
    std::printf("day writer      %12.0f values/s  (%.3f s)\n", rate(writeSeconds), writeSeconds);
    std::printf("sqlite insert   %12.0f values/s  (%.3f s)\n", rate(sqliteWriteSeconds), sqliteWriteSeconds);
    std::printf("cursor read     %12.0f values/s  (%.3f s, best of %d)\n", rate(readSeconds), readSeconds, CopyRuns);
    std::printf("sqlite scan     %12.0f values/s  (%.3f s)\n", rate(sqliteReadSeconds), sqliteReadSeconds);
    std::printf("warm memcpy     %12.0f values/s  (%.4f s, best of %d)\n", rate(copySeconds), copySeconds,
                CopyRuns);
    std::printf("checksums: %.1f %.1f (%lld values read, %lld rows scanned)\n", sum, sqliteSum, read,
                sqliteRead);
    if (sql.Failed)
        return bench::MeasurementFailed("the SQLite peer failed");
    if (read != (long long)rows.size() || sqliteRead != read)
        return bench::MeasurementFailed("not every value was read back");
    if (sum != StoredValueSum(rows))
        return bench::MeasurementFailed("the cursor read other values than were stored");

    // A rewrite that grows with the square of the series' length shows a growth per day near 10.
    const int shortYears = quick ? 1 : 10;
    const int longYears = quick ? 10 : 100;
    const double shortRewrite = RewriteSeconds(folder, "0002", shortYears);
    const double longRewrite = RewriteSeconds(folder, "0003", longYears);
    std::printf("rewrite time per day, %d years against %d: %.2f (1 linear, %d quadratic)\n", longYears,
                shortYears, (longRewrite / longYears) / (shortRewrite / shortYears), longYears / shortYears);

    bench::PrintRatio("writer / sqlite insert", sqliteWriteSeconds / writeSeconds, "target >= 15");
    bench::PrintRatio("cursor / sqlite scan", sqliteReadSeconds / readSeconds, "target >= 10");
    bench::PrintRatio("cursor / warm memcpy", copySeconds / readSeconds, "target >= 0.18");
    return 0;
}
