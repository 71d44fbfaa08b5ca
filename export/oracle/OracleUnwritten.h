#pragma once

// The values a turn of the central-database worker could not write, listed in the alarm list
// with their sensor, period and count: one line per sensor and error, so one bad value is one
// line and a lost connection one line per sensor it left unwritten. Without an alarm list (the
// program starting or ending) the lines go to the program log.

#include "export/oracle/OracleMirrorJournal.h"

class TUnwrittenValues {
public:
    void Add(const TMirrorRun& run, const TMirrorValue& write, const QString& error);
    // Lists what was added and forgets it.
    void List();

private:
    struct TGroup {
        int Workspace = 0;
        QString Station;
        QString Sensor;
        QString Error;
        double From = 0;
        double To = 0;
        long long Count = 0;
    };
    std::vector<TGroup> groups; // in the order they first failed
};

// A line of the export in the alarm list (or, without one, the program log).
void ListExportLine(int workspace, const QString& station, const QString& sensor, const QString& message);
