/*
 * Shows the scheduler's jobs as rows of two tree lists and acts on the selected one. Rows come in
 * through AddJobItem, from FillJobLists or when the scheduler adds a job. The form then registers
 * as a view of that job, so JobChanged rewrites its row and JobFreed removes it. The rows map ties
 * each job to its row and has to stay in step with the lists and the view registrations. Each row
 * carries its job's pointer, which SelectedJob reads back when a button is clicked.
 */
#include "automation/ui/JobManagerForm.h"

#include "automation/jobadmin/JobControl.h"
#include "automation/jobs/JobServices.h"
#include "automation/ui/CommRunWindow.h"
#include "automation/ui/JobStatusForm.h"
#include "automation/ui/JobWidgets.h"
#include "comm/ui/AlmCfgDlgForm.h"
#include "comm/ui/AzaCfgDlgForm.h"
#include "comm/ui/TextFileViewForm.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/MainMenu.h"
#include "shell/ui/Vantor3Form.h"

#include <QAction>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QUrl>

namespace {

// The polling and alarm configuration dialogs: modeless, they free themselves when closed and
// keep OK disabled while the configuration's job is loaded.
template <typename Dialog>
void ShowConfigDialog(int number)
{
    auto* dialog = new Dialog;
    dialog->LoadConfig(number);
    dialog->show();
}

// Language text ids. ApplyLanguage looks up the caption itself; the others are attached as tags to
// controls, the menu and column headers for TranslateComponents.
constexpr int CaptionText = 694;
constexpr int FileText = 65;
constexpr int NameText = 500;
constexpr int TypeText = 564;
constexpr int NextExecutionText = 669;
constexpr int LastExecutionText = 709;
constexpr int StatusText = 693;
constexpr int MessageText = 670;
constexpr int TimerJobsText = 667;
constexpr int EventJobsText = 668;
constexpr int ConfigurationText = 126;
constexpr int ProtocolText = 5500;
constexpr int ExportJobsText = 660;
constexpr int BatchJobsText = 661;
constexpr int AlarmJobsText = 662;
constexpr int ScriptJobsText = 664;
constexpr int BreakText = 8715;
constexpr int DetailsText = 8716;
constexpr int KillJobText = 8717;
constexpr int TriggerText = 8718;
constexpr int AutoReadJobsText = 8719;
constexpr int HelpContext = 18000;
// Both roles are stored in column 0 beside JobNameRole and JobCodeRole, which take UserRole + 1
// and + 2, so they need values of their own.
constexpr int JobRole = Qt::UserRole + 10;
constexpr int NextRunRole = Qt::UserRole + 11;

// A row of the timed list sorts by its next run, rows without one last.
class TTimedRow : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // The sort column is ignored: whichever column the list is asked to sort by, NextRunRole gives
    // the order. A row that has no such data yet compares as 0.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        return TimedRowBefore(data(0, NextRunRole).toDouble(), other.data(0, NextRunRole).toDouble());
    }
};

// AddJobItem stores the pointer as void*, so it has to be read back as that type. It stays usable
// because JobFreed deletes the row when its job goes.
TJob* JobOfRow(const QTreeWidgetItem* row)
{
    return row ? static_cast<TJob*>(row->data(0, JobRole).value<void*>()) : nullptr;
}

}  // namespace

