/*
 * Interpolates linearly, solves dense linear systems and sorts floats in place to find their
 * median. SolveLinearSystem checks its arrays, tries pivots from the diagonal and, when these run
 * out, restores the input and eliminates with row exchanges. Both solvers overwrite the matrix and
 * leave the solution in the right side; MedianOfSingles likewise leaves its values sorted.
 */
#include "core/base/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

// An absolute limit, not scaled to the matrix, so the size of the coefficients affects what counts
// as zero.
constexpr double PivotLimit = 1e-12;

// Elimination with pivots taken from the diagonal only, the variables eliminated from the last
// position of index backwards. This is the solver the trend polynomials were computed with, so
// its results stay as they were; it fails on a system whose diagonal runs out of pivots even
// when the system is regular.
bool SolveByDiagonalPivots(int n, std::span<double> A, std::span<double> b, std::span<int> p)
{
    // Rows, columns and the entries of p count from 1 here, the spans from 0; the matrix is stored
    // row by row.
    auto a = [&](int row, int column) -> double& { return A[std::size_t(row - 1) * n + (column - 1)]; };
    auto rhs = [&](int row) -> double& { return b[row - 1]; };
    auto pos = [&](int i) -> int& { return p[i - 1]; };

    for (int k = n; k >= 2; --k) {
        int best = 1;
        for (int i = 2; i <= k; ++i) {
            if (std::fabs(a(pos(i), pos(i))) > std::fabs(a(pos(best), pos(best))))
                best = i;
        }
        // Exchanging two entries of p stands for exchanging row and column together. No matrix
        // element moves, so equation and variable keep their common number.
        std::swap(pos(best), pos(k));
        const int d = pos(k);
        if (std::fabs(a(d, d)) < PivotLimit)
            return false;
        for (int i = 1; i <= k - 1; ++i) {
            const int r = pos(i);
            if (a(r, d) == 0)
                continue;
            const double f = a(r, d) / a(d, d);
            rhs(r) = rhs(r) - f * rhs(d);
            // Column d is not cleared: position k drops out of the later steps, and the
            // substitution reads only columns at positions before its own.
            for (int j = 1; j <= k - 1; ++j)
                a(r, pos(j)) = a(r, pos(j)) - f * a(d, pos(j));
        }
    }
    // The last variable's pivot has no choice left; a zero there means a singular system.
    if (std::fabs(a(pos(1), pos(1))) < PivotLimit)
        return false;
    // Eliminating from the back leaves a lower triangle in the order of p, so the variables are
    // solved from position 1 upwards. The value of variable r ends in rhs(r) and needs no
    // reordering.
    for (int i = 1; i <= n; ++i) {
        const int r = pos(i);
        for (int j = 1; j <= i - 1; ++j)
            rhs(r) = rhs(r) - rhs(pos(j)) * a(r, pos(j));
        rhs(r) = rhs(r) / a(r, r);
    }
    return true;
}

// Gaussian elimination with row exchanges (partial pivoting), for the regular systems that the
// diagonal pivots cannot solve.
bool SolveByRowPivots(int n, std::span<double> A, std::span<double> b)
{
    auto a = [&](int row, int column) -> double& { return A[std::size_t(row) * n + column]; };
    for (int k = 0; k < n; ++k) {
        int best = k;
        for (int i = k + 1; i < n; ++i) {
            if (std::fabs(a(i, k)) > std::fabs(a(best, k)))
                best = i;
        }
        if (std::fabs(a(best, k)) < PivotLimit)
            return false;
        // Whole rows move together with their right side, while the columns stay, so b[i] ends up
        // as unknown i.
        if (best != k) {
            for (int j = 0; j < n; ++j)
                std::swap(a(k, j), a(best, j));
            std::swap(b[k], b[best]);
        }
        for (int i = k + 1; i < n; ++i) {
            const double f = a(i, k) / a(k, k);
            if (f == 0)
                continue;
            b[i] -= f * b[k];
            for (int j = k; j < n; ++j)
                a(i, j) -= f * a(k, j);
        }
    }
    // Works from the last row up, so b[j] for j > i already holds a solved unknown.
    for (int i = n - 1; i >= 0; --i) {
        double sum = b[i];
        for (int j = i + 1; j < n; ++j)
            sum -= a(i, j) * b[j];
        b[i] = sum / a(i, i);
    }
    return true;
}

}  // namespace

