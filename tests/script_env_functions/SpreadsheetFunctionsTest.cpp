// The worksheet of a script: cells with their look written, saved, read back by another reader,
// opened again and read by the script; the calls without a worksheet.

#include "tests/script_env_functions/FunctionScripts.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "tests/support/CraftedWorkbooks.h"
#include "tests/support/SheetReadBack.h"

#include <QTemporaryDir>

TEST_F(FunctionScriptTest, SpreadsheetCellsAreSavedWithTheirLookAndReadAgain)
{
    if (SheetReaderPython().isEmpty())
        GTEST_SKIP() << "python3 with openpyxl is needed to read workbooks back";
    QTemporaryDir dir;
    const QString path = dir.filePath("bericht.xlsx");
    EXPECT_EQ(Run("var v: Float; OpenExcelSheet; SetEXCELCell('A1', 'Pegel', 'RED', 7, 20, -5); "
                  "SetEXCELCell('B2', 12.5);"
                  "SetEXCELCell('c3', True, 16711680, 2); SetEXCELCell('D4', 'weg'); SetEXCELCell('D4', 3);"
                  "SetEXCELCell('E5'); v := GetEXCELCell('B2'); Print(v * 2); Print(GetEXCELCell('Z9'));"
                  "SaveExcelSheet('" +
                  path + "'); CloseExcelSheet; GetEXCELCell('A1')"),
              "25,00|Runtime Error: Not connected to EXCEL [line: 1, column: 363, pos: 363]");

    const QStringList look = InspectSheet(path, R"(
for ref in ['A1', 'B2', 'C3', 'D4']:
    c = sheet[ref]
    color = c.font.color.rgb if c.font.color is not None and c.font.color.type == 'rgb' else None
    print(ref, repr(c.value), color, c.border.left.style, c.alignment.horizontal)
print(sheet.column_dimensions['A'].width, sheet.row_dimensions[1].hidden, sheet['E5'].value)
)");
    // A row height of 0 hides the row; a column width is stored with the program's padding.
    EXPECT_EQ(look, QStringList({"A1 'Pegel' FFFF0000 thick center", "B2 12.5 None None center",
                                 "C3 True FF0000FF thin center", "D4 3 None None center", "20.7109375 True None"}))
        << look.join('\n').toStdString();

    EXPECT_EQ(Run("var v: Float; OpenExcelSheet('" + path + "', True); Print(GetEXCELCell('A1'));"
                  "v := GetEXCELCell('B2'); Print(v + 1);"
                  "Print(GetEXCELCell('C3')); SetEXCELCell('A1', 'Abfluss'); SaveExcelSheet('" + path + "')"),
              "Pegel13,50True");
    EXPECT_EQ(ReadSheetRows(path).value(0), "Abfluss");
}

TEST_F(FunctionScriptTest, SpreadsheetCallsWithoutAWorksheetOrWithBadArguments)
{
    const QString missing = QStringLiteral("/no/such/bericht.xlsx");
    RunTable({
        {"SetEXCELCell('A1', 1)", "|Runtime Error: Not connected to EXCEL [line: 1, column: 1, pos: 1]"},
        {"SaveExcelSheet('x.xlsx')", "|Runtime Error: Not connected to EXCEL [line: 1, column: 1, pos: 1]"},
        {"CloseExcelSheet(True)", "|Runtime Error: Not connected to EXCEL [line: 1, column: 1, pos: 1]"},
        {"OpenExcelSheet; SetEXCELCell('A0', 1); Print(GetEXCELCell('1A'))",
         "|Runtime Error: Invalid cell: A0 [line: 1, column: 17, pos: 17]"
         "|Runtime Error: Invalid cell: 1A [line: 1, column: 46, pos: 46]"},
        {"OpenExcelSheet; SetEXCELCell('A1'); Print(GetEXCELCell('A1'))", ""},
    });
    // A file that is not there leaves the run without a worksheet, or with the one it had.
    context = std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(), nullptr,
                                               workspace.WorkspaceFolder());
    EXPECT_EQ(
        Run("OpenExcelSheet('" + missing + "'); GetEXCELCell('A1')"),
        ("|Runtime Error: " + LangText1(145, missing) +
         " [line: 1, column: 1, pos: 1]|Runtime Error: Not connected to EXCEL [line: 1, column: 42, pos: 42]")
            .toStdString());
    EXPECT_EQ(Run("OpenExcelSheet; SaveExcelSheet('/no/such/folder/x.xlsx')").substr(0, 31),
              "|Runtime Error: SaveExcelSheet ");
}

// The settings bound what a part of a workbook may unpack to and what its texts take (two bytes a
// character): beyond either the script gets an error naming the part and goes on with an empty
// worksheet; under a higher setting the same workbook reads.
TEST_F(FunctionScriptTest, AWorkbookBeyondTheSettingsIsNotRead)
{
    const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const QString strings = QStringLiteral("xl/sharedStrings.xml");
    const struct {
        const char* name;
        int TProgramOptions::*setting;
        std::vector<std::pair<QString, QByteArray>> parts;
        QString error;  // after the path, with the setting at 2 MB
        QString readA1; // what the script prints of A1 with the setting at 4 MB
        const char* expected;
    } cases[] = {
        {"a part that unpacks beyond the setting",
         &TProgramOptions::Sheet_Max_MB,
         {{sheet, "<worksheet><sheetData><row><c><v>7</v></c></row>" + QByteArray(3 << 20, ' ') +
                      "</sheetData></worksheet>"}},
         sheet + " unpacks to more than 2 MB",
         "GetEXCELCell('A1')",
         "7,00"},
        {"texts beyond the setting",
         &TProgramOptions::Sheet_Max_Text_MB,
         {{sheet, "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row></sheetData></worksheet>"},
          {strings, "<sst><si><t>" + QByteArray(1200000, 'a') + "</t></si></sst>"}},
         strings + " holds more than 2 MB of texts",
         "Length(GetEXCELCell('A1'))",
         "1200000"},
    };
    QTemporaryDir dir;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const QString path = dir.filePath(QString::number(i) + ".xlsx");
        ASSERT_TRUE(WriteWorkbookArchive(path, c.parts));
        int& setting = ProgramOptions.*c.setting;
        const int kept = setting;
        setting = 2;
        const std::string refused =
            Run("OpenExcelSheet('" + path + "'); Print('[' + GetEXCELCell('A1') + ']')");
        setting = 4;
        const std::string read = Run("OpenExcelSheet('" + path + "'); Print(" + c.readA1 + ")");
        setting = kept;
        EXPECT_EQ(
            refused,
            ("[]|Runtime Error: " + path + ": " + c.error + " [line: 1, column: 1, pos: 1]").toStdString())
            << c.name;
        EXPECT_EQ(read, c.expected) << c.name;
    }
}

// The setting bounds the cells a script's worksheet holds: one more is a run-time error, and the
// cells it holds can still be changed.
TEST_F(FunctionScriptTest, ACellBeyondTheSettingIsARunTimeError)
{
    const int kept = ProgramOptions.Sheet_Max_Cells;
    ProgramOptions.Sheet_Max_Cells = 2;
    const std::string ran = Run("OpenExcelSheet; SetEXCELCell('A1', 1); SetEXCELCell('B7', 2); "
                                "SetEXCELCell('A1', 3); Print(GetEXCELCell('A1')); SetEXCELCell('C1', 4)");
    ProgramOptions.Sheet_Max_Cells = kept;
    EXPECT_EQ(
        ran, "3,00|Runtime Error: The worksheet holds no more than 2 cells [line: 1, column: 113, pos: 113]");
}
