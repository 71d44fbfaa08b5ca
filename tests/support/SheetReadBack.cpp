/*
 * Runs Python as a child process to open a workbook with openpyxl, and returns the printed lines.
 * InspectSheet puts the loading step in front of the script it is given, and ReadSheetRows is the
 * same call with the dump script. The interpreter is looked for once and then used by all calls.
 */
#include "tests/support/SheetReadBack.h"

#include <QProcess>

namespace {

const char* const LoadScript = R"(
import sys, openpyxl
sheet = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
)";

const char* const DumpScript = R"(
def show(c):
    if c.value is None: return ''
    if c.is_date: return c.value.isoformat(sep=' ')
    if isinstance(c.value, str): return c.value
    return repr(c.value) + '{' + c.number_format + '}'
for row in sheet.iter_rows():
    print(' | '.join(show(c) for c in row).rstrip(' |'))
)";

bool HasOpenpyxl(const QString& python)
{
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    return probe.waitForFinished(60000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

QString SheetReaderPython()
{
    // The search result is kept for the whole process, an empty one too.
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
            if (HasOpenpyxl(candidate))
                return candidate;
        return QString();
    }();
    return found;
}

QStringList ReadSheetRows(const QString& path)
{
    return InspectSheet(path, QString::fromUtf8(DumpScript));
}

QStringList InspectSheet(const QString& path, const QString& script)
{
    QProcess reader;
    reader.start(SheetReaderPython(), {QStringLiteral("-c"), QString::fromUtf8(LoadScript) + script, path});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0)
        return {QStringLiteral("<error: %1>").arg(QString::fromUtf8(reader.readAllStandardError()))};
    // Empty rows are dropped, so a line's index need not match its row in the sheet.
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}
