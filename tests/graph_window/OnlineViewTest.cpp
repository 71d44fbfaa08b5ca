// The online view: its span choices, its popup states and the overlay statistics.

#include "core/base/DateHelpers.h"
#include "graph/draw/GraphMapping.h"
#include "graph/window/OnlineView.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_draw/VectorCursor.h"

#include <gtest/gtest.h>

namespace {
const double D = EncodeDate(2024, 5, 2);
constexpr double Minute = 1.0 / 1440;
} // namespace

TEST(OnlineView, PopupChecksTheChosenSpanAndTheToggles)
{
    const TMenuStates s = OnlinePopupStates({true, false, true, 180});
    for (int minutes : OnlineMinuteChoices)
        EXPECT_EQ(s.at(OnlineMinutesItemName(minutes)).Checked, minutes == 180) << minutes;
    EXPECT_TRUE(s.at("OverlayStatisticsMenuItem").Checked);
    EXPECT_FALSE(s.at("horizontal1").Checked);
    EXPECT_TRUE(s.at("vertikal1").Checked);
    const TTimeRange r = OnlineRange(D + 0.5, 30);
    EXPECT_DOUBLE_EQ(r.End, D + 0.5);
    EXPECT_NEAR((r.End - r.Start) * 1440, 30, 1e-6);
}

TEST(OnlineView, StatisticsLeaveOutFlaggedValuesAndTakeTheSampleDeviation)
{
    // 2, 4, 4, 4, 5, 5, 7, 9 has the mean 5 and a sample deviation of sqrt(32 / 7); the flagged
    // 100 and the value before the range count for nothing.
    std::vector<TVectorValue> values = {{D - Minute, 50}};
    const float v[] = {2, 4, 4, 4, 5, 5, 7, 9};
    for (int i = 0; i < 8; ++i)
        values.push_back({D + (i + 1) * Minute, v[i]});
    values.push_back({D + 8.5 * Minute, 100, vfNotForStatistics});
    values.push_back({D + 20 * Minute, -3}); // after the end
    TVectorCursor cursor(values);
    const TOverlayStatistics s = OverlayStatistics(cursor, D, D + 10 * Minute);
    EXPECT_DOUBLE_EQ(s.Mean, 5);
    EXPECT_NEAR(s.StdDev, std::sqrt(32.0 / 7), 1e-9);
    EXPECT_EQ(s.Min, 2);
    EXPECT_EQ(s.Max, 9);
    EXPECT_NEAR(s.MinTime, D + Minute, 1e-9);
    EXPECT_NEAR(s.MaxTime, D + 8 * Minute, 1e-9);

    TVectorCursor single({{D + Minute, 3}});
    const TOverlayStatistics one = OverlayStatistics(single, D, D + 1);
    EXPECT_EQ(one.StdDev, 0);
    TVectorCursor empty({{D + 2, 3}});
    EXPECT_EQ(OverlayStatistics(empty, D, D + 1).MinTime, 0);
}

TEST(OnlineView, OverlayBarStandsInTheCurvesColumnAndIsClippedToThePlot)
{
    TRecordingCanvas canvas;
    SetGraphMapping(800, 1000, canvas, false);
    const TGraphView view{D, D + 1, 0, 60};
    TOverlayStatistics s{30, 20, 10, 90, D + 0.1, D + 0.2}; // the maximum lies above the plot
    PaintOverlayStatistics(canvas, s, view, 2, Qt::red);
    canvas.Flush();
    // x = 6000 * 2 / 40 = 300, half width 60.
    auto has = [&](QPoint a, QPoint b) {
        return std::any_of(canvas.Lines.begin(), canvas.Lines.end(), [&](const TRecordedLine& l) {
            return ((l.From == a && l.To == b) || (l.From == b && l.To == a)) && l.Pen.Color == QColor(Qt::red);
        });
    };
    EXPECT_TRUE(has({240, 1000}, {360, 1000}));  // minimum tick
    EXPECT_TRUE(has({300, 1000}, {300, 6000}));  // the bar ends at the top of the plot, no tick there
    EXPECT_FALSE(has({240, 6000}, {360, 6000}));
    EXPECT_TRUE(has({240, 3000}, {360, 3000}));  // mean
    EXPECT_TRUE(has({360, 2000}, {360, 4000}));  // box of mean +- sd / 2
    EXPECT_TRUE(has({360, 4000}, {240, 4000}));
    EXPECT_TRUE(has({240, 4000}, {240, 2000}));

    TRecordingCanvas none;
    PaintOverlayStatistics(none, TOverlayStatistics{}, view, 1, Qt::black);
    none.Flush();
    EXPECT_TRUE(none.Lines.empty());
}
