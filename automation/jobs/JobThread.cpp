#include "automation/jobs/JobThread.h"

#include "automation/jobs/JobTypes.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptionsLock.h"

#include <QCoreApplication>
#include <QMetaObject>

TJobThread::TJobThread(TJob& job, std::function<void()> work, std::function<void()> cancel)
    : job(job), work(std::move(work)), cancel(std::move(cancel))
{
}

TJobThread::~TJobThread()
{
    *valid = false;
    if (cancel)
        cancel();
    if (thread.joinable())
        thread.join();
}

bool TJobThread::Resume()
{
    if (thread.joinable())
        return false;
    alive = true;
    thread = std::thread([this] {
        try {
            const TOperationOptions options;
            work();
        } catch (const std::exception& e) {
            LogProgramLine(QStringLiteral("Job %1 ended: %2").arg(job.Name, QString::fromLocal8Bit(e.what())));
        } catch (...) {
            LogProgramLine(QStringLiteral("Job %1 ended by an unknown error").arg(job.Name));
        }
        // Alive until the Stop runs, so the scheduler never takes the worker for dead in between.
        TJob* target = &job;
        std::shared_ptr<bool> stillValid = valid;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, target, stillValid] {
                if (!*stillValid)
                    return;
                alive = false;
                target->Stop(StopNormal);
            },
            Qt::QueuedConnection);
    });
    return true;
}
