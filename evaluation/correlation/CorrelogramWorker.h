#pragma once

// A correlogram computed on a thread of its own, so that a long grid never holds the thread of the
// window that shows it. The result is handed to the receiver's thread; a new start, Cancel or the
// worker's end stops the running computation before its next lag.

#include "evaluation/correlation/CorrelationValues.h"

#include <functional>
#include <thread>

class QObject;

// What a correlogram is computed from (copies: the window may compute anew meanwhile).
struct TCorrelogramTask {
    TCorrelValues Values;
    TPairStatistics Stats;
    bool AutoCorrelation = true;
    int ValueType = cvSingle;
    double Start = 0;
    double Span = 0;
};

class TCorrelogramWorker {
public:
    // done runs on receiver's thread with each completed correlogram of the latest start.
    TCorrelogramWorker(QObject* receiver, std::function<void(const TCorrelogram&)> done);
    ~TCorrelogramWorker();
    TCorrelogramWorker(const TCorrelogramWorker&) = delete;
    TCorrelogramWorker& operator=(const TCorrelogramWorker&) = delete;

    void Start(TCorrelogramTask task);
    // Stops the running computation and waits for its thread; its result never arrives.
    void Cancel();
    // Started and neither done nor cancelled.
    bool Running() const { return running; }

private:
    QObject* receiver;
    std::function<void(const TCorrelogram&)> done;
    std::jthread thread;
    int job = 0; // the latest start; a result of an earlier one is dropped
    bool running = false;
};
