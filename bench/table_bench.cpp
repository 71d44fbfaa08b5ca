// Cost of the table layer over bare SQLite: one million rows appended in one transaction and
// scanned in key order, once through TTable and once through hand-written prepared statements
// that do the same work (same columns and index, values from and to the same Qt types).
// Run by hand: table_bench [--quick] [Google Benchmark options] (--quick: 50,000 rows).

#include "bench/BenchRun.h"
#include "platform/table/Table.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sqlite3.h>
#include <string>

namespace {

// Rows per append and per scan. main lowers it for --quick before any benchmark runs; Values()
// sizes its list from it once, on first use, so a later change would leave that list the wrong
// length.
int kRows = 1000000;
// Set by either scan. SkipWithError only marks the run in Google Benchmark's own report, so main
// reads this flag to turn a wrong count into its exit code.
bool wrongRowCount = false;

// One folder for the whole run, made at the first call. The static object deletes it with its
// files only at normal program exit, so the files outlive the appends and are still there for the
// scans.
QTemporaryDir& Folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A pool of 1,000 ready-made strings, "remark 0" to "remark 999". Row i takes entry i % 1000, so
// row 1,234 gets "remark 234" and formatting text costs nothing inside the timed loops.
const std::vector<QString>& Remarks()
{
    static const std::vector<QString> remarks = [] {
        std::vector<QString> r;
        for (int i = 0; i < 1000; ++i)
            r.push_back(QStringLiteral("remark %1").arg(i));
        return r;
    }();
    return remarks;
}

// Key of row i, rising by 1/1440 per row: row 0 gives 45000.0, row 720 gives 45000.5, row 1440
// gives 45001.0. The keys must differ, because both tables have a unique index on DATETIME. They
// arrive in ascending order, so the index grows at its end.
double TimeOf(int i)
{
    return 45000.0 + i / 1440.0;
}

// Measured values, made before the clock starts.
const std::vector<double>& Values()
{
    static const std::vector<double> values = [] {
        std::vector<double> v(kRows);
        for (int i = 0; i < kRows; ++i)
            v[size_t(i)] = std::sin(i * 0.001);
        return v;
    }();
    return values;
}

// Shortest time per measurement, under the keys "append", "append bare", "scan" and "scan bare".
// main builds the same keys from the plain name plus " bare", so the spelling in the Record calls
// must match.
std::map<std::string, double> bestSeconds;

// Keeps the lowest time seen for a name. Runs of 2.1, 1.9 and 2.0 seconds leave 1.9, so a run
// slowed by other load on the machine does not enter the ratio.
void Record(const std::string& name, double seconds)
{
    auto it = bestSeconds.find(name);
    if (it == bestSeconds.end() || seconds < it->second)
        bestSeconds[name] = seconds;
}

// Seconds on the steady clock, which never jumps with changes to the system time. Only differences
// between two calls mean anything.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Ends the program on an SQLite error. SQLITE_ROW and SQLITE_DONE pass as well as SQLITE_OK,
// because sqlite3_step reports success with them. The message is read from the connection, so db
// must be the one that made the failing call.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// Points a table at the file the append writes and the scan reads. Both go through here so that
// they cannot drift apart.
void Address(TTable& t)
{
    t.DatabaseName = Folder().path();
    t.TableName = QStringLiteral("VALUES");
}

// Each pass builds an empty table with the clock stopped, then times the transaction, the rows and
// the close. The time is taken twice: by Google Benchmark for its report and by Now() for the
// ratio main prints.
void TableAppend(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // CreateTable must start from no file, since each repetition would otherwise meet the rows
        // of the one before. The last repetition's file stays for TableScan.
        QFile::remove(Folder().filePath("VALUES.DB"));
        TTable t;
        Address(t);
        t.FieldDefs = {{"DATETIME", TFieldType::DateTime, 0, true},
                       {"VALUE", TFieldType::Float, 0, false},
                       {"STATE", TFieldType::Smallint, 0, false},
                       {"REMARK", TFieldType::String, 20, false}};
        t.IndexDefs = {{"", {"DATETIME"}, ixPrimary | ixUnique}};
        t.CreateTable();
        t.Open();
        // The fields are looked up by name once, ahead of the loop, so the timed part measures
        // setting values and posting rows rather than a million name searches.
        TField& time = t.FieldByName("DATETIME");
        TField& value = t.FieldByName("VALUE");
        TField& stateField = t.FieldByName("STATE");
        TField& remark = t.FieldByName("REMARK");
        // The first call builds the lists, so both are fetched while the clock is stopped.
        const auto& remarks = Remarks();
        const auto& values = Values();
        state.ResumeTiming();
        const double start = Now();
        // One transaction spans all rows. Without it SQLite would commit row by row, and the
        // commits would drown the cost being measured.
        t.StartTransaction();
        for (int i = 0; i < kRows; ++i) {
            t.Append();
            time.SetAsDateTime(TimeOf(i));
            value.SetAsFloat(values[size_t(i)]);
            stateField.SetAsInteger(i % 4);
            remark.SetAsString(remarks[size_t(i % 1000)]);
            t.Post();
        }
        t.Commit();
        // Closing lies inside the measured time, as sqlite3_close does in BareAppend, so work left
        // until the close counts on both sides.
        t.Close();
        Record("append", Now() - start);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The yardstick for TableAppend: same keys, values and remarks, one transaction, one prepared
// statement used again for each row. Changing the work here without changing TableAppend makes the
// ratio meaningless.
void BareAppend(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = QFile::encodeName(Folder().filePath("BARE.DB"));
        QFile::remove(QString::fromLocal8Bit(path));
        sqlite3* db = nullptr;
        // NOMUTEX drops SQLite's lock on the connection, which is allowed because a single thread
        // uses it.
        Check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                              nullptr),
              db);
        // The insert names no rid, so SQLite numbers the rows itself. DATETIME has a separate
        // unique index, which every insert must also update.
        Check(sqlite3_exec(db,
                           "CREATE TABLE records (rid INTEGER PRIMARY KEY, DATETIME REAL NOT NULL, VALUE REAL, "
                           "STATE INTEGER, REMARK TEXT); CREATE UNIQUE INDEX ix ON records (DATETIME)",
                           nullptr, nullptr, nullptr),
              db);
        const auto& remarks = Remarks();
        const auto& values = Values();
        state.ResumeTiming();
        const double start = Now();
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO records (DATETIME, VALUE, STATE, REMARK) VALUES (?, ?, ?, ?)", -1,
                                 &insert, nullptr),
              db);
        Check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
        for (int i = 0; i < kRows; ++i) {
            // The cut to 20 characters mirrors the size of the REMARK field in TableAppend. The
            // longest remark, "remark 999", has 10, so nothing is lost; the step is there for its
            // cost.
            const QByteArray text = remarks[size_t(i % 1000)].left(20).toUtf8();
            sqlite3_bind_double(insert, 1, TimeOf(i));
            sqlite3_bind_double(insert, 2, values[size_t(i)]);
            sqlite3_bind_int(insert, 3, i % 4);
            // SQLITE_STATIC makes SQLite use the bytes without copying them. That holds because
            // text lives until the end of this pass, after the statement has been stepped and
            // reset.
            sqlite3_bind_text(insert, 4, text.constData(), int(text.size()), SQLITE_STATIC);
            Check(sqlite3_step(insert), db);
            // A stepped statement must be reset before new values can be bound to it.
            sqlite3_reset(insert);
        }
        Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
        // The statement goes before the connection: sqlite3_close refuses to close while a
        // prepared statement is still open.
        sqlite3_finalize(insert);
        sqlite3_close(db);
        Record("append bare", Now() - start);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Times opening, the walk over all rows and closing. It needs the file left by TableAppend with
