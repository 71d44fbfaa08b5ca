/*
 * Draws the on/off states packed as bits into a sensor's values, and the axis that names them.
 * PaintStatusTraces runs the cursor over the time span once per bit, and Trace turns each pass
 * into a two-level line inside a band. PaintStatusAxis sizes one font for the names shown and
 * labels the same bands. StatusBand supplies the geometry for both, so a change to it moves traces
 * and labels together. The passes share one cursor, which is why Trace starts by locating the
 * start time again.
 */
#include "graph/draw/StatusTraces.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphText.h"

#include <algorithm>
#include <cmath>

namespace {

// The clamp keeps every loop over the bits, and the index bit + 1 into StatusChannels, within
// MaxStatusChannels whatever count is stored.
int BitCount(const TSsParameter& sensor)
{
    return std::clamp(sensor.StatusChannelCount, 0, MaxStatusChannels);
}

bool Usable(std::uint16_t flags)
{
    return (flags & (vfNoValue | vfNotForStatistics)) == 0;
}

// The states arrive as a float; a float holds whole numbers up to 24 bits exactly, so 16 state
// bits survive the conversion. Value 5 has bits 0 and 2 set.
bool BitSet(float value, int bit)
{
    return (static_cast<long long>(std::trunc(value)) & (1LL << bit)) != 0;
}

class TTracePainter {
public:
    TTracePainter(TGraphCanvas& canvas, const QColor& color, double start, double end, int x0, int x1)
        : canvas(canvas), color(color), start(start), end(end), x0(x0), x1(x1)
    {
    }

    // Maps a time linearly from start .. end to x0 .. x1: with 10 .. 12 on 0 .. 6000, time 11
    // gives 3000. The limit to 16 bits keeps times far outside the span from overflowing the int.
    int X(double t) const
    {
        if (t == 0 || end == start)
            return 0;
        return int(std::clamp(std::trunc((t - start) * (x1 - x0) / (end - start) + x0), -32768.0, 32767.0));
    }

    // A dotted vertical line at x across the band; the pen position comes back after it.
    void BandMark(int x, TStatusBand band)
    {
        // Trace continues its line with LineTo from the pen position, so the mark has to put it
        // back.
        const QPoint position = canvas.PenPosition();
        canvas.SetPen({color, 1, TPenStyle::Dot, TPenMode::Copy});
        canvas.Line(x, band.Lower, x, band.Upper);
        canvas.SetSolidPen(color);
        canvas.MoveTo(position.x(), position.y());
    }

