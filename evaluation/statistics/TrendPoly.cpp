/*
 * Fits a polynomial to collected points by least squares and draws it as a curve. Points are
 * gathered after Clear, Solve computes the coefficients, and evaluation, drawing and text output
 * work from its result. The fit is kept in two forms: centred belongs to a variable scaled to
 * -1..1 and serves Evaluate, while Coefficients belongs to x - Origin and serves callers and the
 * text.
 */
#include "evaluation/statistics/TrendPoly.h"

#include "core/base/NumericHelpers.h"
#include "core/base/ProgramOptionsLock.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/NumberFormat.h"
#include "graph/window/GraphView.h"
#include "graph/window/MultiGraphConfig.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {

// Degrees outside 0..11 would index past the power sums.
int UsableDegree(int degree)
{
    return std::clamp(degree, 0, TTrendPoly::MaxDegree);
}

// Up to five decimals, trailing zeros dropped.
QString FormatUpToFiveDecimals(double value)
{
    QString text = FormatFloatPattern(value, QStringLiteral("0.00000"));
    // "1.50000" becomes "1.5". For "100.00000" the loop stops at the separator, so the zeros of
    // the whole number stay and the next step removes the bare separator.
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (!text.isEmpty() && !text.back().isDigit())
        text.chop(1);
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

} // namespace

void TTrendPoly::Clear()
{
    Count = 0;
    points.clear();
    Coefficients.fill(0);
    // Copies Coefficients, so it has to follow their reset.
    CentreOnOrigin();
    Origin = 0;
    Solved = false;
}

void TTrendPoly::AddPoint(double y, double x)
{
    // Set before the point is stored, so the first point lies at 0. Stored points are relative to
    // Origin, which therefore must not change until the next Clear.
    if (Count == 0 && OriginAtFirstPoint)
        Origin = x;
    LastY = y;
    points.emplace_back(x - Origin, y);
    ++Count;
}

void TTrendPoly::CentreOnOrigin()
{
    // With centre 0 and scale 1 the scaled variable equals x - Origin, so both forms share the
    // same coefficients.
    centre = 0;
    scale = 1;
    centred = Coefficients;
}

void TTrendPoly::Solve()
{
    const int n = UsableDegree(Degree);
    if (Count == 0 || Count < n) {
        Solved = false;
        return;
    }
    if (Count == 1) {
        Coefficients[0] = LastY;
        CentreOnOrigin();
        return;
    }
    // Pairs compare by x first, so these are the points with the smallest and largest x. For 0..10
    // centre and scale are both 5, and x = 10 gives u = 1. Unscaled, powers up to 22 could grow
    // far apart in size and spoil the solution. If all x are equal, scale 1 avoids a division by
    // zero.
    const auto [lowest, highest] = std::minmax_element(points.begin(), points.end());
    centre = (lowest->first + highest->first) / 2;
    scale = highest->first > lowest->first ? (highest->first - lowest->first) / 2 : 1;
    // The normal equations of u = (dx - centre) / scale, which lies in -1..1.
    const int size = n + 1;
    std::vector<double> sumU(size_t(2 * n + 1), 0.0);
    std::vector<double> right(size_t(size), 0.0);
    for (const auto& [dx, y] : points) {
        const double u = (dx - centre) / scale;
        double power = 1;
        for (int i = 0; i <= 2 * n; ++i) {
            if (i <= n)
                right[size_t(i)] += power * y;
            sumU[size_t(i)] += power;
            power *= u;
        }
    }
    std::vector<double> matrix(size_t(size) * size);
    // Each cell is the sum of u to the power row + column, so 2n + 1 sums fill the whole matrix.
    for (int row = 0; row < size; ++row)
        for (int column = 0; column < size; ++column)
            matrix[size_t(row) * size + column] = sumU[size_t(row + column)];
    std::vector<int> index(static_cast<size_t>(size));
    std::iota(index.begin(), index.end(), 1);
    Solved = SolveLinearSystem(size, matrix, right, index);
    // Callers that read the coefficients without asking Solved get zeros, not a half-eliminated
    // right side.
    Coefficients.fill(0);
    centred.fill(0);
    if (!Solved)
        return;
    // The solver leaves the solution in right, lowest power first.
    std::copy(right.begin(), right.end(), centred.begin());
    // b_i = sum over j >= i of a_j binomial(j, i) (-centre)^(j - i) / scale^j.
    for (int j = 0; j <= n; ++j) {
        // With centre 5, scale 5 and the scaled fit 3 + 2u, j = 1 gives a = 0.4, so b1 = 0.4 and
        // b0 = 3 - 0.4 * 5 = 1. At x = 10 both forms give 5.
        const double a = centred[size_t(j)] / std::pow(scale, j);
        double binomial = 1; // binomial(j, i)
        for (int i = j; i >= 0; --i) {
            Coefficients[size_t(i)] += a * binomial * std::pow(-centre, j - i);
            // Steps from binomial(j, i) to binomial(j, i - 1); for j = 3 the values run 1, 3, 3,
            // 1.
            binomial = binomial * i / (j - i + 1);
        }
    }
}

double TTrendPoly::Evaluate(double dx) const
{
    // Expects x relative to Origin. Horner's scheme on the scaled form avoids the cancellation
    // that large terms of the expanded coefficients can cause.
    const double u = (dx - centre) / scale;
    double sum = 0;
    for (int i = UsableDegree(Degree); i >= 0; --i)
        sum = sum * u + centred[size_t(i)];
    return sum;
}

double TTrendPoly::GetCoefficient(int i) const
{
    return i < 0 || i > UsableDegree(Degree) ? 0.0 : Coefficients[size_t(i)];
}

void TTrendPoly::Draw(const TGraphView& view, int viewportWidth, int viewportHeight, TGraphCanvas& canvas,
                      bool printing, double fromTime, double toTime) const
{
    if (!Solved)
        return;
    SetGraphMapping(viewportWidth, viewportHeight, canvas, printing);
    DrawCurve(view, canvas, fromTime, toTime);
}

void TTrendPoly::DrawCurve(const TGraphView& view, TGraphCanvas& canvas, double fromTime, double toTime) const
{
    if (!Solved)
        return;
    canvas.SetSolidPen(ColorFromStored(CurrentProgramOptions().Trend_Color));
    // Degree 1 needs no fine steps, being a straight line; other degrees divide the range into 50
    // pieces.
    const double step = Degree == 1 ? 2.0 : (toTime - fromTime) / 50;
    canvas.MoveTo(view.TimeToX(fromTime), view.ValueToY(Evaluate(fromTime - Origin)));
    // A zero or negative step would never reach the end of the range.
    if (step > 0) {
        // The small margin keeps the last point when repeated addition of step lands slightly
        // behind toTime.
        const double last = toTime + 0.5 / 864000; // the 0.1 s grid
        for (double h = fromTime; h <= last; h += step)
            canvas.LineTo(view.TimeToX(h), view.ValueToY(Evaluate(h - Origin)));
    }
    canvas.Flush();
    canvas.SetSolidPen(Qt::black);
}

QString TTrendPoly::CoefficientsText() const
{
    QString text;
    for (int i = 0; i <= UsableDegree(Degree); ++i)
        text += QStringLiteral("b%1: %2   ").arg(i).arg(FormatUpToFiveDecimals(Coefficients[size_t(i)]));
    return text;
}
