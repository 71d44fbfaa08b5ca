#pragma once

// When the program's event loop ends.

#include <QMetaObject>

class QGuiApplication;
class QWidget;

// The event loop ends as soon as the last window that counts has closed (the main window; a
// window with Qt::WA_QuitOnClose off does not count), whatever other windows still show. Qt's own
// quit would first ask every window to close, and the progress window of work in a worker
// refuses, so the program's closing, which gives that work its bound, would never start. The
// connection made; disconnecting it (and turning quitOnLastWindowClosed back on) undoes it.
QMetaObject::Connection EndEventLoopWithLastWindow(QGuiApplication& app);

// The program ends with its main window: every other window that counts for the end (shown, of
// its own, WA_QuitOnClose on) is asked to close, each as its user would close it. False as soon as
// one refuses (its user keeps its changes); the main window must then stay.
bool CloseOtherWindows(const QWidget* mainWindow);
