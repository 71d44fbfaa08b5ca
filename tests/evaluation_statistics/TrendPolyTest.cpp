/*
 * Checks the least-squares polynomial by fitting points with known answers and comparing
 * coefficients, values and drawn lines. Fit sets the degree and origin, clears the sums, feeds the
 * points and solves; most tests start from the object it returns. The harder cases cover singular
 * systems, a moved origin and large date values, where rounding decides the outcome. The last test
 * draws through a graph view onto a recording canvas.
 */
#include "evaluation/statistics/TrendPoly.h"
#include "graph/window/GraphView.h"
#include "tests/graph_draw/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Takes pairs as x, y while AddPoint expects y first, so the loop swaps them. Clear comes before
// the points because it resets what an earlier fit left, and Solve comes after the last one.
TTrendPoly Fit(int degree, const std::vector<std::pair<double, double>>& xy, bool originAtFirst = false)
{
    TTrendPoly trend;
    trend.Degree = degree;
    trend.OriginAtFirstPoint = originAtFirst;
    trend.Clear();
    for (const auto& [x, y] : xy)
        trend.AddPoint(y, x);
    trend.Solve();
    return trend;
}

} // namespace

TEST(TrendPoly, FitsTheLineThroughThreePoints)
{
    const TTrendPoly trend = Fit(1, {{0, 1}, {1, 3}, {2, 5}});
    EXPECT_TRUE(trend.Solved);
    EXPECT_NEAR(trend.GetCoefficient(0), 1, 1e-12);
    EXPECT_NEAR(trend.GetCoefficient(1), 2, 1e-12);
    // Coefficients beyond the degree or below 0 read as 0 instead of reaching outside the table.
    EXPECT_EQ(trend.GetCoefficient(3), 0);
    EXPECT_EQ(trend.GetCoefficient(-1), 0);
    EXPECT_NEAR(trend.Evaluate(10), 21, 1e-12);
    EXPECT_EQ(trend.CoefficientsText(), QStringLiteral("b0: 1   b1: 2   "));
}

TEST(TrendPoly, FailsOnTooFewPointsAndKeepsTheSinglePointAsB0)
{
    // Two points do not fix a parabola: the normal equations are singular.
    const TTrendPoly singular = Fit(2, {{0, 1}, {1, 3}});
    EXPECT_FALSE(singular.Solved);
    EXPECT_EQ(singular.GetCoefficient(0), 0);
    EXPECT_EQ(singular.GetCoefficient(1), 0);
    EXPECT_FALSE(Fit(3, {{0, 1}, {1, 3}}).Solved);
    EXPECT_FALSE(Fit(1, {}).Solved);

    TTrendPoly one = Fit(1, {{4, 7.5}});
    EXPECT_FALSE(one.Solved);
    // One point cannot fix a line, so Solved stays false, yet b0 takes its y value and b1 remains
    // 0.
    EXPECT_EQ(one.GetCoefficient(0), 7.5);
    EXPECT_EQ(one.GetCoefficient(1), 0);
    // A single point after a good fit keeps Solved as it was; Clear resets it.
    TTrendPoly trend = Fit(0, {{0, 2}, {1, 4}});
    ASSERT_TRUE(trend.Solved);
    EXPECT_NEAR(trend.GetCoefficient(0), 3, 1e-12);
    // Resetting Count by hand starts a new set of points without the other effects of Clear, which
    // would also reset Solved.
    trend.Count = 0;
    trend.AddPoint(9, 5);
    trend.Solve();
    EXPECT_TRUE(trend.Solved);
    EXPECT_EQ(trend.GetCoefficient(0), 9);
    trend.Clear();
    EXPECT_FALSE(trend.Solved);
    // Clear leaves the last y value standing.
    EXPECT_EQ(trend.LastY, 9);
}

TEST(TrendPoly, OriginAtTheFirstPointMovesTheCoefficientsNotTheCurve)
{
    const TTrendPoly forward = Fit(1, {{10, 1}, {11, 3}, {12, 5}}, true);
    const TTrendPoly backward = Fit(1, {{12, 5}, {11, 3}, {10, 1}}, true);
    EXPECT_EQ(forward.Origin, 10);
    EXPECT_EQ(backward.Origin, 12);
    EXPECT_NEAR(forward.GetCoefficient(0), 1, 1e-9);
    EXPECT_NEAR(backward.GetCoefficient(0), 5, 1e-9);
    // Evaluate expects x measured from Origin. Forward gives 1 + 2 (x - 10) and backward 5 + 2 (x
    // - 12); at x = 20 both are 21.
    for (double x : {9.0, 11.5, 20.0})
        EXPECT_NEAR(forward.Evaluate(x - forward.Origin), backward.Evaluate(x - backward.Origin), 1e-9);
}

TEST(TrendPoly, RecoversAFifthDegreePolynomial)
{
    const double b[] = {1.5, -2, 0.25, 0.5, -0.125, 0.0625};
    // Horner's scheme, from the highest coefficient down, so no powers are needed.
    auto p = [&](double x) {
        double sum = 0;
        for (int i = 5; i >= 0; --i)
            sum = sum * x + b[i];
        return sum;
    };
    std::vector<std::pair<double, double>> xy;
    // 41 points from -2 to 2 for six unknowns, so the system is well overdetermined and the points
    // lie exactly on the curve.
    for (int k = 0; k <= 40; ++k) {
        const double x = -2 + k * 0.1;
        xy.push_back({x, p(x)});
    }
    const TTrendPoly trend = Fit(5, xy);
    ASSERT_TRUE(trend.Solved);
    for (int i = 0; i <= 5; ++i)
        EXPECT_NEAR(trend.GetCoefficient(i), b[i], 1e-9) << i;
}

