#include "core/series/ReadAheadRows.h"

#include "core/series/ValueRowFields.h"
#include "platform/table/TableScanSlice.h"

#include <algorithm>

// Rows in runs, read by one worker.
class TValueRunSource {
public:
    virtual ~TValueRunSource() = default;
    // Reads the next run into rows (at most rows.size() of them; it may be empty) and counts them
    // in count as they arrive, so that a failure leaves the rows before it counted; false when
    // no run is left.
    virtual bool NextRun(std::vector<TValueRow>& rows, size_t& count) = 0;
    // Reads run `run` of the whole as NextRun reads one; false when there is no such run. Asked
    // only of sources that can read any run (TTableSliceRuns).
    virtual bool RunAt(size_t /*run*/, std::vector<TValueRow>& /*rows*/, size_t& /*count*/) { return false; }
};

namespace {

// A run is a few days of one-minute values; a handful of runs ahead per worker keeps the writer
// fed without holding much of the table in memory.
constexpr size_t RowsPerRun = 4096;
constexpr size_t RunsAhead = 4;
// One reader of the table is about as fast as the writer storing its rows; three keep well ahead
// of it on a busy machine. Readers beyond the processors left beside the writer only compete.
int TableReaders()
{
    return std::clamp(int(std::thread::hardware_concurrency()) - 1, 1, 3);
}

// Runs of RowsPerRun rows of a row source (fewer in the last).
class TSourceRuns : public TValueRunSource {
public:
    explicit TSourceRuns(TValueRowSource& source) : source(source) {}

    bool NextRun(std::vector<TValueRow>& rows, size_t& count) override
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

// One slice of the runs of a value table, read through a connection of its own.
class TTableSliceRuns : public TValueRunSource {
public:
    TTableSliceRuns(TTable& table, const QString& columnSuffix, int slice, int slices)
        : scan(table, ValueRowFields(columnSuffix), slice, slices), fields(size_t(TTableScanSlice::RunRowIds) * 3)
    {
    }

    bool NextRun(std::vector<TValueRow>& rows, size_t& count) override
    {
        return ReadWith([&](int& read) { return scan.ReadRun(fields.data(), read); }, rows, count);
    }

    bool RunAt(size_t run, std::vector<TValueRow>& rows, size_t& count) override
    {
        return ReadWith([&](int& read) { return scan.ReadRunAt(qint64(run), fields.data(), read); }, rows,
                        count);
    }

private:
    template <class TRead> bool ReadWith(const TRead& read, std::vector<TValueRow>& rows, size_t& count)
    {
        count = 0;
        rows.resize(TTableScanSlice::RunRowIds);
        int got = 0;
        bool result = false;
        try {
            result = read(got);
        } catch (...) {
            Convert(rows, got, count); // the rows before the damaged one go first
            throw;
        }
        Convert(rows, got, count);
        return result;
    }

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
        const int readers = TableReaders();
        for (int slice = 0; slice < readers; ++slice)
            sources.push_back(std::make_unique<TTableSliceRuns>(table, columnSuffix, slice, readers));
        callerRuns = std::make_unique<TTableSliceRuns>(table, columnSuffix, 0, readers);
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
        for (auto& worker : workers)
            worker->thread = std::thread([this, &worker = *worker] { Read(worker); });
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

void TReadAheadValueRows::Read(TWorker& worker)
{
    for (;;) {
        TRun run;
        {
            std::lock_guard<std::mutex> lock(queue);
            if (!worker.spare.empty()) {
                run = std::move(worker.spare.back());
                worker.spare.pop_back();
            }
        }
        bool more = true;
        {
            std::unique_lock<std::mutex> hold(sourceUse, std::defer_lock);
            if (sourceShared)
                hold.lock();
            try {
                more = worker.source->NextRun(run.rows, run.count);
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
    for (size_t r = 0; r < run.count; ++r) {
        const TValueRow& row = run.rows[r];
        double day = 0;
        TValueRecord record{static_cast<std::uint16_t>(row.Flags), static_cast<float>(row.Value), 0};
        StorageDayAndTime(row.Time, day, record.Time);
        run.records.Add(day, record);
    }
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
    while (worker.dropped > 0 && !worker.ready.empty()) {
        worker.spare.push_back(std::move(worker.ready.front()));
        worker.ready.pop_front();
        --worker.dropped;
    }
    if (callerRuns && worker.ready.empty()) {
        // A late worker is not waited for (on a busy machine it may not run for a while): the
        // caller reads the run itself, and the table's bounds, not the worker, say where it ends.
        if (!worker.ended)
            ++worker.dropped;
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
        exists = callerRuns->RunAt(nextRun, current.rows, current.count);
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
