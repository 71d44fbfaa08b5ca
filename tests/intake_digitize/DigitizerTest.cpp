#include "intake/digitize/Digitizer.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/series/TmpSensorData.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double Second = 1.0 / 86400;

// A chart: time runs along x (100 tablet units per hour from 10:00), values along y (10 units per
// unit from 0); the value axis may be turned by skew degrees.
class DigitizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        digitizer.Show = [this](const QString& text) { shown << text; };
        digitizer.AskAgain = [this](const QString& text) {
            asked << text;
            return again;
        };
        digitizer.Start();
        inputs.T1 = day + 10.0 / 24;
        inputs.T2 = day + 12.0 / 24;
        inputs.V1Text = "0";
        inputs.V3Text = "10";
        inputs.RangeStart = day + 10.0 / 24;
        inputs.RangeEnd = day + 12.0 / 24;
    }
    int Pen(double x, double y, std::uint32_t buttons = 1, double wait = 1.1)
    {
        now += wait * Second;
        return digitizer.HandlePacket({buttons, x, y, 1}, inputs);
    }
    void Calibrate(double skew = 0)
    {
        Pen(0, 0);
        Pen(200, 0);
        const double turned = (90 + skew) * std::numbers::pi / 180;
        Pen(100 * std::cos(turned), 100 * std::sin(turned));
    }
    // Tablet x of a time of day in hours.
    static double X(double hours) { return (hours - 10) * 100; }

    const double day = EncodeDate(2026, 12, 15);
    double now = day;
    TDigitizer digitizer{[this] { return now; }};
    TDigiInputs inputs;
    QStringList shown;
    QStringList asked;
    bool again = true;
};

} // namespace

TEST_F(DigitizerTest, TheSkewCheckWarnsBeyondOneAndAHalfDegrees)
{
    const struct {
        double Skew;
        bool Warned;
    } cases[] = {{0, false}, {-1.6, true}, {-1.4, false}, {1.6, true}};
    for (const auto& c : cases) {
        digitizer.Start();
        asked.clear();
        Calibrate(c.Skew);
        EXPECT_EQ(!asked.isEmpty(), c.Warned) << c.Skew;
        EXPECT_EQ(digitizer.State(), c.Warned ? TDigitizer::Point1 : TDigitizer::Capturing) << c.Skew;
    }
    EXPECT_NEAR(AxisAngle(1, 0, std::cos(88.4 * std::numbers::pi / 180), std::sin(88.4 * std::numbers::pi / 180)),
                88.4, 1e-9);
    // Answering No captures on the skewed axes.
    again = false;
    digitizer.Start();
    Calibrate(2);
    EXPECT_EQ(digitizer.State(), TDigitizer::Capturing);
}

TEST_F(DigitizerTest, ReferencePointsRefuseBadInputAndComeNoFasterThanHalfASecond)
{
    inputs.V1Text = "x";
    Pen(0, 0);
    EXPECT_EQ(shown, QStringList{LangText(565)});
    EXPECT_EQ(digitizer.State(), TDigitizer::Point1);
    inputs.V1Text = "0,0";
    Pen(0, 0);
    EXPECT_EQ(digitizer.State(), TDigitizer::Point2);
    Pen(200, 0, 1, 0.4); // too soon
    EXPECT_EQ(digitizer.State(), TDigitizer::Point2);
    inputs.T2 = inputs.T1;
    Pen(200, 0);
    EXPECT_EQ(shown.last(), LangText(752));
    inputs.T2 = day + 12.0 / 24;
    Pen(200, 0);
    inputs.V3Text = "0";
    Pen(0, 100);
    EXPECT_EQ(shown.last(), LangText(753));
    EXPECT_EQ(digitizer.State(), TDigitizer::Point3);
    Pen(0, 100, 0); // no button: nothing
    inputs.V3Text = "10";
    Pen(0, 100);
    EXPECT_EQ(digitizer.State(), TDigitizer::Capturing);
    double t = 0;
    float v = 0;
    ASSERT_TRUE(digitizer.Position(X(11), 50, t, v));
    EXPECT_NEAR(t, day + 11.0 / 24, 1e-9);
    EXPECT_FLOAT_EQ(v, 5);
}

