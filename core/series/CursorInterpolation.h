#pragma once
// Interpolation shared by the cursors over values held in time order (a table, memory).

#include "core/series/SensorDataUnit.h"

#include <cstdint>

// The value at t on a cursor that has values: the value at t itself, or the straight line between
// the values around t; a gap of more than a day gives no value unless acrossDays.
double InterpolateBetweenNeighbours(TSensorData& cursor, double t, bool acrossDays, std::uint16_t& flags);
