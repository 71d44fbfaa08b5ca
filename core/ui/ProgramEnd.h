#pragma once

// When the program's event loop ends, and how its windows are asked and closed before.

#include <QList>
#include <QMetaObject>
#include <QPointer>

class QGuiApplication;
class QWidget;

// The event loop ends as soon as the last window that counts has closed (the main window; a
// window with Qt::WA_QuitOnClose off does not count), whatever other windows still show. Qt's own
// quit would first ask every window to close, and the progress window of work in a worker
// refuses, so the program's closing, which gives that work its bound, would never start. The
// connection made; disconnecting it (and turning quitOnLastWindowClosed back on) undoes it.
QMetaObject::Connection EndEventLoopWithLastWindow(QGuiApplication& app);

// A window whose close may ask its user (changes to save or drop) or is refused while work holds
// it. Its close asks through MayCloseWindow unless ClosingAgreed holds for it.
class IWindowCloseQuery {
public:
    virtual ~IWindowCloseQuery() = default;
    // Asks what closing the window must ask and does what the answer says (saves, drops); false
    // when the window must stay (its user keeps it, or work holds it: the reason shown).
    virtual bool MayCloseWindow() = 0;
};

// Whether window is being closed by the program's end after it agreed: its close asks nothing.
bool ClosingAgreed(const QWidget* window);

// The program ends with its main window: every other window that counts for the end (shown, of
// its own, WA_QuitOnClose on) is asked first, and only when all agree does any close. A window
// asks through its IWindowCloseQuery; a dialog without one that holds typed input asks whether
// that may be dropped. While the object lives after AllAgree, ClosingAgreed holds for the windows
// that agreed.
class TOtherWindowsEnd {
public:
    explicit TOtherWindowsEnd(const QWidget* mainWindow) : mainWindow(mainWindow) {}
    ~TOtherWindowsEnd();
    TOtherWindowsEnd(const TOtherWindowsEnd&) = delete;
    TOtherWindowsEnd& operator=(const TOtherWindowsEnd&) = delete;

    // False as soon as one window refuses; no window has closed then.
    bool AllAgree();
    // Closes each window that agreed and still shows, as its user would close it (closing one
    // may free another); false when one still refuses, and the main window must stay.
    bool CloseAll();

private:
    const QWidget* mainWindow;
    QList<QPointer<QWidget>> agreed;
};
