#pragma once

// The program options belong to the user-interface thread, which changes them (the options
// dialog saving, the windows that keep a setting) through ChangeProgramOptions. Code that may run
// in another thread (script pages, jobs, workers, the imports and exports they start) reads them
// through CurrentProgramOptions: a copy taken under the lock, so it never reads a text the
// user-interface thread is replacing.

#include "core/base/ProgramOptions.h"

#include <functional>

// Runs change on ProgramOptions with the lock held exclusively. User-interface thread; change
// must not wait on anything.
void ChangeProgramOptions(const std::function<void(TProgramOptions&)>& change);

// The options the calling thread reads. The user-interface thread reads ProgramOptions itself;
// another thread reads its own copy: the one its current operation took (TOperationOptions), or
// else one taken under the lock and renewed when the options have been changed since.
const TProgramOptions& CurrentProgramOptions();

// Fixes the calling thread's copy for one operation (an export, an import, a script run, a job's
// work) while it lives, so the operation reads one whole state of the options from start to end.
// Nested ones keep the outermost copy. Does nothing in the user-interface thread.
class TOperationOptions {
public:
    TOperationOptions();
    ~TOperationOptions();
    TOperationOptions(const TOperationOptions&) = delete;
    TOperationOptions& operator=(const TOperationOptions&) = delete;

private:
    bool fixed = false;
};
