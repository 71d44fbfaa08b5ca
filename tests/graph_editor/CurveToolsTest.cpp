// The editor's curve tools and the stand-alone spline: their mathematics, the control point
// rules, the checks before a tool starts and how a curve is written into the edit buffer.

#include "graph/editor/CurveTools.h"
#include "graph/editor/EditBuffer.h"
#include "tests/graph_editor/EditBufferFixture.h"

#include <gtest/gtest.h>

namespace {

using CurveToolsTest = EditBufferTest;

// With unit spacing the inner equation is 4 M = 6 (0 - 2 + 0), so M = -3 at x = 1. Halfway to a
// neighbour the chord gives 0.5 and the curvature adds 3 * 0.375 / 6 = 0.1875, hence 0.6875.
TEST(SplineTest, NaturalSplineThroughThreePoints)
{
    TNaturalSpline spline;
    spline.Compute({{0, 0}, {1, 1}, {2, 0}});
    EXPECT_DOUBLE_EQ(spline.SecondDerivative(1), -3);
    EXPECT_DOUBLE_EQ(spline.ValueAt(0.5), 0.6875);
    EXPECT_DOUBLE_EQ(spline.ValueAt(1.5), 0.6875);
    EXPECT_DOUBLE_EQ(spline.ValueAt(2), 0);

    TSpline script; // points in any order; a second point at one x is ignored
    script.AddControlPoint(2, 0);
    script.AddControlPoint(0, 0);
    script.AddControlPoint(1, 1);
    script.AddControlPoint(1, 5);
    EXPECT_EQ(script.Count(), 3);
    EXPECT_DOUBLE_EQ(script.GetValue(0.5), 0.6875);
    EXPECT_EQ(script.GetValue(2.5), 0); // outside the points' span
    script.DeleteControlPoint(4); // out of range: ignored
    script.DeleteControlPoint(2); // (1, 1) after sorting: a straight line remains
    EXPECT_DOUBLE_EQ(script.GetValue(0.5), 0);
    float x = -1, y = -1;
    // Control points are numbered from 1 and two remain, so number 3 leaves x and y as they were.
    script.GetControlPoint(3, x, y);
    EXPECT_EQ(x, -1);
    script.GetControlPoint(2, x, y);
    EXPECT_EQ(x, 2);
    script.AddControlPoint(4, 4);
    // The points are now (0, 0), (2, 0), (4, 4), so 8 M2 = 12. At x = 3 the chord gives 2 and the
    // curvature takes off 1.5 * 4 / 6 * 0.375 = 0.375.
    EXPECT_DOUBLE_EQ(script.GetValue(3), 1.625); // recomputed after the change: M2 = 1.5
}

TEST(SplineTest, HundredPointsAtMost)
{
    TSpline spline;
    // The tool's list already holds the two boundary points, and they count toward its limit, so
    // it takes two points fewer than the spline before it is full.
    TCurveTool tool(ckPolygon, {0, 0}, {1000, 0});
    for (int i = 1; i <= 120; ++i) {
        spline.AddControlPoint(i, i);
        tool.AddPoint(i, i);
    }
    EXPECT_EQ(spline.Count(), TSpline::MaxPoints);
    EXPECT_EQ(int(tool.Points().size()), TCurveTool::MaxPoints);
    // A full tool reports -1 instead of an index, even for a time between its boundary points.
    EXPECT_EQ(tool.AddPoint(500, 1), -1);
}

TEST_F(CurveToolsTest, PolygonOnAPeriodicGridRebuildsTheRange)
{
    const std::int32_t quarterHour = 9000;
    // The fixture places these seven rows at 10-minute steps whatever the interval, so most of
    // them miss the 15-minute grid. Nine rows at the end mean the old ones were removed, not
    // merged with the new.
    Buffer({1, 1, 1, 1, 1, 1, 1}, {}, quarterHour);
    TCurveTool tool(ckPolygon, {May(3, 10), 5}, {May(3, 12), 5});
    EXPECT_EQ(tool.AddPoint(May(3, 11), 7), 1);
    tool.Prepare();
    // The grid step is passed in days: 9000 / 864000 is 1/96 of a day. From 10:00 to 12:00 that
    // makes nine times with both ends, and the line rises 0.5 per step up to 7 at 11:00.
    WriteCurveIntoBuffer(*buffer, tool, cfmPeriodic, quarterHour / double(TenthsPerDay));
    const std::vector<TRow> rows = Rows();
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(Values(), (std::vector<float>{5, 5.5, 6, 6.5, 7, 6.5, 6, 5.5, 5}));
    for (const TRow& row : rows)
        EXPECT_EQ(row.Flags, 0x8000);
    EXPECT_TRUE(SameTime(rows[4].Time, May(3, 11)));
}

TEST_F(CurveToolsTest, SlidingCorrectionAddsTheDriftAndKeepsMissingValues)
{
    Buffer({10, 10, 10, 0, 10}, {0, 0, 0, 0x1000, 0});
    TCurveTool tool(ckSlidingCorrection, {Step(0), 10}, {Step(4), 10});
    EXPECT_TRUE(tool.DragPoint(0, Step(1), 12)); // boundary points move only up and down
    EXPECT_TRUE(tool.DragPoint(1, Step(1), 9));
    EXPECT_TRUE(SameTime(tool.Points()[0].Time, Step(0)));
    // The drift runs in a straight line from +2 at the left ruler to -1 at the right, losing 0.75
    // per step: 10 + 1.25 at the second row and 10 + 0.5 at the third.
    tool.Prepare(buffer.get());
    WriteCurveIntoBuffer(*buffer, tool, cfmExistingValues);
    const std::vector<float> values = Values();
    EXPECT_FLOAT_EQ(values[0], 12);
    EXPECT_FLOAT_EQ(values[1], 11.25f);
    EXPECT_FLOAT_EQ(values[2], 10.5f);
    EXPECT_FLOAT_EQ(values[4], 9);
    // The missing row keeps 0x1000 and still gains the edit mark 0x8000, which makes 0x9000.
    EXPECT_EQ(Flags(), (std::vector<int>{0x8000, 0x8000, 0x8000, 0x9000, 0x8000}));
}

// The control points are written at their own times, and a day without one gets a single row at
// 12:00. 10 May therefore has no noon row, although its noon lies on the curve.
TEST_F(CurveToolsTest, ControlPointsModeFillsWholeDaysAtNoon)
{
    Buffer({});
    TCurveTool tool(ckPolygon, {May(10, 6), 0}, {May(13, 6), 3});
    tool.Prepare();
    WriteCurveIntoBuffer(*buffer, tool, cfmControlPoints);
    const std::vector<TRow> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    const double expected[] = {May(10, 6), May(11, 12), May(12, 12), May(13, 6)};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(SameTime(rows[i].Time, expected[i])) << i;
    EXPECT_FLOAT_EQ(rows[1].Value, 3 * 30.0f / 72); // 30 of 72 hours along the line to 3
}

// These are the points of the three-point spline above with time stretched. Stretching the time
// axis does not change the values of a natural spline, so the quarter points are again 0.6875.
TEST_F(CurveToolsTest, SplineAtExistingValuesReplacesEachValue)
{
    Buffer({0, 9, 9, 9, 0});
    TCurveTool tool(ckSpline, {Step(0), 0}, {Step(4), 0});
    tool.AddPoint(Step(2), 1);
    tool.Prepare();
    WriteCurveIntoBuffer(*buffer, tool, cfmExistingValues);
    const std::vector<float> expected{0, 0.6875f, 1, 0.6875f, 0};
    const std::vector<float> values = Values();
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(values[i], expected[i], 1e-5) << i;
}

TEST(CurveToolTest, ControlPointRules)
{
    TCurveTool polygon(ckPolygon, {10, 1}, {20, 1});
    EXPECT_FALSE(polygon.DragPoint(0, 10, 5)); // boundary points of polygon and spline stay
    const int inner = polygon.AddPoint(15, 2);
    ASSERT_EQ(inner, 1);
    // The point stops just before the right boundary at 20, while the dragged value 3 is taken in
    // full.
    polygon.DragPoint(inner, 30, 3); // never past a neighbour
    EXPECT_LT(polygon.Points()[1].Time, 20);
    EXPECT_GT(polygon.Points()[1].Time, 19.99);
    EXPECT_EQ(polygon.Points()[1].Value, 3);

    struct TCase {
        double Time, Value;
        int Message;
        double KeptValue;
    };
    // The edits run in order on the same point, so each KeptValue depends on the rows before it. A
    // refused time leaves the value alone, and a value off the axis is dropped without a message.
    const TCase edits[] = {
        {25, 4, emTimeOutOfEditRange, 3}, // inner time outside the range
        {15, 99, emNone, 3},              // value outside the axis: ignored
        {12, 4, emNone, 4},
    };
    for (const TCase& c : edits) {
        EXPECT_EQ(polygon.EditPoint(1, c.Time, c.Value, 0, 10), c.Message);
        EXPECT_EQ(polygon.Points()[1].Value, c.KeptValue);
    }
    // The edited point now stands at 12, so the new one at 14 gets index 2 and its time is no
    // longer free for point 1.
    polygon.AddPoint(14, 1);
    EXPECT_EQ(polygon.EditPoint(1, 14, 2, 0, 10), emTimeTaken);

    polygon.Select(0);
    EXPECT_FALSE(polygon.DeleteSelectedPoint());
    polygon.Select(1);
    EXPECT_TRUE(polygon.DeleteSelectedPoint());
    // Two boundary points and two inner ones, less the deleted one.
    EXPECT_EQ(polygon.Points().size(), 3u);
}

// The view spans times 1 to 5 and the right boundary value is fixed at 5, so each row of the table
// fails at most one check. On the reversed axis 5 still lies between 10 and 0.
TEST(CurveToolTest, StartChecks)
{
    struct TCase {
        bool Visible;
        double Left, Right, LeftValue, YMin, YMax;
        int Message;
    };
    const TCase cases[] = {
        {false, 2, 4, 5, 0, 10, emRangeNotMarked},
        {true, 4, 4, 5, 0, 10, emRangeNotMarked},
        {true, 0.5, 4, 5, 0, 10, emRulerOutOfView},
        {true, 2, 4, 11, 0, 10, emBoundaryOutOfView},
        {true, 2, 4, 5, 10, 0, emNone}, // a reversed axis
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CheckCurveToolStart({c.Visible, {c.Left, c.LeftValue}, {c.Right, 5}, 1, 5, c.YMin, c.YMax}),
                  c.Message);
}

TEST_F(CurveToolsTest, AdoptionTakesValuesBetweenTheRulers)
{
    Buffer({1, 2, 0, 4, 5}, {0, 0, 0x1000, 0, 0});
    TAdoptedPoints adopted = AdoptExistingValues(*buffer, Step(0), Step(4), 0, 10);
    EXPECT_EQ(adopted.Message, emNone);
    ASSERT_EQ(adopted.Points.size(), 2u); // not the ruler values, not the missing one
    EXPECT_EQ(adopted.Points[0].Value, 2);
    EXPECT_EQ(adopted.Points[1].Value, 4);
    // The inner value 4 is above an axis that ends at 3.
    EXPECT_EQ(AdoptExistingValues(*buffer, Step(0), Step(4), 0, 3).Message, emValuesOutOfView);

    // With the rulers on the first and last of 102 rows, 100 values lie between them. That is
    // already too many beside the two boundary points, and no partial list is returned.
    std::vector<float> many(102, 1);
    Buffer(many);
    adopted = AdoptExistingValues(*buffer, Step(0), Step(101), 0, 10);
    EXPECT_EQ(adopted.Message, emTooManyPoints);
    EXPECT_TRUE(adopted.Points.empty());
}

TEST(CurveToolTest, ObserverValuesBetweenTheRulersBecomeControlPoints)
{
    // The 50 at time 4 is off the axis but sits on the right ruler, and the one at 9 lies beyond
    // it, so neither raises a message at first.
    const std::vector<TCurvePoint> observations{
        {2, 7}, {3, MissingObservation}, {3.5, 8}, {4, 50}, {9, 50}};
    TCurveStartCheck check{true, {2, 5}, {4, 5}, 1, 5, 0, 10};
    TAdoptedPoints adopted = ObserverValuePoints(observations, check);
    EXPECT_EQ(adopted.Message, emNone);
    ASSERT_EQ(adopted.Points.size(), 1u); // not those at the rulers, nor the one without a value
    EXPECT_EQ(adopted.Points[0].Value, 8);

    check.Right.Time = 4.5; // now 50 at 4 lies between the rulers
    EXPECT_EQ(ObserverValuePoints(observations, check).Message, emValuesOutOfView);
    check.YMin = check.YMax = 3; // an axis of no height checks nothing
    EXPECT_EQ(ObserverValuePoints(observations, check).Points.size(), 2u);
    check = {true, {2, 5}, {4, 11}, 1, 5, 10, 0}; // inverted axis
    EXPECT_EQ(ObserverValuePoints(observations, check).Message, emBoundaryOutOfView);
    // The boundary value 11 is still off the axis here, so the result also fixes the order: the
    // ruler check comes before the boundary value check.
    check.Right.Time = 6;
    EXPECT_EQ(ObserverValuePoints(observations, check).Message, emRulerOutOfView);

}

// The added point lies 2 above the series, and the boundary points lie on it. The drift is
// therefore 0, 1, 2, 1, 0 over the five rows.
TEST_F(CurveToolsTest, ObserverValueShiftsTheSeriesThroughIt)
{
    Buffer({10, 10, 10, 10, 10});
    TCurveTool tool(ckSlidingCorrection, {Step(0), 10}, {Step(4), 10});
    tool.AddPoint(Step(2), 12);
    tool.Prepare(buffer.get());
    WriteCurveIntoBuffer(*buffer, tool, cfmExistingValues);
    EXPECT_EQ(Values(), (std::vector<float>{10, 11, 12, 11, 10}));
}

} // namespace
