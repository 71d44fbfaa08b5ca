#include "export/oracle/OracleMirrorQueue.h"

#include "core/base/MessageService.h"

#include <exception>

TOracleMirrorQueue::TOracleMirrorQueue(std::function<void(const TMirrorBatch&)> write)
    : write(std::move(write)), worker([this] { Serve(); })
{
}

TOracleMirrorQueue::~TOracleMirrorQueue()
{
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
    {
        std::lock_guard guard(lock);
        waiting.insert(waiting.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
    }
    wake.notify_one();
}

bool TOracleMirrorQueue::Idle() const
{
    std::lock_guard guard(lock);
    return waiting.empty() && !writing;
}

void TOracleMirrorQueue::Serve()
{
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return ending || !waiting.empty(); });
        if (waiting.empty())
            return; // ending, and everything handed over is written
        const TMirrorBatch turn = std::move(waiting);
        waiting.clear();
        writing = true;
        guard.unlock();
        try {
            write(turn);
        } catch (const std::exception& error) {
            LogProgramLine(QStringLiteral("Central database export: %1").arg(QString::fromUtf8(error.what())));
        }
        guard.lock();
        writing = false;
    }
}
