#pragma once

// The sonde of one sonde window, kept on a worker thread of its own: the window hands it one step
// at a time and takes the answer back in its own thread, so a slow or silent sonde never blocks
// the window. The window touches the sonde's records only while no step runs.

#include "sonde/protocol/QuorvaneSonde.h"

#include <QPointer>
#include <QObject>
#include <condition_variable>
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

    // True from Run until its answer has been taken.
    bool Busy() const { return busy; }
    // Runs work on the worker; done runs afterwards in the receiver's thread. Refused while busy.
    bool Run(std::function<void(TQuorvaneSonde&)> work, std::function<void()> done = {});
    // The sonde's records; only while not busy.
    TQuorvaneSonde& Sonde() { return *sonde; }
    // Ends a running step's waits early (a closing window does not wait for a silent sonde).
    void Abort() { sonde->Link.Abort = true; }
    bool EndWithLogout = false;

private:
    void Serve();

    QPointer<QObject> receiver;
    std::unique_ptr<TQuorvaneSonde> sonde;
    bool busy = false;  // user-interface thread only
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void(TQuorvaneSonde&)> pending;
    std::function<void()> answer;
    bool stopping = false;
    // Answers still queued when the session is gone find this expired.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    std::thread worker;
};
