/*
 * Runs CalcCorrelogram on a jthread that owns the moved task and posts the result to the
 * receiver's thread. The posted call compares its id with job, which Start and Cancel change,
 * before it calls done.
 */
#include "evaluation/correlation/CorrelogramWorker.h"

#include <QMetaObject>
#include <QObject>

TCorrelogramWorker::TCorrelogramWorker(QObject* receiver, std::function<void(const TCorrelogram&)> done)
    : receiver(receiver)
    , done(std::move(done))
{
}

TCorrelogramWorker::~TCorrelogramWorker()
{
    Cancel();
}

void TCorrelogramWorker::Start(TCorrelogramTask task)
{
    Cancel();
    running = true;
    const int id = job;
    thread = std::jthread([this, id, task = std::move(task)](std::stop_token stop) {
        TCorrelogram result = CalcCorrelogram(task.Values, task.Stats, task.AutoCorrelation, task.ValueType,
                                              task.Start, task.Span, stop);
        if (stop.stop_requested())
            return;
        // Runs on the receiver's thread; dropped with the receiver when that is gone first.
        QMetaObject::invokeMethod(
            receiver,
            [this, id, result = std::move(result)] {
                if (id != job)
                    return;
                running = false;
                done(result);
            },
            Qt::QueuedConnection);
    });
}

void TCorrelogramWorker::Cancel()
{
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
    // A result already queued when the join returns can no longer be stopped, so the raised number
    // makes its id differ and the posted call drops it.
    ++job;
    running = false;
}
