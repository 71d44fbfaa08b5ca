#pragma once

// The diagnostics window: the script system's counters and the application's windows, read
// again every second. It frees itself when closed.

#include <QWidget>

class QPlainTextEdit;

class TDebugInfoForm : public QWidget {
public:
    explicit TDebugInfoForm(QWidget* parent = nullptr);

    void RefreshCounters();

private:
    QPlainTextEdit* Memo;
};

// Opens TShellWindow::DebugInfo (on: registers, off: removes).
void RegisterDebugInfoWindow(bool on);
