#pragma once

// A least-squares polynomial of degree 0..11 through (x, y) points fed one at a time while a curve
// is drawn. The fit is solved through the normal equations in a variable centred on the points'
// range and scaled to -1..1: power sums of date-times near 46,000 days would leave nothing of the
// higher powers. The coefficients are handed back for powers of x - Origin; Evaluate uses the
// centred form, which stays exact where those coefficients cancel.
// Used by the graph window's trend display and by the scripts' linear trend and regression.

#include <QString>

#include <array>
#include <utility>
#include <vector>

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
    // b_i of the powers of dx = x - Origin.
    std::array<double, MaxDegree + 1> Coefficients{};

private:
    // Sets the centred form to the polynomial of Coefficients.
    void CentreOnOrigin();

    std::vector<std::pair<double, double>> points; // dx, y
    // The fit as a polynomial of (dx - centre) / scale.
    double centre = 0;
    double scale = 1;
    std::array<double, MaxDegree + 1> centred{};
};
