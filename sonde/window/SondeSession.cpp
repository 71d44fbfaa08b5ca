/*
 * Runs queued steps one after another on a worker thread and brings each answer back to the
 * receiver's thread. Run queues a step, StartNext hands it over through pending and answer under
 * the mutex, Serve carries it out and posts the answer, and that answer starts the next step. So
 * queue and running need no lock.
 */
#include "sonde/window/SondeSession.h"

TSondeSession::TSondeSession(QObject* receiver, int port, const QString& speed,
                             std::function<void(const QString& text, int percent)> progress)
    : receiver(receiver)
{
    QPointer<QObject> target(receiver);
    sonde = std::make_unique<TQuorvaneSonde>(port, QString(), speed, [target, progress](const QString& text, int percent, int, int) {
        if (target && progress)
            QMetaObject::invokeMethod(target, [progress, text, percent] { progress(text, percent); }, Qt::QueuedConnection);
    });
    // Started last, because Serve uses the sonde created above.
    worker = std::thread([this] { Serve(); });
}

TSondeSession::~TSondeSession()
{
    {
        // Setting the flag under the mutex keeps the worker from missing it between its test and
        // its sleep.
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void TSondeSession::Run(std::function<void(TQuorvaneSonde&)> work, std::function<void()> done)
{
    queue.push_back({std::move(work), std::move(done)});
    if (!running)
        StartNext();
}

void TSondeSession::StartNext()
{
    if (queue.empty())
        return;
    running = true;
    TStep step = std::move(queue.front());
    queue.pop_front();
    {
        const std::lock_guard lock(mutex);
        pending = std::move(step.Work);
        answer = std::move(step.Done);
    }
    wake.notify_one();
}

void TSondeSession::Serve()
{
    for (;;) {
        std::function<void(TQuorvaneSonde&)> work;
        std::function<void()> done;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || pending; });
            // A step already handed over is still carried out when stopping; steps left in the
            // queue are not.
            if (!pending)
                break;
            work = std::exchange(pending, {});
            done = std::exchange(answer, {});
        }
        try {
            work(*sonde);
        } catch (...) {
            // A step that throws ends there; its answer still runs, so the window is not left waiting.
        }
        if (receiver)
            QMetaObject::invokeMethod(receiver, [this, done, alive = std::weak_ptr<bool>(alive)] {
                if (alive.expired())
                    return;
                if (done)
                    done();
                // Tested again because done may have destroyed the session, after which running
                // must not be touched.
                if (alive.expired())
                    return;
                running = false;
                StartNext();
            }, Qt::QueuedConnection);
    }
    // Runs on the worker before the destructor's join returns; an aborted link is not asked to log
    // out.
    if (EndWithLogout && !sonde->Link.Abort)
        sonde->Logout();
}
