/*
 * Gives the shell one opener for each window kind, turning a request and the program options into
 * the window's inputs. The overview and the terminal are local objects run with exec, so their
 * openers return after the window has closed. The sonde window is allocated and shown, so its
 * opener returns at once and several can be open together.
 */
#include "sonde/ui/SondeWindows.h"

#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"
#include "sonde/ui/DepthDiagramWindows.h"
#include "sonde/ui/QuorvaneSondeForm.h"
#include "sonde/ui/SondeTerminalForm.h"
#include "sonde/ui/SondesOverviewForm.h"

#include <QApplication>

void RegisterSondeWindows()
{
    RegisterShellWindow(TShellWindow::SondesOverview, [](const TShellWindowRequest&) {
        TQuorvaneSondesOverviewForm form(DialogOwner());
        KeepAboveStayOnTopWindows(form);
        // Modal to the main window only: the sonde windows it opens are used while it stays open.
        form.setWindowModality(Qt::WindowModal);
        form.exec();
        return true;
    });
    RegisterShellWindow(TShellWindow::SondeWindow, [](const TShellWindowRequest& request) {
        TSondeWindowInputs inputs;
        // Keeps the port within 1 to 255: a request with port 0 opens port 1, and 300 becomes 255.
        inputs.Port = qBound(1, request.Port, 255);
        // The request's text carries the baud rate; an empty one falls back to the configured
        // rate.
        inputs.BaudRate = request.Text.isEmpty() ? QString::number(ProgramOptions.SondeBaudrate) : request.Text;
        inputs.BaudScan = ProgramOptions.SondeBaudrateScan;
        inputs.ExtendedTimeout = ProgramOptions.SondeExtendedTimeout;
        inputs.Workspace = request.Workspace;
        inputs.Station = request.Station;
        auto* form = new TQuorvaneSondeForm(inputs);
        PlaceOverOwner(*form);
        form->show();
        return true;
    });
    RegisterShellWindow(TShellWindow::SondeTerminal, [](const TShellWindowRequest& request) {
        const QString speed = request.Text.isEmpty() ? QString::number(ProgramOptions.SondeBaudrate) : request.Text;
        TQuorvaneTerminalForm form(qMax(1, request.Port), speed, DialogOwner());
        KeepAboveStayOnTopWindows(form);
        form.exec();
        return true;
    });
    RegisterDepthDiagramOpeners();
}
