/*
 * Provides the common frame of the job run windows: job name, value rows, protocol button and
 * status bar. A subclass adds its rows and then calls FinishLayout(), which starts a timer that
 * polls the text feed and hands newer texts to the subclass's ShowRunTexts().
 */
#include "automation/ui/CommRunWindow.h"

#include "automation/jobadmin/JobControl.h"
#include "automation/ui/JobWidgets.h"
#include "comm/ui/TextFileViewForm.h"
#include "core/base/LangTexts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace {
constexpr int PollMilliseconds = 250;
}

TCommRunWindow::TCommRunWindow(TJob& job, std::shared_ptr<const TRunTextsFeed> texts, const TLook& look,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), job(&job), texts(std::move(texts)), captionText(look.CaptionText)
{
    setObjectName(QLatin1String(look.ObjectName));
    setAttribute(Qt::WA_DeleteOnClose);
    grid = new QGridLayout(this);
    jobName = Named(new QLabel, "LblBezeichnung");
    grid->addWidget(jobName, 0, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(1, 220);
    protocol = Tagged(new QPushButton(QLatin1String(look.ProtocolCaption)), "ButProtListe", look.ProtocolText);
    statusBar = Named(new QStatusBar, "SttsBar");
    statusBar->setSizeGripEnabled(false);
    connect(protocol, &QPushButton::clicked, this, [this] {
        // The job may be freed while the window still exists; JobFreed() then leaves a null
        // pointer here.
        if (!this->job)
            return;
        auto* viewer = new TTextFileViewForm(JobProtocolFile(*this->job), true);
        viewer->show();
        viewer->ScrollBottom();
    });
    poll.setObjectName(QStringLiteral("StatusPoll"));
    connect(&poll, &QTimer::timeout, this, &TCommRunWindow::ShowStatus);
}

// Signs off from the job unless JobFreed() has already done so.
TCommRunWindow::~TCommRunWindow()
{
    if (job)
        job->RemoveView(this);
}

QLabel* TCommRunWindow::AddRow(const char* captionName, int textId, const char* caption, const char* valueName)
{
    const int row = grid->rowCount();
    grid->addWidget(Tagged(new QLabel(QLatin1String(caption)), captionName, textId), row, 0);
    auto* value = Named(new QLabel, valueName);
    grid->addWidget(value, row, 1);
    return value;
}

QLabel* TCommRunWindow::AddBeside(const char* valueName)
{
    auto* value = Named(new QLabel, valueName);
    grid->addWidget(value, grid->rowCount() - 1, 2);
    return value;
}

// Must be the subclass's last layout step: ShowStatus() may call its ShowRunTexts() at once, which
// writes to labels that have to exist by then.
void TCommRunWindow::FinishLayout()
{
    const int row = grid->rowCount();
    grid->addWidget(protocol, row, 2, Qt::AlignRight);
    grid->addWidget(statusBar, row + 1, 0, 1, 3);
    ApplyLanguage();
    ShowStatus();
    poll.start(PollMilliseconds);
}

void TCommRunWindow::SetJobName(const QString& name) { jobName->setText(name); }

void TCommRunWindow::ShowStatus()
{
    TKomRuntimeText latest;
    if (texts && texts->TakeIfNewer(seen, latest))
        ShowRunTexts(latest);
}

void TCommRunWindow::ShowStatusBarText(const QString& text) { statusBar->showMessage(text); }

// The pointer is cleared before close(), so the destructor does not touch the freed job.
void TCommRunWindow::JobFreed(TJob& freed)
{
    if (&freed != job)
        return;
    job->RemoveView(this);
    job = nullptr;
    close();
}

void TCommRunWindow::ApplyLanguage()
{
    TranslateComponents(this);
    setWindowTitle(LangText(captionText));
}

// Zero or a negative time means there is none to show and gives dashes.
QString RunTimeText(double time) { return time > 0 ? JobTimeText(time) : QStringLiteral("---"); }
