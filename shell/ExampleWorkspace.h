#pragma once

// The small example a fresh program folder can start with: workspace 1 "Example network" in
// <program folder>/Workspaces/Example/ with two regions, three river gauges and a weather
// station, and ExampleSeriesDays days of 15-minute values for every sensor. It is built with the
// system's own table and series-store routines, so it is stored exactly as the program stores
// its own workspaces.

#include <QString>

constexpr int ExampleWorkspaceNumber = 1;
constexpr int ExampleSeriesDays = 60;
constexpr int ExampleStorageInterval = 9000;  // 15 minutes in 0.1 s

// Creates the example in programFolder unless the folder already has a workspace list
// (WS_DATEI.DB): then nothing is touched and the result is false. The values cover the
// ExampleSeriesDays days before endDay: from 00:15 of the first day to 00:00 of endDay.
//
// The workspace is built in a temporary folder beside its final place, moved there when complete,
// and only then entered into a new workspace list, so a run that fails leaves no list pointing at
// half a workspace. An existing Workspaces/Example folder (without a list) is never overwritten:
// that raises std::runtime_error, as do failures of the table engine and the series store.
// ProgramDir and workspace 1's path and name are set while it works and restored afterwards.
bool CreateExampleWorkspace(const QString& programFolder, double endDay);

// <programFolder>/Workspaces/Example/
QString ExampleWorkspaceFolder(const QString& programFolder);
