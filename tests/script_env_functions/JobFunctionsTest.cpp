// The job functions against a scheduler of fake jobs: lookups by type and name, the errors of
// types a function does not take, triggering, the next due job and removing jobs; the OnJobDone
// and OnNewValue registrations of a program.

#include "script/env/functions/JobFunctions.h"

#include "script/env/ScriptEventHandlers.h"
#include "script/env/ScriptRuns.h"
#include "tests/script_env_functions/FunctionScripts.h"

#include <algorithm>
#include <thread>

namespace {

// An in-memory scheduler that the script functions reach through the registered service pointer.
// Lookups answer from Jobs, while each request that would change a job is written to Calls, so a
// test can compare what a script printed with what reached the scheduler. Only Kill changes Jobs
// as well; a new run time, a trigger or an activation is recorded and leaves the list as it was.
class TFakeJobs : public IScriptJobService {
public:
    // Times are day numbers: 45000 is 15.03.2023, so 45000.5 is noon and 45000.25 is 06:00 that
    // day. The event-triggered jobs carry 0 as their time, and only Report is running.
    std::vector<TScriptJob> Jobs = {
        {1, "Pegel", 45000.5, false, false},
        {2, "Report", 45000.25, false, true},
        {3, "Export", 0, true, false},
        {0, "Alarm", 0, true, false},
    };
    QStringList Calls;

    static bool Matches(const TScriptJob& job, int kind) { return kind == AnyJobKind || job.Kind == kind; }
    std::optional<TScriptJob> FindJob(int kind, const QString& name) override
    {
        for (const TScriptJob& job : Jobs)
            if (Matches(job, kind) && job.Name.compare(name, Qt::CaseInsensitive) == 0)
                return job;
        return std::nullopt;
    }
    std::optional<TScriptJob> FindNextDueJob(int kind) override
    {
        std::optional<TScriptJob> next;
        // Event-triggered jobs must be passed over, since their time of 0 would win against every
        // timed job. For any kind, Pegel at 45000.5 is taken first and then replaced by Report at
        // 45000.25; on equal times the earlier entry stays.
        for (const TScriptJob& job : Jobs)
            if (Matches(job, kind) && !job.EventTriggered && (!next || job.NextRun < next->NextRun))
                next = job;
        return next;
    }
    QString Names(int kind, bool triggered)
    {
        QString names;
        // Every name is followed by a line break, the last one too; no match gives an empty
        // string.
        for (const TScriptJob& job : Jobs)
            if (Matches(job, kind) && job.EventTriggered == triggered)
                names += job.Name + "\r\n";
        return names;
    }
    QString TimerJobNames(int kind) override { return Names(kind, false); }
    QString TriggeredJobNames(int kind) override { return Names(kind, true); }
    void SetNextRun(const TScriptJob& job, double time) override
    {
        Calls << QStringLiteral("next %1 %2").arg(job.Name).arg(time);
    }
    void Trigger(const TScriptJob& job) override { Calls << "trigger " + job.Name; }
    void Kill(const TScriptJob& job) override
    {
        Calls << "kill " + job.Name;
        // Removes by exact name whatever the kind, so names in Jobs have to stay unique. FindJob
        // hands out copies, so a job got from it remains usable after this.
        Jobs.erase(
            std::remove_if(Jobs.begin(), Jobs.end(), [&](const TScriptJob& j) { return j.Name == job.Name; }),
            Jobs.end());
    }
    void Activate(int kind, const QString& name) override
    {
        Calls << QStringLiteral("activate %1 %2").arg(kind).arg(name);
    }
    // Without a configuration GetReadingCycle prints 0.
    std::optional<int> ReadingJobConfig(const QString&) override { return std::nullopt; }
    bool ReplaceIdleReadingJob(const QString& name, const std::function<void(int)>&) override
    {
        // The callback is not run; only the request is recorded and reported as done.
        Calls << "replace " + name;
        return true;
    }
};

class JobFunctionTest : public FunctionScriptTest {
protected:
    // Members are built before this body runs, so the registered pointer refers to a complete
    // object.
    JobFunctionTest() { ScriptJobService::Register(&jobs); }
    // Unregistering comes before jobs is destroyed; otherwise later tests that expect no scheduler
    // would find a dangling pointer.
    ~JobFunctionTest() override { ScriptJobService::Register(nullptr); }
    TFakeJobs jobs;
};

} // namespace

