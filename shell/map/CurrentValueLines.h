#pragma once

// A line of a station's current-values window: the sensor's newest value and time, coloured by
// its alarm level.

#include "core/stations/StationTree.h"

#include <QColor>
#include <QString>

// "---" without a newest value, else the scaled value with the sensor's decimals (at most 6),
// " [", the time "HH:NN" and "]  ".
QString CurrentValueText(const TSensor& sensor);

struct TLineColors {
    QColor Background;
    QColor Text;
};

// The alarm level's colour (white for level 0) with white text on a dark one, else black.
TLineColors CurrentValueColors(int alarmLevel);
