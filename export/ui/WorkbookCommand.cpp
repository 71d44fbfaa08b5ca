/*
 * Asks for a workbook name, writes the file through a caller's function and opens the result.
 */
#include "export/ui/WorkbookCommand.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "export/sheets/SheetExports.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

constexpr int ExportExcelText = 1054;
constexpr int NoSpreadsheetProgramText = 9983;

} // namespace

QString AskWorkbookFileName(QWidget* owner)
{
    return QFileDialog::getSaveFileName(owner, LangText(ExportExcelText), QString(), QStringLiteral("*.xlsx"));
}

bool WriteAndOpenWorkbook(const QString& chosenPath, const std::function<QString(const QString& path)>& write)
{
    QString path = chosenPath;
    // "Data.XLSX" stays as it is, while "data.xls" becomes "data.xls.xlsx". An empty path would
    // become ".xlsx", so callers must handle a cancelled dialog first.
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = write(path);
    // Restored before the message, so the box is not shown under an hourglass.
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        ShowMessage(error);
        return false;
    }
    // A failed opening is reported there but still returns true, as the file is written.
    OpenExportedWorkbook(path);
    return true;
}

void OpenExportedWorkbook(const QString& path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowMessage(LangText1(NoSpreadsheetProgramText, path));
}

