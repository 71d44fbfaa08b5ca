#pragma once

// The editor's curve tools: a curve the user shapes with control points between the two rulers
// replaces the values there (polygon, natural cubic spline) or is added to them as a drift
// correction (sliding correction). Also the stand-alone natural cubic spline scripts use.

#include <cstddef>
#include <cstdint>
#include <vector>

class TSensorData;
class TTmpSensorData;

struct TCurvePoint {
    double Time = 0;
    double Value = 0;
};

// A natural cubic spline (second derivatives 0 at both ends) through points ordered by x, none
// sharing an x.
class TNaturalSpline {
public:
    void Compute(const std::vector<TCurvePoint>& points);
    // The spline at x; 0 with fewer than two points. Beyond the last point the last segment's
    // cubic goes on.
    double ValueAt(double x) const;
    // The second derivative at point i (0-based).
    double SecondDerivative(int i) const { return m[size_t(i)]; }

private:
    std::vector<double> x, y, h, m;
};

// The stand-alone spline of the script language: up to 100 control points in any order.
class TSpline {
public:
    static constexpr int MaxPoints = 100;

    // Ignored when 100 points exist or a point has the same x.
    void AddControlPoint(double x, double y);
    // i from 1; ignored when out of range.
    void DeleteControlPoint(int i);
    // i from 1, in single precision; x and y stay as they are when i is out of range.
    void GetControlPoint(int i, float& x, float& y) const;
    int Count() const { return int(points.size()); }
    // The spline at x; 0 outside the span of the points and with fewer than two.
    double GetValue(double x);
    void Compute();

private:
    std::vector<TCurvePoint> points;
    TNaturalSpline spline;
    bool stale = true;
};

enum TCurveKind : int { ckPolygon = 0, ckSpline = 1, ckSlidingCorrection = 2 };

class TCurveTool {
public:
    static constexpr int MaxPoints = 100;

    // Starts with the two boundary points at the rulers and their values.
    TCurveTool(TCurveKind kind, const TCurvePoint& left, const TCurvePoint& right);

    TCurveKind Kind() const { return kind; }
    // The curve replaces the values (polygon, spline); else it is a difference added to them.
    bool GeneratesValues() const { return kind != ckSlidingCorrection; }
    // The first and the last point may change their value.
    bool BoundaryMovable() const { return kind == ckSlidingCorrection; }
    double RangeStart() const { return rangeStart; }
    double RangeEnd() const { return rangeEnd; }
    bool InRange(double t) const;

    const std::vector<TCurvePoint>& Points() const { return points; }
    bool IsReady() const { return points.size() >= 2; }
    bool IsBoundary(int i) const { return i == 0 || i == int(points.size()) - 1; }
    int Selected() const { return selected; }
    void Select(int i) { selected = i; }
    bool HasPointAt(double t) const;

    // Adds a point in time order and selects it; -1 when 100 exist (text 48) or a point has
    // that time.
    int AddPoint(double t, double value);
    // Removes every point, the boundary points too (the tool is then not ready).
    void ClearPoints() { points.clear(); selected = -1; }
    // Not the first or the last point; false when nothing was deleted.
    bool DeleteSelectedPoint();
    // A drag: inner points take the time, kept strictly between their neighbours; boundary
    // points only take the value, and only where BoundaryMovable. False when the point stays.
    bool DragPoint(int i, double t, double value);
    // The point dialog: the time counts for inner points only. Answers 248 for an inner time out
    // of the range, 603 for a time another point has; a value outside yMin..yMax is ignored
    // (0, nothing changes).
    int EditPoint(int i, double t, double value, double yMin, double yMax);

    // Computes the curve from the points; the sliding correction reads data at the points.
    void Prepare(TSensorData* data = nullptr);
    // The prepared curve at x: 0 outside the range for polygon and sliding correction.
    double CurveValue(double x) const;

private:
    TCurveKind kind;
    double rangeStart;
    double rangeEnd;
    std::vector<TCurvePoint> points;
    int selected = -1;
    std::vector<TCurvePoint> prepared; // the points the curve was computed from
    std::vector<double> differences;   // sliding correction: point value - data value
    TNaturalSpline spline;

    int SegmentOf(double x) const;
};

// Checks before a tool starts: 173 when the rulers are hidden or mark no range, 172 when one
// lies outside the shown time range, 175 when a ruler value lies outside the value axis.
struct TCurveStartCheck {
    bool RulersVisible = true;
    TCurvePoint Left;
    TCurvePoint Right;
    double StartTime = 0;
    double EndTime = 0;
    double YMin = 0;
    double YMax = 0;
};
int CheckCurveToolStart(const TCurveStartCheck& check);
// Whether v lies on the value axis, of either orientation, in single precision.
bool InValueAxis(double v, double yMin, double yMax);

// The existing values after the left ruler and before the right one, as control points: 241
// when more than 100 rows lie between the rulers, 608 when a value lies outside the value axis
// (no points then).
struct TAdoptedPoints {
    int Message = 0;
    std::vector<TCurvePoint> Points;
};
TAdoptedPoints AdoptExistingValues(TSensorData& data, double left, double right, double yMin, double yMax);

// The observers' values as control points of a sliding correction from the left to the right
// ruler: those strictly between the rulers that carry a value (not MissingObservation). 172 when
// a ruler lies outside the shown time range, 175 when a ruler value, 608 when one of those
// observer values lies outside the value axis (nothing checked on an axis of no height).
constexpr float MissingObservation = -9999999.0f;
TAdoptedPoints ObserverValuePoints(const std::vector<TCurvePoint>& observations, const TCurveStartCheck& check);

// Where a tool's curve writes new values: at the existing values, on a periodic grid of step
// days, or at the control points (with a value at 12:00 of each whole day between two).
enum TCurveFillMode : int { cfmExistingValues = 0, cfmPeriodic = 1, cfmAperiodic = 2, cfmControlPoints = 3 };
// Writes the prepared tool's curve into the buffer, every written value flagged 0x8000.
void WriteCurveIntoBuffer(TTmpSensorData& data, const TCurveTool& tool, TCurveFillMode mode, double step = 0);