TEST_F(JobFunctionTest, LookupsAndTheirErrors)
{
    // In the expected text the output stands before the bar and the messages after it. A failed
    // time lookup still prints 30.12.1899, the date of day 0, because the script goes on after the
    // error.
    RunTable({
        {"Print(GetNextExecutionTime('READJOB'))", "15.03.2023 12:00:00"},
        {"Print(GetNextExecutionTime('anyjob'))", "15.03.2023 06:00:00"},
        {"Print(GetNextExecutionTime('', 'pegel'))", "15.03.2023 12:00:00"},
        {"Print(GetNextExecutionTime('SCRIPTJOB', 'Pegel'))",
         "30.12.1899|Runtime Error: Job not found: Pegel [line: 1, column: 7, pos: 7]"},
        {"Print(GetNextExecutionTime('EXPORTJOB', 'Export'))",
         "30.12.1899|Runtime Error: Job is event triggered: Export [line: 1, column: 7, pos: 7]"},
        {"Print(GetNextExecutionTime('ALARMJOB'))",
         "30.12.1899|Runtime Error: Unknown job type: ALARMJOB [line: 1, column: 7, pos: 7]"},
        {"TriggerJob('READJOB', 'Pegel')",
         "|Runtime Error: Unknown job type: READJOB [line: 1, column: 1, pos: 1]"},
        {"TriggerJob('', 'Report')",
         "|Runtime Error: Job is not event triggered: Report [line: 1, column: 1, pos: 1]"},
        {"var t, n: String; t := ''; Print(GetNextJob(t, n)); Print(' ' + t + ' ' + n)",
         "15.03.2023 06:00:00 SCRIPTJOB Report"},
        {"Print(GetTimerJobs + '|' + GetTriggeredJobs('ANYJOB'))", "Pegel\r\nReport\r\n|Export\r\nAlarm\r\n"},
        {"Print(IsJobRunning('Report')); Print(IsJobRunning('Report', 'READJOB')); Print(IsJobRunning)",
         "TrueFalseFalse"},
        {"ActivateJob('Pegel')", "|Runtime Error: Unknown job type:  [line: 1, column: 1, pos: 1]"},
    });
    // The refused TriggerJob and ActivateJob calls must fail before they get to the scheduler.
    EXPECT_TRUE(jobs.Calls.isEmpty()) << jobs.Calls.join(", ").toStdString();
}

TEST_F(JobFunctionTest, StepsReachTheScheduler)
{
    EXPECT_EQ(Run("SetNextExecutionTime('READJOB', 'Pegel', EncodeDate(2023, 3, 16)); "
                  "TriggerJob('EXPORTJOB', 'Export');"
                  "ActivateJob('Nacht', 'batchjob'); KillJob('Pegel'); Print(IsJobRunning('Pegel'))"),
              "False");
    // 16.03.2023 arrives as day 45001, and the type name 'batchjob' as kind 5 although it is
    // written in lower case.
    EXPECT_EQ(jobs.Calls,
              QStringList({"next Pegel 45001", "trigger Export", "activate 5 Nacht", "kill Pegel"}));
}

TEST_F(JobFunctionTest, ReadingCyclesMustBeStandardCycles)
{
    EXPECT_EQ(
        Run("SetReadingCycle('Pegel', 25); SetReadingCycle('Pegel', 600); Print(GetReadingCycle('Pegel'))"),
        "0|Runtime Error: Invalid cycle: 25 [line: 1, column: 1, pos: 1]");
    // Only the cycle of 600 gets through; 25 is refused beforehand, and the script continues with
    // the next statement.
    EXPECT_EQ(jobs.Calls, QStringList({"replace Pegel"}));
}

TEST_F(FunctionScriptTest, JobFunctionsWithoutSchedulerDoNothing)
{
    // With no service registered the lookups give day 0 and False, and TriggerJob raises no error.
    EXPECT_EQ(Run("Print(GetNextExecutionTime('READJOB')); Print(IsJobRunning('x')); TriggerJob('', 'x')"),
              "30.12.1899False");
}

TEST_F(FunctionScriptTest, EventHandlersAreCalledWhileTheirProgramLives)
{
    const QString handlers =
        "procedure OnJobDone(kind, name: String); begin Print(kind + '/' + name + ';') end;\n"
        "procedure OnNewValue(station, sensor: String; value: Float; time: DateTime; kind: Integer);\n"
        "begin Print(station + '/' + sensor + '=' + FloatToStr(value) + ';') end;\n"
        "RegisterJobDoneHandler('scriptjob', 'nacht'); RegisterJobDoneHandler;\n"
        "RegisterNewValueHandler('12', '1'); RegisterNewValueHandler";
    auto engine = CreateScriptEngine();
    QStringList messages;
    auto program = CompileScript({TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(), nullptr}, handlers,
                                 &messages, *engine, context);
    ASSERT_TRUE(program && messages.isEmpty()) << messages.join('|').toStdString();
    QString output;
    ASSERT_TRUE(ExecuteScriptProgram(*program, &messages, true, 0, output));
    // Keys are in upper case and in order of registration, which is the index CallJobDoneHandler
    // takes. Registering without arguments gives the key for any job.
    EXPECT_EQ(JobDoneHandlerKeys(), QStringList({"SCRIPTJOB:NACHT", "ANYJOB:"}));
    const std::vector<TNewValueRegistration> values = NewValueRegistrations();
    ASSERT_EQ(values.size(), 2u);
    // After the leading 01 come the station padded to ten digits and the sensor padded to four; a
    // registration without arguments has 14 blanks there instead.
    EXPECT_EQ(values[0].Text, "0100000000120001");
    EXPECT_EQ(values[1].Text, "01" + QString(14, ' '));

    CallJobDoneHandler(0, "SCRIPTJOB", "Nacht");
    values[0].Call("0000000012", "0001", 2.5, 45000, 0);
    // A call from another thread than the program's is left out.
    std::thread([&] { values[1].Call("0000000012", "0002", 7, 45000, 0); }).join();
    // Handlers print into the result of the program that registered them, even after its run has
    // ended. The value 7 for sensor 0002 is missing, as it came from the other thread.
    EXPECT_EQ(program->Result()->GetText().toStdString(), "SCRIPTJOB/Nacht;0000000012/0001=2,50;");

    // Destroying the program withdraws its registrations, so both lists must be empty afterwards.
    program.reset();
    EXPECT_TRUE(JobDoneHandlerKeys().isEmpty());
    EXPECT_TRUE(NewValueRegistrations().empty());
    CallJobDoneHandler(0, "SCRIPTJOB", "Nacht");  // a stale index calls nothing
}
