/*
 * Lays out and paints parameter values against depth in logical coordinates, finds the range end
 * under a point, and converts the diagram's settings to and from stored multi graph rows. Axes,
 * curves and hit testing all start from DepthDataArea and the mappings DepthValueToX and DepthToY,
 * so they fit together only for the same data. For the curves, the depth series and each parameter
 * series are read as timed values, optionally through a TDepthReadCache that keeps them between
 * calls, and DrawCurve pairs them by time. NoteDepthValue and SetDepthRangeEnd change the ranges
 * that the next drawing uses.
 */
#include "sonde/window/DepthDiagram.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/ValueAxis.h"
#include "graph/window/MultiGraphConfig.h"
#include "sonde/window/MonitoringTransfer.h"
#include "sonde/window/MonitoringViewRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr int AxisLength = 6000;
constexpr int AxisPairStep = 800;
constexpr std::uint16_t ExcludedFlag = 0x2000;

// Cuts the fraction off towards zero and limits the result to the signed 16-bit range: -12.9 gives
// -12, 40000.7 gives 32767. Clamping comes before the conversion because converting a double
// outside int's range is undefined; NaN and infinity give 0.
int ClampedCoordinate(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

QString AxisUnit(const TSsParameter& record) { return record.OutputCalc ? record.OutputUnit : record.Unit; }

void DrawDepthAxis(TGraphCanvas& canvas, const TDepthDiagramData& data, const TDepthArea& area, int fontHeight)
{
    TValueAxis axis;
    axis.Min = data.DepthMin;
    axis.Max = data.DepthMax;
    axis.Position = apLeft;
    axis.Y0 = area.Bottom;
    axis.Y1 = area.Top;
    axis.X0 = 0;
    axis.X1 = AxisLength;
    axis.FontHeight = fontHeight;
    axis.TickLength = int(fontHeight * 0.66);
    axis.Format = QStringLiteral("0");
    // The same mapping as for the curves, so the ticks line up with the drawn points.
    axis.ValueToCoordinate = [&](double d) { return DepthToY(d, data.DepthMin, data.DepthMax, area); };
    PaintValueAxis(nullptr, canvas, axis);
    canvas.SetFontColor(Qt::black);
    // The measured length centres the name on the axis: in an area of 0 to 6000, a name 900 long
    // starts at 3000 - 450 = 2550.
    const int nameWidth = DrawRotatedText(canvas, 0, 0, 270, fontHeight, data.DepthRecord.Name, taMeasure);
    DrawRotatedText(canvas, -800, (area.Bottom + area.Top) / 2 - nameWidth / 2, 270, fontHeight, data.DepthRecord.Name, taStart);
}

void DrawParameterAxis(TGraphCanvas& canvas, const TDepthParameter& parameter, const TDepthArea& area, int k, int fontHeight)
{
    const TDepthAxisPlace place = DepthAxisPlace(area, k);
    const int height = area.Top - area.Bottom;
    TValueAxis axis;
    axis.Min = parameter.Min;
    axis.Max = parameter.Max;
    axis.Color = parameter.Color;
    axis.Position = place.Top ? apTop : apBottom;
    // The span keeps the area's height but moves out with the axis. With four parameters the area
    // is 300 to 5700; the third axis lies at -500, so Y0 is -500 and Y1 is 4900.
    axis.Y0 = place.Top ? place.Y - height : place.Y;
    axis.Y1 = place.Top ? place.Y : place.Y + height;
    axis.X0 = 0;
    axis.X1 = AxisLength;
    axis.FontHeight = fontHeight;
    axis.TickLength = int(fontHeight * 0.66);
    axis.Format = QStringLiteral("0.#");
    axis.Unit = AxisUnit(parameter.Record);
    axis.Title = parameter.Record.Name;
    axis.ValueToCoordinate = [&](double v) { return DepthValueToX(v, parameter.Min, parameter.Max); };
    PaintValueAxis(nullptr, canvas, axis);
}

// The series' values over start..end that are not excluded, read in one pass (a series may share
// its cursor with others, so every curve reads its own pass instead of seeking point by point).
// Appends the values from the series' current position up to end.
void ReadOn(TSensorData& series, double end, std::vector<TTimedValue>& values)
{
    // A value at end itself is included. The series is left on the first value after end, or at
    // its own end.
    while (TimeNotAfter(series.CurTime, end) && !series.AtEnd) {
        if (!(series.CurFlags & ExcludedFlag))
            values.push_back({series.CurTime, series.CurValue});
        series.MoveBy(1);
    }
}

std::vector<TTimedValue> ValuesBetween(TSensorData& series, double start, double end)
{
    std::vector<TTimedValue> values;
    series.Locate(start);
    ReadOn(series, end, values);
    return values;
}

// Whether a comes before b by more than two tenths of a second on the calendar from its day 0,
// where the order of the numbers is the order in time: then TimeBefore holds without working
// out the tenths.
bool ClearlyBefore(double a, double b) { return a >= 0 && b - a > 2.0 / TenthsPerDay; }

// The smallest rectangle around the points added.
class TPointBounds {
public:
    void Add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    // Until a point is added, left is still the largest int and right the smallest, so left >
    // right marks an empty box and yields a null rectangle. A single point gives a rectangle of
    // one by one, since QRect includes both corners.
    QRect Rect() const { return left > right ? QRect() : QRect(QPoint(left, bottom), QPoint(right, top)); }

private:
    int left = std::numeric_limits<int>::max();
    int right = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::min();
};

// Joins each parameter value to the depth read at the same time stamp; depthYs holds the y of
// each depth.
void DrawCurve(TGraphCanvas& canvas, const std::vector<TTimedValue>& depths, const std::vector<int>& depthYs,
               const TDepthParameter& parameter, const std::vector<TTimedValue>& values, TPointBounds& bounds)
{
    canvas.SetSolidPen(parameter.Color);
    bool first = true;
    // Both lists have to be in time order: this position only moves forward, so one pass pairs
    // them. Depths at 10, 20 and 30 with values at 10 and 30 give two points, joined by a line
    // across 20.
    auto value = values.begin();
    for (size_t d = 0; d < depths.size(); ++d) {
        const double time = depths[d].Time;
        // The values of one run row carry the very same stamp: the tolerant comparisons are
        // needed only where they differ.
        while (value != values.end() && value->Time != time && (ClearlyBefore(value->Time, time) || TimeBefore(value->Time, time)))
            ++value;
        if (value == values.end())
            break;
        // The value is later than this depth; it stays current because a following depth may match
        // it.
        if (value->Time != time && !SameTime(value->Time, time))
            continue;
        const int x = DepthValueToX(value->Value, parameter.Min, parameter.Max);
        // The point is added before any clipping, so the bounds can reach beyond the data area.
        bounds.Add(x, depthYs[d]);
        if (first)
            canvas.MoveTo(x, depthYs[d]);
        else
            canvas.LineTo(x, depthYs[d]);
        first = false;
    }
    canvas.Flush();
}
} // namespace

