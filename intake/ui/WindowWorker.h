#pragma once

// A window's work in a worker thread, so that a slow store or a frozen central database never
// holds the user-interface thread: the worker never touches widgets, it hands its steps (progress)
// to the window's thread, and the window goes on there once the work has ended. Steps still on
// their way when the worker is destroyed are dropped; its destruction waits for the work.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>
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
    // For the window's closeEvent: true (the close is to be ignored) while work runs, since the
    // work may be waiting for this thread to take a value and the window's end would wait for
    // the work; the window then closes once the work has ended and started no other.
    bool KeepOpenWhileRunning(QWidget* window);

private:
    QObject receiver; // in the window's thread
    std::unique_ptr<QThread> worker;
    QPointer<QWidget> closeWhenDone;
};
