/*
 * Computes the figures of a day's records and merges a newly transferred day into the block stored
 * for its date. MergeWithStoredDay compares the headers, picks stored or new records one by one
 * and hands them to a TMergedDay, whose Finish builds the merged header from its TDayFigures.
 * Records must reach Take in time order, because the time weights are differences between
 * neighbouring times. Nothing is written to disk here: the caller gets the outcome, the merged day
 * and the changed records.
 */
#include "intake/raw/RawDayBlock.h"

#include "core/base/Real48.h"

#include <cstring>

namespace {

constexpr int ComparedHeaderBytes = 58;

bool SameRecord(const TValueRecord& a, const TValueRecord& b)
{
    return a.Flags == b.Flags && a.Value == b.Value && a.Time == b.Time;
}

// Collects the merged records and their figures.
class TMergedDay {
public:
    explicit TMergedDay(bool aperiodicSensor) : aperiodicSensor(aperiodicSensor) {}

    // A record with vfNotForStatistics stays in the block but breaks the chain of time weights, so
    // the next valid record adds no weight. Valid records at 600 and 1200, a flagged one at 1800
    // and a valid one at 2400 give the weights 600, 600 and none; a valid record after that weighs
    // from 2400 on.
    void Take(const TValueRecord& r)
    {
        records.push_back(r);
        if (r.Flags & vfChanged)
            edited = true;
        if (r.Flags & vfNoValue)
            errorValues = true;
        if (r.Flags & vfNotForStatistics) {
            previousSet = false;
            return;
        }
        figures.AddValid(r.Value, r.Time);
        if (previousSet)
            figures.AddWeighted(r.Value, std::int64_t(r.Time) - previousTime);
        previousSet = true;
        previousTime = r.Time;
    }

    // The momentary extremes come from the new day when it has valid ones, else from the stored
    // day. The flags are built anew from the merged records, so the edited mark goes away once no
    // edited record is left.
    TStoredDay Finish(const TStoredDay& stored, const TStoredDay& fresh, bool storedTaken) const
    {
        const TDayBlockHeader& sh = stored.Header;
        TMomentaryValues momentary;
        const bool freshValid = !(fresh.Header.Flags & bfMomentaryInvalid);
        const TDayBlockHeader& source = freshValid ? fresh.Header : sh;
        momentary = {source.MomMin, source.MomMinTime, source.MomMax, source.MomMaxTime,
                     freshValid || !(sh.Flags & bfMomentaryInvalid)};
        std::uint16_t flags = aperiodicSensor ? bfAperiodic : 0;
        if (edited)
            flags |= bfEdited;
        if (errorValues)
            flags |= bfErrorValues | bfIncomplete;
        // Momentary extremes must enclose the record values, which a kept stored record can break:
        // with a momentary maximum of 25 and a stored value of 30 taken over, 25 < 30 makes the
        // set invalid.
        if (storedTaken && momentary.Valid)
            momentary.Valid = momentary.Min != NoMinimum && momentary.Max != NoMaximum &&
                              !(momentary.Min > figures.Min()) && !(momentary.Max < figures.Max()) &&
                              !(momentary.Min > momentary.Max);
        TStoredDay merged;
        merged.Header = figures.Header(sh.BaseDate, aperiodicSensor ? 0 : sh.Interval,
                                       std::int32_t(records.size()), aperiodicSensor, flags, momentary);
        merged.Records = records;
        return merged;
    }

private:
    bool aperiodicSensor;
    std::vector<TValueRecord> records;
    TDayFigures figures;
    bool edited = false;
    bool errorValues = false;
    bool previousSet = true; // the first record weighs the time since midnight
    std::int32_t previousTime = 0;
};

bool KeepStored(const TValueRecord& stored, bool overwriteEdited)
{
    return (stored.Flags & vfChanged) && !overwriteEdited;
}

} // namespace

void TDayFigures::AddValid(float value, std::int32_t time)
{
    AddValidWithoutExtremes(value);
    if (value > max) {
        max = value;
        maxTime = time;
    }
    if (value < min) {
        min = value;
        minTime = time;
    }
}

void TDayFigures::AddValidWithoutExtremes(float value)
{
    // Rounded after every addition, so the sum depends on the order of the records. Rounding once
    // at the end could change the last bits, and SameDayFigures compares encoded bytes.
    sum = RoundToReal48(static_cast<long double>(sum) + value);
    ++validCount;
}

void TDayFigures::AddWeighted(float value, std::int64_t w)
{
    weightedSum = RoundToReal48(static_cast<long double>(weightedSum) + static_cast<long double>(value) * w);
    weight += w;
}

