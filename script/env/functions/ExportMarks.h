#pragma once

// The exported-until marks of export configurations: an automatic export (AUTOEXPO row named
// config, its table EXPO<INDEX>, the first 14 characters of EXTRA as yyyymmddhhnnss) or, for an
// older replicating export, the last of the sections 1..10 of the workspace's EXPO.INI whose
// CONFIG_NAME is config (its table REPLICATE_TEXT<nn>, column OK_UNTIL).

#include <QString>

// The mark of station/sensor, 0 when the configuration, the table or the row is missing.
double ReadExportedUntil(const QString& workspacePath, int workspace, const QString& config,
                         const QString& station, const QString& sensor);

// Sets the mark: with station and sensor that row's (the time, or 0 when the row is missing);
// otherwise every row of the station, of the sensor, or every row when neither is given (0).
double WriteExportedUntil(const QString& workspacePath, int workspace, const QString& config,
                          const QString& station, const QString& sensor, double time);
