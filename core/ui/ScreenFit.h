#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <functional>

class QApplication;
class QDialog;
class QObject;
class QWidget;

// Where a window whose frame is given goes on a screen's free area: no larger than the area, and
// moved in by as much as it sticks out.
QRect FittedIntoScreen(const QRect& frame, const QRect& available);

// The same for a window's contents (geometry) inside a frame of the given margins: the contents
// lose what the frame must lose, the frame's border stays.
QRect FittedContents(const QRect& geometry, const QMargins& frame, const QRect& available);

// A window's contents (geometry) widened to the given width as far as the free area allows with
// the frame of the given margins around them, and moved left as far as the frame then sticks out
// past the area's right edge; a window already as wide stays as it is.
QRect WidenedContents(const QRect& geometry, int width, const QMargins& frame, const QRect& available);

// The frame the window manager puts around a shown window (none before it is known).
QMargins PlatformFrame(const QWidget& window);

// The frame to place a window by: its own once its window manager reported it, else the frame of
// the last window whose frame was known (none before any). A frame that reads negative, as one may
// just after a move, counts as not known.
QMargins KnownFrame(const QWidget& window);

// Centres the window, at its present size, in the free area of its screen (the screen of its
// parent for a child window).
void CentreOnScreen(QWidget& window);

// Moves a window that is not shown yet so that it opens centred over its owner's window (the
// active window when none is given), inside that screen's free area and no larger than it; with
// neither, centred on the primary screen. Lists and managers that are no dialogs open there
// instead of wherever the window manager finds room, which may be the screen's bottom edge.
void PlaceOverOwner(QWidget& window, const QWidget* owner = nullptr);

// Shows a window that is open already again: restored when minimised, raised and activated, as
// single-window commands do instead of opening a second one.
void BringToFront(QWidget& window);

// The window a window opening now belongs over: its parent's window, else the active modal
// dialog, the active window or the window last active (not the window itself, nor one that closes
// itself); null when none is shown. Activations are watched from KeepWindowsOnScreen or the first call on.
QWidget* OwnerWindow(const QWidget* window);

// The window a dialog, question or editor the user opens now belongs to, the one place where the
// program chooses owners: the active modal dialog (so that what it opens stays reachable), else
// the active window or the window last active. A window marked as closing itself never owns
// another: its own owner stands in. Null when none is shown.
QWidget* DialogOwner();

// The window a message box opens over: the active modal dialog, else a shown stay-on-top window
// of the program (a box under it could be neither seen nor answered), else the owner above; never
// a window that closes itself.
QWidget* MessageBoxOwner();

// While it stands, message and question boxes open over the given window, the one an action was
// taken in, as long as it is shown and no modal dialog keeps the user out of it: not over
// whichever window the window manager last reported active (a modal dialog it belongs to, which
// would then be raised over it).
class TBoxesOver {
public:
    explicit TBoxesOver(QWidget& window);
    ~TBoxesOver();
    TBoxesOver(const TBoxesOver&) = delete;
    TBoxesOver& operator=(const TBoxesOver&) = delete;

private:
    QPointer<QWidget> previous;
};

// Marks a window that closes itself (a timed message, an alarm pop-up): it owns no other window.
void MarkClosesItself(QWidget& window);

// A shown stay-on-top window of the program other than except that does not close itself, the
// active one first; null when there is none.
QWidget* ShownStayOnTopWindow(const QWidget* except = nullptr);

// A window about to open while another window of the program stays on top takes the stay-on-top
// mark too, so that it opens above that window instead of under it. A shown window stays as it is.
void KeepAboveStayOnTopWindows(QWidget& window);

// Runs a box made with new modally, calls whenAnswered while it still exists, and frees it. A box
// goes with its owner window when that window is freed meanwhile (one that closes itself on a
// timer): then whenAnswered is not called.
void RunOwnedBox(QDialog* box, const std::function<void()>& whenAnswered = {});

// From now on every window that opens is placed whole in the free area of its screen: a window
// the program, the user or the stored settings placed keeps its place, moved in as little as
// needed; a dialog with a parent opens centred over it; every other window opens centred over
// its owner (OwnerWindow; the screen without one), a step aside from a window already standing
// exactly there, instead of wherever the window manager finds room. Menus and tool tips place
// themselves. A window manager adds its frame only after the window is shown: until then the
// frame of the last framed window stands in, and the window is watched for a few seconds and
// fitted again once its own frame is known. frameOf gives a window's frame margins, here and to
// KnownFrame (default: what its platform window knows). The returned filter belongs to app;
// deleting it ends it.
QObject* KeepWindowsOnScreen(QApplication& app, std::function<QMargins(const QWidget&)> frameOf = {});
