/*
 * Exercises the model for editing one job: Load fills it, the setters change it, Check returns a
 * refusal or nothing, and Save writes the job row and its triggers. Results are mostly read back
 * through a fresh model from Reload or directly from the table with Row, so the tests see what was
 * stored and not what the first model remembers. The fixture's scheduler takes part as well: a job
 * loaded in it blocks changes to its stored settings, lends its name to triggers and receives new
 * dependants.
 */
#include "automation/jobadmin/JobConfigModel.h"
#include "automation/jobadmin/StoredJobs.h"
#include "automation/jobs/JobTables.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "shell/admin/MainWindowState.h"
#include "tests/automation_jobadmin/JobAdminFixture.h"

#include <QFile>

namespace {

using TFocus = TJobConfigRefusal::TFocus;

class JobConfigModelTest : public JobAdminFixture {
protected:
    void TearDown() override
    {
        // The rights are global, and one test withdraws the configuration right; without this
        // reset the tests after it would run without that right.
        CurrentRights = TAccessRights{};
        JobAdminFixture::TearDown();
    }
    // A new export job that passes every check.
    TJobConfigModel NewExportJob(const QString& name)
    {
        // Index 0 is only a starting value. Once Check has passed, JobIndex gives a free one: a
        // second job, also built with 0, ends up with 1.
        TJobConfigModel model(jkExport, 0, false);
        model.Load(&scheduler);
        model.SetName(name);
        model.SetWorkspace(1);
        model.SetConfiguration(30002);
        return model;
    }
    // Passing true opens the job already stored under this index, where NewExportJob passes false
    // for one that has no row yet.
    TJobConfigModel Reload(int kind, int index)
    {
        TJobConfigModel model(kind, index, true);
        model.Load(&scheduler);
        return model;
    }
    // Returns the job table standing on the row of the given index, ready for reading fields. It
    // uses EXPECT because the ASSERT macros work only in functions that return void.
    std::unique_ptr<TTable> Row(int kind, int index)
    {
        std::unique_ptr<TTable> table = OpenJobTable(kind);
        EXPECT_TRUE(table && LocateJobRow(*table, index));
        return table;
    }
    int DependencyRows()
    {
        // A table that cannot be opened counts as 0 rows, the same as an empty one.
        std::unique_ptr<TTable> deps = OpenProgramDataTable("JOB_DEPS");
        return deps ? deps->RecordCount() : 0;
    }
};

}  // namespace

TEST_F(JobConfigModelTest, NewExportJobWithTheOfferedTimerIsSavedAndReadBack)
{
    // The spaces around the name are there to be trimmed; the stored name below has none.
    TJobConfigModel model = NewExportJob("  Daily export ");
    EXPECT_FALSE(model.Check(&scheduler).has_value());
    EXPECT_EQ(model.JobIndex(), 0);
    ASSERT_TRUE(model.Save(&scheduler));

    auto row = Row(jkExport, 0);
    EXPECT_EQ(row->FieldByName("JOBNAME").AsString(), "Daily export");
    EXPECT_EQ(row->FieldByName("CYC_TYPE").AsInteger(), ScheduleDaily);
    EXPECT_DOUBLE_EQ(row->FieldByName("DAY_TIME").AsDateTime(), 0);
    // The clock stands at 12:00 on 10 March and the daily time is 0, so the last run is set to
    // that day's midnight, the latest daily time already passed, and not to the moment of saving.
    EXPECT_DOUBLE_EQ(row->FieldByName("LASTTIME").AsDateTime(), EncodeDate(2026, 3, 10));
    EXPECT_EQ(row->FieldByName("EXP_TYPE").AsInteger(), 1);
    EXPECT_EQ(row->FieldByName("EXPINDEX").AsInteger(), 30002);

    TJobConfigModel loaded = Reload(jkExport, 0);
    EXPECT_EQ(loaded.Name, "Daily export");
    EXPECT_EQ(loaded.Workspace, 1);
    EXPECT_EQ(loaded.ConfigurationIndex, 30002);
    EXPECT_EQ(loaded.Schedule.CYC_TYPE, ScheduleDaily);
    EXPECT_FALSE(loaded.EventTriggered);

    // The next new job takes the next free index.
    TJobConfigModel second = NewExportJob("Second");
    EXPECT_FALSE(second.Check(&scheduler).has_value());
    EXPECT_EQ(second.JobIndex(), 1);
}

