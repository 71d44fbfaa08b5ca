/*
 * Checks how script jobs stored in their table are deleted and started, and how jobs held by the
 * scheduler are broken, killed and triggered. SetUp fills the tables; the tests read the rows back
 * as TStoredJob and hand one of them, with the fixture's scheduler, to the delete or start
 * function. Questions are answered by the answer flag, so a test sets it before the call it should
 * affect, and the texts shown collect in questions and messages. The later tests leave the stored
 * rows alone and look at button states, sort order, texts and drag data.
 */
#include "automation/jobadmin/JobControl.h"
#include "automation/jobadmin/StoredJobs.h"
#include "automation/jobs/JobTables.h"
#include "core/base/LangTexts.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "tests/automation_jobadmin/JobAdminFixture.h"

#include <QMimeData>

namespace {

// Script job 3 stands in two of the three dependency rows, once as destination and once as source,
// so a deletion has to look at both ends of a row.
class StoredJobsTest : public JobAdminFixture {
protected:
    void SetUp() override
    {
        JobAdminFixture::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on without
        // its tables.
        ASSERT_TRUE(EnsureJobTable(jkScript));
        ASSERT_TRUE(CreateJobDependencyTable());
        AddRow(3, "Report", false);
        AddRow(4, "Cleanup", true);
        // Report triggers Cleanup; an export triggers Report; an unrelated pair.
        AddDependency(jkScript, 3, jkScript, 4);
        AddDependency(jkExport, 1, jkScript, 3);
        AddDependency(jkExport, 1, jkBatch, 2);
    }
    void AddRow(int index, const QString& name, bool autostart)
    {
        auto table = OpenJobTable(jkScript);
        table->Append();
        table->FieldByName("JOBINDEX").SetAsInteger(index);
        table->FieldByName("JOBNAME").SetAsString(name);
        table->FieldByName("WS_INDEX").SetAsInteger(1);
        table->FieldByName("AUTOSTART").SetAsBoolean(autostart);
        table->FieldByName("EVENT").SetAsBoolean(true);
        table->Post();
    }
    void AddDependency(int srcKind, int srcIndex, int dstKind, int dstIndex)
    {
        auto deps = OpenProgramDataTable("JOB_DEPS");
        deps->Append();
        deps->FieldByName("SRCTYPE").SetAsInteger(srcKind);
        deps->FieldByName("SRCINDEX").SetAsInteger(srcIndex);
        deps->FieldByName("DSTTYPE").SetAsInteger(dstKind);
        deps->FieldByName("DSTINDEX").SetAsInteger(dstIndex);
        deps->Post();
    }
    // Counts the rows whatever jobs they name, so removing too many shows as clearly as removing
    // too few.
    int DependencyRows() { return OpenProgramDataTable("JOB_DEPS")->RecordCount(); }
};

}  // namespace

TEST_F(StoredJobsTest, DeletingAJobRemovesItsRowAndTheDependenciesBothWays)
{
    const QList<TStoredJob> jobs = ReadStoredJobs(jkScript);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0].Name, "Report");
    EXPECT_EQ(jobs[0].Workspace, 1);

    // The refusal comes first because it must leave the row in place for the second, confirmed
    // call.
    answer = false;
    EXPECT_FALSE(DeleteStoredJob(jkScript, jobs[0], scheduler));
    EXPECT_EQ(questions, QStringList{LangText(674)});
    answer = true;
    EXPECT_TRUE(DeleteStoredJob(jkScript, jobs[0], scheduler));
    EXPECT_EQ(ReadStoredJobs(jkScript).size(), 1);
    // Of the three rows, 3 to 4 and export 1 to 3 are gone; export 1 to batch 2 stays.
    EXPECT_EQ(DependencyRows(), 1);  // only the pair that does not name it
}

TEST_F(StoredJobsTest, ALoadedJobCanNeitherBeDeletedNorStartedAgain)
{
    const TStoredJob report = ReadStoredJobs(jkScript)[0];
    // Same kind and index as the stored Report, which is what makes that row count as loaded.
    Load(jkScript, 3);
    EXPECT_FALSE(DeleteStoredJob(jkScript, report, scheduler));
    EXPECT_EQ(StartStoredJob(jkScript, report, scheduler), nullptr);
    // One message for each refused call, in call order: first the deletion, then the start.
    EXPECT_EQ(messages.Messages(), QStringList({LangText(702), LangText(675)}));
    EXPECT_EQ(ReadStoredJobs(jkScript).size(), 2);
}

