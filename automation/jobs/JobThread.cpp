#include "automation/jobs/JobThread.h"

#include "automation/jobs/JobTypes.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

// What the thread shares with its worker; it outlives a worker that left the thread running.
struct TJobThread::TShared {
    std::atomic<bool> Alive{false};
    bool Valid = true;  // the worker still exists; user-interface thread only
    std::mutex Lock;
    std::condition_variable EndedSignal;
    bool Ended = false;
};

TJobThread::TJobThread(TJob& job, std::function<void()> work, std::function<void()> cancel,
                       std::chrono::milliseconds endWait)
    : job(job), work(std::move(work)), cancel(std::move(cancel)), endWait(endWait),
      shared(std::make_shared<TShared>())
{
}

TJobThread::~TJobThread()
{
    shared->Valid = false;
    if (cancel)
        cancel();
    if (!thread.joinable())
        return;
    bool ended = false;
    {
        std::unique_lock lock(shared->Lock);
        ended = shared->EndedSignal.wait_for(lock, endWait, [this] { return shared->Ended; });
    }
    if (ended) {
        thread.join();
        return;
    }
    LogProgramLine(QStringLiteral("Job %1: its worker had not ended after %2 s and is left to end on its own")
                       .arg(job.Name)
                       .arg(double(endWait.count()) / 1000));
    thread.detach();
}

bool TJobThread::Alive() const
{
    return shared->Alive;
}

void TJobThread::RequestStop()
{
    if (cancel)
        cancel();
}

bool TJobThread::Resume()
{
    if (thread.joinable())
        return false;
    shared->Alive = true;
    // The thread holds what it uses itself, never the worker, which may be freed before it ends.
    thread = std::thread([shared = shared, work = work, target = &job, name = job.Name] {
        try {
            const TOperationOptions options;
            work();
        } catch (const std::exception& e) {
            LogProgramLine(QStringLiteral("Job %1 ended: %2").arg(name, QString::fromLocal8Bit(e.what())));
        } catch (...) {
            LogProgramLine(QStringLiteral("Job %1 ended by an unknown error").arg(name));
        }
        // Alive until the Stop runs, so the scheduler never takes the worker for dead in between.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, target] {
                if (!shared->Valid)
                    return;
                shared->Alive = false;
                target->Stop(StopNormal);
            },
            Qt::QueuedConnection);
        {
            const std::lock_guard lock(shared->Lock);
            shared->Ended = true;
        }
        shared->EndedSignal.notify_all();
    });
    return true;
}
