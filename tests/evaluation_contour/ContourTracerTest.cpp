/*
 * Checks how contour lines are traced through a grid, where their labels go and how the list of
 * levels is kept. The traced grids come from simple formulas such as planes and cones, so the
 * course of a line is known beforehand; Trace collects what the tracer hands on, in grid
 * coordinates rather than world ones. Tracing can change the grid, because nodes lying on the
 * level are nudged, so the grids are built afresh for a test and passed as non-const. The label
 * and level tests need no grid.
 */
#include "evaluation/contour/ContourDrawing.h"
#include "evaluation/contour/ContourLabels.h"
#include "evaluation/contour/ContourLevels.h"
#include "evaluation/contour/ContourTracer.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The formula receives columns and rows counted from 1, the same units in which the traced points
// come back.
TContourGrid MakeGrid(int n, const std::function<float(int c, int r)>& value)
{
    TContourGrid grid(n, {1, 500, 1, 500});
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= n; ++c)
            grid.SetValue(c, r, value(c, r));
    return grid;
}

// Counts the strokes and ignores where they go, which is enough to tell drawing from handing on.
struct TCountingPen : IContourPen {
    int Moves = 0;
    int Lines = 0;
    void MoveTo(float, float) override { ++Moves; }
    void LineTo(float, float) override { ++Lines; }
};

// Lines are returned in the order in which the tracer finishes them, and some tests rely on that
// order. The pen may be null when drawing does not matter.
std::vector<TContourLine> Trace(TContourGrid& grid, float level, IContourPen* pen = nullptr)
{
    std::vector<TContourLine> lines;
    TContourTracer tracer(grid, pen, [&](const TContourLine& line) { lines.push_back(line); });
    tracer.TraceLevel(level);
    return lines;
}

// The comparison is exact: a closed line ends with the very point it started from, not merely near
// it. The line must not be empty.
bool Closed(const TContourLine& line)
{
    return line.X.front() == line.X.back() && line.Y.front() == line.Y.back();
}

// The value at a node is its distance from the centre, so the contour of a level is a circle with
// that level as radius. The centre is captured by value because the returned function outlives
// this call.
std::function<float(int, int)> Cone(float centre)
{
    return [centre](int c, int r) { return float(std::hypot(c - centre, r - centre)); };
}

TEST(ContourTracer, ConeGivesOneClosedRingOnTheLevel)
{
    TContourGrid grid = MakeGrid(30, Cone(15.5f));
    const auto lines = Trace(grid, 6);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(Closed(lines[0]));
    EXPECT_GT(lines[0].Size(), 20u);
    // The tolerance is needed because distance does not change linearly between two nodes, whereas
    // a crossing is interpolated there.
    for (std::size_t i = 0; i < lines[0].Size(); ++i)
        EXPECT_NEAR(std::hypot(lines[0].X[i] - 15.5, lines[0].Y[i] - 15.5), 6, 0.1);
}

TEST(ContourTracer, RingWithinTwoCellsOfTheBorderStaysOpen)
{
    // Radius 7.8 around 10.5 reaches column 2.7 of a 20-node grid.
    TContourGrid grid = MakeGrid(20, Cone(10.5f));
    const auto lines = Trace(grid, 7.8f);
    ASSERT_FALSE(lines.empty());
    // The ring spans 2.7 to 18.3 and so fits inside the nodes 1 to 20; it stays open although the
    // grid's edge does not cut it.
    for (const TContourLine& line : lines)
        EXPECT_FALSE(Closed(line));
}

TEST(ContourTracer, StraightContourAlongAnAxisKeepsAllItsPoints)
{
    for (bool alongX : {true, false}) {
        TContourGrid grid = MakeGrid(20, [alongX](int c, int r) { return float(alongX ? r : c); });
        const auto lines = Trace(grid, 10.5f);
        ASSERT_EQ(lines.size(), 1u) << alongX;
        const TContourLine& line = lines[0];
        // The line runs from 2 to 19, short of the outermost nodes on both sides, which makes 18
        // crossings. Neighbouring points share one coordinate, so a check for repeats on one axis
        // alone would lose them.
        EXPECT_EQ(line.Size(), 18u);
        for (std::size_t i = 0; i < line.Size(); ++i)
            EXPECT_EQ(alongX ? line.Y[i] : line.X[i], 10.5f);
    }
}

