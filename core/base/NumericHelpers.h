#pragma once

// Numeric routines shared by the evaluations and the virtual sensors: linear interpolation, a
// dense linear solver, and sorting and the median of single-precision arrays.

#include <span>

// y0 + (y1 - y0) * (x - x0) / (x1 - x0); y0 when x1 equals x0. Extrapolates outside [x0, x1].
double InterpolateLinear(double y0, double y1, double x0, double x1, double x);

// Solves matrix * u = rightSide in place. matrix holds n * n doubles, element (row, column) at
// (row - 1) * n + column - 1; index is the caller's permutation of 1..n. On success the solution
// stands in rightSide, indexed by the variable's number. False when the system is singular (a
// pivot below 1e-12 in absolute value). Systems that need a row exchange are solved too; matrix
// and index are working storage. Raises std::invalid_argument when the arrays are too small or
// index is no permutation of 1..n.
bool SolveLinearSystem(int n, std::span<double> matrix, std::span<double> rightSide, std::span<int> index);

// Sorts values[low..high] ascending in place.
void QuickSortSingles(std::span<float> values, int low, int high);

// Sorts the whole array and returns its median (the mean of the two middle values for an even
// count); -9999999, the missing value, for an empty array.
float MedianOfSingles(std::span<float> values);
