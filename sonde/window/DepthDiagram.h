#pragma once

// The depth diagram: up to six parameters drawn against the depth read at the same moments.
// Depth runs up the left axis (its minimum at the bottom, either way round); each parameter has a
// value axis of its own below or above the data area, in its colour, alternating bottom and top
// and moving outward in pairs. Drawn in the logical units of the diagram page: x from -1000 to
// 7000, y from -2400 to 8000, the data area from x 0 to 6000.

#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TGraphCanvas;
struct TMultiGraphRow;

inline constexpr int MaxDepthParameters = 6;
inline constexpr int DepthPageWidth = 8000;
inline constexpr int DepthPageHeight = 10400;
inline constexpr int DepthPageLeft = -1000;
inline constexpr int DepthPageBottom = -2400;

struct TDepthParameter {
    TSensorData* Series = nullptr; // not owned
    QColor Color = Qt::black;
    double Min = 0; // drawn at the left end of the axis
    double Max = 0;
    TSsParameter Record;
    bool Visible = true;
};

struct TDepthDiagramData {
    QString DepthSensor; // 4 characters
    TSensorData* DepthSeries = nullptr; // not owned
    TSsParameter DepthRecord;
    double DepthMin = 0; // drawn at the bottom
    double DepthMax = 0;
    std::vector<TDepthParameter> Parameters;
};

// The data area's vertical extent: 6000 high for up to two parameters, 5400 for three or four,
// 4800 for five or six, centred in 0..6000.
struct TDepthArea {
    int Bottom = 0;
    int Top = 6000;
};
TDepthArea DepthDataArea(int parameterCount);

// Where the k-th visible parameter's axis stands (k from 1): odd ones below the data area, even
// ones above, each pair 800 further out.
struct TDepthAxisPlace {
    int Y = 0;
    bool Top = false;
    bool operator==(const TDepthAxisPlace&) const = default;
};
TDepthAxisPlace DepthAxisPlace(const TDepthArea& area, int k);

// Logical x of a value on a 0..6000 axis over min..max, y of a depth on the data area; 0 for an
// empty range; both clamped to -32768..32767.
int DepthValueToX(double value, double min, double max);
int DepthToY(double depth, double min, double max, const TDepthArea& area);

// The colour of the i-th parameter (from 1) of a diagram over a monitoring run's sensors.
QColor DepthParameterColor(int i);

// A live reading: the depth range, then the last parameter with that number, widened to take it
// in (either way round). True when a range changed.
bool NoteDepthValue(TDepthDiagramData& data, const QString& sensor, double value);

// The range end a click at a logical point edits: left of the data area within half a font height
// of its top the depth maximum, of its bottom the depth minimum; on a parameter's axis band (two
// font heights outward from its line) its minimum near the left end, its maximum near the right
// end.
enum class TDepthRangeEnd { None, DepthMin, DepthMax, ValueMin, ValueMax };
struct TDepthRangeHit {
    TDepthRangeEnd End = TDepthRangeEnd::None;
    int Parameter = -1; // index into Parameters for the value ends
    bool operator==(const TDepthRangeHit&) const = default;
};
TDepthRangeHit DepthRangeAt(const TDepthDiagramData& data, QPoint logical, int fontHeight);
double DepthRangeValue(const TDepthDiagramData& data, const TDepthRangeHit& hit);
// Sets the end to a typed number (either decimal separator); false, changing nothing, for a text
// that is no number or a value equal to the other end of the same range.
bool SetDepthRangeEnd(TDepthDiagramData& data, const TDepthRangeHit& hit, const QString& text);

struct TTimedValue {
    double Time;
    double Value;
};

// The values a live diagram read for its last drawing, per series. Rows are only ever appended to
// a monitoring run's table, so the next drawing reads just the rows after the last one read and
// drops those that left the span; a span that moves back is read anew.
class TDepthReadCache {
public:
    // The series' values over start..end that are not excluded.
    const std::vector<TTimedValue>& Values(TSensorData& series, double start, double end);

private:
    struct TEntry {
        bool Read = false;
        double Start = 0;
        double End = 0;
        std::vector<TTimedValue> Values;
    };
    std::map<const TSensorData*, TEntry> entries;
};

// The diagram's two layers on a canvas whose mapping is set (fontHeight in logical units): the
// axes, which change only with the ranges; and, over start..end, each visible parameter's points
// at the depth of the same time stamp (values flagged 0x2000 draw none), clipped to the data area
// and read through the cache when there is one. The curves give the logical rectangle their
// points span (empty for none): a picture changes nowhere else.
void DrawDepthAxes(TGraphCanvas& canvas, const TDepthDiagramData& data, int fontHeight);
// The logical rectangle the curves are clipped to.
QRect DepthCurveArea(const TDepthDiagramData& data);
QRect DrawDepthCurves(TGraphCanvas& canvas, const TDepthDiagramData& data, double start, double end, TDepthReadCache* cache);

// A depth diagram kept under a name among the workspace's multigraph configurations: one row of
// MULTICFG whose EXTRA is "D" + the depth sensor, YMIN and YMAX the depth range, the parameters as
// its curves (all of one station) with their colours and value ranges.
struct TDepthConfigParameter {
    QString Sensor;
    QColor Color = Qt::black;
    double Min = 0;
    double Max = 0;
    bool operator==(const TDepthConfigParameter&) const = default;
};
struct TDepthConfig {
    QString Station;
    QString DepthSensor;
    double DepthMin = 0;
    double DepthMax = 0;
    double Start = 0;
    double End = 0;
    QList<TDepthConfigParameter> Parameters;
    int MoreParameters = 0; // a stored count beyond the six a diagram draws
    bool operator==(const TDepthConfig&) const = default;
};
// The configuration of a diagram over one station's series.
TDepthConfig DepthConfigOf(const TDepthDiagramData& data, const QString& station, double start, double end);
// Writes the row (replacing one of the same name, whatever its case; the table is made when
// missing). False when the table cannot be opened.
bool WriteDepthConfig(const QString& workspaceFolder, int workspace, const QString& name, const TDepthConfig& config);
// The depth diagram a stored row describes; none for a row of a plain multigraph.
std::optional<TDepthConfig> DepthConfigFromRow(const TMultiGraphRow& row);
// The named row as a depth diagram; none when it is missing or a plain multigraph.
std::optional<TDepthConfig> ReadDepthConfig(const QString& workspaceFolder, int workspace, const QString& name);

// A station's stored series of a sensor with its record read from the station folder; null when
// the station or the sensor is not in the workspace. Store errors propagate.
std::unique_ptr<TSensorData> OpenStoredDepthSeries(int workspace, const QString& station, const QString& sensor,
                                                   TSsParameter& record);

// The time span a diagram over stored series draws: its range, or everything up to now plus
// 10000 days when either end is unset.
struct TDepthSpan {
    double Start = 0;
    double End = 0;
};
TDepthSpan StoredDepthSpan(double start, double end, double now);
