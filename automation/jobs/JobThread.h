#pragma once

// The worker of a job whose work runs in a thread of its own (polling and alarm calls, the GPS
// clock). Its last act posts the job's Stop to the user-interface thread and never waits for it,
// so the job may free the worker from there; a Stop still queued when the worker is gone is
// dropped.

#include "automation/jobs/Job.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TJobThread : public IJobWorker {
public:
    // cancel, when given, is called before the thread is joined on destruction.
    TJobThread(TJob& job, std::function<void()> work, std::function<void()> cancel = {});
    ~TJobThread() override;
    bool Resume() override;
    bool Alive() const override { return alive; }

private:
    TJob& job;
    std::function<void()> work;
    std::function<void()> cancel;
    std::thread thread;
    std::atomic<bool> alive{false};
    std::shared_ptr<bool> valid = std::make_shared<bool>(true);  // user-interface thread only
};
