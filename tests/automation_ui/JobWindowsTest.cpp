/*
 * Drives the job windows of the automation part through their real widgets, found by object name,
 * and checks what they show and what they do to the jobs. The fixture gives each test a scheduler,
 * one workspace on disk and German formats; a test then loads or stores jobs, opens a window,
 * clicks, and reads back list columns, labels, messages and job state. No event loop runs here, so
 * the tests call the scheduler's Tick, process events and deliver deferred deletes themselves. The
 * global scheduler pointer, window registration and run services are shared by the whole process,
 * so a test that sets one resets it at its end.
 */
#include "automation/jobadmin/JobControl.h"
#include "automation/jobadmin/StoredJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobTables.h"
#include "automation/jobs/JobServices.h"
#include "automation/ui/AlmRunDlgForm.h"
#include "automation/ui/AzaRunDlgForm.h"
#include "automation/ui/CycleForm.h"
#include "automation/ui/JobCfgForm.h"
#include "automation/ui/JobListForm.h"
#include "automation/ui/JobManagerForm.h"
#include "automation/ui/JobStatusForm.h"
#include "automation/ui/JobWindows.h"
#include "comm/ui/AlmCfgDlgForm.h"
#include "comm/ui/AzaCfgDlgForm.h"
#include "comm/ui/TextFileViewForm.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/table/Table.h"
#include "shell/admin/MainWindowState.h"
#include "tests/automation_jobadmin/JobAdminFixture.h"
#include "tests/support/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

