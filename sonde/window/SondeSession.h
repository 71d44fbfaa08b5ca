#pragma once

// The sonde of one sonde window, kept on a worker thread of its own: the window queues steps, the
// worker runs one at a time and each answer is taken back in the window's thread before the next
// step starts, so a slow or silent sonde never blocks the window and an answer may read the
// sonde's records. Outside answers the window touches the records only while the session is idle.

#include "sonde/protocol/QuorvaneSonde.h"

#include <QPointer>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TSondeSession {
public:
    // receiver: where the answers and the sonde's progress reports (text, percent) arrive.
    TSondeSession(QObject* receiver, int port, const QString& speed,
                  std::function<void(const QString& text, int percent)> progress);
    // Ends the worker after its step; with EndWithLogout set the sonde is logged out first.
    ~TSondeSession();
    TSondeSession(const TSondeSession&) = delete;
    TSondeSession& operator=(const TSondeSession&) = delete;

    // True while a step runs or waits.
    bool Busy() const { return running || !queue.empty(); }
    // Queues work for the worker; done runs afterwards in the receiver's thread.
    void Run(std::function<void(TQuorvaneSonde&)> work, std::function<void()> done = {});
    // The sonde's records; only in an answer or while not busy.
    TQuorvaneSonde& Sonde() { return *sonde; }
    // Ends a running step's waits early (a closing window does not wait for a silent sonde).
    void Abort() { sonde->Link.Abort = true; }
    bool EndWithLogout = false;

private:
    struct TStep {
        std::function<void(TQuorvaneSonde&)> Work;
        std::function<void()> Done;
    };
    void Serve();
    void StartNext();

    std::deque<TStep> queue;  // user-interface thread only
    bool running = false;     // user-interface thread only
    QPointer<QObject> receiver;
    std::unique_ptr<TQuorvaneSonde> sonde;
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void(TQuorvaneSonde&)> pending;
    std::function<void()> answer;
    bool stopping = false;
    // Answers still queued when the session is gone find this expired.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::thread worker;
};
