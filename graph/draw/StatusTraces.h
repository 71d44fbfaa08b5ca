#pragma once

// Status sensors store up to 16 on/off states per value, one per bit. Their graph shows one
// two-level trace per bit in a horizontal band of its own, and a status axis that names each
// band and its two levels.

#include <QColor>

class TGraphCanvas;
class TSensorData;
struct TSsParameter;

// A bit index above 15 selects all the sensor's bits.
constexpr int AllStatusBits = 100;

// The band of bit i of n in y0 .. y1 (lower and upper edge); rounded for the axis, truncated for
// the traces.
struct TStatusBand {
    int Lower;
    int Upper;
};
TStatusBand StatusBand(int y0, int y1, int bitCount, int bit, bool rounded);

// Traces of all bits or of one bit (over the whole rectangle), in logical units of the canvas's
// current mapping. A sensor with no bits draws nothing.
void PaintStatusTraces(TGraphCanvas& canvas, const QColor& color, TSensorData& cursor,
                       const TSsParameter& sensor, int bitIndex, double start, double end, int x0, int y0,
                       int x1, int y1);

// The status axis at axisX; labels on the side of labelX (which bounds the label column), right
// of the axis when rightSide is set. bandLower and bandUpper are the band of a single bit.
void PaintStatusAxis(const TSsParameter& sensor, TGraphCanvas& canvas, const QColor& color, int bitIndex,
                     bool rightSide, int bandLower, int bandUpper, int y0, int y1, int labelX, int axisX,
                     int tickLength);