namespace {

// Adds a workspace, widget lookup and window cleanup to the job fixture. Windows opened through
// the Show functions are not owned by the test body, so TearDown has to remove them before the
// base fixture takes its own state down.
class JobWindowsTest : public JobAdminFixture {
protected:
    void SetUp() override
    {
        JobAdminFixture::SetUp();
        CurrentRights = TAccessRights{};
        // Workspace 1 in the tree, with two sections of its export settings.
        ASSERT_TRUE(QDir(folder.path()).mkpath("ws1"));
        // The path ends with a slash, so a file name can be appended to it directly.
        WorkspacePaths[1] = folder.filePath("ws1") + "/";
        WorkspaceInTree[1] = true;
        WorkspaceNames[1] = "River";
        QFile ini(folder.filePath("ws1/EXPO.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Section 1 has an empty name and section 2 a real one. The export test relies on this
        // pair: the configuration window must offer one entry, "Daily values", and leave the
        // unnamed section out.
        ini.write("[1]\r\nCONFIG_NAME=\r\n[2]\r\nCONFIG_NAME=Daily values\r\n");
    }
    void TearDown() override
    {
        // Deleting one window can delete others that it owns. The QPointers turn null in that
        // case, and deleting null does nothing, so no window is deleted twice. The list is
        // complete before the first delete, because deleting changes the set of top-level widgets.
        QList<QPointer<QWidget>> windows;
        for (QWidget* window : QApplication::topLevelWidgets())
            windows << window;
        for (const QPointer<QWidget>& window : windows)
            delete window.data();
        // The workspace tables are global and outlive the fixture, so entry 1 is emptied again for
        // the next test.
        WorkspacePaths[1].clear();
        WorkspaceInTree[1] = false;
        WorkspaceNames[1].clear();
        JobAdminFixture::TearDown();
    }
    // Finds a descendant by object name and type. A wrong name or type is reported with the name,
    // but the test goes on and the caller receives null.
    template <typename T = QWidget>
    static T* Child(QWidget* window, const char* name)
    {
        T* child = window->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Reads one column from top to bottom, so comparing the result checks the rows' order as well
    // as their texts.
    static QStringList Column(QTreeWidget* list, int column)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(column);
        return texts;
    }
    // Makes the row with this text in column 0 current, which the windows treat as the user's
    // selection. Without a match the selection stays as it was; with equal names the last one
    // wins, so tests use distinct names.
    static void Select(QTreeWidget* list, const QString& name)
    {
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == name)
                list->setCurrentItem(list->topLevelItem(i));
    }

    // Held as a member so that the German formats last for the whole test; expected texts such as
    // "11.03.2026 12:00:00" depend on them.
    TGermanFormats formats;
};

}  // namespace

TEST_F(JobWindowsTest, ManagerListsTheJobsAndFollowsTheirChanges)
{
    // The load order differs from the expected display order on purpose. The fourth argument is
    // the next run in days, with 0 for none, and the third marks a job that is triggered rather
    // than timed.
    Load(jkExport, 1, false, now + 2, "Late");
    Load(jkBatch, 2, false, 0, "Never");
    Load(jkScript, 3, false, now + 1, "Early");
    Load(jkScript, 4, true, 0, "Triggered");
    Load(jkAlarm, 0, false, 0, "Alarm calls");
    TJobManagerForm form(scheduler);
    auto* timed = Child<QTreeWidget>(&form, "TimedJobListView");
    auto* events = Child<QTreeWidget>(&form, "EventJobListView");
    // Rows are sorted by next run: now + 1, then now + 2. "Never" has 0, which sorts last instead
    // of first and leaves the time column empty.
    EXPECT_EQ(Column(timed, 0), (QStringList{"Early", "Late", "Never"}));
    EXPECT_EQ(Column(timed, 2).last(), QString());
    EXPECT_EQ(Column(timed, 2).first(), "11.03.2026 12:00:00");
    // The alarm job was loaded without the trigger flag and still belongs to the event list.
    EXPECT_EQ(Column(events, 0), (QStringList{"Triggered", "Alarm calls"}));

    // A job loaded while the window is open gets its row; a changed next run moves it.
    TJob* added = Load(jkExport, 9, false, now + 0.5, "Soon");
    // now + 0.5 lies before "Early" at now + 1, so the new row comes first. Moving it to now + 3
    // puts it behind "Late" at now + 2 but still ahead of "Never", which has no next run.
    EXPECT_EQ(Column(timed, 0).first(), "Soon");
    added->SetNextRun(now + 3);
    EXPECT_EQ(Column(timed, 0), (QStringList{"Early", "Late", "Soon", "Never"}));

    // The button panel follows the selected job's state.
    Select(timed, "Soon");
    auto* breakButton = Child<QPushButton>(&form, "BreakTimeJobButton");
    EXPECT_FALSE(breakButton->isEnabled());
    added->SetState(jsRunning);
    EXPECT_TRUE(breakButton->isEnabled());
    // Row 2 is "Soon" after the move above. State and status text reach the row straight from the
    // job's setters, without a Tick in between.
    EXPECT_EQ(Column(timed, 3)[2], JobStateText(jsRunning));
    added->SetStatusText("[2/5]");
    EXPECT_EQ(Column(timed, 4)[2], "[2/5]");
    breakButton->click();
    EXPECT_TRUE(added->BreakRequested);

    // A job freed by the scheduler leaves its list.
    added->SetState(jsReady);
    // The request alone does not free the job; the next Tick does. After that Tick the pointer is
    // dangling and must not be used.
    added->RequestKill();
    scheduler.Tick();
    EXPECT_EQ(Column(timed, 0), (QStringList{"Early", "Late", "Never"}));
}

TEST_F(JobWindowsTest, ManagerKillsBreaksAndTriggersTheSelectedJob)
{
    Load(jkScript, 3, false, now + 1, "Idle");
    TJob* busy = Load(jkExport, 1, false, now + 1, "Busy");
    TJob* triggered = Load(jkBatch, 4, true, 0, "On demand");
    // Set before the manager is built, so the window has to pick up the running state from the job
    // itself.
    busy->SetState(jsRunning);
    TJobManagerForm form(scheduler);
    auto* timed = Child<QTreeWidget>(&form, "TimedJobListView");

    Select(timed, "Busy");
    Child<QPushButton>(&form, "KillButton")->click();
    // A running job cannot be taken away at once: the question is text 701, and a yes sets both
    // the kill and the break request while the job stays in the scheduler.
    EXPECT_EQ(questions.last(), LangText(701));
    EXPECT_TRUE(busy->KillRequested && busy->BreakRequested);

    Select(timed, "Idle");
    // Answering no must leave all three jobs loaded, the busy one included.
    answer = false;
    Child<QPushButton>(&form, "KillButton")->click();
    EXPECT_EQ(scheduler.Jobs().size(), 3u);
    answer = true;
    Child<QPushButton>(&form, "KillButton")->click();
    // An idle job gets the other question, text 700, and is gone right after the yes, without a
    // Tick.
    EXPECT_EQ(questions.last(), LangText(700));
    EXPECT_EQ(scheduler.FindJob(jkScript, 3), nullptr);
    EXPECT_EQ(Column(timed, 0), QStringList{"Busy"});

    auto* trigger = Child<QPushButton>(&form, "TriggerButton");
    // The form is not shown in this test, so isVisible would be false for every child. isHidden
    // tells whether the button itself was hidden, which is what the toggle action changes.
    EXPECT_TRUE(trigger->isHidden());
    Child<QAction>(&form, "ToggleTriggerKey")->trigger();
    EXPECT_FALSE(trigger->isHidden());
    Select(Child<QTreeWidget>(&form, "EventJobListView"), "On demand");
    trigger->click();
    // Triggering makes the job ready but does not start it; the Tick below moves it on to running.
    EXPECT_EQ(triggered->State, jsReady);
    EXPECT_EQ(Column(Child<QTreeWidget>(&form, "EventJobListView"), 3).first(), JobStateText(jsReady));
    scheduler.Tick();
    EXPECT_EQ(triggered->State, jsRunning);
}

TEST_F(JobWindowsTest, JobListStartsAStoredJobOnceAndOpensTheManager)
{
    ASSERT_TRUE(EnsureJobTable(jkScript));
    {
        // The inner block closes the table again before the job list reads the stored job.
        auto table = OpenJobTable(jkScript);
        table->Append();
        table->FieldByName("JOBINDEX").SetAsInteger(7);
        table->FieldByName("JOBNAME").SetAsString("Nightly report");
        table->FieldByName("WS_INDEX").SetAsInteger(1);
        table->FieldByName("CYC_TYPE").SetAsInteger(ScheduleDaily);
        table->Post();
    }
    // Starting a job from the list also brings up the manager, which needs the global scheduler
    // pointer. It is reset at the end because the scheduler belongs to the fixture and dies with
    // it.
    JobScheduler = &scheduler;
    TJobListForm* list = ShowJobList(jkScript, scheduler);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(ShowJobList(jkScript, scheduler), list);  // one per kind
    auto* entries = Child<QListWidget>(list, "JobListBox");
    ASSERT_EQ(entries->count(), 1);
    entries->setCurrentRow(0);
    Child<QPushButton>(list, "ButStart")->click();
    EXPECT_EQ(scheduler.GetJobState(jkScript, 7), jsReady);
    // The test has not opened a manager itself, so a window found here was opened by the start
    // button.
    TJobManagerForm* manager = OpenJobManagerForm();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Column(Child<QTreeWidget>(manager, "TimedJobListView"), 0), QStringList{"Nightly report"});

