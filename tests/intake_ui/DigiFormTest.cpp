/*
 * Drives the digitizing window with simulated pen packets, mouse and tablet events, and checks its
 * controls, the trace and the kept settings. The fixture replaces the tablet check, the settings
 * folder and the clock, then opens the window through the registered service. Three reference
 * points come first and fix the time and value axes; later packets become trace points. Changes of
 * the trace and the closing of the window come back through callbacks in the context, which the
 * fixture counts.
 */
#include "intake/ui/DigiForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "intake/digitize/DigitizeSettings.h"
#include "intake/ui/PenCapture.h"
#include "platform/settings/Registry.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QStatusBar>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr double Second = 1.0 / 86400;

// A chart on the screen: time to the right, 100 pixels per hour from 10:00; values upwards, 10
// pixels per unit from 0.
class DigiFormTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Settings go to a temporary folder, so a run starts with nothing kept and leaves the
        // user's settings alone.
        SetSettingsFolder(folder.path());
        TabletPresent = [] { return true; };
        RegisterDigitizeService();
        context.StartTime = day + 10.0 / 24;
        context.EndTime = day + 12.0 / 24;
        context.YMin = 0;
        context.YMax = 10;
        context.FormatValue = [](double value) { return QString::number(value, 'f', 1); };
        context.TraceChanged = [this] { ++traceChanges; };
        context.Closed = [this] { ++closings; };
    }
    // The tablet check, the service and the settings folder are global, so they are put back for
    // the tests that follow.
    void TearDown() override
    {
        TabletPresent = StylusPresent;
        GraphDigitizeService::Register(nullptr);
        SetSettingsFolder({});
    }
    std::unique_ptr<IGraphDigitizer> Open() { return GraphDigitizeService::Get()->Open(context); }
    void Pen(TDigiForm& form, double x, double y)
    {
        // The replaced clock moves only when a test moves it; here each packet comes 1.1 seconds
        // after the time before.
        now += 1.1 * Second;
        form.HandlePacket({1, x, y, 0.5});
    }
    // Tells whether the label of a reference point is highlighted, which marks the point expected
    // next. Qt::green is the full green 0,255,0.
    static bool Lime(const TDigiForm& form, int point)
    {
        const auto* label = form.findChild<QLabel*>(QStringLiteral("Punkt%1Label").arg(point));
        return label->palette().color(QPalette::Window) == QColor(Qt::green);
    }
    // The capture surface is a top-level window of its own, not a child of the form, so it is
    // searched for among all of them. Null means none is visible.
    static QWidget* SurfaceOnScreen()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "PenCaptureSurface" && w->isVisible())
                return w;
        return nullptr;
    }

    QTemporaryDir folder;
    const double day = EncodeDate(2026, 12, 15);
    double now = day;
    // Reads now through this, so it is declared after now and is destroyed before it.
    TClockScope clock{[this] { return now; }};
    TGraphDigitizeContext context;
    int traceChanges = 0;
    int closings = 0;
};

} // namespace

TEST_F(DigiFormTest, WithoutAPenDeviceTheUserIsToldAndNoWindowOpens)
{
    // Overrides the device that SetUp pretends to have; it must happen before Open.
    TabletPresent = [] { return false; };
    TMessageCapture messages;
    EXPECT_EQ(Open(), nullptr);
    EXPECT_EQ(messages.Messages(), QStringList{LangText(751)});
    EXPECT_EQ(SurfaceOnScreen(), nullptr);
}