TEST(TrendPoly, FitsEveryDegreeOverDateTimesWithTheOriginAtZero)
{
    // 15-minute values of 20 days near day 46,000 (a level of 60 to 81 cm), the origin at 0 as
    // the graph window keeps it.
    const double first = 46000;
    std::vector<double> xs;
    for (int k = 0; k <= 20 * 96; ++k)
        xs.push_back(first + k / 96.0);
    // The raw dates are hard to fit: 46000 to the 9th power is about 9e41, and over 20 days its
    // neighbouring powers hardly differ in shape. The test curve is therefore built in u, where
    // all powers stay between -1 and 1.
    auto u = [&](double x) { return (x - first - 10) / 10; }; // -1..1 over the range
    for (int degree = 1; degree <= 9; ++degree) {
        SCOPED_TRACE(degree);
        // A polynomial of the degree itself is its own least-squares fit.
        auto exact = [&](double x) {
            double sum = 0;
            // The coefficients in u are 3, -1, 1, -0.5 and so on, so every power up to the degree
            // takes part.
            for (int j = degree; j >= 0; --j)
                sum = sum * u(x) + (j % 2 == 0 ? 3.0 : -2.0) / (j + 1);
            return 70 + sum;
        };
        std::vector<std::pair<double, double>> xy;
        for (double x : xs)
            xy.push_back({x, exact(x)});
        const TTrendPoly trend = Fit(degree, xy);
        ASSERT_TRUE(trend.Solved);
        double worst = 0;
        for (double x : xs)
            worst = std::max(worst, std::abs(trend.Evaluate(x) - exact(x)));
        EXPECT_LT(worst, 1e-6);
        // The coefficients are those of the same polynomial in x, as far as the rounding of its
        // largest terms allows.
        double sum = 0, magnitude = 0;
        for (int i = 0; i <= degree; ++i) {
            const double term = trend.GetCoefficient(i) * std::pow(first + 3, i);
            sum += term;
            magnitude += std::abs(term);
        }
        // The terms in x are huge and nearly cancel, so the tolerance grows with the sum of their
        // absolute values instead of being fixed.
        EXPECT_NEAR(sum, exact(first + 3), 1e-9 * magnitude);

        // For any other curve the residuals of a least-squares fit are orthogonal to every power
        // up to the degree.
        xy.clear();
        for (double x : xs)
            xy.push_back({x, 70.5 + 10.5 * std::sin((x - first) / 3) + std::cos(x * 7)});
        const TTrendPoly noisy = Fit(degree, xy);
        ASSERT_TRUE(noisy.Solved);
        for (int j = 0; j <= degree; ++j) {
            double dot = 0, residuals = 0, powers = 0;
            for (const auto& [x, y] : xy) {
                const double r = y - noisy.Evaluate(x);
                dot += r * std::pow(u(x), j);
                residuals += r * r;
                powers += std::pow(u(x), 2 * j);
            }
            // The dot product can never exceed the root of residuals times powers
            // (Cauchy-Schwarz), so the bound is relative: the residuals may share at most 1e-8 of
            // their size with this power.
            EXPECT_LT(std::abs(dot), 1e-8 * std::sqrt(residuals * powers)) << "power " << j;
        }
    }
}

TEST(TrendPoly, DrawsThroughTheViewInTwoDayStepsForALine)
{
    TGraphView view;
    view.StartTime = 1000;
    view.EndTime = 1009;
    view.YMin = 0;
    view.YMax = 100;
    TTrendPoly trend = Fit(1, {{1000, 10}, {1009, 28}});
    ASSERT_TRUE(trend.Solved);

    // From 1000 to 1009 the steps end at 1002, 1004, 1006 and 1008, which makes 4 lines; the odd
    // last day is not drawn. A range of 1.5 days holds no full step, and 2 days hold exactly one.
    struct TCase {
        double To;
        size_t Lines;
        double LastTime;
    } cases[] = {{1009, 4, 1008}, {1001.5, 0, 1000}, {1002, 1, 1002}};
    for (const TCase& c : cases) {
        TRecordingCanvas canvas;
        trend.Draw(view, 800, 1000, canvas, false, 1000, c.To);
        ASSERT_EQ(canvas.Lines.size(), c.Lines) << c.To;
        if (c.Lines > 0) {
            const TRecordedLine& last = canvas.Lines.back();
            EXPECT_EQ(last.To.x(), view.TimeToX(c.LastTime));
            EXPECT_NEAR(last.To.y(), view.ValueToY(10 + 2 * (c.LastTime - 1000)), 1); // rounding of the fit
            EXPECT_EQ(last.Pen.Color, QColor(0, 128, 0));
        }
        // The pen is black again after drawing, so the green of the trend does not leak into what
        // is drawn next.
        EXPECT_EQ(canvas.Pen().Color, QColor(Qt::black));
    }

    // Other degrees take 50 steps over the range; an unsolved fit draws nothing.
    trend.Degree = 2;
    // Needed before the new points, because the sums still hold those of the line fitted above.
    trend.Clear();
    for (double x : {1000.0, 1003.0, 1009.0})
        trend.AddPoint(x - 1000, x);
    trend.Solve();
    TRecordingCanvas canvas;
    trend.Draw(view, 800, 1000, canvas, false, 1000, 1009);
    EXPECT_EQ(canvas.Lines.size(), 50u);
    trend.Clear();
    TRecordingCanvas empty;
    trend.Draw(view, 800, 1000, empty, false, 1000, 1009);
    EXPECT_TRUE(empty.Lines.empty());
}
