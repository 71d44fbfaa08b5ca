#pragma once

// The pool window as the unattended conversions show it: after a polling job that is not hidden,
// and after a manual read with immediate conversion. The window converts the rows of the run's
// mark in a worker thread while it shows them; registered by the pool window's library. Without
// it, callers convert without a window.

#include "core/base/ServiceRegistry.h"

#include <functional>

enum class TRawRunRows { Job, ManualRead };

class IRawConversionWindow {
public:
    virtual ~IRawConversionWindow() = default;
    // Opens the workspace's pool window for the run; done runs in the user-interface thread once
    // it has ended and the window is closed.
    virtual void ConvertInWindow(int workspace, TRawRunRows rows, std::function<void()> done) = 0;
    // A window's run is under way.
    virtual bool Busy() const = 0;
    // The program closes: running windows end after their current file. Does not wait.
    virtual void Stop() = 0;
};
using TRawConversionWindowService = TService<IRawConversionWindow>;
