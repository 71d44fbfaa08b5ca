// The in-memory worksheet: cell references, a workbook of another writer read back, and a saved
// document that reads back as it was.

#include "platform/sheet/SheetDocument.h"
#include "tests/support/CraftedWorkbooks.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(SheetDocument, CellReferences)
{
    const struct {
        const char* text;
        bool valid;
        int row;
        int column;
    } cases[] = {
        {"A1", true, 0, 0},       {"b3", true, 2, 1},          {"$Z$10", true, 9, 25},  {"AA1", true, 0, 26},
        {"XFD1048576", true, 1048575, 16383},                  {"XFE1", false, 0, 0},   {"A1048577", false, 0, 0},
        {"A0", false, 0, 0},      {"1A", false, 0, 0},         {"A1:B2", false, 0, 0},  {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        int row = -1;
        int column = -1;
        EXPECT_EQ(ParseCellReference(QString::fromLatin1(c.text), row, column), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(row, c.row) << c.text;
            EXPECT_EQ(column, c.column) << c.text;
        }
    }
}

TEST(SheetDocument, SavedCellsReadBackAndAFailedLoadKeepsTheDocument)
{
    QTemporaryDir dir;
    TSheetDocument document;
    *document.Cell(0, 0) = TSheetCell::TextOf("Pegel äöü");
    *document.Cell(0, 2) = TSheetCell::PlainNumberOf(12.375);
    *document.Cell(4, 1) = TSheetCell::BooleanOf(true);
    document.Cell(4, 1)->FontColor = 0xFF0000;
    *document.Cell(2, 0) = TSheetCell::NumberOf(3.14159, 2);
    for (int column = 9; column >= 0; --column) // a row given right to left
        *document.Cell(6, column) = TSheetCell::PlainNumberOf(column);
    document.SetColumnWidth(1, 30);
    document.SetRowHeight(3, 40);
    const QString path = dir.filePath("book.xlsx");
    ASSERT_EQ(document.Save(path), "");

    TSheetDocument read;
    ASSERT_EQ(read.Load(path), "");
    EXPECT_EQ(read.CellAt(0, 0).Content, "Pegel äöü");
    EXPECT_EQ(read.CellAt(0, 2).Value, 12.375);
    EXPECT_EQ(read.CellAt(4, 1).Kind, TSheetCell::Boolean);
    EXPECT_EQ(read.CellAt(4, 1).Value, 1);
    EXPECT_EQ(read.CellAt(2, 0).Value, 3.14);
    EXPECT_EQ(read.CellAt(1, 1).Kind, TSheetCell::Empty);
    for (int column = 0; column < 10; ++column)
        EXPECT_EQ(read.CellAt(6, column).Value, column);

    QFile broken(dir.filePath("broken.xlsx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a workbook");
    broken.close();
    EXPECT_FALSE(read.Load(broken.fileName()).isEmpty());
    EXPECT_FALSE(read.Load(dir.filePath("missing.xlsx")).isEmpty());
    EXPECT_EQ(read.CellAt(0, 0).Content, "Pegel äöü");
}

// A part that unpacks beyond the bound stops the load with an error naming it, whether the archive
// declares its true size or claims a small part to be huge: nothing is held beyond the bound and
// the document keeps what it had.
TEST(SheetDocument, AWorkbookPartBeyondTheUnpackBoundIsRefused)
{
    QTemporaryDir dir;
    const QByteArray sheetStart = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row>";
    const QByteArray sheetEnd = "</sheetData></worksheet>";
    const QByteArray padding(2 << 20, ' ');  // 2 MB unpacked, a few kB deflated
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString small = dir.filePath("small.xlsx");
    const QString bigSheet = dir.filePath("bigsheet.xlsx");
    const QString bigStrings = dir.filePath("bigstrings.xlsx");
    const QString claiming = dir.filePath("claiming.xlsx");
    ASSERT_TRUE(WriteWorkbookArchive(small, {{sheet, sheetStart + sheetEnd}}));
    ASSERT_TRUE(WriteWorkbookArchive(bigSheet, {{sheet, sheetStart + padding + sheetEnd}}));
    ASSERT_TRUE(WriteWorkbookArchive(bigStrings, {{sheet, sheetStart + sheetEnd},
                                                  {QStringLiteral("xl/sharedStrings.xml"), "<sst>" + padding + "</sst>"}}));
    ASSERT_TRUE(WriteWorkbookArchive(claiming, {{sheet, sheetStart + sheetEnd}}));
    ASSERT_TRUE(DeclareOnlyPartSize(claiming, 0x80000000u));
    EXPECT_LT(QFileInfo(bigSheet).size(), 64 * 1024);

    const qint64 bound = 1 << 20;
    const struct {
        QString path;
        qint64 bound;
        QString part;
    } refused[] = {
        {bigSheet, bound, sheet},
        {bigStrings, bound, QStringLiteral("xl/sharedStrings.xml")},
        {claiming, TSheetDocument::DefaultMaxEntryBytes, sheet},
    };
    TSheetDocument document;
    ASSERT_EQ(document.Load(small, bound), "");
    EXPECT_EQ(document.CellAt(0, 0).Value, 7);
    for (const auto& c : refused) {
        const QString error = document.Load(c.path, c.bound);
        EXPECT_TRUE(error.contains(c.part + " unpacks to more than")) << error.toStdString();
        EXPECT_EQ(document.CellAt(0, 0).Value, 7) << c.path.toStdString();
    }
    // Under a bound that holds it the large sheet reads.
    *document.Cell(0, 0) = TSheetCell::PlainNumberOf(1);
    EXPECT_EQ(document.Load(bigSheet, 4 * bound), "");
    EXPECT_EQ(document.CellAt(0, 0).Value, 7);
}

// A sheet of n numeric cells, ten to a row, the last rows' cells in reverse column order.
QByteArray NumericSheet(int n)
{
    QByteArray xml = "<worksheet><sheetData>";
    for (int row = 0; row * 10 < n; ++row) {
        xml += "<row r=\"" + QByteArray::number(row + 1) + "\">";
        const int cells = std::min(10, n - row * 10);
        for (int i = 0; i < cells; ++i) {
            const int column = row * 10 + 10 >= n ? cells - 1 - i : i;
            xml += "<c r=\"" + QByteArray(1, char('A' + column)) + QByteArray::number(row + 1) + "\"><v>" +
                   QByteArray::number(row * 10 + column) + "</v></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>";
}

QByteArray SharedStringTable(int n, int length = 0)
{
    QByteArray xml = "<sst>";
    for (int i = 0; i < n; ++i)
        xml += "<si><t>" + QByteArray::number(i) + QByteArray(length, 'a') + "</t></si>";
    return xml + "</sst>";
}

// A row of n inline texts of length characters.
QByteArray InlineTextSheet(int n, int length)
{
    QByteArray xml = "<worksheet><sheetData><row r=\"1\">";
    for (int i = 0; i < n; ++i)
        xml += "<c r=\"" + QByteArray(1, char('A' + i)) + "1\" t=\"inlineStr\"><is><t>" +
               QByteArray(length, 'b') + "</t></is></c>";
    return xml + "</row></sheetData></worksheet>";
}

// A worksheet of more cells, or a string table of more texts, than the document holds is refused
// while it is read, naming the part; so are texts, shared or in the cells, that take more bytes
// than it holds. The document keeps what it had. A script's new cells stop at the same bound.
TEST(SheetDocument, CellsAndTextsBeyondTheDocumentsBoundAreRefused)
{
    QTemporaryDir dir;
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString strings = QStringLiteral("xl/sharedStrings.xml");
    const struct {
        const char* name;
        std::vector<std::pair<QString, QByteArray>> parts;
        QString error;
    } cases[] = {
        {"at the bound", {{sheet, NumericSheet(100)}, {strings, SharedStringTable(100)}}, ""},
        {"one cell more", {{sheet, NumericSheet(101)}}, sheet + " holds more than 100 cells"},
        {"one text more",
         {{sheet, NumericSheet(1)}, {strings, SharedStringTable(101)}},
         strings + " holds more than 100 texts"},
        // Two bytes a character: two texts of 300,000 characters pass 1 MB.
        {"long shared texts",
         {{sheet, NumericSheet(1)}, {strings, SharedStringTable(2, 300000)}},
         strings + " holds more than 1 MB of texts"},
        {"long inline texts",
         {{sheet, InlineTextSheet(2, 300000)}},
         sheet + " holds more than 1 MB of texts"},
        {"long texts within the bytes",
         {{sheet, InlineTextSheet(1, 300000)}, {strings, SharedStringTable(1, 200000)}},
         ""},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name) + ".xlsx");
        ASSERT_TRUE(WriteWorkbookArchive(path, c.parts));
        TSheetDocument document(100, qint64(1) << 20);
        *document.Cell(0, 0) = TSheetCell::PlainNumberOf(-1);
        const QString error = document.Load(path);
        if (c.error.isEmpty() && c.parts[0].second.contains("inlineStr")) {
            EXPECT_EQ(error, "") << c.name;
            EXPECT_EQ(document.CellAt(0, 0).Content.size(), 300000) << c.name;
        } else if (c.error.isEmpty()) {
            EXPECT_EQ(error, "") << c.name;
            EXPECT_EQ(document.CellAt(0, 0).Value, 0) << c.name;
            EXPECT_EQ(document.CellAt(9, 9).Value, 99) << c.name; // its row came in reverse order
            EXPECT_EQ(document.CellAt(9, 0).Value, 90) << c.name;
            EXPECT_EQ(document.Cell(10, 0), nullptr) << c.name << ": the document is full";
            EXPECT_NE(document.Cell(9, 0), nullptr) << c.name << ": a cell it holds";
        } else {
            EXPECT_EQ(error, path + ": " + c.error) << c.name;
            EXPECT_EQ(document.CellAt(0, 0).Value, -1) << c.name;
        }
    }
}

// A workbook of another writer: shared and inline strings, booleans, numbers, its first sheet only.
TEST(SheetDocument, ReadsTheFirstWorksheetOfAnotherWritersWorkbook)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("other.xlsx");
    const QString script = QStringLiteral(R"(
import sys, openpyxl
book = openpyxl.Workbook()
first = book.active
first.title = 'Messwerte'
first['A1'] = 'Station'
first['B2'] = 4.5
first['C3'] = True
first['D1'] = 'Station'
first['A5'] = 'Grenzwert überschritten'
book.create_sheet('Zweites')['A1'] = 'other sheet'
book.save(sys.argv[1])
)");
    bool written = false;
    for (const char* interpreter : {"/usr/bin/python3", "python3"}) {
        QProcess python;
        python.start(interpreter, {"-c", script, path});
        if (python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0) {
            written = true;
            break;
        }
    }
    if (!written)
        GTEST_SKIP() << "python3 with openpyxl is needed to write the workbook";

    TSheetDocument document;
    ASSERT_EQ(document.Load(path), "");
    EXPECT_EQ(document.CellAt(0, 0).Content, "Station");
    EXPECT_EQ(document.CellAt(0, 3).Content, "Station");
    EXPECT_EQ(document.CellAt(1, 1).Value, 4.5);
    EXPECT_EQ(document.CellAt(2, 2).Kind, TSheetCell::Boolean);
    EXPECT_EQ(document.CellAt(2, 2).Value, 1);
    EXPECT_EQ(document.CellAt(4, 0).Content, "Grenzwert überschritten");
    EXPECT_EQ(document.CellAt(1, 0).Kind, TSheetCell::Empty);
}

} // namespace
