/*
 * Isolates the job administration tests from the real program data. SetUp points ProgramDataDir at
 * a temporary folder and installs a question sink that records each text and returns the preset
 * answer; TearDown puts both back, so a derived fixture that overrides either must call the base
 * version. Load places a TTestJob in the scheduler for tests that need a loaded job.
 */
#pragma once

// A program data folder of its own, a fixed clock and recorded messages and answers for the
// job administration tests.

#include "automation/jobs/JobScheduler.h"
#include "core/base/ProgramFolder.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A job the tests drive by hand; it does no work.
class TTestJob : public TJob {
public:
    TTestJob(int kind, int index, bool eventTriggered) : TJob(kind, eventTriggered) { ConfigIndex = index; }
    bool Prepare() override { return true; }
    bool Start() override { return true; }
    bool Finish() override { return true; }
    void Stop(int) override { SetState(jsDone); }
};

class JobAdminFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
        previousQuestions = SetQuestionSink([this](const QString& text) {
            questions << text;
            return answer;
        });
    }
    void TearDown() override
    {
        SetQuestionSink(previousQuestions);
        ProgramDataDir = savedDataDir;
    }
    // The scheduler owns the job; the returned pointer is for looking at it and must not be
    // deleted.
    TTestJob* Load(int kind, int index, bool eventTriggered = false, TDateTime nextRun = 0, const QString& name = {})
    {
        auto job = std::make_unique<TTestJob>(kind, index, eventTriggered);
        job->NextRun = nextRun;
        job->Name = name;
        return static_cast<TTestJob*>(scheduler.AddJob(std::move(job)));
    }

    // Must stay declared before programDir, whose initializer reads its path.
    QTemporaryDir folder;
    QString savedDataDir;
    TProgramDirScope programDir{folder.path()};
    // Reads now at each call, so a test can move the time by assigning to now.
    TClockScope clock{[this] { return now; }};
    TQuestionSink previousQuestions;
    TDateTime now = EncodeDate(2026, 3, 10) + EncodeTime(12, 0, 0);
    QStringList questions;
    bool answer = true;
    TMessageCapture messages;
    TJobScheduler scheduler;
};