// The area shrinks as axes are added and stays centred in 0 to 6000: up to two parameters give 0
// to 6000, three or four 300 to 5700, more 600 to 5400. Top is the larger y. The callers here
// count hidden parameters too, so hiding one does not rescale the diagram.
TDepthArea DepthDataArea(int parameterCount)
{
    const int height = parameterCount <= 2 ? 6000 : parameterCount <= 4 ? 5400 : 4800;
    const int bottom = (6000 - height) / 2;
    return {bottom, bottom + height};
}

// k counts from 1. Odd axes go below the area and even ones above, each further pair 800 farther
// out: in an area of 300 to 5700, axes 1 to 4 lie at 300, 5700, -500 and 6500.
TDepthAxisPlace DepthAxisPlace(const TDepthArea& area, int k)
{
    const int offset = (k - 1) / 2 * AxisPairStep;
    return k % 2 == 1 ? TDepthAxisPlace{area.Bottom - offset, false} : TDepthAxisPlace{area.Top + offset, true};
}

// min may be larger than max, which mirrors the axis: 12 lies at 1200 in a range of 10 to 20, but
// at 4800 in a range of 20 to 10. Equal ends would divide by zero and are caught first.
int DepthValueToX(double value, double min, double max)
{
    if (max == min)
        return 0;
    return ClampedCoordinate((value - min) * AxisLength / (max - min));
}

// min lies at the bottom, so a range from 50 to 0 puts small depths on top: in an area of 300 to
// 5700, depth 10 gives an offset of 4320 and y 4620. With a range from 0 to 50 it would be 1380.
int DepthToY(double depth, double min, double max, const TDepthArea& area)
{
    if (max == min)
        return 0;
    const double offset = std::trunc((depth - min) * (area.Top - area.Bottom) / (max - min));
    return ClampedCoordinate(area.Bottom + offset);
}

