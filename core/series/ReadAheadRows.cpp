#include "core/series/ReadAheadRows.h"

#include "core/series/ValueRowFields.h"
#include "platform/table/TableScanSlice.h"

#include <algorithm>

// Rows in runs, read by one worker.
class TValueRunSource {
public:
    virtual ~TValueRunSource() = default;
    // Reads run `run` of the whole into rows (it may be empty) and counts them in count as they
    // arrive, so that a failure leaves the rows before it counted; false when there is no such
    // run. A source that reads in order (TSourceRuns) is asked for its runs in order.
    virtual bool ReadRun(size_t run, std::vector<TValueRow>& rows, size_t& count) = 0;
};

namespace {

// A run is a few days of one-minute values. Sixteen runs ahead per worker (about 2.5 MB) let
// the workers use the time the writer spends opening the store, which a handful did not.
constexpr size_t RowsPerRun = 4096;
constexpr size_t RunsAhead = 16;
// One reader of the table takes about four times as long as the writer storing its rows, so four
// (with the caller reading a run when its worker is late) keep up with it. Readers beyond the
// processors left beside the writer only compete.
int TableReaders()
{
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 4);
}

// Runs of RowsPerRun rows of a row source (fewer in the last).
class TSourceRuns : public TValueRunSource {
public:
    explicit TSourceRuns(TValueRowSource& source) : source(source) {}

    bool ReadRun(size_t /*run: the next*/, std::vector<TValueRow>& rows, size_t& count) override
    {
        count = 0;
        if (ended)
            return false;
        rows.resize(RowsPerRun);
        int got = 0;
        while (count < RowsPerRun && (got = source.NextRows(rows.data() + count, int(RowsPerRun - count))) > 0)
            count += size_t(got);
        ended = got == 0;
        return count > 0;
    }

private:
    TValueRowSource& source;
    bool ended = false;
};

// Any run of a value table, read through a slice of its own.
class TTableRuns : public TValueRunSource {
public:
    TTableRuns(TTable& table, const QString& columnSuffix)
        : scan(table, ValueRowFields(columnSuffix)), fields(size_t(TTableScanSlice::RunRowIds) * 3)
    {
    }

    bool ReadRun(size_t run, std::vector<TValueRow>& rows, size_t& count) override
    {
        count = 0;
        rows.resize(TTableScanSlice::RunRowIds);
        int got = 0;
        bool result = false;
        try {
            result = scan.ReadRunAt(qint64(run), fields.data(), got);
        } catch (...) {
            Convert(rows, got, count); // the rows before the damaged one go first
            throw;
        }
        Convert(rows, got, count);
        return result;
    }

private:
    void Convert(std::vector<TValueRow>& rows, int read, size_t& count)
    {
        int converted = 0;
        const std::exception_ptr failure = FieldsToValueRows(fields.data(), read, rows.data(), converted);
        count = size_t(converted);
        if (failure)
            std::rethrow_exception(failure);
    }

    TTableScanSlice scan;
    std::vector<double> fields;
};

}  // namespace

TReadAheadValueRows::TReadAheadValueRows(TValueRowSource& source) : rowCount(source.RowCount())
{
    std::vector<std::unique_ptr<TValueRunSource>> sources;
    sources.push_back(std::make_unique<TSourceRuns>(source));
    Start(std::move(sources));
}

TReadAheadValueRows::TReadAheadValueRows(TTable& table, const QString& columnSuffix)
{
    std::vector<std::unique_ptr<TValueRunSource>> sources;
    if (TTableScanSlice::Possible(table)) {
        sourceShared = false;
        rowCount = table.RecordCount();
        for (int reader = 0; reader < TableReaders(); ++reader)
            sources.push_back(std::make_unique<TTableRuns>(table, columnSuffix));
        callerRuns = std::make_unique<TTableRuns>(table, columnSuffix);
    } else {
        ownSource = std::make_unique<TTableValueRows>(table, columnSuffix);
        rowCount = ownSource->RowCount();
        sources.push_back(std::make_unique<TSourceRuns>(*ownSource));
    }
    Start(std::move(sources));
}

void TReadAheadValueRows::Start(std::vector<std::unique_ptr<TValueRunSource>> sources)
{
    for (auto& source : sources) {
        workers.push_back(std::make_unique<TWorker>());
        workers.back()->source = std::move(source);
    }
    try {
        for (size_t w = 0; w < workers.size(); ++w)
            workers[w]->thread = std::thread([this, w] { Read(*workers[w], w); });
    } catch (...) {
        StopWorkers();  // those started must not outlive a constructor that failed
        throw;
    }
}

