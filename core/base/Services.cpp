/*
 * Keeps a table from shell windows to the functions that open them, through which the other
 * functions here work. A window without an opener is not opened, and its menu item or button is
 * disabled.
 */
#include "core/base/Services.h"

#include <QObject>
#include <QVariant>
#include <map>

namespace {

// User-interface thread only, like the windows themselves.
std::map<TShellWindow, TShellWindowOpener>& ShellWindowOpeners()
{
    static std::map<TShellWindow, TShellWindowOpener> openers;
    return openers;
}

}  // namespace

void RegisterShellWindow(TShellWindow window, TShellWindowOpener opener)
{
    // An empty opener removes the entry, so openers found in the table can be called.
    if (opener)
        ShellWindowOpeners()[window] = std::move(opener);
    else
        ShellWindowOpeners().erase(window);
}

bool ShellWindowRegistered(TShellWindow window)
{
    return ShellWindowOpeners().count(window) != 0;
}

bool OpenShellWindow(TShellWindow window, const TShellWindowRequest& request)
{
    const auto it = ShellWindowOpeners().find(window);
    return it != ShellWindowOpeners().end() && it->second(request);
}

bool HandWindowKeyToShell(int key, bool shift)
{
    if (key == Qt::Key_F5) {
        // The result is ignored: the key counts as handled even when no window was opened.
        OpenShellWindow(TShellWindow::ArrangeWindows, {});
        return true;
    }
    if (key == Qt::Key_F6) {
        TShellWindowRequest request;
        request.Shift = shift;
        OpenShellWindow(TShellWindow::NextWindow, request);
        return true;
    }
    return false;
}

void EnableWindowItem(QObject* item, TShellWindow window, bool available)
{
    item->setProperty(ShellWindowProperty, static_cast<int>(window));
    // Set by name because QObject has no setEnabled; QAction and QWidget both have this property.
    // A later registration does not update it, so call again after one.
    item->setProperty("enabled", available && ShellWindowRegistered(window));
}
