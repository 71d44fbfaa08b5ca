// The online page's small live graphs drawn to recorded primitives.

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"
#include "sonde/window/MiniGraphs.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"

#include <gtest/gtest.h>

namespace {
// Times are counted in days, hence a second is 1/86400. A fixed moment keeps the expected axis
// labels the same on each run.
const double T = EncodeDate(2024, 6, 3) + EncodeTime(10, 0, 0);
constexpr double Second = 1.0 / 86400;
} // namespace

TEST(MiniGraphs, RangesFitTheLastMinute)
{
    struct Case {
        std::vector<TVectorValue> values;
        float lowAtMost, highAtLeast;
    };
    const Case cases[] = {
        {{{T - 30 * Second, 7.0f}, {T, 7.0f}}, 7.0f, 8.0f},                             // flat: one unit wide
        {{{T - 120 * Second, 100.0f}, {T - 10 * Second, 2.0f}, {T, 4.0f}}, 2.0f, 4.0f}, // older values left out
        {{}, 0.0f, 1.0f},                                                                  // nothing to show
    };
    // The window is the minute up to T. In the second case the 100 lies two minutes back; if it
    // were counted, the range would be at least 98 wide and break the limit of 50.
    for (const Case& c : cases) {
        TVectorCursor series(c.values);
        float min = 0, max = 0;
        MiniGraphRange(series, T - 60 * Second, T, min, max);
        // Only bounds are checked, which leaves the range free to be wider than the values.
        EXPECT_LE(min, c.lowAtMost);
        EXPECT_GE(max, c.highAtLeast);
        EXPECT_LT(max - min, 50) << "a value before the minute does not widen it";
    }
}

TEST(MiniGraphs, EachCurveHasAStripWithItsNameAxesAndSeries)
{
    TVectorCursor temperature({{T - 40 * Second, 10.0f}, {T - 20 * Second, 12.0f}, {T, 11.0f}});
    TVectorCursor oxygen({{T - 40 * Second, 5.0f}, {T, 6.0f}});
    TSsParameter record;
    record.Nr = "0001";
    record.Decimals = 1;
    TRecordingCanvas canvas;
    // Set before drawing, as the positions checked below are in these mapped coordinates, where y
    // grows upwards and 500 separates the two strips.
    canvas.SetMapping(MiniGraphMapping(canvas.DeviceSize()));
    DrawMiniGraphs(canvas, {{&temperature, &record, "Temp"}, {&oxygen, &record, "DO"}}, T);

    const auto temp = canvas.TextsOf("Temp");
    const auto oxy = canvas.TextsOf("DO");
    ASSERT_EQ(temp.size(), 1u);
    ASSERT_EQ(oxy.size(), 1u);
    EXPECT_GT(temp[0].At.y(), 500) << "the first strip on top";
    EXPECT_LT(oxy[0].At.y(), 500);
    EXPECT_GT(oxy[0].At.y(), 0);
    EXPECT_EQ(temp[0].Color, QColor(128, 128, 128));
    EXPECT_EQ(temp[0].At.x(), 500) << "centred over the plot (550) at half its width";
    EXPECT_FALSE(canvas.TextsOf("10:00:00").empty()) << "a time axis per strip:\n" << canvas.TextList().join('|').toStdString();
    bool curveInPlot = false;
    // Looks for a slanting line within the upper plot. Frames, ticks and grid lines run straight
    // along one axis, so a line that changes in both x and y must belong to the series.
    for (const TRecordedLine& line : canvas.Lines)
        curveInPlot = curveInPlot || (line.From.x() > 150 && line.To.x() <= 950 && line.From.y() > 500 && line.From != line.To &&
                                      line.From.x() != line.To.x() && line.From.y() != line.To.y());
    EXPECT_TRUE(curveInPlot) << "the temperature's polyline in its strip";
}
