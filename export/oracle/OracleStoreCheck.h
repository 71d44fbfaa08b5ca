#pragma once

// Which of the writes kept for the central database the sensor's own store holds, for writes
// kept just before their writer's store committed them when the process ended before they were
// marked stored: the store may hold them or may never have got them.

#include "export/oracle/OracleMirrorJournal.h"

#include <vector>

// For each of run's writes: a written value whose time the store of run's sensor in
// run.StoreFolder holds with the same value (as the central database takes it), or a deletion
// whose time it holds no value at. A store that cannot be read holds no value.
std::vector<bool> StoreHolds(const TMirrorRun& run);
