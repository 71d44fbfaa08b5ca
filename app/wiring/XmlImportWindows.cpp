/*
 * Hooks two XML imports into the shell's window registry; each request brings a workspace and a
 * text, and the answer tells whether the import worked.
 */
#include "app/wiring/XmlImportWindows.h"

#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "intake/import/ImportByExtension.h"
#include "intake/import/TelmaraImport.h"

namespace {

// Both imports answer "-" and the reason on failure; the user sees it, success stays silent.
bool ReportImportResult(const QString& result)
{
    if (result.startsWith(QLatin1Char('-'))) {
        ShowMessage(result);
        return false;
    }
    return true;
}

} // namespace

void RegisterXmlImportWindows()
{
    RegisterShellWindow(TShellWindow::StationXmlImport, [](const TShellWindowRequest& request) {
        // Looked up at each request, so the service may be registered after this window; while the
        // slot is empty, the request fails without a message.
        IStationXmlService* stations = TService<IStationXmlService>::Get();
        return stations && ReportImportResult(stations->AddStationFromXml(request.Workspace, request.Text));
    });
    RegisterShellWindow(TShellWindow::TelmaraXmlImport, [](const TShellWindowRequest& request) {
        return ReportImportResult(ImportTelmaraXml(request.Workspace, request.Text, std::nullopt));
    });
}
