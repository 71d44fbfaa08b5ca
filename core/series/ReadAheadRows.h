#pragma once

// Rows read ahead on a worker thread, so that reading a table of values overlaps with the day
// writer storing the rows already read (the editor's apply reads a year from its buffer while the
// days before are written).

#include "core/series/DayBlockWriter.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The rows of another source, in its order, read by a worker thread a few runs ahead of Next. Once
// constructed, only the worker uses the source, except while a TPause is held. A failure of the
// source reaches Next after the rows read before it; the destructor stops the worker.
class TReadAheadValueRows : public TValueRowSource {
public:
    explicit TReadAheadValueRows(TValueRowSource& source);
    ~TReadAheadValueRows() override;
    TReadAheadValueRows(const TReadAheadValueRows&) = delete;
    TReadAheadValueRows& operator=(const TReadAheadValueRows&) = delete;

    bool Next(TValueRow& row) override;
    int RowCount() override { return rowCount; }

    // Holds the worker between two runs while it lives, so the caller may use what the source
    // reads from (a window repainted from the edit buffer while a question is open).
    class TPause {
    public:
        explicit TPause(TReadAheadValueRows& rows) : hold(rows.sourceUse) {}

    private:
        std::lock_guard<std::mutex> hold;
    };

    // The callbacks of settings (progress, cancel, the question before a day is deleted) run with
    // the worker paused.
    TDayWriterSettings PausedAroundCallbacks(TDayWriterSettings settings);

private:
    // Runs are recycled at their full size and only the rows read are counted: filling memory
    // twice (once to size it, once to read into it) costs as much as the read itself.
    struct TRun {
        std::vector<TValueRow> rows;
        size_t count = 0;
    };
    void Read();
    bool TakeRun();

    TValueRowSource& source;
    const int rowCount;
    std::mutex sourceUse;  // held by the worker while it reads a run, and by a pause

    std::mutex queue;
    std::condition_variable runReady, runTaken;
    std::deque<TRun> ready;
    std::vector<TRun> spare;
    bool sourceEnded = false;
    bool stop = false;
    std::exception_ptr failure;

    TRun current;  // the run Next hands out; the caller's thread only
    size_t position = 0;
    std::thread worker;
};