TJobManagerForm::TJobManagerForm(TJobScheduler& scheduler, QWidget* parent) : QMainWindow(parent), scheduler(scheduler)
{
    setObjectName(QStringLiteral("JobManagerForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("switchTarget", true);
    setProperty("helpContext", HelpContext);
    // buildPanel reads this flag for a column heading and copies it into the button handlers, so
    // it has to be set before the panels are built.
    timedPanel.EventList = false;
    eventPanel.EventList = true;

    auto* central = new QWidget;
    auto* layout = new QGridLayout(central);
    // The position decides the button: buildPanel gives name 0 to Break, 1 to Configuration, 2 to
    // Details, 3 to Protocol and 4 to Kill.
    static const char* const timedButtons[5] = {"BreakTimeJobButton", "TimedJobConfigButton", "TimedJobDetailButton",
                                                "TimedJobProtocolButton", "KillButton"};
    static const char* const eventButtons[5] = {"BreakEventJobButton", "EventJobConfigButton", "EventJobDetailButton",
                                                "EventJobProtocolButton", "EventJobKillButton"};
    layout->addWidget(Tagged(new QLabel(QStringLiteral("Timer Jobs:")), "TimedJobLabel", TimerJobsText), 0, 0);
    layout->addWidget(buildPanel(timedPanel, "TimedJobListView", timedButtons), 1, 0);
    layout->addWidget(Tagged(new QLabel(QStringLiteral("Event triggered Jobs:")), "EventJobLabel", EventJobsText), 2, 0);
    QWidget* eventPart = buildPanel(eventPanel, "EventJobListView", eventButtons);
    layout->addWidget(eventPart, 3, 0);
    setCentralWidget(central);

    triggerButton = Tagged(new QPushButton(QStringLiteral("Trigger")), "TriggerButton", TriggerText);
    triggerButton->hide();
    // buildPanel puts its buttons in rows 0 to 4 of column 1 and stretches row 6, which leaves row
    // 5 free directly below Kill.
    static_cast<QGridLayout*>(eventPart->layout())->addWidget(triggerButton, 5, 1);
    connect(triggerButton, &QPushButton::clicked, this, [this] {
        if (TJob* job = SelectedJob(true))
            TriggerJobNow(*job);
    });
    // The trigger button starts hidden, and Ctrl+D shows or hides it. The action is in no menu, so
    // adding it to the window is what makes its shortcut work.
    auto* toggleTrigger = Named(new QAction(this), "ToggleTriggerKey");
    toggleTrigger->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(toggleTrigger, &QAction::triggered, this, [this] { triggerButton->setVisible(!triggerButton->isVisible()); });
    addAction(toggleTrigger);
    auto* nextWindow = Named(new QAction(this), "SwitchWindowKey");
    nextWindow->setShortcut(QKeySequence(Qt::Key_F6));
    connect(nextWindow, &QAction::triggered, this, [this] { TMainMenu::SwitchToNextWindow(this); });
    addAction(nextWindow);
    auto* mainWindow = Named(new QAction(this), "MainWindowKey");
    mainWindow->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(mainWindow, &QAction::triggered, this, [] {
        if (Vantor3Form) {
            Vantor3Form->raise();
            Vantor3Form->activateWindow();
        }
    });
    addAction(mainWindow);

    auto* bar = Named(new QStatusBar, "StatusBar");
    timeLabel = Named(new QLabel, "StatusTimeLabel");
    bar->addPermanentWidget(timeLabel);
    setStatusBar(bar);
    connect(&clock, &QTimer::timeout, this, &TJobManagerForm::showTime);
    clock.start(1000);

    buildMenu();
    ApplyLanguage();
    // Without this call the label would stay empty until the clock's first tick, one second later.
    showTime();
    resize(780, 560);
    // Existing jobs are taken over first. The scheduler gets the form last, when the lists,
    // buttons and labels its calls write to are all there.
    FillJobLists();
    scheduler.SetListView(this);
}

TJobManagerForm::~TJobManagerForm()
{
    // The form leaves the scheduler before it clears its rows, so no job is added in between. The
    // lists can still be used here, because child widgets are deleted only later, in the base
    // class destructor.
    scheduler.SetListView(nullptr);
    ClearJobLists();
}

QWidget* TJobManagerForm::buildPanel(TListPanel& panel, const char* listName, const char* const buttonNames[5])
{
    auto* part = new QWidget;
    panel.List = Named(new TJobDragTree, listName);
    panel.List->setColumnCount(5);
    panel.List->setRootIsDecorated(false);
    panel.List->setDragEnabled(true);
    panel.List->setDragDropMode(QAbstractItemView::DragOnly);
    panel.List->header()->setStretchLastSection(true);
    panel.List->setColumnWidth(0, 180);
    panel.List->setColumnWidth(1, 80);
    panel.List->setColumnWidth(2, 140);
    panel.List->setColumnWidth(3, 80);
    SetColumnTags(panel.List, {NameText, TypeText, panel.EventList ? LastExecutionText : NextExecutionText, StatusText,
                               MessageText});
    panel.Break = Tagged(new QPushButton(QStringLiteral("Break")), buttonNames[0], BreakText);
    panel.Configuration = Tagged(new QPushButton(QStringLiteral("Configuration")), buttonNames[1], ConfigurationText);
    panel.Details = Tagged(new QPushButton(QStringLiteral("Details")), buttonNames[2], DetailsText);
    panel.Protocol = Tagged(new QPushButton(QStringLiteral("Protocol / record")), buttonNames[3], ProtocolText);
    panel.Kill = Tagged(new QPushButton(QStringLiteral("Kill Job")), buttonNames[4], KillJobText);

    auto* grid = new QGridLayout(part);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(panel.List, 0, 0, 7, 1);
    const QList<QPushButton*> buttons = {panel.Break, panel.Configuration, panel.Details, panel.Protocol, panel.Kill};
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], i, 1);
    grid->setRowStretch(6, 1);
    grid->setColumnStretch(0, 1);

    const bool eventList = panel.EventList;
    // The handlers outlive this call, so they keep a pointer to the panel, which is a member of
    // the form, and a copy of the flag. They look up the job at the click, because the selection
    // can change and jobs can go after the panel is built.
    TListPanel* shown = &panel;
    connect(panel.List, &QTreeWidget::itemSelectionChanged, this, [this, shown] { showButtons(*shown); });
    connect(panel.Break, &QPushButton::clicked, this, [this, eventList] {
        if (TJob* job = SelectedJob(eventList))
            BreakJob(*job);
    });
    connect(panel.Kill, &QPushButton::clicked, this, [this, eventList] {
        if (TJob* job = SelectedJob(eventList))
            KillJob(*job);
    });
    connect(panel.Configuration, &QPushButton::clicked, this, [this, eventList] {
        if (TJob* job = SelectedJob(eventList))
            configure(*job);
    });
    connect(panel.Details, &QPushButton::clicked, this, [this, eventList] {
        if (TJob* job = SelectedJob(eventList))
            showDetails(*job);
    });
    connect(panel.Protocol, &QPushButton::clicked, this, [this, eventList] {
        if (TJob* job = SelectedJob(eventList))
            showProtocol(*job);
    });
    // Nothing is selected yet, so this gives the buttons their state for no job.
    showButtons(panel);
    return part;
}

