#pragma once

// Axis-friendly value ranges and tick steps.

// x rounded down or up to the unit of the range min..max: a power of ten of the range's span, or
// half of it for spans whose leading digit is below 5 (and for an empty range, where x itself
// sets the decade).
double RoundToAxisStep(bool up, double x, double min, double max);

// Rounds min..max outward to axis steps: an empty range is widened first (by a quarter of the
// minimum span on each side, or by a tenth of its value, or to -0.5..0.5 around 0); a range
// narrower than minSpan (when above 0) is centred on the data and widened to it; both ends are
// kept within lower..upper; with 0 < marginPercent < 50 each end gets at least that much room
// beyond the data.
void RoundAxisRange(float& min, float& max, int marginPercent, float minSpan, float lower, float upper);

// The tick step for the span max - min: 1, 2 or 5 times a power of ten, so that an axis gets
// about five to twenty ticks. An empty range is widened to min .. min + 1 first.
float CalcAxisTickStep(float min, float max);
