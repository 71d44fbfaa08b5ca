/*
 * Passes batches of writes from their callers to a single worker thread, with a journal behind
 * them. Add journals what has no Id yet, appends the parts to the waiting list and wakes Serve,
 * which takes the whole list, joins it into one batch and hands it to the write callback as a
 * turn. The turn collects the Ids of finished writes and removes them from the journal in
 * portions. One mutex guards the list and the flags; ending and abandoned are also atomic, because
 * a turn reads them without it.
 */
#include "export/oracle/OracleMirrorQueue.h"

#include "core/base/MessageService.h"

#include <algorithm>
#include <exception>
#include <iterator>

TMirrorTurn::TMirrorTurn(const TMirrorBatch& writes, TOracleMirrorJournal& journal,
                         const std::atomic<bool>& ending, const std::atomic<bool>& abandoned)
    : Writes(writes), journal(journal), ending(ending), abandoned(abandoned)
{
}

// Runs also when the write callback throws, so that writes done before the exception still leave
// the journal.
TMirrorTurn::~TMirrorTurn()
{
    Flush();
}

void TMirrorTurn::Done(const TMirrorRun& run, const TMirrorValue& write)
{
    (run.Lane == TJournalLane::Desk ? deskDone : sharedDone).push_back(write.Id);
    if (sharedDone.size() + deskDone.size() >= MirrorDonePart && EndsJournalRow(run, write))
        Flush();
}

void TMirrorTurn::Flush()
{
    if (abandoned)
        return;
    if (!sharedDone.empty())
        journal.Remove(std::exchange(sharedDone, {}), TJournalLane::Shared);
    if (!deskDone.empty())
        journal.Remove(std::exchange(deskDone, {}), TJournalLane::Desk);
}

namespace {

// An empty backlog gives no part at all; an empty part would count as work for Serve and keep Idle
// false.
std::vector<TMirrorBatch> AsParts(TMirrorBatch writes)
{
    std::vector<TMirrorBatch> parts;
    if (!writes.empty())
        parts.push_back(std::move(writes));
    return parts;
}

} // namespace

TOracleMirrorQueue::TOracleMirrorQueue(const QString& journalPath, std::function<void(TMirrorTurn&)> write)
    : journal(journalPath), write(std::move(write)), waiting(AsParts(journal.TakeKept())),
      worker([this] { Serve(); })
{
}

TOracleMirrorQueue::~TOracleMirrorQueue()
{
    if (!worker.joinable())
        return;
    {
        // Set under the lock although it is atomic: otherwise the worker could test its condition,
        // miss the change and then sleep through the notification.
        std::lock_guard guard(lock);
        ending = true;
    }
    wake.notify_one();
    worker.join();
}

namespace {

bool IsKept(const TMirrorRun& run)
{
    // The first value speaks for its whole run. A negative Id counts as kept too, and so does a
    // run without values.
    return run.Values.empty() || run.Values.front().Id != 0;
}

// The runs after the last one kept.
std::span<TMirrorRun> NotKept(TMirrorBatch& writes)
{
    // base() of a reverse hit is the element after it: for runs with Ids 5, 6, 0, 0 the span holds
    // the last two. With none kept it spans the whole batch.
    const auto lastKept = std::find_if(writes.rbegin(), writes.rend(), IsKept);
    return {lastKept.base(), writes.end()};
}

} // namespace

TMirrorBlocks& TMirrorBlocks::OfProgram()
{
    static auto* blocks = new TMirrorBlocks;
    return *blocks;
}

std::vector<TMirrorValue> TMirrorBlocks::Take()
{
    std::lock_guard guard(lock);
    if (free.empty()) {
        std::vector<TMirrorValue> block;
        block.reserve(size_t(JournalRowWrites));
        return block;
    }
    std::vector<TMirrorValue> block = std::move(free.back());
    free.pop_back();
    return block;
}

void TMirrorBlocks::Give(TMirrorBatch& runs)
{
    std::lock_guard guard(lock);
    for (TMirrorRun& run : runs)
        if (run.Values.capacity() == size_t(JournalRowWrites) && free.size() < MaxFree) {
            // Clearing leaves the capacity, which is what makes the block worth keeping; a block
            // not taken here stays in its run and is freed with it.
            run.Values.clear();
            free.push_back(std::move(run.Values));
        }
}

