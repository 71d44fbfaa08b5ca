#pragma once

// Tracing a paper chart with a pen tablet: three reference points calibrate the chart's (possibly
// skewed) time and value axes, then pen positions become times and values of a trace, which is
// stored into a graph editor's temporary series. The logic takes pen packets only, with a clock
// of its own for the debounce rules, so it needs no device.

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class TSensorData;
class TTmpSensorData;

// One pen packet in tablet (screen) coordinates; a pressed tip counts as a button.
struct TDigiPacket {
    std::uint32_t Buttons = 0;
    double X = 0;
    double Y = 0;
    double Pressure = 0;
};

// What the window's controls hold when a packet is handled.
struct TDigiInputs {
    double T1 = 0; // date and time of day of the pickers
    double T2 = 0;
    QString V1Text;
    QString V3Text;
    double RangeStart = 0;
    double RangeEnd = 0;
    int Mode = 2; // 0 individual points, 1 continuous, 2 mixed
    QString LowerText; // the limit edits; emptied or swapped when the capture starts
    QString UpperText;
};

class TDigitizer {
public:
    enum TState { Capturing = 0, Point1 = 1, Point2 = 2, Point3 = 3, MessageShown = 10000 };
    static constexpr float NoLowerLimit = -1e17f;
    static constexpr float NoUpperLimit = 1e17f;

    // clock: now as a date-time; the window hands in the real one, tests their own.
    explicit TDigitizer(std::function<double()> clock);

    // Shown to the user (the texts of the failures); the question of the skew check (true: define
    // the points again); a short sound for each accepted point.
    std::function<void(const QString& text)> Show;
    std::function<bool(const QString& text)> AskAgain;
    std::function<void()> Beep;

    void Start(); // point 1 awaited
    int State() const { return state; }
    int CaptureMode() const { return mode; }

    // Handles one packet; the result is AddPoint's (0 nothing, 1 appended, 2 added in front).
    int HandlePacket(const TDigiPacket& packet, TDigiInputs& inputs);
    // Time and value of a tablet position (false while the axes are not set up).
    bool Position(double x, double y, double& time, float& value) const;

    int AddPoint(double x, double y);
    bool DeleteLastPoint(); // only while capturing
    float InterpolateTrace(double t) const;
    int PointCount() const { return int(seconds.size()); }
    const std::vector<int>& Seconds() const { return seconds; }
    const std::vector<float>& Values() const { return values; }
    double RangeStart() const { return rangeStart; }
    double RangeEnd() const { return rangeEnd; }
    float LowerLimit() const { return lower; }
    float UpperLimit() const { return upper; }

    // Writes the trace into target: mode 0 at the stored series' times in the range, mode 1 every
    // intervalDays, mode 3 at the traced points; flag 0x8000. A stored value exactly at the range
    // end (not excluded) joins the trace first. Other modes write nothing.
    void StoreValues(TTmpSensorData& target, TSensorData* stored, double intervalDays, int storeMode);

private:
    bool Elapsed(double seconds) const;
    void Accepted();
    void ReferencePoint(const TDigiPacket& packet, TDigiInputs& inputs);
    void CheckAxes(const TDigiPacket& packet, TDigiInputs& inputs);
    void BeginCapture(TDigiInputs& inputs);
    void ShowMessage(const QString& text);

    std::function<double()> clock;
    int state = Point1;
    int mode = 2;
    double p1x = 0, p1y = 0;
    double dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    double t1 = 0, t2 = 0;
    float v1 = 0, v3 = 0;
    double rangeStart = 0, rangeEnd = 0;
    float lower = NoLowerLimit, upper = NoUpperLimit;
    double lastEvent = 0;
    bool started = false, startReached = false, endReached = false;
    std::vector<int> seconds;
    std::vector<float> values;
};

// The angle in degrees between the time vector (dx1, dy1) and the value vector (dx2, dy2).
double AxisAngle(double dx1, double dy1, double dx2, double dy2);

// The range a digitising run starts with: the rulers' when they lie inside the shown range and
// apart, else the shown range.
struct TDigiRange {
    double Start = 0;
    double End = 0;
};
TDigiRange InitialDigitizeRange(double shownStart, double shownEnd, double rulerLeft, double rulerRight);
