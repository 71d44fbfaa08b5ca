/*
 * Shows the running script programs in a window, as a flat list and as a tree of callers, and
 * stops, pauses or continues the selected one or shows its errors. Items carry only the serial of
 * their program, which every button action looks up again, so an item may outlive its program.
 * Program changes and trace lines can come from other threads; they are posted to the
 * user-interface thread, which searches for the open window and drops the news when there is none.
 * RegisterScriptManagerWindow must have been called with true for the changes to arrive and for
 * the shell to open the window.
 */
#include "script/ui/ScriptManagerForm.h"

#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "core/series/SensorDataUnit.h"
#include "core/ui/ProtocolForm.h"
#include "core/ui/ScreenFit.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/ScriptManagerHooks.h"
#include "shell/ui/NamedControl.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <atomic>
#include <unordered_map>

namespace {

// Text numbers for LangText; the captions are looked up when a widget or line is built, so a
// window that is already open keeps the words it was built with.
constexpr int StartText = 51;
constexpr int PathText = 139;
constexpr int NameText = 177;
constexpr int TypeText = 564;
constexpr int StatusText = 693;
constexpr int StopText = 961;
constexpr int ListViewText = 1166;
constexpr int TreeViewText = 1167;
constexpr int ErrorsText = 9600;
constexpr int PauseText = 9601;
constexpr int ContinueText = 9602;
constexpr int ClearTraceText = 9603;
constexpr int TraceText = 9604;
constexpr int NoErrorsText = 9605;
constexpr int ScriptManagerText = 9606;

// Must match the order of the header labels and of the texts in RefreshList: name 0, folder 1,
// kind 2, state 3, start 4.
constexpr int StateColumn = 3;
// The serial is stored under this role in column 0 of list rows, program nodes and their detail
// lines alike, so a click on any of them selects the program.
constexpr int SerialRole = Qt::UserRole;

// Gives 0 for no item, which the callers treat as "no program selected".
std::uint64_t SerialOf(const QTreeWidgetItem* item)
{
    return item != nullptr ? item->data(0, SerialRole).toULongLong() : 0;
}

// Builds the tree's state line for both RefreshTree and UpdateScriptState, so an update in place
// reads the same as a rebuilt tree.
QString StateLine(const QString& state)
{
    return LangText(StatusText) + QStringLiteral(": ") + state;
}

// Walks the application's widgets, so it may run only in the user-interface thread; the functions
// below call it from inside their queued lambdas for that reason.
TScriptManagerForm* OpenManager()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TScriptManagerForm*>(window))
            return form;
    return nullptr;
}

// Programs start and end in any thread; the window hears of it in the user-interface thread,
// once for any number of changes made before it got round to it.
std::atomic<bool> ListRefreshPending{false};
// Separate from the list flag, so that a pending state refresh, which adds and removes no rows,
// can't swallow a change of the program list.
std::atomic<bool> StateRefreshPending{false};

void PostRunListChange(TRunListChange change)
{
    // The reference names one of the two namespace-level flags, so the lambda may still use it
    // after this function has returned.
    std::atomic<bool>& pending = change == TRunListChange::Programs ? ListRefreshPending : StateRefreshPending;
    // The exchange lets only the first of several changes post a refresh: with three changes
    // before the event loop gets round to it, the first finds false and posts, the other two find
    // true and return. The qApp test comes first so that the flag isn't left set with no lambda to
    // clear it.
    if (qApp == nullptr || pending.exchange(true))
        return;
    // Queued even when the caller is already in the user-interface thread, so the views are never
    // rebuilt in the middle of the caller's work.
    QMetaObject::invokeMethod(
        qApp,
        [change, &pending] {
            // Cleared before the rows are read: a change that comes during the refresh then posts
            // another one. Cleared afterwards, such a change could be lost.
            pending = false;
            if (TScriptManagerForm* form = OpenManager())
                change == TRunListChange::Programs ? form->RefreshList() : form->RefreshStates();
        },
        Qt::QueuedConnection);
}

