// Export throughput against a bare fprintf loop writing the same lines from the same values in
// memory, in the same run: the free text export of one year of one-minute values, and the ZRXP
// export of five years of one-minute values (cursor reads included).
// Usage: export_bench [--help] [folder]

#include "bench/BenchSeries.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "export/engine/ExportInfo.h"
#include "export/formats/ZrxpExport.h"
#include "export/text/FreeTextExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

// Runs two measurements one after the other, free text and then ZRXP, each in its own subfolder. A
// case stores generated rows on disk and keeps the same rows in memory, so the export reads the
// store while the fprintf loop formats the vector. BestTime and PeerTime each keep the fastest of
// the repeats, and Report turns both times into rates and compares the two output files line by
// line. The cases set fields of the global ProgramOptions before exporting, so the setup must come
// before the timed runs.
constexpr int Repeats = 3;

namespace {

// The best of the repeats, in seconds; false when a run failed.
bool BestTime(const std::function<QString()>& run, double& best)
{
    // Starts far above any real run time, so the first run always replaces it.
    best = 1e9;
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        const QString error = run();
        // The time is taken before the error is looked at, so a failed run can still change best;
        // callers must drop it when the result is false.
        best = std::min(best, bench::Seconds(timer));
        if (!error.isEmpty()) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            return false;
        }
    }
    return true;
}

// The fprintf loop: the line of each row written by writeRow, after the header.
double PeerTime(const QString& path, const std::vector<TValueRow>& rows, const char* header,
                const std::function<void(FILE*, const TValueRow&)>& writeRow)
{
    // Converted once outside the timed loop, so the measured time covers only opening, formatting,
    // writing and closing.
    const QByteArray name = QFile::encodeName(path);
    double best = 1e9;
    for (int r = 0; r < Repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        // Binary mode keeps the \r\n of the format strings as written, and "w" empties the file,
        // so each repeat starts over and the last one leaves the file that Report reads.
        FILE* out = std::fopen(name.constData(), "wb");
        std::fputs(header, out);
        for (const TValueRow& row : rows)
            writeRow(out, row);
        // Closing flushes what stdio still buffers, so it has to happen before the timer is read.
        std::fclose(out);
        best = std::min(best, bench::Seconds(timer));
    }
    return best;
}

// Both files must be complete when this runs; it reads what the last repeat of each side left
// behind.
void Report(const char* name, size_t values, double ours, double peer, const QString& oursPath,
            const QString& peerPath)
{
    QFile a(oursPath), b(peerPath);
    a.open(QIODevice::ReadOnly);
    b.open(QIODevice::ReadOnly);
    // Lines apart: printf rounds an exact half to even, the export formats away from zero.
    int differing = 0;
    // Runs until both files are at their end. Reading past the end of the shorter file gives an
    // empty line, so each surplus line of the longer one counts as differing. Line ends are part
    // of the comparison.
    while (!a.atEnd() || !b.atEnd())
        differing += a.readLine() != b.readLine();
    std::printf("%s: %zu values\n", name, values);
    std::printf("  export from the store: %.4f s, %.0f values/s\n", ours, values / ours);
    std::printf("  fprintf loop from memory: %.4f s, %.0f values/s\n", peer, values / peer);
    // Speed is the inverse of time, hence peer over ours: an export of 0.4 s against a loop of 0.2
    // s gives 0.50 and just meets the target.
    std::printf("  speed ratio ours / fprintf: %.2f (target >= 0.5); lines that differ (exact halves): %d\n",
                peer / ours, differing);
}

// Splits the row's time for the peer's format strings; the milliseconds are decoded but dropped,
// as neither format prints them.
void DecodeRow(const TValueRow& row, int& year, int& month, int& day, int& hour, int& minute, int& second)
{
    int msec;
    DecodeDateTime(row.Time, year, month, day, hour, minute, second, msec);
}

// Overwrite is set because the repeats of a case all export to the same folder and file name.
TExportInfo BenchInfo(const QString& folder, const QString& fileName)
{
    TExportInfo info;
    info.StationNumber = "0000000001";
    info.SensorNumber = "0001";
    info.ExportPath = folder;
    info.FileName = fileName;
    info.Overwrite = true;
    return info;
}

