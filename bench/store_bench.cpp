// Series store throughput: ten years of one-minute values written to one sensor by the day
// writer and read back value by value through the cursor, against the same values inserted
// into a plain SQLite table (one transaction, prepared statement) and scanned in time order, and
// a memcpy of the data file's bytes as the physical bound. Run by hand: store_bench [folder].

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

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

void Check(int rc, sqlite3* db, int expected = SQLITE_OK)
{
    if (rc != expected) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const char* const usage =
        "Usage: store_bench [FOLDER]\n"
        "Writes ten years of one-minute values to one sensor in FOLDER (a temporary folder\n"
        "when none is given), reads them back and compares with plain SQLite and memcpy.\n";
    if (const int exitCode = bench::CheckFolderArgument(argc, argv, usage); exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();

    // 2014-01-01 00:01 to 2024-01-01 00:00, one value a minute.
    const double start = 41640; // 1 January 2014
    const int days = 3652;
    const std::vector<TValueRow> rows = bench::OneMinuteRows(start, days);
    const double n = double(rows.size());
    std::printf("values: %.0f (%d days of one-minute values)\n", n, days);

    // Day writer.
    CreateSensorDataStore(folder, "0001", 0);
    QElapsedTimer timer;
    timer.start();
    TDayWriterSettings settings;
    settings.StorageInterval = 600;
    settings.AllDays = true;
    WriteRowsToSensor(folder, "0001", rows, settings);
    const double writeSeconds = Seconds(timer);

    // Cursor, value by value.
    timer.restart();
    double sum = 0;
    long long read = 0;
    {
        TBinSensorData cursor(folder, "0001", {});
        cursor.First();
        do {
            sum += cursor.CurValue + cursor.CurTime * 0;
            ++read;
            cursor.MoveBy(1);
        } while (!cursor.AtEnd);
    }
    const double readSeconds = Seconds(timer);
    if (read != (long long)rows.size())
        std::fprintf(stderr, "cursor read %lld values\n", read);

    // SQLite: insert in one transaction with a prepared statement, scan in time order.
    const QByteArray dbPath = QFile::encodeName(folder + "/plain.sqlite");
    sqlite3* db = nullptr;
    Check(sqlite3_open(dbPath.constData(), &db), db);
    Check(sqlite3_exec(db, "CREATE TABLE v(time INTEGER PRIMARY KEY, value REAL, flags INTEGER)", nullptr, nullptr,
                       nullptr),
          db);
    timer.restart();
    {
        Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO v(time, value, flags) VALUES (?, ?, ?)", -1, &insert, nullptr), db);
        for (const TValueRow& row : rows) {
            sqlite3_bind_int64(insert, 1, std::llround(row.Time * 864000.0)); // tenths of a second
            sqlite3_bind_double(insert, 2, row.Value);
            sqlite3_bind_int(insert, 3, row.Flags);
            Check(sqlite3_step(insert), db, SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    const double sqliteWriteSeconds = Seconds(timer);

    timer.restart();
    double sqliteSum = 0;
    long long sqliteRead = 0;
    {
        sqlite3_stmt* scan = nullptr;
        Check(sqlite3_prepare_v2(db, "SELECT time, value, flags FROM v ORDER BY time", -1, &scan, nullptr), db);
        while (sqlite3_step(scan) == SQLITE_ROW) {
            const double time = double(sqlite3_column_int64(scan, 0)) / 864000.0;
            sqliteSum += sqlite3_column_double(scan, 1) + time * 0 + sqlite3_column_int(scan, 2);
            ++sqliteRead;
        }
        sqlite3_finalize(scan);
    }
    const double sqliteReadSeconds = Seconds(timer);
    sqlite3_close(db);

    // Physical bound: copying the data file's bytes in memory.
    QFile data(DataFilePath(folder, "0001"));
    data.open(QIODevice::ReadOnly);
    const QByteArray bytes = data.readAll();
    std::vector<char> copy(size_t(bytes.size()));
    timer.restart();
    std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
    const double copySeconds = std::max(Seconds(timer), 1e-9);

    auto rate = [&](double seconds) { return n / seconds; };
    std::printf("data file: %lld bytes\n", (long long)bytes.size());
    std::printf("day writer      %12.0f values/s  (%.3f s)\n", rate(writeSeconds), writeSeconds);
    std::printf("sqlite insert   %12.0f values/s  (%.3f s)\n", rate(sqliteWriteSeconds), sqliteWriteSeconds);
    std::printf("cursor read     %12.0f values/s  (%.3f s)\n", rate(readSeconds), readSeconds);
    std::printf("sqlite scan     %12.0f values/s  (%.3f s)\n", rate(sqliteReadSeconds), sqliteReadSeconds);
    std::printf("memcpy of file  %12.0f values/s  (%.4f s)\n", rate(copySeconds), copySeconds);
    std::printf("writer / sqlite insert: %.2f (target >= 3)\n", sqliteWriteSeconds / writeSeconds);
    std::printf("cursor / sqlite scan:   %.2f (target >= 10)\n", sqliteReadSeconds / readSeconds);
    std::printf("cursor / memcpy:        %.3f (target >= 0.18)\n", copySeconds / readSeconds);
    std::printf("checksums: %.1f %.1f (%lld rows scanned)\n", sum, sqliteSum, sqliteRead);
    return 0;
}