// Trace lines come from the thread of the call and are shown in the user-interface thread.
void PostTraceLine(const QString& line)
{
    if (qApp == nullptr)
        return;
    // Unlike the list changes, lines are not merged: each is copied into its own queued call. A
    // line that arrives after the window has gone is dropped.
    QMetaObject::invokeMethod(
        qApp,
        [line] {
            if (TScriptManagerForm* form = OpenManager())
                form->AppendTrace(line);
        },
        Qt::QueuedConnection);
}

} // namespace

// The widgets start as children of the window and pass to their pages when the layouts take them.
// PauseButton has to exist before the first RefreshList, which sets its caption.
TScriptManagerForm::TScriptManagerForm(QWidget* parent)
    : QWidget(parent, Qt::Window), Pages(Named(new QTabWidget(this), "PageControl1")),
      ListView(Named(new QTreeWidget(this), "ListView")), TreeView(Named(new QTreeWidget(this), "TreeView")),
      TraceMemo(Named(new QPlainTextEdit(this), "TraceMemo")),
      PauseButton(Named(new QPushButton(LangText(PauseText), this), "PauseButton")),
      ClearTraceButton(Named(new QPushButton(LangText(ClearTraceText), this), "ClearTraceButton"))
{
    setObjectName(QStringLiteral("ScriptManagerForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(LangText(ScriptManagerText));

    ListView->setHeaderLabels({LangText(NameText), LangText(PathText), LangText(TypeText), LangText(StatusText),
                               LangText(StartText)});
    ListView->setRootIsDecorated(false);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setHeaderHidden(true);
    TraceMemo->setReadOnly(true);

    auto* listPage = Named(new QWidget(Pages), "ListTabSheet");
    (new QVBoxLayout(listPage))->addWidget(ListView);
    auto* treePage = Named(new QWidget(Pages), "TreeTabSheet");
    (new QVBoxLayout(treePage))->addWidget(TreeView);
    auto* tracePage = Named(new QWidget(Pages), "TraceTabSheet");
    (new QVBoxLayout(tracePage))->addWidget(TraceMemo);
    Pages->addTab(listPage, LangText(ListViewText));
    Pages->addTab(treePage, LangText(TreeViewText));
    // Kept because the page is later hidden and shown, not removed, so its index stays valid.
    TracePageIndex = Pages->addTab(tracePage, LangText(TraceText));

    auto* killButton = Named(new QPushButton(LangText(StopText), this), "KillButton");
    auto* errorButton = Named(new QPushButton(LangText(ErrorsText), this), "ErrorButton");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(killButton);
    buttons->addWidget(errorButton);
    buttons->addWidget(PauseButton);
    buttons->addStretch();
    buttons->addWidget(ClearTraceButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages);
    layout->addLayout(buttons);

    // The trace page and its clear button start hidden and are switched together by Ctrl+Alt+D.
    // Lines are appended to the memo even while the page is hidden.
    Pages->setTabVisible(TracePageIndex, false);
    ClearTraceButton->setVisible(false);
    auto* traceKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), this);
    traceKey->setObjectName(QStringLiteral("TraceShortcut"));

    connect(killButton, &QPushButton::clicked, this, &TScriptManagerForm::StopSelected);
    connect(errorButton, &QPushButton::clicked, this, &TScriptManagerForm::ShowSelectedErrors);
    connect(PauseButton, &QPushButton::clicked, this, &TScriptManagerForm::TogglePauseSelected);
    connect(ClearTraceButton, &QPushButton::clicked, TraceMemo, &QPlainTextEdit::clear);
    connect(traceKey, &QShortcut::activated, this, &TScriptManagerForm::ToggleTracePage);
    connect(ListView, &QTreeWidget::currentItemChanged, this, &TScriptManagerForm::UpdatePauseButton);
    connect(TreeView, &QTreeWidget::currentItemChanged, this, &TScriptManagerForm::UpdatePauseButton);
    connect(Pages, &QTabWidget::currentChanged, this, &TScriptManagerForm::UpdatePauseButton);
    resize(640, 360);
    // Fills the views at once, since changes reported before the window existed were dropped.
    RefreshList();
    SetScriptManagerHooks(&PostTraceLine);
    // A script of the user-interface thread lets this window's buttons work while it runs.
    TProgramRun::HoldEventPumping();
}