// i counts from 1; an index outside the table gets the nearest colour in it.
QColor DepthParameterColor(int i)
{
    static const QColor colors[MaxDepthParameters] = {QColor(0, 0, 0),   QColor(255, 0, 0),   QColor(0, 0, 255),
                                                      QColor(0, 128, 0), QColor(255, 0, 255), QColor(128, 0, 128)};
    return colors[std::clamp(i, 1, MaxDepthParameters) - 1];
}

bool NoteDepthValue(TDepthDiagramData& data, const QString& sensor, double value)
{
    bool changed = false;
    if (sensor == data.DepthSensor)
        changed = WidenDirectedRange(data.DepthMin, data.DepthMax, value);
    // A sensor can be the depth and a parameter at once, so this search runs in either case. It
    // goes backwards and stops at the first match: of several parameters with the same sensor,
    // only the last is widened.
    for (auto p = data.Parameters.rbegin(); p != data.Parameters.rend(); ++p)
        if (p->Record.Nr == sensor) {
            // The call stands before the || so that it also runs when the depth range has already
            // changed.
            changed = WidenDirectedRange(p->Min, p->Max, value) || changed;
            break;
        }
    return changed;
}

// The returned reference points into the entry for this series, so a later call for the same
// series with another span changes its contents.
const std::vector<TTimedValue>& TDepthReadCache::Values(TSensorData& series, double start, double end)
{
    TEntry& entry = entries[&series];
    // Everything is read again the first time and whenever either end has moved back. Otherwise
    // only the difference is handled: with 10 to 20 kept and 12 to 25 asked for, the values before
    // 12 are dropped and those after 20 appended.
    if (!entry.Read || TimeBefore(start, entry.Start) || TimeBefore(end, entry.End)) {
        entry.Values = ValuesBetween(series, start, end);
    } else {
        const auto kept = std::find_if(entry.Values.begin(), entry.Values.end(),
                                       [start](const TTimedValue& v) { return !TimeBefore(v.Time, start); });
        entry.Values.erase(entry.Values.begin(), kept);
        series.Locate(entry.End);
        // Values up to the old end are already in the entry; without stepping past them they would
        // be appended twice.
        while (!series.AtEnd && TimeNotAfter(series.CurTime, entry.End))
            series.MoveBy(1);
        ReadOn(series, end, entry.Values);
    }
    entry.Read = true;
    entry.Start = start;
    entry.End = end;
    return entry.Values;
}

void DrawDepthAxes(TGraphCanvas& canvas, const TDepthDiagramData& data, int fontHeight)
{
    const TDepthArea area = DepthDataArea(int(data.Parameters.size()));
    DrawDepthAxis(canvas, data, area, fontHeight);
    // Only visible parameters take a place, so the axes close up when one is hidden. DepthRangeAt
    // has to count in the same way to find them.
    int k = 0;
    for (const TDepthParameter& parameter : data.Parameters)
        if (parameter.Visible)
            DrawParameterAxis(canvas, parameter, area, ++k, fontHeight);
    canvas.SetSolidPen(Qt::black);
}

QRect DepthCurveArea(const TDepthDiagramData& data)
{
    const TDepthArea area = DepthDataArea(int(data.Parameters.size()));
    // QRect counts y downwards, so area.Bottom, the smaller y, becomes its top().
    return QRect(QPoint(0, area.Bottom), QPoint(AxisLength, area.Top));
}

