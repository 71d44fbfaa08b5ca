/*
 * Surrounds the blocking run of an INI section with its display: a wait cursor while it works, and
 * afterwards a window for a log that is not empty.
 */
#include "export/ui/ExpoIniRun.h"

#include "core/ui/ProtocolForm.h"
#include "export/batch/ReplicatingExport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QStatusBar>

namespace {

// The search starts with the widget itself. Without a main window above it, progress texts are
// dropped and the log window gets no parent.
QMainWindow* MainWindowOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* main = qobject_cast<QMainWindow*>(w))
            return main;
    return nullptr;
}

} // namespace

QStringList RunExpoIniSectionShown(QWidget* owner, const QString& workspacePath, int section, double start,
                                   double end)
{
    QMainWindow* main = MainWindowOf(owner);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList log = RunExpoIniExport(workspacePath, section, start, end, [main](const QString& text) {
        if (main) {
            main->statusBar()->showMessage(text);
            // The run keeps the event loop from painting, so the new text has to be drawn at once.
            main->statusBar()->repaint();
        }
    });
    // Override cursors are stacked, so this must match the one set above.
    QGuiApplication::restoreOverrideCursor();
    if (!log.isEmpty()) {
        auto* protocol = new TProtocolForm(main);
        protocol->setObjectName(QStringLiteral("ExpoIniLog"));
        protocol->setWindowTitle(QStringLiteral("Log"));
        protocol->setAttribute(Qt::WA_DeleteOnClose);
        protocol->SetText(log.join(u'\n'));
        protocol->show();
    }
    QApplication::beep();
    return log;
}
