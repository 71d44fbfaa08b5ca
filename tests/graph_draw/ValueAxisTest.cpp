#include "graph/draw/ValueAxis.h"

#include "core/base/LangTexts.h"
#include "graph/draw/GraphDescription.h"
#include "graph/draw/GraphHeader.h"
#include "tests/graph_draw/FixedFormats.h"
#include "tests/graph_draw/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

TValueAxis LeftAxis(double min, double max)
{
    TValueAxis a;
    a.Min = min;
    a.Max = max;
    a.FontHeight = 200;
    a.TickLength = 134;
    a.ValueToCoordinate = [min, max](double v) { return int(std::lround((v - min) * 6000 / (max - min))); };
    return a;
}

class ValueAxisTest : public ::testing::Test {
protected:
    TFixedFormats formats;
    TRecordingCanvas canvas;
};

TEST_F(ValueAxisTest, UnitRangeLengthensThePatternOnce)
{
    const TValueAxis axis = LeftAxis(0, 1);
    EXPECT_FLOAT_EQ(PaintValueAxis(nullptr, canvas, axis), 0.1f);
    canvas.Flush();
    EXPECT_EQ(canvas.TextList(),
              QStringList({"0.0", "1.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9"}));
    // Labels right-aligned at X0 - tick length, their cells centred on their tick.
    const auto label = canvas.TextsOf(QStringLiteral("0.5")).at(0);
    EXPECT_EQ(label.At, QPoint(-134 - 300, 3000 + 100));
    // Axis line, a tick at each end and one per interior value, half the tick length long.
    EXPECT_EQ(canvas.Lines.size(), 1u + 2 + 9);
    EXPECT_EQ(canvas.Lines[0].From, QPoint(0, 0));
    EXPECT_EQ(canvas.Lines[0].To, QPoint(0, 6000));
    EXPECT_EQ(canvas.Lines.back().From, QPoint(-67, 5400));
}

TEST_F(ValueAxisTest, EmptyRangeAndFirstTickRules)
{
    TValueAxis empty = LeftAxis(10, 10);
    empty.ValueToCoordinate = [](double v) { return int(std::lround((v - 10) * 6000)); };
    PaintValueAxis(nullptr, canvas, empty);
    EXPECT_EQ(canvas.TextList().mid(0, 3), QStringList({"10.0", "11.0", "10.1"}));

    struct TCase {
        double Min, Max;
        const char* First;
    };
    for (const TCase c : {TCase{-3, 2.5, "-2"}, TCase{4.99995, 10.5, "6"}}) {
        TRecordingCanvas ticks;
        TValueAxis a = LeftAxis(c.Min, c.Max);
        a.Step = 1;
        a.FontHeight = 100;
        PaintValueAxis(nullptr, ticks, a);
        EXPECT_EQ(ticks.TextList().at(2), QString::fromLatin1(c.First)) << c.Min;
    }
}

TEST_F(ValueAxisTest, AZoomedRangeAtDecimalsASingleCannotHoldKeepsShortLabels)
{
    // The window keeps its range in single precision: 130.4 is stored as 130.39999 and its first
    // tick lands one unit of the last place above it.
    TGraphDescription graph;
    graph.Decimals = 1;
    PaintValueAxis(&graph, canvas, LeftAxis(130.4f, 130.6f));
    canvas.Flush();
    EXPECT_EQ(canvas.TextList(), QStringList({"130.40", "130.60", "130.45", "130.50", "130.55"}));
}

TEST_F(ValueAxisTest, LargeFontLabelsThinOutBetweenTheMargins)
{
    // 0..100 at font height 900: ticks 600 units apart, a label needs 940: every second one.
    TValueAxis a = LeftAxis(0, 100);
    a.FontHeight = 900;
    PaintValueAxis(nullptr, canvas, a);
    EXPECT_EQ(canvas.TextList(), QStringList({"0", "100", "20", "40", "60", "80"}));
    // A label that would reach into an end label is left out.
    TRecordingCanvas nearEnds;
    a.Min = -5;
    a.Max = 105;
    a.ValueToCoordinate = [](double v) { return int(std::lround((v + 5) * 6000 / 110)); };
    PaintValueAxis(nullptr, nearEnds, a);
    EXPECT_TRUE(nearEnds.TextsOf(QStringLiteral("0")).empty());
    EXPECT_TRUE(nearEnds.TextsOf(QStringLiteral("10")).empty()); // 818 above the end, less than 940
    EXPECT_TRUE(nearEnds.TextsOf(QStringLiteral("100")).empty());
    EXPECT_EQ(nearEnds.TextsOf(QStringLiteral("20")).size(), 1u);
}

