#pragma once

// A graph window's editor traces a paper chart through the digitising window, which the intake
// subsystem above the graph serves and registers at start-up; while the slot is empty the
// editor's digitising item stays disabled. On apply the trace replaces the edit buffer's values
// over the digitised range.

#include "core/base/ServiceRegistry.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QWidget;
class TSensorData;
class TTmpSensorData;
struct TGraphView;
struct TLogicalMapping;

struct TDigitizedPoint {
    double Time = 0;
    double Value = 0;
};

// What the digitising window starts from and how it reaches back into its graph window.
struct TGraphDigitizeContext {
    QWidget* GraphWindow = nullptr;
    double StartTime = 0; // the shown range
    double EndTime = 0;
    double RulerLeft = 0;
    double RulerRight = 0;
    double YMin = 0;
    double YMax = 0;
    std::function<QString(double value)> FormatValue;
    // A point was added or removed: the graph repaints the trace and enables apply from two points.
    std::function<void()> TraceChanged;
    // The user closed the digitising window; called after the close event has returned.
    std::function<void()> Closed;
};

class IGraphDigitizer {
public:
    virtual ~IGraphDigitizer() = default;
    virtual std::vector<TDigitizedPoint> Trace() const = 0;
    // Drops the last traced point; false while reference points are entered or nothing is traced.
    virtual bool DeleteLastPoint() = 0;
    virtual double RangeStart() const = 0;
    virtual double RangeEnd() const = 0;
    // Writes the trace into target (flag 0x8000): mode 0 at the stored series' times, 1 every
    // intervalDays, 3 at the traced points.
    virtual void StoreValues(TTmpSensorData& target, TSensorData* stored, double intervalDays, int mode) = 0;
};

class IGraphDigitizeService {
public:
    virtual ~IGraphDigitizeService() = default;
    // Null, after telling the user, when no tablet can be opened.
    virtual std::unique_ptr<IGraphDigitizer> Open(const TGraphDigitizeContext& context) = 0;
};
using GraphDigitizeService = TService<IGraphDigitizeService>;

// Where apply writes the trace of an aperiodic sensor: the choice (0 at the stored values, 1
// periodic, 3 at the traced points) and the period of the periodic one; the user's last choice is
// kept in the digitising settings.
struct TDigitizeFill {
    int Mode = 0;
    double PeriodDays = 0;
};
// The last choice; Mode is empty when none was kept, PeriodDays 0 when no period was.
struct TKeptDigitizeFill {
    std::optional<int> Mode;
    double PeriodDays = 0;
};
TKeptDigitizeFill ReadDigitizeFill();
void WriteDigitizeFill(const TDigitizeFill& fill); // failures are ignored

// Deletes the buffer's values from the digitised range's start + 0.1 s to its end and writes the
// trace in their place.
void StoreDigitizedTrace(IGraphDigitizer& digitizer, TTmpSensorData& buffer, TSensorData* stored,
                         const TDigitizeFill& fill);

// The trace as a black line over the plot, clipped to it.
void PaintDigitizedTrace(QPainter& painter, const TGraphView& view, const TLogicalMapping& mapping,
                         const std::vector<TDigitizedPoint>& trace);
