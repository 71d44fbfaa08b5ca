#pragma once

// The day blocks the raw-data transfer builds: the running figures of a day's records (sum,
// valid count, extremes, time-weighted sum), the block header built from them, and the merge of
// a new day with the block already stored for its date. Times are tenths of a second after the
// day's start; extremes that no valid record set stay at 1e10 and -1e10.

#include "core/series/SensorDataStore.h"

#include <functional>
#include <vector>

constexpr float NoMinimum = 1e10f;
constexpr float NoMaximum = -1e10f;

// The logger's momentary extremes of a day (K14 to K17), times in tenths.
struct TMomentaryValues {
    float Min = NoMinimum;
    std::int32_t MinTime = 0;
    float Max = NoMaximum;
    std::int32_t MaxTime = 0;
    bool Valid = true;

    // Whether the logger gave all four.
    bool Complete() const { return Min != NoMinimum && MinTime != 0 && Max != NoMaximum && MaxTime != 0; }
};

// Running figures of a day's records.
class TDayFigures {
public:
    // A valid record (flags without 0x2000): sum, valid count and extremes (the first of equal
    // values wins).
    void AddValid(float value, std::int32_t time);
    // A valid record of a status sensor: sum and valid count only.
    void AddValidWithoutExtremes(float value);
    // Time-weighted sum: value times the time since the record before.
    void AddWeighted(float value, std::int64_t weight);

    int ValidCount() const { return validCount; }
    float Min() const { return min; }
    float Max() const { return max; }

    // The header of a block of count records. weightedMean: the second mean is the time-weighted
    // one (when the valid count is not 1). flags: the block flags the caller knows (aperiodic,
    // edited, error values); count against valid count and the momentary validity are added.
    TDayBlockHeader Header(double day, std::int32_t interval, std::int32_t count, bool weightedMean,
                           std::uint16_t flags, const TMomentaryValues& momentary) const;

private:
    double sum = 0;
    int validCount = 0;
    float min = NoMinimum;
    std::int32_t minTime = 0;
    float max = NoMaximum;
    std::int32_t maxTime = 0;
    double weightedSum = 0;
    std::int64_t weight = 0;
};

struct TStoredDay {
    TDayBlockHeader Header;
    std::vector<TValueRecord> Records;
};

enum class TMergeOutcome {
    Identical, // the stored block needs no change
    Merged,    // Result holds the merged block
    Mismatch,  // periodic blocks of another interval, count or kind: the day is not stored
};

struct TMergeResult {
    TMergeOutcome Outcome = TMergeOutcome::Identical;
    TStoredDay Result;
    std::vector<TValueRecord> Changed; // records that differ from the stored ones
};

// Merges a new day (header and records as the transfer built them) with the stored block of its
// date. Stored records with 0x4000 are kept unless mayOverwriteEdited allows replacing them; it is
// called only for a stored block with edited values that is neither identical to the new day nor
// of another interval, count or kind, so a user is asked only when the answer matters. A new
// record with 0x1000 never replaces a stored one without it. An aperiodic sensor merges by time,
// a periodic one record by record.
TMergeResult MergeWithStoredDay(const TStoredDay& stored, const TStoredDay& fresh, bool aperiodicSensor,
                                const std::function<bool()>& mayOverwriteEdited);

// Whether two headers agree in their first 58 bytes (everything but the momentary extremes).
bool SameDayFigures(const TDayBlockHeader& a, const TDayBlockHeader& b);
