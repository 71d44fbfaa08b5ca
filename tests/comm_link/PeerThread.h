#pragma once

// The thread a simulated peer runs its loop in, until it is stopped.

#include <poll.h>

#include <QByteArray>
#include <QList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

class TPeerThread {
public:
    ~TPeerThread() { Stop(); }
    void Start(std::function<void()> loop)
    {
        running = true;
        worker = std::thread(std::move(loop));
    }
    void Stop()
    {
        running = false;
        if (worker.joinable())
            worker.join();
    }
    bool Running() const { return running; }

private:
    std::thread worker;
    std::atomic<bool> running{false};
};

// A request is on its way to a running peer: written and not read yet, or read and not answered.
// The unread input is looked at first, since answering is set before the request is taken.
inline bool PeerAnswering(const TPeerThread& peer, int ptyMaster, const std::atomic<bool>& answering)
{
    if (!peer.Running())
        return false;
    pollfd p{ptyMaster, POLLIN, 0};
    return (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) || answering.load();
}

// What every simulated peer keeps: its loop's thread, whether it is answering, and what it
// received, in order. A peer's destructor calls Stop, so the loop ends before its members go.
class TNotingPeer {
public:
    virtual ~TNotingPeer() = default;
    void Start() { peer.Start([this] { Run(); }); }
    void Stop() { peer.Stop(); }
    QList<QByteArray> Received() const
    {
        std::lock_guard lock(mutex);
        return received;
    }

protected:
    virtual void Run() = 0;
    void Note(const QByteArray& what)
    {
        std::lock_guard lock(mutex);
        received << what;
    }
    void Forget()
    {
        std::lock_guard lock(mutex);
        received.clear();
    }

    TPeerThread peer;
    std::atomic<bool> answering{false};
    mutable std::mutex mutex; // guards received and what a peer keeps beside it
    QList<QByteArray> received;
};