// Returns the rectangle around the points of all drawn curves in logical coordinates, null if
// there is no depth series or no point was drawn.
QRect DrawDepthCurves(TGraphCanvas& canvas, const TDepthDiagramData& data, double start, double end, TDepthReadCache* cache)
{
    if (!data.DepthSeries)
        return {};
    const TDepthArea area = DepthDataArea(int(data.Parameters.size()));
    const QRect clip = DepthCurveArea(data);
    canvas.SetClipRect(clip.left(), clip.top(), clip.right(), clip.bottom());
    // The cache's values are used where they are; without one they are read into own.
    const auto valuesOf = [&](TSensorData& series, std::vector<TTimedValue>& own) -> const std::vector<TTimedValue>& {
        return cache ? cache->Values(series, start, end) : (own = ValuesBetween(series, start, end));
    };
    // A parameter may be the depth itself: read through the cache over the same span, its values
    // are the very depths, unchanged; read without one, they are read apart.
    std::vector<TTimedValue> readDepths;
    // Reused for each parameter when there is no cache, which is why the depths need a buffer of
    // their own: they have to last through all curves.
    std::vector<TTimedValue> readValues;
    const std::vector<TTimedValue>& depths = valuesOf(*data.DepthSeries, readDepths);
    // Worked out once, as all curves share the same depths.
    std::vector<int> depthYs(depths.size());
    for (size_t d = 0; d < depths.size(); ++d)
        depthYs[d] = DepthToY(depths[d].Value, data.DepthMin, data.DepthMax, area);
    TPointBounds bounds;
    for (const TDepthParameter& parameter : data.Parameters)
        if (parameter.Visible && parameter.Series)
            DrawCurve(canvas, depths, depthYs, parameter, valuesOf(*parameter.Series, readValues), bounds);
    canvas.ResetClip();
    canvas.SetSolidPen(Qt::black);
    return bounds.Rect();
}

// The ends of the depth axis are tried first, left of x 0 and within half a font height; then the
// parameter axes. A parameter's band reaches two font heights outwards from its axis line: with
// font height 200, a bottom axis at 300 is hit from y 100 less than 0 up to 300.
TDepthRangeHit DepthRangeAt(const TDepthDiagramData& data, QPoint logical, int fontHeight)
{
    const TDepthArea area = DepthDataArea(int(data.Parameters.size()));
    const int half = fontHeight / 2;
    if (logical.x() < 0) {
        if (std::abs(logical.y() - area.Top) <= half)
            return {TDepthRangeEnd::DepthMax};
        if (std::abs(logical.y() - area.Bottom) <= half)
            return {TDepthRangeEnd::DepthMin};
    }
    int found = -1;
    int k = 0;
    for (int i = 0; i < int(data.Parameters.size()); ++i) {
        if (!data.Parameters[size_t(i)].Visible)
            continue;
        const TDepthAxisPlace place = DepthAxisPlace(area, ++k);
        const bool inBand = place.Top ? logical.y() >= place.Y && logical.y() <= place.Y + 2 * fontHeight
                                      : logical.y() <= place.Y && logical.y() >= place.Y - 2 * fontHeight;
        // The search goes on after a match, so where the bands of two axes overlap, the later
        // parameter is taken.
        if (inBand)
            found = i;
    }
    if (found < 0)
        return {};
    // Only the stretches near the two ends count: x from -599 to 599 is the minimum, 5401 to 6599
    // the maximum, and a point between them hits nothing.
    if (logical.x() > -600 && logical.x() < 600)
        return {TDepthRangeEnd::ValueMin, found};
    if (std::abs(logical.x() - AxisLength) < 600)
        return {TDepthRangeEnd::ValueMax, found};
    return {};
}

namespace {
// The edited end and the other end of its range (const with a const diagram).
template <class TData>
auto RangeEnds(TData& data, const TDepthRangeHit& hit) -> std::pair<decltype(&data.DepthMin), decltype(&data.DepthMin)>
{
    switch (hit.End) {
    case TDepthRangeEnd::DepthMin:
        return {&data.DepthMin, &data.DepthMax};
    case TDepthRangeEnd::DepthMax:
        return {&data.DepthMax, &data.DepthMin};
    case TDepthRangeEnd::ValueMin:
        // The hit holds an index, so it has to be used with the parameter list it was found in,
        // before entries are removed or reordered.
        return {&data.Parameters[size_t(hit.Parameter)].Min, &data.Parameters[size_t(hit.Parameter)].Max};
    case TDepthRangeEnd::ValueMax:
        return {&data.Parameters[size_t(hit.Parameter)].Max, &data.Parameters[size_t(hit.Parameter)].Min};
    case TDepthRangeEnd::None:
        break;
    }
    return {nullptr, nullptr};
}
} // namespace

// Gives 0 when the hit names no range end.
double DepthRangeValue(const TDepthDiagramData& data, const TDepthRangeHit& hit)
{
    const auto ends = RangeEnds(data, hit);
    return ends.first ? *ends.first : 0;
}

bool SetDepthRangeEnd(TDepthDiagramData& data, const TDepthRangeHit& hit, const QString& text)
{
    const auto [end, other] = RangeEnds(data, hit);
    double value = 0;
    // A value equal to the other end is refused because a range without width cannot be mapped to
    // coordinates. One beyond the other end is accepted and reverses the axis. On refusal the data
    // stays unchanged.
    if (!end || !TryStrToFloatLocal(NormalizeDecimalSeparator(text.trimmed()), value) || value == *other)
        return false;
    *end = value;
    return true;
}

