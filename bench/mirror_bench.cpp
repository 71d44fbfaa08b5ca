// The central database's journal beside the desk: while a peer's import of 400,000 values mirrors
// in a worker thread (its database not reached, so every value goes through the journal, kept as
// the store commits it), the user-interface thread hands an editor's apply over again and again
// (a few changed values kept as its store would commit them, marked stored and handed over). The
// longest of those hand-overs is measured against the same hand-overs with nothing else running;
// it should stay under 16 ms, one frame of the desk.
// Then the central fill: the values a second the worker writes into the central table of a
// throw-away PostgreSQL server, on the loopback and through a relay that adds 5 ms to each round
// trip, as a slower link would; the slower link should keep at least half the pace.
// Run by hand: mirror_bench [--help] [--quick] (--quick: 40,000 values, a fill of 4,000).

#include "bench/BenchImport.h"
#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"
#include "export/oracle/OracleExportService.h"
#include "tests/pgserver/PgRelay.h"
#include "tests/pgserver/PgTestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>

namespace {

int Values = 400000;
int FillValues = 40000;
constexpr std::chrono::milliseconds RelayDelay{5};
constexpr int FillRounds = 3;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
const QString Station = QStringLiteral("0000000012");
const QString Imported = QStringLiteral("0001"), Edited = QStringLiteral("0002");
constexpr int Workspace = 1;
constexpr double FrameMs = 16;

// The peer's lines: one-minute values, date;time;value.
QStringList PeerLines()
{
    QStringList lines;
    lines.reserve(Values);
    const double start = EncodeDate(2020, 1, 1);
    char line[64];
    for (int i = 1; i <= Values; ++i) {
        int y, m, d, h, n, s, ms;
        DecodeDateTime(start + i / 1440.0, y, m, d, h, n, s, ms);
        std::snprintf(line, sizeof line, "%02d.%02d.%04d;%02d:%02d:00;%.2f", d, m, y, h, n, 50 + 20 * std::sin(i * 0.001));
        lines << QString::fromLatin1(line);
    }
    return lines;
}

// One editor's apply as the mirror sees it: three values deleted and three written, kept as the
// store commits them, handed over at the end. Milliseconds it took.
double EditorHandOver(IRawOracleExportService& service, int round)
{
    QElapsedTimer timer;
    timer.start();
    {
        TOracleCommitMirror mirror(service, Workspace, Station, Edited, [](const QString&) {});
        const double day = EncodeDate(2024, 1, 1) + round % 365;
        for (int i = 1; i <= 3; ++i) {
            mirror.Add({day + i / 24.0, 0, 0, true});
            mirror.Add({day + (i + 12) / 24.0, 1.5 * i, 0x4000, false});
        }
        mirror.StoreDone();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

struct THandOvers {
    double Longest = 0;
    int Count = 0;
};

// Hand-overs every 2 ms until done says so (at least once).
THandOvers HandOversUntil(IRawOracleExportService& service, const std::function<bool()>& done)
{
    THandOvers measured;
    do {
        measured.Longest = std::max(measured.Longest, EditorHandOver(service, measured.Count));
        ++measured.Count;
        // The desk's loop goes on meanwhile: the import hands its newest value to it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::msleep(2);
    } while (!done());
    return measured;
}

// The worker's fill of the central table with FillValues one-minute values handed over at once,
// through dataSource; values a second, 0 when the table did not get them all.
double CentralFill(const TPgTestServer& server, const QString& dataSource)
{
    QTemporaryDir folder;
    QFile settings(folder.filePath("ORACLE.TXT"));
    const QString lines = QStringLiteral("ENABLED=-1\r\nDATABASENAME=%1\r\nUSERNAME=%2\r\nPASSWORD=%3\r\n"
                                         "TABLENAME=Fuellung\r\nFN_TIMESTAMP=Zeit\r\nFN_STATIONID=MS\r\n"
                                         "FN_SENSORID=SS\r\nFN_VALUE=Wert\r\nFN_ATTRIBUTE=Flags\r\n")
                              .arg(dataSource, server.User, server.Password);
    if (!settings.open(QIODevice::WriteOnly) || settings.write(lines.toUtf8()) < 0)
        return 0;
    settings.close();
    TOracleExportService service(folder.path());
    service.Export().CreateValueTable(); // the first run makes it
    TSqlConnection check;
    QString error = service.Export().CreateInsertProcedure();
    if (error.isEmpty())
        error = check.Connect(server.DataSource, server.User, server.Password);
    if (error.isEmpty())
        error = check.Execute("DELETE FROM \"Fuellung\"");
    if (!error.isEmpty()) {
        std::fprintf(stderr, "the central table cannot be made ready: %s\n", qPrintable(error));
        return 0;
    }
    std::vector<TOracleWrite> writes;
    const double start = EncodeDate(2020, 1, 1);
    for (int i = 1; i <= FillValues; ++i)
        writes.push_back({start + i / 1440.0, 50 + 20 * std::sin(i * 0.001), 0, false});
    QElapsedTimer fill;
    std::thread writer([&] {
        // Kept and stored first, so the time is the worker's alone from the hand-over on.
        service.BeginBatch();
        service.WriteValues(Workspace, Station, Imported, writes, {});
        service.KeepBatch();
        service.BatchStored();
        fill.start();
        service.EndBatch();
    });
    writer.join();
    while (!service.MirrorsWritten())
        QThread::usleep(200);
    const double seconds = double(fill.nsecsElapsed()) / 1e9;
    const TSqlRows rows = check.Query("SELECT COUNT(*) FROM \"Fuellung\"");
    if (rows.Rows.empty() || rows.Rows[0][0] != QString::number(FillValues)) {
        std::fprintf(stderr, "the central table holds %s of %d values\n",
                     qPrintable(rows.Rows.empty() ? rows.Error : rows.Rows[0][0]), FillValues);
        return 0;
    }
    return FillValues / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv)) {
        Values = 40000;
        FillValues = 4000;
    }
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: mirror_bench [--quick]\n"
                    "Imports 400,000 one-minute values in a worker with the central-database export on (its\n"
                    "database not reached) while the user-interface thread hands editors' applies over; prints\n"
                    "the longest hand-over then and with nothing else running, and the longest against one\n"
                    "frame of 16 ms (target < 1). Then the worker fills a throw-away PostgreSQL server's\n"
                    "central table with 40,000 values on the loopback and through a relay adding 5 ms to each\n"
                    "round trip, and prints the values a second of both and their ratio (target >= 0.5).\n"
                    "--quick: 40,000 values imported, 4,000 filled.\n");
        return 0;
    }
    // Started before any connection attempt: the ODBC driver manager reads its data sources once.
    QString skip, failure;
    const TPgTestServer* server = SharedPgTestServer(skip, failure);
    if (server == nullptr) {
        std::fprintf(stderr, "%s\n", qPrintable(skip + failure));
        return bench::MeasurementFailed("no throw-away PostgreSQL server for the central fill");
    }
    QTemporaryDir dir;
    if (!bench::WriteUnreachableExportSettings(dir.path()))
        return bench::MeasurementFailed("cannot write the export settings");
    const QString workspaceFolder = dir.filePath("ws1/");
    bench::AddPeriodicSensor(bench::PrepareStationWorkspace(workspaceFolder, Workspace, Station), Imported, Workspace);
    const QStringList lines = PeerLines();

    // The worker lists every value it cannot write: not measured, not printed.
    SetProgramLogSink([](const QString&) {});
    TOracleExportService service(dir.path());
    TService<IRawOracleExportService>::Register(&service);
    const THandOvers calm = HandOversUntil(service, [n = 0]() mutable { return ++n >= 200; });

    TImportInfo definition = bench::DateTimeValueDefinition();
    TImportRequest request = bench::ImportRequestFor(workspaceFolder, Station, Imported, definition);
    request.Lines = lines;
    TImportResult result;
    std::atomic<bool> imported{false};
    QElapsedTimer importTime;
    importTime.start();
    std::thread peer([&] {
        result = ImportFile(request);
        imported = true;
    });
    const THandOvers busy = HandOversUntil(service, [&] { return imported.load(); });
    peer.join();
    const double importSeconds = double(importTime.nsecsElapsed()) / 1e9;
    TService<IRawOracleExportService>::Register(nullptr);
    if (!result.Ok() || result.ValuesStored != Values) {
        std::fprintf(stderr, "import ended with %s (%d values)\n", qPrintable(result.Text), result.ValuesStored);
        return bench::MeasurementFailed("the import failed");
    }
    std::printf("values imported: %d in %.2f s with the mirror on\n", Values, importSeconds);
    std::printf("longest editor hand-over while a peer's import of %d values mirrors: %7.2f ms (%d hand-overs)\n",
                Values, busy.Longest, busy.Count);
    std::printf("longest editor hand-over with nothing else running:                 %7.2f ms (%d hand-overs)\n",
                calm.Longest, calm.Count);
    bench::PrintRatio("longest editor hand-over while a peer's import of 400,000 values mirrors / 16 ms",
                      busy.Longest / FrameMs, "target < 1");

    // Turn about, the median of each: neither gains from a server warmed up by the other.
    std::vector<double> loopbackFills, delayedFills;
    {
        const TPgRelay relay(*server, RelayDelay);
        if (!relay.Listening())
            return bench::MeasurementFailed("the relay cannot listen");
        for (int round = 0; round < FillRounds; ++round) {
            loopbackFills.push_back(CentralFill(*server, server->DataSource));
            delayedFills.push_back(CentralFill(*server, server->RelayDataSource));
        }
    }
    if (std::find(loopbackFills.begin(), loopbackFills.end(), 0.0) != loopbackFills.end() ||
        std::find(delayedFills.begin(), delayedFills.end(), 0.0) != delayedFills.end())
        return bench::MeasurementFailed("the central table did not get every value");
    const double loopback = Median(loopbackFills), delayed = Median(delayedFills);
    std::printf("central fill on the loopback:                      %9.0f values a second (median of %d fills of %d "
                "values)\n",
                loopback, FillRounds, FillValues);
    std::printf("central fill with %lld ms added to each round trip: %9.0f values a second (median of %d fills)\n",
                (long long)RelayDelay.count(), delayed, FillRounds);
    bench::PrintRatio("central fill with 5 ms added to each round trip / central fill on loopback", delayed / loopback,
                      "target >= 0.5");
    return 0;
}
