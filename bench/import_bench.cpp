// Free-text import throughput: a file of one million lines (date, time, value; ";" separated)
// imported into an empty one-minute sensor (reading, parsing and storing every day), against
// pandas.read_csv parsing the same file with its dates in the same run. Our whole import should
// be at least as fast as pandas' parse alone. Run by hand: import_bench [--help] [--quick] [lines]
// (--quick: 50,000 lines).

#include "bench/BenchImport.h"
#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Generates a text file, imports it once into a freshly prepared sensor under a timer, then has a
// Python child process parse the same file and time itself. The two times become lines per second
// and a ratio. Lines drives the file size, the check of the stored count and both rates, so it
// must be final before WriteFile runs.
int Lines = 1000000; // a first argument sets another count
const QString Station = QStringLiteral("0000000012");
const QString Sensor = QStringLiteral("0001");

// Builds the whole text in memory and writes it in one call. The file is closed on return, so the
// importer and Python find the full content.
bool WriteFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const double start = EncodeDate(2020, 1, 1);
    QByteArray text;
    // A line takes 27 bytes: 10 for the date, 8 for the time, 5 for the value, two semicolons and
    // \r\n. The value stays between 30 and 70, so its width is fixed and 30 per line avoids
    // regrowth.
    text.reserve(Lines * 30);
    char line[64];
    for (int i = 1; i <= Lines; ++i) {
        int y, m, d, h, n, s, ms;
        // i counts minutes as fractions of a day, so i = 1440 falls on midnight of 2 January.
        DecodeDateTime(start + i / 1440.0, y, m, d, h, n, s, ms);
        const int length = std::snprintf(line, sizeof line, "%02d.%02d.%04d;%02d:%02d:%02d;%.2f\r\n", d, m, y, h, n,
                                         s, 50 + 20 * std::sin(i * 0.001));
        text.append(line, length);
    }
    // A short or failed write returns another count and so reports false.
    return file.write(text) == text.size();
}

// The clock starts after the pandas import, so interpreter and library start-up are not charged to
// the peer. It prints the seconds, a space and the row count, which main relies on.
const char* PandasScript = R"(
import sys, time
import pandas as pd
t = time.perf_counter()
df = pd.read_csv(sys.argv[1], sep=';', header=None, names=['d', 't', 'v'])
stamps = pd.to_datetime(df['d'] + ' ' + df['t'], format='%d.%m.%Y %H:%M:%S')
print(time.perf_counter() - t, len(stamps))
)";

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv))
        Lines = 50000;
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: import_bench [--quick] [lines]\n"
            "Imports a free-text file of one million lines (date;time;value) into an empty one-minute\n"
            "sensor and lets pandas.read_csv parse the same file with its dates (python3-pandas);\n"
            "prints lines per second of both and their ratio (ours should reach at least 1).\n"
            "--quick: 50,000 lines.\n");
        return 0;
    }
    // Replaces the quick default as well; text that is not a number gives 0 and is raised to 1.
    if (argc > 1)
        Lines = std::max(1, std::atoi(argv[1]));
    QTemporaryDir dir;
    const QString workspaceFolder = dir.filePath("ws1/");
    bench::AddPeriodicSensor(bench::PrepareStationWorkspace(workspaceFolder, 1, Station), Sensor, 1);

    const QString file = dir.filePath("values.txt");
    if (!WriteFile(file))
        return bench::MeasurementFailed("cannot write the file to import");

    TImportInfo definition = bench::DateTimeValueDefinition();
    TImportRequest request = bench::ImportRequestFor(workspaceFolder, Station, Sensor, definition);
    request.FileName = file;
    // Measured once, without repeats, because a second import would no longer meet an empty
    // sensor.
    QElapsedTimer timer;
    timer.start();
    const TImportResult result = ImportFile(request);
    const double ours = double(timer.nsecsElapsed()) / 1e9;
    // The rate divides by Lines, so an import that stored fewer values would look too fast.
    if (!result.Ok() || result.ValuesStored != Lines) {
        std::fprintf(stderr, "import ended with %s (%d values)\n", qPrintable(result.Text), result.ValuesStored);
        return bench::MeasurementFailed("the import failed");
    }

    QProcess python;
    python.start("/usr/bin/python3", {"-c", PandasScript, file});
    // Waits up to ten minutes. A missing pandas ends the script with a non-zero exit code, and its
    // error text is passed on.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", python.readAllStandardError().constData());
        return bench::MeasurementFailed("the pandas peer failed");
    }
    // Takes the part before the first space: "0.85 1000000" gives 0.85. Unreadable output gives 0,
    // which the next check rejects along with NaN.
    const double theirs = QString::fromLatin1(python.readAllStandardOutput()).section(' ', 0, 0).toDouble();
    if (!(theirs > 0))
        return bench::MeasurementFailed("the pandas peer printed no time");
    std::printf("lines: %d\n", Lines);
    std::printf("ours (read, parse, store):      %10.0f lines/s (%.2f s)\n", Lines / ours, ours);
    std::printf("pandas.read_csv + to_datetime:  %10.0f lines/s (%.2f s)\n", Lines / theirs, theirs);
    // Times are inverted to compare speeds: 0.5 s for the import against 1.0 s for pandas gives 2.
    bench::PrintRatio("ours / pandas", theirs / ours, "target >= 1");
    return 0;
}