TEST_F(DigitizerTest, CaptureModesAndTheirDebounce)
{
    // Individual points: two clicks within 0.3 s give one point; the pen of point 3 none.
    inputs.Mode = 0;
    Calibrate();
    EXPECT_EQ(Pen(X(10.5), 20, 1, 0.5), 0);
    EXPECT_EQ(Pen(X(10.5), 20, 1, 0.6), 1);
    EXPECT_EQ(Pen(X(10.6), 20, 1, 0.2), 0);
    EXPECT_EQ(digitizer.PointCount(), 1);

    // Continuous: the first pressed packet only starts; then every packet counts, pressed or not.
    digitizer = TDigitizer([this] { return now; });
    digitizer.Start();
    inputs.Mode = 1;
    Calibrate();
    EXPECT_EQ(Pen(X(10.5), 20, 0), 0);
    EXPECT_EQ(Pen(X(10.5), 20, 1), 0);
    EXPECT_EQ(Pen(X(10.55), 30, 0, 0.5), 0); // the first point waits a second after the start
    EXPECT_EQ(Pen(X(10.6), 30, 0), 1);
    EXPECT_EQ(Pen(X(10.7), 30, 0, 0.01), 1);
    // Back in time inside the span: nothing; before the first point: in front.
    EXPECT_EQ(Pen(X(10.65), 30, 0, 0.01), 0);
    EXPECT_EQ(Pen(X(10.2), 30, 0, 0.01), 2);
    // At or beyond the range's ends: nothing.
    EXPECT_EQ(Pen(X(12), 30, 0, 0.01), 0);
    EXPECT_EQ(Pen(X(9.9), 30, 0, 0.01), 0);
    EXPECT_EQ(digitizer.PointCount(), 3);

    // Mixed: only pressed packets.
    digitizer = TDigitizer([this] { return now; });
    digitizer.Start();
    inputs.Mode = 2;
    Calibrate();
    EXPECT_EQ(Pen(X(10.5), 20, 0), 0);
    EXPECT_EQ(Pen(X(10.5), 20, 1), 1);
    EXPECT_EQ(Pen(X(10.6), 20, 1, 0.01), 1);
    EXPECT_TRUE(digitizer.DeleteLastPoint());
    EXPECT_EQ(digitizer.PointCount(), 1);
}

TEST_F(DigitizerTest, LimitsClampAndSwap)
{
    inputs.LowerText = "10";
    inputs.UpperText = "5";
    Calibrate();
    EXPECT_EQ(digitizer.LowerLimit(), 5.f);
    EXPECT_EQ(digitizer.UpperLimit(), 10.f);
    EXPECT_EQ(inputs.LowerText, "5");
    EXPECT_EQ(inputs.UpperText, "10");
    Pen(X(10.5), 20);  // value 2
    Pen(X(10.6), 120); // value 12
    ASSERT_EQ(digitizer.PointCount(), 2);
    EXPECT_EQ(digitizer.Values()[0], 5.f);
    EXPECT_EQ(digitizer.Values()[1], 10.f);

    // A limit that does not read is emptied and stays off.
    TDigitizer other([this] { return now; });
    other.Start();
    inputs.LowerText = "abc";
    inputs.UpperText = "";
    now += Second;
    for (const TDigiPacket& p : {TDigiPacket{1, 0, 0, 1}, TDigiPacket{1, 200, 0, 1}, TDigiPacket{1, 0, 100, 1}}) {
        now += Second;
        other.HandlePacket(p, inputs);
    }
    EXPECT_EQ(inputs.LowerText, "");
    EXPECT_EQ(other.LowerLimit(), TDigitizer::NoLowerLimit);
}

TEST_F(DigitizerTest, InterpolationAndStoring)
{
    inputs.RangeStart = day + (10 + 7.0 / 60) / 24; // 10:07
    inputs.RangeEnd = day + 11.0 / 24 + Second;     // 11:00 lies in the range
    Calibrate();
    Pen(X(10.2), 10); // value 1
    Pen(X(10.8), 70); // value 7
    // Points sit on whole seconds after the range start.
    EXPECT_NEAR(digitizer.InterpolateTrace(day + 10.5 / 24), 4, 0.01);
    EXPECT_FLOAT_EQ(digitizer.InterpolateTrace(day + 10.1 / 24), 1);
    EXPECT_FLOAT_EQ(digitizer.InterpolateTrace(day + 10.9 / 24), 7);

    QTemporaryDir dir;
    TTmpSensorData periodic(dir.path(), "DIGI1", 0, {}, 1);
    digitizer.StoreValues(periodic, nullptr, 15.0 / 1440, 1);
    std::vector<double> times;
    periodic.First();
    while (!periodic.AtEnd) {
        times.push_back(periodic.CurTime);
        EXPECT_EQ(periodic.CurFlags & 0x8000, 0x8000);
        periodic.MoveBy(1);
    }
    ASSERT_EQ(times.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(times[size_t(i)], day + (10 + (i + 1) * 0.25) / 24, 1e-7);

    TTmpSensorData points(dir.path(), "DIGI3", 0, {}, 1);
    digitizer.StoreValues(points, nullptr, 0, 3);
    points.First();
    EXPECT_NEAR(points.CurTime, day + 10.2 / 24, 1.5 * Second); // on the whole second
    EXPECT_FLOAT_EQ(points.CurValue, 1);
}