    // The job is in the scheduler now. A second start is answered with text 675 and removing it
    // with text 702, in that order, and the stored entry stays in the list.
    Child<QPushButton>(list, "ButStart")->click();
    Child<QPushButton>(list, "ButRemove")->click();
    EXPECT_EQ(messages.Messages(), (QStringList{LangText(675), LangText(702)}));
    EXPECT_EQ(entries->count(), 1);
    JobScheduler = nullptr;
}

// The manager, the job lists and the configuration windows open over the window they were opened
// from and whole on the screen, also when that window sits at the screen's bottom edge.
TEST_F(JobWindowsTest, JobWindowsOpenOverTheirWindowAndWholeOnTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // With an available area of 1920 x 1040 at the origin, right is 1919 and bottom 1039, so the
    // owner starts at 1609, 959 and ends at 1908, 1038. A taller window opened at the same top
    // edge would run off the screen unless it is moved up.
    const QRect bottomRight(area.right() - 310, area.bottom() - 80, 300, 80);
    const std::function<QWidget*()> openers[] = {
        [this] { return ShowJobManager(scheduler); },
        [this] { return ShowJobList(jkExport, scheduler); },
        [this] { return ShowJobList(jkBatch, scheduler); },
        [this] { return ShowJobConfiguration(jkScript, 0, false, scheduler); },
    };
    for (const auto& open : openers) {
        // Each opener gets its own owner window, which goes away at the end of the round, so a
        // placement is compared with the owner that was active when the window opened.
        TActiveOwner owner(bottomRight);
        QWidget* window = open();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(PlacedOverOwner(*window, owner.Window())) << window->objectName().toStdString();
    }
}

