/*
 * Turns pen packets into a trace of times and values and writes it into a temporary series.
 * HandlePacket drives a state machine: three accepted presses set the origin, the time axis and
 * the value axis, then CheckAxes takes over mode and range and opens capturing. From then on
 * packets pass through Position and AddPoint into two parallel vectors, whose seconds count from
 * the range start. StoreValues comes last and reads the trace in the way its mode calls for.
 */
#include "intake/digitize/Digitizer.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/NumericHelpers.h"
#include "core/base/TextHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/TmpSensorData.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr double SecondsPerDay = 86400;
constexpr double PointDebounce = 0.5;
constexpr double SinglePointDebounce = 0.3;
constexpr double FirstCurvePointPause = 1.0;
constexpr double MaxSkew = 1.5;
constexpr std::uint16_t DigitizedFlag = 0x8000;
constexpr std::uint16_t ExcludedFlag = 0x2000;
constexpr int InvalidInputText = 565;

std::optional<float> ReadNumber(const QString& text)
{
    // Either separator is read, whatever the system's.
    float value = 0;
    return TryStrToSingleLocal(text, value) ? std::optional<float>(value) : std::nullopt;
}

} // namespace

// Divides the dot product by both lengths, so the result lies between 0 and 180 whichever way the
// axes turn. A vector of length zero gives 0/0 and so NaN, which CheckAxes tests for.
double AxisAngle(double dx1, double dy1, double dx2, double dy2)
{
    const double c = (dx1 * dx2 + dy1 * dy2) / (std::hypot(dx1, dy1) * std::hypot(dx2, dy2));
    return std::acos(c) * 180 / std::numbers::pi;
}

TDigitizer::TDigitizer(std::function<double()> clock) : clock(std::move(clock)) {}

void TDigitizer::Start()
{
    state = Point1;
    lastEvent = clock();
}

bool TDigitizer::Elapsed(double secondsPassed) const
{
    // The clock counts in days, hence the factor; a pause that is just reached counts as elapsed.
    return (clock() - lastEvent) * SecondsPerDay >= secondsPassed;
}

void TDigitizer::Accepted()
{
    if (Beep)
        Beep();
    lastEvent = clock();
}

void TDigitizer::ShowMessage(const QString& text)
{
    // Packets that arrive while the message is up are not taken.
    const int previous = state;
    state = MessageShown;
    if (Show)
        Show(text);
    // Going back to the earlier state means the same reference point is awaited again, unless the
    // caller sets another state.
    state = previous;
}

// Solves for the shares l and m of the two axis vectors that add up to the offset from point 1, so
// skewed axes work too. With vectors (100, 0) and (0, -50), an offset of (25, -10) gives det
// -5000, l 0.25 and m 0.2: a quarter of the way from t1 to t2 and a fifth from v1 to v3. Parallel
// or unset axes give det 0.
bool TDigitizer::Position(double x, double y, double& time, float& value) const
{
    const double det = dx1 * dy2 - dy1 * dx2;
    if (det == 0)
        return false;
    const double dX = x - p1x;
    const double dY = y - p1y;
    const double l = (dX * dy2 - dY * dx2) / det;
    const double m = (dY * dx1 - dX * dy1) / det;
    time = t1 + (t2 - t1) * l;
    value = float(v1 + (v3 - v1) * m);
    return true;
}

int TDigitizer::HandlePacket(const TDigiPacket& packet, TDigiInputs& inputs)
{
    if (state == MessageShown)
        return 0;
    // Packets without a button count only in continuous capture, where the trace goes on after the
    // pen is lifted.
    if (packet.Buttons == 0 && !(state == Capturing && mode == 1))
        return 0;
    if (state != Capturing) {
        if (Elapsed(PointDebounce))
            ReferencePoint(packet, inputs);
        return 0;
    }
    // The pause applies only while the trace is empty. In continuous mode the starting press
    // restarts it through Accepted, so the first point follows at least a second after that press.
    if (seconds.empty() && !Elapsed(FirstCurvePointPause))
        return 0; // the pen that set point 3
    switch (mode) {
    case 0:
        if (!Elapsed(SinglePointDebounce))
            return 0;
        Accepted();
        return AddPoint(packet.X, packet.Y);
    case 1:
        // The first press only starts the trace and adds no point itself.
        if (!started) {
            if (packet.Buttons != 0) {
                started = true;
                Accepted();
            }
            return 0;
        }
        return AddPoint(packet.X, packet.Y);
    default:
        return AddPoint(packet.X, packet.Y);
    }
}

