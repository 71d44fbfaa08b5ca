#pragma once

// The writes into the central database that the user-interface thread hands over: one worker
// writes them in the order they came, so no connection attempt or statement ever waits in that
// thread. Batches that wait while the worker is busy are written in one turn, with one
// connection, so a frozen or down database costs one attempt however many batches piled up.
// Every write is kept in the journal from its hand-over (or earlier, when its writer asks) until
// the turn says it is done with (written or listed); what a turn leaves, and what the worker still
// holds when the program ends, waits there for the next start. Once finished, the queue takes no
// more writes into its worker: a late hand-over (a worker that outlasted the end) goes into the
// journal only.

#include "export/oracle/OracleMirrorJournal.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <thread>

// The rows of the writes a turn is done with leave the journal in parts of at least this many,
// each up to the end of a journal row (so a part removes whole rows and marks none), so a long
// turn that ends early (a closing, a lost connection, a killed process) is not begun again: it
// writes at most a part and a row again.
inline constexpr size_t MirrorDonePart = 4 * size_t(JournalRowWrites);

// One turn of the worker: the writes and which of them it is done with.
class TMirrorTurn {
public:
    TMirrorTurn(const TMirrorBatch& writes, TOracleMirrorJournal& journal, const std::atomic<bool>& ending,
                const std::atomic<bool>& abandoned);
    // What is done with and not yet gone from the journal goes now.
    ~TMirrorTurn();
    TMirrorTurn(const TMirrorTurn&) = delete;
    TMirrorTurn& operator=(const TMirrorTurn&) = delete;
    const TMirrorBatch& Writes;
    // The program ends: what the database does not take now stays kept instead of listed.
    bool Ending() const { return ending; }
    // The worker was given up on: it must stop at once and leave everything as it is.
    bool Abandoned() const { return abandoned; }
    // The write (an element of one of Writes' runs) is written, or listed: its row leaves the
    // journal with its part.
    void Done(const TMirrorRun& run, const TMirrorValue& write);
    // The rows of the writes done with leave the journal now.
    void Flush();

private:
    TOracleMirrorJournal& journal;
    const std::atomic<bool>& ending;
    const std::atomic<bool>& abandoned;
    std::vector<long long> sharedDone, deskDone; // ids not yet removed, by their file
};

// Blocks of values, a journal row long, that the worker gives back once written for writers to
// fill again: a long transfer reuses the same memory instead of taking (and faulting in) fresh
// memory for every block while the worker frees the last ones. One for the process, so a service
// made anew (new settings) takes up the blocks of the one before.
class TMirrorBlocks {
public:
    // Never freed: a worker given up at the end may still give blocks back.
    static TMirrorBlocks& OfProgram();
    // An empty block with room for JournalRowWrites values.
    std::vector<TMirrorValue> Take();
    // Keeps the runs' full-size blocks, up to MaxFree.
    void Give(TMirrorBatch& runs);

private:
    static constexpr size_t MaxFree = 512;
    std::mutex lock;
    std::vector<std::vector<TMirrorValue>> free;
};

class TOracleMirrorQueue {
public:
    // Takes up what the journal at journalPath kept; write runs in the worker, once for every turn.
    TOracleMirrorQueue(const QString& journalPath, std::function<void(TMirrorTurn&)> write);
    // Finish without a time limit, unless Finish was called.
    ~TOracleMirrorQueue();
    TOracleMirrorQueue(const TOracleMirrorQueue&) = delete;
    TOracleMirrorQueue& operator=(const TOracleMirrorQueue&) = delete;

    // Keeps the runs not kept yet (Id 0; they follow the kept ones) in the lane's file, in one
    // transaction: before the writer's own store commits them. They are handed over later. Waits
    // for nothing but that file.
    void Keep(TMirrorBatch& writes, TJournalLane lane);
    // The writes of one Keep, kept before their writer's store committed them, are stored now.
    void Stored(const TMirrorBatch& writes, TJournalLane lane) { journal.Stored(writes, lane); }
    // What became of a hand-over: the worker writes it (the parts are then taken); or, once
    // finished, the parts stay with the caller, each write's Id telling whether the journal's
    // file keeps it for the next start (above 0) or nobody writes it (below 0: the file failed).
    // The parts are kept first where they are not yet (in the lane's file).
    enum class THandOver { Queued, Ended };
    THandOver Add(std::vector<TMirrorBatch>& parts, TJournalLane lane);
    // Kept writes that are never handed over (their writer's store did not take them) leave the
    // journal.
    void Drop(const std::vector<TMirrorBatch>& parts);
    // Nothing waits and nothing is being written.
    bool Idle() const;
    // Lets the worker write what waits and end, for at most limit. False when it did not end in
    // time: it is then left to itself, and the owner must stay alive until the process ends.
    // Later writes are kept for the next start.
    bool Finish(std::chrono::milliseconds limit);
    // The writes kept in the journal's file and not yet written.
    long long Kept() { return journal.Count(); }
    // The writes held in memory only (the journal's file failed) and not done with; given once.
    TMirrorBatch TakeMemoryOnly() { return journal.TakeMemoryOnly(); }
    // Lets go of the journal's file, once finished; a late hand-over takes hold of it again.
    void ReleaseJournal() { journal.Close(); }
    // The journal's failures not yet listed.
    QStringList TakeNotices() { return journal.TakeNotices(); }
    // A block for a writer's values, given back by the worker once written.
    std::vector<TMirrorValue> TakeBlock() { return blocks.Take(); }

private:
    void Serve();

    TOracleMirrorJournal journal;
    TMirrorBlocks& blocks = TMirrorBlocks::OfProgram();
    std::function<void(TMirrorTurn&)> write;
    mutable std::mutex lock; // never held while a file is written
    std::condition_variable wake;
    std::condition_variable ended;
    std::vector<TMirrorBatch> waiting; // in parts as handed over, so a hand-over moves no write
    bool writing = false;
    bool finished = false; // the worker returned
    std::atomic<bool> ending{false};
    std::atomic<bool> abandoned{false};
    std::thread worker; // last: starts once the members above exist
};
