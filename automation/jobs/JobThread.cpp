#include "automation/jobs/JobThread.h"

#include "automation/jobs/JobTypes.h"
#include "core/base/MessageService.h"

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
            work();
        } catch (const std::exception& e) {
            LogProgramLine(QStringLiteral("Job %1 ended: %2").arg(job.Name, QString::fromLocal8Bit(e.what())));
        }
        alive = false;
        TJob* target = &job;
        std::shared_ptr<bool> stillValid = valid;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [target, stillValid] {
                if (*stillValid)
                    target->Stop(StopNormal);
            },
            Qt::QueuedConnection);
    });
    return true;
}
