/*
 * Ties a window to its place among a run's views, whichever side ends first.
 */
#include "sonde/ui/MonitoringViewWindow.h"

#include "sonde/ui/MonitoringViews.h"

#include <QCloseEvent>

TMonitoringViewWindow::TMonitoringViewWindow(QWidget* owner, TOnlineMonitoringManager* manager)
    : QWidget(owner, Qt::Window), manager(manager)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void TMonitoringViewWindow::CloseView()
{
    // closeEvent runs inside this call and leaves the run; WA_DeleteOnClose deletes later, so the
    // write below still has its object.
    close();
    manager = nullptr;
}

void TMonitoringViewWindow::closeEvent(QCloseEvent* event)
{
    if (manager)
        manager->RemoveView(this);
    manager = nullptr;
    event->accept();
}

void TMonitoringViewWindow::keyPressEvent(QKeyEvent* event)
{
    if (!MonitoringViewKey(manager, event))
        QWidget::keyPressEvent(event);
}
