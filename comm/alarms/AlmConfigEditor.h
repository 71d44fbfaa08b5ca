#pragma once

// What the alarm configuration dialog edits, without widgets: a new or loaded configuration,
// its entries (added by dropped sensors, one per station and sensor), and the save with its
// checks.

#include "comm/alarms/AlmConfig.h"


class TAlmConfigEditor {
public:
    enum class TSaveResult { Saved, DuplicateName, NoFreeNumber, NoRight };

    void NewConfig();
    // EDatabaseError when the configuration cannot be read.
    void LoadConfig(int number);
    // A loaded configuration may be saved only while its job is not loaded.
    bool MaySave() const;
    // Adds a sensor with the defaults; false when the station and sensor are listed already.
    bool AddEntry(int workspace, const QString& station, const QString& stationName, const QString& sensor,
                  const QString& sensorName);
    void RemoveEntry(int row);
    // Checks the right and the name, takes the first free number for a new configuration and
    // writes the table; database errors propagate.
    TSaveResult Save();

    TAlmObj& Config() { return config; }
    const TAlmObj& Config() const { return config; }

private:
    TAlmObj config;
};

// The list text of an entry: workspace, station and sensor numbers joined by " / ".
QString AlmEntryText(const TAlmEntry& entry);
