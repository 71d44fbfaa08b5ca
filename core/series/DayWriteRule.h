#pragma once

// Whether the day writer writes a day of the table and keeps the stored block as the day's
// original data, from what the table and the store hold for that day.

#include <cstdint>
#include <optional>

// A stored day as the rule sees it.
struct TStoredDayBlock {
    bool Readable = false;     // its block header could be read
    bool Computed = false;     // the block was computed by a virtual sensor (bfComputed)
    bool OriginalKept = false; // the day already keeps an original block
    std::int64_t Length = 0;   // the block's length in bytes, 0 when unreadable
};

struct TDayWriteCase {
    bool Changed = false;                  // edited rows, or every day counts as changed
    std::optional<TStoredDayBlock> Stored; // none when the day has no index row
    std::int64_t NewLength = 0;            // length of the block the rows make
    bool Computed = false;                 // the rows were computed by a virtual sensor
    bool VirtualSensor = false;            // the store belongs to a virtual sensor
    bool NoOriginal = false;               // an overwritten day does not keep its old block
};

struct TDayWriteDecision {
    bool Write = false;
    bool KeepOriginal = false;
};

TDayWriteDecision DecideDayWrite(const TDayWriteCase& day);