void TDigitizer::ReferencePoint(const TDigiPacket& packet, TDigiInputs& inputs)
{
    if (state == Point1) {
        // The text is read before anything is stored, so a bad number leaves point 1 still
        // awaited.
        const std::optional<float> value = ReadNumber(inputs.V1Text);
        if (!value) {
            ShowMessage(LangText(InvalidInputText));
            return;
        }
        p1x = packet.X;
        p1y = packet.Y;
        t1 = inputs.T1;
        v1 = *value;
        state = Point2;
        Accepted();
    } else if (state == Point2) {
        dx1 = packet.X - p1x;
        dy1 = packet.Y - p1y;
        t2 = inputs.T2;
        // With equal times the time axis would have no length, and every position would get the
        // same time.
        if (t2 == t1) {
            ShowMessage(LangText(752));
            return;
        }
        state = Point3;
        Accepted();
    } else if (state == Point3) {
        CheckAxes(packet, inputs);
    }
}

void TDigitizer::CheckAxes(const TDigiPacket& packet, TDigiInputs& inputs)
{
    dx2 = packet.X - p1x;
    dy2 = packet.Y - p1y;
    const std::optional<float> value = ReadNumber(inputs.V3Text);
    if (!value) {
        ShowMessage(LangText(InvalidInputText));
        return;
    }
    if (Beep)
        Beep();
    if (*value == v1) {
        ShowMessage(LangText(753));
        return;
    }
    v3 = *value;
    const double angle = AxisAngle(dx1, dy1, dx2, dy2);
    // This happens when point 2 or 3 coincides with point 1, so the calibration starts over.
    if (std::isnan(angle)) {
        ShowMessage(QStringLiteral("Error2: \nX0=%1\nY0=%2\ndx1_=%3\ndy1_=%4\ndx2_=%5\ndy2_=%6")
                        .arg(p1x).arg(p1y).arg(dx1).arg(dy1).arg(dx2).arg(dy2));
        state = Point1;
    } else if (std::abs(90 - angle) > MaxSkew) {
        // An angle of 88.4 degrees is 1.6 off square and asks; 89 passes silently. Without a
        // handler, or on a no, the skew is accepted, since Position allows for it.
        const QString question = LangText1(754, QString::number(angle, 'f', 1)) + QLatin1Char('\n') + LangText(755);
        state = MessageShown;
        state = AskAgain && AskAgain(question) ? Point1 : Capturing;
    } else {
        state = Capturing;
    }
    // Mode and range are copied once here, so later changes in the window's controls do not affect
    // a running capture. The time is taken after any message has closed, so reading it does not
    // use up the pause before the first point.
    mode = inputs.Mode;
    rangeStart = inputs.RangeStart;
    rangeEnd = inputs.RangeEnd;
    started = startReached = endReached = false;
    lastEvent = clock();
    if (state == Capturing)
        BeginCapture(inputs);
}

void TDigitizer::BeginCapture(TDigiInputs& inputs)
{
    lower = NoLowerLimit;
    upper = NoUpperLimit;
    // An empty text leaves the limit off; an unreadable one does too and is cleared, so the edit
    // shows what is in force.
    const auto readLimit = [](QString& text, float& limit) {
        if (text.trimmed().isEmpty())
            return;
        if (const std::optional<float> value = ReadNumber(text))
            limit = *value;
        else
            text.clear();
    };
    readLimit(inputs.LowerText, lower);
    readLimit(inputs.UpperText, upper);
    // Texts are swapped along with the numbers so that the edits keep matching the limits.
    if (lower != NoLowerLimit && upper != NoUpperLimit && lower > upper) {
        std::swap(lower, upper);
        std::swap(inputs.LowerText, inputs.UpperText);
    }
}

