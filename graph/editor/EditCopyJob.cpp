/*
 * Runs the edit buffer copy in a worker thread and brings progress and result back to the starting
 * thread through queued calls to a receiver object. Both threads share the cancel flag; the result
 * is written by the worker and read only after waiting for it.
 */
#include "graph/editor/EditCopyJob.h"

#include "core/series/TmpSensorData.h"

#include <QThread>
#include <exception>

TEditCopyJob::TEditCopyJob(std::unique_ptr<TSensorData> source, std::unique_ptr<TTmpSensorData> buffer,
                           const TEditRange& range)
    : source(std::move(source)), buffer(std::move(buffer)), range(range)
{
}

TEditCopyJob::~TEditCopyJob()
{
    cancelled = true;
    if (worker)
        worker->wait();
}

void TEditCopyJob::Start(TProgress onProgress, TFinished onFinished)
{
    worker.reset(QThread::create([this, onProgress = std::move(onProgress)] {
        auto report = [this, &onProgress](int percent, double day) {
            QMetaObject::invokeMethod(
                &receiver, [onProgress, percent, day] { onProgress(percent, day); }, Qt::QueuedConnection);
        };
        // An exception leaving the thread function would end the program, so its text travels in
        // the result instead.
        try {
            result = CopyIntoEditBuffer(*source, *buffer, range, onProgress ? TEditCopyProgress(report) : nullptr,
                                        &cancelled);
        } catch (const std::exception& error) {
            result.Error = QString::fromLocal8Bit(error.what());
        }
    }));
    // finished is emitted by the worker; delivered to the receiver, it comes after every progress
    // call the worker queued, and the result is complete once wait() returned.
    QObject::connect(worker.get(), &QThread::finished, &receiver, [this, onFinished = std::move(onFinished)] {
        worker->wait();
        // Kept as the last statement, because the callback may destroy the job and its members.
        onFinished(result);
    }, Qt::QueuedConnection);
    worker->start();
}

std::unique_ptr<TTmpSensorData> TEditCopyJob::TakeBuffer()
{
    return std::move(buffer);
}
