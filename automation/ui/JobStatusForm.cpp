/*
 * Follows a single job in a small window and lets the user ask it to stop. The constructor
 * registers the window as a view of the job, and JobChanged then copies the job's fields into the
 * labels. The job pointer becomes null in JobFreed, so each use of it tests for that first.
 */
#include "automation/ui/JobStatusForm.h"

#include "automation/ui/JobWidgets.h"
#include "core/base/LangTexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>

namespace {
constexpr int BreakText = 8715;
constexpr int JobNameText = 8721;
}  // namespace

TJobStatusForm::TJobStatusForm(TJob& job, QWidget* parent) : QWidget(parent), job(&job)
{
    setObjectName(QStringLiteral("JobStatusForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    jobNameLabel = Named(new QLabel, "JobNameLabel");
    messageLabel = Named(new QLabel, "MessageLabel");
    messageLabel->setWordWrap(true);
    messageLabel->setMinimumWidth(320);
    auto* breakButton = Tagged(new QPushButton(QStringLiteral("Break")), "BreakButton", BreakText);
    auto* statusBar = Named(new QStatusBar, "StatusBar1");
    statusBar->setSizeGripEnabled(false);
    stateLabel = Named(new QLabel, "StateLabel");
    statusBar->addWidget(stateLabel);

    auto* layout = new QGridLayout(this);
    layout->addWidget(Tagged(new QLabel(QStringLiteral("JobName:")), "Label1", JobNameText), 0, 0);
    layout->addWidget(jobNameLabel, 0, 1);
    layout->addWidget(messageLabel, 1, 0, 1, 2);
    layout->addWidget(breakButton, 2, 1, Qt::AlignRight);
    layout->addWidget(statusBar, 3, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    // Break only sets a flag on the job; the window stays open and shows whatever state the job
    // reports next. The member is written as this->job because the constructor's parameter hides
    // it.
    connect(breakButton, &QPushButton::clicked, this, [this] {
        if (this->job)
            this->job->BreakRequested = true;
    });

    // TJobManagerForm::showDetails tests this pointer before it opens a window.
    job.StatusWindow = this;
    job.AddView(this);
    ApplyLanguage();
    showJob();
}

TJobStatusForm::~TJobStatusForm()
{
    if (job)
        job->RemoveView(this);
}

void TJobStatusForm::ApplyLanguage()
{
    TranslateComponents(this);
    if (job)
        setWindowTitle(job->Name);
    showJob();
}

void TJobStatusForm::showJob()
{
    if (!job)
        return;
    jobNameLabel->setText(job->Name);
    messageLabel->setText(job->StatusText);
    stateLabel->setText(JobStateText(job->State));
}

void TJobStatusForm::JobChanged(TJob& changed)
{
    // Jobs change in the user-interface thread; anything else is shown once it gets there.
    if (QThread::currentThread() != thread()) {
        // The job may be freed before the queued call runs; showJob then finds null and returns.
        QMetaObject::invokeMethod(this, &TJobStatusForm::showJob, Qt::QueuedConnection);
        return;
    }
    if (&changed == job)
        showJob();
}

void TJobStatusForm::JobFreed(TJob& freed)
{
    if (&freed != job)
        return;
    // Cleared before closing, because closing deletes the window and the destructor would
    // otherwise call RemoveView on a job that is gone.
    job = nullptr;
    close();
}