TEST(ContourTracer, AddLinePointDropsOnlyARepeatedPoint)
{
    TContourGrid grid(10, {});
    TContourTracer tracer(grid, nullptr, {});
    // The second point shares x with its predecessor and the third shares y, and both stay. The
    // fourth repeats both and is dropped, which leaves three points.
    tracer.AddLinePoint(2, 3);
    tracer.AddLinePoint(2, 4);
    tracer.AddLinePoint(5, 4);
    tracer.AddLinePoint(5, 4);
    EXPECT_EQ(tracer.CurrentLine().X, (std::vector<float>{2, 2, 5}));
    EXPECT_EQ(tracer.CurrentLine().Y, (std::vector<float>{3, 4, 4}));
}

TEST(ContourTracer, SaddleCellIsResolvedByTheCandidateOrder)
{
    // Every edge of the centre cell is crossed by level 0: the lower arm joins the left one and
    // the right arm the upper one.
    TContourGrid grid = MakeGrid(16, [](int c, int r) { return float((c - 8.5) * (r - 8.5)); });
    const auto lines = Trace(grid, 0);
    ASSERT_EQ(lines.size(), 2u);
    auto holds = [](const TContourLine& line, float x, float y) {
        for (std::size_t i = 0; i < line.Size(); ++i)
            if (line.X[i] == x && line.Y[i] == y)
                return true;
        return false;
    };
    // The arms end one node inside the border, at 2 and 15 of 16. Finding two arm ends in the same
    // line proves which arms were joined, and halves are exact in float, so == is enough.
    EXPECT_TRUE(holds(lines[0], 8.5f, 2) && holds(lines[0], 2, 8.5f));
    EXPECT_TRUE(holds(lines[1], 8.5f, 15) && holds(lines[1], 15, 8.5f));
    for (const TContourLine& line : lines)
        EXPECT_FALSE(Closed(line));
}

TEST(ContourTracer, ShortLinesAreDrawnButNotHandedOn)
{
    TContourGrid grid = MakeGrid(6, [](int, int r) { return float(r); });
    TCountingPen pen;
    EXPECT_TRUE(Trace(grid, 3.5f, &pen).empty());
    // Columns 2 to 5 give four points and thus three strokes. That is too few points for the line
    // to reach the callback, but the pen still receives it.
    EXPECT_EQ(pen.Lines, 3);
}

TEST(ContourTracer, NodesOnTheLevelAreNudgedExceptInTheLastRowAndColumn)
{
    TContourGrid grid = MakeGrid(20, [](int, int r) { return float(r - 10); });
    const auto lines = Trace(grid, 0);
    // At level 0 a node on the level gets a small fixed amount, as multiplying zero would not move
    // it. Otherwise a crossing could fall exactly on a node.
    EXPECT_EQ(grid.Value(5, 10), 0.00001f);
    EXPECT_EQ(grid.Value(20, 10), 0.0f);
    ASSERT_EQ(lines.size(), 1u);
    // The crossing between -1 in row 9 and 0.00001 in row 10 lies at about 9.99999, so the nudge
    // hardly shifts the line.
    EXPECT_NEAR(lines[0].Y[0], 10, 1e-4);

    TContourGrid scaled = MakeGrid(20, [](int, int r) { return float(r); });
    Trace(scaled, 7);
    // At other levels the nudge is a factor: 7 becomes about 7.00007.
    EXPECT_EQ(scaled.Value(3, 7), float(7 * 1.00001));
}

TEST(ContourTracer, LineFromAVerticalEdgeInRowTwoIsNeverClosed)
{
    // A bump whose level ring starts on a vertical edge of row 2.
    TContourGrid grid = MakeGrid(20, Cone(6.5f));
    const auto lines = Trace(grid, 4.2f);
    ASSERT_FALSE(lines.empty());
    // With radius 4.2 around 6.5 the ring reaches down to 2.3, between rows 2 and 3. Only the
    // first line is checked, the one that starts there.
    EXPECT_FALSE(Closed(lines[0]));
}

TEST(ContourLabels, SegmentAngles)
{
    EXPECT_EQ(SegmentAngle(0, 1), 90);
    EXPECT_EQ(SegmentAngle(0, -1), 270);
    // A vertical segment has no slope to work with. Upward gives 90, everything else 270, even a
    // segment without length.
    EXPECT_EQ(SegmentAngle(0, 0), 270);
    EXPECT_EQ(SegmentAngle(1, 1), 45);
    // Only the slope counts, so a segment and its reverse share one angle.
    EXPECT_EQ(SegmentAngle(-1, -1), 45);
    // The slope gives about -26.57 degrees. 334 results from cutting the fraction before adding
    // 360; the other order would give 333. Likewise the tiny negative angle below becomes 0 and
    // not 360.
    EXPECT_EQ(SegmentAngle(1, -0.5f), 334);
    EXPECT_EQ(SegmentAngle(-1, 0.001f), 0);
}