TEST_F(ValueAxisTest, BottomAxisFreeStretch)
{
    TValueAxis a;
    a.Position = apBottom;
    a.Min = 0;
    a.Max = 10;
    a.X0 = 500;
    a.X1 = 6500;
    a.FontHeight = 200;
    a.TickLength = 100;
    a.ValueToCoordinate = [](double v) { return int(500 + v * 600); };
    PaintValueAxis(nullptr, canvas, a);
    // "0" is 100 wide: Q = 50; the label of 1 (left edge 1050) lies right of 500 + 50 + 40.
    ASSERT_EQ(canvas.TextsOf(QStringLiteral("1")).size(), 1u);
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("1"))[0].At, QPoint(1050, -100));
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("9")).size(), 1u);

    TRecordingCanvas narrow;
    a.ValueToCoordinate = [](double v) { return int(500 + v * 12); }; // 10 values in 120 units
    a.X1 = 620;
    PaintValueAxis(nullptr, narrow, a);
    EXPECT_EQ(narrow.TextList().mid(0, 2), QStringList({"0", "10"}));
    EXPECT_TRUE(narrow.TextsOf(QStringLiteral("5")).empty());
}

TEST_F(ValueAxisTest, GridUnitTitleAndDecimalsOfTheGraph)
{
    TGraphDescription graph;
    graph.Decimals = 2;
    TValueAxis a = LeftAxis(0, 50);
    a.Grid = true;
    a.Unit = QStringLiteral(" cm ");
    a.Title = QStringLiteral("Water level");
    PaintValueAxis(&graph, canvas, a);
    canvas.Flush();
    int grid = 0;
    for (const auto& line : canvas.Lines)
        if (line.Pen.Mode == TPenMode::Overlay) {
            ++grid;
            EXPECT_EQ(line.Pen.Style, TPenStyle::Dot);
        }
    EXPECT_EQ(grid, 1 + 4); // the closing line at the top and one per interior tick (step 10)
    EXPECT_EQ(canvas.TextList().at(0), QStringLiteral("0.00"));
    const auto unit = canvas.TextsOf(QStringLiteral("cm")).at(0);
    EXPECT_EQ(unit.At, QPoint(0, 6000 + 260));
    EXPECT_EQ(unit.Height, 170);
    const auto title = canvas.TextsOf(QStringLiteral("Water level")).at(0);
    EXPECT_EQ(title.Angle, 270);
    EXPECT_EQ(title.At.y(), 3000 - 550);
    // The turned title's cell (one font height right of its x) stays left of every label.
    int leftmostLabel = 0;
    for (const auto& t : canvas.Texts)
        if (t.Angle == 0 && t.Height == a.FontHeight)
            leftmostLabel = std::min(leftmostLabel, t.At.x());
    EXPECT_LT(title.At.x() + a.FontHeight, leftmostLabel);
}

TEST_F(ValueAxisTest, ReversedRangesAreLabelledToo)
{
    TValueAxis left = LeftAxis(100, 0);
    left.ValueToCoordinate = [](double v) { return int(std::lround((100 - v) * 60)); };
    PaintValueAxis(nullptr, canvas, left);
    // End labels 100 at the bottom and 0 at the top, then 10 .. 90 from the top down.
    EXPECT_EQ(canvas.TextList().mid(0, 3), QStringList({"100", "0", "10"}));
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("90")).at(0).At.y(), 600 + 100);

    TRecordingCanvas bottom;
    TValueAxis a;
    a.Position = apBottom;
    a.Min = 10;
    a.Max = 0;
    a.FontHeight = 200;
    a.ValueToCoordinate = [](double v) { return int(std::lround((10 - v) * 600)); };
    PaintValueAxis(nullptr, bottom, a);
    EXPECT_EQ(bottom.TextList().size(), 2u + 9);
}

