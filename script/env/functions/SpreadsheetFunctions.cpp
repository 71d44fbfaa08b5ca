#include "script/env/functions/SpreadsheetFunctions.h"

#include "core/base/LangTexts.h"
#include "core/base/ProgramOptionsLock.h"
#include "script/env/functions/FunctionHelpers.h"

#include <QFileInfo>
#include <algorithm>

namespace {

constexpr int FileNotFoundText = 145;
constexpr int MaxBorderWeight = 4;
constexpr int LargestSheetSettingMB = 4096;
constexpr int LargestSheetCellSetting = 50000000;

// What a workbook a script opens may take, by the settings: what a part may unpack to, how many
// cells the worksheet may hold and what its texts may take in memory.
struct TSheetBounds {
    qint64 PartBytes;
    qsizetype Cells;
    qint64 TextBytes;
};

TSheetBounds SheetBounds()
{
    const TProgramOptions options = CurrentProgramOptions();
    return {qint64(std::clamp(options.Sheet_Max_MB, 1, LargestSheetSettingMB)) << 20,
            std::clamp(options.Sheet_Max_Cells, 1, LargestSheetCellSetting),
            qint64(std::clamp(options.Sheet_Max_Text_MB, 1, LargestSheetSettingMB)) << 20};
}

// The context's worksheet; without one the call is a run-time error and null.
TSheetDocument* SheetOf(const TProgramInfo& info)
{
    TSheetDocument* sheet = ContextOf(info).Spreadsheet.get();
    if (!sheet)
        AddRuntimeError(info, QStringLiteral("Not connected to EXCEL"));
    return sheet;
}

// The cell an argument names ("B3"); a run-time error and false for anything else.
bool ArgCell(const TProgramInfo& info, int& row, int& column)
{
    const QString reference = ArgText(info, "cell");
    if (ParseCellReference(reference, row, column))
        return true;
    AddRuntimeError(info, QStringLiteral("Invalid cell: %1").arg(reference));
    return false;
}

// Puts a script value into the cell, keeping the look it has.
void SetCellValue(TSheetCell& cell, const TVariant& value)
{
    TSheetCell written;
    switch (value.Kind()) {
    case TVarKind::Unassigned: break;
    case TVarKind::Integer:
    case TVarKind::Float: written = TSheetCell::PlainNumberOf(value.ToFloat()); break;
    case TVarKind::String: written = TSheetCell::TextOf(value.ToString()); break;
    case TVarKind::Boolean: written = TSheetCell::BooleanOf(value.ToBool()); break;
    case TVarKind::Date: written = TSheetCell::DateTimeOf(value.ToFloat()); break;
    }
    cell.Kind = written.Kind;
    cell.Value = written.Value;
    cell.Decimals = written.Decimals;
    cell.Content = written.Content;
}

TVariant CellValue(const TSheetCell& cell)
{
    switch (cell.Kind) {
    case TSheetCell::Empty: return {};
    case TSheetCell::Number: return cell.Value;
    case TSheetCell::Text: return cell.Content;
    case TSheetCell::Boolean: return cell.Value != 0;
    case TSheetCell::Date:
    case TSheetCell::DateTime: return TVariant::FromDate(cell.Value);
    }
    return {};
}

void OpenExcelSheet(TProgramInfo& info)
{
    const QString fileName = HasArg(info, 0) ? ArgText(info, "filename") : QString();
    if (!fileName.isEmpty() && !QFileInfo::exists(fileName)) {
        AddRuntimeError(info, LangText1(FileNotFoundText, fileName));
        return;
    }
    // The visibility argument has no meaning here: the worksheet lives in the run until it is
    // saved.
    const TSheetBounds bounds = SheetBounds();
    auto sheet = std::make_unique<TSheetDocument>(bounds.Cells, bounds.TextBytes);
    if (!fileName.isEmpty()) {
        // A workbook that cannot be read leaves a new, empty one, as a failed open would.
        if (const QString error = sheet->Load(fileName, bounds.PartBytes); !error.isEmpty())
            AddRuntimeError(info, error);
    }
    ContextOf(info).Spreadsheet = std::move(sheet);
}

void CloseExcelSheet(TProgramInfo& info)
{
    if (SheetOf(info))
        ContextOf(info).Spreadsheet.reset();
}

void SetEXCELCell(TProgramInfo& info)
{
    TSheetDocument* sheet = SheetOf(info);
    int row = 0;
    int column = 0;
    if (!sheet || !HasArg(info, 1) || !ArgCell(info, row, column))
        return;
    TSheetCell* cell = sheet->Cell(row, column);
    if (!cell) {
        AddRuntimeError(info,
                        QStringLiteral("The worksheet holds no more than %1 cells").arg(sheet->MaxCells()));
        return;
    }
    SetCellValue(*cell, info.ReadVar(QStringLiteral("value")));
    if (HasArg(info, 2))
        cell->FontColor = int(ArgColor(info, "color").rgb() & 0xFFFFFF);
    if (HasArg(info, 3))
        cell->Border = std::clamp(ArgInt(info, "weight"), 0, MaxBorderWeight);
    if (HasArg(info, 4))
        sheet->SetColumnWidth(column, std::max(0, ArgInt(info, "columnwidth")));
    if (HasArg(info, 5))
        sheet->SetRowHeight(row, std::max(0, ArgInt(info, "rowheight")));
    cell->Centred = true;
}

void GetEXCELCell(TProgramInfo& info)
{
    const TSheetDocument* sheet = SheetOf(info);
    int row = 0;
    int column = 0;
    if (sheet && HasArg(info, 0) && ArgCell(info, row, column))
        info.SetResult(CellValue(sheet->CellAt(row, column)));
}

void SaveExcelSheet(TProgramInfo& info)
{
    const TSheetDocument* sheet = SheetOf(info);
    if (!sheet || !HasArg(info, 0))
        return;
    const QString fileName = ArgText(info, "filename");
    if (const QString error = sheet->Save(fileName); !error.isEmpty())
        AddRuntimeError(info, QStringLiteral("SaveExcelSheet %1: %2").arg(fileName, error));
}

const TScriptFunctionEntry Functions[] = {
    {"OpenExcelSheet", {"filename", "String", "hidden", "Boolean"}, "", OpenExcelSheet},
    {"CloseExcelSheet", {"quit", "Boolean"}, "", CloseExcelSheet},
    {"SetEXCELCell",
     {"cell", "String", "value", "Variant", "color", "Variant", "weight", "Integer", "columnwidth", "Integer",
      "rowheight", "Integer"},
     "",
     SetEXCELCell},
    {"GetEXCELCell", {"cell", "String"}, "Variant", GetEXCELCell},
    {"SaveExcelSheet", {"filename", "String"}, "", SaveExcelSheet},
};

} // namespace

void RegisterSpreadsheetFunctions()
{
    RegisterFunctionTable(Functions);
}