TDepthConfig DepthConfigOf(const TDepthDiagramData& data, const QString& station, double start, double end)
{
    TDepthConfig config{station, data.DepthSensor, data.DepthMin, data.DepthMax, start, end, {}};
    // Hidden parameters are stored as well, but without their Visible state.
    for (const TDepthParameter& parameter : data.Parameters)
        config.Parameters.append({parameter.Record.Nr, parameter.Color, parameter.Min, parameter.Max});
    return config;
}

bool WriteDepthConfig(const QString& workspaceFolder, int workspace, const QString& name, const TDepthConfig& config)
{
    QList<TMultiGraphCurve> curves;
    for (const TDepthConfigParameter& parameter : config.Parameters) {
        TMultiGraphCurve curve;
        // Each curve carries the same station, which lets DepthConfigFromRow take it from the
        // first usable curve.
        curve.Station = config.Station;
        curve.Sensor = parameter.Sensor;
        curve.Color = StoredFromColor(parameter.Color);
        curve.YMin = parameter.Min;
        curve.YMax = parameter.Max;
        curves.append(curve);
    }
    const int count = int(curves.size());
    // The maximum goes before the minimum and the end before the start; all four are doubles, so
    // the compiler would not notice a swap. The "D" before the depth sensor is what
    // DepthConfigFromRow recognises a depth diagram by.
    return WriteMultiGraphConfig(workspaceFolder, name, curves, workspace, config.DepthMax, config.DepthMin, config.End,
                                 config.Start, 0, 1, count, QLatin1Char('D') + config.DepthSensor);
}

std::optional<TDepthConfig> DepthConfigFromRow(const TMultiGraphRow& row)
{
    if (!row.Extra.startsWith(QLatin1Char('D')))
        return std::nullopt;
    TDepthConfig config;
    // The four characters after the "D": "D0110" gives "0110".
    config.DepthSensor = row.Extra.mid(1, 4);
    config.DepthMin = row.YMin;
    config.DepthMax = row.YMax;
    config.Start = row.Start;
    config.End = row.End;
    // How many stored parameters exceed the limit: three over it gives 3, a count within it gives
    // 0.
    config.MoreParameters = std::max(0, row.StoredCount - MaxDepthParameters);
    for (const TMultiGraphCurve& curve : row.Curves) {
        if (curve.Sensor.trimmed().isEmpty())
            continue;
        if (config.Parameters.isEmpty())
            config.Station = curve.Station;
        config.Parameters.append({curve.Sensor, ColorFromStored(curve.Color), curve.YMin, curve.YMax});
    }
    return config;
}

// An unreadable row and a row of another kind of graph both give nullopt, so a caller cannot tell
// them apart.
std::optional<TDepthConfig> ReadDepthConfig(const QString& workspaceFolder, int workspace, const QString& name)
{
    TMultiGraphRow row;
    if (!ReadMultiGraphRow(workspaceFolder, workspace, name, row))
        return std::nullopt;
    return DepthConfigFromRow(row);
}

std::unique_ptr<TSensorData> OpenStoredDepthSeries(int workspace, const QString& station, const QString& sensor,
                                                   TSsParameter& record)
{
    // Numbers from a stored row reach paths only in their checked form.
    QString stationNo;
    QString sensorNo;
    // The order matters: both numbers are checked before the record is read with them, and the
    // record has to be filled before the series is created from it. A failure at any step gives a
    // null pointer.
    if (!TryStationNumber(station, stationNo) || !TrySensorNumber(sensor, sensorNo) ||
        !ReadStoredSensorRecord(workspace, stationNo, sensorNo, record))
        return nullptr;
    QString folder = BuildStationDir(WorkspaceFolder(workspace), stationNo);
    return TBinSensorData::CreateFromParams(folder, stationNo, sensorNo, record, workspace);
}

TDepthSpan StoredDepthSpan(double start, double end, double now)
{
    // If either end is 0 the other is ignored too, and the span runs from 0 to 10000 days after
    // now: start 45000, end 0 and now 45100 give 0 to 55100.
    if (start == 0 || end == 0)
        return {0, now + 10000};
    return {start, end};
}
