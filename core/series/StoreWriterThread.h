#pragma once

// The day writer on a thread of its own, so that computing rows overlaps with storing the days
// before them (a virtual sensor's recompute computes a value while the day before is stored).

#include "core/series/DayBlockWriter.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A TSensorStoreWriter fed on the caller's thread and writing on its own. The store is opened on
// the caller's thread, so its errors are raised there; from then on only the writer's thread uses
// it until Finish. settings must hold no callbacks (they would run on the writer's thread). A
// failure of the writer is raised by a later Add or AddRecord or by Finish; the days it committed
// before stay written. Ended without Finish, it drops the rows not stored yet and rolls back what
// was not committed, as TSensorStoreWriter does.
class TStoreWriterThread {
public:
    TStoreWriterThread(const QString& stationFolder, const QString& sensor,
                       const TDayWriterSettings& settings);
    ~TStoreWriterThread();
    TStoreWriterThread(const TStoreWriterThread&) = delete;
    TStoreWriterThread& operator=(const TStoreWriterThread&) = delete;

    // As TDayWriter's: rows in time order.
    void Add(const TValueRow& row)
    {
        gathering.AddRow(row);
        HandOverWhenFull();
    }
    void AddRecord(double day, std::int32_t time, float value, int flags)
    {
        gathering.Add(day, {static_cast<std::uint16_t>(flags), value, time});
        HandOverWhenFull();
    }
    // Stores what is left, writes the last day and commits.
    TDayWriterResult Finish();

private:
    // A fortnight of one-minute values: few hand-overs, little memory.
    static constexpr size_t BatchRecords = 16384;
    static constexpr size_t BatchesAhead = 4;

    void HandOverWhenFull()
    {
        if (gathering.Records.size() >= BatchRecords)
            HandOver();
    }
    // Passes the gathered rows to the writer's thread; raises its failure.
    void HandOver();
    void Store();
    // Ends the thread once it has stored what it was given (drop: at once, storing nothing more).
    void StopThread(bool drop);

    std::unique_ptr<TSensorStoreWriter> writer;
    TDayRecords gathering;

    std::mutex queue;
    std::condition_variable batchReady, batchTaken;
    std::deque<TDayRecords> batches;
    std::vector<TDayRecords> spare;
    bool stop = false;
    std::exception_ptr failure;
    std::thread thread;
};
