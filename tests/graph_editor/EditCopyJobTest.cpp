// The copy of an edit range in a worker thread: the same rows as the copy done at once, progress
// and the end delivered in the starting thread, and a cancel that leaves whole days.

#include "graph/editor/EditCopyJob.h"

#include "core/series/TmpSensorData.h"
#include "tests/graph_draw/VectorCursor.h"
#include "tests/graph_editor/EditBufferFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Ten days of hourly values from 3 May, with one time stored twice on 5 May.
std::vector<TVectorValue> TenDays()
{
    std::vector<TVectorValue> values;
    for (int hour = 1; hour <= 240; ++hour) {
        values.push_back({May(3) + hour / 24.0, float(hour), std::uint16_t(hour % 7 == 0 ? 0x2000 : 0)});
        if (hour == 50)
            values.push_back({May(3) + hour / 24.0, -1});
    }
    return values;
}

// A cursor that asks the job to stop once the worker stepped past a given time.
class TCancellingCursor : public TVectorCursor {
public:
    TCancellingCursor(std::vector<TVectorValue> values, double at) : TVectorCursor(std::move(values)), at(at) {}
    TEditCopyJob* Job = nullptr;
    void MoveBy(int n) override
    {
        TVectorCursor::MoveBy(n);
        if (Job && CurTime > at)
            Job->Cancel();
    }

private:
    double at;
};

class EditCopyJobTest : public EditBufferTest {
protected:
    std::unique_ptr<TTmpSensorData> NewBuffer(const char* name)
    {
        return std::make_unique<TTmpSensorData>(dir.path(), name, 36000, NoReferences);
    }
    static std::vector<TRow> RowsOf(TTmpSensorData& table)
    {
        std::vector<TRow> rows;
        table.First();
        if (table.CountBetween(0, 1e6) == 0)
            return rows;
        for (table.First(); !table.AtEnd; table.MoveBy(1))
            rows.push_back({table.CurTime, table.CurValue, table.CurFlags});
        return rows;
    }
    // Runs job to its end; the result, the thread of every callback and the progress reports.
    struct TRun {
        std::optional<TEditCopyResult> Result;
        std::vector<std::pair<int, double>> Reports;
        bool AllInStartingThread = true;
    };
    static TRun Run(TEditCopyJob& job)
    {
        TRun run;
        QThread* starting = QThread::currentThread();
        job.Start(
            [&](int percent, double day) {
                run.Reports.push_back({percent, day});
                run.AllInStartingThread &= QThread::currentThread() == starting;
            },
            [&](const TEditCopyResult& result) {
                run.Result = result;
                run.AllInStartingThread &= QThread::currentThread() == starting;
            });
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return run.Result.has_value();
        }));
        return run;
    }
};

TEST_F(EditCopyJobTest, WorkerCopiesWhatTheCopyAtOnceCopiesReportingOncePerDay)
{
    const TEditRange range{May(3), May(13)};
    TVectorCursor direct(TenDays());
    auto expected = NewBuffer("0001");
    const TEditCopyResult once = CopyIntoEditBuffer(direct, *expected, range);

    TEditCopyJob job(std::make_unique<TVectorCursor>(TenDays()), NewBuffer("0002"), range);
    const TRun run = Run(job);
    ASSERT_TRUE(run.Result);
    EXPECT_TRUE(run.AllInStartingThread);
    EXPECT_FALSE(run.Result->Cancelled);
    EXPECT_TRUE(run.Result->DuplicatesFound);
    EXPECT_EQ(run.Result->DuplicatesFound, once.DuplicatesFound);
    ASSERT_EQ(run.Reports.size(), 10u);
    for (size_t i = 0; i < run.Reports.size(); ++i) {
        EXPECT_EQ(run.Reports[i].second, May(3 + int(i)));
        EXPECT_EQ(run.Reports[i].first, int(i) * 10);
    }

    auto copied = job.TakeBuffer();
    ASSERT_TRUE(copied);
    const std::vector<TRow> want = RowsOf(*expected);
    const std::vector<TRow> got = RowsOf(*copied);
    ASSERT_EQ(got.size(), 240u);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Time, want[i].Time);
        EXPECT_EQ(got[i].Value, want[i].Value);
        EXPECT_EQ(got[i].Flags, want[i].Flags);
    }
}

TEST_F(EditCopyJobTest, CancelStopsAtTheNextDayAndStillEnds)
{
    auto cursor = std::make_unique<TCancellingCursor>(TenDays(), May(5, 12));
    TCancellingCursor& source = *cursor;
    TEditCopyJob job(std::move(cursor), NewBuffer("0001"), {May(3), May(13)});
    source.Job = &job;
    const TRun run = Run(job);
    ASSERT_TRUE(run.Result);
    EXPECT_TRUE(run.Result->Cancelled);
    EXPECT_TRUE(job.CancelRequested());
    const std::vector<TRow> rows = RowsOf(*job.TakeBuffer());
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(SameTime(rows.back().Time, May(6))); // 5 May copied whole, up to its 24:00
    EXPECT_LE(run.Reports.size(), 3u);
}

TEST_F(EditCopyJobTest, DestroyingARunningJobWaitsForItsWorker)
{
    std::vector<TVectorValue> values;
    for (int minute = 1; minute <= 60 * 24 * 20; ++minute)
        values.push_back({May(3) + minute / 1440.0, float(minute)});
    bool finished = false;
    {
        TEditCopyJob job(std::make_unique<TVectorCursor>(values), NewBuffer("0001"), {May(3), May(23)});
        job.Start(nullptr, [&](const TEditCopyResult&) { finished = true; });
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(finished); // its pending end went with it
    NewBuffer("0001"); // the claim on the sensor's buffer is free again
}

} // namespace
