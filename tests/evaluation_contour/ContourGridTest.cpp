/*
 * Checks how scattered samples become a grid of values: points are gathered from station entries,
 * weighted by inverse distance, and the rows handed over one by one through callbacks.
 * InverseDistanceRow is compared with a reference in doubles and then serves as the yardstick for
 * TGridComputation. Grid columns and rows count from 1 but the row vectors from 0, hence the c - 1
 * and r - 1 in the checks.
 */
#include "evaluation/contour/ContourGrid.h"
#include "evaluation/contour/GridComputation.h"
#include "evaluation/contour/SamplePoints.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// The interpolation worked out in doubles throughout.
double ReferenceValue(double gx, double gy, const std::vector<TSamplePoint>& points, double scale, int p)
{
    double sum = 0;
    double weights = 0;
    for (const TSamplePoint& s : points) {
        const double d = std::hypot((gx - s.X) * scale, (gy - s.Y) * scale);
        // A point on the node would weigh infinitely much, so it gets 10 instead. Exponent 0 gives
        // other points the weight 1, and -1 makes the weight equal to the distance, so that far
        // points count more. Without points the result would be 0 / 0.
        const double w = (d == 0) ? 10 : std::pow(d, -p);
        sum += w * s.Value;
        weights += w;
    }
    return sum / weights;
}

void ExpectGridMatchesReference(const TContourGrid& grid, const std::vector<TSamplePoint>& points, int p)
{
    const double scale = grid.Range().DistanceScale();
    for (int r = 1; r <= grid.Size(); ++r) {
        const std::vector<float> row = InverseDistanceRow(grid.Shape(), r, points, p);
        for (int c = 1; c <= grid.Size(); ++c) {
            const double expected = ReferenceValue(grid.NodeX(c), grid.NodeY(r), points, scale, p);
            // The tolerance is absolute up to a value of 1 and relative beyond it, since the row
            // is in floats.
            ASSERT_NEAR(row[std::size_t(c - 1)], expected, 1e-5 * std::max(1.0, std::abs(expected)))
                << "node " << c << "," << r << " exponent " << p;
        }
    }
}

TEST(ContourGrid, NodesLieOneCellShortOfTheRangeEnd)
{
    TContourGrid grid(50, {0, 500, 100, 300});
    EXPECT_FLOAT_EQ(grid.NodeX(1), 0);
    // The cell width is the range divided by the number of nodes, not by the gaps between them:
    // 500 / 50 = 10, so node 50 lies at 49 * 10 = 490. For y it is 200 / 50 = 4, which gives 100 +
    // 49 * 4 = 296.
    EXPECT_FLOAT_EQ(grid.NodeX(50), 490);
    EXPECT_FLOAT_EQ(grid.NodeY(50), 296);
    EXPECT_FLOAT_EQ(grid.Range().DistanceScale(), 1);
    EXPECT_FLOAT_EQ(grid.WorldToGridX(grid.GridToWorldX(17.25f)), 17.25f);
}

TEST(ContourGrid, ValuesFollowInverseDistanceForEveryExponent)
{
    const std::vector<TSamplePoint> points = {
        {37, 412, 3.5f}, {250, 250, -1}, {480, 20, 7.25f}, {103, 77, 2}, {399, 333, 0.5f}};
    TContourGrid grid(20, {1, 500, 1, 500});
    for (int p : {0, 1, 2, 3, 5, -1})
        ExpectGridMatchesReference(grid, points, p);
}

TEST(ContourGrid, CoincidentPointWeighsTen)
{
    // Range 500 with N = 50: nodes 10 units apart, scale 1; the neighbour one cell away weighs 1/10^3.
    TContourGrid grid(50, {0, 500, 0, 500});
    const std::vector<TSamplePoint> points = {{0, 0, 1}, {10, 0, 5}};
    const std::vector<float> row = InverseDistanceRow(grid.Shape(), 1, points, 3);
    EXPECT_NEAR(row[0], (10 * 1 + 0.001 * 5) / 10.001, 1e-6);
    // A sample is therefore not reproduced exactly at its own node: 10.005 / 10.001 is about
    // 1.0004.
    EXPECT_NE(row[0], 1.0f);
    // Exponent 0: a plain mean except where a point coincides.
    const std::vector<float> flat = InverseDistanceRow(grid.Shape(), 1, points, 0);
    EXPECT_NEAR(flat[0], (10 * 1 + 5) / 11.0, 1e-6);
    // Index 5 is node 6 at x = 50, away from both points, so their equal weights give (1 + 5) / 2.
    EXPECT_NEAR(flat[5], 3, 1e-6);
}

TEST(ContourGrid, ShadeSpansTheValueRange)
{
    EXPECT_EQ(GridShade(2, 2, 2), 0);
    EXPECT_EQ(GridShade(4, 2, 2), 255);
    // The arguments are value, minimum and span, not maximum. Half the span gives 127.5, and the
    // fraction is cut off.
    EXPECT_EQ(GridShade(3, 2, 2), 127);
}

