/*
 * Picks the dialog for a manual run's link, with the matrix dialog for any value other than Values
 * and SmallLogger, and shows it modal through show(), which returns without waiting for it to
 * close.
 */
#include "comm/ui/LinkWindows.h"

#include "comm/ui/MatrixWindow.h"
#include "comm/ui/SmallLoggerWindow.h"
#include "comm/ui/ValuesWindow.h"

void ShowLinkWindow(TLinkWindow window, TLinkSession& session, const TKomParameter& record, int workspace,
                    QWidget* parent)
{
    QDialog* dialog = nullptr;
    if (window == TLinkWindow::Values)
        dialog = new TUV3KMomDlgFrm(session, record, workspace, parent);
    else if (window == TLinkWindow::SmallLogger)
        dialog = new TUV3KVarrowDlgFrm(session, record.StationType, parent);
    else
        dialog = new TUV3KMatrixDlgFrm(session, record.StationLinkType == 7, parent);
    dialog->setModal(true);
    dialog->show();
}
