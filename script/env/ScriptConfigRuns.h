#pragma once

// Runs a stored script run configuration: every script of its list, compiled once and executed
// once or once per sensor, station or workspace row as its mode says, each execution with the
// variables of its sensors and the run's time range, and its result written to the script's
// output file. Runs in the caller's thread.
//
// A run by a job shows nothing: its messages go to the log ScriptLog<job index>.txt in the
// program data folder. A direct run shows its messages in one box at the end.

#include "core/base/DateHelpers.h"

#include <QString>

struct TScriptConfigRun {
    int Workspace = 0;
    int ConfigIndex = 0;
    int JobIndex = -1;  // -1: run directly by the user
    QString JobName;
    TDateTime Start = 0;
    TDateTime End = 0;
    int TimeoutSeconds = 150;
};

// False when a table could not be opened or any script was missing, did not compile, or ended
// with an error or its time-out. A configuration that does not exist runs nothing and is true.
bool RunScriptConfiguration(const TScriptConfigRun& run);
// The same; a failed run says in failure why, in one line: the first failed script's file and
// message, or the table that could not be read (a script job's status text).
bool RunScriptConfiguration(const TScriptConfigRun& run, QString& failure);

// text with "#Y", "#M", "#D", "#H" (the end's year, month, day, hour and minute) and "#N", "#S"
// (station and sensor) replaced, in that order.
QString ExpandOutputFileName(const QString& text, TDateTime end, const QString& station, const QString& sensor);

// The path of the run log: the job's index when there is a job, else the configuration's.
QString ScriptConfigLogPath(int jobIndex, int configIndex);
