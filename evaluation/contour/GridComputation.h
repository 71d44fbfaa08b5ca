#pragma once

// Computes a contour grid's rows in a worker thread. Each finished row goes to the row handler
// in the worker thread (the window hands it on to its own thread); the finished handler follows
// the last row, also after a cancel.

#include "evaluation/contour/ContourGrid.h"

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class TGridComputation {
public:
    using TRowHandler = std::function<void(int r, std::vector<float> values)>;
    using TFinishedHandler = std::function<void(bool cancelled)>;

    TGridComputation() = default;
    TGridComputation(const TGridComputation&) = delete;
    TGridComputation& operator=(const TGridComputation&) = delete;
    // Cancels and waits for a running computation.
    ~TGridComputation();

    // Rows 1..N in order; a computation still running is cancelled first.
    void Start(const TGridShape& shape, std::vector<TSamplePoint> points, int exponent, TRowHandler onRow,
               TFinishedHandler onFinished);
    void Cancel();
    // Waits for the worker to end.
    void Wait();

private:
    std::atomic<bool> cancelled{false};
    std::thread worker;
};
