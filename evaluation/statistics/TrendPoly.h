#pragma once

// A least-squares polynomial of degree 0..11 through (x, y) points, solved through the normal
// equations from running power sums, so points can be fed one at a time while a curve is drawn.
// Used by the graph window's trend display and by the scripts' linear trend and regression.

#include <QString>

#include <array>

class TGraphCanvas;
struct TGraphView;

class TTrendPoly {
public:
    static constexpr int MaxDegree = 11;

    virtual ~TTrendPoly() = default;

    // Solved stays false for fewer points than the degree or a singular system. A single point
    // only sets b0 to its y and leaves Solved as it was.
    virtual void Solve();
    // Starts a new fit; LastY is kept.
    virtual void Clear();
    virtual void AddPoint(double y, double x);
    // The polynomial over fromTime..toTime through the view's mapping, in the trend colour;
    // nothing unless Solved. Linear trends are stepped by two days, others in 50 steps.
    virtual void Draw(const TGraphView& view, int viewportWidth, int viewportHeight, TGraphCanvas& canvas,
                      bool printing, double fromTime, double toTime) const;
    // Draw in the canvas's current mapping (a multigraph's page has room for several axes).
    void DrawCurve(const TGraphView& view, TGraphCanvas& canvas, double fromTime, double toTime) const;
    // "b0: ...   b1: ...   " for the coefficients up to the degree.
    virtual QString CoefficientsText() const;

    // The polynomial at dx = x - Origin.
    double Evaluate(double dx) const;
    // b_i; 0 above the degree and below 0.
    double GetCoefficient(int i) const;

    bool Solved = false;
    bool Shown = false;
    int Degree = 0;
    bool OriginAtFirstPoint = false;
    double Origin = 0;
    int Count = 0;
    double LastY = 0;
    // Index i holds the sum for power i (element 0 is dx^0).
    std::array<double, MaxDegree + 1> SumY{};
    std::array<double, 2 * MaxDegree + 1> SumX{};
    std::array<double, MaxDegree + 1> Coefficients{};
};
