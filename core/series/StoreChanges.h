#pragma once

// Committed changes of a sensor's store, told to the windows that show it: every writer (import,
// raw transfer, editor, recompute, day deletion) calls NotifyStoreChanged once its index rows are
// committed, from any thread. The graph window service (IGraphWindowService::SensorSeriesChanged)
// hears each changed store once in the user-interface thread's next turn, however many commits
// came before, so a window never reloads in the middle of its own work.

#include <QString>

// dataFile: the store's data file (DataFilePath).
void NotifyStoreChanged(const QString& dataFile);
