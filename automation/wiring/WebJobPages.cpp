/*
 * Builds the browser's job pages as HTML text straight from the scheduler's job list and carries
 * out the changes those pages request. Buttons and forms carry the job's id text and the session
 * id, and a later request finds the job again through that id, so no page holds on to a job.
 * Cycles are shown and sent as short texts and converted to seconds here. Storing a cycle rewrites
 * the polling configuration and then reloads the job, in that order.
 */
#include "automation/wiring/WebJobPages.h"

#include "automation/jobadmin/JobControl.h"
#include "automation/jobs/Job.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/jobs/JobTypes.h"
#include "automation/web/WebLoginPages.h"
#include "automation/web/WebPageService.h"
#include "automation/web/WebStatusPages.h"
#include "comm/polling/AzaConfig.h"
#include "core/base/LangTexts.h"
#include "core/base/ServiceRegistry.h"

#include <QFile>
#include <QTextStream>
#include <exception>

namespace {

constexpr int NameTextId = 177;
constexpr int TypeTextId = 564;
constexpr int NextRunTextId = 669;
constexpr int IntervalTextId = 306;
constexpr int ProtocolTextId = 671;
constexpr int LastRunTextId = 709;
constexpr int StartTextId = 960;
constexpr int TimerJobsTextId = 667;
constexpr int EventJobsTextId = 668;
constexpr int EditIntervalTextId = 453;
constexpr int StandardCycleTextId = 5564;
constexpr int LimitCycleTextId = 5565;
constexpr int SetTextId = 735;
// CycleTextToSeconds reads these texts back, both to mark the current choice and when a form is
// sent, so a new entry must be a whole number followed by "min" or "h".
constexpr const char* CycleChoices[] = {"10 min", "15 min", "30 min", "1 h",  "2 h", "3 h",
                                        "4 h",    "6 h",    "8 h",    "12 h", "24 h"};

// The header of a job table: the texts, then two cells for the buttons.
QByteArray JobHeaderRow(const QList<int>& textIds)
{
    QStringList texts;
    for (int id : textIds)
        texts << LangText(id);
    return HtmlHeaderRow(texts + QStringList{QString(), QString()}, "#E0E0E0");
}

QByteArray JobButton(const QString& text, const QString& name, const QByteArray& page, const TJob& job,
                     const QByteArray& sid)
{
    // Id and session are encoded as URL values first; the finished address is then escaped as HTML
    // because it stands inside an attribute.
    const QByteArray target = page + "?job_id=" + UrlValue(JobIdText(job)) + "&sid=" + UrlValue(sid);
    return "<INPUT type=\"button\" name=\"" + Html(name) + "\" value=\"" + Html(text) +
           "\" onclick=\"location.href='" + Html(QString::fromUtf8(target)) + "'\">";
}

// The standard and limit cycle of a polling job; false when its configuration cannot be read.
bool ReadCycles(const TJob& job, int& standard, int& limit)
{
    // The call needs this third output, but the pages do not use it.
    int limitTriggered = 0;
    try {
        return GetAzaReadingCycle(job.ConfigIndex, standard, limit, limitTriggered);
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray CycleList(int currentSeconds)
{
    QByteArray html = "<SELECT name=\"cycle\" size=\"14\">";
    // The comparison is in seconds: a stored 900 selects "15 min", while 2700 matches no entry and
    // leaves the list without a selection.
    for (const char* choice : CycleChoices)
        html += "<OPTION" + QByteArray(CycleTextToSeconds(QLatin1String(choice)) == currentSeconds ? " selected" : "") +
                ">" + choice + "</OPTION>";
    return html + "</SELECT>";
}

// One form per cycle; the hidden type field tells SetWebJobCycle which of the two is meant. It is
// written unescaped, so pass only plain literals.
QByteArray CycleForm(int legendId, const char* type, int currentSeconds, const TJob& job, const QByteArray& sid)
{
    return "<TD width=\"50%\"><FORM action=\"SetJobConfig.htm\" method=\"get\"><FIELDSET><LEGEND>" +
           Html(LangText(legendId)) + "</LEGEND><INPUT type=\"hidden\" name=\"job_id\" value=\"" +
           Html(JobIdText(job)) + "\"><INPUT type=\"hidden\" name=\"sid\" value=\"" + Html(QString::fromUtf8(sid)) +
           "\"><INPUT type=\"hidden\" name=\"type\" value=\"" + type + "\">" + CycleList(currentSeconds) +
           "<INPUT type=\"submit\" value=\"" + Html(LangText(SetTextId)) + "\"></FIELDSET></FORM></TD>";
}

class TSchedulerJobPages : public IWebJobPages {
public:
    QByteArray BuildJobsPage(const QByteArray& sid) override
    {
        QByteArray html = PageHead(QStringLiteral("VANTOR 3 - Jobs")) + "<BODY><H2 align=\"center\">Jobs</H2>\r\n";
        // Without a scheduler or jobs the page ends after its heading, with no empty tables.
        if (!JobScheduler || JobScheduler->Jobs().empty())
            return html + "</BODY></HTML>\r\n";
        QByteArray timed, triggered;
        for (const std::unique_ptr<TJob>& owned : JobScheduler->Jobs()) {
            const TJob& job = *owned;
            const QString kind = JobKindText(job.Kind);
            // Built before the split because rows of both tables end with this button.
            const QByteArray protocol =
                HtmlCell(JobButton(LangText(ProtocolTextId), "Protbutton" + kind, "JOBPROTOCOL.htm", job, sid));
            // An event-triggered job has no planned time, so its row shows the last run and a
            // start button instead of next run and interval.
            if (job.EventTriggered) {
                triggered += "<TR>" + HtmlCell(Html(job.Name)) + HtmlCell(Html(kind)) +
                             HtmlCell(Html(job.LastRun > 0 ? WebDateTimeText(job.LastRun) : QString())) +
                             HtmlCell(JobButton(LangText(StartTextId), "button" + kind, "TRIGGERJOB.htm", job, sid)) +
                             protocol + "</TR>\r\n";
                continue;
            }
            QByteArray interval, edit;
            int standard = 0, limit = 0;
            if (job.Kind == jkAutoRead) {
                // A configuration that cannot be read leaves the interval cell blank but keeps the
                // row and its edit button.
                if (ReadCycles(job, standard, limit))
                    interval = Html(CycleSecondsText(standard));
                edit = JobButton(QStringLiteral("Edit"), "button" + kind, "EDITJOB.htm", job, sid);
            }
            timed += "<TR>" + HtmlCell(Html(job.Name)) + HtmlCell(Html(kind)) +
                     HtmlCell(Html(job.NextRun > 0 ? WebDateTimeText(job.NextRun) : QString())) + HtmlCell(interval) +
                     HtmlCell(edit) + protocol + "</TR>\r\n";
        }
        // Four texts and the two button cells give six columns, matching the six cells of a timed
        // row; the event table has three and two for its five. Change header and rows together.
        html += HtmlHeading(3, LangText(TimerJobsTextId)) + "<TABLE width=\"100%\" border=\"1\">\r\n" +
                JobHeaderRow({NameTextId, TypeTextId, NextRunTextId, IntervalTextId}) + timed + "</TABLE>\r\n";
        html += HtmlHeading(3, LangText(EventJobsTextId)) + "<TABLE width=\"100%\" border=\"1\">\r\n" +
                JobHeaderRow({NameTextId, TypeTextId, LastRunTextId}) + triggered + "</TABLE>\r\n";
        return html + "</BODY></HTML>\r\n";
    }

    QByteArray BuildJobProtocolPage(const QString& jobId, const QByteArray&) override
    {
        const TJob* job = Find(jobId);
        if (!job)
            return BuildErrorPage(QStringLiteral("Job not found!"));
        QByteArray html = PageHead(QStringLiteral("VANTOR 3")) + "<BODY>" +
                          HtmlHeading(2, LangText(ProtocolTextId) + QStringLiteral(": ") + job->Name);
        QFile file(JobProtocolFile(*job));
        // A protocol that cannot be opened leaves the page with its heading only.
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream lines(&file);
            while (!lines.atEnd())
                html += Html(lines.readLine()) + "<BR>\r\n";
        }
        return html + "</BODY></HTML>\r\n";
    }

    QByteArray BuildEditJobPage(const QString& jobId, const QByteArray& sid) override
    {
        const TJob* job = Find(jobId);
        int standard = 0, limit = 0;
        // The order matters: the job must be known to exist before its kind and configuration are
        // read. A failed test gives an empty page, not an error page.
        if (!job || job->Kind != jkAutoRead || !ReadCycles(*job, standard, limit))
            return {};
        return PageHead(QStringLiteral("VANTOR 3 - ") + LangText(EditIntervalTextId)) +
               "<BODY><TABLE width=\"100%\">\r\n<TR><TH colspan=\"2\" bgcolor=\"#E0E0E0\">" + Html(job->Name) +
               "</TH></TR>\r\n<TR>" + CycleForm(StandardCycleTextId, "standard", standard, *job, sid) +
               CycleForm(LimitCycleTextId, "limit", limit, *job, sid) + "</TR>\r\n</TABLE></BODY></HTML>\r\n";
    }

    void SetWebJobCycle(const QString& type, const QString& cycle, const QString& jobId) override
    {
        TJob* job = Find(jobId);
        // Text without a usable number gives 0, which ends the request below before anything is
        // changed.
        const int seconds = CycleTextToSeconds(cycle);
        if (!job || job->Kind != jkAutoRead || seconds == 0)
            return;
        // Copied now, because the job is freed before the index is needed to load it again.
        const int index = job->ConfigIndex;
        const int state = JobScheduler->GetJobState(job->Kind, index);
        // A running job keeps its cycle.
        if (state != jsWaiting && state != jsReady)
            return;
        // Rewritten before the job is freed: a table another user holds raises here, and the job
        // stays loaded as it was instead of vanishing from the scheduler.
        try {
            // Upper or lower case makes no difference, and a type other than "limit" counts as the
            // standard cycle.
            const bool limit = type.toUpper() == QLatin1String("LIMIT");
            SetAzaReadingCycle(index, limit ? 0 : seconds, limit ? seconds : 0);
        } catch (const std::exception&) {
            return;
        }
        // The loaded job is replaced so that it starts from the rewritten configuration. From here
        // on the old pointer is invalid, and the dependencies follow once the new job is loaded.
        JobScheduler->RemoveAndFree(job);
        JobScheduler->LoadAutoReadJob(index, true);
        JobScheduler->LoadDependencies(false, jkAutoRead, index);
    }

    void TriggerWebJob(const QString& jobId) override
    {
        if (const TJob* job = Find(jobId))
            JobScheduler->TriggerJob(job->Kind, job->ConfigIndex);
    }

private:
    // A job found here also proves that JobScheduler is set, so callers use the scheduler without
    // testing it again.
    static TJob* Find(const QString& jobId) { return JobScheduler ? JobScheduler->FindJobById(jobId) : nullptr; }
};

}  // namespace

int CycleTextToSeconds(const QString& text)
{
    const QString upper = text.toUpper();
    // Blanking all but the digits leaves the number: "15 min" becomes 15 and gives 900, "2 h"
    // gives 7200. Two separate numbers, as in "1 h 30", keep a gap between them, fail to convert
    // and give 0.
    QString digits = upper;
    for (QChar& c : digits)
        if (!c.isDigit())
            c = QLatin1Char(' ');
    bool ok = false;
    const int number = digits.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    // Text without "min" counts as hours. The product is formed in 64 bits, since 600000 h would
    // be 2160000000 seconds, more than an int holds.
    const qint64 seconds = qint64(number) * (upper.contains(QLatin1String("MIN")) ? 60 : 3600);
    // A cycle from a request that no stored cycle can hold changes nothing.
    return seconds > INT32_MAX ? 0 : int(seconds);
}

QString CycleSecondsText(int seconds)
{
    // Exactly 3600 still reads "60 min"; 7200 reads "2 h". The division drops the remainder, so
    // 5400 reads "1 h" and 90 reads "1 min".
    if (seconds > 3600)
        return QString::number(seconds / 3600) + QStringLiteral(" h");
    if (seconds >= 60)
        return QString::number(seconds / 60) + QStringLiteral(" min");
    return QString::number(seconds) + QStringLiteral(" sec");
}

void RegisterWebJobPages(bool on)
{
    static TSchedulerJobPages pages;
    TService<IWebJobPages>::Register(on ? &pages : nullptr);
}
