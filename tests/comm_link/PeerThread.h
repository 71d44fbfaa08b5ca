#pragma once

// The thread a simulated peer runs its loop in, until it is stopped.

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
