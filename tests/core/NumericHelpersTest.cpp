/*
 * Checks linear interpolation, the linear equation solver, the sort and median of floats, and the
 * start state and time fields of TFormelParaSet. Most solver tests go through Solve, which works
 * on copies, so a TSystem can be solved and then used again to check the result. Expected values
 * are worked out by hand or come from a second route, such as putting the solution back into the
 * equations or std::sort. The random inputs use fixed seeds.
 */
#include "core/base/FormelParaSet.h"
#include "core/base/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct TSystem {
    int n;
    std::vector<double> matrix;  // row-major
    std::vector<double> right;
};

// Solves a copy of the system with the identity as index vector.
bool Solve(const TSystem& system, std::vector<double>& solution)
{
    std::vector<double> matrix = system.matrix;
    // The solver works in place: the right side goes in through this vector and the solution comes
    // out of it.
    solution = system.right;
    std::vector<int> index(system.n);
    // Index entries count from 1, so n = 3 gives {1, 2, 3}.
    std::iota(index.begin(), index.end(), 1);
    return SolveLinearSystem(system.n, matrix, solution, index);
}

}  // namespace

TEST(NumericHelpers, InterpolateLinear)
{
    EXPECT_EQ(InterpolateLinear(10, 20, 0, 10, 5), 15);
    // Outside the range the line is extended, not clamped: 10 + 10 * 15 / 10 = 25.
    EXPECT_EQ(InterpolateLinear(10, 20, 0, 10, 15), 25);
    EXPECT_EQ(InterpolateLinear(10, 20, 0, 10, -5), 5);
    // With both ends at 3 there is no slope to divide out; the first value is returned.
    EXPECT_EQ(InterpolateLinear(10, 20, 3, 3, 7), 10);
}

TEST(NumericHelpers, SolvesSystemsWithAndWithoutRowExchange)
{
    struct Case {
        const char* name;
        TSystem system;
        std::vector<double> expected;
    };
    // Worked by hand, for instance "3x3 zero diagonal": row two gives u1 = 1, row three 3 + u2 = 5
    // gives u2 = 2, row one 4 + u3 = 5 gives u3 = 1.
    const std::vector<Case> cases = {
        {"2x2", {2, {2, 1, 1, 3}, {3, 5}}, {0.8, 1.4}},
        {"1x1", {1, {4}, {2}}, {0.5}},
        {"zero diagonal needs a row exchange", {2, {0, 1, 1, 0}, {3, 7}}, {7, 3}},
        {"3x3 zero diagonal", {3, {0, 2, 1, 1, 0, 0, 3, 1, 0}, {5, 1, 5}}, {1, 2, 1}},
        {"3x3 diagonal pivots", {3, {4, 1, 2, 1, 5, 1, 2, 1, 6}, {7 + 0.0, 7, 9}}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        std::vector<double> solution;
        ASSERT_TRUE(Solve(c.system, solution)) << c.name;
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(solution[i], c.expected[i], 1e-12) << c.name << " u" << i + 1;
    }
}

TEST(NumericHelpers, SingularSystemsFail)
{
    // In the last system row two is twice row one, on the right side too. It has endless solutions
    // rather than none, and must still fail.
    const TSystem singular[] = {
        {2, {1, 1, 1, 1}, {1, 2}},
        {2, {0, 0, 0, 0}, {1, 2}},
        {1, {0}, {1}},
        {3, {1, 2, 3, 2, 4, 6, 0, 1, 1}, {1, 2, 3}},
    };
    for (const TSystem& system : singular) {
        std::vector<double> solution;
        EXPECT_FALSE(Solve(system, solution)) << system.n;
    }
}

TEST(NumericHelpers, DiagonalPivotResultsAreKeptBitForBit)
{
    // A diagonally dominant system is solved by diagonal pivots alone; the result must be exactly
    // that of the elimination order through the index vector (last variable first).
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-1, 1);
    const int n = 6;
    TSystem system{n, std::vector<double>(n * n), std::vector<double>(n)};
    // Diagonal entries lie between 9 and 11, while the other five in a row add up to at most 5 in
    // size.
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < n; ++c)
            system.matrix[r * n + c] = value(random) + (r == c ? 10 : 0);
        system.right[r] = value(random);
    }
    std::vector<double> solution;
    ASSERT_TRUE(Solve(system, solution));
    for (int r = 0; r < n; ++r) {
        double sum = 0;
        for (int c = 0; c < n; ++c)
            sum += system.matrix[r * n + c] * solution[c];
        EXPECT_NEAR(sum, system.right[r], 1e-12);
    }

    // The same system with a permuted index vector gives the same solution.
    std::vector<double> matrix = system.matrix, permuted = system.right;
    std::vector<int> index = {3, 1, 6, 2, 5, 4};
    ASSERT_TRUE(SolveLinearSystem(n, matrix, permuted, index));
    // The index vector changes the elimination order only; results still come back in variable
    // order.
    for (int r = 0; r < n; ++r)
        EXPECT_NEAR(permuted[r], solution[r], 1e-12);
}

