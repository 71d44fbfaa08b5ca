/*
 * Ends the program in two passes over its other windows: AllAgree collects those that count and
 * asks them one by one, then CloseAll closes the ones that agreed. In between, the agreed windows
 * stand in a list shared by the whole file, where ClosingAgreed looks them up. So AllAgree has to
 * run first, and the TOtherWindowsEnd must live until CloseAll is done.
 */
#include "core/ui/ProgramEnd.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {

constexpr int ChangesDiscardedText = 1151;
constexpr int ReallyLeaveText = 160;

// The windows whose close the program's end is going through; empty outside it.
QList<const QWidget*> agreedWindows;

// A minimized window still counts as visible in Qt, so it is asked as well.
bool CountsForTheEnd(const QWidget* window, const QWidget* mainWindow)
{
    const Qt::WindowType type = window->windowType();
    return window != mainWindow && window->isVisible() && window->testAttribute(Qt::WA_QuitOnClose) &&
           type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

// What a user typed and a dialog has not taken yet: an edited line or text of it.
bool HoldsTypedInput(const QWidget& dialog)
{
    // Qt sets the modified flag when the user edits the line and setText clears it, so a field the
    // program filled does not count as typed input.
    for (const QLineEdit* line : dialog.findChildren<QLineEdit*>())
        if (line->isModified() && !line->isReadOnly())
            return true;
    for (const QPlainTextEdit* text : dialog.findChildren<QPlainTextEdit*>())
        if (text->document()->isModified() && !text->isReadOnly())
            return true;
    for (const QTextEdit* text : dialog.findChildren<QTextEdit*>())
        if (text->document()->isModified() && !text->isReadOnly())
            return true;
    return false;
}

// A window's own query has the final word. Without one, only a QDialog is searched for typed
// input; other windows agree unasked.
bool MayClose(QWidget& window)
{
    if (auto* query = dynamic_cast<IWindowCloseQuery*>(&window))
        return query->MayCloseWindow();
    if (!qobject_cast<QDialog*>(&window) || !HoldsTypedInput(window))
        return true;
    return AskUser({.Text = window.windowTitle() + QLatin1Char('\n') + LangText(ChangesDiscardedText) +
                            QLatin1Char('\n') + LangText(ReallyLeaveText),
                    .Icon = TQuestionIcon::Warning,
                    .NoByDefault = true});
}

} // namespace

QMetaObject::Connection EndEventLoopWithLastWindow(QGuiApplication& app)
{
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [] { QCoreApplication::exit(0); });
}

bool ClosingAgreed(const QWidget* window)
{
    return window != nullptr && agreedWindows.contains(window);
}

TOtherWindowsEnd::~TOtherWindowsEnd()
{
    agreedWindows.clear();
}

bool TOtherWindowsEnd::AllAgree()
{
    agreed.clear();
    agreedWindows.clear();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (CountsForTheEnd(window, mainWindow))
            agreed << window;
    // A question's event loop may close a window meanwhile.
    for (const QPointer<QWidget>& window : agreed)
        if (window && window->isVisible() && !MayClose(*window)) {
            agreed.clear();
            return false;
        }
    // Filled only after the last answer: while questions are still being asked ClosingAgreed holds
    // for no window, and a refusal halfway leaves none marked.
    for (const QPointer<QWidget>& window : agreed)
        if (window)
            agreedWindows << window.data();
    return true;
}

bool TOtherWindowsEnd::CloseAll()
{
    // Visibility is checked again just before each close, and a window hidden by now counts as
    // closed. A refusal ends the pass, but windows closed before it stay closed.
    for (const QPointer<QWidget>& window : agreed)
        if (window && window->isVisible() && !window->close())
            return false;
    return true;
}
