#pragma once

// A window's work in a worker thread, so that a slow store or a frozen central database never
// holds the user-interface thread: the worker never touches widgets, it hands its steps (progress)
// to the window's thread, and the window goes on there once the work has ended. Steps still on
// their way when the worker is destroyed are dropped; its destruction waits for the work.

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

class TWindowWorker {
public:
    TWindowWorker() = default;
    ~TWindowWorker();
    TWindowWorker(const TWindowWorker&) = delete;
    TWindowWorker& operator=(const TWindowWorker&) = delete;

    // Runs work in the worker, then (in this thread) then.
    void Start(std::function<void()> work, std::function<void()> then);
    bool Running() const { return worker != nullptr; }
    // From the worker: runs step in this thread.
    void Post(std::function<void()> step);

private:
    QObject receiver; // in the window's thread
    std::unique_ptr<QThread> worker;
};
