#pragma once

// What a logger read needs of the sensor it stores into. The read-mode digit: above 0 a logger
// read of its stored data asks for mean values ("M1"); the sensor record keeps it in its
// one-digit integer AuxInt3 (SS_1 column 148).

class QString;
struct TSsParameter;

int SensorReadModeDigit(const TSsParameter& p);
// The digit from the sensor's record in its station folder; 0 when the station number is not
// valid or the sensor is not there.
int LoadSensorReadMode(const QString& workspaceFolder, const QString& station, const QString& sensor, int workspace);
// Whether the sensor's record in its station folder keeps values at their own times; false when
// the station number is not valid or the sensor is not there.
bool LoadSensorAperiodic(const QString& workspaceFolder, const QString& station, const QString& sensor,
                         int workspace);
