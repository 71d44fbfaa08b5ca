// Multi-column import throughput: a sonde log of 20 columns (date, time and 18 parameters; ";"
// separated) and 500,000 lines imported into the 18 sensors of a new station, against
// pandas.read_csv parsing the same file with its dates in the same run. The import runs the
// engine once per column over lines read once; it should take at most 3 times pandas' parse.
// Run by hand: multicolumn_bench [--help] [--quick] [lines] (--quick: 20,000 lines).

#include "bench/BenchRun.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramState.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "intake/import/MultiColumnImport.h"
#include "intake/import/MultiColumnLayout.h"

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
#include <ctime>

namespace {

// Read by the log writer and the rate figures, so it has to be final before WriteLog runs. A
// number on the command line is read after --quick and wins over it.
int Lines = 500000;
constexpr int Parameters = 18;

// Builds the whole text in memory and writes it in one call; false when the file cannot be opened
// or fewer bytes are taken than the text has.
bool WriteLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const double start = EncodeDate(2020, 1, 1);
    QByteArray text;
    // A line needs at most 137 bytes: 19 for date and time, 116 for the 18 values with their
    // separators, 2 for the line end. So 140 a line spares the text from growing, and the cast
    // keeps the product out of int range limits.
    text.reserve(qsizetype(Lines) * 140);
    char field[64];
    for (int i = 1; i <= Lines; ++i) {
        int y, m, d, h, n, s, ms;
        DecodeDateTime(start + i / 1440.0, y, m, d, h, n, s, ms);
        // snprintf returns the length without the closing zero, so exactly the printed characters
        // are appended. Day first and a four-digit year must match the format string in the pandas
        // script.
        text.append(field, std::snprintf(field, sizeof field, "%02d.%02d.%04d;%02d:%02d:%02d", d, m, y, h, n, s));
        // Every parameter swings by 5 around its own level: the first between -5 and 5, the last
        // between 165 and 175.
        for (int p = 0; p < Parameters; ++p)
            text.append(field, std::snprintf(field, sizeof field, ";%.2f", 10 * p + 5 * std::sin(i * 0.001 + p)));
        text.append("\r\n");
    }
    return file.write(text) == text.size();
}

// Prints wall seconds, processor seconds and the line count, separated by blanks; main picks the
// first two by position. The clocks start after the imports, so loading pandas does not count.
const char* PandasScript = R"(
import sys, time
import pandas as pd
t = time.perf_counter()
c = time.process_time()
df = pd.read_csv(sys.argv[1], sep=';', header=None)
stamps = pd.to_datetime(df[0] + ' ' + df[1], format='%d.%m.%Y %H:%M:%S')
print(time.perf_counter() - t, time.process_time() - c, len(stamps))
)";

// Processor seconds of this process: on a shared machine they vary less than the wall clock.
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv))
        Lines = 20000;
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: multicolumn_bench [--quick] [lines]\n"
            "Imports a sonde log of 500,000 lines (date;time and 18 parameter columns) into the 18\n"
            "sensors of a new station and lets pandas.read_csv parse the same file with its dates\n"
            "(python3-pandas); prints lines per second of both and their ratio (ours should stay\n"
            "within 3 times pandas), and the ratio of their processor times, steadier on a busy machine.\n"
            "--quick: 20,000 lines.\n");
        return 0;
    }
    // atoi gives 0 for text that is no number; the lower bound turns that, zero and negative
    // counts into one line.
    if (argc > 1)
        Lines = std::max(1, std::atoi(argv[1]));
    QTemporaryDir dir;
    const QString program = dir.filePath("program");
    const QString workspaceFolder = dir.filePath("ws1/");
    QDir().mkpath(program);
    QDir().mkpath(workspaceFolder);
    // The path entry, the list row, the tables and run.Workspace below must all use the same
    // workspace number.
    WorkspacePaths[1] = workspaceFolder;
    CreateWorkspaceListTable(program);
    AddWorkspaceRow(1, QStringLiteral("Bench"), workspaceFolder);
    CreateWorkspaceTables(workspaceFolder, 1);

    const QString file = dir.filePath("sonde.txt");
    if (!WriteLog(file))
        return bench::MeasurementFailed("cannot write the log to import");

    // The workspace and the log are ready by now; reading the file belongs to the measured time,
    // as it does for pandas.
    QElapsedTimer timer;
    timer.start();
    const double processStart = ProcessSeconds();
    TImportInfo definition = NewMultiColumnDefinition();
    definition.DateColumn = 1;
    definition.TimeColumn = 2;
    definition.DateOrder = 2;
    definition.SondeFlags = false;
    // Columns count from 1 and the first two hold date and time, so p = 1 maps column 3 to sensor
    // "0001" and p = 18 maps column 20 to "0018".
    for (int p = 1; p <= Parameters; ++p)
        definition.Mapping.insert(p + 2, QString::number(p).rightJustified(4, QLatin1Char('0')));
    TMultiColumnImport run;
    run.Workspace = 1;
    run.Station = QStringLiteral("12");
    run.FileName = file;
    run.Lines = ReadSystemTextFile(file);
    run.Definition = &definition;
    const TMultiColumnOutcome outcome = ImportMultiColumnFile(run);
    const double ours = double(timer.nsecsElapsed()) / 1e9;
    const double oursProcess = ProcessSeconds() - processStart;
    // A protocol line starting with a minus counts as a failed import; the run then ends without a
    // ratio.
    for (const QString& line : outcome.Protocol)
        if (line.startsWith(QLatin1Char('-'))) {
            std::fprintf(stderr, "%s\n", qPrintable(line));
            return bench::MeasurementFailed("the import failed");
        }

    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(PandasScript), file});
    // Waits up to ten minutes; a python3 that cannot be started ends here as well.
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", python.readAllStandardError().constData());
        return bench::MeasurementFailed("the pandas peer failed");
    }
    const QString pandasTimes = QString::fromLatin1(python.readAllStandardOutput());
    const double theirs = pandasTimes.section(' ', 0, 0).toDouble();
    const double theirsProcess = pandasTimes.section(' ', 1, 1).toDouble();
    std::printf("lines: %d of %d columns\n", Lines, Parameters + 2);
    std::printf("ours (read, parse, store 18 sensors): %10.0f lines/s (%.2f s, %.2f s processor)\n",
                Lines / ours, ours, oursProcess);
    std::printf("pandas.read_csv + to_datetime:        %10.0f lines/s (%.2f s, %.2f s processor)\n",
                Lines / theirs, theirs, theirsProcess);
    if (!(theirs > 0))
        return bench::MeasurementFailed("the pandas peer printed no time");
    std::printf("of processor time ours / pandas: %.2f\n", oursProcess / theirsProcess);
    bench::PrintRatio("ours / pandas", ours / theirs, "target <= 3");
    return 0;
}
