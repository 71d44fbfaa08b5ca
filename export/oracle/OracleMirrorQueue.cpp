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
    // A turn's ids ascend, and every id between two of them belongs to it.
    journal.Remove(Writes[done].Id, Writes[count - 1].Id);
    done = count;
}

TOracleMirrorQueue::TOracleMirrorQueue(const QString& journalPath, std::function<void(TMirrorTurn&)> write)
    : journal(journalPath), write(std::move(write)), waiting(journal.Kept()), worker([this] { Serve(); })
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

void TOracleMirrorQueue::Add(TMirrorBatch batch)
{
    if (batch.empty())
        return;
    journal.Append(batch);
    {
        std::lock_guard guard(lock);
        if (ending)
            return; // no worker takes it any more: the next start does
        waiting.insert(waiting.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    wake.notify_one();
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
    if (ended.wait_for(guard, limit, [this] { return finished; })) {
        guard.unlock();
        worker.join();
        return true;
    }
    abandoned = true;
    worker.detach();
    return false;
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