    // Draws one bit's line from the value before the start up to the first value at or after the
    // end. A run of unusable values is bridged by a dotted line, with a dotted mark at the usable
    // value on either side of it.
    void Trace(TSensorData& cursor, int bit, TStatusBand band, bool breakLongGaps)
    {
        const bool found = cursor.Locate(start);
        if (cursor.AtEnd)
            return;
        if (!found && cursor.CurTime > cursor.FirstTime) {
            // The level in force at the start comes from the value before it, when recent.
            cursor.MoveBy(-1);
            // A predecessor more than an hour older than the start is not used, and the line
            // begins at the first value inside the span.
            if (cursor.CurTime < start - 1.0 / 24)
                cursor.MoveBy(1);
        }
        // While penUp is set the next usable value only moves the pen, so neither a line nor a gap
        // mark is drawn before the trace has begun.
        bool penUp = true;
        bool previousUsable = true;
        int previousX = x0;
        int previousY = band.Lower;
        while (!cursor.AtEnd && TimeNotAfter(cursor.CurTime, cursor.LastTime)) {
            // The time is kept because the cursor has already moved on when the end and the gap to
            // the next value are tested.
            const double time = cursor.CurTime;
            const int x = X(time);
            const int y = BitSet(cursor.CurValue, bit) ? band.Upper : band.Lower;
            const bool usable = Usable(cursor.CurFlags);
            if (usable) {
                if (penUp) {
                    canvas.MoveTo(x, y);
                } else if (previousUsable) {
                    // The level changes at the previous value's time.
                    if (y != previousY)
                        canvas.LineTo(previousX, y);
                    canvas.LineTo(x, y);
                } else {
                    // The pen still stands at the last usable point, so the dotted line runs from
                    // there to this value, slanted if the level differs.
                    BandMark(x, band);
                    canvas.SetPen({color, 1, TPenStyle::Dot, TPenMode::Copy});
                    canvas.LineTo(x, y);
                    canvas.SetSolidPen(color);
                }
                penUp = false;
                previousX = x;
                previousY = y;
            } else if (previousUsable && !penUp) {
                // Only the first unusable value after a usable one gets here, which gives one mark
                // per gap, at the last usable value.
                BandMark(previousX, band);
            }
            previousUsable = usable;
            cursor.MoveBy(1);
            // The first value at or after the end is the last one drawn.
            if (TimeNotBefore(time, end))
                break;
            // A whole calendar day must be missing to break the line: from day 10 to day 12 it
            // breaks, from day 10 to day 11 it does not, however many hours lie between.
            if (breakLongGaps && !cursor.AtEnd && DayOfTimeStamp(cursor.CurTime) > DayOfTimeStamp(time) + 1)
                penUp = true;
        }
    }

private:
    TGraphCanvas& canvas;
    QColor color;
    double start, end;
    int x0, x1;
};

// Divides the band height into a first font height. Few bits make tall bands, which need a larger
// divisor; from 13 bits on the caller takes half the band instead.
double FontDivisor(int bitCount)
{
    if (bitCount >= 9)
        return 2.3;
    if (bitCount >= 7)
        return 2.8;
    if (bitCount >= 5)
        return 3.0;
    if (bitCount == 4)
        return 3.2;
    if (bitCount == 3)
        return 4.0;
    return 4.8;
}

// The result is in the units of the given font height, so it has to be measured again for each
// height tried. Channel entries are counted from 1, bits from 0.
int WidestName(TGraphCanvas& canvas, const TSsParameter& sensor, int firstBit, int lastBit, int height)
{
    int widest = 0;
    for (int bit = firstBit; bit <= lastBit; ++bit) {
        const QString name = sensor.StatusChannels[bit + 1].ChannelName.trimmed();
        if (!name.isEmpty())
            widest = std::max(widest, DrawRotatedText(canvas, 0, 0, 0, height, name, taMeasure));
    }
    return widest;
}

// The label height: clamped to a twentieth .. a twelfth of the plot, shrunk until the names fit
// the label column, smaller on paper.
int FittedFontHeight(TGraphCanvas& canvas, const TSsParameter& sensor, int firstBit, int lastBit, int f,
                     int plot, int column)
{
    f = std::clamp(f, int(std::trunc(plot / 20.0)), int(std::trunc(plot / 12.0)));
    // Each round takes off a tenth, 500, 450, 405, and may go below the lower limit above.
    // Truncation brings the height to 0 at last, which ends the loop even when no height fits.
    while (f > 0 && WidestName(canvas, sensor, firstBit, lastBit, f) > 0.9 * column)
        f = int(std::trunc(0.9 * f));
    // Reducing after the fit can only make the names narrower, so they still fit.
    if (canvas.IsPrinter())
        f = int(std::trunc(0.6 * f));
    return f;
}

// Labels one band from a (level 0) to b (level 1). A band of 1650 .. 3000 with f = 421 anchors the
// level texts at 2071 and 3000 and the name at 2325 + 210 = 2535.
void LabelBand(TGraphCanvas& canvas, const TStatusChannel& channel, bool rightSide, int a, int b, int labelX,
               int axisX, int tick, int f)
{
    const int d = a + (b - a) / 2;
    const int side = rightSide ? 1 : -1;
    canvas.Line(axisX, a, axisX + side * tick, a);
    canvas.Line(axisX, b, axisX + side * tick, b);
    // The signed distance serves both sides: axisX 1000 and labelX 200 put the level texts at 960
    // and the name at 280, so they start from opposite edges of the column.
    const int stateX = axisX + (labelX - axisX) / 20;
    const int stateAlign = rightSide ? taStart : taEnd;
    DrawRotatedText(canvas, stateX, a + f, 0, f, channel.ChannelText0.trimmed(), stateAlign);
    DrawRotatedText(canvas, stateX, b, 0, f, channel.ChannelText1.trimmed(), stateAlign);
    const int nameX = labelX - (labelX - axisX) / 10;
    DrawRotatedText(canvas, nameX, d + f / 2, 0, f, channel.ChannelName.trimmed(), rightSide ? taEnd : taStart);
}

} // namespace

