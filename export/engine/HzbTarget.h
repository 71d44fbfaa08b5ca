#pragma once

// Where the HZB data-exchange file of a sensor goes: the workspace's HZB configuration table
// HZBMSGBC (a dBase table kept by an outside configuration program).

#include <QString>

// key: station number followed by sensor number (14 characters). False, with a message, when the
// table is missing or cannot be read and when it has no row for the sensor.
bool GetHzbTarget(const QString& workspacePath, const QString& key, QString& folder, QString& extension);
