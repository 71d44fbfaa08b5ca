#include "export/oracle/OracleMirrorQueue.h"

#include "core/base/MessageService.h"

#include <exception>

TMirrorTurn::TMirrorTurn(const TMirrorBatch& writes, TOracleMirrorJournal& journal,
                         const std::atomic<bool>& ending, const std::atomic<bool>& abandoned)
    : Writes(writes), journal(journal), ending(ending), abandoned(abandoned)
{
}

void TMirrorTurn::Done(size_t count)
{
    count = std::min(count, Writes.size());
    if (abandoned || count <= done)
        return;
    std::vector<long long> ids;
    ids.reserve(count - done);
    for (size_t i = done; i < count; ++i)
        ids.push_back(Writes[i].Id);
    journal.Remove(std::move(ids));
    done = count;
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

TOracleMirrorQueue::THandOver TOracleMirrorQueue::Add(TMirrorBatch& batch)
{
    if (batch.empty())
        return THandOver::Queued;
    {
        // Writers of several threads: the journal keeps them in the order the worker gets them.
        std::lock_guard guard(lock);
        const bool inFile = journal.Append(batch);
        if (ending) { // no worker takes it any more: the next start does
            if (finished || abandoned)
                journal.Close(); // held only while it writes, as after Finish
            return inFile ? THandOver::Kept : THandOver::Unkept;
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
