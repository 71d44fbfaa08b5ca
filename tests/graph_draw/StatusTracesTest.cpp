#include "graph/draw/StatusTraces.h"

#include "core/stations/StationParams.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"

#include <gtest/gtest.h>

namespace {

constexpr double Day = 45000;

TSsParameter StatusSensor(int bits)
{
    TSsParameter p;
    p.UsageType = 1;
    p.StatusChannelCount = bits;
    for (int i = 1; i <= bits; ++i)
        p.StatusChannels[i] = {QStringLiteral("Bit%1").arg(i - 1), QStringLiteral("on"),
                               QStringLiteral("off")};
    return p;
}

TEST(StatusBandTest, FourBitsOnAPlotOf6000)
{
    const TStatusBand expected[] = {{150, 1500}, {1650, 3000}, {3150, 4500}, {4650, 6000}};
    for (int bit = 0; bit < 4; ++bit)
        for (bool rounded : {true, false}) {
            const TStatusBand band = StatusBand(0, 6000, 4, bit, rounded);
            EXPECT_EQ(band.Lower, expected[bit].Lower);
            EXPECT_EQ(band.Upper, expected[bit].Upper);
        }
    // Seven bits: the axis rounds, the traces truncate.
    EXPECT_EQ(StatusBand(0, 6000, 7, 1, true).Lower, 857 + 86);
    EXPECT_EQ(StatusBand(0, 6000, 7, 1, false).Lower, 857 + 85);
}

TEST(StatusAxisTest, LabelsEachBandAndShrinksLongNames)
{
    TSsParameter sensor = StatusSensor(4);
    TRecordingCanvas canvas;
    PaintStatusAxis(sensor, canvas, Qt::darkGreen, AllStatusBits, true, 0, 0, 0, 6000, 7000, 6000, 100);
    // Band height 1350 / 3.2 = 421, within 300 .. 500.
    const auto name = canvas.TextsOf(QStringLiteral("Bit1")).at(0);
    EXPECT_EQ(name.Height, 421);
    EXPECT_EQ(name.At, QPoint(6900 - 2 * 421, 1650 + 675 + 210));
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("off")).at(1).At, QPoint(6050, 1650 + 421));
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("on")).at(1).At, QPoint(6050, 3000));
    EXPECT_EQ(name.Color, QColor(Qt::darkGreen));

    // A name of 20 characters is 10 font heights wide: 421 shrinks in 10 % steps to fit 900.
    sensor.StatusChannels[3].ChannelName = QStringLiteral("A rather long name!!");
    TRecordingCanvas shrunk;
    PaintStatusAxis(sensor, shrunk, Qt::black, AllStatusBits, false, 0, 0, 0, 6000, -1000, 0, 100);
    EXPECT_EQ(shrunk.TextsOf(QStringLiteral("Bit0")).at(0).Height, 83);
    TRecordingCanvas printer(TTargetKind::Printer);
    PaintStatusAxis(sensor, printer, Qt::black, AllStatusBits, false, 0, 0, 0, 6000, -1000, 0, 100);
    EXPECT_EQ(printer.TextsOf(QStringLiteral("Bit0")).at(0).Height, 49);
}

// The lines of the traces, split into solid and dotted.
struct TTraceLines {
    std::vector<TRecordedLine> Solid, Dotted;
};

TTraceLines Lines(TRecordingCanvas& canvas)
{
    canvas.Flush();
    TTraceLines lines;
    for (const auto& l : canvas.Lines)
        (l.Pen.Style == TPenStyle::Dot ? lines.Dotted : lines.Solid).push_back(l);
    return lines;
}

TEST(StatusTracesTest, LevelsChangeAtThePreviousValueAndGapsAreMarked)
{
    const TSsParameter sensor = StatusSensor(1);
    // Values of bit 0 every 90 minutes: 1, 0, (not for statistics), 1; 600 units apart (x is
    // truncated, so the times are exact binary fractions of a day).
    TVectorCursor cursor({{Day + 1 / 16.0, 1, 0},
                          {Day + 2 / 16.0, 0, 0},
                          {Day + 3 / 16.0, 1, vfNotForStatistics},
                          {Day + 4 / 16.0, 1, 0}});
    TRecordingCanvas canvas;
    PaintStatusTraces(canvas, Qt::blue, cursor, sensor, 0, Day, Day + 10 / 16.0, 0, 0, 6000, 1000);
    const TTraceLines lines = Lines(canvas);
    ASSERT_EQ(lines.Solid.size(), 2u);
    EXPECT_EQ(lines.Solid[0].From, QPoint(600, 1000)); // high at the first value
    EXPECT_EQ(lines.Solid[0].To, QPoint(600, 0));      // drops there to the next value's level
    EXPECT_EQ(lines.Solid[1].To, QPoint(1200, 0));
    // The gap begins at the second value and ends at the fourth: a mark across the band at each, then a
    // dotted join.
    ASSERT_EQ(lines.Dotted.size(), 3u);
    EXPECT_EQ(lines.Dotted[0].From, QPoint(1200, 0));
    EXPECT_EQ(lines.Dotted[0].To, QPoint(1200, 1000));
    EXPECT_EQ(lines.Dotted[1].From, QPoint(2400, 0));
    EXPECT_EQ(lines.Dotted[2].From, QPoint(1200, 0));
    EXPECT_EQ(lines.Dotted[2].To, QPoint(2400, 1000));
}

TEST(StatusTracesTest, GapsOfMoreThanADayBreakTheTraceUnlessTolerated)
{
    const TSsParameter sensor = StatusSensor(2);
    const std::vector<TVectorValue> values = {{Day + 3.5, 3, 0}, {Day + 5.5, 3, 0}};
    for (int tolerance : {0, 2}) {
        TGraphDrawOptions options;
        options.GraphTolerance = tolerance;
        TRecordingCanvas canvas(TTargetKind::Bitmap, QSize(800, 1000), options);
        TVectorCursor cursor(values);
        PaintStatusTraces(canvas, Qt::black, cursor, sensor, AllStatusBits, Day, Day + 6, 0, 0, 6000, 6000);
        EXPECT_EQ(Lines(canvas).Solid.size(), tolerance < 2 ? 0u : 2u) << tolerance;
    }
}

TEST(StatusTracesTest, SensorWithoutBitsDrawsNothing)
{
    const TSsParameter sensor = StatusSensor(0);
    TVectorCursor cursor({{Day + 0.5, 1, 0}, {Day + 0.6, 0, 0}});
    TRecordingCanvas canvas;
    PaintStatusTraces(canvas, Qt::black, cursor, sensor, AllStatusBits, Day, Day + 1, 0, 0, 6000, 6000);
    PaintStatusAxis(sensor, canvas, Qt::black, AllStatusBits, false, 0, 0, 0, 6000, -1000, 0, 100);
    canvas.Flush();
    EXPECT_EQ(canvas.Lines.size(), 1u); // the axis line alone
    EXPECT_TRUE(canvas.Texts.empty());
}

} // namespace
