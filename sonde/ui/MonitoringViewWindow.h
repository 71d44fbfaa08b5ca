#pragma once

// A window of its own that shows a monitoring run live: it leaves the run's views when it closes,
// forgets the run when the run closes it, and hands the keys every view shares to the run.

#include "sonde/window/OnlineMonitoringManager.h"

#include <QWidget>

class TMonitoringViewWindow : public QWidget, public IMonitoringView {
    Q_OBJECT
public:
    TMonitoringViewWindow(QWidget* owner, TOnlineMonitoringManager* manager);
    void CloseView() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // Null once the window has left the run.
    TOnlineMonitoringManager* manager;
};