// Cuts y0 .. y1 into equal slots and leaves a gap at the bottom of each. For 0 .. 6000, 4 bits and
// bit 1: q = 1500, r = 150, s = 75, so the band is 1650 .. 3000 and the next one starts at 3150.
// bitCount must not be 0; with y1 below y0 the steps turn negative and the bands run downward.
TStatusBand StatusBand(int y0, int y1, int bitCount, int bit, bool rounded)
{
    const double h = y1 - y0;
    auto whole = [rounded](double v) { return int(rounded ? std::nearbyint(v) : std::trunc(v)); };
    const int q = whole(h / bitCount);
    const int r = whole(h / (10.0 * bitCount));
    const int s = whole(h / (20.0 * bitCount));
    const int lower = y0 + bit * q + r;
    return {lower, lower + q - 2 * s};
}

void PaintStatusTraces(TGraphCanvas& canvas, const QColor& color, TSensorData& cursor,
                       const TSsParameter& sensor, int bitIndex, double start, double end, int x0, int y0,
                       int x1, int y1)
{
    const int n = BitCount(sensor);
    if (bitIndex > 15 && n == 0)
        return;
    canvas.SetClipRect(x0, y0, x1, y1);
    canvas.SetSolidPen(color);
    canvas.SetBrush({color, false});
    TTracePainter painter(canvas, color, start, end, x0, x1);
    const bool breakLongGaps = canvas.Options().GraphTolerance < 2;
    if (bitIndex > 15) {
        for (int bit = 0; bit < n; ++bit)
            painter.Trace(cursor, bit, StatusBand(y0, y1, n, bit, false), breakLongGaps);
    } else {
        // A single bit gets the full height, without the gaps of StatusBand.
        painter.Trace(cursor, bitIndex, {y0, y1}, breakLongGaps);
    }
    canvas.SetSolidPen(Qt::black);
    canvas.SetBrush({Qt::black, false});
    canvas.ResetClip();
}

void PaintStatusAxis(const TSsParameter& sensor, TGraphCanvas& canvas, const QColor& color, int bitIndex,
                     bool rightSide, int bandLower, int bandUpper, int y0, int y1, int labelX, int axisX,
                     int tickLength)
{
    canvas.SetSolidPen(color);
    canvas.SetFontColor(color);
    canvas.Line(axisX, y0, axisX, y1);
    const int column = std::abs(axisX - labelX);
    const int plot = std::abs(y1 - y0);
    const int n = BitCount(sensor);
    if (bitIndex > 15 && n > 0) {
        const TStatusBand first = StatusBand(y0, y1, n, 0, true);
        const int h = first.Upper - first.Lower;
        // With 4 bits on 6000 units the band is 1350 high and gives 1350 / 3.2 = 421, inside the
        // limits 300 .. 500 that FittedFontHeight sets.
        const int f0 = n >= 13 ? h / 2 : int(std::trunc(h / FontDivisor(n)));
        const int f = FittedFontHeight(canvas, sensor, 0, n - 1, f0, plot, column);
        for (int bit = 0; bit < n; ++bit) {
            const TStatusBand band = StatusBand(y0, y1, n, bit, true);
            LabelBand(canvas, sensor.StatusChannels[bit + 1], rightSide, band.Lower, band.Upper, labelX,
                      axisX, tickLength, f);
        }
    } else if (bitIndex >= 0 && bitIndex <= 15 && bandUpper != bandLower) {
        const int m = std::abs(bandUpper - bandLower);
        const double p = double(plot) / m;
        // The larger the band's share of the plot, the larger the divisor: a band of 1350 in 6000
        // has p = 4.4 and u = 2.5, so the fitting starts from 540. The branch condition keeps m
        // from being 0.
        const double u = p > 6 ? 2.0 : p > 4 ? 2.5 : p > 2 ? 3.5 : 4.0;
        const int f =
            FittedFontHeight(canvas, sensor, bitIndex, bitIndex, int(std::trunc(m / u)), plot, column);
        LabelBand(canvas, sensor.StatusChannels[bitIndex + 1], rightSide, bandLower, bandUpper, labelX, axisX,
                  tickLength, f);
    }
    canvas.SetFontColor(Qt::black);
    canvas.SetSolidPen(Qt::black);
}
