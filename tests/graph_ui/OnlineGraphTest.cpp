// A graph window as the online view of a monitoring run, on live values held in memory.

#include "core/base/DateHelpers.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/OnlineView.h"
#include "tests/graph_draw/VectorCursor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <gtest/gtest.h>

namespace {
const double D = EncodeDate(2024, 6, 3);
constexpr double Minute = 1.0 / 1440;

struct TRecordingHost : IOnlineGraphHost {
    int Spaces = 0;
    QWidget* Closed = nullptr;
    void SpaceKey() override { ++Spaces; }
    void ViewClosed(QWidget* view) override { Closed = view; }
};

std::vector<TVectorValue> LiveValues()
{
    std::vector<TVectorValue> values;
    for (int i = 0; i <= 60; ++i)
        values.push_back({D + i * Minute, float(10 + i % 7)});
    return values;
}

std::unique_ptr<TGraphSensor> LiveSensor(TVectorCursor& live, double yMin, double yMax)
{
    auto sensor = std::make_unique<TGraphSensor>();
    sensor->Settings.YMin = yMin;
    sensor->Settings.YMax = yMax;
    sensor->Live = &live;
    return sensor;
}

// An online window of one curve, on screen.
TGraphForm* OpenOneCurve(TVectorCursor& live, TRecordingHost& host)
{
    auto* form = new TGraphForm(LiveSensor(live, 0, 20), D + 59 * Minute, D + 60 * Minute);
    form->MakeOnline(&host);
    form->resize(800, 600);
    form->show();
    return form;
}

// An online window of two curves showing the last 30 minutes, on screen.
TGraphForm* OpenTwoCurves(TVectorCursor& first, TVectorCursor& second, double secondMin, double secondMax,
                          TRecordingHost& host)
{
    auto* form = new TGraphForm(LiveSensor(first, 0, 20), D + 59 * Minute, D + 60 * Minute);
    form->MakeOnline(&host);
    form->AddSensor(LiveSensor(second, secondMin, secondMax));
    form->resize(800, 600);
    form->show();
    form->SetOnlineMinutes(30);
    return form;
}

int ColouredPixels(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}
} // namespace

TEST(OnlineGraph, ShowsTheLastMinutesAndHandsSpaceAndClosingToItsRun)
{
    TVectorCursor live(LiveValues());
    TRecordingHost host;
    auto* form = OpenOneCurve(live, host);
    EXPECT_TRUE(form->IsOnline());
    EXPECT_FALSE(form->findChild<QMenuBar*>()->isVisible());
    EXPECT_FALSE(form->ControlsVisible());

    form->SetOnlineMinutes(30);
    EXPECT_NEAR(form->View().EndTime, D + 60 * Minute, 1e-9);
    EXPECT_NEAR(form->View().StartTime, D + 30 * Minute, 1e-9);
    form->grab();
    EXPECT_EQ(form->Sensor(1).Stats.ValidCount, 30);

    const int curve = ColouredPixels(form->Bitmap(), qRgb(0, 0, 0));
    // A reading that arrives is painted at the next redraw.
    live.Append({D + 60.5 * Minute, 19});
    form->SetTimeRange(false, D + 30.5 * Minute, D + 60.5 * Minute);
    form->RedrawGraph();
    form->grab();
    EXPECT_EQ(form->Sensor(1).Stats.Max, 19);

    // The overlay statistics add their bar in the curve's colour.
    const int before = ColouredPixels(form->Bitmap(), qRgb(0, 0, 0));
    EXPECT_GT(before, curve / 2);
    form->SetOverlayStatistics(true);
    form->grab();
    EXPECT_GT(ColouredPixels(form->Bitmap(), qRgb(0, 0, 0)), before);

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(form, &space);
    EXPECT_EQ(host.Spaces, 1);
    form->close();
    EXPECT_EQ(host.Closed, form);
}

TEST(OnlineGraph, WritesNoStatisticsLineUnderItsPlot)
{
    TVectorCursor live(LiveValues());
    TRecordingHost host;
    auto* form = OpenOneCurve(live, host);
    form->SetOnlineMinutes(30);
    form->grab();
    ASSERT_EQ(form->Sensor(1).Stats.ValidCount, 30);
    // Where a window shows "Values: 30 [30]", left of the middle of the line under the plot.
    const QRect band(form->Mapping().ToDevice({2200, -1080}), form->Mapping().ToDevice({2600, -1300}));
    EXPECT_EQ(ColouredPixels(form->Bitmap().copy(band.normalized()), qRgb(0, 0, 0)), 0);
    form->close();
}

// A new reading redraws only the time axis and the curves over the kept header and value axes:
// the picture must equal one drawn from scratch, also after a value range widened.
TEST(OnlineGraph, NewReadingsDrawTheSamePictureAsAFullRedraw)
{
    TVectorCursor first(LiveValues());
    TVectorCursor second(LiveValues());
    TRecordingHost host;
    TGraphForm* form = OpenTwoCurves(first, second, 5, 15, host);
    form->SetGridLines(true, true);
    form->grab();

    auto slideAndCompare = [&](double minute, float value) {
        first.Append({D + minute * Minute, value});
        second.Append({D + minute * Minute, value});
        form->SetTimeRange(false, D + (minute - 30) * Minute, D + minute * Minute);
        form->ShowNewReadings();
        form->grab();
        const QImage slid = form->Bitmap().copy();
        form->RedrawGraph();
        form->grab();
        return slid == form->Bitmap();
    };
    EXPECT_TRUE(slideAndCompare(60.5, 12));
    EXPECT_TRUE(slideAndCompare(61, 14));
    form->SetCurveRange(2, 0, 30); // a reading outside the range widened it
    EXPECT_TRUE(slideAndCompare(61.5, 28));
    form->SetCurveRange(1, -5, 30);
    EXPECT_TRUE(slideAndCompare(62, -4));
    form->close();
}

// A live window on screen paints a new reading at once and brings only the part of the plot it
// changes to the screen: what the screen shows must equal a paint of the whole window.
TEST(OnlineGraph, NewReadingsReachTheScreenAsAWholePaintWould)
{
    // Flat readings low in the plot first, so that a reading high up paints where none did.
    std::vector<TVectorValue> flat;
    for (int i = 0; i <= 60; ++i)
        flat.push_back({D + i * Minute, 1});
    TVectorCursor first(flat);
    TVectorCursor second(flat);
    TRecordingHost host;
    TGraphForm* form = OpenTwoCurves(first, second, 0, 20, host);
    QApplication::processEvents();
    auto screenShows = [&] {
        return form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto wholePaint = [&] { return form->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    ASSERT_EQ(screenShows(), wholePaint());
    const QImage before = screenShows();
    // Values far apart move the curves over most of the plot, and back.
    const float values[] = {19, 1, 12, 19.5f, 0.5f, 10};
    for (int i = 0; i < 6; ++i) {
        const double minute = 60.5 + i * 0.5;
        first.Append({D + minute * Minute, values[i]});
        second.Append({D + minute * Minute, 20 - values[i]});
        form->SetTimeRange(false, D + (minute - 30) * Minute, D + minute * Minute);
        form->ShowNewReadings();
        QApplication::processEvents();
        ASSERT_EQ(screenShows(), wholePaint()) << "reading " << i;
    }
    EXPECT_NE(screenShows(), before);
    form->close();
}