double InterpolateLinear(double y0, double y1, double x0, double x1, double x)
{
    // Equal x values would divide by zero. Otherwise x may lie outside the span: from (0, 10) to
    // (4, 20), x = 1 gives 12.5 and x = 6 gives 25.
    if (x1 == x0)
        return y0;
    const double dy = y1 - y0;
    const double dx = x - x0;
    const double span = x1 - x0;
    return y0 + dy * dx / span;
}

bool SolveLinearSystem(int n, std::span<double> matrix, std::span<double> rightSide, std::span<int> index)
{
    // The sign is tested first, because a negative n would become a huge size in the casts that
    // follow.
    if (n < 0 || matrix.size() < std::size_t(n) * n || rightSide.size() < std::size_t(n) ||
        index.size() < std::size_t(n))
        throw std::invalid_argument("SolveLinearSystem: arrays smaller than the system");
    std::vector<bool> seen(std::size_t(n) + 1, false);
    for (int i = 0; i < n; ++i) {
        // The range is tested before seen is read, so a bad entry cannot index outside it. n
        // entries within 1..n without a repeat are a permutation.
        if (index[i] < 1 || index[i] > n || seen[index[i]])
            throw std::invalid_argument("SolveLinearSystem: index is no permutation of 1..n");
        seen[index[i]] = true;
    }
    if (n == 0)
        return true;

    // The first solver changes both arrays before it may find a pivot missing, so the second needs
    // the original values.
    const std::vector<double> matrixCopy(matrix.begin(), matrix.begin() + std::size_t(n) * n);
    const std::vector<double> rightCopy(rightSide.begin(), rightSide.begin() + n);
    if (SolveByDiagonalPivots(n, matrix, rightSide, index))
        return true;
    std::copy(matrixCopy.begin(), matrixCopy.end(), matrix.begin());
    std::copy(rightCopy.begin(), rightCopy.end(), rightSide.begin());
    // The matrix 0 1 / 1 0 with right side 3, 5 gets here, as both diagonal entries are 0;
    // exchanging the rows gives the solution 5, 3.
    return SolveByRowPivots(n, matrix, rightSide);
}

void QuickSortSingles(std::span<float> values, int low, int high)
{
    if (low < 0 || high >= int(values.size()) || low >= high)
        return;
    int i = low;
    int j = high;
    // Copied by value, as the swaps below may move the element it came from.
    const float pivot = values[(low + high) / 2];
    do {
        // Both scans stop at elements equal to the pivot, which keeps them inside the range. For 3
        // 1 2 the pivot is 1: 3 and 1 are swapped, i ends at 1 and j at 0, and only 3 2 is left to
        // sort.
        while (values[i] < pivot)
            ++i;
        while (values[j] > pivot)
            --j;
        if (i <= j) {
            std::swap(values[i], values[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    if (low < j)
        QuickSortSingles(values, low, j);
    if (i < high)
        QuickSortSingles(values, i, high);
}

float MedianOfSingles(std::span<float> values)
{
    if (values.empty())
        return -9999999.0f;
    const int count = int(values.size());
    QuickSortSingles(values, 0, count - 1);
    if (count % 2 == 1)
        return values[count / 2];
    // The sum is taken in double so that two large floats cannot overflow it. For 1 2 4 8 the
    // middle pair is 2 and 4, and the median 3.
    return float((double(values[count / 2 - 1]) + double(values[count / 2])) / 2);
}
