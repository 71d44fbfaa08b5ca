/*
 * Checks that the worker computes correlograms in the background and hands only the latest result
 * to its callback. A start replaces the one before it, a cancel drops the result, and delivery
 * runs through the Qt event loop, so the test has to pump events before it counts what arrived.
 */
#include "evaluation/correlation/CorrelogramWorker.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

namespace {

// The statistics are calculated from the finished grid, so Pairs must be set before
// CalcPairStatistics runs.
TCorrelogramTask FiveHours()
{
    TCorrelogramTask task;
    const std::vector<float> a{1, 2, 3, 4, 5};
    const std::vector<float> b{5, 4, 2, 2, 1};
    task.Values.Interval = 1.0 / 24;
    for (size_t i = 0; i < a.size(); ++i) {
        task.Values.Times.push_back(i / 24.0);
        task.Values.A.push_back(a[i]);
        task.Values.B.push_back(b[i]);
        task.Values.ValidA.push_back(1);
        task.Values.ValidB.push_back(1);
    }
    task.Values.Pairs = int(a.size());
    EXPECT_TRUE(CalcPairStatistics(task.Values, task.Stats));
    task.Span = 1;
    return task;
}

TEST(CorrelogramWorker, OnlyTheLatestStartArrivesAndACancelledNever)
{
    QObject receiver;
    std::vector<TCorrelogram> arrived;
    TCorrelogramWorker worker(&receiver, [&arrived](const TCorrelogram& r) { arrived.push_back(r); });
    TCorrelogramTask task = FiveHours();
    worker.Start(task);
    // The two starts differ in kind, so the values that arrive show which of them was delivered.
    task.AutoCorrelation = false;
    worker.Start(task);
    ASSERT_TRUE(PumpUntil([&worker] { return !worker.Running(); }));
    // Handles events still queued once the worker has stopped, so a surplus result would be
    // counted too.
    QCoreApplication::processEvents();
    ASSERT_EQ(arrived.size(), 1u);
    const TCorrelogram cross = CalcCorrelogram(task.Values, task.Stats, false, cvSingle, 0, 1);
    EXPECT_EQ(arrived[0].Values, cross.Values);
    EXPECT_EQ(arrived[0].LagTimes, cross.LagTimes);

    worker.Start(task);
    worker.Cancel();
    EXPECT_FALSE(worker.Running());
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived.size(), 1u);

    // A stop asked for before the first lag computes none.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(CalcCorrelogram(task.Values, task.Stats, true, cvSingle, 0, 1, stop.get_token()).Values.empty());
}

} // namespace