TEST_F(JobWindowsTest, ConfigurationWindowSavesANewExportJobAndTakesDroppedTriggers)
{
    // This loaded job serves as the trigger source that is dropped on the configuration window
    // further down.
    Load(jkAutoRead, 2, false, now + 1, "Gauges");
    // Opened before the configuration window so that the end of the test can check that an already
    // open list picks up the saved job.
    ShowJobList(jkExport, scheduler);
    TJobCfgForm* form = ShowJobConfiguration(jkExport, 0, false, scheduler);
    EXPECT_EQ(form->objectName(), "ExportJobCfgForm");
    auto* workspaces = Child<QComboBox>(form, "WSComboBox");
    ASSERT_EQ(workspaces->count(), 1);
    EXPECT_EQ(workspaces->itemText(0), "1 River");
    // A new job starts without a workspace. Choosing one fills the configuration box from that
    // workspace's EXPO.INI.
    EXPECT_EQ(workspaces->currentIndex(), -1);
    workspaces->setCurrentIndex(0);
    auto* configs = Child<QComboBox>(form, "ExpconfigComboBox");
    ASSERT_EQ(configs->count(), 1);
    EXPECT_EQ(configs->itemText(0), "Daily values");
    configs->setCurrentIndex(0);
    Child<QLineEdit>(form, "JobnameEdit")->setText("After gauges");

    Child<QRadioButton>(form, "TriggeredRadioButton")->setChecked(true);
    EXPECT_FALSE(Child<QPushButton>(form, "CycleConfigButton")->isEnabled());
    // The window deletes itself after a successful save. The QPointer turns null then and shows
    // whether the window is still there without touching freed memory.
    QPointer<TJobCfgForm> open = form;
    Child<QPushButton>(form, "OKButton")->click();
    // A triggered job without any trigger is refused with text 708, and the window stays open so
    // that the entries made so far are kept.
    EXPECT_EQ(messages.Messages(), QStringList{LangText(708)});
    ASSERT_TRUE(open);

    std::unique_ptr<QMimeData> gauges(JobDragData("Gauges", DependantCode(jkAutoRead, 2)));
    // The first drop adds the trigger; the same job dropped again is refused and adds no second
    // row.
    EXPECT_TRUE(form->DropTrigger(gauges.get()));
    EXPECT_FALSE(form->DropTrigger(gauges.get()));
    EXPECT_EQ(Child<QListWidget>(form, "TriggerListBox")->count(), 1);
    Child<QPushButton>(form, "OKButton")->click();
    QApplication::processEvents();
    EXPECT_FALSE(open);  // saved and closed

    const QList<TStoredJob> stored = ReadStoredJobs(jkExport);
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].Name, "After gauges");
    // Saving also links the jobs in the running scheduler: the source job now lists the code of
    // export job 0 as its dependant.
    EXPECT_EQ(scheduler.FindJob(jkAutoRead, 2)->Dependants, std::vector<int>{DependantCode(jkExport, 0)});
    // The open job list shows the new job.
    auto* list = Child<QListWidget>(ShowJobList(jkExport, scheduler), "JobListBox");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), "After gauges");
}

TEST_F(JobWindowsTest, ADaysTextThatIsNoWholeNumberStopsOkWithTheConversionError)
{
    TJobCfgForm* form = ShowJobConfiguration(jkExport, 0, false, scheduler);
    Child<QComboBox>(form, "WSComboBox")->setCurrentIndex(0);
    Child<QComboBox>(form, "ExpconfigComboBox")->setCurrentIndex(0);
    Child<QLineEdit>(form, "JobnameEdit")->setText("Last days");
    Child<QRadioButton>(form, "LastRangeRadioButton")->setChecked(true);
    Child<QLineEdit>(form, "RangeDayEdit")->setText("abc");
    QPointer<TJobCfgForm> open = form;
    // The second press shows that the failed conversion left the window usable: the same message
    // comes again, the window stays open and nothing is stored.
    for (int press = 0; press < 2; ++press)
        Child<QPushButton>(form, "OKButton")->click();
    QApplication::processEvents();
    EXPECT_EQ(messages.Messages(), QStringList(2, "'abc' is not a valid integer value"));
    EXPECT_TRUE(open);
    EXPECT_TRUE(ReadStoredJobs(jkExport).isEmpty());
}