// Undoes the two global settings made at the end of the constructor; the hold on event pumping
// must be released once for each window that took it.
TScriptManagerForm::~TScriptManagerForm()
{
    TProgramRun::ReleaseEventPumping();
    SetScriptManagerHooks(nullptr);
}

void TScriptManagerForm::AppendTrace(const QString& line)
{
    TraceMemo->appendPlainText(line);
}

void TScriptManagerForm::RefreshList()
{
    // Clearing the list deletes its items, so the selection is remembered by serial and set again
    // on the new row if that program is still running.
    const std::uint64_t selected = SerialOf(ListView->currentItem());
    const std::vector<TRunningProgramRow> rows = RunningProgramRows();
    ListView->clear();
    for (const TRunningProgramRow& row : rows) {
        auto* item = new QTreeWidgetItem(ListView, {row.Name, row.Folder, row.Kind, row.State,
                                                    row.Start.toLocalTime().toString(DisplayDateTimeFormat())});
        item->setData(0, SerialRole, QVariant::fromValue(row.Serial));
        if (row.Serial == selected)
            ListView->setCurrentItem(item);
    }
    ListView->header()->resizeSections(QHeaderView::ResizeToContents);
    RefreshTree(rows);
    UpdatePauseButton();
}

// Builds a node for each program first and links them afterwards. Takes the rows RefreshList has
// already read, so list and tree show the same moment.
void TScriptManagerForm::RefreshTree(const std::vector<TRunningProgramRow>& rows)
{
    TreeView->clear();
    std::unordered_map<std::uint64_t, QTreeWidgetItem*> nodes;
    for (const TRunningProgramRow& row : rows) {
        auto* node = new QTreeWidgetItem({row.Name});
        node->setData(0, SerialRole, QVariant::fromValue(row.Serial));
        // The state must stay the first of these lines, because UpdateScriptState finds it as
        // child 0. The OpenDBs number is one shared counter, not a count per program, and is
        // renewed only when the tree is rebuilt.
        for (const QString& line :
             {StateLine(row.State), LangText(PathText) + QStringLiteral(": ") + row.Folder,
              LangText(TypeText) + QStringLiteral(": ") + row.Kind,
              QStringLiteral("OpenDBs: ") + QString::number(OpenBinSensorDataCount.load())}) {
            auto* child = new QTreeWidgetItem(node, {line});
            child->setData(0, SerialRole, QVariant::fromValue(row.Serial));
        }
        nodes.emplace(row.Serial, node);
    }
    // A caller is listed before the programs it starts, but a tree is built in two steps anyway,
    // so the order of the list never matters.
    for (const TRunningProgramRow& row : rows) {
        // A program whose caller isn't in the rows becomes a top-level node: with ParentSerial 4
        // and no row 4, program 7 stands at the top. Otherwise it is added behind the caller's
        // four detail lines.
        const auto parent = nodes.find(row.ParentSerial);
        if (row.ParentSerial != 0 && parent != nodes.end())
            parent->second->addChild(nodes.at(row.Serial));
        else
            TreeView->addTopLevelItem(nodes.at(row.Serial));
    }
    TreeView->expandAll();
}

// Changes texts in place, without clearing the views, so selection, scrolling and collapsed nodes
// stay as they are.
void TScriptManagerForm::RefreshStates()
{
    for (const TRunningProgramRow& row : RunningProgramRows())
        UpdateScriptState(row.Serial, row.State);
    UpdatePauseButton();
}

