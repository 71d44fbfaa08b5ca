/*
 * Opens the job windows and connects their signals, so that the forms need not know each other.
 * The manager is held in a pointer, while open job lists are found among the application's
 * top-level windows. The handlers keep a reference to the scheduler, which therefore has to
 * outlive the windows.
 */
#include "automation/ui/JobWindows.h"

#include "automation/jobadmin/StoredJobs.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/ui/AlmRunDlgForm.h"
#include "automation/ui/AzaRunDlgForm.h"
#include "automation/ui/JobCfgForm.h"
#include "automation/ui/JobListForm.h"
#include "automation/ui/JobManagerForm.h"
#include "core/base/Services.h"
#include "core/ui/ScreenFit.h"

#include <QApplication>
#include <QPointer>

namespace {

// The manager deletes itself when closed; QPointer then turns null, and the next ShowJobManager
// builds a new one.
QPointer<TJobManagerForm> jobManager;

template <class TForm>
QList<TForm*> OpenWindows()
{
    QList<TForm*> found;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TForm*>(widget))
            found.append(form);
    return found;
}

}  // namespace

TJobManagerForm* OpenJobManagerForm() { return jobManager; }

TJobManagerForm* ShowJobManager(TJobScheduler& scheduler)
{
    if (!jobManager) {
        jobManager = new TJobManagerForm(scheduler);
        QObject::connect(jobManager, &TJobManagerForm::JobListRequested,
                         [&scheduler](int kind) { ShowJobList(kind, scheduler); });
        QObject::connect(jobManager, &TJobManagerForm::ConfigurationRequested,
                         [&scheduler](int kind, int index, bool edit) { ShowJobConfiguration(kind, index, edit, scheduler); });
        PlaceOverOwner(*jobManager);
    }
    BringToFront(*jobManager);
    return jobManager;
}

TJobListForm* ShowJobList(int kind, TJobScheduler& scheduler)
{
    // An open list of the same kind is reused, so the table check below runs only when a new
    // window is needed.
    for (TJobListForm* open : OpenWindows<TJobListForm>())
        if (open->Kind() == kind) {
            BringToFront(*open);
            return open;
        }
    if (!EnsureJobTable(kind))
        return nullptr;
    auto* list = new TJobListForm(kind, scheduler);
    QObject::connect(list, &TJobListForm::ConfigurationRequested,
                     [&scheduler](int kind, int index, bool edit) { ShowJobConfiguration(kind, index, edit, scheduler); });
    QObject::connect(list, &TJobListForm::ManagerRequested, [&scheduler] { ShowJobManager(scheduler); });
    PlaceOverOwner(*list);
    BringToFront(*list);
    return list;
}

TJobCfgForm* ShowJobConfiguration(int kind, int jobIndex, bool editMode, TJobScheduler& scheduler)
{
    // Unlike the manager and the lists, a configuration gets a new window on each call.
    auto* form = new TJobCfgForm(kind, jobIndex, editMode, &scheduler);
    QObject::connect(form, &TJobCfgForm::Saved, [] {
        // Every open list is refilled, whatever kind was saved.
        for (TJobListForm* open : OpenWindows<TJobListForm>())
            open->FillList();
    });
    PlaceOverOwner(*form);
    BringToFront(*form);
    return form;
}

void RegisterJobWindows()
{
    RegisterShellWindow(TShellWindow::JobManager, [](const TShellWindowRequest&) {
        // The scheduler is read when the window is asked for, not at registration; without one the
        // request reports false.
        if (!JobScheduler)
            return false;
        ShowJobManager(*JobScheduler);
        return true;
    });
}

IJobView* OpenCommRunWindow(TJob& job, std::shared_ptr<const TRunTextsFeed> texts)
{
    // Any kind other than alarm gets the auto read window. Only one branch runs, so texts is moved
    // just once.
    TCommRunWindow* window = job.Kind == jkAlarm ? static_cast<TCommRunWindow*>(new TKAlmRunDlgForm(job, std::move(texts)))
                                                 : new TKAZRunDlgForm(job, std::move(texts));
    window->show();
    return window;
}
