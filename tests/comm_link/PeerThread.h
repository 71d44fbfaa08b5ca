#pragma once

// The thread a simulated peer runs its loop in, until it is stopped.

#include <poll.h>

#include <atomic>
#include <functional>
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
