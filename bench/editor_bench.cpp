// The graph editor over a year of one-minute values (525,600): entering (the copy into the edit
// buffer), a filter and the filling of holes over the whole year, and apply with every day
// changed; in the same run the same rows inserted into a plain SQLite table through the C API
// (prepared statement, one transaction; the edit buffer is such a table) and the year written
// by the bare day writer. The copy and the insert each take the best of three runs, apply and
// the bare writer the best of five taken in turn, of the same work (the copy into a fresh
// buffer, the insert into a new file, apply into a fresh copy of the stored series, the writer
// into a new store), so that one disturbed moment of a shared machine does not decide their
// ratios. A digest of the buffer after the range operations shows that faster code left the
// results as they were. Run by hand: editor_bench [--quick] [folder] (--quick: 30 days).

#include "BenchRun.h"
#include "BenchSeries.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/TmpSensorData.h"
#include "core/stations/StationParams.h"
#include "graph/editor/EditBuffer.h"
#include "graph/editor/ValueOperations.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace {

void Check(int rc, sqlite3* db, int expected = SQLITE_OK)
{
    if (rc != expected) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

double SqliteInsertSeconds(const QString& file, const std::vector<TValueRow>& rows)
{
    sqlite3* db = nullptr;
    Check(sqlite3_open(QFile::encodeName(file).constData(), &db), db);
    Check(sqlite3_exec(db, "CREATE TABLE v(time REAL PRIMARY KEY, value REAL, flags INTEGER)", nullptr, nullptr,
                       nullptr),
          db);
    QElapsedTimer timer;
    timer.start();
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(db, "INSERT INTO v(time, value, flags) VALUES (?, ?, ?)", -1, &insert, nullptr), db);
    for (const TValueRow& row : rows) {
        sqlite3_bind_double(insert, 1, row.Time);
        sqlite3_bind_double(insert, 2, row.Value);
        sqlite3_bind_int(insert, 3, row.Flags);
        Check(sqlite3_step(insert), db, SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = bench::Seconds(timer);
    sqlite3_close(db);
    return seconds;
}

// The store files of sensor 0001 of a station folder: data file, day index and sensor table.
const char* const StoreFiles[] = {"SSD0001", "SSV0001.DB", "SS_DATEI.DB"};

void CopyStore(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const char* file : StoreFiles) {
        QFile::remove(to + file);  // left by an earlier run in the same folder
        if (!QFile::copy(from + file, to + file)) {
            std::fprintf(stderr, "cannot copy %s to %s\n", file, qPrintable(to));
            std::exit(1);
        }
    }
}

constexpr int TimedRuns = 3;
// Apply and the bare writer take tens of milliseconds, mostly waiting for the disk: more rounds.
constexpr int StoreRounds = 5;

// A digest of every row of the buffer after the range operations: faster code must leave it as it was.
QByteArray BufferDigest(TTmpSensorData& buffer)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (buffer.First(); !buffer.AtEnd; buffer.MoveBy(1)) {
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&buffer.CurTime), sizeof buffer.CurTime));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&buffer.CurValue), sizeof buffer.CurValue));
        hash.addData(QByteArrayView(reinterpret_cast<const char*>(&buffer.CurFlags), sizeof buffer.CurFlags));
    }
    return hash.result().toHex();
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    const char* const usage =
        "Usage: editor_bench [--quick] [FOLDER]\n"
        "Stores a year (--quick: 30 days) of one-minute values in FOLDER (a temporary folder when none is "
        "given),\n"
        "times the graph editor's copy, filter, hole filling and apply over it and compares\n"
        "them with a plain SQLite insert and the bare day writer.\n";
    if (const int exitCode = bench::CheckFolderArgument(argc, argv, usage); exitCode >= 0)
        return exitCode;
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString root = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    const QString station = root + "/station/";
    const QString bare = root + "/bare";
    QDir().mkpath(station);

    const double start = 45292; // 1 January 2024
    const int days = quick ? 30 : 365;
    std::vector<TValueRow> rows = bench::OneMinuteRows(start, days);
    for (size_t i = 0; i < rows.size(); i += 97)
        rows[i].Flags = vfNoValue; // holes to fill
    bench::StoreOneMinuteRows(station, rows);
    CreateSensorTable(station, 0); // apply keeps the sensor's data period in its record
    TSsParameter p;
    InitSensorParams("0001", p);
    WriteSensorParams(station, "0001", p, 0);
    std::printf("values: %zu (%d days of one-minute values)\n", rows.size(), days);

    // Every run copies into a fresh buffer, made outside the timing; the range operations, the
    // digest and apply then work on the last run's buffer.
    const TEditRange range{start, start + days};
    TBinSensorData stored(station, "0001", {});
    std::unique_ptr<TTmpSensorData> copied;
    QElapsedTimer timer;
    std::vector<double> copyRuns;
    for (int run = 0; run < TimedRuns; ++run) {
        copied.reset(); // one buffer of a sensor at a time: the table is held exclusively
        copied = std::make_unique<TTmpSensorData>(station, "0001", 600,
                                                  std::array<TChainReference, ChainReferenceCount>{});
        timer.restart();
        CopyIntoEditBuffer(stored, *copied, range);
        copyRuns.push_back(bench::Seconds(timer));
    }
    const double copySeconds = *std::min_element(copyRuns.begin(), copyRuns.end());
    TTmpSensorData& buffer = *copied;

    TEditFilter mean3;
    mean3.Coefficients = {1.0f / 3, 1.0f / 3, 1.0f / 3};
    timer.restart();
    FilterValues(buffer, {range.Start, range.End}, mean3);
    const double filterSeconds = bench::Seconds(timer);

    timer.restart();
    const int filled = FillHoles(buffer, {range.Start, range.End});
    const double fillSeconds = bench::Seconds(timer);

    timer.restart();
    const QByteArray digest = BufferDigest(buffer);
    const double walkSeconds = bench::Seconds(timer);
    std::vector<double> sqliteRuns;
    for (int run = 0; run < TimedRuns; ++run) {
        const QString file = root + QStringLiteral("/plain%1.sqlite").arg(run);
        QFile::remove(file); // left by an earlier run in the same folder
        sqliteRuns.push_back(SqliteInsertSeconds(file, rows));
    }
    const double sqliteSeconds = *std::min_element(sqliteRuns.begin(), sqliteRuns.end());

    // Apply and the bare writer take turns, so that a slow stretch of the disk meets both. Every
    // apply writes every day of the buffer over the series as the copy found it; every bare
    // writer writes the year into a new store. Each starts with the files made for it on disk:
    // the file system may otherwise write the fresh copy of the store out within apply's flush.
    TDayWriterSettings unattended;
    unattended.Unattended = true;
    TDayWriterSettings settings;
    settings.StorageInterval = 600;
    settings.AllDays = true;
    TDayWriterResult applied;
    std::vector<double> applyRuns;
    std::vector<double> writerRuns;
    for (int run = 0; run < StoreRounds; ++run) {
        const QString target = root + QStringLiteral("/apply%1/").arg(run);
        CopyStore(station, target);
        ::sync();
        timer.restart();
        applied = buffer.SaveToSensor(target, "0001", false, false, false, unattended);
        applyRuns.push_back(bench::Seconds(timer));

        const QString written = bare + QStringLiteral("%1/").arg(run);
        QDir().mkpath(written);
        CreateSensorDataStore(written, "0001", 0);
        ::sync();
        timer.restart();
        WriteRowsToSensor(written, "0001", rows, settings);
        writerRuns.push_back(bench::Seconds(timer));
    }
    const double applySeconds = *std::min_element(applyRuns.begin(), applyRuns.end());
    const double writerSeconds = *std::min_element(writerRuns.begin(), writerRuns.end());

    std::printf("editor copy           %8.3f s (best of %d)\n", copySeconds, TimedRuns);
    std::printf("sqlite insert (peer)  %8.3f s (best of %d)\n", sqliteSeconds, TimedRuns);
    std::printf("filter over the range %8.3f s (target < 2)\n", filterSeconds);
    std::printf("fill holes            %8.3f s (%d values, target < 2)\n", fillSeconds, filled);
    std::printf("buffer digest         %s\n", digest.constData());
    std::printf("buffer walk (digest)  %8.3f s (the read that apply makes)\n", walkSeconds);
    std::printf("editor apply          %8.3f s (%d days; best of %d)\n", applySeconds, applied.DaysWritten,
                StoreRounds);
    std::printf("day writer (peer)     %8.3f s (best of %d, in turn with apply)\n", writerSeconds, StoreRounds);
    bench::PrintRatio("copy / sqlite insert", copySeconds / sqliteSeconds, "target <= 1.5");
    bench::PrintRatio("apply / day writer", applySeconds / writerSeconds, "target <= 2");
    return 0;
}