void TJobManagerForm::buildMenu()
{
    fileMenu = Tagged(menuBar()->addMenu(QStringLiteral("&File")), "Datei1", FileText);
    auto addItem = [this](const char* name, const char* text, int textId, const std::function<void()>& run) {
        QAction* action = Tagged(fileMenu->addAction(QLatin1String(text)), name, textId);
        connect(action, &QAction::triggered, this, run);
        return action;
    };
    addItem("ExportJobsMenuItem", "Export Jobs", ExportJobsText, [this] { emit JobListRequested(jkExport); });
    addItem("BatchJobsMenuItem", "Batch Jobs", BatchJobsText, [this] { emit JobListRequested(jkBatch); });
    QAction* alarmJobs = addItem("AlarmJobsMenuItem", "Alarm Jobs", AlarmJobsText,
                                 [] { OpenShellWindow(TShellWindow::AlarmJobs, {}); });
    QAction* autoReadJobs = addItem("AutoReadJobsMenuItem", "Auto Read Jobs", AutoReadJobsText,
                                    [] { OpenShellWindow(TShellWindow::AutoPollingJobs, {}); });
    addItem("ScriptJobsMenuItem", "Script Jobs", ScriptJobsText, [this] { emit JobListRequested(jkScript); });
    // Registered windows and the selected node can change while the manager is open, so both
    // entries are checked again whenever the menu opens. The auto read entry needs a selected node
    // as well.
    connect(fileMenu, &QMenu::aboutToShow, this, [alarmJobs, autoReadJobs] {
        alarmJobs->setEnabled(ShellWindowRegistered(TShellWindow::AlarmJobs));
        autoReadJobs->setEnabled(SelectedNode && ShellWindowRegistered(TShellWindow::AutoPollingJobs));
    });
}

void TJobManagerForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(CaptionText));
    // Row texts carry no tags, so they are written again here. During construction there are no
    // rows yet and this does nothing.
    refreshRows();
}

void TJobManagerForm::showTime() { timeLabel->setText(FormatTimeUser(NowDateTime())); }

TJobManagerForm::TListPanel& TJobManagerForm::panelOf(const TJob& job)
{
    return ShownInEventList(job) ? eventPanel : timedPanel;
}

void TJobManagerForm::AddJobItem(TJob& job)
{
    // A job that already has a row is skipped, so adding it twice gives neither a second row nor a
    // second view registration.
    if (rows.count(&job))
        return;
    TListPanel& panel = panelOf(job);
    // The tree passed as parent owns the row. Timed rows bring their own order; event rows stay in
    // the order they were added.
    QTreeWidgetItem* row = panel.EventList ? new QTreeWidgetItem(panel.List) : new TTimedRow(panel.List);
    row->setData(0, JobRole, QVariant::fromValue(static_cast<void*>(&job)));
    // TJobDragTree reads the name and the code from column 0 when the row is dragged.
    row->setData(0, JobNameRole, job.Name);
    row->setData(0, JobCodeRole, DependantCode(job.Kind, job.ConfigIndex));
    // The map entry is made before AddView, so a change reported from then on finds its row.
    rows[&job] = row;
    job.AddView(this);
    showRow(job, *row);
}

// Each job in the map must still be alive here, because it is told to drop this view. JobFreed
// ensures that by taking out a job that goes. The cast is needed since the map's keys are const
// and RemoveView changes the job.
void TJobManagerForm::ClearJobLists()
{
    for (auto& [job, row] : rows)
        const_cast<TJob*>(job)->RemoveView(this);
    rows.clear();
    timedPanel.List->clear();
    eventPanel.List->clear();
}

void TJobManagerForm::FillJobLists()
{
    for (const auto& job : scheduler.Jobs())
        AddJobItem(*job);
}

void TJobManagerForm::JobsRebuilt()
{
    ClearJobLists();
    FillJobLists();
}

TJob* TJobManagerForm::SelectedJob(bool eventList) const
{
    const QTreeWidget* list = eventList ? eventPanel.List : timedPanel.List;
    // The lists keep Qt's default of a single selected row, so the first entry is the only one.
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : JobOfRow(selected.first());
}

void TJobManagerForm::showRow(TJob& job, QTreeWidgetItem& row)
{
    row.setText(0, job.Name);
    row.setText(1, JobKindText(job.Kind));
    row.setText(2, JobTimeText(job.ShownTime()));
    row.setText(3, JobStateText(job.State));
    row.setText(4, job.StatusText);
    TListPanel& panel = panelOf(job);
    // The list is sorted again only when the next run differs from the stored one. A move from
    // 45000.25 to 45000.5 stores the new value and sorts; a new status text alone leaves the order
    // untouched. The value is stored before sorting, because TTimedRow compares stored values.
    if (!panel.EventList && row.data(0, NextRunRole).toDouble() != job.NextRun) {
        row.setData(0, NextRunRole, job.NextRun);
        panel.List->sortItems(2, Qt::AscendingOrder);
    }
    // A change in the selected job can alter what the buttons allow, and no selection signal comes
    // for that.
    if (SelectedJob(panel.EventList) == &job)
        showButtons(panel);
}

