#include "export/oracle/OracleMirrorQueue.h"

#include "core/base/MessageService.h"

#include <algorithm>
#include <exception>

TMirrorTurn::TMirrorTurn(const TMirrorBatch& writes, TOracleMirrorJournal& journal,
                         const std::atomic<bool>& ending, const std::atomic<bool>& abandoned)
    : Writes(writes), journal(journal), ending(ending), abandoned(abandoned)
{
}

TMirrorTurn::~TMirrorTurn()
{
    Flush();
}

void TMirrorTurn::Done(size_t index)
{
    done.push_back(Writes[index].Id);
    if (done.size() >= MirrorDonePart)
        Flush();
}

void TMirrorTurn::Flush()
{
    if (abandoned || done.empty())
        return;
    journal.Remove(std::exchange(done, {}));
}

TOracleMirrorQueue::TOracleMirrorQueue(const QString& journalPath, std::function<void(TMirrorTurn&)> write)
    : journal(journalPath), write(std::move(write)), waiting(journal.TakeKept()), worker([this] { Serve(); })
{
}

TOracleMirrorQueue::~TOracleMirrorQueue()
{
    if (!worker.joinable())
        return;
    {
        std::lock_guard guard(lock);
        ending = true;
    }
    wake.notify_one();
    worker.join();
}

namespace {

// The writes after the last one kept.
std::span<TMirrorWrite> NotKept(TMirrorBatch& writes)
{
    const auto lastKept =
        std::find_if(writes.rbegin(), writes.rend(), [](const TMirrorWrite& w) { return w.Id != 0; });
    return {lastKept.base(), writes.end()};
}

} // namespace

void TOracleMirrorQueue::Keep(TMirrorBatch& writes)
{
    std::lock_guard guard(lock);
    KeepLocked(writes);
}

void TOracleMirrorQueue::KeepLocked(TMirrorBatch& writes)
{
    journal.Append(NotKept(writes));
    if (ending && (finished || abandoned))
        journal.Close(); // held only while it writes, as after Finish
}

TOracleMirrorQueue::THandOver TOracleMirrorQueue::Add(TMirrorBatch& batch)
{
    if (batch.empty())
        return THandOver::Queued;
    {
        // Writers of several threads: the journal keeps them in the order the worker gets them.
        std::lock_guard guard(lock);
        KeepLocked(batch);
        if (ending) { // no worker takes it any more: the next start takes what the file kept
            std::vector<long long> memoryOnly;
            for (const TMirrorWrite& w : batch)
                if (w.Id < 0)
                    memoryOnly.push_back(w.Id);
            journal.Remove(std::move(memoryOnly)); // the caller tells of them
            return THandOver::Ended;
        }
        waiting.insert(waiting.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        batch.clear();
    }
    wake.notify_one();
    return THandOver::Queued;
}

bool TOracleMirrorQueue::Idle() const
{
    std::lock_guard guard(lock);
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
        const TMirrorBatch writes = std::move(waiting);
        waiting.clear();
        writing = true;
        guard.unlock();
        try {
            TMirrorTurn turn(writes, journal, ending, abandoned);
            write(turn);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Central database export: %1; the values are written at the next start")
                               .arg(QString::fromUtf8(error.what())));
        }
        guard.lock();
        writing = false;
    }
    finished = true;
    ended.notify_all();
}
