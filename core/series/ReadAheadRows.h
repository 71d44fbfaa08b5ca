#pragma once

// Rows read ahead on worker threads, so that reading a table of values overlaps with the day
// writer storing the rows already read (the editor's apply reads a year from its buffer while the
// days before are written).

#include "core/series/DayBlockWriter.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TValueRunSource;

// The rows of another source, or of a value table, in order, read by worker threads a few runs
// ahead of Next. Once constructed, only the workers use the source, except while a TPause is held.
// A failure of the source reaches Next after the rows read before it; the destructor stops the
// workers.
class TReadAheadValueRows : public TValueRowSource {
public:
    explicit TReadAheadValueRows(TValueRowSource& source);
    // The rows of a value table as TTableValueRows reads them. A table held exclusively in key
    // order is read by several workers at once, each a share of its runs through a connection of
    // its own; a run whose worker is late the caller reads itself. Nothing may write the table
    // while this object lives (such a table refuses to).
    explicit TReadAheadValueRows(TTable& table, const QString& columnSuffix = QString());
    ~TReadAheadValueRows() override;
    TReadAheadValueRows(const TReadAheadValueRows&) = delete;
    TReadAheadValueRows& operator=(const TReadAheadValueRows&) = delete;

    bool Next(TValueRow& row) override;
    int RowCount() override { return rowCount; }
    // Adds the rows to the writer up to their end or until it is cancelled, a day's share of a run
    // at a time with the storage days and record times a worker worked out, so the writer's thread
    // only stores.
    void AddAllTo(TSensorStoreWriter& writer);

    // Holds the worker of a source between two runs while it lives, so the caller may use what
    // the source reads from (a window repainted from the edit buffer while a question is open).
    // Workers reading a table through connections of their own go on: reading it beside them is
    // safe.
    class TPause {
    public:
        explicit TPause(TReadAheadValueRows& rows) : hold(rows.sourceUse) {}

    private:
        std::lock_guard<std::mutex> hold;
    };

    // The callbacks of settings (progress, cancel, the question before a day is deleted) run with
    // the workers paused.
    TDayWriterSettings PausedAroundCallbacks(TDayWriterSettings settings);

private:
    // Runs are recycled at their full size and only the rows read are counted: filling memory
    // twice (once to size it, once to read into it) costs as much as the read itself.
    struct TRun {
        std::vector<TValueRow> rows;
        TDayRecords records; // the rows as the day writer takes them
        size_t number = 0;   // of the run in the whole
        size_t count = 0;
        std::exception_ptr failure;  // raised once the rows before it are handed out
    };
    // A worker with its share of the runs: run j of the whole comes from worker j mod workers.
    struct TWorker {
        std::unique_ptr<TValueRunSource> source;
        std::deque<TRun> ready;
        std::vector<TRun> spare;
        bool ended = false;
        std::thread thread;
    };
    void Start(std::vector<std::unique_ptr<TValueRunSource>> sources);
    void StopWorkers();
    // Reads run firstRun and every workers.size()-th after it.
    void Read(TWorker& worker, size_t firstRun);
    bool TakeRun();
    // Reads the next run through the caller's own connection; false past the table's end.
    bool ReadOwnRun();
    // Works out the days and records of the rows a worker read.
    static void SortIntoDays(TRun& run);
    // Makes a row of the current run available (the next run when it is done); false at the end.
    bool NextInRun();

    std::unique_ptr<TValueRowSource> ownSource;  // the table's rows when one worker reads them
    std::unique_ptr<TValueRunSource> callerRuns; // the table's runs, for the caller when a worker is late
    int rowCount = 0;
    bool sourceShared = true;  // the worker reads what the caller uses: it pauses
    std::mutex sourceUse;      // held by such a worker while it reads a run, and by a pause

    std::mutex queue;
    std::condition_variable runReady, runTaken;
    std::vector<std::unique_ptr<TWorker>> workers;
    bool stop = false;

    // The caller's thread only: the run Next hands out and the number of the next run to take
    // (which the workers read, to skip the runs the caller has taken).
    TRun current;
    size_t position = 0;
    std::atomic<size_t> nextRun = 0;
    bool finished = false;  // every run handed out, or a failure raised
};
