/*
 * Lists the stored jobs of one kind and starts, edits, creates or deletes them. FillList reads the
 * jobs into a member list and adds one row for each in the same order, so a row number is also an
 * index into that list; selected() relies on this and DeleteSelected preserves it. Opening the
 * configuration window or the manager is left to whoever receives the signals.
 */
#include "automation/ui/JobListForm.h"

#include "automation/jobs/JobScheduler.h"
#include "automation/ui/JobWidgets.h"
#include "core/base/LangTexts.h"

#include <QGridLayout>
#include <QPushButton>

namespace {
constexpr int ExportCaptionText = 660;
constexpr int BatchCaptionText = 661;
constexpr int ScriptCaptionText = 664;
constexpr int DeleteText = 37;
constexpr int EditText = 62;
constexpr int NewText = 389;
constexpr int StartJobText = 8720;
}  // namespace

TJobListForm::TJobListForm(int kind, TJobScheduler& scheduler, QWidget* parent)
    : QWidget(parent), kind(kind), scheduler(scheduler)
{
    setObjectName(QStringLiteral("JobListForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    list = Named(new TJobDragList, "JobListBox");
    list->setDragEnabled(true);
    list->setDragDropMode(QAbstractItemView::DragOnly);
    auto* startButton = Tagged(new QPushButton(QStringLiteral("Start Job")), "ButStart", StartJobText);
    auto* editButton = Tagged(new QPushButton(QStringLiteral("Edit")), "ButEdit", EditText);
    auto* newButton = Tagged(new QPushButton(QStringLiteral("New")), "ButNeu", NewText);
    auto* removeButton = Tagged(new QPushButton(QStringLiteral("Delete")), "ButRemove", DeleteText);

    auto* layout = new QGridLayout(this);
    layout->addWidget(list, 0, 0, 5, 1);
    layout->addWidget(startButton, 0, 1);
    layout->addWidget(editButton, 1, 1);
    layout->addWidget(newButton, 2, 1);
    layout->addWidget(removeButton, 3, 1);
    // The empty fifth row takes the spare height, which keeps the four buttons together at the
    // top.
    layout->setRowStretch(4, 1);

    connect(startButton, &QPushButton::clicked, this, &TJobListForm::StartSelected);
    connect(removeButton, &QPushButton::clicked, this, &TJobListForm::DeleteSelected);
    // A new job has no stored index, so 0 is sent along with edit mode false.
    connect(newButton, &QPushButton::clicked, this, [this] { emit ConfigurationRequested(this->kind, 0, false); });
    connect(editButton, &QPushButton::clicked, this, [this] {
        if (const TStoredJob* job = selected())
            emit ConfigurationRequested(this->kind, job->JobIndex, true);
    });
    // A double click goes through the Edit button and so follows the same selection check.
    connect(list, &QListWidget::itemDoubleClicked, editButton, &QPushButton::click);
    ApplyLanguage();
    FillList();
}

void TJobListForm::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(kind == jkExport ? ExportCaptionText : kind == jkScript ? ScriptCaptionText : BatchCaptionText));
}

// Rereads the jobs, so pointers obtained from selected() before this call are no longer valid.
void TJobListForm::FillList()
{
    list->clear();
    jobs = ReadStoredJobs(kind);
    for (const TStoredJob& job : jobs) {
        auto* item = new QListWidgetItem(job.Name, list);
        item->setData(JobNameRole, job.Name);
        // Name and code are kept in the item itself, which lets a row identify its job without the
        // member list.
        item->setData(JobCodeRole, DependantCode(kind, job.JobIndex));
    }
}

// A row can be current without being selected, hence the extra test. The pointer goes into jobs
// and must not be kept across a change of that list.
const TStoredJob* TJobListForm::selected() const
{
    const int row = list->currentRow();
    return row >= 0 && row < jobs.size() && list->currentItem()->isSelected() ? &jobs[row] : nullptr;
}

void TJobListForm::StartSelected()
{
    const TStoredJob* job = selected();
    if (!job)
        return;
    // The manager shows the job from its first tick on.
    if (StartStoredJob(kind, *job, scheduler))
        emit ManagerRequested();
}

void TJobListForm::DeleteSelected()
{
    const TStoredJob* job = selected();
    if (!job || !DeleteStoredJob(kind, *job, scheduler))
        return;
    const int row = list->currentRow();
    // Job and row go together to keep the positions equal. The job pointer dangles from here on,
    // and takeItem passes ownership of the item, so it has to be deleted.
    jobs.removeAt(row);
    delete list->takeItem(row);
}