// Rounds the times before storing and returns those same rows, so the store and the fprintf loop
// start from identical times. Generating and storing stay outside the measurements.
std::vector<TValueRow> StoredRows(const QString& folder, double start, int days)
{
    std::vector<TValueRow> rows = bench::OneMinuteRows(start, days);
    for (TValueRow& row : rows)
        row.Time = RoundToMilliseconds(row.Time);
    // Creates missing parent folders too; the case subfolders do not exist yet in a fresh
    // temporary folder.
    QDir().mkpath(folder);
    bench::StoreOneMinuteRows(folder, rows);
    return rows;
}

bool FreeTextCase(const QString& folder)
{
    const double start = EncodeDate(2023, 1, 1);
    const int days = 365;
    const std::vector<TValueRow> rows = StoredRows(folder, start, days);
    ProgramOptions.Date_String = "dd.mm.yyyy";
    ProgramOptions.Time_String = "hh:mm:ss";
    TExportInfo info = BenchInfo(folder, "export.txt");
    info.Separator = ";";
    info.WithDate = info.WithTime = info.WithValue = true;
    info.DecimalSeparatorChoice = 1;
    TSsParameter p;
    p.Decimals = 3;
    double ours = 0;
    if (!BestTime(
            [&] {
                // The cursor is built inside the timed run, so its setup counts towards the
                // export. A fresh end for each run keeps anything done to it from reaching the
                // next repeat.
                TBinSensorData data(folder + "/", "0001", {});
                double end = start + days;
                return ExportFreeAscii(data, start, end, p, info);
            },
            ours))
        return false;
    const double peer = PeerTime(folder + "/fprintf.txt", rows, "", [](FILE* out, const TValueRow& row) {
        int year, month, day, hour, minute, second;
        DecodeRow(row, year, month, day, hour, minute, second);
        // Has to mirror the options set above: date order, semicolons, three decimals. The value
        // is narrowed to float first, so the decimals are rounded from the float and not from the
        // double.
        std::fprintf(out, "%02d.%02d.%04d;%02d:%02d:%02d;%.3f\r\n", day, month, year, hour, minute, second,
                     float(row.Value));
    });
    Report("free text, one year", rows.size(), ours, peer, folder + "/export.txt", folder + "/fprintf.txt");
    return true;
}

bool ZrxpCase(const QString& folder)
{
    const double start = EncodeDate(2019, 1, 1);
    // 2019 to 2023 with the leap day of 2020: 1826 days, so the range ends at 1 January 2024.
    const int days = 5 * 365 + 1;
    const std::vector<TValueRow> rows = StoredRows(folder, start, days);
    ProgramOptions.ZRXPUseConvNumber = false;
    ProgramOptions.ZRXPUseStationID = false;
    const TExportInfo info = BenchInfo(folder, "export.zrx");
    TSsParameter p;
    p.Decimals = 3;
    p.Interval = 600;
    double ours = 0;
    if (!BestTime(
            [&] {
                TBinSensorData data(folder + "/", "0001", {});
                double end = start + days;
                return ExportZrxp(data, info, p, start, end);
            },
            ours))
        return false;
    // The header is written again in each repeat, is timed with the rows, and takes part in the
    // line comparison.
    const double peer = PeerTime(folder + "/fprintf.zrx", rows, "#RINVAL-777.0;*;RNR1440;*;\r\n",
                                 [](FILE* out, const TValueRow& row) {
                                     int year, month, day, hour, minute, second;
                                     DecodeRow(row, year, month, day, hour, minute, second);
                                     // The time is fourteen digits without separators, then a
                                     // space and the value: one minute past midnight on 1 January
                                     // 2019 is 20190101000100.
                                     std::fprintf(out, "%04d%02d%02d%02d%02d%02d %.3f\r\n", year, month, day,
                                                  hour, minute, second, float(row.Value));
                                 });
    Report("ZRXP, five years", rows.size(), ours, peer, folder + "/export.zrx", folder + "/fprintf.zrx");
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("export_bench [folder]\n"
                    "Stores one year of one-minute values and times their free text export, then five years\n"
                    "and times their ZRXP export, each against a bare fprintf loop writing the same lines.\n"
                    "Prints values per second of both and their ratio (target >= 0.5).\n");
        return 0;
    }
    // Must outlive both cases, since its destructor deletes the folder; a folder named on the
    // command line is left in place.
    QTemporaryDir temp;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temp.path();
    // A failed free text case skips the ZRXP case, and either failure makes the exit code 1.
    return FreeTextCase(folder + "/text") && ZrxpCase(folder + "/zrxp") ? 0 : 1;
}
