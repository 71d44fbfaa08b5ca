#include "sonde/ui/SondeWindows.h"

#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "sonde/ui/SondeTerminalForm.h"
#include "sonde/ui/SondesOverviewForm.h"

#include <QApplication>

void RegisterSondeWindows()
{
    RegisterShellWindow(TShellWindow::SondesOverview, [](const TShellWindowRequest&) {
        TQuorvaneSondesOverviewForm form(QApplication::activeWindow());
        form.exec();
        return true;
    });
    RegisterShellWindow(TShellWindow::SondeTerminal, [](const TShellWindowRequest& request) {
        const QString speed = request.Text.isEmpty() ? QString::number(ProgramOptions.SondeBaudrate) : request.Text;
        TQuorvaneTerminalForm form(qMax(1, request.Port), speed, QApplication::activeWindow());
        form.exec();
        return true;
    });
}
