#pragma once

// The progress window of a virtual-sensor update as the computation sees it. The computation
// runs in a worker thread: an implementation hands every call on to the user-interface thread
// and keeps the cancel request in a flag that any thread may read.

#include <QString>

class IVSProgress {
public:
    virtual ~IVSProgress() = default;
    // The window's caption, when another operation than an update borrows the window.
    virtual void SetTitle(const QString& text) = 0;
    // What is being done ("Calculation in process", "Saving in process.").
    virtual void SetFunctionText(const QString& text) = 0;
    // The first and last day of the period in work.
    virtual void SetPeriod(double from, double to) = 0;
    // The bar (0 to 100) and the day in work.
    virtual void SetProgress(int percent, double day) = 0;
    // Set by Escape in the window.
    virtual bool CancelRequested() const = 0;
};
