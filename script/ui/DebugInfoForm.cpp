/*
 * Fills a read-only text box with the script diagnostics and the object names of the top-level
 * widgets, once on construction and then on each timer tick.
 */
#include "script/ui/DebugInfoForm.h"

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"
#include "script/env/ScriptDiagnostics.h"
#include "shell/ui/NamedControl.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int DebugInfoText = 7429;
constexpr int RefreshMilliseconds = 1000;

QStringList ComponentNames()
{
    QStringList names;
    // Qt lists hidden top-level widgets too, and one without an object name adds an empty entry.
    for (const QWidget* window : QApplication::topLevelWidgets())
        names << window->objectName();
    return names;
}

} // namespace

TDebugInfoForm::TDebugInfoForm(QWidget* parent)
    : QWidget(parent, Qt::Window), Memo(Named(new QPlainTextEdit(this), "Memo1"))
{
    setObjectName(QStringLiteral("DebugInfoForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LangText(DebugInfoText));
    Memo->setReadOnly(true);
    (new QVBoxLayout(this))->addWidget(Memo);
    // Owned by the window, so the ticks end when it is destroyed.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("Timer1"));
    connect(timer, &QTimer::timeout, this, &TDebugInfoForm::RefreshCounters);
    timer->start(RefreshMilliseconds);
    resize(360, 420);
    // Fills the box at once; otherwise it would stay empty until the first tick.
    RefreshCounters();
}

void TDebugInfoForm::RefreshCounters()
{
    Memo->setPlainText(ScriptDiagnosticLines(ComponentNames()).join(QLatin1Char('\n')));
}

void RegisterDebugInfoWindow(bool on)
{
    // Each request creates a new window on the heap, as WA_DeleteOnClose deletes it. Switching off
    // registers an empty opener.
    RegisterShellWindow(TShellWindow::DebugInfo, on ? TShellWindowOpener([](const TShellWindowRequest&) {
        auto* form = new TDebugInfoForm(DialogOwner());
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    })
                                                    : TShellWindowOpener());
}