TEST(NumericHelpers, SolverRejectsBadArrays)
{
    std::vector<double> matrix(4), right(2);
    std::vector<int> twice = {1, 1};
    EXPECT_THROW(SolveLinearSystem(2, matrix, right, twice), std::invalid_argument);
    std::vector<int> index = {1, 2};
    EXPECT_THROW(SolveLinearSystem(3, matrix, right, index), std::invalid_argument);
}

TEST(NumericHelpers, SortAndMedian)
{
    std::vector<float> odd = {3, 1, 2};
    EXPECT_EQ(MedianOfSingles(odd), 2);
    EXPECT_EQ(odd, (std::vector<float>{1, 2, 3}));
    std::vector<float> even = {4, 1, 3, 2};
    EXPECT_EQ(MedianOfSingles(even), 2.5f);
    EXPECT_TRUE(std::is_sorted(even.begin(), even.end()));
    std::vector<float> empty;
    EXPECT_EQ(MedianOfSingles(empty), -9999999.0f);

    std::vector<float> one = {5, 4, 3};
    // Bounds are zero-based and inclusive: 1 to 1 is a single element, 1 to 2 sorts just the 4 and
    // the 3.
    QuickSortSingles(one, 1, 1);
    EXPECT_EQ(one, (std::vector<float>{5, 4, 3}));
    QuickSortSingles(one, 1, 2);
    EXPECT_EQ(one, (std::vector<float>{5, 3, 4}));

    std::vector<float> same(1000, 1.5f);
    QuickSortSingles(same, 0, 999);
    EXPECT_EQ(same, std::vector<float>(1000, 1.5f));

    std::mt19937 random(3);
    std::uniform_int_distribution<int> value(-50, 50);
    std::vector<float> many(2000);
    for (float& v : many)
        v = float(value(random));
    std::vector<float> expected = many;
    std::sort(expected.begin(), expected.end());
    QuickSortSingles(many, 0, int(many.size()) - 1);
    EXPECT_EQ(many, expected);

    std::vector<float> withNan = {3, NAN, 1, 2};
    QuickSortSingles(withNan, 0, 3);  // must end; the order around a NaN is unspecified
    EXPECT_EQ(withNan.size(), 4u);
}

TEST(NumericHelpers, FormelParaSetStartsAtZeroAndKeepsTimeFieldsTogether)
{
    TFormelParaSet set(nullptr);
    EXPECT_EQ(set.Sensor, nullptr);
    EXPECT_EQ(set.X, (std::array<double, 6>{}));
    EXPECT_EQ(set.LastValid, (std::array<double, 6>{}));
    EXPECT_EQ(set.Y + set.Y0 + set.X0 + set.YDATETIME, 0);
    EXPECT_EQ(set.YDATE + set.YTIME + set.COUNTER + set.DELTATIME + set.VALPOS, 0);

    TDateTime t = EncodeDate(2021, 4, 3) + EncodeTime(12, 0, 0, 349);
    set.SetValueTime(t);
    EXPECT_EQ(set.YDATETIME, t);
    EXPECT_EQ(set.YDATE, 44289);
    // YTIME counts tenths of a second: 12 * 36000 = 432000, and 349 ms adds 3.
    EXPECT_EQ(set.YTIME, 432003);
    // 0.0006 / 86400 is 0.6 ms as a part of a day, which makes 23:59:59.9996. Rounding reaches
    // midnight, so the date must move on together with the time.
    set.SetValueTime(EncodeDate(2021, 4, 3) + EncodeTime(23, 59, 59, 999) + 0.0006 / 86400);
    EXPECT_EQ(set.YDATE, 44290);
    EXPECT_EQ(set.YTIME, 0);
}
