#include "core/series/ReadAheadRows.h"

namespace {

// A run is a few days of one-minute values; a handful of runs ahead keeps the writer fed without
// holding much of the table in memory.
constexpr size_t RowsPerRun = 4096;
constexpr size_t RunsAhead = 4;

} // namespace

TReadAheadValueRows::TReadAheadValueRows(TValueRowSource& source) : source(source), rowCount(source.RowCount())
{
    worker = std::thread([this] { Read(); });
}

TReadAheadValueRows::~TReadAheadValueRows()
{
    {
        std::lock_guard<std::mutex> lock(queue);
        stop = true;
    }
    runTaken.notify_all();
    worker.join();
}

void TReadAheadValueRows::Read()
{
    for (;;) {
        TRun run;
        {
            std::lock_guard<std::mutex> lock(queue);
            if (!spare.empty()) {
                run = std::move(spare.back());
                spare.pop_back();
            }
        }
        bool more = true;
        std::exception_ptr error;
        {
            std::lock_guard<std::mutex> hold(sourceUse);
            run.rows.resize(RowsPerRun);
            size_t read = 0;
            try {
                int got = 0;
                while (read < RowsPerRun && (got = source.NextRows(run.rows.data() + read, int(RowsPerRun - read))) > 0)
                    read += size_t(got);
                more = got > 0;
            } catch (...) {
                // The rows read before the failure are handed over first.
                error = std::current_exception();
                more = false;
            }
            run.count = read;
        }
        {
            std::unique_lock<std::mutex> lock(queue);
            runTaken.wait(lock, [this] { return stop || ready.size() < RunsAhead; });
            if (stop)
                return;
            if (run.count > 0)
                ready.push_back(std::move(run));
            failure = error;
            sourceEnded = !more;
        }
        runReady.notify_one();
        if (!more)
            return;
    }
}

bool TReadAheadValueRows::TakeRun()
{
    std::unique_lock<std::mutex> lock(queue);
    if (!current.rows.empty())
        spare.push_back(std::move(current));
    current = TRun();
    position = 0;
    runReady.wait(lock, [this] { return !ready.empty() || sourceEnded; });
    if (ready.empty()) {
        if (failure)
            std::rethrow_exception(std::exchange(failure, nullptr));
        return false;
    }
    current = std::move(ready.front());
    ready.pop_front();
    lock.unlock();
    runTaken.notify_one();
    return true;
}

bool TReadAheadValueRows::Next(TValueRow& row)
{
    if (position == current.count && !TakeRun())
        return false;
    row = current.rows[position++];
    return true;
}

TDayWriterSettings TReadAheadValueRows::PausedAroundCallbacks(TDayWriterSettings settings)
{
    if (auto progress = settings.Progress)
        settings.Progress = [this, progress](int percent, double day) {
            TPause pause(*this);
            progress(percent, day);
        };
    if (auto cancelRequested = settings.CancelRequested)
        settings.CancelRequested = [this, cancelRequested] {
            TPause pause(*this);
            return cancelRequested();
        };
    if (auto confirm = settings.ConfirmDeleteDay)
        settings.ConfirmDeleteDay = [this, confirm](double day) {
            TPause pause(*this);
            return confirm(day);
        };
    return settings;
}
