#include "comm/manual/LinkSession.h"

#include "comm/link/KomObj.h"
#include "core/base/MessageService.h"

#include <chrono>

namespace {
// How often an idle session looks at the link while collecting.
constexpr std::chrono::milliseconds CollectInterval{50};
}  // namespace

// The wake-up is given under the lock: once Serve has seen the session closed it returns and the
// session may go, so nothing may touch it after the lock is released.
void TLinkSession::Post(TTask task)
{
    const std::lock_guard lock(mutex);
    if (closed)
        return;
    tasks.push_back(std::move(task));
    wake.notify_one();
}

void TLinkSession::Close()
{
    const std::lock_guard lock(mutex);
    closed = true;
    wake.notify_one();
}

bool TLinkSession::Closed() const
{
    const std::lock_guard lock(mutex);
    return closed;
}

void TLinkSession::CollectReceived(bool on)
{
    const std::lock_guard lock(mutex);
    collect = on;
}

QByteArray TLinkSession::TakeReceived()
{
    const std::lock_guard lock(mutex);
    return std::exchange(received, {});
}

void TLinkSession::Serve(TKomObj& kom)
{
    std::unique_lock lock(mutex);
    for (;;) {
        if (!tasks.empty()) {
            TTask task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            // A failed task ends only itself: the window's later work, such as its end command, still runs.
            try {
                task(kom);
            } catch (const std::exception& e) {
                LogProgramLine(QStringLiteral("Manual communication: %1").arg(QString::fromUtf8(e.what())));
            }
            lock.lock();
            continue;
        }
        if (closed)
            return;
        if (collect) {
            lock.unlock();
            const QByteArray text = kom.ReadText();
            lock.lock();
            received += text;
            wake.wait_for(lock, CollectInterval, [this] { return closed || !tasks.empty(); });
        } else {
            wake.wait(lock, [this] { return closed || collect || !tasks.empty(); });
        }
    }
}