TEST_F(DigiFormTest, ReferencePointsThenTraceWithTheControlsFollowingTheState)
{
    std::unique_ptr<IGraphDigitizer> digitizer = Open();
    // The service returns only the interface, while the test needs the form to feed packets. The
    // pointer is borrowed and dangles once digitizer is reset.
    auto* form = dynamic_cast<TDigiForm*>(digitizer.get());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), LangText(749));
    EXPECT_NE(SurfaceOnScreen(), nullptr);
    EXPECT_EQ(form->findChild<QLineEdit*>("V1Edit")->text(), "0.0");
    EXPECT_EQ(form->findChild<QLineEdit*>("V3Edit")->text(), "10.0");
    EXPECT_EQ(form->findChild<QComboBox*>("DigiTypeComboBox")->currentIndex(), 2); // nothing kept: mixed
    // Entered the wrong way round on purpose, to see them swapped when the capture begins.
    form->findChild<QLineEdit*>("LowerLimitEdit")->setText("4");
    form->findChild<QLineEdit*>("UpperLimitEdit")->setText("2");

    EXPECT_TRUE(Lime(*form, 1));
    EXPECT_TRUE(form->findChild<QDateEdit*>("T1DatePicker")->isEnabled());
    EXPECT_FALSE(form->findChild<QDateEdit*>("T2DatePicker")->isEnabled());
    // The reference points span 200 pixels for the two hours from 10:00 to 12:00, and 100 pixels
    // upwards for the values 0 to 10. That gives 100 pixels per hour and 10 per unit.
    Pen(*form, 100, 500);
    EXPECT_TRUE(Lime(*form, 2) && !Lime(*form, 1));
    EXPECT_TRUE(form->findChild<QDateEdit*>("T2DatePicker")->isEnabled());
    Pen(*form, 300, 500);
    EXPECT_TRUE(Lime(*form, 3));
    EXPECT_TRUE(form->findChild<QLineEdit*>("V3Edit")->isEnabled());
    Pen(*form, 100, 400); // screen y runs downwards: the value axis points up
    EXPECT_EQ(form->Digitizer().State(), TDigitizer::Capturing);
    EXPECT_FALSE(Lime(*form, 1) || Lime(*form, 2) || Lime(*form, 3));
    EXPECT_FALSE(form->findChild<QComboBox*>("DigiTypeComboBox")->isEnabled());
    // The limits were swapped into order when the capture began.
    EXPECT_EQ(form->findChild<QLineEdit*>("LowerLimitEdit")->text(), "2");
    EXPECT_EQ(form->findChild<QLineEdit*>("UpperLimitEdit")->text(), "4");

    Pen(*form, 150, 470); // 10:30, 3 clamped to 4 at most
    Pen(*form, 200, 495); // 11:00, 0.5 clamped to 2 at least
    EXPECT_EQ(traceChanges, 2);
    const std::vector<TDigitizedPoint> trace = form->Trace();
    ASSERT_EQ(trace.size(), 2u);
    // The tolerance of two seconds leaves room for the truncation to whole seconds.
    EXPECT_NEAR(trace[0].Time, day + 10.5 / 24, 2 * Second); // whole seconds, truncated
    EXPECT_FLOAT_EQ(float(trace[0].Value), 3);
    EXPECT_NEAR(trace[1].Time, day + 11.0 / 24, 2 * Second);
    EXPECT_FLOAT_EQ(float(trace[1].Value), 2);
    // The status bar shows the value under the pen, (500 - 495) / 10 = 0.5, while the trace holds
    // the clamped 2.
    EXPECT_TRUE(form->findChild<QStatusBar*>("StatusBar")->currentMessage().endsWith(" 0.5"));

    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(form, &backspace);
    EXPECT_EQ(form->Trace().size(), 1u);
    // Removing a point counts as a change of the trace as well, after the two added ones.
    EXPECT_EQ(traceChanges, 3);

    // Closing tells the graph window once the close is over; the settings are kept when the
    // window goes.
    form->close();
    // The callback must not run inside close(); it arrives only when events are processed
    // afterwards.
    EXPECT_EQ(closings, 0);
    EXPECT_TRUE(WaitUntil([this] {
        QApplication::processEvents();
        return closings == 1;
    }));
    EXPECT_EQ(SurfaceOnScreen(), nullptr);
    digitizer.reset();
    const TDigitizeSettings kept = ReadDigitizeSettings();
    EXPECT_EQ(kept.Mode, 2);
    // The limits are kept in their swapped order, not as they were typed.
    EXPECT_EQ(kept.LowerText, "2");
    EXPECT_EQ(kept.UpperText, "4");
}

TEST_F(DigiFormTest, TheSurfaceTurnsMouseAndPenEventsIntoPackets)
{
    std::unique_ptr<IGraphDigitizer> digitizer = Open();
    auto* form = dynamic_cast<TDigiForm*>(digitizer.get());
    QWidget* surface = SurfaceOnScreen();
    ASSERT_TRUE(form && surface);
    // A mouse moved without a button is no point.
    now += Second;
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 40), surface->mapToGlobal(QPointF(30, 40)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers at once, so the state can be checked on the next line.
    QApplication::sendEvent(surface, &move);
    EXPECT_EQ(form->Digitizer().State(), TDigitizer::Point1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 40), surface->mapToGlobal(QPointF(30, 40)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(surface, &press);
    EXPECT_EQ(form->Digitizer().State(), TDigitizer::Point2);
    // A pen touching down counts as a button even where it lands on a control of the window.
    now += Second;
    // Both button arguments are NoButton, so the press itself has to count as the touch. The local
    // position 5,5 belongs to the edit field; the global one, 230.5,40.25, is far from the first
    // point.
    QTabletEvent pen(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(), QPointF(5, 5),
                     QPointF(230.5, 40.25), 0.7, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton, Qt::NoButton);
    QApplication::sendEvent(form->findChild<QLineEdit*>("V1Edit"), &pen);
    EXPECT_EQ(form->Digitizer().State(), TDigitizer::Point3);
}
