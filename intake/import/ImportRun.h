#pragma once

// The state of one import run, shared by the import engine and the reader of the file's line
// format: the sensor, the staging series the reader fills, the running time stamps and counts,
// and what must happen to the stored values afterwards (mirror rows, remote export).

#include "core/stations/StationRecords.h"
#include "intake/import/ImportProblems.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class TImportInfo;
class TStagingSeries;
struct TSharedFreeTextLines;

// A value the reader stored, kept for the writes that follow the store.
struct TImportedValue {
    double Time = 0;
    double Value = 0;
    std::uint16_t Flags = 0;
};

// Texts of lines that cannot be read as they stand (line number, the text read).
constexpr int TextDateUnreadable = 8100;
constexpr int TextTimeUnreadable = 8101;
constexpr int TextValueUnreadable = 8102;
constexpr int TextValueStoredAsMissing = 8103;
constexpr int TextLineUnreadable = 8104;
constexpr int TextTooFewFields = 8190;

struct TImportRun {
    TImportInfo* Definition = nullptr; // type 0 only
    TSharedFreeTextLines* SharedLines = nullptr; // type 0 only; may be none
    TSsParameter Params;
    QString Station; // 10 characters
    QString Sensor;  // 4 characters
    int Workspace = 0;
    TStagingSeries* Table = nullptr;
    std::int32_t Interval = 0; // storage interval in 0.1 s, 0 aperiodic

    double ValuesStart = 0; // values-only files: time of the first value and the step
    double ValuesStep = 0;
    bool MarkEdited = false;

    double T = 0;
    double PreviousTime = 0;
    double LastStoredTime = 0;
    double LastStoredValue = 0;
    std::uint16_t LastStoredFlags = 0;
    bool HaveGoodValue = false;
    double LastGoodValue = 0;
    int LinesRead = 0;
    int ValuesStored = 0;
    bool OffInterval = false;
    // A line the format cannot skip did not read (its problem is the last one): nothing is stored.
    bool ReadingFailed = false;
    bool PlausibilityPosted = false;

    // Keep every stored value for the mirror table and the remote export.
    bool KeepStored = false;
    std::vector<TImportedValue> Stored;
    // Lines that could not be read as they stand: "line n: reason", n counted in the whole file.
    TImportProblems Problems;
    // What the readers' line numbers (1 for their first line) lie after in the file.
    int LineNumberOffset = 0;

    // Progress of reading: percent and the time read last.
    std::function<void(int percent, double t)> Progress;

    // Adds a value with the common rules: time rounded to milliseconds, counted when the table
    // takes it, the interval check afterwards. True when stored.
    bool AddValue(std::uint16_t flags, double t, double value);
    // The interval check of the common rules; sets OffInterval.
    void CheckInterval(double t);
    // t lies on the sensor's storage grid (always true without an interval).
    bool OnGrid(double t) const;
    // Remembers a stored value.
    void NoteStored(std::uint16_t flags, double t, double value);
    void Problem(int textId, int lineNumber, const QString& text);
};
