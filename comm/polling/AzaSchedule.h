#pragma once

// When a polling configuration runs next: the standard and limit cycles with their offsets and
// the eight fixed read times of the day.

#include "comm/polling/AzaConfig.h"

// The next cycle time after x: cycles below a day fall on multiples of the cycle plus the offset
// (offset taken modulo the cycle); 604801-604807 mean weekly on weekday 1 (Sunday) to 7 at the
// offset; longer cycles run at the offset of today or of the day one cycle later.
TDateTime NextCycleTime(int cycleSeconds, int offsetMinutes, TDateTime x);

// Fills the configuration's next standard, limit and fixed times from now and returns the
// earliest one that counts (the limit cycle only while limit mode is on).
TDateTime ComputeAzaNextRun(TAZAObj& config, TDateTime now);
