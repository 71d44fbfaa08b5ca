/*
 * Passes batches of rows from the caller's thread to a storing thread through a bounded queue
 * under one mutex. HandOver queues the gathered batch and takes an emptied one back from the spare
 * list, while Store feeds the batches to the writer in order. A failure is kept as an exception
 * pointer and raised on the caller's thread.
 */
#include "core/series/StoreWriterThread.h"

TStoreWriterThread::TStoreWriterThread(const QString& stationFolder, const QString& sensor,
                                       const TDayWriterSettings& settings)
    : writer(std::make_unique<TSensorStoreWriter>(stationFolder, sensor, settings))
{
    thread = std::thread([this] { Store(); });
}

TStoreWriterThread::~TStoreWriterThread()
{
    StopThread(true);
}

void TStoreWriterThread::HandOver()
{
    std::unique_lock<std::mutex> lock(queue);
    // With four batches waiting the caller blocks here, which bounds the memory; a failure also
    // wakes it, so it can raise the error.
    batchTaken.wait(lock, [&] { return failure || batches.size() < BatchesAhead; });
    if (failure)
        std::rethrow_exception(failure);
    batches.push_back(std::move(gathering));
    if (spare.empty()) {
        gathering = TDayRecords();
    } else {
        gathering = std::move(spare.back());
        spare.pop_back();
    }
    lock.unlock();
    batchReady.notify_one();
}

void TStoreWriterThread::Store()
{
    for (;;) {
        TDayRecords batch;
        {
            std::unique_lock<std::mutex> lock(queue);
            batchReady.wait(lock, [&] { return stop || !batches.empty(); });
            // Stop alone does not end the loop: batches still queued are stored first, unless
            // StopThread has cleared them.
            if (batches.empty())
                return;
            batch = std::move(batches.front());
            batches.pop_front();
        }
        batchTaken.notify_one();
        // Only this thread sets the failure; after one, the rows are dropped.
        std::exception_ptr failed;
        if (!failure) {
            try {
                writer->AddDays(batch);
            } catch (...) {
                failed = std::current_exception();
            }
        }
        batch.Clear();
        {
            std::lock_guard<std::mutex> lock(queue);
            if (failed)
                failure = failed;
            spare.push_back(std::move(batch));
        }
        if (failed)
            batchTaken.notify_one();
    }
}

void TStoreWriterThread::StopThread(bool drop)
{
    // After Finish has joined the thread, the destructor's call returns here.
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(queue);
        if (drop)
            batches.clear();
        stop = true;
    }
    batchReady.notify_one();
    thread.join();
}

TDayWriterResult TStoreWriterThread::Finish()
{
    // The last batch is usually not full, so it is handed over explicitly before the stop.
    HandOver();
    StopThread(false);
    // The thread has ended: the writer is the caller's again.
    if (failure)
        std::rethrow_exception(failure);
    return writer->Finish();
}
