/*
 * Rows are computed one after another in a single worker thread, which looks at the cancel flag
 * before each row, so a cancel takes effect once the row in progress is done.
 */
#include "evaluation/contour/GridComputation.h"

TGridComputation::~TGridComputation()
{
    Cancel();
    Wait();
}

void TGridComputation::Start(const TGridShape& shape, std::vector<TSamplePoint> points, int exponent,
                             TRowHandler onRow, TFinishedHandler onFinished)
{
    Cancel();
    Wait();
    // Cleared only after the old worker has ended, which would otherwise carry on.
    cancelled = false;
    worker = std::thread([this, shape, points = std::move(points), exponent, onRow = std::move(onRow),
                          onFinished = std::move(onFinished)] {
        for (int r = 1; r <= shape.N && !cancelled; ++r)
            onRow(r, InverseDistanceRow(shape, r, points, exponent));
        onFinished(cancelled);
    });
}

void TGridComputation::Cancel()
{
    cancelled = true;
}

void TGridComputation::Wait()
{
    if (worker.joinable())
        worker.join();
}