TReadAheadValueRows::~TReadAheadValueRows()
{
    StopWorkers();
}

void TReadAheadValueRows::StopWorkers()
{
    {
        std::lock_guard<std::mutex> lock(queue);
        stop = true;
    }
    runTaken.notify_all();
    for (auto& worker : workers)
        if (worker->thread.joinable())
            worker->thread.join();
}

void TReadAheadValueRows::Read(TWorker& worker, size_t firstRun)
{
    for (size_t number = firstRun;; number += workers.size()) {
        // A run the caller has read itself is not read again: the worker moves on to its next,
        // instead of staying as late as it was.
        if (number < nextRun.load())
            continue;
        TRun run;
        {
            std::lock_guard<std::mutex> lock(queue);
            if (!worker.spare.empty()) {
                run = std::move(worker.spare.back());
                worker.spare.pop_back();
            }
        }
        run.number = number;
        bool more = true;
        {
            std::unique_lock<std::mutex> hold(sourceUse, std::defer_lock);
            if (sourceShared)
                hold.lock();
            try {
                more = worker.source->ReadRun(number, run.rows, run.count);
            } catch (...) {
                // The rows read before the failure are handed over first.
                run.failure = std::current_exception();
                more = false;
            }
        }
        SortIntoDays(run);
        {
            std::unique_lock<std::mutex> lock(queue);
            runTaken.wait(lock, [&] { return stop || worker.ready.size() < RunsAhead; });
            if (stop)
                return;
            // A run without rows still counts: the runs of the workers interleave.
            if (more || run.failure)
                worker.ready.push_back(std::move(run));
            worker.ended = !more;
        }
        runReady.notify_one();
        if (!more)
            return;
    }
}

void TReadAheadValueRows::SortIntoDays(TRun& run)
{
    run.records.Clear();
    for (size_t r = 0; r < run.count; ++r)
        run.records.AddRow(run.rows[r]);
}

bool TReadAheadValueRows::TakeRun()
{
    std::unique_lock<std::mutex> lock(queue);
    if (!current.rows.empty() && nextRun > 0)
        workers[(nextRun - 1) % workers.size()]->spare.push_back(std::move(current));
    current = TRun();
    position = 0;
    TWorker& worker = *workers[nextRun % workers.size()];
    // The copies of runs the caller read itself go back unused.
    while (!worker.ready.empty() && worker.ready.front().number < nextRun) {
        worker.spare.push_back(std::move(worker.ready.front()));
        worker.ready.pop_front();
    }
    if (callerRuns && worker.ready.empty()) {
        // A late worker is not waited for (on a busy machine it may not run for a while): the
        // caller reads the run itself, and the table's bounds, not the worker, say where it ends.
        if (!worker.spare.empty()) {
            current = std::move(worker.spare.back());
            worker.spare.pop_back();
        }
        lock.unlock();
        runTaken.notify_all();
        return ReadOwnRun();
    }
    runReady.wait(lock, [&] { return !worker.ready.empty() || worker.ended; });
    if (worker.ready.empty()) {
        // Run j lies past the table's end when its worker has nothing more: so do all after it.
        finished = true;
        return false;
    }
    current = std::move(worker.ready.front());
    worker.ready.pop_front();
    ++nextRun;
    lock.unlock();
    runTaken.notify_all();
    return true;
}

bool TReadAheadValueRows::ReadOwnRun()
{
    current.failure = nullptr;
    bool exists = true;
    try {
        exists = callerRuns->ReadRun(nextRun, current.rows, current.count);
    } catch (...) {
        // The rows read before the failure are handed out first.
        current.failure = std::current_exception();
    }
    if (!exists) {
        current.count = 0;
        finished = true;
        return false;
    }
    SortIntoDays(current);
    ++nextRun;
    return true;
}

bool TReadAheadValueRows::NextInRun()
{
    while (position == current.count) {
        if (current.failure) {
            finished = true;
            std::rethrow_exception(std::exchange(current.failure, nullptr));
        }
        if (finished || !TakeRun())
            return false;
    }
    return true;
}

bool TReadAheadValueRows::Next(TValueRow& row)
{
    if (!NextInRun())
        return false;
    row = current.rows[position++];
    return true;
}

void TReadAheadValueRows::AddAllTo(TSensorStoreWriter& writer)
{
    while (!writer.Cancelled() && NextInRun()) {
        writer.AddDays(current.records, position);
        position = current.count;
    }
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
