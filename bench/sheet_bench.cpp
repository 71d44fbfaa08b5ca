// What a script's workbook costs to open: a worksheet of numbers and one of texts from the shared
// string table, each at the document's bound of cells (by default the default bound), and a
// worksheet of twice as many numbers, which is refused. Our figure is TSheetDocument::Load (time
// and the growth of the peak resident set); the peer figure is the bare pass over the same
// worksheet with the XML reader the load is built on, holding nothing. The load should take no
// more than four times the bare pass, and the default bound well under 1 GB.
// Texts of 100 and of 250 characters, one to a cell, are held to the default bound of the texts'
// bytes (loaded below it, refused above it), the longer ones once more with the parts' bound
// raised to 1 GB: the peak against 1 GB. And a script's cells given right to left against the
// same cells in column order, rows of 1000 columns: the time of both.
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

// Texts "Messstelle <n>", padded with blanks to length characters when it is given.
QByteArray StringTable(qsizetype count, int length = 0)
{
    QByteArray xml = "<sst>";
    xml.reserve(count * (30 + length));
    for (qsizetype i = 0; i < count; ++i) {
        QByteArray text = "Messstelle " + QByteArray::number(i);
        if (length > 0)
            text = text.leftJustified(length, '.', true);
        xml += "<si><t>" + text + "</t></si>";
    }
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

TLoadFigures Load(const QString& path, qsizetype bound,
                  qint64 maxEntryBytes = TSheetDocument::DefaultMaxEntryBytes)
{
    TLoadFigures figures;
    const double before = ResidentMB();
    ResetPeakResident();
    QElapsedTimer timer;
    timer.start();
    {
        TSheetDocument document(bound, TSheetDocument::DefaultMaxTextBytes);
        figures.Error = document.Load(path, maxEntryBytes);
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

constexpr int RowWidth = 1000;

// Seconds to give cells numbers, rows of RowWidth columns, each row right to left or in column
// order; negative when a cell was refused.
double FillSeconds(qsizetype cells, bool rightToLeft)
{
    TSheetDocument document(cells);
    QElapsedTimer timer;
    timer.start();
    for (qsizetype at = 0; at < cells; ++at) {
        const int row = int(at / RowWidth);
        const int inRow = int(at % RowWidth);
        TSheetCell* cell = document.Cell(row, rightToLeft ? RowWidth - 1 - inRow : inRow);
        if (!cell)
            return -1;
        *cell = TSheetCell::PlainNumberOf(double(at));
    }
    return double(timer.nsecsElapsed()) / 1e9;
}

// A workbook's load of texts that is held to the bounds: loaded, or refused for its texts' bytes
// or a part's size, nothing else.
bool HeldToTheBounds(const TLoadFigures& figures)
{
    return figures.Error.isEmpty() || figures.Error.contains("MB of texts") ||
           figures.Error.contains("unpacks to more than");
}

void PrintTextLoad(const char* what, const QString& path, const TLoadFigures& figures)
{
    std::printf("%s (%6.1f MB file): %7.2f s, peak +%7.1f MB: %s\n", what,
                double(QFile(path).size()) / (1 << 20), figures.Seconds, figures.PeakGrowthMB,
                figures.Error.isEmpty() ? "loaded" : qPrintable(figures.Error));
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
            "the peak resident set of each, the bare XML pass over the number sheet and their ratio;\n"
            "as many texts of 100 and of 250 characters under the default bound of the texts' bytes, their\n"
            "peaks against 1 GB; and as many cells given right to left against column order.\n");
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
    const QString texts100 = dir.filePath("texts100.xlsx");
    const QString texts250 = dir.filePath("texts250.xlsx");
    const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
    const QByteArray numberSheet = Worksheet(cells, false);
    const QByteArray textSheet = Worksheet(cells, true);
    if (!WriteWorkbookArchive(numbers, {{part, numberSheet}}) ||
        !WriteWorkbookArchive(texts, {{part, textSheet}, {stringsPart, StringTable(cells)}}) ||
        !WriteWorkbookArchive(beyond, {{part, Worksheet(2 * cells, false)}}) ||
        !WriteWorkbookArchive(texts100, {{part, textSheet}, {stringsPart, StringTable(cells, 100)}}) ||
        !WriteWorkbookArchive(texts250, {{part, textSheet}, {stringsPart, StringTable(cells, 250)}}))
        return bench::MeasurementFailed("the workbooks cannot be written");

    const double bare = BarePassSeconds(numberSheet);
    const TLoadFigures numberLoad = Load(numbers, cells);
    const TLoadFigures textLoad = Load(texts, cells);
    const TLoadFigures beyondLoad = Load(beyond, cells);
    const TLoadFigures text100Load = Load(texts100, cells);
    const TLoadFigures text250Load = Load(texts250, cells);
    // The parts' bound raised to 1 GB: the texts' bound alone holds the workbook.
    constexpr qint64 RaisedPartBytes = qint64(1024) << 20;
    const TLoadFigures text250RaisedLoad = Load(texts250, cells, RaisedPartBytes);
    if (!numberLoad.Error.isEmpty() || !textLoad.Error.isEmpty() ||
        !beyondLoad.Error.contains("holds more than") || !HeldToTheBounds(text100Load) ||
        !HeldToTheBounds(text250Load) || !HeldToTheBounds(text250RaisedLoad))
        return bench::MeasurementFailed(qPrintable(numberLoad.Error + textLoad.Error + beyondLoad.Error +
                                                   text100Load.Error + text250Load.Error +
                                                   text250RaisedLoad.Error));
    const double columnOrder = FillSeconds(cells, false);
    const double rightToLeft = FillSeconds(cells, true);
    if (columnOrder <= 0 || rightToLeft <= 0)
        return bench::MeasurementFailed("a cell was refused");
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
    std::printf("bound of the texts' bytes: %.0f MB\n",
                double(TSheetDocument::DefaultMaxTextBytes) / (1 << 20));
    PrintTextLoad("texts of 100 characters", texts100, text100Load);
    PrintTextLoad("texts of 250 characters", texts250, text250Load);
    PrintTextLoad("texts of 250 characters, parts up to 1 GB", texts250, text250RaisedLoad);
    std::printf("1 GB: %7.1f MB\n", 1024.0);
    bench::PrintRatio("peak of the 100-character texts / 1 GB", text100Load.PeakGrowthMB / 1024,
                      "target <= 1");
    bench::PrintRatio("peak of the 250-character texts / 1 GB", text250Load.PeakGrowthMB / 1024,
                      "target <= 1");
    bench::PrintRatio("peak of the 250-character texts, parts up to 1 GB / 1 GB",
                      text250RaisedLoad.PeakGrowthMB / 1024, "target <= 1");
    std::printf("cells given in column order, rows of %d: %7.2f s\n", RowWidth, columnOrder);
    std::printf("cells given right to left, rows of %d: %7.2f s\n", RowWidth, rightToLeft);
    bench::PrintRatio("right to left / column order", rightToLeft / columnOrder, "target <= 2");
    return 0;
}