TEST_F(JobWindowsTest, TimeDialogHandsAChangedScheduleToItsWindow)
{
    TJobCfgForm* form = ShowJobConfiguration(jkBatch, 0, false, scheduler);
    Child<QPushButton>(form, "CycleConfigButton")->click();
    auto* dialog = form->findChild<TCycleForm*>("CycleForm");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Child<QCheckBox>(dialog, "DailyCheckBox")->isChecked());
    // Daily is preset for a new job. With no schedule type checked, OK reports text 565 and keeps
    // the dialog open.
    Child<QCheckBox>(dialog, "DailyCheckBox")->setChecked(false);
    Child<QPushButton>(dialog, "OKButton")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(565)});
    EXPECT_TRUE(dialog->isVisible());

    Child<QCheckBox>(dialog, "WeeklyCheckBox")->setChecked(true);
    Child<QComboBox>(dialog, "WeeklyComboBox")->setCurrentIndex(2);
    Child<QLineEdit>(dialog, "WeeklyTimeEdit")->setText("08:30");
    Child<QPushButton>(dialog, "OKButton")->click();
    const TJobSchedule& schedule = form->Model().Schedule;
    EXPECT_EQ(schedule.CYC_TYPE, ScheduleWeekly);
    // The stored weekday counts from 1 while the box counts from 0, so index 2 becomes 3.
    EXPECT_EQ(schedule.WEEK_DAY, 3);
    EXPECT_DOUBLE_EQ(schedule.WEEKTIME, EditTimeValue("08:30"));
    // The dialog's values land in the configuration window's model, which also notes that the
    // schedule was changed; the job itself has not been saved here.
    EXPECT_TRUE(form->Model().ScheduleModified());
}

TEST_F(JobWindowsTest, StatusWindowFollowsItsJobUntilItGoes)
{
    TJob* job = Load(jkExport, 1, false, now + 1, "Export");
    QPointer<TJobStatusForm> status = new TJobStatusForm(*job);
    // This window enters itself as the job's status window in its constructor, unlike the run
    // windows further down, where the test makes the link.
    EXPECT_EQ(job->StatusWindow, status.data());
    EXPECT_EQ(Child<QLabel>(status, "JobNameLabel")->text(), "Export");
    job->SetStatusText("[3/10]");
    EXPECT_EQ(Child<QLabel>(status, "MessageLabel")->text(), "[3/10]");
    job->SetState(jsRunning);
    EXPECT_EQ(Child<QLabel>(status, "StateLabel")->text(), JobStateText(jsRunning));
    Child<QPushButton>(status, "BreakButton")->click();
    EXPECT_TRUE(job->BreakRequested);
    job->RemoveAndFree();
    QApplication::processEvents();
    // processEvents does not deliver deferred deletes when no event loop runs, so they are sent
    // explicitly. The job is freed by then and must not be used any more.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(status);
}

TEST_F(JobWindowsTest, JobManagerIsTheMainWindowsJobManager)
{
    RegisterJobWindows();
    EXPECT_TRUE(ShellWindowRegistered(TShellWindow::JobManager));
    // Registering the opener is not enough: without a scheduler it reports failure and opens
    // nothing.
    EXPECT_FALSE(OpenShellWindow(TShellWindow::JobManager, {}));  // no scheduler yet
    JobScheduler = &scheduler;
    EXPECT_TRUE(OpenShellWindow(TShellWindow::JobManager, {}));
    TJobManagerForm* manager = OpenJobManagerForm();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(OpenShellWindow(TShellWindow::JobManager, {}));
    // The second request reuses the manager that is already open.
    EXPECT_EQ(OpenJobManagerForm(), manager);
    JobScheduler = nullptr;
    // An empty opener replaces the registered one, so the registration does not reach into later
    // tests.
    RegisterShellWindow(TShellWindow::JobManager, {});
}

