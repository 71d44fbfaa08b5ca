// What a script's workbook costs to open: a worksheet of numbers and one of texts from the shared
// string table, each at the document's bound of cells (by default the default bound), and a
// worksheet of twice as many numbers, which is refused. Our figure is TSheetDocument::Load (time
// and the growth of the peak resident set); the peer figure is the bare pass over the same
// worksheet with the XML reader the load is built on, holding nothing. The load should take no
// more than four times the bare pass, and the default bound well under 1 GB.
// Run by hand: sheet_bench [--quick] [cells] [--help].

#include "bench/BenchRun.h"
#include "bench/ProcessMemory.h"
#include "platform/sheet/SheetDocument.h"
#include "tests/support/CraftedWorkbooks.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ten cells to a row; a text cell refers to the shared text of its number.
QByteArray Worksheet(qsizetype cells, bool texts)
{
    QByteArray xml = "<worksheet><sheetData>";
    xml.reserve(cells * 40);
    for (qsizetype row = 0; row * 10 < cells; ++row) {
        const QByteArray number = QByteArray::number(row + 1);
        xml += "<row r=\"" + number + "\">";
        for (qsizetype i = 0; i < 10 && row * 10 + i < cells; ++i) {
            xml += "<c r=\"";
            xml += char('A' + i);
            xml += number;
            xml += texts ? "\" t=\"s\"><v>" : "\"><v>";
            xml += QByteArray::number(texts ? row * 10 + i : (row * 10 + i) * 0.25);
            xml += "</v></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

QByteArray StringTable(qsizetype count)
{
    QByteArray xml = "<sst>";
    xml.reserve(count * 30);
    for (qsizetype i = 0; i < count; ++i)
        xml += "<si><t>Messstelle " + QByteArray::number(i) + "</t></si>";
    return xml + "</sst>";
}

// The peak resident set in MB since the last reset.
double PeakResidentMB()
{
    return double(bench::ProcessStatusKBytes("VmHWM")) / 1024;
}

double ResidentMB()
{
    return double(bench::ProcessStatusKBytes("VmRSS")) / 1024;
}

void ResetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct TLoadFigures {
    double Seconds = 0;
    double PeakGrowthMB = 0;
    QString Error;
};

TLoadFigures Load(const QString& path, qsizetype bound)
{
    TLoadFigures figures;
    const double before = ResidentMB();
    ResetPeakResident();
    QElapsedTimer timer;
    timer.start();
    {
        TSheetDocument document(bound);
        figures.Error = document.Load(path);
        figures.Seconds = double(timer.nsecsElapsed()) / 1e9;
        figures.PeakGrowthMB = PeakResidentMB() - before;
    }
    return figures;
}

// The bare pass: every element of the worksheet read and dropped.
double BarePassSeconds(const QByteArray& sheet)
{
    QElapsedTimer timer;
    timer.start();
    qsizetype cells = 0;
    for (QXmlStreamReader xml(sheet); !xml.atEnd();) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("c"))
            ++cells;
    }
    return cells > 0 ? double(timer.nsecsElapsed()) / 1e9 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: sheet_bench [--quick] [cells]\n"
            "Opens workbooks of 2,000,000 cells (--quick: 100,000) of numbers and of shared texts, and\n"
            "one of twice as many numbers, under a bound of that many cells; prints seconds and the growth "
            "of\n"
            "the peak resident set of each, the bare XML pass over the number sheet and their ratio.\n");
        return 0;
    }
    qsizetype cells = quick ? 100000 : TSheetDocument::DefaultMaxCells;
    if (argc > 1)
        cells = std::max(1, std::atoi(argv[1]));
    QTemporaryDir dir;
    const QString part = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString numbers = dir.filePath("numbers.xlsx");
    const QString texts = dir.filePath("texts.xlsx");
    const QString beyond = dir.filePath("beyond.xlsx");
    const QByteArray numberSheet = Worksheet(cells, false);
    if (!WriteWorkbookArchive(numbers, {{part, numberSheet}}) ||
        !WriteWorkbookArchive(texts, {{part, Worksheet(cells, true)},
                                      {QStringLiteral("xl/sharedStrings.xml"), StringTable(cells)}}) ||
        !WriteWorkbookArchive(beyond, {{part, Worksheet(2 * cells, false)}}))
        return bench::MeasurementFailed("the workbooks cannot be written");

    const double bare = BarePassSeconds(numberSheet);
    const TLoadFigures numberLoad = Load(numbers, cells);
    const TLoadFigures textLoad = Load(texts, cells);
    const TLoadFigures beyondLoad = Load(beyond, cells);
    if (!numberLoad.Error.isEmpty() || !textLoad.Error.isEmpty() ||
        !beyondLoad.Error.contains("holds more than"))
        return bench::MeasurementFailed(qPrintable(numberLoad.Error + textLoad.Error + beyondLoad.Error));
    std::printf("cells: %lld a workbook, the document's bound\n", static_cast<long long>(cells));
    std::printf("numbers (%6.1f MB file): %7.2f s, peak +%7.1f MB (%.0f bytes a cell)\n",
                double(QFile(numbers).size()) / (1 << 20), numberLoad.Seconds, numberLoad.PeakGrowthMB,
                numberLoad.PeakGrowthMB * (1 << 20) / double(cells));
    std::printf("shared texts (%6.1f MB file): %7.2f s, peak +%7.1f MB\n",
                double(QFile(texts).size()) / (1 << 20), textLoad.Seconds, textLoad.PeakGrowthMB);
    std::printf("twice the numbers (%6.1f MB file): %7.2f s, peak +%7.1f MB: %s\n",
                double(QFile(beyond).size()) / (1 << 20), beyondLoad.Seconds, beyondLoad.PeakGrowthMB,
                qPrintable(beyondLoad.Error));
    std::printf("bare XML pass over the numbers: %7.2f s\n", bare);
    bench::PrintRatio("bare pass / load of the numbers", bare / numberLoad.Seconds, "target >= 0.25");
    return 0;
}
