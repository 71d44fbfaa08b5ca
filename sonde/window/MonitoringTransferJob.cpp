/*
 * Works through the steps as a chain of callbacks: Next prepares a step in its own thread and
 * starts a worker to store it, and the worker's finished signal leads back to Next until done
 * reaches the number of steps. One worker runs at a time.
 */
#include "sonde/window/MonitoringTransferJob.h"

#include <exception>

TMonitoringTransferJob::TMonitoringTransferJob(QList<TStep> steps, TPrepare prepare, QObject* parent)
    : QObject(parent), steps(std::move(steps)), prepare(std::move(prepare))
{
}

TMonitoringTransferJob::~TMonitoringTransferJob()
{
    // The worker writes to workerError, so this object must outlive it.
    if (worker)
        worker->wait();
}

void TMonitoringTransferJob::Start()
{
    running = true;
    done = 0;
    Next();
}

void TMonitoringTransferJob::Next()
{
    // An empty list ends here at once, as stored.
    if (done == steps.size()) {
        End(true, {});
        return;
    }
    const TStep& step = steps[done];
    if (Progress)
        Progress(done + 1, int(steps.size()), step.Name);
    std::optional<TMonitoredSeriesCopy> copy;
    try {
        copy = prepare(step.Sensor);
    } catch (const std::exception& error) {
        End(false, QString::fromUtf8(error.what()));
        return;
    }
    if (!copy) {
        End(false, {});
        return;
    }
    workerError.clear();
    worker.reset(QThread::create([this, copy = std::move(*copy)] {
        try {
            StoreMonitoredSeries(copy);
        } catch (const std::exception& error) {
            workerError = QString::fromUtf8(error.what());
            // The finished handler takes an empty text for success.
            if (workerError.isEmpty())
                workerError = QStringLiteral("?");
        }
    }));
    // Delivered in this object's thread once the worker has ended.
    connect(worker.get(), &QThread::finished, this, [this] {
        worker->wait();
        worker.release()->deleteLater(); // its signal is being delivered
        if (!workerError.isEmpty()) {
            End(false, workerError);
            return;
        }
        ++done;
        Next();
    }, Qt::QueuedConnection);
    worker->start();
}

void TMonitoringTransferJob::End(bool stored, const QString& error)
{
    // Cleared before the callback, so Finished already sees Running() as false.
    running = false;
    if (Finished)
        Finished(stored, error);
}