void TOracleMirrorQueue::Keep(TMirrorBatch& writes, TJournalLane lane)
{
    journal.Append(NotKept(writes), lane);
    std::lock_guard guard(lock);
    if (ending && (finished || abandoned))
        journal.Close(); // held only while it writes, as after Finish
}

TOracleMirrorQueue::THandOver TOracleMirrorQueue::Add(std::vector<TMirrorBatch>& parts, TJournalLane lane)
{
    std::erase_if(parts, [](const TMirrorBatch& part) { return part.empty(); });
    if (parts.empty())
        return THandOver::Queued;
    // Kept runs come first in a part, so its last run shows whether anything is still to be kept.
    for (TMirrorBatch& part : parts)
        if (!IsKept(part.back()))
            Keep(part, lane);
    {
        std::lock_guard guard(lock);
        // Tested under the lock that the worker holds when it decides to end, so no part can enter
        // the list after its last look.
        if (ending) { // no worker takes it any more: the next start takes what the file kept
            for (const TMirrorBatch& part : parts) {
                std::vector<long long> memoryOnly;
                for (const TMirrorRun& run : part)
                    for (const TMirrorValue& w : run.Values)
                        if (w.Id < 0)
                            memoryOnly.push_back(w.Id);
                journal.Remove(std::move(memoryOnly)); // the caller tells of them
            }
            return THandOver::Ended;
        }
        for (TMirrorBatch& part : parts)
            waiting.push_back(std::move(part));
        parts.clear();
    }
    wake.notify_one();
    return THandOver::Queued;
}

void TOracleMirrorQueue::Drop(const std::vector<TMirrorBatch>& parts)
{
    std::vector<long long> shared, desk;
    for (const TMirrorBatch& part : parts)
        for (const TMirrorRun& run : part)
            for (const TMirrorValue& w : run.Values)
                (run.Lane == TJournalLane::Desk ? desk : shared).push_back(w.Id);
    journal.Remove(std::move(shared), TJournalLane::Shared);
    journal.Remove(std::move(desk), TJournalLane::Desk);
}

bool TOracleMirrorQueue::Idle() const
{
    std::lock_guard guard(lock);
    // Serve empties the list before it writes, so the list alone would look idle during a turn.
    return waiting.empty() && !writing;
}

bool TOracleMirrorQueue::Finish(std::chrono::milliseconds limit)
{
    std::unique_lock guard(lock);
    if (!worker.joinable())
        return finished;
    ending = true;
    wake.notify_one();
    const bool endedInTime = ended.wait_for(guard, limit, [this] { return finished; });
    if (!endedInTime)
        abandoned = true; // from now on it touches nothing, the journal included
    guard.unlock();
    if (endedInTime)
        worker.join();
    else
        worker.detach();
    return endedInTime;
}

void TOracleMirrorQueue::Serve()
{
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return ending || !waiting.empty(); });
        if (waiting.empty() || abandoned)
            break; // ending, and everything handed over is written or kept
        std::vector<TMirrorBatch> parts = std::move(waiting);
        waiting.clear();
        writing = true;
        guard.unlock();
        try {
            // Parts are joined in the order of their hand-over: parts of 2, 1 and 4 runs become
            // one batch of 7.
            TMirrorBatch writes = std::move(parts.front());
            for (size_t i = 1; i < parts.size(); ++i)
                writes.insert(writes.end(), std::make_move_iterator(parts[i].begin()),
                              std::make_move_iterator(parts[i].end()));
            parts.clear();
            {
                // The inner block ends the turn, and with it the last flush, before Give empties
                // the values that the turn refers to.
                TMirrorTurn turn(writes, journal, ending, abandoned);
                write(turn);
            }
            blocks.Give(writes);
        } catch (const std::exception& error) {
            // The failed batch is not put back into the list; the worker goes on with whatever was
            // handed over meanwhile.
            LogProgramLine(QStringLiteral("Central database export: %1; the values are written at the next start")
                               .arg(QString::fromUtf8(error.what())));
        }
        guard.lock();
        writing = false;
    }
    finished = true;
    ended.notify_all();
}