void TScriptManagerForm::UpdateScriptState(std::uint64_t serial, const QString& state)
{
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = ListView->topLevelItem(i);
        if (SerialOf(item) == serial)
            item->setText(StateColumn, state);
    }
    for (QTreeWidgetItemIterator it(TreeView); *it != nullptr; ++it) {
        QTreeWidgetItem* node = *it;
        // Detail lines share the serial of their program node, so the serial alone isn't enough. A
        // top-level program node is ruled out by having no parent, and a nested one by its index,
        // which is at least 4.
        if (node->parent() != nullptr && SerialOf(node) == serial && node->parent()->indexOfChild(node) == 0)
            node->setText(0, StateLine(state));
    }
}

std::uint64_t TScriptManagerForm::SelectedSerial() const
{
    // The page is the tree's parent widget since the layout took the tree. On any other page, the
    // trace page included, the list's selection counts.
    const QTreeWidget* view = Pages->currentIndex() == Pages->indexOf(TreeView->parentWidget()) ? TreeView : ListView;
    return SerialOf(view->currentItem());
}

void TScriptManagerForm::StopSelected()
{
    if (const std::uint64_t serial = SelectedSerial(); serial != 0)
        StopRunningProgram(serial);
}

void TScriptManagerForm::ShowSelectedErrors()
{
    const std::uint64_t serial = SelectedSerial();
    if (serial == 0)
        return;
    const std::optional<QStringList> errors = RunningProgramErrors(serial);
    // No value means there is no error list to show for that serial, and nothing opens; an empty
    // list gets the message instead.
    if (!errors)
        return;
    if (errors->isEmpty()) {
        ShowMessage(LangText(NoErrorsText));
        return;
    }
    // Owned by this window and deleted on close, so it goes with whichever of the two closes
    // first.
    auto* log = new TProtocolForm(this);
    log->setAttribute(Qt::WA_DeleteOnClose);
    log->SetText(errors->join(QLatin1Char('\n')));
    log->show();
}

void TScriptManagerForm::TogglePauseSelected()
{
    const std::uint64_t serial = SelectedSerial();
    if (serial == 0)
        return;
    // Without a pause state for the serial, nothing is switched. The refresh below then reads the
    // states back instead of assuming that the switch took effect.
    if (const std::optional<bool> paused = RunningProgramPaused(serial))
        SetRunningProgramPaused(serial, !*paused);
    RefreshStates();
}

void TScriptManagerForm::UpdatePauseButton()
{
    // Also runs with serial 0 when nothing is selected; a missing state counts as not paused, so
    // the button reads as pause.
    const std::optional<bool> paused = RunningProgramPaused(SelectedSerial());
    PauseButton->setText(LangText(paused.value_or(false) ? ContinueText : PauseText));
}

void TScriptManagerForm::ToggleTracePage()
{
    const bool show = !Pages->isTabVisible(TracePageIndex);
    Pages->setTabVisible(TracePageIndex, show);
    ClearTraceButton->setVisible(show);
}

// Passing false puts empty functions in place of both the observer and the opener. The observer
// stays set while no window is open, and its posted refreshes then find nothing to update.
void RegisterScriptManagerWindow(bool on)
{
    TProgramRun::SetRunListObserver(on ? TRunListObserver(PostRunListChange) : TRunListObserver());
    RegisterShellWindow(TShellWindow::ScriptManager, on ? TShellWindowOpener([](const TShellWindowRequest&) {
        // Reuses the open window, restoring it if minimized, so there is one manager at a time;
        // the trace hook and OpenManager both count on that.
        if (TScriptManagerForm* form = OpenManager()) {
            form->showNormal();
            form->raise();
            form->activateWindow();
            return true;
        }
        auto* form = new TScriptManagerForm(DialogOwner());
        KeepAboveStayOnTopWindows(*form);
        form->show();
        return true;
    })
                                                        : TShellWindowOpener());
}