TDayBlockHeader TDayFigures::Header(double day, std::int32_t interval, std::int32_t count, bool weightedMean,
                                    std::uint16_t flags, const TMomentaryValues& momentary) const
{
    TDayBlockHeader h;
    h.Length = DayBlockHeaderSize + ValueRecordSize * count;
    h.BaseDate = day;
    h.Interval = interval;
    h.Count = count;
    h.ValidCount = validCount;
    h.Mean = validCount > 0 ? float(sum / validCount) : 0.0f;
    // A value of 10 weighing 600 and one of 20 weighing 1800 give 42000 / 2400 = 17.5, against a
    // plain mean of 15. A single valid record at time 0 has weight 0 and would yield 0 here, so
    // one record takes the plain mean.
    if (weightedMean && validCount != 1)
        h.WeightedMean = weight != 0 ? float(weightedSum / double(weight)) : 0.0f;
    else
        h.WeightedMean = h.Mean;
    h.Sum = sum;
    h.Min = min;
    h.MinTime = minTime;
    h.Max = max;
    h.MaxTime = maxTime;
    h.MomMin = momentary.Min;
    h.MomMinTime = momentary.MinTime;
    h.MomMax = momentary.Max;
    h.MomMaxTime = momentary.MaxTime;
    h.Flags = flags;
    if (count != validCount)
        h.Flags |= bfIncomplete;
    if (!momentary.Valid)
        h.Flags |= bfMomentaryInvalid;
    return h;
}

bool SameDayFigures(const TDayBlockHeader& a, const TDayBlockHeader& b)
{
    unsigned char x[DayBlockHeaderSize], y[DayBlockHeaderSize];
    EncodeDayBlockHeader(a, x);
    EncodeDayBlockHeader(b, y);
    return std::memcmp(x, y, ComparedHeaderBytes) == 0;
}

TMergeResult MergeWithStoredDay(const TStoredDay& stored, const TStoredDay& fresh, bool aperiodicSensor,
                                const std::function<bool()>& mayOverwriteEdited)
{
    TMergeResult result;
    if (SameDayFigures(stored.Header, fresh.Header))
        return result;
    const TDayBlockHeader& sh = stored.Header;
    const TDayBlockHeader& fh = fresh.Header;
    // Past this test both record lists of a periodic sensor have the same length, which the loop
    // below relies on when it indexes s and n with one i.
    if (!aperiodicSensor &&
        ((sh.Flags & bfAperiodic) != (fh.Flags & bfAperiodic) || sh.Interval != fh.Interval ||
         sh.Count != fh.Count || stored.Records.size() != fresh.Records.size())) {
        result.Outcome = TMergeOutcome::Mismatch;
        return result;
    }
    const bool overwriteEdited = (sh.Flags & bfEdited) && mayOverwriteEdited && mayOverwriteEdited();

    TMergedDay merged(aperiodicSensor);
    bool storedTaken = false;
    const auto& s = stored.Records;
    const auto& n = fresh.Records;
    if (!aperiodicSensor) {
        for (size_t i = 0; i < n.size(); ++i) {
            // Must stay a reference: storedTaken is found by comparing addresses, which a copy
            // would never match. The stored record wins when it is edited and protected, or when
            // it has a value and the new one has none.
            const TValueRecord& take =
                KeepStored(s[i], overwriteEdited) || ((n[i].Flags & vfNoValue) && !(s[i].Flags & vfNoValue))
                    ? s[i]
                    : n[i];
            if (!SameRecord(take, s[i]))
                result.Changed.push_back(take);
            storedTaken = storedTaken || &take == &s[i];
            merged.Take(take);
        }
    } else {
        size_t i = 0, j = 0; // new, stored
        // Walks both lists by time, so both must be in ascending order. Stored times 100 and 300
        // with new times 200 and 300 give 100 stored, 200 new and one record for 300, chosen by
        // the rules below.
        while (i < n.size() || j < s.size()) {
            if (i == n.size() || (j < s.size() && s[j].Time < n[i].Time)) {
                merged.Take(s[j++]);
                storedTaken = true;
            } else if (j == s.size() || n[i].Time < s[j].Time) {
                result.Changed.push_back(n[i]);
                merged.Take(n[i++]);
            } else {
                const bool keepEdited = KeepStored(s[j], overwriteEdited);
                const bool keepValue = (n[i].Flags & vfNoValue) && !(s[j].Flags & vfNoValue);
                if (keepEdited || keepValue) {
                    if (keepEdited && !keepValue && !(n[i].Flags & vfNoValue) && !(s[j].Flags & vfNoValue) &&
                        !SameRecord(n[i], s[j]))
                        result.Changed.push_back(s[j]);
                    merged.Take(s[j]);
                    storedTaken = true;
                } else {
                    if (!SameRecord(n[i], s[j]))
                        result.Changed.push_back(n[i]);
                    merged.Take(n[i]);
                }
                ++i;
                ++j;
            }
        }
    }
    result.Result = merged.Finish(stored, fresh, storedTaken);
    unsigned char a[DayBlockHeaderSize], b[DayBlockHeaderSize];
    EncodeDayBlockHeader(result.Result.Header, a);
    EncodeDayBlockHeader(stored.Header, b);
    // The whole header counts this time, momentary extremes included. A new day with nothing but
    // vfNoValue records over stored values leaves the records as they were and can still end as
    // Identical. The size test must come first, as std::equal reads s.size() merged records.
    const bool sameRecords = result.Result.Records.size() == s.size() &&
                             std::equal(s.begin(), s.end(), result.Result.Records.begin(), SameRecord);
    result.Outcome = sameRecords && std::memcmp(a, b, DayBlockHeaderSize) == 0 ? TMergeOutcome::Identical
                                                                               : TMergeOutcome::Merged;
    return result;
}