void TJobManagerForm::refreshRows()
{
    for (auto& [job, row] : rows)
        showRow(*const_cast<TJob*>(job), *row);
}

void TJobManagerForm::JobChanged(TJob& job)
{
    // Jobs change in the user-interface thread; a change from anywhere else is shown from there.
    if (QThread::currentThread() != thread()) {
        // The queued call carries no job, since this one may be gone by the time it runs.
        // refreshRows goes over the jobs still in the map instead.
        QMetaObject::invokeMethod(this, &TJobManagerForm::refreshRows, Qt::QueuedConnection);
        return;
    }
    if (auto it = rows.find(&job); it != rows.end())
        showRow(job, *it->second);
}

void TJobManagerForm::JobFreed(TJob& job)
{
    auto it = rows.find(&job);
    if (it == rows.end())
        return;
    QTreeWidgetItem* row = it->second;
    // The entry goes before the row, so nothing that runs during the deletion can find a dead row
    // in the map. Deleting the item also takes it out of its tree.
    rows.erase(it);
    delete row;
}

void TJobManagerForm::showButtons(const TListPanel& panel)
{
    const TJobButtons buttons = JobButtonsFor(SelectedJob(panel.EventList));
    panel.Break->setEnabled(buttons.Break);
    panel.Configuration->setEnabled(buttons.Configuration);
    panel.Details->setEnabled(buttons.Details);
    panel.Protocol->setEnabled(buttons.Protocol);
    panel.Kill->setEnabled(buttons.Kill);
}

void TJobManagerForm::configure(TJob& job)
{
    switch (job.Kind) {
    case jkScript:
    case jkExport:
    case jkBatch: emit ConfigurationRequested(job.Kind, job.ConfigIndex, true); break;
    case jkSynop: {
        // Without a workspace folder or the file the click does nothing; otherwise the desktop's
        // default program for the file opens it.
        const QString folder = WorkspaceFolder(job.Workspace);
        if (!folder.isEmpty() && StoredFileExists(folder, QStringLiteral("SYNOP_JOB.TXT")))
            QDesktopServices::openUrl(QUrl::fromLocalFile(StoredFilePath(folder, QStringLiteral("SYNOP_JOB.TXT"))));
        break;
    }
    case jkAlarm: ShowConfigDialog<TAlmCfgDlgForm>(job.ConfigIndex); break;
    case jkAutoRead: ShowConfigDialog<TAZACfgDlgForm>(job.ConfigIndex); break;
    default: break;  // GPS has none
    }
}

void TJobManagerForm::showDetails(TJob& job)
{
    // A set StatusWindow means the job's details are already open, so a job gets no second window.
    if (job.StatusWindow)
        return;
    // TJobStatusForm sets StatusWindow and registers itself as a view in its constructor.
    // Returning here keeps the code below from doing both again.
    if (job.Kind == jkExport) {
        (new TJobStatusForm(job))->show();
        return;
    }
    // The run services make the other windows. The pointer stays null, and nothing opens, when the
    // service is missing, an auto read job is not running, or the job is of another kind.
    IJobView* window = nullptr;
    if (job.Kind == jkAlarm) {
        if (IAlarmRunService* alarms = TService<IAlarmRunService>::Get())
            window = alarms->OpenStatusWindow(job);
    } else if (job.Kind == jkAutoRead && job.State == jsRunning) {
        if (IPollingRunService* polling = TService<IPollingRunService>::Get())
            window = polling->OpenStatusWindow(job);
    }
    if (!window)
        return;
    job.StatusWindow = window;
    job.AddView(window);
    if (auto* runWindow = dynamic_cast<TCommRunWindow*>(window))
        runWindow->SetJobName(job.Name);
}

void TJobManagerForm::showProtocol(const TJob& job)
{
    const QString file = JobProtocolFile(job);
    // An empty name means the job has no protocol to show.
    if (file.isEmpty())
        return;
    auto* viewer = new TTextFileViewForm(file);
    viewer->show();
    viewer->ScrollBottom();
}