namespace {

// Run services whose runs' windows follow one feed.
class TWindowOnlyPollingService : public IPollingRunService {
public:
    // Without a run object no job can really work, so tests using these services set the running
    // state by hand.
    std::unique_ptr<IPollingRun> CreateRun(TJob&, int, int, bool) override { return nullptr; }
    IJobView* OpenStatusWindow(TJob& job) override { return OpenCommRunWindow(job, texts); }
    // Shared with the windows, so the feed lives as long as anyone still uses it. The test
    // publishes into it in place of a worker.
    std::shared_ptr<TRunTextsFeed> texts = std::make_shared<TRunTextsFeed>();
};

class TWindowOnlyAlarmService : public IAlarmRunService {
public:
    std::unique_ptr<IAlarmRun> CreateRun(TJob&, int) override { return nullptr; }
    IJobView* OpenStatusWindow(TJob& job) override { return OpenCommRunWindow(job, texts); }
    std::shared_ptr<TRunTextsFeed> texts = std::make_shared<TRunTextsFeed>();
};

// Counts visible top-level windows of one type, so a window that was closed but not yet deleted is
// left out.
template <typename T>
int OpenWindowsOf()
{
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        count += qobject_cast<T*>(window) && window->isVisible();
    return count;
}

}  // namespace

