// Scheduler tick speed: one heartbeat of the job scheduler holding 100, 1,000 and 10,000 idle
// jobs (timed jobs waiting for their next run, event-triggered jobs waiting for a trigger). A
// tick must find the due jobs without looking at every idle one. Target: the tick with 10,000
// jobs at most 3 times the tick with 100. Run by hand: scheduler_bench [--quick] (--quick: 2,000
// ticks a run, three runs).

#include "automation/jobs/JobScheduler.h"
#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"

#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

int TicksPerRun = 20000;
int Runs = 9;
constexpr int JobCounts[] = {100, 1000, 10000};

// A job that is never due in the measured ticks and does nothing when asked.
class TIdleJob : public TJob {
public:
    TIdleJob(int kind, int index, bool eventTriggered) : TJob(kind, eventTriggered) { ConfigIndex = index; }
    bool Prepare() override { return false; }
    bool Start() override { return false; }
    bool Finish() override { return true; }
    void Stop(int) override {}
};

// Median time of one tick, in microseconds, over a scheduler of count idle jobs.
double TickMicroseconds(int count)
{
    TJobScheduler scheduler;
    const TDateTime now = NowDateTime();
    for (int i = 0; i < count; ++i) {
        const bool triggered = i % 4 == 3;
        auto job = std::make_unique<TIdleJob>(i % 2 ? jkExport : jkScript, i % 1000, triggered);
        if (!triggered)
            job->NextRun = now + 1 + i / 86400.0;  // from tomorrow on, one a second
        scheduler.AddJob(std::move(job));
    }
    std::vector<double> perTick;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        for (int tick = 0; tick < TicksPerRun; ++tick)
            scheduler.Tick();
        perTick.push_back(timer.nsecsElapsed() / 1e3 / TicksPerRun);
    }
    return bench::Median(perTick);
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv)) {
        TicksPerRun = 2000;
        Runs = 3;
    }
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: scheduler_bench [--quick]\n"
                        "Ticks the job scheduler holding 100, 1,000 and 10,000 idle jobs (timed jobs not\n"
                        "yet due, event-triggered jobs waiting) %d times per run and prints the median\n"
                        "of %d runs of the time per tick; the 100-job tick is the baseline, and the\n"
                        "ratio of the 10,000-job tick to it is the figure (target: at most 3). --quick:\n"
                        "2,000 ticks a run, three runs.\n",
                        TicksPerRun, Runs);
            return 0;
        }
    std::vector<double> figures;
    for (int count : JobCounts) {
        figures.push_back(TickMicroseconds(count));
        std::printf("tick with %6d idle jobs: %10.3f us\n", count, figures.back());
    }
    const double ours = figures.back();
    const double baseline = figures.front();
    std::printf("ours (10,000 jobs): %.3f us, baseline (100 jobs): %.3f us\n", ours, baseline);
    bench::PrintRatio("tick 10,000 / 100 jobs", ours / baseline, "target <= 3");
    return 0;
}