TEST(ContourSamples, StationCoordinatesStandInOnlyWhenBothAreZero)
{
    // The two kinds give different positions, so the result shows which one AddSample asked for.
    const TStationCoordinates station = [](const QString& number, int kind) -> std::optional<std::pair<float, float>> {
        if (number != QLatin1String("STATION1"))
            return std::nullopt;
        return kind == ccMapPosition ? std::pair(7.0f, 8.0f) : std::pair(70.0f, 80.0f);
    };
    TSampleSettings settings;
    TSampleSet set;
    AddSample(set, QStringLiteral("STATION1"), {0, 0, 1, 0, true}, settings, station);
    // One zero coordinate is still a real position, so this sample stays at (0, 5) although the
    // station is known.
    AddSample(set, QStringLiteral("STATION1"), {0, 5, 2, 0, true}, settings, station);
    settings.Coordinates = ccMapPosition;
    AddSample(set, QStringLiteral("STATION1"), {0, 0, 3, 0, true}, settings, station);
    // Unknown station, no own coordinates, or no valid value: skipped.
    AddSample(set, QStringLiteral("OTHER"), {0, 0, 4, 0, true}, settings, station);
    AddSample(set, QStringLiteral("STATION1"), {1, 1, 5, 0, false}, settings, station);
    ASSERT_EQ(set.Points.size(), 3u);
    EXPECT_EQ(set.Points[0].X, 70);
    EXPECT_EQ(set.Points[0].Y, 80);
    EXPECT_EQ(set.Points[1].X, 0);
    EXPECT_EQ(set.Points[1].Y, 5);
    EXPECT_EQ(set.Points[2].X, 7);
    // The skipped samples carry the values 4 and 5, so a maximum of 3 shows that they did not
    // widen the range.
    EXPECT_EQ(set.Range.Minimum, 1);
    EXPECT_EQ(set.Range.Maximum, 3);
}

TEST(ContourSamples, DistanceToSurfaceSubtractsFromTheChosenHeight)
{
    TSampleSettings settings;
    settings.DistanceToSurface = true;
    TSampleSet set;
    // The value is a distance down from the height: 10 - 2.5 = 7.5. With a height of 0 the result
    // turns negative. The samples have coordinates of their own, so no station lookup is passed.
    AddSample(set, {}, {1, 1, 2.5f, 10, true}, settings, {});
    AddSample(set, {}, {1, 1, 2.5f, 0, true}, settings, {});
    EXPECT_EQ(set.Points[0].Value, 7.5f);
    EXPECT_EQ(set.Points[1].Value, -2.5f);
    // Options 1 and 2 pick Height1 and Height2; 3 picks neither and yields 0.
    for (auto [option, expected] : {std::pair(1, 11.0f), std::pair(2, 22.0f), std::pair(3, 0.0f)}) {
        TSsParameter p;
        p.Height1 = 11;
        p.Height2 = 22;
        EXPECT_EQ(SurfaceHeight(p, option), expected) << option;
    }
}

TEST(ContourSamples, NoPointLeavesTheRangeEmpty)
{
    TSampleSet set;
    EXPECT_TRUE(set.Range.Empty());
    set.Range.Take(3);
    EXPECT_FALSE(set.Range.Empty());
    // A single value is both minimum and maximum, so a span of 0 does not mean that the range is
    // empty.
    EXPECT_EQ(set.Range.Range(), 0);
}

TEST(ContourSamples, TestPointsTakeTheValuesTwoToFour)
{
    const TSampleSet set = MakeTestPoints(18, {1, 500, 1, 500}, 7);
    ASSERT_EQ(set.Points.size(), 18u);
    for (const TSamplePoint& p : set.Points) {
        EXPECT_TRUE(p.Value == 2 || p.Value == 3 || p.Value == 4);
        EXPECT_GE(p.X, 1);
        EXPECT_LE(p.Y, 500);
    }
}

TEST(ContourSamples, EntriesSplitIntoStationAndSensor)
{
    // Both parts stay texts, as numbers would lose their leading zeros.
    EXPECT_EQ(SplitSensorEntry(QStringLiteral("0000001234/0010")),
              std::pair(QStringLiteral("0000001234"), QStringLiteral("0010")));
}

} // namespace

namespace {

TEST(GridComputation, HandsOverEveryRowInOrderThenFinishes)
{
    const TGridShape shape{12, {1, 500, 1, 500}};
    const std::vector<TSamplePoint> points = {{30, 40, 1}, {400, 300, 6}};
    std::vector<int> rows;
    std::vector<float> lastRow;
    bool finished = false;
    // Starts as true so that the final check passes only if the callback has set it.
    bool wasCancelled = true;
    // Declared after the variables its callbacks write to, so it is destroyed before them.
    TGridComputation computation;
    computation.Start(
        shape, points, 3,
        [&](int r, std::vector<float> values) {
            rows.push_back(r);
            lastRow = std::move(values);
        },
        [&](bool cancelled) {
            finished = true;
            wasCancelled = cancelled;
        });
    // Rows and the finishing call are checked without locks below, so both must have been
    // delivered when Wait returns.
    computation.Wait();
    ASSERT_EQ(rows.size(), 12u);
    for (int r = 1; r <= 12; ++r)
        EXPECT_EQ(rows[std::size_t(r - 1)], r);
    EXPECT_EQ(lastRow, InverseDistanceRow(shape, 12, points, 3));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(wasCancelled);
}

TEST(GridComputation, CancelStopsBeforeTheLastRow)
{
    const TGridShape shape{200, {1, 500, 1, 500}};
    int rows = 0;
    bool wasCancelled = false;
    TGridComputation computation;
    computation.Start(
        shape, {{30, 40, 1}}, 3,
        [&](int, std::vector<float>) {
            // Cancels from inside the row callback. No further row may be delivered afterwards,
            // even one already computed, and the finishing call must still come.
            if (++rows == 3)
                computation.Cancel();
        },
        [&](bool cancelled) { wasCancelled = cancelled; });
    computation.Wait();
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(wasCancelled);
}

} // namespace