TEST(ContourLabels, DiagonalLineGetsNoLabel)
{
    std::vector<float> x, y;
    for (int i = 0; i < 20; ++i) {
        x.push_back(float(i));
        y.push_back(float(i));
    }
    EXPECT_FALSE(FindLabelPosition(x, y));
    // This line is perfectly horizontal, but four points are too few for a label.
    EXPECT_FALSE(FindLabelPosition({0, 1, 2, 3}, {0, 0, 0, 0}));
}

TEST(ContourLabels, NearlyHorizontalLineIsLabelledAtItsFirstPoint)
{
    // Segment angles alternate between 2 and 358 degrees.
    std::vector<float> x, y;
    for (int i = 0; i < 12; ++i) {
        x.push_back(float(10 + i));
        y.push_back(i % 2 ? 5.035f : 5.0f);
    }
    const auto place = FindLabelPosition(x, y);
    ASSERT_TRUE(place);
    // A plain mean of 2 and 358 would be 180 and turn the text upside down, so angles near 360
    // have to count as close to 0.
    EXPECT_EQ(place->Angle, 0);
    EXPECT_EQ(place->X, 10);
    EXPECT_EQ(place->Y, 5);
}

TEST(ContourLabels, VerticalRunSnapsToNinety)
{
    std::vector<float> x = {0, 1, 1, 1, 1, 1, 1, 1, 0};
    std::vector<float> y = {0, 0, 1, 2, 3, 4, 5, 6, 6};
    const auto place = FindLabelPosition(x, y);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->Angle, 90);
    // The line starts with one horizontal segment. The label belongs to the vertical run, so it
    // sits at the run's first point (1, 0) and not at the line's start.
    EXPECT_EQ(place->X, 1);
    EXPECT_EQ(place->Y, 0);
}

TEST(ContourLabels, LabelsRunAlongTheirLineOnEveryPlacement)
{
    // A canvas text at angle a runs toward (cos a, -sin a) in logical units; the label must run
    // where the grid direction lands once placed, whether the placement turns rows upward or not.
    const std::pair<const char*, TGridPlacement> placements[] = {
        {"picture", TGridPlacement::Picture(10, 600)},
        {"printed page", TGridPlacement::PrintedPage(10)},
        {"script area", TGridPlacement::ScriptArea(10, QRect(100, 100, 800, 800))},
    };
    for (const auto& [name, placement] : placements) {
        for (int gridAngle : {0, 30, 90, 180, 270, 345}) {
            const double g = gridAngle * M_PI / 180;
            const QPoint from = placement.Map(5, 5);
            // Three grid units in the given direction. Both ends are rounded to whole logical
            // units, which is why the check below allows some deviation.
            const QPoint to = placement.Map(float(5 + 3 * std::cos(g)), float(5 + 3 * std::sin(g)));
            const double t = placement.TextAngle(gridAngle) * M_PI / 180;
            // Projects the placed segment onto the text's direction; the minus sign is there
            // because logical y grows downward. A share above 0.99 means less than about 8 degrees
            // between them, and text running backwards would give a negative value.
            const double along = (to.x() - from.x()) * std::cos(t) - (to.y() - from.y()) * std::sin(t);
            const double length = std::hypot(double(to.x() - from.x()), double(to.y() - from.y()));
            EXPECT_GT(along, 0.99 * length) << name << ", grid angle " << gridAngle;
        }
    }
}

