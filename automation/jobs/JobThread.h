#pragma once

// The worker of a job whose work runs in a thread of its own (polling and alarm calls, the GPS
// clock). Its last act posts the job's Stop to the user-interface thread and never waits for it,
// so the job may free the worker from there; a Stop still queued when the worker is gone is
// dropped.

#include "automation/jobs/Job.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class TJobThread : public IJobWorker {
public:
    // How long freeing a worker waits for its thread to end (the program's closing has waited
    // for the workers already; a worker freed otherwise has posted its Stop and is ending).
    static constexpr std::chrono::milliseconds DefaultEndWait{10000};

    // cancel, when given, is called when the worker is asked to stop and before it is freed.
    TJobThread(TJob& job, std::function<void()> work, std::function<void()> cancel = {},
               std::chrono::milliseconds endWait = DefaultEndWait);
    // Waits at most endWait for the thread; one still running then is left to end on its own.
    ~TJobThread() override;
    bool Resume() override;
    bool Alive() const override;
    void RequestStop() override;

private:
    struct TShared;
    TJob& job;
    std::function<void()> work;
    std::function<void()> cancel;
    const std::chrono::milliseconds endWait;
    std::shared_ptr<TShared> shared;
    std::thread thread;
};
