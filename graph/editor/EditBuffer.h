#pragma once

// The graph editor's edit buffer: the whole days of the shown range copied from the sensor's
// series into its temporary table, where every operation works until apply writes them back.

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

class TSensorData;
class TTmpSensorData;

// Values are flagged 0x8000 once an operation changed them in the buffer.
constexpr std::uint16_t EditChangedFlag = 0x8000;

// Switches the display chain of a cursor off for one scope, so stored values pass unchanged.
class TStoredValuesScope {
public:
    explicit TStoredValuesScope(TSensorData& data);
    ~TStoredValuesScope();
    TStoredValuesScope(const TStoredValuesScope&) = delete;
    TStoredValuesScope& operator=(const TStoredValuesScope&) = delete;

    bool Transform() const { return transform; }
    bool Reference() const { return reference; }

private:
    TSensorData& data;
    bool transform;
    bool reference;
};

// The copied range: from midnight of the shown start to the shown end when that is a midnight,
// else to the following midnight. The buffer holds Start < time <= End, as a stored day does.
struct TEditRange {
    double Start = 0;
    double End = 0;
};
TEditRange EditRangeOf(double startTime, double endTime);

struct TEditCopyResult {
    bool Cancelled = false;
    bool DuplicatesFound = false; // values not later than the one before were dropped
    QString Error;                // why a copy failed (by the job or the caller); empty otherwise
};
// Called once per storage day as its first value is copied, with the percent of the range done
// and the day.
using TEditCopyProgress = std::function<void(int percent, double day)>;

// Appends the stored values of source within range to buffer (its flags, value and time), with
// the display chain of source switched off for the copy and restored afterwards; buffer gets the
// chain's factor, offset and switches so that it shows what source shows. cancel, when given, is
// read once per storage day, before its first value: once set, the copy stops there (Cancelled),
// so the buffer holds whole days only. It may run in a worker thread when nothing else uses
// source and buffer meanwhile. Errors of the store and the table propagate, the buffer's rows of
// this copy rolled back.
TEditCopyResult CopyIntoEditBuffer(TSensorData& source, TTmpSensorData& buffer, const TEditRange& range,
                                   const TEditCopyProgress& progress = {},
                                   const std::atomic<bool>* cancel = nullptr);