TEST_F(JobWindowsTest, PollingRunWindowShowsTheTextsTheWorkerPublishes)
{
    TJob* job = Load(jkAutoRead, 4, false, now + 1, "River gauges");
    auto texts = std::make_shared<TRunTextsFeed>();
    TKomRuntimeText first;
    first.StatusText = "Auto read running";
    // A next call time of 0 means none is planned, and the label shows "---" instead of a date.
    first.NextCallTime = 0;
    texts->Publish(first);
    QPointer<TKAZRunDlgForm> window = new TKAZRunDlgForm(*job, texts);
    // The window is built directly here, so the test links it to the job in both ways: as its
    // status window and as a view that hears of its changes.
    job->StatusWindow = window;
    job->AddView(window);
    EXPECT_EQ(window->windowTitle(), LangText(5550));
    EXPECT_EQ(Child<QLabel>(window, "LblStatus")->text(), "Auto read running");
    EXPECT_EQ(Child<QLabel>(window, "LblNextCallTime")->text(), "---");
    EXPECT_EQ(Child<QLabel>(window, "LblBezeichnung")->text(), QString());

    // The worker publishes from its own thread; the window shows it on its next look.
    std::thread worker([texts, this] {
        TKomRuntimeText later;
        later.StatusText = "Connected";
        later.LimitStatusText = "Limit mode";
        later.NextCallTime = now + 1;
        later.StationText = "0001 / Weir";
        later.SensorText = "0002 / Level";
        later.ValueKindText = "Stored values";
        later.StatusBarText = "Dialling  -  connected";
        texts->Publish(later);
    });
    // Joining first makes sure the texts are published before the window reads them. ShowStatus is
    // then called directly rather than waiting for the window's own refresh.
    worker.join();
    window->ShowStatus();
    EXPECT_EQ(Child<QLabel>(window, "LblStatus")->text(), "Connected");
    EXPECT_EQ(Child<QLabel>(window, "LblLimitStatus")->text(), "Limit mode");
    EXPECT_EQ(Child<QLabel>(window, "LblNextCallTime")->text(), "11.03.2026 12:00:00");
    EXPECT_EQ(Child<QLabel>(window, "LblMs")->text(), "0001 / Weir");
    EXPECT_EQ(Child<QLabel>(window, "LblSs")->text(), "0002 / Level");
    EXPECT_EQ(Child<QLabel>(window, "LblWerteart")->text(), "Stored values");
    EXPECT_EQ(Child<QStatusBar>(window, "SttsBar")->currentMessage(), "Dialling  -  connected");

    // The protocol button opens the configuration's protocol file.
    Child<QPushButton>(window, "ButProtListe")->click();
    EXPECT_EQ(OpenWindowsOf<TTextFileViewForm>(), 1);

    // Closed by the user, the window leaves its job; a new one is closed by the job's end.
    window->close();
    // The closed window is deleted later, so the delete is delivered before checking that both the
    // window and the job's pointer to it are gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(job->StatusWindow, nullptr);
    window = new TKAZRunDlgForm(*job, texts);
    job->StatusWindow = window;
    job->AddView(window);
    job->RemoveAndFree();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

TEST_F(JobWindowsTest, ManagerOpensTheCommunicationJobsConfigurationAndRunWindows)
{
    TWindowOnlyPollingService polling;
    TWindowOnlyAlarmService alarms;
    // Registration keeps only the address of these local objects, so both are replaced by null at
    // the end of the test, before they go out of scope.
    TService<IPollingRunService>::Register(&polling);
    TService<IAlarmRunService>::Register(&alarms);
    TJob* reading = Load(jkAutoRead, 4, false, now + 1, "River gauges");
    TJob* alarmJob = Load(jkAlarm, 2, false, 0, "Alarm calls");
    TKomRuntimeText lastAlarm;
    lastAlarm.StatusText = "Waiting for alarm";
    // For an alarm run this field is shown as the time of the last call: now appears in
    // LblLastCallTime as 10.03.2026 12:00:00.
    lastAlarm.NextCallTime = now;
    lastAlarm.StationText = "0001 / Weir";
    lastAlarm.SensorText = "0002 / Level";
    // Published before any window exists; the feed keeps the latest texts, so a window opened
    // later shows them at once.
    alarms.texts->Publish(lastAlarm);
    TJobManagerForm form(scheduler);
    auto* timed = Child<QTreeWidget>(&form, "TimedJobListView");
    auto* events = Child<QTreeWidget>(&form, "EventJobListView");

    Select(timed, "River gauges");
    Child<QPushButton>(&form, "TimedJobConfigButton")->click();
    EXPECT_EQ(OpenWindowsOf<TAZACfgDlgForm>(), 1);
    Select(events, "Alarm calls");
    Child<QPushButton>(&form, "EventJobConfigButton")->click();
    EXPECT_EQ(OpenWindowsOf<TAlmCfgDlgForm>(), 1);

    // Details opens the run window of a running polling job once, with the job's name.
    Child<QPushButton>(&form, "TimedJobDetailButton")->click();
    // Details does nothing for a polling job that is not running, so there is no run window yet.
    EXPECT_EQ(reading->StatusWindow, nullptr);
    reading->SetState(jsRunning);
    Child<QPushButton>(&form, "TimedJobDetailButton")->click();
    Child<QPushButton>(&form, "TimedJobDetailButton")->click();
    EXPECT_EQ(OpenWindowsOf<TKAZRunDlgForm>(), 1);
    // The cast gives null when the pointer is empty or points to another kind of window, so the
    // assertion covers both.
    auto* window = dynamic_cast<TKAZRunDlgForm*>(reading->StatusWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Child<QLabel>(window, "LblBezeichnung")->text(), "River gauges");

    // An alarm job's window opens whatever its state.
    Child<QPushButton>(&form, "EventJobDetailButton")->click();
    auto* alarmWindow = dynamic_cast<TKAlmRunDlgForm*>(alarmJob->StatusWindow);
    ASSERT_NE(alarmWindow, nullptr);
    EXPECT_EQ(alarmWindow->windowTitle(), LangText(5610));
    EXPECT_EQ(Child<QLabel>(alarmWindow, "LblBezeichnung")->text(), "Alarm calls");
    EXPECT_EQ(Child<QLabel>(alarmWindow, "LblStatus")->text(), "Waiting for alarm");
    EXPECT_EQ(Child<QLabel>(alarmWindow, "LblLastCallTime")->text(), "10.03.2026 12:00:00");
    EXPECT_EQ(Child<QLabel>(alarmWindow, "LblMs")->text(), "0001 / Weir");
    EXPECT_EQ(Child<QLabel>(alarmWindow, "LblSs")->text(), "0002 / Level");
    EXPECT_EQ(Child<QPushButton>(alarmWindow, "ButProtListe")->text(), LangText(5605));
    TService<IAlarmRunService>::Register(nullptr);
    TService<IPollingRunService>::Register(nullptr);
}
