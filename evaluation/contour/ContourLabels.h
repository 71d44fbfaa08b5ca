#pragma once

// Where an isoline gets its level label: at the start of its longest run of segments that keep
// close to one axis direction, turned by that direction. Lines are read as rings.

#include <optional>
#include <vector>

struct TLabelPlace {
    float X = 0;
    float Y = 0;
    int Angle = 0; // 0, 90, 180 or 270 once snapped, else the run's first angle
};

// The direction of a segment in whole degrees, 0..89 or 271..359 (90 and 270 for vertical
// segments); a segment and its reverse give the same angle.
int SegmentAngle(float dx, float dy);

// The label place on a line of x and y (same length); none for fewer than 5 points or when no
// run of at least 5 similar segments exists.
std::optional<TLabelPlace> FindLabelPosition(const std::vector<float>& x, const std::vector<float>& y);