int TDigitizer::AddPoint(double x, double y)
{
    double time = 0;
    float value = 0;
    if (!Position(x, y, time, value))
        return 0;
    const int second = int(std::trunc((time - rangeStart) * SecondsPerDay));
    // Each end of the range sounds once when the pen passes it. This comes before the range test
    // below, which drops the very positions that reach the end.
    if (mode == 1 || mode == 2) {
        if (!startReached && time >= rangeStart) {
            startReached = true;
            if (Beep)
                Beep();
        } else if (startReached && !endReached && time >= rangeEnd) {
            endReached = true;
            if (Beep)
                Beep();
        }
    }
    if (time <= rangeStart || time >= rangeEnd)
        return 0;
    // Values beyond a limit are pulled onto it, not dropped: with an upper limit of 50, 53 is kept
    // as 50.
    if (lower != NoLowerLimit && value < lower)
        value = lower;
    if (upper != NoUpperLimit && value > upper)
        value = upper;
    // Points join only at the two ends, which keeps the seconds strictly rising. With 10 and 20
    // held, 25 is appended, 5 goes in front, and 15 or a second 20 is ignored.
    if (seconds.empty() || second > seconds.back()) {
        seconds.push_back(second);
        values.push_back(value);
        return 1;
    }
    if (second < seconds.front()) {
        seconds.insert(seconds.begin(), second);
        values.insert(values.begin(), value);
        return 2;
    }
    return 0;
}

bool TDigitizer::DeleteLastPoint()
{
    if (state != Capturing || seconds.empty())
        return false;
    // The last entry is the one latest in time, and both vectors must shrink together.
    seconds.pop_back();
    values.pop_back();
    return true;
}

float TDigitizer::InterpolateTrace(double t) const
{
    if (seconds.empty())
        return 0;
    // Whole seconds choose the segment, but t itself is interpolated. With value 1 at second 10
    // and 3 at second 20, 15 gives 2; times outside the trace take the nearest end value.
    const int s = int(std::trunc((t - rangeStart) * SecondsPerDay));
    if (seconds.size() == 1 || s <= seconds.front())
        return values.front();
    for (size_t i = 0; i + 1 < seconds.size(); ++i)
        if (seconds[i] <= s && s <= seconds[i + 1])
            return float(InterpolateLinear(values[i], values[i + 1], rangeStart + seconds[i] / SecondsPerDay,
                                           rangeStart + seconds[i + 1] / SecondsPerDay, t));
    return values.back();
}

void TDigitizer::StoreValues(TTmpSensorData& target, TSensorData* stored, double intervalDays, int storeMode)
{
    // This lengthens the trace itself, so interpolation near the range end runs towards the stored
    // value.
    if (stored && stored->Locate(rangeEnd) && !(stored->CurFlags & ExcludedFlag)) {
        seconds.push_back(int(std::trunc((rangeEnd - rangeStart) * SecondsPerDay)));
        values.push_back(stored->CurValue);
    }
    if (storeMode == 0 && stored) {
        try {
            stored->Locate(rangeStart + TenthOfSecond);
            while (!stored->AtEnd && TimeNotAfter(stored->CurTime, rangeEnd)) {
                target.AppendValue(DigitizedFlag, stored->CurTime, InterpolateTrace(stored->CurTime));
                stored->MoveBy(1);
            }
        } catch (const std::exception&) {
            // The values written so far stay; the editor shows them.
        }
    } else if (storeMode == 1) {
        // The interval is counted in tenths of a second, so ten minutes become 6000. Zero or less
        // is refused because the loop below would never advance.
        const int interval = int(std::lround(intervalDays * 864000));
        if (interval <= 0)
            return;
        try {
            // The start is moved on a tenth of a second so that the range start itself is left
            // out, while the range end is included.
            for (double t = CeilToInterval(interval, rangeStart + TenthOfSecond); TimeNotAfter(t, rangeEnd);
                 t = RoundToMilliseconds(t + intervalDays))
                target.AppendValue(DigitizedFlag, t, InterpolateTrace(t));
        } catch (const std::exception&) {
        }
    } else if (storeMode == 3) {
        for (size_t i = 0; i < seconds.size(); ++i) {
            // The integer division gives whole days and the second term the time of day: 90000
            // seconds are one day and one hour.
            const double t = rangeStart + seconds[i] / int(SecondsPerDay) + TimeOfDayWholeSeconds(seconds[i] / SecondsPerDay);
            try {
                target.AppendValue(DigitizedFlag, t, values[i]);
            } catch (const std::exception&) {
                // A point that cannot be written is skipped.
            }
        }
    }
}

TDigiRange InitialDigitizeRange(double shownStart, double shownEnd, double rulerLeft, double rulerRight)
{
    // Rulers at the same place or in reverse order fail the last test, so the shown range is used.
    if (rulerLeft >= shownStart && rulerRight <= shownEnd && rulerRight - rulerLeft > 0)
        return {rulerLeft, rulerRight};
    return {shownStart, shownEnd};
}
