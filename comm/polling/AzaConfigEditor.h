#pragma once

// What the polling configuration dialog edits, without widgets: a new or loaded configuration of
// one workspace, its entries (dropped stations and sensors), the time texts of its schedule, and
// the save, which keeps the run state of the entries that stay.

#include "comm/polling/AzaConfig.h"

#include <functional>
#include <set>

class TAzaConfigEditor {
public:
    enum class TSaveResult { Saved, DuplicateName, NoFreeNumber };

    // A new configuration of the workspace with every default.
    void NewConfig(int workspace);
    // EDatabaseError when the configuration cannot be read.
    void LoadConfig(int number);
    // Adds an entry with the defaults and the lowest free index.
    void AddEntry(const QString& station, const QString& stationName, const QString& sensor,
                  const QString& sensorName);
    void RemoveEntry(int row);
    // Whether the configuration may be changed: a new one, or one whose job is not loaded
    // (jobLoaded answers for the number).
    bool Editable(const std::function<bool(int number)>& jobLoaded) const;
    // Checks the name (exactly), takes the first number without a table for a new configuration,
    // merges the stored run state of the entries loaded and writes the table; database errors
    // propagate, and a save that fails changes nothing.
    TSaveResult Save();

    TAZAObj& Config() { return config; }
    const TAZAObj& Config() const { return config; }

private:
    TAZAObj config;
    std::set<int> addedIndexes; // of the entries added since the configuration was loaded or saved
};

// The lowest index >= 0 that no entry uses.
template <class TEntry>
int LowestFreeIndex(const std::vector<TEntry>& entries)
{
    for (int index = 0;; ++index) {
        bool taken = false;
        for (const TEntry& e : entries)
            taken = taken || e.Index == index;
        if (!taken)
            return index;
    }
}

// "hh:mm" of an offset: hours above 23 or minutes of 60 or more give "00:00".
QString CheckedOffsetText(const QString& text);
// "hh:mm" of a fixed read time; empty (not set) for hours above 23 or minutes of 60 or more.
QString CheckedFixedTimeText(const QString& text);
// The text a fixed read time shows: "hh:mm", empty while it is not set.
QString FixedTimeText(int minutes);
// The name a new polling or alarm configuration starts with, the same in every language.
QString NewConfigName();
// Shown when a new polling or alarm configuration finds every number taken ("~": how many).
inline constexpr int AllConfigNumbersUsedText = 9260;