TEST_F(JobConfigModelTest, OkChecksInOrder)
{
    // text is 0 in the two cases where the refusal carries its finished wording in message instead
    // of a text number.
    struct TCase {
        const char* what;
        int kind;
        std::function<void(TJobConfigModel&)> change;
        int text;
        TFocus focus;
        bool timeDialog;
        QString message = {};
    };
    // Builds schedules that the time dialog would have to correct: no type bits, week day 8, or an
    // interval of 0 seconds.
    auto schedule = [](int bits, int weekDay, int cycle) {
        TJobSchedule s;
        s.CYC_TYPE = bits;
        s.WEEK_DAY = weekDay;
        s.CYC_TIME = cycle;
        return s;
    };
    const QString missingFile = folder.filePath("missing.sh");
    const TCase cases[] = {
        {"no name", jkExport, [](auto& m) { m.SetName("  "); }, 414, TFocus::Name, false},
        {"no configuration", jkScript, [](auto& m) { m.SetConfiguration(-1); }, 414, TFocus::Configuration, false},
        {"event without triggers", jkExport, [](auto& m) { m.ChooseEventTriggered(); }, 708, TFocus::None, false},
        {"empty range", jkExport, [](auto& m) { m.SetRangeType(2); }, 699, TFocus::RangeDays, false},
        {"range days not a number", jkScript,
         [](auto& m) { m.SetRangeType(2), m.SetRangeTexts("1x", "01:00"); }, 0, TFocus::RangeDays, false,
         "'1x' is not a valid integer value"},
        {"range days abc", jkExport, [](auto& m) { m.SetRangeType(2), m.SetRangeTexts("abc", "01:00"); }, 0,
         TFocus::RangeDays, false, "'abc' is not a valid integer value"},
        {"timer without schedule", jkExport, [&](auto& m) { m.SetSchedule(schedule(0, 0, 0)); }, 699, TFocus::None, true},
        {"bad week day", jkExport, [&](auto& m) { m.SetSchedule(schedule(ScheduleWeekly, 8, 0)); }, 699, TFocus::None,
         true},
        {"bad cycle", jkScript, [&](auto& m) { m.SetSchedule(schedule(ScheduleInterval, 0, 0)); }, 699, TFocus::None,
         true},
        {"no batch file", jkBatch, [](auto& m) { m.SetBatchFile(""); }, 290, TFocus::BatchFile, false},
        {"batch file missing", jkBatch, [&](auto& m) { m.SetBatchFile(missingFile); }, 145, TFocus::BatchFile, false},
    };
    // A file that exists, so every model starts with a usable batch path; the two batch cases
    // replace it with a blank and a missing one.
    QFile script(folder.filePath("run.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.close();
    for (const TCase& c : cases) {
        TJobConfigModel model(c.kind, 0, false);
        model.Load(&scheduler);
        model.SetName("Job");
        model.SetWorkspace(1);
        model.SetConfiguration(3);
        model.SetBatchFile(script.fileName());
        // Runs after the valid values are set, so that it overwrites them and the case's own
        // change is what Check refuses.
        c.change(model);
        const auto refusal = model.Check(&scheduler);
        ASSERT_TRUE(refusal.has_value()) << c.what;
        EXPECT_EQ(refusal->TextId, c.text) << c.what;
        EXPECT_EQ(refusal->Focus, c.focus) << c.what;
        EXPECT_EQ(refusal->OpenTimeDialog, c.timeDialog) << c.what;
        // Only text 145 comes with an argument, the path of the file that was not found.
        EXPECT_EQ(refusal->Argument, c.text == 145 ? missingFile : QString()) << c.what;
        EXPECT_EQ(refusal->Message, c.message) << c.what;
    }
}

TEST_F(JobConfigModelTest, ChangesNeedTheConfigurationRightAndAnUnloadedJob)
{
    TJobConfigModel model = NewExportJob("Export");
    ASSERT_TRUE(model.Save(&scheduler));

    TJobConfigModel edited = Reload(jkExport, 0);
    edited.SetName("Renamed");
    // The job enters the scheduler after edited was read, so Check has to ask the scheduler itself
    // and cannot rely on what Load saw.
    Load(jkExport, 0);
    ASSERT_TRUE(edited.Check(&scheduler).has_value());
    EXPECT_EQ(edited.Check(&scheduler)->TextId, 698);

    // Batch jobs run any program: they need the configuration right of the current workspace.
    CurrentRights.Configuration = false;
    TJobConfigModel batch(jkBatch, 0, false);
    batch.Load(&scheduler);
    batch.SetName("Backup");
    ASSERT_TRUE(batch.Check(&scheduler).has_value());
    // No batch file has been set either, yet the answer is 629 and not 290: the right is checked
    // before the file.
    EXPECT_EQ(batch.Check(&scheduler)->TextId, 629);
}

TEST_F(JobConfigModelTest, EditingKeepsTheScheduleAndAChangedScheduleResetsTheLastRun)
{
    ASSERT_TRUE(CreateBatchJobTable());
    {
        // The block closes the table again before the model opens it.
        auto table = OpenJobTable(jkBatch);
        table->Append();
        table->FieldByName("JOBINDEX").SetAsInteger(4);
        table->FieldByName("JOBNAME").SetAsString("Backup");
        table->FieldByName("BATCHFILE").SetAsString(folder.filePath("JOB_DEPS.DB"));
        table->FieldByName("CYC_TYPE").SetAsInteger(ScheduleWeekly);
        table->FieldByName("WEEK_DAY").SetAsInteger(2);
        table->FieldByName("WEEKTIME").SetAsDateTime(0.25);
        table->FieldByName("LASTTIME").SetAsDateTime(EncodeDate(2026, 3, 9));
        table->Post();
    }
    // Creates JOB_DEPS.DB, which the row above names as its batch file. Check needs that file to
    // exist, or it would refuse with text 145.
    ASSERT_TRUE(CreateJobDependencyTable());
    TJobConfigModel batch = Reload(jkBatch, 4);
    batch.SetName("Nightly backup");
    ASSERT_FALSE(batch.Check(&scheduler).has_value());
    ASSERT_TRUE(batch.Save(&scheduler));
    auto row = Row(jkBatch, 4);
    EXPECT_EQ(row->FieldByName("JOBNAME").AsString(), "Nightly backup");
    EXPECT_EQ(row->FieldByName("WEEK_DAY").AsInteger(), 2);
    // Only the name changed, so the last run of 9 March stays; losing it could make the job run
    // again.
    EXPECT_DOUBLE_EQ(row->FieldByName("LASTTIME").AsDateTime(), EncodeDate(2026, 3, 9));

    // The underscore is needed because export is a C++ keyword.
    TJobConfigModel export_ = NewExportJob("Range");
    export_.SetRangeType(2);
    export_.SetRangeTexts("1", "06:00");
    ASSERT_TRUE(export_.Save(&scheduler));
    TJobConfigModel edited = Reload(jkExport, 0);
    EXPECT_EQ(edited.RangeDaysText, "1");
    EXPECT_EQ(edited.RangeTimeText, "06:00");
    TJobSchedule monthly;
    monthly.CYC_TYPE = ScheduleMonthly;
    monthly.MONTHDAY = 1;
    edited.SetSchedule(monthly);
    ASSERT_TRUE(edited.Save(&scheduler));
    // The new schedule replaces the daily one, so the old last run no longer applies and goes back
    // to 0, unlike after the renaming above.
    EXPECT_DOUBLE_EQ(Row(jkExport, 0)->FieldByName("LASTTIME").AsDateTime(), 0);
    EXPECT_EQ(Row(jkExport, 0)->FieldByName("MONTHDAY").AsInteger(), 1);
}

TEST_F(JobConfigModelTest, TriggersAreStoredAndReachLoadedSourceJobs)
{
    TJob* source = Load(jkScript, 5);
    source->Name = "Import";
    TJobConfigModel model = NewExportJob("After import");
    model.ChooseEventTriggered();
    // DependantCode packs job kind and index into one number, which is how triggers and dependants
    // refer to a job.
    EXPECT_TRUE(model.AddTrigger("Import", DependantCode(jkScript, 5)));
    EXPECT_FALSE(model.AddTrigger("Import", DependantCode(jkScript, 5)));  // twice
    EXPECT_TRUE(model.AddTrigger("Poll", DependantCode(jkAutoRead, 2)));
    ASSERT_FALSE(model.Check(&scheduler).has_value());
    ASSERT_TRUE(model.Save(&scheduler));
    // One row for each accepted trigger; the repeated one added none.
    EXPECT_EQ(DependencyRows(), 2);
    // Only the script job is loaded, so it alone learns of its dependant at once. The Poll trigger
    // exists just as a stored row.
    EXPECT_EQ(source->Dependants, std::vector<int>{DependantCode(jkExport, 0)});

    TJobConfigModel edited = Reload(jkExport, 0);
    ASSERT_EQ(edited.Triggers.size(), 2);
    EXPECT_EQ(edited.Triggers[0].Name, "Import");  // the loaded job's name
    // A job may not wait for its own end.
    EXPECT_FALSE(edited.AddTrigger("itself", DependantCode(jkExport, 0)));
    edited.RemoveTrigger(1);
    ASSERT_TRUE(edited.Save(&scheduler));
    EXPECT_EQ(DependencyRows(), 1);
    // Still exactly one entry: saving again must not add the same dependant twice to a loaded job.
    EXPECT_EQ(source->Dependants, std::vector<int>{DependantCode(jkExport, 0)});
}

TEST_F(JobConfigModelTest, ANewJobIsRefusedWhenEveryIndexIsTaken)
{
    ASSERT_TRUE(CreateExportJobTable());
    {
        auto table = OpenJobTable(jkExport);
        table->StartTransaction();
        // Fills 0 to 999, the whole range of job indexes, so no free one is left for the new job.
        for (int index = 0; index < 1000; ++index) {
            table->Append();
            table->FieldByName("JOBINDEX").SetAsInteger(index);
            table->Post();
        }
        table->Commit();
    }
    TJobConfigModel model = NewExportJob("One too many");
    const auto refusal = model.Check(&scheduler);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->TextId, 8700);
    // The refused job left no row behind.
    EXPECT_EQ(ReadStoredJobs(jkExport).size(), 1000);
}

TEST_F(JobConfigModelTest, ADamagedJobTableOrDependencyTableIsKeptWhenAJobIsSaved)
{
    // 4096 bytes that are no table, so opening it must fail.
    const QByteArray damaged(4096, 'x');
    const auto writeDamaged = [this, &damaged](const char* file) {
        QFile table(folder.filePath(QLatin1String(file)));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        table.write(damaged);
    };
    // A file that is gone or unreadable gives an empty array, which differs from damaged and so
    // fails the comparison too.
    const auto contents = [this](const char* file) {
        QFile table(folder.filePath(QLatin1String(file)));
        return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    };

    // The job list opening on a job table that cannot be read, and a new job refused there.
    writeDamaged("EXP_JOBS.DB");
    // Must report failure and not put a new empty table in place of the unreadable one, which
    // would wipe out whatever could still be recovered.
    EXPECT_FALSE(EnsureJobTable(jkExport));
    TJobConfigModel refused = NewExportJob("Daily");
    EXPECT_TRUE(refused.Check(&scheduler).has_value());
    EXPECT_EQ(contents("EXP_JOBS.DB"), damaged);

    // A job whose triggers cannot be stored: the dependency table stays as it was.
    ASSERT_TRUE(QFile::remove(folder.filePath("EXP_JOBS.DB")));
    writeDamaged("JOB_DEPS.DB");
    TJobConfigModel model = NewExportJob("After import");
    model.ChooseEventTriggered();
    ASSERT_TRUE(model.AddTrigger("Import", DependantCode(jkScript, 5)));
    // Check does not notice the damaged dependency table; the failure shows only when Save tries
    // to store the trigger.
    ASSERT_FALSE(model.Check(&scheduler).has_value());
    EXPECT_FALSE(model.Save(&scheduler));
    EXPECT_EQ(contents("JOB_DEPS.DB"), damaged);
}
