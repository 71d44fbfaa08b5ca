#include "export/ui/WorkbookCommand.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "export/sheets/SheetExports.h"
#include "graph/window/GraphSheetExport.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace {

constexpr int ExportExcelText = 1054;
constexpr int NoSpreadsheetProgramText = 9983;

class TGraphSheetExporter : public IGraphSheetExportService {
public:
    void ExportSensorToSheet(const TGraphSheetRequest& request) override
    {
        const QString path = AskWorkbookFileName(request.Parent);
        if (!path.isEmpty())
            ExportGraphSensorToWorkbook(request, path);
    }
};

} // namespace

QString AskWorkbookFileName(QWidget* owner)
{
    return QFileDialog::getSaveFileName(owner, LangText(ExportExcelText), QString(), QStringLiteral("*.xlsx"));
}

bool WriteAndOpenWorkbook(const QString& chosenPath, const std::function<QString(const QString& path)>& write)
{
    QString path = chosenPath;
    if (!path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = write(path);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        ShowMessage(error);
        return false;
    }
    OpenExportedWorkbook(path);
    return true;
}

void OpenExportedWorkbook(const QString& path)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        ShowMessage(LangText1(NoSpreadsheetProgramText, path));
}

bool ExportGraphSensorToWorkbook(const TGraphSheetRequest& request, const QString& chosenPath)
{
    if (!request.Data || !request.Params)
        return false;
    return WriteAndOpenWorkbook(chosenPath, [&](const QString& path) {
        return ExportSensorToExcel(*request.Data, request.ValueType, request.SourceType, *request.Params,
                                   request.Start, request.End, path);
    });
}

void RegisterGraphSheetExportService(bool registering)
{
    static TGraphSheetExporter service;
    GraphSheetExportService::Register(registering ? &service : nullptr);
}