// the same kRows.
void TableScan(benchmark::State& state)
{
    for (auto _ : state) {
        const double start = Now();
        TTable t;
        Address(t);
        t.Open();
        TField& time = t.FieldByName("DATETIME");
        TField& value = t.FieldByName("VALUE");
        TField& stateField = t.FieldByName("STATE");
        TField& remark = t.FieldByName("REMARK");
        double sum = 0;
        qsizetype chars = 0;
        int rows = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            // Every field of every row is read and converted. The sums exist only to use the
            // values, and DoNotOptimize below keeps the compiler from dropping the reads.
            sum += time.AsDateTime() + value.AsFloat() + stateField.AsInteger();
            chars += remark.AsString().size();
            ++rows;
        }
        t.Close();
        Record("scan", Now() - start);
        if (rows != kRows) {
            state.SkipWithError("wrong row count");
            wrongRowCount = true;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BareScan(benchmark::State& state)
{
    for (auto _ : state) {
        const double start = Now();
        const QByteArray path = QFile::encodeName(Folder().filePath("BARE.DB"));
        sqlite3* db = nullptr;
        Check(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr), db);
        sqlite3_stmt* select = nullptr;
        // ORDER BY DATETIME gives the key order that TableScan walks in; the unique index can
        // supply it without a sort.
        Check(sqlite3_prepare_v2(db, "SELECT rid, DATETIME, VALUE, STATE, REMARK FROM records ORDER BY DATETIME", -1,
                                 &select, nullptr),
              db);
        double sum = 0;
        qsizetype chars = 0;
        int rows = 0;
        // The loop ends on an error as well as after the last row. The row count below tells the
        // two apart, since an early stop leaves rows below kRows.
        while (sqlite3_step(select) == SQLITE_ROW) {
            sum += sqlite3_column_double(select, 1) + sqlite3_column_double(select, 2) + sqlite3_column_int(select, 3);
            // Builds a QString from the UTF-8 bytes because AsString in TableScan also delivers
            // one; counting raw bytes would make this side too cheap.
            chars += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 4)),
                                       sqlite3_column_bytes(select, 4))
                         .size();
            ++rows;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        Record("scan bare", Now() - start);
        if (rows != kRows) {
            state.SkipWithError("wrong row count");
            wrongRowCount = true;
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(chars);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Appends first: the scans read the files the appends leave.
BENCHMARK(BareAppend)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
// Iterations(1) stops Google Benchmark from choosing its own loop count, and each of the three
// repetitions calls the function afresh. Record then keeps the best of the three.
BENCHMARK(TableAppend)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(BareScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();
BENCHMARK(TableScan)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Comes before Initialize and before the first call of Values(), which fixes the number of
    // rows.
    if (bench::TakeQuickFlag(argc, argv))
        kRows = 50000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: table_bench [--quick] [Google Benchmark options]\n"
                        "Appends one million rows and scans them in key order through the table layer and\n"
                        "through bare SQLite, and prints both times and their ratio (--quick: 50,000 rows).\n"
                        "The options:\n");
            // Google Benchmark gets an argument list of its own, so -h works like --help and other
            // arguments play no part. The text is a local array because the list holds pointers to
            // writable characters.
            char help[] = "--help";
            char* helpArgs[] = {argv[0], help};
            int helpCount = 2;
            benchmark::Initialize(&helpCount, helpArgs);  // prints Google Benchmark's options and ends
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A --benchmark_filter option can leave benchmarks out. This is checked before the map is read
    // with [], which would add a missing name with 0 seconds and spoil the ratio.
    for (const char* what : {"append", "scan"})
        if (!bestSeconds.count(what) || !bestSeconds.count(std::string(what) + " bare"))
            return bench::MeasurementFailed("a benchmark did not run");
    if (wrongRowCount)
        return bench::MeasurementFailed("a scan read a wrong number of rows");
    for (const char* what : {"append", "scan"}) {
        const double bare = bestSeconds[std::string(what) + " bare"];
        std::printf("%-7s table %.3f s, bare SQLite %.3f s (best of the repetitions)\n", what,
                    bestSeconds[what], bare);
        bench::PrintRatio((std::string(what) + " table / bare SQLite").c_str(), bestSeconds[what] / bare,
                          "the table layer's cost");
    }
    return 0;
}
