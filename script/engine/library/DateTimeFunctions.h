#pragma once

// The date and time library: the clock, conversions between date-times and texts (through the
// running script's formats), splitting and building dates and times, and the boundaries of days,
// months and years. Arguments outside their range are errors, never wrapped into other dates.
// Registers the family once, however often and from whichever threads it is called.
void RegisterDateTimeFunctions();
