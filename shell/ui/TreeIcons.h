#pragma once

#include <QIcon>

// The station tree's node pictures by image index: 0 workspace, 1 region, 2 station, 3 sensor.
QIcon TreeIcon(int imageIndex);