TEST_F(StoredJobsTest, StartingLoadsTheJobWhateverItsAutostartWithItsDependencies)
{
    const TStoredJob report = ReadStoredJobs(jkScript)[0];
    TJob* started = StartStoredJob(jkScript, report, scheduler);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->Name, "Report");
    EXPECT_EQ(started->State, jsWaiting);
    // The code comes from the row that has Report as source; the row that has it as destination
    // adds nothing.
    EXPECT_EQ(started->Dependants, std::vector<int>{DependantCode(jkScript, 4)});
    EXPECT_EQ(scheduler.GetJobState(jkScript, 3), jsWaiting);
}

TEST_F(StoredJobsTest, ManagerButtonsFollowTheSelectedJob)
{
    struct TCase {
        int kind;
        int state;
        bool breakOn, details, protocol;
    };
    // Break is expected just for the running rows, while Protocol depends on the kind: export and
    // batch jobs have none even when running.
    const TCase cases[] = {
        {jkExport, jsReady, false, false, false},  {jkExport, jsRunning, true, true, false},
        {jkBatch, jsRunning, true, false, false},  {jkAlarm, jsWaiting, false, true, true},
        {jkAutoRead, jsReady, false, false, true}, {jkScript, jsRunning, true, true, true},
    };
    for (const TCase& c : cases) {
        TTestJob job(c.kind, 0, false);
        job.State = c.state;
        const TJobButtons buttons = JobButtonsFor(&job);
        EXPECT_EQ(buttons.Break, c.breakOn) << c.kind << "/" << c.state;
        EXPECT_EQ(buttons.Details, c.details) << c.kind << "/" << c.state;
        EXPECT_EQ(buttons.Protocol, c.protocol) << c.kind << "/" << c.state;
        EXPECT_TRUE(buttons.Configuration && buttons.Kill);
    }
    // No selected job is passed as null and must switch the buttons off, not crash.
    const TJobButtons none = JobButtonsFor(nullptr);
    EXPECT_FALSE(none.Configuration || none.Kill || none.Break);
}

TEST_F(StoredJobsTest, BreakKillAndTriggerAct)
{
    TTestJob* alarm = Load(jkAlarm, 1);
    BreakJob(*alarm);
    EXPECT_FALSE(alarm->BreakRequested);  // an alarm job is never broken

    TTestJob* running = Load(jkExport, 2);
    running->SetState(jsRunning);
    // KillJob returns true while the job stays in the list: here it is running, so the kill is
    // merely noted in its flags.
    EXPECT_TRUE(KillJob(*running));
    EXPECT_TRUE(running->BreakRequested && running->KillRequested);
    EXPECT_EQ(questions.last(), LangText(701));

    TTestJob* idle = Load(jkScript, 3, true);
    answer = false;
    // A refused question also returns true, and the three jobs are still there.
    EXPECT_TRUE(KillJob(*idle));
    EXPECT_EQ(scheduler.Jobs().size(), 3u);
    TriggerJobNow(*idle);
    EXPECT_EQ(idle->State, jsReady);
    EXPECT_DOUBLE_EQ(idle->TriggerTime, now);
    idle->SetState(jsWaiting);
    answer = true;
    // The idle job is removed at once, so the pointer idle must not be used after this call.
    EXPECT_FALSE(KillJob(*idle));
    EXPECT_EQ(questions.last(), LangText(700));
    EXPECT_EQ(scheduler.Jobs().size(), 2u);

    // The running one is freed by the first tick after it went idle.
    running->Stop(StopCancelled);
    running->SetState(jsReady);
    scheduler.Tick();
    EXPECT_EQ(scheduler.Jobs().size(), 1u);
}

TEST_F(StoredJobsTest, TimedRowsSortByNextRunWithoutOneLast)
{
    // A time of 0 means no next run and sorts last; two such rows are not before each other, as a
    // strict sort order demands.
    EXPECT_TRUE(TimedRowBefore(10, 11));
    EXPECT_FALSE(TimedRowBefore(11, 10));
    EXPECT_TRUE(TimedRowBefore(10, 0));
    EXPECT_FALSE(TimedRowBefore(0, 10));
    EXPECT_FALSE(TimedRowBefore(0, 0));
    EXPECT_EQ(JobTimeText(0), QString());
    TTestJob polling(jkAutoRead, 7, false);
    // The index is padded to three digits, 7 giving 007.
    EXPECT_TRUE(JobProtocolFile(polling).endsWith("/KAZAL007.TXT"));
    EXPECT_TRUE(JobProtocolFile(TTestJob(jkExport, 7, false)).isEmpty());

    std::unique_ptr<QMimeData> data(JobDragData("Report", 2003));
    QString name;
    int code = 0;
    ASSERT_TRUE(JobFromDragData(data.get(), name, code));
    EXPECT_EQ(name, "Report");
    EXPECT_EQ(code, 2003);
}