TEST(ContourLevels, ListIsSortedByValueAndRangesStopBelowTheEnd)
{
    TContourLevels levels;
    levels.Add(10, QStringLiteral("0.0"));
    levels.Add(2, QStringLiteral("0.0"));
    // Duplicates are judged by the formatted text: 2.04 becomes 2.0, which is already listed.
    EXPECT_FALSE(levels.Add(2.04, QStringLiteral("0.0")));
    ASSERT_EQ(levels.Items().size(), 2u);
    EXPECT_EQ(levels.Items()[0].Text, QStringLiteral("2.0"));

    TContourLevels range;
    using TResult = TContourLevels::TRangeResult;
    // 0.2f is slightly more than 0.2, so in doubles ten steps from 2 come to about 4.00000003,
    // past the end, and 3.8 is the last level. A step of 0.5 is exact, and the next test does
    // reach its end of 3.
    EXPECT_EQ(range.AddRange(2, 4, 0.2f, QStringLiteral("0.0")), TResult::Added);
    ASSERT_EQ(range.Items().size(), 10u);
    EXPECT_EQ(range.Items().front().Text, QStringLiteral("2.0"));
    EXPECT_EQ(range.Items().back().Text, QStringLiteral("3.8"));
    EXPECT_EQ(range.AddRange(2, 4, 0, QStringLiteral("0.0")), TResult::StepNotPositive);
    EXPECT_EQ(range.AddRange(2, 4, -1, QStringLiteral("0.0")), TResult::StepNotPositive);
}

// A range goes in among the listed levels in value order; a listed level keeps its mark and colour.
// The list ends at its bound: a range that would pass it adds nothing, a single value neither.
TEST(ContourLevels, RangesMergeInValueOrderUpToTheListsBound)
{
    using TResult = TContourLevels::TRangeResult;
    TContourLevels levels;
    levels.Add(2, QStringLiteral("0.0"), false, 0xFF);
    levels.Add(-7, QStringLiteral("0.0"));
    EXPECT_EQ(levels.AddRange(1, 3, 0.5f, QStringLiteral("0.0")), TResult::Added);
    QStringList texts;
    for (const TContourLevel& level : levels.Items())
        texts << level.Text;
    EXPECT_EQ(texts, QStringList({"-7.0", "1.0", "1.5", "2.0", "2.5", "3.0"}));
    // Index 3 is the 2.0 added first; the range passes over the same value and must not reset its
    // label mark or colour.
    EXPECT_FALSE(levels.Items()[3].Label);
    EXPECT_EQ(levels.Items()[3].Color, 0xFFu);

    TContourLevels full;
    // The list can be filled exactly only if the bound is a multiple of the range limit and a
    // range of 1000 levels is allowed; the check after the loop would show otherwise.
    const int ranges = TContourLevels::MaxLevels / TContourLevels::MaxRangeLevels;
    for (int k = 0; k < ranges; ++k)
        ASSERT_EQ(full.AddRange(float(k * 1000), float(k * 1000 + 999), 1, QStringLiteral("0")), TResult::Added);
    ASSERT_EQ(int(full.Items().size()), TContourLevels::MaxLevels);
    EXPECT_TRUE(full.Full());
    EXPECT_EQ(full.Items()[1234].Text, QStringLiteral("1234"));
    // The five values are new and the list has no room left, so the whole range is refused.
    EXPECT_EQ(full.AddRange(-5, -1, 1, QStringLiteral("0")), TResult::Full);
    EXPECT_EQ(full.AddRange(0, 4, 1, QStringLiteral("0")), TResult::Added) << "all listed: nothing to add";
    EXPECT_FALSE(full.Add(-1, QStringLiteral("0")));
    EXPECT_EQ(int(full.Items().size()), TContourLevels::MaxLevels);
}

TEST(ContourLevels, FormatAndValueFollowTheText)
{
    EXPECT_EQ(LevelFormat(1, 1), QStringLiteral("0.0"));
    EXPECT_EQ(LevelFormat(3, 0), QStringLiteral("000"));
    EXPECT_EQ(FormatLevel(2.26, QStringLiteral("0.0")), QStringLiteral("2.3"));
    // The zeros in the format set a minimum of digits, and the minus sign comes on top of them.
    EXPECT_EQ(FormatLevel(-2.5, QStringLiteral("00.00")), QStringLiteral("-02.50"));
    EXPECT_EQ(LevelValue(QStringLiteral("2.3")), 2.3f);
    // Level texts may use a decimal comma, and both spellings must give the same value.
    EXPECT_EQ(LevelValue(QStringLiteral("2,3")), 2.3f);
    TContourLevels levels;
    levels.Add(2.26, QStringLiteral("0.00"));
    // The text is written anew from the level's value, so 2.26 is rounded to 2.3 and not cut to
    // 2.2.
    levels.Reformat(QStringLiteral("0.0"));
    EXPECT_EQ(levels.Items()[0].Text, QStringLiteral("2.3"));
}

} // namespace
