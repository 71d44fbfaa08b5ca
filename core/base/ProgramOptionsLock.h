#pragma once

// The program options belong to the user-interface thread, which changes them (the options
// dialog saving). Code that may run in another thread (script pages, jobs, imports and exports
// they start) reads them through this lock, so it never copies a text the dialog is replacing.

#include "core/base/ProgramOptions.h"

#include <functional>

// The options as they stand, copied under the lock.
TProgramOptions ProgramOptionsCopy();

// Runs change on ProgramOptions with the lock held exclusively. User-interface thread; change
// must not wait on anything.
void ChangeProgramOptions(const std::function<void(TProgramOptions&)>& change);
