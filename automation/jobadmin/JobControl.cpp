/*
 * Derives what the job manager shows and allows from a job's kind, state and trigger setting, and
 * turns user commands into changes on the job. Breaking a job or killing a busy one only leaves a
 * request on it, while killing an idle one frees it on the spot. The drag functions are a pair
 * that must agree on one text format.
 */
#include "automation/jobadmin/JobControl.h"

#include "automation/jobadmin/JobRights.h"
#include "automation/jobs/Job.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "shell/ShellState.h"

#include <QMimeData>

namespace {

constexpr int KillIdleQuestionText = 700;
constexpr int KillBusyQuestionText = 701;
const QString JobMimeType = QStringLiteral("application/x-vantor3-job");

// The resting state depends on the list: event jobs rest in jsWaiting, timed ones in jsReady. An
// event job in jsReady has been triggered and therefore counts as busy.
bool JobIdle(const TJob& job)
{
    return ShownInEventList(job) ? job.State == jsWaiting : job.State == jsReady;
}

}  // namespace

bool ShownInEventList(const TJob& job) { return job.Kind == jkAlarm || job.EventTriggered; }

bool TimedRowBefore(double nextRunA, double nextRunB)
{
    // Two jobs without a next run compare false both ways, which keeps the order strict, as
    // sorting requires.
    if (nextRunA <= 0 || nextRunB <= 0)
        return nextRunA > 0 && nextRunB <= 0;
    return nextRunA < nextRunB;
}

QString JobTimeText(double time)
{
    return time > 0 ? FormatDateUser(time) + QLatin1Char(' ') + FormatTimeUser(time) : QString();
}

TJobButtons JobButtonsFor(const TJob* job)
{
    if (!job)
        return {};
    TJobButtons buttons;
    buttons.Break = job->State == jsRunning;
    buttons.Configuration = true;
    buttons.Details = job->Kind != jkBatch && (job->Kind == jkAlarm || job->State == jsRunning);
    buttons.Protocol = job->Kind == jkAlarm || job->Kind == jkAutoRead || job->Kind == jkScript;
    buttons.Kill = true;
    return buttons;
}

void BreakJob(TJob& job)
{
    if (!CheckJobConfigurationRight(job.Kind, job.Workspace))
        return;
    if (job.Kind != jkAlarm)
        job.BreakRequested = true;
}

bool KillJob(TJob& job)
{
    // A refusal returns true as well, because the result tells only whether the job still exists.
    if (!CheckJobConfigurationRight(job.Kind, job.Workspace))
        return true;
    if (JobIdle(job)) {
        if (!AskUser({.Text = LangText(KillIdleQuestionText), .NoByDefault = true}))
            return true;
        // The reference is dead after this call; the caller must let go of the job when it gets
        // false.
        job.RemoveAndFree();
        return false;
    }
    if (AskUser({.Text = LangText(KillBusyQuestionText), .NoByDefault = true})) {
        job.BreakRequested = true;
        job.RequestKill();
    }
    return true;
}

void TriggerJobNow(TJob& job)
{
    job.TriggerTime = NowDateTime();
    job.SetState(jsReady);
}

QString JobProtocolFile(const TJob& job)
{
    QString prefix;
    switch (job.Kind) {
    case jkAlarm: prefix = QStringLiteral("KALML"); break;
    case jkAutoRead: prefix = QStringLiteral("KAZAL"); break;
    case jkScript: prefix = QStringLiteral("ScriptLog"); break;
    default: return {};
    }
    // Index 7 of an alarm job gives "KALML007.TXT".
    return StoredFilePath(ProgramDataDir, prefix + IntToZeroPadded(job.ConfigIndex, 3) + QStringLiteral(".TXT"));
}

QMimeData* JobDragData(const QString& name, int code)
{
    auto* data = new QMimeData;
    // The code comes first and ends at the first newline, so the name can hold any characters.
    data->setData(JobMimeType, QStringLiteral("%1\n%2").arg(code).arg(name).toUtf8());
    data->setText(name);
    return data;
}

bool JobFromDragData(const QMimeData* data, QString& name, int& code)
{
    if (!data || !data->hasFormat(JobMimeType))
        return false;
    const QString text = QString::fromUtf8(data->data(JobMimeType));
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    bool numeric = false;
    code = text.left(newline).toInt(&numeric);
    name = text.mid(newline + 1);
    // Without a newline, or with nothing before it, the data is refused; name and code have been
    // overwritten by then, so use them only on true.
    return numeric && newline > 0;
}
