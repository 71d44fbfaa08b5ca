#pragma once

// "Evaluate" on a sensor, the main window's side of it: the tree's double click and popup and a
// click on a sensor's map symbol open its graph through the graph window service.

#include "core/base/Services.h"

#include <QString>

// The first of the sensor's station table, day index and data file that is missing from its
// station folder, as a full path; empty when all three are there.
QString MissingSensorFile(int workspace, const QString& station, const QString& sensor);

// Checks the sensor's files (text 145 names a missing one), brings a virtual sensor up to date
// unless request.Direct, and opens the graph (with request.Shift added to the newest graph
// window of the workspace). False when nothing opened.
bool EvaluateSensor(const TShellWindowRequest& request);

// Registers EvaluateSensor as the opener of TShellWindow::EvaluateSensor (at start-up).
void RegisterSensorEvaluation();