TEST(GraphHeaderTest, SingleSensorCaptionsFollowTheOptions)
{
    TGraphDescription graph;
    graph.AreaName = QStringLiteral("Nord");
    graph.StationName = QStringLiteral("Alpha");
    graph.StationNr = QStringLiteral("0000000001");
    graph.SensorName = QStringLiteral("Pegel");
    graph.SensorNr = QStringLiteral("0001");
    graph.ValueType = 2;
    graph.SourceType = 2;
    struct TCase {
        bool Name, Number;
        const char* Station;
    };
    for (const TCase c : {TCase{false, true, "0000000001"}, TCase{true, true, "Alpha/0000000001"},
                          TCase{true, false, "Alpha"}}) {
        TGraphDrawOptions options;
        options.ShowMsName = c.Name;
        options.ShowMsNr = c.Number;
        TRecordingCanvas canvas(TTargetKind::Screen, QSize(800, 600), options);
        PaintGraphHeader(&graph, canvas, 0, 6000, 0, 6000, 300);
        const auto station = canvas.TextsOf(QString::fromLatin1(c.Station));
        ASSERT_EQ(station.size(), 1u) << c.Station;
        EXPECT_EQ(station[0].At, QPoint(4200, 7600));
        EXPECT_EQ(canvas.TextsOf(LangText(31)).size(), 1u); // monthly totals
        EXPECT_EQ(canvas.TextsOf(LangText(130) + QStringLiteral(": Nord")).at(0).Height, 330);
    }
}

TEST(GraphHeaderTest, MultigraphRowsColumnsAndSymbols)
{
    TGraphDescription graph;
    graph.SensorCount = 4;
    graph.ActiveSensor = 1;
    graph.RightAxisSensor = 2;
    graph.MultiGraphName = QStringLiteral("Wend");
    for (int i = 0; i < 4; ++i)
        graph.Slots.push_back({QStringLiteral("S%1").arg(i), QString(), QStringLiteral("T%1").arg(i),
                               QString(), 2, i == 3 ? QColor(Qt::blue) : QColor(Qt::black)});
    TRecordingCanvas canvas;
    PaintGraphHeader(&graph, canvas, 0, 6000, 0, 6000, 300);
    // m = 8000, r = 400: slots 0 and 3 on the first row, slot 3 in the middle column.
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("S0/T0")).at(0).At, QPoint(120, 7600));
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("S2/T2")).at(0).At, QPoint(120, 6800));
    const auto fourth = canvas.TextsOf(QStringLiteral("S3/T3")).at(0);
    EXPECT_EQ(fourth.At, QPoint(3120, 7600));
    EXPECT_EQ(fourth.Color, QColor(Qt::blue));
    // Symbols beside each caption, and again above the left and the right axis.
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("0")).size(), 2u);
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("1")).back().At, QPoint(6150, 6300));
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("Wend")).at(0).At.y(), 8000);
}

// The clearance rule on its own: which interior ticks get a label.
TEST(PlaceInteriorLabelsTest, LabelsKeepAGapFromTheEndLabelsAndFromEachOther)
{
    struct Case {
        const char* name;
        TLabelRoom room;
        std::vector<TTickLabel> ticks;
        std::vector<bool> placed;
    };
    const std::vector<Case> cases = {
        {"vertical: too near either end", {true, 0, 6000, 300}, {{150}, {3000}, {5850}}, {false, true, false}},
        // A zoomed range from 42 with a tick at 50: that label would stand on the end label.
        {"vertical: over the lower end label", {true, 0, 6000, 300}, {{250}, {1500}}, {false, true}},
        {"vertical: under the upper end label", {true, 0, 6000, 300}, {{4500}, {5700}}, {true, false}},
        {"vertical: a font height and the gap from the ends", {true, 0, 6000, 300}, {{340}, {5660}}, {true, true}},
        {"vertical: near each other, thinned", {true, 0, 6000, 300}, {{1000}, {1200}, {1400}, {1600}},
         {true, false, true, false}},
        {"vertical: reversed order", {true, 0, 6000, 300}, {{5000}, {4800}, {4000}}, {true, false, true}},
        {"horizontal: end labels' edges", {false, 500, 5500, 300}, {{560, 100}, {3000, 100}, {5420, 100}},
         {false, true, false}},
        {"horizontal: overlapping spans", {false, 0, 6000, 300}, {{1000, 400}, {1400, 400}, {1500, 400}},
         {true, false, true}},
        {"horizontal: reversed order", {false, 0, 6000, 300}, {{5000, 400}, {4600, 400}, {4500, 400}},
         {true, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceInteriorLabels(c.ticks, c.room), c.placed) << c.name;
}

} // namespace
