// The graph window opened offscreen on the example workspace, driven through its object names.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/DisplayDates.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/series/TmpSensorData.h"
#include "core/stations/StationParams.h"
#include "core/ui/DateTimeDialog.h"
#include "core/ui/DayDates.h"
#include "core/ui/FormTranslation.h"
#include "core/ui/ProgramEnd.h"
#include "core/ui/QuestionBox.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "graph/editor/EditApplyService.h"
#include "graph/editor/EditBuffer.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/PainterCanvas.h"
#include "graph/ui/CurveToolControl.h"
#include "graph/ui/DayInfoForm.h"
#include "graph/ui/EditorDialogs.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphImportMenu.h"
#include "graph/ui/GraphNavBar.h"
#include "graph/ui/GraphWindowService.h"
#include "graph/ui/SearchGapForm.h"
#include "graph/window/GraphFiles.h"
#include "graph/window/GraphScriptEvents.h"
#include "graph/window/MultiGraphScaling.h"
#include "graph/window/MultiGraphConfig.h"
#include "graph/window/PluginMenus.h"
#include "graph/window/GraphRecompute.h"
#include "graph/window/RulerPosition.h"
#include "graph/window/SensorDrop.h"
#include "platform/table/Table.h"
#include "shell/ExampleWorkspace.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_ui/PopupItems.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <QCheckBox>
#include <QHideEvent>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>
#include <QListWidget>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QTimeEdit>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace {
// Opens real graph windows on an example workspace in a temporary folder and drives them as a user
// would, by object names, sent key and mouse events and menu triggers. The results are read from
// the view, the painted pixels, the stored files or the calls noted by recording services. Times
// are day numbers whose fraction is the time of day, and the example series end at EndDay. The
// workspace is made once for the whole suite, so values one test stores are there for the tests
// after it. Message and question sinks, program options, language and registered services belong
// to the process and have to be put back by the test that changes them. Windows that delete
// themselves on closing go only when the deferred deletions are sent.
const double EndDay = EncodeDate(2024, 5, 1);

// Holds the example workspace for all tests of the suite and the helpers to open a window on it
// and to count pixels of what it painted.
class GraphFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The folder has to exist before the example is written into it, and the workspace path is
        // set only after the example was created, since every window finds its data through
        // WorkspacePaths.
        dir = new QTemporaryDir;
        ASSERT_TRUE(CreateExampleWorkspace(dir->path(), EndDay));
        WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(dir->path());
        RegisterPeriodStatisticService();
    }
    static void TearDownTestSuite()
    {
        // Deleting the temporary folder object also removes the folder with all that the tests
        // wrote into it.
        delete dir;
        dir = nullptr;
        PeriodStatisticService::Register(nullptr);
    }
    static QTemporaryDir* dir;

    // A start and end of 0 leave the choice of the period to the window, which then shows the last
    // week of data. A failed opening is logged with its error text under the calling test.
    std::unique_ptr<TGraphForm> Open(const char* station, const char* sensor, double start = 0,
                                     double end = 0)
    {
        QString error;
        auto g = OpenGraphSensor(ExampleWorkspaceNumber, station, sensor, false, error);
        EXPECT_TRUE(g) << error.toStdString();
        auto form = std::make_unique<TGraphForm>(std::move(g), start, end);
        form->resize(800, 600);
        form->show();
        // Grabbing paints at once, without a turn of the event loop. Bitmap, mapping and value
        // cache are therefore filled when the caller gets the window.
        form->grab(); // paints
        return form;
    }
    // A new hourly sensor of the first station, without values; the station's folder.
    static QString AddHourlySensor(const char* sensor)
    {
        // The new sensor stays in the shared workspace, so each test that calls this passes a
        // number of its own, as 0077 and 0078 do.
        const QString folder = BuildStationDir(WorkspaceFolder(ExampleWorkspaceNumber), "0000001001");
        TSsParameter p;
        InitSensorParams(sensor, p);
        p.Interval = HourTenths;
        EXPECT_TRUE(WriteSensorParams(folder, sensor, p, ExampleWorkspaceNumber));
        EXPECT_TRUE(CreateSensorDataStore(folder, sensor, ExampleWorkspaceNumber));
        return folder;
    }
    // The interval counts tenths of a second: 36000 of them are 3600 seconds, one hour.
    static constexpr int HourTenths = 36000;
    static int PixelsWhere(const QImage& image, const std::function<bool(QRgb)>& counted)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += counted(image.pixel(x, y)) ? 1 : 0;
        return n;
    }
    // Counts by brightness, not by hue. Pure blue has a qGray of 39 and counts as black here,
    // while pure red has 87 and does not, so a test that cares about colour needs a predicate of
    // its own.
    static int BlackPixels(const QImage& image)
    {
        return PixelsWhere(image, [](QRgb p) { return qGray(p) < 80; });
    }
    // The higher limit also takes in coloured and lightly smoothed strokes, such as texts written
    // in a curve's colour, which BlackPixels may pass over.
    static int InkPixels(const QImage& image)
    {
        return PixelsWhere(image, [](QRgb p) { return qGray(p) < 200; });
    }
};
QTemporaryDir* GraphFormTest::dir = nullptr;

// The event goes straight to the widget and is handled before the call returns, whether or not the
// widget has the focus. Only the press is sent, and a key the widget leaves unaccepted passes on
// to its parents.
void SendKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// The position counts from the widget's own corner. A release should be sent with NoButton as its
// state, because at that moment no button is held any more.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton)
{
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
} // namespace

TEST_F(GraphFormTest, OpensOnTheLastWeekOfDataAndPaintsFromTheCache)
{
    auto form = Open("0000001001", "0001");
    EXPECT_EQ(form->View().EndTime, EndDay);
    EXPECT_EQ(form->View().StartTime, EndDay - 7);
    const TGraphSensor& g = form->Sensor(1);
    EXPECT_TRUE(g.Cache->Valid);
    // A quarter-hour series has 4 * 24 = 96 values a day, which makes 672 for the week. Counting
    // the value at the start as well would give 673.
    EXPECT_EQ(g.Stats.ValidCount, 7 * 96); // the value at the start belongs to the day before
    EXPECT_GT(BlackPixels(form->Bitmap()), 500);
    // A ruler dropped between two stored values snaps onto the next point of the 15-minute grid.
    form->MoveRuler(0, EndDay - 1 + 0.001);
    // The drop at 0.001 day lies 86.4 seconds after midnight. The next grid point is 00:15, which
    // is 15/1440 of a day.
    EXPECT_NEAR(form->RulerTime(0), EndDay - 1 + 15.0 / 1440, 1e-7);
    EXPECT_EQ(form->Ruler(0).Flags & 0x1000, 0);
    // A second opening finds the extent days in line and writes nothing.
    TSsParameter p;
    QString sensor = "0001";
    ASSERT_TRUE(ReadSensorParams(nullptr, g.StationDir, sensor, ExampleWorkspaceNumber, p));
    // The file's time of change before the second opening is compared with the one after it; any
    // write to the sensor records would move it.
    const QString record = g.StationDir + "SS_DATEI.DB";
    const auto before = QFileInfo(record).lastModified();
    auto again = Open("0000001001", "0001");
    EXPECT_EQ(QFileInfo(record).lastModified(), before);
}

TEST_F(GraphFormTest, PeriodsValueTypesAndStepping)
{
    auto form = Open("0000001002", "0010", EndDay - 30, EndDay - 29);
    auto* pages = form->findChild<QTabBar*>("PageControl1");
    ASSERT_TRUE(pages);
    // Choosing another period page keeps the start and reckons the end anew from it, by calendar
    // month here and by calendar year at the end of the test.
    pages->setCurrentIndex(ppMonth);
    EXPECT_EQ(form->View().StartTime, EndDay - 30);
    EXPECT_EQ(form->View().EndTime, NextMonthSameDay(EndDay - 30));
    const int singleValueInk = BlackPixels(form->Bitmap());
    form->findChild<QRadioButton*>("ValueGroupItem1")->click();
    form->grab();
    // Daily totals are far fewer points than single values, so the painting is only asked for a
    // quarter of the ink. That is enough to tell a drawn curve from an empty plot.
    EXPECT_GT(BlackPixels(form->Bitmap()), singleValueInk / 4); // daily totals drawn as a curve
    EXPECT_FALSE(form->findChild<QRadioButton*>("ValueGroupItem3")->isEnabled());
    form->findChild<QToolButton*>("PreviousPeriodButton")->click();
    // One step back puts the end where the start was, so neighbouring periods meet without a gap.
    EXPECT_EQ(form->View().EndTime, EndDay - 30);
    // Setting the index from code does not emit the box's activated signal, which only a user's
    // choice does. The type is therefore handed to the window as well, and each type has to get
    // through one painting.
    for (int type = 0; type < 6; ++type) {
        form->findChild<QComboBox*>("GraphTypeComboBox")->setCurrentIndex(type);
        form->SetGraphType(type);
        form->grab();
    }
    pages->setCurrentIndex(ppYear);
    form->grab();
    EXPECT_EQ(form->View().EndTime, NextYearSameDay(form->View().StartTime));
}

TEST_F(GraphFormTest, RulersFollowTheShownPeriod)
{
    auto form = Open("0000001001", "0001");
    form->PreviousPeriod();
    form->grab();
    // Both ends of the period count as inside, since a ruler may stand on the first or the last
    // moment shown.
    const auto inView = [&](int r) {
        return form->RulerTime(r) >= form->View().StartTime && form->RulerTime(r) <= form->View().EndTime;
    };
    EXPECT_TRUE(inView(0) && inView(1));
    EXPECT_EQ(form->Ruler(0).Flags & 0x1000, 0); // on a stored value of the new period
    // Over daily values a ruler never stands on the first record: it would show the day before.
    form->findChild<QRadioButton*>("ValueGroupItem1")->click();
    // Three days before the period there is nothing to stand on, so the painting has to bring the
    // ruler back into view.
    form->MoveRuler(0, form->View().StartTime - 3);
    form->grab();
    EXPECT_TRUE(inView(0) && inView(1));
    // The comparison is strict on purpose: a daily value stands at the end of its day, so a ruler
    // exactly on the start would belong to the day before the period.
    EXPECT_GT(form->RulerTime(0), form->View().StartTime);
}

// English dates and times are long: on a window 900 pixels wide the ruler line takes a smaller
// font where its three texts would otherwise run into each other (measured with the fonts at
// hand; wider ones make the English line collide sooner).
TEST_F(GraphFormTest, RulerTextsStayApartOnANarrowWindow)
{
    auto form = Open("0000001001", "0001");
    form->resize(900, 600);
    form->grab();
    // The image is declared before its painter so that it is destroyed after it; a painter must
    // not outlive the device it paints on.
    QImage image(form->PlotWidget()->size(), QImage::Format_RGB32);
    QPainter painter(&image);
    TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions::FromProgramOptions());
    // With the window's own mapping the canvas measures texts in the same logical units the window
    // uses for its ruler line.
    canvas.SetMapping(form->Mapping());
    // The ruler line never asks for less than 150 as its full height, however small the font
    // option is.
    const int full = std::max(150, canvas.Options().GraphicsFontHeight);
    const struct {
        QString Left, Middle, Right;
        bool Smaller;
    } cases[] = {
        {"16.12.2026 07:15:00   67,1", "11 Tage  16:45:00   0,2", "28.12.2026 00:00:00   66,9", false},
        {"12/18/2026 12:15:00 PM   1166.95", "10 Days  12:00:00   1100.05", "12/28/2026 12:15:00 AM   66.90",
         true},
    };
    // The layout gets this function and not fixed widths, because it has to measure the texts
    // again at each smaller height it tries.
    const auto widthAt = [&](const QString& text, int h) { return canvas.TextExtent(text, h, TFontFace::Text).width(); };
    for (const auto& c : cases) {
        const TRulerLineLayout line = LayOutRulerLine(widthAt, {c.Left, c.Middle, c.Right}, {}, full);
        const auto width = [&](const QString& text) { return widthAt(text, line.Height); };
        EXPECT_EQ(line.Height < full, c.Smaller) << c.Left.toStdString();
        // The left text runs right from LeftX, the middle one is centred on MiddleX and the right
        // one ends at RightX. The gaps are therefore reckoned with the whole width at the sides
        // and half of it in the middle.
        EXPECT_LT(line.LeftX + width(c.Left), line.MiddleX - width(c.Middle) / 2);
        EXPECT_LT(line.MiddleX + width(c.Middle) / 2, line.RightX - width(c.Right));
    }
}

// A multigraph showing every curve's axis writes the ruler texts from under its outer left axes
// on, where a single graph keeps them to the plot's width.
TEST_F(GraphFormTest, RulerTextsOfAMultigraphWithEveryAxisStartUnderTheOuterAxes)
{
    const bool allAxes = ProgramOptions.Multi_All_Axes;
    const bool dynamicAxes = ProgramOptions.Multi_Dynamic_Axes;
    ProgramOptions.Multi_All_Axes = true;
    ProgramOptions.Multi_Dynamic_Axes = false;
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    // The options are needed while the window opens and takes its second curve. They are put back
    // before the later paintings, so a failure further down cannot leave them changed.
    ProgramOptions.Multi_All_Axes = allAxes;
    ProgramOptions.Multi_Dynamic_Axes = dynamicAxes;
    form->resize(900, 600);
    form->MoveRuler(0, EndDay - 2);
    form->MoveRuler(1, EndDay - 1);
    // Ink in the band of the ruler line between the outer left axis and the plot (the side texts
    // take the active curve's colour).
    const auto inkLeftOfThePlot = [&] {
        auto* box = form->findChild<QWidget*>("PaintBox");
        const QImage shown = box->grab().toImage();
        // The band is given in logical units, which are turned into pixels by the window's
        // mapping. Negative x lies left of the plot and negative y below the time axis.
        const TLogicalMapping& m = form->Mapping();
        return InkPixels(shown.copy(QRect(m.ToDevice({-2000, -1400}), m.ToDevice({-100, -1800}))));
    };
    // The axes may put ink into the band themselves. Counting once without rulers gives that
    // share, and only the surplus of more than 20 pixels is credited to the ruler texts.
    form->SetRulersVisible(false);
    const int withoutRulers = inkLeftOfThePlot();
    form->SetRulersVisible(true);
    EXPECT_GT(inkLeftOfThePlot(), withoutRulers + 20);
}

// The ruler line of a multigraph writes its side texts in the active curve's colour, the
// distance between the rulers in black.
TEST_F(GraphFormTest, AMultigraphsRulerSideTextsTakeTheActiveCurvesColour)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->resize(900, 600);
    // A pure blue is easy to tell from the black axes and texts, which is what the colour test
    // below relies on.
    form->Sensor(form->ActiveSensor()).Settings.Color = QColor(0, 0, 255);
    form->MoveRuler(0, EndDay - 2);
    form->MoveRuler(1, EndDay - 1);
    auto* box = form->findChild<QWidget*>("PaintBox");
    const TLogicalMapping& m = form->Mapping();
    const QImage shown = box->grab().toImage();
    // The plot spans 0 to 6000 in logical x. The three bands checked below are its left quarter,
    // its right quarter and a strip of 1000 about the middle.
    const auto band = [&](int x0, int x1) { return shown.copy(QRect(m.ToDevice({x0, -1400}), m.ToDevice({x1, -1800}))); };
    const auto blue = [](QRgb p) { return qBlue(p) > 180 && qRed(p) < 100 && qGreen(p) < 100; };
    EXPECT_GT(PixelsWhere(band(0, 1500), blue), 20);
    EXPECT_GT(PixelsWhere(band(4500, 6000), blue), 20);
    // Blue would pass BlackPixels as well, since its grey value is 39. Only the two checks
    // together show that the middle text is there and that it is black.
    EXPECT_EQ(PixelsWhere(band(2500, 3500), blue), 0);
    EXPECT_GT(BlackPixels(band(2500, 3500)), 20);
}

// Printed through the window, the time axis's day labels of a narrow range and the value axis's
// labels of a range that starts just below a tick keep a gap between them.
TEST_F(GraphFormTest, AxisLabelsOfTheWindowKeepAGapBetweenThem)
{
    auto form = Open("0000001001", "0001", EndDay - 10, EndDay);
    form->SetCurveRange(1, 42, 242); // ticks every 50, the first 240 above 42 at a font of 300
    // This canvas keeps each text and line with its position, so the labels can be compared
    // without reading pixels.
    TRecordingCanvas canvas(TTargetKind::Printer, QSize(4000, 5000));
    const int fontHeight = 300;
    form->PaintOnPrinter(canvas, canvas.DeviceSize(), fontHeight);
    // The recorded text has no measured width, so half the font height is taken for each
    // character: ten characters at a height of 300 count as 1500.
    const auto width = [](const TRecordedText& t) { return t.Text.size() * t.Height / 2; };
    std::vector<TRecordedText> dayLabels, valueLabels;
    // The label of the first day is known by its text. It gives the height of the whole row, and
    // every upright text at the same y is then taken as a day label.
    const auto first = canvas.TextsOf(DayMonthText(EndDay - 10));
    ASSERT_EQ(first.size(), 1u);
    for (const TRecordedText& t : canvas.Texts) {
        if (t.Angle != 0)
            continue;
        if (t.At.y() == first[0].At.y())
            dayLabels.push_back(t);
        else if (t.At.x() < 0 && t.At.y() > 0 && t.At.y() < 6500)
            valueLabels.push_back(t);
    }
    ASSERT_GE(dayLabels.size(), 4u);
    // Texts are recorded in the order they were drawn, so they are sorted along the axis before
    // each one is compared with its neighbour.
    std::sort(dayLabels.begin(), dayLabels.end(), [](auto& a, auto& b) { return a.At.x() < b.At.x(); });
    for (size_t i = 1; i < dayLabels.size(); ++i)
        EXPECT_GT(dayLabels[i].At.x(), dayLabels[i - 1].At.x() + width(dayLabels[i - 1]))
            << dayLabels[i].Text.toStdString();
    ASSERT_GE(valueLabels.size(), 4u);
    std::sort(valueLabels.begin(), valueLabels.end(), [](auto& a, auto& b) { return a.At.y() < b.At.y(); });
    // Logical y grows upwards and the position is the top of a text. The lower edge of the upper
    // label, its y less its height, must therefore stay above the top of the label beneath it.
    for (size_t i = 1; i < valueLabels.size(); ++i) // each spans a font height below its top
        EXPECT_GT(valueLabels[i].At.y() - valueLabels[i].Height, valueLabels[i - 1].At.y())
            << valueLabels[i].Text.toStdString() << " over " << valueLabels[i - 1].Text.toStdString();
}

TEST_F(GraphFormTest, DateFieldsTakeTypedDates)
{
    // The typed and shown dates below have the day first, so the German formats must hold for as
    // long as the window lives.
    const TGermanFormats german;
    auto form = Open("0000001001", "0001");
    auto* start = form->findChild<QLineEdit*>("StartDateBox");
    ASSERT_TRUE(start);
    // Return makes the field read its text, and the click on the button then brings the accepted
    // date into the view.
    const auto type = [&](const QString& text) {
        start->setText(text);
        SendKey(start, Qt::Key_Return);
        form->findChild<QPushButton*>("RedrawButton")->click();
    };
    // A day and month typed without leading zeros are accepted and filled up to the full form.
    type("1.3.2024");
    EXPECT_EQ(start->text(), "01.03.2024");
    EXPECT_EQ(form->View().StartTime, EncodeDate(2024, 3, 1));
    type("31.02.2024"); // no such day: the field keeps its date
    EXPECT_EQ(start->text(), "01.03.2024");
    EXPECT_EQ(form->View().StartTime, EncodeDate(2024, 3, 1));
    // Enter takes the date and moves on to the start time.
    QApplication::setActiveWindow(form.get());
    start->setFocus();
    start->setText("2.3.2024");
    SendKey(start, Qt::Key_Return);
    EXPECT_EQ(start->text(), "02.03.2024");
    EXPECT_TRUE(form->findChild<QWidget*>("StartTimeBox")->hasFocus());
}

TEST_F(GraphFormTest, EmptyRangeShowsANoteAndMultigraphAddsCurves)
{
    // The window opens ten days after the last stored value. An empty period is no error: it shows
    // no values, and curves can still be added.
    auto form = Open("0000001001", "0002", EndDay + 10, EndDay + 11);
    EXPECT_EQ(form->Sensor(1).Stats.Count, 0);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0001", false, error)));
    form->SetTimeRange(true, EndDay - 3, EndDay);
    form->grab();
    EXPECT_EQ(form->SensorCount(), 2);
    EXPECT_TRUE(form->findChild<QTabBar*>("MultiGraphPageControl")->isVisible());
    EXPECT_GT(form->Sensor(2).Stats.ValidCount, 0);
    // Tabs and caption name the station and the sensor, not only their numbers.
    const QString name = form->Sensor(2).Params.Name.trimmed();
    // An empty name would let the comparison below pass with nothing behind the slash, so the test
    // stops here if the example has none.
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(form->findChild<QTabBar*>("MultiGraphPageControl")->tabText(1), "Hollins Bridge / " + name);
    EXPECT_TRUE(form->windowTitle().contains("Hollins Bridge / ")) << form->windowTitle().toStdString();
    EXPECT_TRUE(form->windowTitle().contains("0000001001/0002")) << form->windowTitle().toStdString();
}

TEST_F(GraphFormTest, RulersTakeTheValuesOfTheCurveMadeActive)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    const double t = EndDay - 1;
    // The rulers are placed while the first curve is the only one. What they show after the switch
    // must therefore be read anew from the second.
    form->MoveRuler(0, t);
    form->MoveRuler(1, t + 0.25);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->SetActiveSensor(2);
    for (int r = 0; r < 2; ++r) {
        TSensorData& temperature = *form->Sensor(2).Data;
        ASSERT_TRUE(temperature.Locate(form->RulerTime(r)));
        // The ruler keeps a double and the series a float, so the comparison is made in the
        // coarser type.
        EXPECT_FLOAT_EQ(float(form->Ruler(r).Value), temperature.CurValue) << r; // not the water level's
    }
    form->SetActiveSensor(1);
    TSensorData& level = *form->Sensor(1).Data;
    ASSERT_TRUE(level.Locate(form->RulerTime(0)));
    EXPECT_FLOAT_EQ(float(form->Ruler(0).Value), level.CurValue);
}

TEST_F(GraphFormTest, PluginMenusFollowTheScriptFileNames)
{
    QTemporaryDir program;
    // The program folder is switched only inside this lambda. The menus read the folder while the
    // window opens, so the window can be used after the scope has put the old folder back.
    auto form = [&] { // the menus are built as the window opens
        const TProgramDirScope programDir(program.path());
        const QString folder = PluginFolder(program.path(), pkGraph);
        QDir().mkpath(folder);
        // The # signs split a file name into menu levels: the first file gives Tools, Export, Run,
        // the second an item Other in the same Tools menu. A name that begins with a dot is left
        // out.
        for (const char* name : {"Tools#Export#Run.pas", "Tools#Other.pas", ".Hidden.pas"})
            QFile(folder + name).open(QIODevice::WriteOnly);
        return Open("0000001001", "0001");
    }();
    auto* plugins = form->findChild<QMenu*>("PluginMenuItem");
    ASSERT_TRUE(plugins);
    // Only direct children are asked for, so the count shows that both files share one Tools menu
    // and did not each make their own.
    auto tools = plugins->findChildren<QMenu*>("Toolsmenuitem", Qt::FindDirectChildrenOnly);
    ASSERT_EQ(tools.size(), 1);
    QStringList captions;
    for (QAction* a : tools.front()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Export", "Other"}));
    // No script service: listed, not runnable.
    EXPECT_FALSE(tools.front()->actions().last()->isEnabled());
    // Only graph plug-ins were laid down, so no menu of its own for imports may appear.
    EXPECT_FALSE(form->findChild<QMenu*>("ImportMenuItem"));
}

TEST_F(GraphFormTest, ImportAndExportPluginsJoinTheWindowsImportAndExportMenus)
{
    QTemporaryDir program;
    auto form = [&] {
        const TProgramDirScope programDir(program.path());
        for (TPluginKind kind : {pkImport, pkExport}) {
            QDir().mkpath(PluginFolder(program.path(), kind));
            // Opening the file for writing creates it empty. That is enough, because the menus are
            // built from the names alone.
            QFile(PluginFolder(program.path(), kind) + "Tools#Convert.pas").open(QIODevice::WriteOnly);
        }
        return Open("0000001001", "0001");
    }();
    auto* menuBar = form->findChild<QMenuBar*>("MainMenu1");
    QStringList topLevel;
    for (QAction* a : menuBar->actions())
        topLevel << a->text().remove('&');
    // The plain titles 179 and 180 would mark separate top-level menus for these plug-ins.
    // Ampersands are removed on both sides, as a shortcut mark may sit anywhere in a caption.
    EXPECT_EQ(topLevel.count(QString(LangText(179)).remove('&')), 0) << topLevel.join(',').toStdString();
    EXPECT_EQ(topLevel.count(QString(LangText(180)).remove('&')), 0) << topLevel.join(',').toStdString();
    for (const char* name : {"ExtrasImportMenuItem", "ExtrasExportMenuItem"}) {
        const auto menus = form->findChildren<QMenu*>(name);
        // One menu for each name shows that the plug-ins joined the window's own menu and did not
        // add a second one beside it.
        ASSERT_EQ(menus.size(), 1) << name;
        auto* tools = menus.front()->findChild<QMenu*>("Toolsmenuitem", Qt::FindDirectChildrenOnly);
        ASSERT_TRUE(tools) << name;
        ASSERT_EQ(tools->actions().size(), 1) << name;
        EXPECT_EQ(tools->actions().front()->text(), "Convert");
    }
}

TEST_F(GraphFormTest, ServiceReportsSensorsThatCannotBeOpened)
{
    QStringList shown;
    SetMessageSink([&](const QString& text) { shown << text; });
    TGraphWindowService service;
    // The station does not exist. The service answers false and tells the user once, and no window
    // is left behind.
    EXPECT_FALSE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000009999", "0001", false, false, 0, 0));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001003", "0001", false, false, 0, 0));
    // With the add flag set the sensor joins the window opened just before, which is why one
    // window with two curves is expected.
    EXPECT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001003", "0002", true, true, 0, 0));
    ASSERT_EQ(service.Windows().size(), 1);
    EXPECT_EQ(service.Windows().front()->SensorCount(), 2);
    service.CloseAllGraphWindows();
}

TEST_F(GraphFormTest, ServiceAddsToAnOpenWindowUntilItIsFullAndNewWindowsTakeItsRange)
{
    TGraphWindowService service;
    ASSERT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001001", "0001", false, false, EndDay - 20,
                                        EndDay - 18));
    // The count starts at 1 because the opening above already brought the first curve. The same
    // sensor may be added again and again, so one sensor fills the window.
    for (int added = 1; added < MaxGraphSensors; ++added)
        ASSERT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001003", "0001", true, false, 0, 0));
    ASSERT_EQ(service.Windows().size(), 1);
    EXPECT_EQ(service.Windows().front()->SensorCount(), MaxGraphSensors);

    // A full window keeps its curves; the sensor gets a window of its own, over the same range.
    ASSERT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001003", "0002", true, false, 0, 0));
    ASSERT_EQ(service.Windows().size(), 2);
    EXPECT_EQ(service.Windows().front()->SensorCount(), MaxGraphSensors);
    EXPECT_EQ(service.Windows().back()->SensorCount(), 1);
    // The call gave 0 for both ends, so the new window takes its period from the one that was
    // full.
    EXPECT_EQ(service.Windows().back()->View().StartTime, EndDay - 20);
    EXPECT_EQ(service.Windows().back()->View().EndTime, EndDay - 18);
    service.CloseAllGraphWindows();
    SetMessageSink(nullptr);
}

// Scripts of a window read its period, axis and rulers as it shows them now, and move its left
// (earlier) or right ruler; an object that is no graph window has none of them.
TEST_F(GraphFormTest, ServiceGivesScriptsTheWindowsLiveRulersAndMovesThem)
{
    TGraphWindowService service;
    ASSERT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001001", "0001", false, false, EndDay - 3,
                                        EndDay));
    ASSERT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001003", "0001", false, false, EndDay - 3,
                                        EndDay));
    EXPECT_EQ(service.GraphWindowCount(), 2);
    TGraphForm* form = service.Windows().front();
    // Ruler 0 is put on the later day and ruler 1 on the earlier one. This makes sure that left
    // and right are decided by time and not by the ruler's number.
    form->MoveRuler(0, EndDay - 1 + 12 / 24.0);
    form->MoveRuler(1, EndDay - 2 + 10 / 24.0);

    ASSERT_TRUE(service.MoveGraphRuler(form, true, EndDay - 1 + 6 / 24.0));  // the later one: ruler 0
    ASSERT_TRUE(service.MoveGraphRuler(form, false, EndDay - 3 + 8 / 24.0));  // the earlier one: ruler 1
    const std::optional<IGraphWindowService::TGraphWindowView> view = service.GraphWindowView(form);
    ASSERT_TRUE(view);
    // The view is read after both moves and compared with the rulers themselves, so it must hold
    // the state of now and not that of the opening.
    EXPECT_EQ(form->Ruler(0).Time, view->RightRuler.Time);
    EXPECT_EQ(form->Ruler(0).Value, view->RightRuler.Value);
    EXPECT_EQ(form->Ruler(1).Time, view->LeftRuler.Time);
    // The ruler goes to a stored value near the asked time, hence the tolerance of one hour.
    EXPECT_NEAR(view->RightRuler.Time, EndDay - 1 + 6 / 24.0, 1.0 / 24);
    EXPECT_NEAR(view->LeftRuler.Time, EndDay - 3 + 8 / 24.0, 1.0 / 24);
    EXPECT_EQ(view->Start, form->View().StartTime);
    EXPECT_EQ(view->YMax, form->View().YMax);

    // The service takes any QObject as the window. A foreign one has to be answered with false or
    // an empty view.
    QObject other;
    EXPECT_FALSE(service.GraphWindowView(&other));
    EXPECT_FALSE(service.MoveGraphRuler(&other, true, EndDay));
    service.CloseAllGraphWindows();
    // A closed window is deleted later by a posted event, and no event loop runs here. Without
    // sending those events the service would still count its windows.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(service.GraphWindowCount(), 0);
}

TEST_F(GraphFormTest, ArrowKeysStepTheActiveRulerAndStepThePeriodAtItsEnd)
{
    // One step of the series as a part of a day.
    constexpr double Quarter = 15.0 / 1440;
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    auto* box = form->findChild<QWidget*>("PaintBox");
    // The ruler starts one quarter hour before the end of the period. One step right brings it
    // exactly onto the end, and two steps left then leave it two quarters before.
    form->MoveRuler(form->ActiveRuler(), EndDay - 2 - Quarter);
    SendKey(box, Qt::Key_Right);
    EXPECT_NEAR(form->RulerTime(form->ActiveRuler()), EndDay - 2, 1e-7);
    SendKey(box, Qt::Key_Left);
    SendKey(box, Qt::Key_Left);
    EXPECT_NEAR(form->RulerTime(form->ActiveRuler()), EndDay - 2 - 2 * Quarter, 1e-7);
    // Past the end of the shown day the graph moves on by one day and the ruler onto the value.
    form->MoveRuler(form->ActiveRuler(), EndDay - 2);
    // The start moves on by one day to the former end, and the ruler takes the first value after
    // it.
    SendKey(box, Qt::Key_Right);
    EXPECT_EQ(form->View().StartTime, EndDay - 2);
    EXPECT_NEAR(form->RulerTime(form->ActiveRuler()), EndDay - 2 + Quarter, 1e-7);
    EXPECT_EQ(form->Ruler(form->ActiveRuler()).Flags & 0x1000, 0);
}

TEST_F(GraphFormTest, DailyValuesPutTheRulersOnTheIntervalRecords)
{
    auto form = Open("0000001002", "0010", EndDay - 10, EndDay);
    form->findChild<QRadioButton*>("ValueGroupItem1")->click();
    form->grab();
    const TGraphSensor& g = form->Sensor(1);
    // Ten days need eleven records. The first ends at the start of the period and belongs to the
    // day before, the other ten are the days shown.
    ASSERT_EQ(g.Records.Count(), 11);
    EXPECT_GT(g.Stats.ValidCount, 5);
    // A ruler dropped in a day stands at its end and shows that day's value.
    form->MoveRuler(0, EndDay - 5.5);
    EXPECT_EQ(form->RulerTime(0), EndDay - 5);
    // Record 0 stands at EndDay - 10, so the day ending at EndDay - 5 is record 5.
    EXPECT_DOUBLE_EQ(form->Ruler(0).Value, g.Records.Record(5).Of(g.Settings.SourceType));
    form->StepActiveRuler(-1);
    EXPECT_EQ(form->RulerTime(0), EndDay - 6);
    // The smoothed line is drawn in its own colour over the same records.
    form->AggregateLines().FilterShown = true;
    form->AggregateLines().FilterWidth = 3;
    form->RedrawGraph();
    form->grab();
    EXPECT_EQ(form->Sensor(1).Records.Count(), 11);
}

TEST_F(GraphFormTest, ClickingAnAxisEndAsksForTheNewLimit)
{
    auto form = Open("0000001001", "0001");
    QStringList asked;
    QString reply = QStringLiteral("42,5");
    // The hook takes the place of the input dialog, which would otherwise wait for a user. It
    // notes the prompt with the proposed value and puts in the reply chosen by the test.
    form->AskAxisLimit = [&](const QString&, const QString& prompt, QString& answer) {
        asked << prompt + QLatin1Char('=') + answer;
        answer = reply;
        return true;
    };
    auto* box = form->findChild<QWidget*>("PaintBox");
    // The top end of the value axis, left of the plot.
    const QRect plot = form->PlotRect();
    // Three pixels left of the plot the click lands on the axis itself, and its height decides
    // which end is meant.
    SendMouse(box, QEvent::MouseButtonPress, QPoint(plot.left() - 3, plot.top()));
    ASSERT_EQ(asked.size(), 1);
    // The prompt tells the two ends apart: text 56 is asked at the top and text 57 at the bottom.
    EXPECT_TRUE(asked.front().startsWith(LangText(56)));
    EXPECT_EQ(form->View().YMax, 42.5);
    reply = QStringLiteral("x");
    // Kept before the second click, so that the refused text can be shown to have changed nothing.
    const double yMin = form->View().YMin;
    SendMouse(box, QEvent::MouseButtonPress, QPoint(plot.left() - 3, plot.bottom()));
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked.back().startsWith(LangText(57)));
    EXPECT_EQ(form->View().YMin, yMin); // not a number: unchanged
}

TEST_F(GraphFormTest, NotesAreDraggedInsideThePaintBox)
{
    auto form = Open("0000001001", "0001");
    // A note is anchored in logical units, while the mouse events below work in pixels of the
    // paint box.
    form->Notes().push_back(TGraphNote{{QStringLiteral("Pegel")}, QPoint(3000, 3000)});
    auto* box = form->findChild<QWidget*>("PaintBox");
    form->grab();
    const QPoint square = form->NoteSquareAt(0);
    SendMouse(box, QEvent::MouseButtonPress, square + QPoint(2, 2));
    // The mouse moves 40 pixels right and 10 down from where it took the square. Logical y grows
    // upwards, so the anchor gains in x and loses in y.
    SendMouse(box, QEvent::MouseMove, square + QPoint(42, 12));
    const QPoint moved = form->Notes()[0].Anchor;
    EXPECT_GT(moved.x(), 3000);
    EXPECT_LT(moved.y(), 3000);
    // The pointer leaves the box at its upper right corner. The square is held back at the edge,
    // five pixels short of the right side and at the top.
    SendMouse(box, QEvent::MouseMove, QPoint(box->width() + 100, -50));
    SendMouse(box, QEvent::MouseButtonRelease, QPoint(box->width() + 100, -50), Qt::NoButton);
    EXPECT_EQ(form->NoteSquareAt(0), QPoint(box->width() - 5, 0));
}

TEST_F(GraphFormTest, NotesAreEditedAgainByDoubleClickAndDeletedByTheDeleteKey)
{
    auto form = Open("0000001001", "0001");
    form->Notes().push_back(TGraphNote{{QStringLiteral("Pegel"), QStringLiteral("hoch")}, QPoint(3000, 3000)});
    form->Notes().push_back(TGraphNote{{QStringLiteral("Wehr")}, QPoint(1000, 1000)});
    auto* box = form->findChild<QWidget*>("PaintBox");
    auto* memo = form->findChild<QPlainTextEdit*>("NotizMemo");
    form->grab();
    const QPoint square = form->NoteSquareAt(0) + QPoint(2, 2);
    // A desktop sends press and release before the double click, so the same order is kept here.
    // The first press alone selects the note and must not open its editor for good.
    SendMouse(box, QEvent::MouseButtonPress, square);
    SendMouse(box, QEvent::MouseButtonRelease, square, Qt::NoButton);
    SendMouse(box, QEvent::MouseButtonDblClick, square);
    ASSERT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("Pegel\nhoch"));
    EXPECT_GE(memo->height(), 2 * 18); // two lines shown
    form->grab();
    EXPECT_EQ(form->NoteSquareAt(0) + QPoint(2, 2), square); // the editor does not move the plot
    memo->setPlainText(QStringLiteral("Pegel\nhoch\n2024"));
    // Escape closes the editor and keeps the text: each line of it becomes a line of the note, and
    // the anchor stays.
    SendKey(memo, Qt::Key_Escape);
    EXPECT_FALSE(memo->isVisible());
    EXPECT_EQ(form->Notes()[0].Lines, QStringList({"Pegel", "hoch", "2024"}));
    EXPECT_EQ(form->Notes()[0].Anchor, QPoint(3000, 3000));

    // An emptied note stays, without its square; Delete removes the clicked note only.
    SendMouse(box, QEvent::MouseButtonDblClick, form->NoteSquareAt(1) + QPoint(2, 2));
    // Clearing the text does not remove the note. It stays in the list with empty lines, so the
    // numbers of the other notes do not shift.
    memo->clear();
    SendKey(memo, Qt::Key_Escape);
    ASSERT_EQ(form->Notes().size(), 2u);
    EXPECT_TRUE(form->Notes()[1].Lines.join(QString()).isEmpty());
    SendMouse(box, QEvent::MouseButtonPress, square);
    SendMouse(box, QEvent::MouseButtonRelease, square, Qt::NoButton);
    // Delete works on the selected note, so the test first makes sure that the click selected the
    // right one.
    ASSERT_EQ(form->SelectedNote(), 0);
    SendKey(box, Qt::Key_Delete);
    ASSERT_EQ(form->Notes().size(), 1u);
    EXPECT_TRUE(form->Notes()[0].Lines.join(QString()).isEmpty());
    EXPECT_EQ(form->SelectedNote(), 0); // the first remaining note
    // A click beside every note selects none, and Delete then keeps the notes.
    SendMouse(box, QEvent::MouseButtonPress, form->PlotRect().center());
    SendMouse(box, QEvent::MouseButtonRelease, form->PlotRect().center(), Qt::NoButton);
    SendKey(box, Qt::Key_Delete);
    EXPECT_EQ(form->Notes().size(), 1u);
}

TEST_F(GraphFormTest, MultigraphLegendRowsSelectTheActiveCurve)
{
    auto form = Open("0000001001", "0002", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0001", false, error)));
    form->SetActiveSensor(1);
    form->grab();
    auto* box = form->findChild<QWidget*>("PaintBox");
    const QRect plot = form->PlotRect();
    // Logical y above the plot in device pixels (the plot's top is logical 6000).
    auto rowY = [&](int logicalY) { return plot.top() - (logicalY - 6000) * plot.height() / 6000; };
    // The second row names the second curve in its colour.
    const QImage& bitmap = form->Bitmap();
    // Counts the pixels that have exactly the second curve's colour in the band from 7200 down to
    // 6800. Device y grows downwards, so the loop begins at the higher logical value.
    int red = 0;
    for (int y = rowY(7200); y < rowY(6800); ++y)
        for (int x = plot.left(); x < plot.left() + plot.width() / 2; ++x)
            red += bitmap.pixelColor(x, y) == form->Sensor(2).Settings.Color ? 1 : 0;
    EXPECT_GT(red, 0);
    const int x = plot.left() + plot.width() / 20;
    SendMouse(box, QEvent::MouseButtonPress, QPoint(x, rowY(7000)));
    EXPECT_EQ(form->ActiveSensor(), 2);
    EXPECT_EQ(form->findChild<QTabBar*>("MultiGraphPageControl")->currentIndex(), 1);
    // The first row lies 400 units above the second, and a click there leads back to the first
    // curve.
    SendMouse(box, QEvent::MouseButtonPress, QPoint(x, rowY(7400)));
    EXPECT_EQ(form->ActiveSensor(), 1);
    // The right column's first row would be the fourth curve, which this graph does not have.
    SendMouse(box, QEvent::MouseButtonPress, QPoint(plot.left() + plot.width() * 3 / 4, rowY(7400)));
    EXPECT_EQ(form->ActiveSensor(), 1);
}

TEST_F(GraphFormTest, FollowingNewDataAndReloadingARecomputedSensor)
{
    TGraphWindowService service;
    ASSERT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001001", "0001", false, false, EndDay - 20, EndDay - 18));
    TGraphForm* form = service.Windows().front();
    form->grab();
    // New data must not move a window whose user looks at an older period, so nothing happens
    // until following is switched on.
    service.RefreshAfterNewData(); // not following: unchanged
    EXPECT_EQ(form->View().StartTime, EndDay - 20);
    form->SetAutoRepaint(true);
    service.RefreshAfterNewData();
    // The newest value (EndDay 00:00) now lies between the middle and the last twelfth.
    const double span = form->View().EndTime - form->View().StartTime;
    // Following keeps the width of the period, here two days, and only shifts it to where the
    // newest value is.
    EXPECT_DOUBLE_EQ(span, 2);
    EXPECT_GT(EndDay, form->View().StartTime + span / 2);
    EXPECT_LT(EndDay, form->View().EndTime - span / 12);
    form->grab();
    EXPECT_TRUE(form->Sensor(1).Cache->Valid);
    // Another sensor of the same station was changed. Only a report for the shown sensor may throw
    // the cached values away.
    service.SensorSeriesChanged(form->Sensor(1).StationDir, QStringLiteral("0002"));
    EXPECT_TRUE(form->Sensor(1).Cache->Valid);
    // The folder arrives in capitals and still has to be recognised, so the comparison must not
    // depend on the case.
    service.SensorSeriesChanged(form->Sensor(1).StationDir.toUpper(), QStringLiteral("0001"));
    EXPECT_FALSE(form->Sensor(1).Cache->Valid);
    service.CloseAllGraphWindows();
}

TEST_F(GraphFormTest, StoredMultigraphWithoutItsFirstSensorDoesNotOpen)
{
    QStringList shown;
    SetMessageSink([&](const QString& text) { shown << text; });
    const QString folder = WorkspaceFolder(ExampleWorkspaceNumber);
    QList<TMultiGraphCurve> curves(3);
    curves[0] = {"0000001001", "0001"};
    // The sensor 0099 does not exist in the example, and 0098 below does not either. One stands in
    // the middle of its configuration, the other at its head.
    curves[1] = {"0000001001", "0099"};
    curves[2] = {"0000001002", "0010"};
    // The range is given with the maximum before the minimum and the end before the start.
    ASSERT_TRUE(WriteMultiGraphConfig(folder, "Three", curves, ExampleWorkspaceNumber, 50, 0, EndDay, EndDay - 2,
                                      1, 3, 3));
    QList<TMultiGraphCurve> missingFirst = {{"0000001001", "0098"}, {"0000001001", "0001"}};
    ASSERT_TRUE(WriteMultiGraphConfig(folder, "Gone", missingFirst, ExampleWorkspaceNumber, 50, 0, EndDay,
                                      EndDay - 2, 1, 1, 2));
    TGraphWindowService service;
    // A missing later curve: the others open, the first one active.
    EXPECT_TRUE(service.OpenMultiGraph(ExampleWorkspaceNumber, "Three"));
    ASSERT_EQ(shown.size(), 1);
    ASSERT_EQ(service.Windows().size(), 1);
    EXPECT_EQ(service.Windows().front()->SensorCount(), 2);
    // The configuration names its third curve as the active one, but with the second gone there
    // are only two. The window falls back to the first.
    EXPECT_EQ(service.Windows().front()->ActiveSensor(), 1);
    // A missing first curve: the configuration does not open, and the message is translated.
    EXPECT_FALSE(service.OpenMultiGraph(ExampleWorkspaceNumber, "Gone"));
    ASSERT_EQ(shown.size(), 2);
    // The ~ in text 8950 is the place for the station and sensor, so the user learns which curve
    // is at fault.
    EXPECT_EQ(shown.back(), LangText(8950).replace('~', "0000001001/0098"));
    EXPECT_EQ(service.Windows().size(), 1);
    service.CloseAllGraphWindows();
    SetMessageSink(nullptr);
}

// A configuration naming a sensor that is gone opens with the others, unchanged: closing it does
// not ask to save, and the stored row keeps all its curves.
TEST_F(GraphFormTest, AMultigraphMissingASensorClosesWithoutAskingToSave)
{
    QStringList shown;
    SetMessageSink([&](const QString& text) { shown << text; });
    const QString folder = WorkspaceFolder(ExampleWorkspaceNumber);
    const QList<TMultiGraphCurve> curves = {{"0000001001", "0001"}, {"0000001001", "0099"}};
    ASSERT_TRUE(WriteMultiGraphConfig(folder, "Lost", curves, ExampleWorkspaceNumber, 50, 0, EndDay, EndDay - 2, 1,
                                      2, 2));
    TGraphWindowService service;
    ASSERT_TRUE(service.OpenMultiGraph(ExampleWorkspaceNumber, "Lost"));
    ASSERT_EQ(service.Windows().size(), 1);
    EXPECT_EQ(shown.size(), 1);
    // Leaving out a lost curve is no change made by the user, so the configuration counts as
    // saved.
    EXPECT_TRUE(service.Windows().front()->MultiGraphSaved());
    int asked = 0;
    // The hook counts and answers No. If the window did ask, closing would still go through and
    // the count would show it.
    service.Windows().front()->AskSaveMultiGraph = [&](const QString&) {
        ++asked;
        return TSaveAnswer::No;
    };
    service.CloseAllGraphWindows();
    EXPECT_EQ(asked, 0);
    TMultiGraphRow row;
    // Read back from the table after closing: both curves are still there, the lost one included.
    ASSERT_TRUE(ReadMultiGraphRow(folder, ExampleWorkspaceNumber, "Lost", row));
    EXPECT_EQ(row.Curves.size(), 2);
    SetMessageSink(nullptr);
}

namespace {
// Offers every evaluation but the duration table, so that one menu shows an enabled and a disabled
// item at the same time. It keeps what was opened in order, with the context of the last call.
class TFakeEvaluations : public IGraphEvaluationService {
public:
    bool Available(TGraphEvaluation e) override { return e != TGraphEvaluation::DurationTable; }
    void Open(TGraphEvaluation e, const TGraphEvaluationContext& context) override
    {
        opened.push_back(e);
        last = context;
    }
    std::vector<TGraphEvaluation> opened;
    TGraphEvaluationContext last;
};

// Notes each event as one short word. Tests can then compare order and number of the events as a
// plain list, without the values that came with them.
class TRecordedEvents : public IGraphScriptEvents {
public:
    void OnRulerMoved(double) override { events << "ruler"; }
    void OnRangeChanged(double, double, double, double) override { events << "range"; }
    void OnGraphTypeChanged(int) override { events << "type"; }
    void OnValueTypeChanged(int, int) override { events << "value"; }
    void OnGraphWindowClosed() override { events << "closed"; }
    QStringList events;
};

void SendKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &press);
}

// Returns the first action of that name below the form, or null if there is none. Callers use the
// result directly, except where they test for null.
QAction* MenuItem(QWidget* form, const char* name)
{
    for (QAction* a : form->findChildren<QAction*>(QString::fromLatin1(name)))
        return a;
    return nullptr;
}
} // namespace

TEST_F(GraphFormTest, ZoomToRulersStepsBackAndReturnsToTheBaseView)
{
    auto form = Open("0000001001", "0001");
    auto* box = form->findChild<QWidget*>("PaintBox");
    const TGraphView base = form->View();
    form->SetRulersVisible(false);
    // The popup's states are reckoned from the window's input alone, so no menu has to be opened
    // to see whether an item is offered. Hidden rulers give no range to zoom to.
    EXPECT_FALSE(GraphPopupStates(form->MenuInput()).at("LinealZoomMenu").Enabled);
    form->SetRulersVisible(true);
    // Each round narrows the end by six hours, to EndDay - 2, then -2.25, then -2.5. This leaves
    // three zoom steps to go back through.
    for (int step = 0; step < 3; ++step) {
        form->MoveRuler(0, EndDay - 3);
        form->MoveRuler(1, EndDay - 2 - step * 0.25);
        EXPECT_TRUE(GraphPopupStates(form->MenuInput()).at("LinealZoomMenu").Enabled);
        form->ZoomToRulers();
        EXPECT_NEAR(form->View().EndTime, EndDay - 2 - step * 0.25, 1e-7);
    }
    EXPECT_TRUE(GraphPopupStates(form->MenuInput()).at("ReZoomMenu").Enabled);
    // F11 takes back only the last of the three zooms, so the end is at EndDay - 2.25 again.
    SendKey(box, Qt::Key_F11);
    EXPECT_NEAR(form->View().EndTime, EndDay - 2 - 0.25, 1e-7);
    // F12 skips the remaining steps and restores the period and the value axis of the opening.
    // With nothing left to undo, the item goes off.
    SendKey(box, Qt::Key_F12);
    EXPECT_EQ(form->View().StartTime, base.StartTime);
    EXPECT_EQ(form->View().EndTime, base.EndTime);
    EXPECT_EQ(form->View().YMin, base.YMin);
    EXPECT_FALSE(GraphPopupStates(form->MenuInput()).at("ReZoomMenu").Enabled);
}

TEST_F(GraphFormTest, KeysScaleStepAndClose)
{
    auto form = Open("0000001001", "0001");
    auto* box = form->findChild<QWidget*>("PaintBox");
    // A copy, because the window reckons its figures anew whenever the period changes.
    const TRangeStats stats = form->Sensor(1).Stats;
    SendKey(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_LE(form->View().YMin, stats.Min);
    EXPECT_GE(form->View().YMax, stats.Max);
    // The scaled axis has to hold every value but must not be much wider than they are: less than
    // twice their span, plus one unit for a flat curve.
    EXPECT_LT(form->View().YMax - form->View().YMin, 2.0 * (stats.Max - stats.Min) + 1);
    // "Evaluate" returns to the base range of the value axis.
    const TGraphView scaled = form->View();
    form->findChild<QPushButton*>("RedrawButton")->click();
    EXPECT_NE(form->View().YMax, scaled.YMax);
    SendKey(box, Qt::Key_A, Qt::ControlModifier);
    const double start = form->View().StartTime;
    // The minus on the number pad steps one period back, and the period is seven days long here.
    SendKey(box, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(form->View().StartTime, start - 7);
    auto* picker = form->findChild<QWidget*>("StartTimeBox");
    picker->setFocus();
    // In a time field the same keys belong to the field. The graph must not step away while the
    // user changes a time.
    SendKey(picker, Qt::Key_Plus, Qt::KeypadModifier); // the picker's own key
    EXPECT_EQ(form->View().StartTime, start - 7);
    // Hiding the controls and the grid lines.
    form->SetControlsVisible(false);
    EXPECT_FALSE(form->findChild<QWidget*>("ControlPanel")->isVisible());
    EXPECT_FALSE(GraphPopupStates(form->MenuInput()).at("Bedienelemente1").Checked);

    // The window is released from its owner because Escape makes it close and delete itself. The
    // QPointer becomes null when that has happened.
    QPointer<TGraphForm> closing = Open("0000001001", "0001").release();
    SendKey(closing->findChild<QWidget*>("PaintBox"), Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}

TEST_F(GraphFormTest, MultigraphStacksAndRemovesTheActiveCurve)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    for (const char* sensor : {"0002", "0001"})
        ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", sensor, false, error)));
    form->grab();
    SendKey(form->findChild<QWidget*>("PaintBox"), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    // Slot 1 in the top band, the last slot in the bottom band: their ranges run the other way.
    const double span1 = form->Sensor(1).Settings.YMax - form->Sensor(1).Settings.YMin;
    EXPECT_GT(span1, 0);
    // In the top band the values fill only the upper part of the axis, so its lower end lies far
    // below them, by more than half the whole range. The bottom band has the free room above its
    // values.
    EXPECT_LT(form->Sensor(1).Settings.YMin, form->Sensor(1).Stats.Min - span1 / 2);
    EXPECT_GT(form->Sensor(3).Settings.YMax, form->Sensor(3).Stats.Max + span1 / 2);

    form->SetActiveSensor(2);
    auto* tabs = form->findChild<QTabBar*>("MultiGraphPageControl");
    tabs->setFocus();
    // The tabs must hold the focus, since Delete removes a curve only when it is pressed there.
    ASSERT_EQ(form->focusWidget(), tabs);
    SendKey(tabs, Qt::Key_Delete);
    EXPECT_EQ(form->SensorCount(), 2);
    EXPECT_EQ(form->ActiveSensor(), 1);
    // With the second curve gone, the former third moves up to its number. The numbers always run
    // on without a hole.
    EXPECT_EQ(form->Sensor(2).Settings.SensorNr, "0001");
    EXPECT_EQ(tabs->count(), 2);
    // Two curves left: Delete removes nothing.
    form->SetActiveSensor(2);
    SendKey(tabs, Qt::Key_Delete);
    EXPECT_EQ(form->SensorCount(), 2);
}

// A user picks the curve to remove by clicking its tab; Delete then goes to the tabs.
TEST_F(GraphFormTest, ACurveWhoseTabWasClickedIsRemovedByDelete)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    for (const char* sensor : {"0002", "0001"})
        ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", sensor, false, error)));
    form->grab(); // lays out the tabs
    auto* tabs = form->findChild<QTabBar*>("MultiGraphPageControl");
    // The focus is put elsewhere first. Only the click can then bring it to the tabs, which is
    // what the test is about.
    form->findChild<QWidget*>("PaintBox")->setFocus();
    // Through the window, as a click arrives from the screen (a click sent to a widget gives no focus).
    const QPointF at = tabs->mapTo(form.get(), tabs->tabRect(1).center());
    for (const auto& [type, buttons] : {std::pair{QEvent::MouseButtonPress, Qt::MouseButtons(Qt::LeftButton)},
                                        std::pair{QEvent::MouseButtonRelease, Qt::MouseButtons(Qt::NoButton)}}) {
        QMouseEvent event(type, at, form->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(form->windowHandle(), &event);
    }
    ASSERT_EQ(form->ActiveSensor(), 2);
    // The key goes to whatever widget holds the focus after the click and not to the tabs by name.
    SendKey(form->focusWidget(), Qt::Key_Delete);
    EXPECT_EQ(form->SensorCount(), 2);
}

TEST_F(GraphFormTest, EvaluationItemsCallTheRegisteredService)
{
    auto form = Open("0000001001", "0001");
    QMenu* extras = form->findChild<QMenu*>("Extras");
    ASSERT_TRUE(extras);
    const int language = LanguageOffset();
    // The items offered differ with the language, so the test fixes German for the checks and puts
    // the old offset back at the end.
    SetLanguageOffset(0);
    // Enabled and visible are settled when the menu is about to show. Each change of the service
    // is therefore followed by this signal.
    emit extras->aboutToShow();
    EXPECT_FALSE(MenuItem(form.get(), "HaupttabelleMenu")->isEnabled()); // no service yet
    TFakeEvaluations service;
    GraphEvaluationService::Register(&service);
    emit extras->aboutToShow();
    EXPECT_TRUE(MenuItem(form.get(), "HaupttabelleMenu")->isEnabled());
    EXPECT_FALSE(MenuItem(form.get(), "DauertabelleMenu")->isEnabled());
    EXPECT_FALSE(MenuItem(form.get(), "DepthPlotMenuItem")->isVisible()); // the station has no depth sensor
    MenuItem(form.get(), "HaupttabelleMenu")->trigger();
    MenuItem(form.get(), "NumerikMenuItem3")->trigger();
    // Taken out before the ASSERT lines, which leave the test at once when they fail and would
    // otherwise leave a dead service registered.
    GraphEvaluationService::Register(nullptr);
    SetLanguageOffset(language);
    ASSERT_EQ(service.opened.size(), 2u);
    EXPECT_EQ(service.opened[0], TGraphEvaluation::MainTableReport);
    EXPECT_EQ(service.last.Sensor, "0001");
    // The context must describe the window as it is at the trigger: its sensor, its period and the
    // window itself as the parent of what opens.
    EXPECT_EQ(service.last.RangeEnd, form->View().EndTime);
    EXPECT_EQ(service.last.Parent, form.get());
    ASSERT_EQ(service.last.Sensors.size(), 1u);
}

namespace {
// Records what the window feeds to its trend and when it asks for it to be drawn.
class TFakeTrend : public IGraphTrend {
public:
    bool Active() const override { return active; }
    void SetActive(bool on) override { active = on; }
    bool FromSmoothedValues() const override { return false; }
    void Clear() override { points.clear(); }
    // Stores the time first and the value second, the other way round than the arguments come.
    // Reading first and second in the tests has to follow that.
    void AddPoint(double value, double time) override { points.push_back({time, value}); }
    // Draws nothing and only notes that it was called, and for which stretch of time.
    void Draw(const TGraphView&, TGraphCanvas&, double from, double to) override
    {
        ++draws;
        drawnFrom = from;
        drawnTo = to;
    }
    bool active = false;
    std::vector<std::pair<double, double>> points;
    int draws = 0;
    double drawnFrom = 0;
    double drawnTo = 0;
};

// Adds a trend to the recording evaluations. The window owns the trend it gets; made only points
// at it and is valid as long as the window keeps it.
class TTrendEvaluations : public TFakeEvaluations {
public:
    std::unique_ptr<IGraphTrend> CreateTrend(QWidget*, std::function<void()> changed) override
    {
        auto trend = std::make_unique<TFakeTrend>();
        made = trend.get();
        // The window passes in what is to happen when the trend changes by itself. Keeping it lets
        // a test play the part of the trend's own dialog.
        switchedOff = std::move(changed);
        return trend;
    }
    TFakeTrend* made = nullptr;
    std::function<void()> switchedOff;
};
} // namespace

TEST_F(GraphFormTest, TrendItemFeedsTheDailyValuesToTheTrendAndDrawsIt)
{
    auto form = Open("0000001002", "0010", EndDay - 10, EndDay);
    TTrendEvaluations service;
    GraphEvaluationService::Register(&service);
    QAction* item = MenuItem(form.get(), "TrendMenuItem");
    item->trigger();
    // The trend is created by the first trigger, so the pointer can be used only after this check.
    ASSERT_TRUE(service.made);
    TFakeTrend& trend = *service.made;
    EXPECT_TRUE(trend.active);
    form->grab();
    // The trend works on daily values. While single values are shown it is active but gets no
    // points and is not drawn.
    EXPECT_TRUE(trend.points.empty()); // single values feed no trend
    EXPECT_EQ(trend.draws, 0);

    form->findChild<QRadioButton*>("ValueGroupItem1")->click();
    form->grab();
    const TGraphSensor& g = form->Sensor(1);
    // Void days give no point, so the number is that of the valid values and not that of the
    // records.
    ASSERT_EQ(int(trend.points.size()), g.Stats.ValidCount);
    // The first record belongs to the day before the period, so the points begin with record 1 and
    // its end as the time.
    EXPECT_EQ(trend.points.front().first, g.Records.IntervalEnd(1));
    EXPECT_EQ(trend.points.front().second, g.Records.Record(1).Of(g.Settings.SourceType));
    EXPECT_EQ(trend.draws, 1);
    EXPECT_EQ(trend.drawnFrom, form->View().StartTime);
    // The line is drawn one day past the end of the period.
    EXPECT_EQ(trend.drawnTo, form->View().EndTime + 1);
    emit form->findChild<QMenu*>("Extras")->aboutToShow();
    EXPECT_TRUE(item->isChecked());

    // The dialog switched the trend off: nothing more is drawn and the item is unchecked.
    trend.active = false;
    service.switchedOff();
    form->grab();
    EXPECT_EQ(trend.draws, 1);
    emit form->findChild<QMenu*>("Extras")->aboutToShow();
    EXPECT_FALSE(item->isChecked());
    // The item switches the same trend on again.
    item->trigger();
    EXPECT_TRUE(trend.active);
    // The window is destroyed first and the service unregistered after it. Both happen before the
    // service, a local, goes out of scope.
    form.reset();
    GraphEvaluationService::Register(nullptr);
}

TEST_F(GraphFormTest, GapSearchListsGapsAndShowsOne)
{
    auto form = Open("0000001001", "0001");
    MenuItem(form.get(), "SearchGapsMenuItem")->trigger();
    auto* search = form->findChild<TSearchGapForm*>("SearchGapForm");
    ASSERT_TRUE(search);
    int beeps = 0;
    // The sound is replaced by a count. It goes up when a search has no allowed width and again
    // when a search finds nothing.
    search->Beep = [&] { ++beeps; };
    search->findChild<QPushButton*>("SearchButton")->click(); // no allowed width
    EXPECT_EQ(beeps, 1);
    // The values stand 15 minutes apart. With ten minutes allowed every step is too wide, and the
    // list stops at its upper limit of entries.
    search->findChild<QTimeEdit*>("GapTimePicker")->setTime(QTime(0, 10));
    search->Search(); // a complete 15-minute series: every step is a gap
    EXPECT_EQ(search->Gaps().size(), size_t(MaxGapEntries));
    EXPECT_EQ(search->findChild<QListWidget*>("ResultListBox")->count(), MaxGapEntries);
    // Twenty minutes are wider than the step of the series, so no gap is left. The empty result
    // raises the count of sounds to two.
    search->findChild<QTimeEdit*>("GapTimePicker")->setTime(QTime(0, 20));
    search->Search();
    EXPECT_TRUE(search->Gaps().empty());
    EXPECT_EQ(beeps, 2);
    search->findChild<QTimeEdit*>("GapTimePicker")->setTime(QTime(0, 10));
    search->Search();
    const TGapEntry gap = search->Gaps()[3];
    search->OpenGap(3);
    // The view starts at the midnight before the gap. If the gap begins in the first six hours of
    // its day, the view starts one day earlier, so that something is seen before it: a gap from
    // 03:00 on is shown from the previous midnight.
    EXPECT_EQ(form->View().StartTime, std::floor(gap.Start) - (gap.Start - std::floor(gap.Start) < 0.25 ? 1 : 0));
    // The two rulers mark the ends of the gap, so its width can be read at once.
    EXPECT_NEAR(form->RulerTime(0), gap.Start, 1e-7);
    EXPECT_NEAR(form->RulerTime(1), gap.End, 1e-7);
    search->findChild<QCheckBox*>("SearchMissingDaysCheckBox")->setChecked(true);
    // Searching for whole lost days needs no allowed width, so the field for it is locked.
    EXPECT_FALSE(search->findChild<QWidget*>("DaysEdit")->isEnabled());
}

// The stretch of an opened gap is the new period: the pickers show it and Evaluate keeps it.
TEST_F(GraphFormTest, AnOpenedGapBecomesThePeriodThePickersShow)
{
    auto form = Open("0000001001", "0001");
    // The search window is a child of the graph window but lives on the stack. It is declared
    // after it, so it goes first and takes itself off its parent's list.
    TSearchGapForm search(form.get());
    search.findChild<QTimeEdit*>("GapTimePicker")->setTime(QTime(0, 10));
    search.Search();
    ASSERT_GT(search.Gaps().size(), size_t(3));
    search.OpenGap(3);
    // What the gap made of the period is read first. The button then has to keep it, which it does
    // only if the fields were set to the same dates.
    const double start = form->View().StartTime;
    const double end = form->View().EndTime;
    EXPECT_EQ(form->findChild<QLineEdit*>("StartDateBox")->text(), DisplayDateText(start));
    EXPECT_EQ(form->findChild<QLineEdit*>("EndDateBox")->text(), DisplayDateText(end));
    form->findChild<QPushButton*>("RedrawButton")->click();
    EXPECT_EQ(form->View().StartTime, start);
    EXPECT_EQ(form->View().EndTime, end);
}

TEST_F(GraphFormTest, AttachedScriptsHearRulerRangeAndClose)
{
    TRecordedEvents program;
    // The window deletes itself after closing, so the owner lets go of it here.
    TGraphForm* form = Open("0000001001", "0001").release();
    form->AttachScriptEvents(&program);
    form->MoveRuler(0, EndDay - 2);
    form->NextPeriod();
    // The signal is raised by hand, since setting the index from code would not count as a user's
    // choice.
    form->findChild<QComboBox*>("GraphTypeComboBox")->activated(2);
    form->findChild<QRadioButton*>("ValueGroupItem1")->click();
    form->close();
    ASSERT_GE(program.events.size(), 5);
    EXPECT_EQ(program.events.first(), "ruler");
    EXPECT_TRUE(program.events.contains("range"));
    EXPECT_TRUE(program.events.contains("type"));
    EXPECT_TRUE(program.events.contains("value"));
    // Closing has to be the last thing a script hears, because after it the window can no longer
    // be used.
    EXPECT_EQ(program.events.last(), "closed");
    // The window still knows the recorder, a local, so it is deleted before the recorder goes out
    // of scope.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GraphFormTest, PopupGraphAndValueTypesRaiseTheBoxAndGroupEventsAndTheSourceGroupNone)
{
    auto form = Open("0000001001", "0001", EndDay - 10, EndDay);
    TRecordedEvents program;
    form->AttachScriptEvents(&program);
    // Rulers snapped by a painting may speak in between; only the type events count here.
    auto typeEvents = [&] {
        QStringList events = program.events.filter(QRegularExpression("^(type|value)$"));
        program.events.clear();
        return events;
    };
    TriggerPopupItem(*form, "BalkenMenuItem");
    EXPECT_EQ(form->findChild<QComboBox*>("GraphTypeComboBox")->currentIndex(), 2);
    // The popup item moves the box and raises its event exactly once, not once for the item and
    // once more for the box.
    EXPECT_EQ(typeEvents(), QStringList({"type"}));
    ASSERT_TRUE(PopupItemEnabled(*form, "TWMittelMenuItem"));
    TriggerPopupItem(*form, "TWMittelMenuItem");
    EXPECT_TRUE(form->findChild<QRadioButton*>("ValueGroupItem1")->isChecked());
    EXPECT_EQ(typeEvents(), QStringList({"value"}));
    // The source of the daily values is not a value type of its own for scripts, so a click there
    // stays silent.
    form->findChild<QRadioButton*>("SourceGroupItem0")->click();
    EXPECT_EQ(typeEvents(), QStringList());
    // The recorder is declared after the window and is destroyed first. It has to be detached, or
    // the window would report its closing to a dead object.
    form->DetachScriptEvents(&program);
}

TEST_F(GraphFormTest, SumLineNewestDataAndSmoothingDialog)
{
    auto form = Open("0000001001", "0001");
    const int plain = BlackPixels(form->Bitmap());
    form->ClickSumLine(4);
    form->grab();
    // The argument 4 selects the hourly sum, as the checked item shows.
    EXPECT_TRUE(GraphPopupStates(form->MenuInput()).at("IntegralHourMenuItem").Checked);
    EXPECT_NE(BlackPixels(form->Bitmap()), plain); // the sum line's axis and total
    form->ShowNewestData();
    const TSsParameter& p = form->Sensor(1).Params;
    // The period ends at the midnight after the last stored value's day began: data up to 13:00 of
    // a day are shown until the end of that day.
    EXPECT_EQ(form->View().EndTime, std::floor(p.DataTo) + 1);
    EXPECT_LT(form->View().StartTime, form->View().EndTime);
    form->SetMovingAverage(true);
    auto* dialog = form->findChild<QWidget*>("AvgDlg");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    // The dialog is closed as a user would do it. That counts as switching the average off, and
    // the popup item has to follow.
    dialog->close(); // closing the dialog switches the moving average off
    EXPECT_FALSE(GraphPopupStates(form->MenuInput()).at("GleitendesMittel21").Checked);
}

// Minimising the graph window hides its moving-average dialog with it: that is no close, so the
// moving average stays on.
TEST_F(GraphFormTest, AHiddenButNotClosedMovingAverageDialogKeepsTheAverageOn)
{
    auto form = Open("0000001001", "0001");
    form->SetMovingAverage(true);
    auto* dialog = form->findChild<QWidget*>("AvgDlg");
    ASSERT_TRUE(dialog);
    // Only the hide event is sent, without a close. The two must be told apart, since a window
    // that is minimised hides its dialogs too.
    QHideEvent minimised;
    QApplication::sendEvent(dialog, &minimised);
    EXPECT_TRUE(GraphPopupStates(form->MenuInput()).at("GleitendesMittel21").Checked);
}

TEST_F(GraphFormTest, MultigraphPanelSetsTheActiveCurve)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->SetActiveSensor(2);
    EXPECT_TRUE(form->findChild<QWidget*>("MultiGraphPanel")->isVisible());
    EXPECT_FALSE(form->findChild<QWidget*>("ValueGroup")->isVisible());
    EXPECT_EQ(form->findChild<QLabel*>("MultiNameLabel")->text(), "0002");
    auto* max = form->findChild<QLineEdit*>("MultiYMaxEdit");
    // Setting a text from code does not raise editingFinished, so the signal is emitted by hand as
    // if the field were left.
    max->setText("77,5");
    emit max->editingFinished();
    EXPECT_EQ(form->Sensor(2).Settings.YMax, 77.5);
    // The second curve is active, so its limit is also that of the view.
    EXPECT_EQ(form->View().YMax, 77.5);
    // Equal limits are refused with a message; a text that is no number is passed over when it
    // is left, but keeps its curve active (ALimitThatIsNoNumberKeepsItsCurveActiveWhenAnotherTabIsClicked).
    QStringList messages;
    const TMessageSink previous = SetMessageSink([&](const QString& text) { messages << text; });
    auto* min = form->findChild<QLineEdit*>("MultiYMinEdit");
    // The same number as the upper limit, this time with a point. Comma and point are both read,
    // so the equality is noticed.
    min->setText("77.5");
    emit min->editingFinished();
    EXPECT_EQ(messages, QStringList{LangText(657)});
    min->setText("low");
    // Leaving the field with a word in it gives no second message. Only the attempt to go to
    // another curve is held back by it.
    emit min->editingFinished();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(form->SetActiveSensor(1));
    EXPECT_EQ(form->ActiveSensor(), 2);
    // The text is set without the signal. The switch itself has to read the open field, and the
    // limit of 1 lands on curve 2, which is being left.
    min->setText("1");
    EXPECT_TRUE(form->SetActiveSensor(1));
    SetMessageSink(previous);
    EXPECT_EQ(form->ActiveSensor(), 1);
    EXPECT_EQ(form->Sensor(2).Settings.YMin, 1);

    // The second curve one day later: its tab shows the range in its own time.
    form->SetActiveSensor(2);
    const double start = form->View().StartTime;
    // The field counts whole days, and the curve is then shifted by that many.
    form->findChild<QSpinBox*>("Multi_Day_Edit")->setValue(1);
    EXPECT_EQ(form->Sensor(2).Settings.TimeOffset, 1);
    form->SetActiveSensor(1);
    // Each tab shows the period in its own curve's time. With curve 2 shifted by one day, the same
    // stretch begins one day earlier for curve 1.
    EXPECT_EQ(form->View().StartTime, start - 1);
    // The value type label cycles through what the sensor allows.
    form->SetActiveSensor(2);
    auto* label = form->findChild<QPushButton*>("MultiValueTypeLabel");
    const TGraphSensor& g = form->Sensor(2);
    label->click();
    EXPECT_EQ(g.Settings.ValueType, 1);
    EXPECT_EQ(label->text(), ValueTypePairText({g.Settings.ValueType, g.Settings.SourceType}));
    // Takes the place of the colour dialog and always picks cyan.
    form->AskColor = [](const QColor&) { return QColor(Qt::cyan); };
    form->findChild<QPushButton*>("colorPanel")->click();
    EXPECT_EQ(g.Settings.Color, QColor(Qt::cyan));
}

TEST_F(GraphFormTest, MultigraphAxesAndTheirLimitClicks)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->grab();
    // Types both limits of one curve through the panel's fields. The curve must be active for
    // that, so the last call decides which curve the rest of the test starts from.
    const auto setLimits = [&](int slot, const char* min, const char* max) {
        form->SetActiveSensor(slot);
        for (const auto& [name, text] : {std::pair{"MultiYMaxEdit", max}, std::pair{"MultiYMinEdit", min}}) {
            auto* edit = form->findChild<QLineEdit*>(name);
            edit->setText(text);
            emit edit->editingFinished();
        }
    };
    setLimits(2, "100", "200");
    setLimits(1, "0", "10");
    QStringList asked;
    form->AskAxisLimit = [&](const QString&, const QString&, QString& answer) {
        asked << answer;
        answer = "150";
        return true;
    };
    // The second curve's own top.
    form->EditAxisLimit(true, false, 2);
    // The proposed answer is the limit of the curve whose axis was clicked, 200, although curve 1
    // is the active one.
    EXPECT_TRUE(asked.last().startsWith("200")) << asked.last().toStdString();
    EXPECT_EQ(form->Sensor(2).Settings.YMax, 150);
    EXPECT_EQ(form->Sensor(1).Settings.YMax, 10);
    // With Shift the shared axis: 125 of curve 2 (the middle of 100..150) is 5 of curve 1.
    form->AskAxisLimit = [](const QString&, const QString&, QString& answer) {
        answer = "125";
        return true;
    };
    form->EditAxisLimit(true, true, 2);
    EXPECT_EQ(form->Sensor(2).Settings.YMax, 125);
    EXPECT_EQ(form->View().YMax, 5);
    form->grab();
}

TEST_F(GraphFormTest, OptionsItemRunsTheOptionsDialogAndTakesItsGridOptions)
{
    auto form = Open("0000001001", "0001");
    QMenu* extras = form->findChild<QMenu*>("Extras");
    emit extras->aboutToShow();
    EXPECT_FALSE(MenuItem(form.get(), "Optionen1")->isEnabled()); // no options dialog registered
    const bool grid = ProgramOptions.XRaster;
    // The registered function is the whole dialog here: it changes one option and reports that the
    // user accepted.
    RegisterShellWindow(TShellWindow::OptionsDialog, [](const TShellWindowRequest&) {
        ProgramOptions.XRaster = true;
        return true;
    });
    emit extras->aboutToShow();
    ASSERT_TRUE(MenuItem(form.get(), "Optionen1")->isEnabled());
    MenuItem(form.get(), "Optionen1")->trigger();
    RegisterShellWindow(TShellWindow::OptionsDialog, {});
    // The option is put back before the check. The checked item therefore shows that the window
    // had taken the value over into its own settings.
    ProgramOptions.XRaster = grid;
    EXPECT_TRUE(GraphPopupStates(form->MenuInput()).at("Rasterhorizontal").Checked);
}

namespace {

// Contents of every file of a station folder but the editor's buffer, by name.
std::map<QString, QByteArray> StationFiles(const QString& folder)
{
    // The result is compared as a whole with an earlier one, which shows any added, lost or
    // changed file at once. The editor's buffer is skipped because its presence says nothing about
    // the stored data.
    std::map<QString, QByteArray> files;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        if (!info.fileName().startsWith(QStringLiteral("TDB"), Qt::CaseInsensitive)) {
            QFile file(info.filePath());
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            files[info.fileName()] = file.readAll();
        }
    return files;
}

// A wrong name fails with that name and skips the click. ASSERT leaves only this helper, and the
// calling test goes on.
void Click(QWidget* window, const char* name)
{
    auto* button = window->findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_TRUE(button) << name;
    button->click();
}

// Answers every question with answer while it lives, counting them.
struct TQuestionAnswer {
    // The sink holds a pointer to this object, so it must stay where it was made and must not be
    // copied or moved.
    explicit TQuestionAnswer(bool answer)
        : previous(SetQuestionSink([this, answer](const QString&) {
              ++asked;
              return answer;
          }))
    {
    }
    // Puts back the sink it found, so these objects can be nested and end with their block.
    ~TQuestionAnswer() { SetQuestionSink(previous); }
    TQuestionSink previous;
    int asked = 0;
};

} // namespace

TEST_F(GraphFormTest, EditorCancelLeavesTheStoreAsItWasAndApplyWritesTheEditedDay)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    const QString station = form->Sensor(1).StationDir;
    // The contents before any editing are the measure for the cancel, for the apply without a
    // change and for the failed apply further down.
    const auto before = StationFiles(station);
    TGraphEditorBox& editor = form->Editor();
    auto* box = form->findChild<QWidget*>("EditorGroupBox");
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(editor.Active());
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(form->findChild<QPushButton*>("EditDeleteEWButton")->isEnabled()); // periodic sensor
    // Ten o'clock of the opened day, a time on the sensor's grid.
    const double t = EndDay - 3 + 10.0 / 24;
    form->MoveRuler(form->ActiveRuler(), t);
    // Stands for the input dialog of a single value and answers with a decimal comma.
    editor.AskValue = [](const QString&, const QString&, QString& answer) {
        answer = QStringLiteral("123,5");
        return true;
    };
    Click(form.get(), "EinzelwertButton");
    EXPECT_TRUE(editor.Modified());
    EXPECT_FLOAT_EQ(form->Ruler(form->ActiveRuler()).Value, 123.5f);
    {
        // Declining the question must keep both the editor and the change. Accepting it in the
        // next block throws them away.
        TQuestionAnswer no(false);
        Click(form.get(), "EditCancelButton");
        EXPECT_EQ(no.asked, 1);
        EXPECT_TRUE(editor.Active()); // text 165 declined
    }
    {
        TQuestionAnswer yes(true);
        Click(form.get(), "EditCancelButton");
    }
    EXPECT_FALSE(editor.Active());
    EXPECT_FALSE(box->isVisible());
    EXPECT_NE(form->Ruler(form->ActiveRuler()).Value, 123.5f); // the stored series is shown again
    EXPECT_TRUE(StationFiles(station) == before);

    // Apply without a change writes nothing.
    Click(form.get(), "EditorButton");
    Click(form.get(), "EditOKButton");
    EXPECT_FALSE(editor.Active());
    EXPECT_TRUE(StationFiles(station) == before);

    Click(form.get(), "EditorButton");
    form->MoveRuler(form->ActiveRuler(), t);
    Click(form.get(), "EinzelwertButton");
    {
        // A store that cannot be written keeps the editor open with its buffer.
        TMessageCapture messages;
        const QString data = DataFilePath(station, "0001");
        // A folder with the name of the data file makes every attempt to write it fail, without
        // touching file permissions. The real file is kept aside and comes back before the next
        // apply.
        ASSERT_TRUE(QFile::rename(data, data + ".away"));
        ASSERT_TRUE(QDir().mkdir(data));
        Click(form.get(), "EditOKButton");
        EXPECT_TRUE(editor.Active());
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(messages.Messages().size(), 1);
        ASSERT_TRUE(QDir().rmdir(data));
        ASSERT_TRUE(QFile::rename(data + ".away", data));
    }
    EXPECT_TRUE(StationFiles(station) == before);
    // The same buffer is applied once more. It succeeds only because the failed attempt left the
    // editor open with its change.
    Click(form.get(), "EditOKButton");
    EXPECT_FALSE(editor.Active());
    EXPECT_FALSE(StationFiles(station) == before);
    // A new window reads the files again, so the value checked is the stored one and not that of a
    // cache.
    auto again = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    TBinSensorData& stored = *again->Sensor(1).Data;
    ASSERT_TRUE(stored.Locate(t));
    EXPECT_FLOAT_EQ(stored.CurValue, 123.5f);
    EXPECT_EQ(stored.CurFlags & 0xC000, 0x4000);
}

TEST_F(GraphFormTest, EditorRefusesASecondWindowOnTheSameSensor)
{
    TMessageCapture messages;
    auto first = Open("0000001002", "0010", EndDay - 5, EndDay - 4);
    auto second = Open("0000001002", "0010", EndDay - 5, EndDay - 4);
    Click(first.get(), "EditorButton");
    ASSERT_TRUE(first->Editor().Active());
    Click(second.get(), "EditorButton");
    EXPECT_FALSE(second->Editor().Active());
    // The first window holds the buffer of this sensor. The second is refused with message 163 and
    // does not enter the editor.
    EXPECT_EQ(messages.Messages(), QStringList{LangText(163)});
    // The operations check their rulers: both on one time marks no range.
    first->MoveRuler(0, EndDay - 5 + 0.5);
    first->MoveRuler(1, EndDay - 5 + 0.5);
    // With both rulers at noon there is no stretch between them, so the operation ends with
    // message 173 and changes nothing.
    Click(first.get(), "LochGebietButton");
    EXPECT_EQ(messages.Messages().last(), LangText(173));
    // Manual input appends within the copied days only.
    double typed = EndDay - 3;
    // The time is captured by reference, so each change of typed below is what the next call
    // answers.
    first->Editor().AskTimeAndValue = [&typed](double& t, double& value) {
        t = typed;
        value = 42;
        return true;
    };
    first->Editor().EnterValueByHand();
    EXPECT_EQ(messages.Messages().last(), LangText(248));
    // A time off any full minute is accepted, as this sensor has no fixed grid.
    typed = EndDay - 5 + 0.123;
    first->Editor().EnterValueByHand();
    ASSERT_TRUE(first->Editor().Buffer().Locate(typed));
    EXPECT_EQ(first->Editor().Buffer().CurValue, 42);
    TQuestionAnswer yes(true);
    // The right is asked for each time the editor is entered. The running session is ended first,
    // and only the next click is refused, with message 629.
    first->Editor().MayEditData = [] { return false; };
    Click(first.get(), "EditCancelButton");
    Click(first.get(), "EditorButton");
    EXPECT_FALSE(first->Editor().Active());
    EXPECT_EQ(messages.Messages().last(), LangText(629));
}

TEST_F(GraphFormTest, AdoptionQuestionOfACurveToolCarriesTheProgramsCaption)
{
    auto form = Open("0000001001", "0002", EndDay - 3, EndDay - 2);
    Click(form.get(), "EditorButton");
    form->MoveRuler(0, EndDay - 3 + 8.0 / 24);
    form->MoveRuler(1, EndDay - 3 + 16.0 / 24);
    form->AutoScale(false);
    QString caption;
    // The timer is set before the click because the question box runs its own event loop inside
    // it. The shot fires in that loop, reads the title and ends the box.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        caption = box->windowTitle();
        box->button(QMessageBox::No)->click();
    });
    Click(form.get(), "PolygonButton");
    EXPECT_EQ(caption, QString::fromLatin1(ProgramTitle));
    // Declining the adoption does not cancel the tool. It starts with the end points alone.
    EXPECT_TRUE(form->Editor().CurveTool().Running()); // No: the two boundary points only
}

TEST_F(GraphFormTest, CurveToolIsShapedOnThePaintBoxAndAppliedIntoTheBuffer)
{
    TMessageCapture messages;
    auto form = Open("0000001001", "0002", EndDay - 3, EndDay - 2);
    TGraphEditorBox& editor = form->Editor();
    auto* box = form->findChild<QWidget*>("PaintBox");
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(editor.Active());
    const double left = EndDay - 3 + 8.0 / 24;
    const double right = EndDay - 3 + 16.0 / 24;
    form->MoveRuler(0, left);
    form->MoveRuler(1, right);
    form->AutoScale(false); // the ruler values inside the value axis
    int adoptionAsked = 0;
    // Takes the place of the adoption question and declines it. The count shows for which tools
    // the question is asked at all.
    editor.CurveTool().AskAdoption = [&adoptionAsked] {
        ++adoptionAsked;
        return 0;
    };
    Click(form.get(), "PolygonButton");
    ASSERT_TRUE(editor.CurveTool().Running()) << messages.Messages().join(';').toStdString();
    EXPECT_EQ(adoptionAsked, 1);
    EXPECT_TRUE(form->windowTitle().startsWith(QString(LangText(209)).remove('&')));
    // While a tool runs, the buttons of the other edit operations are locked, and they come back
    // when it ends.
    EXPECT_FALSE(form->findChild<QPushButton*>("EinzelwertButton")->isEnabled());

    // A click in the range adds a point; a drag moves it; Delete removes it.
    const TGraphView& view = form->View();
    const double middle = (left + right) / 2;
    const double mean = (view.YMin + view.YMax) / 2;
    // Time and value are first turned into logical units and then into pixels, so the click lands
    // on a known spot between the rulers.
    const QPoint at = form->Mapping().ToDevice({view.TimeToX(middle), view.ValueToY(mean)});
    SendMouse(box, QEvent::MouseButtonPress, at);
    SendMouse(box, QEvent::MouseButtonRelease, at, Qt::NoButton);
    // The tool starts with a point at each ruler. The click between them adds the third.
    ASSERT_EQ(editor.CurveTool().Tool()->Points().size(), 3u);
    SendMouse(box, QEvent::MouseButtonPress, at);
    // Twenty pixels up on the screen mean a higher value.
    SendMouse(box, QEvent::MouseMove, at + QPoint(0, -20));
    EXPECT_TRUE(form->findChild<QLabel*>("CurvePointHint")->isVisible());
    SendMouse(box, QEvent::MouseButtonRelease, at + QPoint(0, -20), Qt::NoButton);
    // The points are kept in order of time, so the one in the middle has the index 1.
    const double raised = editor.CurveTool().Tool()->Points()[1].Value;
    EXPECT_GT(raised, mean);
    SendKey(box, Qt::Key_Delete);
    EXPECT_EQ(editor.CurveTool().Tool()->Points().size(), 2u);
    SendMouse(box, QEvent::MouseButtonPress, at + QPoint(0, -20));
    SendMouse(box, QEvent::MouseButtonRelease, at, Qt::NoButton);

    // Apply writes the polygon on the sensor's grid and returns to plain editing.
    TCurveTool shape = *editor.CurveTool().Tool();
    shape.Prepare();
    Click(form.get(), "EditOKButton");
    EXPECT_FALSE(editor.CurveTool().Running());
    // The first press of the button ends the tool and not the editor, so the user can check the
    // curve before storing it.
    EXPECT_TRUE(editor.Active());
    EXPECT_TRUE(editor.Modified());
    EXPECT_TRUE(form->findChild<QPushButton*>("EinzelwertButton")->isEnabled());
    TSensorData& buffer = editor.Buffer();
    ASSERT_TRUE(buffer.Locate(middle));
    EXPECT_EQ(buffer.CurFlags & 0x8000, 0x8000);
    // The buffer holds points of the sensor's grid, so the curve is compared at the time found and
    // not at the exact middle.
    EXPECT_NEAR(buffer.CurValue, shape.CurveValue(buffer.CurTime), 1e-3);
    EXPECT_GT(buffer.CurValue, form->Ruler(0).Value);

    // A tool on rulers without a range is refused; Cancel ends a tool, not the editor.
    form->MoveRuler(1, left);
    Click(form.get(), "GleitendButton");
    EXPECT_EQ(messages.Messages().last(), LangText(173));
    form->MoveRuler(1, right);
    Click(form.get(), "GleitendButton");
    ASSERT_TRUE(editor.CurveTool().Running());
    EXPECT_EQ(adoptionAsked, 1); // the sliding correction never adopts
    // The same button has two steps: it ends the running tool first, and only the next press
    // leaves the editor, after a question.
    Click(form.get(), "EditCancelButton");
    EXPECT_FALSE(editor.CurveTool().Running());
    EXPECT_TRUE(editor.Active());
    TQuestionAnswer yes(true);
    Click(form.get(), "EditCancelButton");
    EXPECT_FALSE(editor.Active());
}

TEST_F(GraphFormTest, ClipboardValuesArePastedScaledAtTheActiveRuler)
{
    auto form = Open("0000001001", "0002", EndDay - 3, EndDay - 2);
    TGraphEditorBox& editor = form->Editor();
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(editor.Active());
    const double from = EndDay - 3 + 2.0 / 24;
    form->MoveRuler(0, from);
    form->MoveRuler(1, from + 1.0 / 24);
    TSensorData& buffer = editor.Buffer();
    ASSERT_TRUE(buffer.Locate(from));
    // Kept before the paste, since the expected result is reckoned from the source value.
    const float copied = buffer.CurValue;
    editor.CopyBetweenRulers();

    editor.StartPaste();
    // A paste stays open until it is applied or given up. Its own fields are enabled meanwhile and
    // the curve tools are locked.
    ASSERT_TRUE(editor.PastePending());
    EXPECT_TRUE(form->findChild<QWidget*>("InsertGroupBox")->isEnabled());
    EXPECT_FALSE(form->findChild<QPushButton*>("PolygonButton")->isEnabled());
    auto* factor = form->findChild<QLineEdit*>("CutFaktorEdit");
    // Each change of the text is read at once. A lone minus is the beginning of a number and must
    // not disturb the factor or raise a message.
    factor->setText("-"); // not yet a number: the factor stays 1
    factor->setText("2");
    form->findChild<QLineEdit*>("CutOffsetEdit")->setText("-1");
    const double to = EndDay - 3 + 12.0 / 24;
    // The values go to where the active ruler stands at the apply, so it may still be moved after
    // the paste was started.
    form->MoveRuler(form->ActiveRuler(), to);
    form->grab();
    Click(form.get(), "EditOKButton");
    EXPECT_FALSE(editor.PastePending());
    // Here too the button first ends the paste and leaves the editor open with a changed buffer.
    EXPECT_TRUE(editor.Active());
    EXPECT_TRUE(editor.Modified());
    ASSERT_TRUE(buffer.Locate(to));
    EXPECT_NEAR(buffer.CurValue, 2 * copied - 1, 1e-3);
    EXPECT_EQ(buffer.CurFlags & 0x8000, 0x8000);
    TQuestionAnswer yes(true);
    Click(form.get(), "EditCancelButton");
    EXPECT_FALSE(editor.Active());
}

TEST_F(GraphFormTest, OriginalDataIsRestoredWithTheRulersFiguresAndClosingAsksBeforeEditsAreLost)
{
    auto form = Open("0000001001", "0002", EndDay - 6, EndDay - 5);
    TGraphEditorBox& editor = form->Editor();
    const double t = EndDay - 6 + 10.0 / 24;
    ASSERT_TRUE(form->Sensor(1).Data->Locate(t));
    const float original = form->Sensor(1).Data->CurValue;
    Click(form.get(), "EditorButton");
    form->MoveRuler(0, t - 0.125);
    form->MoveRuler(1, t + 0.125);
    // Answers the factor and offset dialog with 1 and 5, so each value between the rulers rises by
    // exactly 5.
    editor.AskAxb = [](float& a, float& b) {
        a = 1;
        b = 5;
        return true;
    };
    Click(form.get(), "AxbButton");
    {
        // Closing asks before the edits are thrown away, with Cancel as the default answer.
        std::vector<TQuestion> asked;
        // The sink is built from a function that takes the whole question. Text, buttons and
        // default answer can then be checked, not only the wording.
        const TQuestionSink previous = SetQuestionSink(TQuestionSink([&](const TQuestion& q) {
            asked.push_back(q);
            return false;
        }));
        EXPECT_FALSE(form->close()); // text 165 declined: window and buffer stay
        SetQuestionSink(previous);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Text, LangText(165));
        EXPECT_EQ(asked[0].Buttons, TQuestionButtons::OkCancel);
        EXPECT_TRUE(asked[0].NoByDefault);
        EXPECT_TRUE(editor.Active());
    }
    // This apply stores the raised values. The restore further down then has something to undo.
    Click(form.get(), "EditOKButton");
    ASSERT_TRUE(form->Sensor(1).Data->Locate(t));
    EXPECT_FLOAT_EQ(form->Sensor(1).Data->CurValue, original + 5);

    auto* show = form->findChild<QAction*>("UrDatenAnzeigenMenuItem");
    ASSERT_TRUE(show);
    show->trigger();
    // The picture with the original day shown is compared with one after the item was switched
    // off. They must differ, as the stored values were raised by 5.
    const QImage withOriginal = form->grab().toImage();
    show->trigger();
    EXPECT_NE(withOriginal, form->grab().toImage()); // the original day drawn over the curve
    {
        TQuestionAnswer yes(true);
        form->findChild<QAction*>("UrDatenRestoreMenuItem")->trigger();
        EXPECT_EQ(yes.asked, 1);
    }
    ASSERT_TRUE(form->Sensor(1).Data->Locate(t));
    EXPECT_FLOAT_EQ(form->Sensor(1).Data->CurValue, original);
    // The figures at the rulers are those of the restored values, not the edited ones.
    const auto storedAt = [&](double time) {
        // Reads a value straight from the stored series, as the measure for what the rulers claim
        // to show.
        EXPECT_TRUE(form->Sensor(1).Data->Locate(time));
        return form->Sensor(1).Data->CurValue;
    };
    const float atRulerA = storedAt(form->RulerTime(0));
    EXPECT_FLOAT_EQ(form->RulerValue(0), atRulerA);
    EXPECT_FLOAT_EQ(form->RulerValue(1), storedAt(form->RulerTime(1)));

    Click(form.get(), "EditorButton");
    // The operation is repeated on the restored values: the ruler has to show the buffer's value,
    // 5 higher, while the editor runs.
    Click(form.get(), "AxbButton");
    EXPECT_FLOAT_EQ(form->RulerValue(0), atRulerA + 5);
    {
        TQuestionAnswer yes(true); // the edits thrown away: the rulers show the stored values
        Click(form.get(), "EditCancelButton");
    }
    EXPECT_FALSE(editor.Active());
    EXPECT_FLOAT_EQ(form->RulerValue(0), atRulerA);

    Click(form.get(), "EditorButton");
    Click(form.get(), "AxbButton");
    // This answer lives to the end of the test, so the close just below is allowed to throw the
    // edits away.
    TQuestionAnswer yes(true);
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(editor.Active());
}

TEST_F(GraphFormTest, TheExitsDiscardEditsQuestionOpensOverItsGraphWindow)
{
    auto form = Open("0000001001", "0002", EndDay - 6, EndDay - 5);
    TGraphEditorBox& editor = form->Editor();
    Click(form.get(), "EditorButton");
    form->MoveRuler(0, EndDay - 6 + 0.25);
    form->MoveRuler(1, EndDay - 6 + 0.5);
    editor.AskAxb = [](float& a, float& b) {
        a = 2;
        b = 0;
        return true;
    };
    Click(form.get(), "AxbButton");
    // The program's end asks from the main window, which is the active one.
    QWidget main;
    main.show();
    // With another window active, a question box would by default come up over that one. The test
    // checks that the editor's own window is taken.
    QApplication::setActiveWindow(&main);
    std::vector<QWidget*> over;
    const TQuestionSink previous = SetQuestionSink(TQuestionSink([&](const TQuestion&) {
        over.push_back(QuestionBoxParent());
        return false;
    }));
    // Asks the other windows for the main window given here whether they agree to the end of the
    // program. The declined question makes the whole answer false.
    TOtherWindowsEnd end(&main);
    EXPECT_FALSE(end.AllAgree());
    SetQuestionSink(previous);
    ASSERT_EQ(over.size(), 1u);
    EXPECT_EQ(over[0], form.get());
    EXPECT_TRUE(editor.Active());
    // The edits are still there after the declined end, so closing asks again and is now agreed
    // to.
    TQuestionAnswer yes(true);
    EXPECT_TRUE(form->close());
}

TEST_F(GraphFormTest, DayInfoShowsTheDayHeaderAndWritesCorrectedMomentaryValues)
{
    TMessageCapture messages;
    auto form = Open("0000001001", "0002", EndDay - 10, EndDay - 8);
    const QString station = form->Sensor(1).StationDir;
    // Midnight closes a day, so the ruler at EndDay - 9 belongs to the day that began at EndDay -
    // 10, which the title has to name.
    form->MoveRuler(form->ActiveRuler(), EndDay - 9); // midnight: the day before
    TDayInfoForm* info = form->ShowDayInfo(false);
    ASSERT_TRUE(info) << messages.Messages().join(';').toStdString();
    EXPECT_EQ(info->windowTitle(), DisplayDateText(EndDay - 10));
    EXPECT_TRUE(info->findChild<QLabel*>("ValuesLabel")->text().startsWith("96 [")); // a quarter-hour day
    EXPECT_FALSE(info->Modified());
    // Saving a form that was not touched must give the same bytes. This would fail if reading and
    // writing a header lost or rounded something.
    const auto before = StationFiles(station);
    EXPECT_TRUE(info->Save()); // unchanged: the same bytes
    EXPECT_TRUE(StationFiles(station) == before);

    info->findChild<QLineEdit*>("MomMaxEdit")->setText("x");
    EXPECT_TRUE(info->Modified());
    // A text that is no number stops the saving with message 417, and nothing is written.
    EXPECT_FALSE(info->Save());
    EXPECT_EQ(messages.Messages().last(), LangText(417));
    info->findChild<QLineEdit*>("MomMaxEdit")->setText("99,5");
    info->findChild<QTimeEdit*>("MomMaxPicker")->setTime(QTime(0, 0));
    EXPECT_TRUE(info->Save());
    EXPECT_FALSE(StationFiles(station) == before);
    // The window is closed so that the second opening has to read the header from the file again.
    info->close();

    form->MoveRuler(form->ActiveRuler(), EndDay - 9);
    QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    // The shortcut is sent to the graph window, which opens the same form as the call at the start
    // of the test.
    QApplication::sendEvent(form.get(), &ctrlD);
    auto* again = form->findChild<TDayInfoForm*>("DayInfoForm");
    ASSERT_TRUE(again);
    // The form may write the number with a comma or a point, so the text is brought to one form
    // first.
    EXPECT_EQ(again->findChild<QLineEdit*>("MomMaxEdit")->text().replace(',', '.'), "99.5");
    EXPECT_EQ(again->findChild<QTimeEdit*>("MomMaxPicker")->time(), QTime(0, 0));

    // A day without a block opens no window.
    auto empty = Open("0000001001", "0002", EndDay + 5, EndDay + 6);
    empty->MoveRuler(empty->ActiveRuler(), EndDay + 5.5);
    // The ruler stands beyond the stored series, so there is no day to show: the call gives null
    // and a message.
    EXPECT_EQ(empty->ShowDayInfo(false), nullptr);
    EXPECT_EQ(messages.Messages().last(), "Tag nicht vorhanden!");
}

TEST_F(GraphFormTest, DayInfoWritesMomentaryValuesBackWithTheReferenceOfItsDay)
{
    // A reference record that starts on the shown day: the values are turned back with it, not
    // with the record of the day before.
    const QString folder = BuildStationDir(ExampleWorkspaceFolder(dir->path()), "0000001001");
    TSsParameter original;
    ASSERT_TRUE(ReadSensorParams(nullptr, folder, "0001", 0, original));
    ASSERT_EQ(original.UsageType, 2);
    TSsParameter p = original;
    p.RefActive = true;
    // The two records differ in their first day and in the second figure, 100 against 200. The
    // later one begins exactly on the day shown, which is where a mistake by one day would pick
    // the other.
    p.RefRecords[1] = {EndDay - 30, 100, 0, 1, p.RefRecords[1].RefNote};
    p.RefRecords[2] = {EndDay - 10, 200, 0, 1, p.RefRecords[2].RefNote};
    ASSERT_TRUE(WriteSensorParams(folder, "0001", p, 0));

    TMessageCapture messages;
    auto form = Open("0000001001", "0001", EndDay - 10, EndDay - 8);
    // Noon of the day in question, away from midnight and its rule.
    form->MoveRuler(form->ActiveRuler(), EndDay - 9.5);
    TDayInfoForm* info = form->ShowDayInfo(false);
    ASSERT_TRUE(info) << messages.Messages().join(';').toStdString();
    EXPECT_EQ(info->windowTitle(), DisplayDateText(EndDay - 10));
    info->findChild<QCheckBox*>("MomsValidCheckBox")->setChecked(true);
    info->findChild<QLineEdit*>("MomMinEdit")->setText("210");
    info->findChild<QLineEdit*>("MomMaxEdit")->setText("250");
    EXPECT_TRUE(info->Save());
    info->close();

    TBinSensorData& data = *form->Sensor(1).Data;
    // The form wrote to the file behind this reader, so the reader is told to look again before it
    // locates the day.
    data.Refresh();
    data.Locate(EndDay - 9.5);
    EXPECT_EQ(data.BlockDate, EndDay - 10);
    // The block must give back exactly the numbers that were typed, which holds only if both
    // directions used the same reference record.
    EXPECT_EQ(data.BlockMomMin, 210.0f);
    EXPECT_EQ(data.BlockMomMax, 250.0f);
    // The window is closed before the parameters are written back, so it cannot work on or store
    // the changed ones.
    form.reset();
    EXPECT_TRUE(WriteSensorParams(folder, "0001", original, 0));
}

namespace {

// Hands out the entries a test puts into it and notes each call. Changed keeps the window's
// callback, with which a test can report a saved entry.
struct TFakeInfoService : IGraphInfoService {
    std::vector<TGraphInfoEntry> Entries;
    QStringList Loaded; // the sensor of each load, empty for the station
    int NewInfos = 0;
    std::optional<double> NewInfoTime; // the ruler time of the last new entry
    std::vector<double> Edited;
    std::function<void()> Changed; // of the last editor opened
    bool LoadEntries(const TGraphInfoSource& source, double from, double to,
                     std::vector<TGraphInfoEntry>& entries) override
    {
        Loaded << source.Sensor;
        // The start is left out and the end taken in, the same rule by which a value at midnight
        // belongs to the day before.
        for (const TGraphInfoEntry& e : Entries)
            if (e.Time > from && e.Time <= to)
                entries.push_back(e);
        return true;
    }
    void NewInfo(QWidget*, const TGraphInfoSource&, std::optional<double> rulerTime,
                 std::function<void()> changed) override
    {
        ++NewInfos;
        NewInfoTime = rulerTime;
        Changed = std::move(changed);
    }
    void EditInfo(QWidget*, const TGraphInfoSource&, double time, std::function<void()> changed) override
    {
        Edited.push_back(time);
        Changed = std::move(changed);
    }
};

} // namespace

TEST_F(GraphFormTest, EditedSeriesIsAdjustedToTheObserverValuesBetweenTheRulers)
{
    TFakeInfoService service;
    TService<IGraphInfoService>::Register(&service);
    auto form = Open("0000001001", "0002", EndDay - 3, EndDay - 2);
    TGraphEditorBox& editor = form->Editor();
    const double left = EndDay - 3 + 6.0 / 24;
    const double middle = EndDay - 3 + 12.0 / 24;
    const double right = EndDay - 3 + 18.0 / 24;
    ASSERT_TRUE(form->Sensor(1).Data->Locate(middle));
    const float stored = form->Sensor(1).Data->CurValue;
    // The first observer value lies 2 above the stored one at noon. The second entry, an hour
    // later, carries -9999999, the mark for an entry without a value, and must not pull the curve
    // down.
    service.Entries = {{middle, 0, stored + 2, {}}, {middle + 1.0 / 24, 0, -9999999.0f, {}}};

    form->findChild<QAction*>("MSInfoShowMenuItem")->trigger();
    form->findChild<QAction*>("SSInfoShowMenuItem")->trigger(); // the sensor's replace the station's
    // The station's entries are loaded with an empty sensor. The sensor's own replace them, so the
    // last load names 0002.
    EXPECT_EQ(service.Loaded.first(), QString());
    EXPECT_EQ(service.Loaded.last(), "0002");
    form->findChild<QAction*>("NewSSInfoMenuItem")->trigger();
    EXPECT_EQ(service.NewInfos, 1);

    Click(form.get(), "EditorButton");
    form->MoveRuler(0, left);
    form->MoveRuler(1, right);
    TMessageCapture messages;
    form->findChild<QAction*>("AdjustToInfoMenuItem")->trigger();
    // The adjustment applies itself at once: no message, a changed buffer, and no curve tool left
    // running.
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join(';').toStdString();
    EXPECT_TRUE(editor.Modified());
    EXPECT_FALSE(editor.CurveTool().Running());
    TSensorData& buffer = editor.Buffer();
    ASSERT_TRUE(buffer.Locate(middle));
    EXPECT_NEAR(buffer.CurValue, stored + 2, 1e-3); // through the observer value
    ASSERT_TRUE(buffer.Locate(left));
    // At the rulers the curve keeps its old values, so the adjusted stretch joins the rest without
    // a step.
    EXPECT_NEAR(buffer.CurValue, form->Ruler(0).Value, 1e-3);
    // The attributes of the same range: "not for statistics" set.
    editor.AskFlags = [](TFlagAction& setKind, TFlagAction& codeKind, int&) {
        setKind = faSet;
        codeKind = faKeep;
        return true;
    };
    editor.EditFlagsBetweenRulers();
    ASSERT_TRUE(buffer.Locate(middle));
    EXPECT_EQ(buffer.CurFlags & 0xA000, 0xA000);
    TQuestionAnswer yes(true);
    Click(form.get(), "EditCancelButton");
    // The service is a local and is taken out of the global slot before the test ends.
    TService<IGraphInfoService>::Register(nullptr);
}

TEST(MWPosDlgTest, PeriodFollowsThePeriodicChoice)
{
    TMWPosDlg dialog(nullptr);
    // The period belongs to the periodic choice only, so the field opens with that choice and is
    // locked before it.
    auto* period = dialog.findChild<QTimeEdit*>("PeriodPicker");
    EXPECT_FALSE(period->isEnabled());
    EXPECT_FALSE(dialog.findChild<QRadioButton*>("AperiodicRadio")->isEnabled());
    dialog.findChild<QRadioButton*>("PeriodicRadio")->click();
    EXPECT_TRUE(period->isEnabled());
    EXPECT_EQ(dialog.Choice(), cfmPeriodic);
    // The proposed period is 15 minutes, given as a part of a day.
    EXPECT_DOUBLE_EQ(dialog.PeriodDays(), 15.0 / 1440);
}

// F3 in the main window re-translates the open graph window: its menus, their items and its
// controls change with the main window's language.
TEST_F(GraphFormTest, LanguageSwitchRetranslatesAnOpenGraphWindow)
{
    const int language = LanguageOffset();
    SetLanguageOffset(0);
    auto form = Open("0000001001", "0001");
    // Looks for a menu, then a button, then an action of that name and gives its caption without
    // the shortcut mark. A name that fits none gives a text no caption has, so the comparison
    // fails visibly.
    const auto shown = [&](const char* name) {
        if (auto* menu = form->findChild<QMenu*>(QString::fromLatin1(name)))
            return menu->title().remove(QLatin1Char('&'));
        if (auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name)))
            return button->text().remove(QLatin1Char('&'));
        QAction* item = MenuItem(form.get(), name);
        return item ? item->text().remove(QLatin1Char('&')) : QStringLiteral("(missing)");
    };
    // Menus, their items and a button are mixed on purpose, as they are translated in different
    // places.
    const std::map<const char*, int> texts = {{"Datei1", 65},          {"InfoDatenMenu", 604},
                                              {"UrdatenMenu", 9011},   {"NumerikMenuItem3", 9640},
                                              {"SearchGapsMenuItem", 833}, {"BitmapSpeichernMenuItem", 178},
                                              {"RedrawButton", 59}};
    EXPECT_EQ(shown("Datei1"), "Datei");
    SetLanguageOffset(EnglishOffset);
    // Changing the offset alone does not touch captions already set. This call goes through the
    // open windows and sets them anew.
    RetranslateOpenForms();
    for (const auto& [name, id] : texts)
        EXPECT_EQ(shown(name), LangText(id)) << name;
    EXPECT_EQ(shown("Datei1"), "File");
    SetLanguageOffset(language);
}

namespace {

// Notes the files, their roads and the last target. Stored is what each import then claims to have
// stored, empty as long as a test sets nothing.
struct TRecordingImporter : IGraphFileImportService {
    bool Allowed = true;
    QStringList Files;
    std::vector<TDroppedFileRoad> Roads;
    TGraphImportTarget Target;
    std::optional<TImportedDays> Stored; // what each import says it stored
    bool ImportAllowed() const override { return Allowed; }
    std::optional<TImportedDays> ImportDroppedFile(const TGraphImportTarget& target, const QString& fileName,
                                                   TDroppedFileRoad road) override
    {
        Target = target;
        Files << QFileInfo(fileName).fileName();
        Roads.push_back(road);
        return Stored;
    }
};

} // namespace

TEST_F(GraphFormTest, DroppedFilesAndFoldersGoTheirImportRoadsIntoTheShownSensor)
{
    QTemporaryDir drop;
    QDir root(drop.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("folder/Done")) && root.mkpath(QStringLiteral("folder/.hidden")));
    // One name for each case: files inside the dropped folder and its subfolder, one in a hidden
    // folder, a format for other sensors, a picture, and a raw file named like a station.
    for (const char* name : {"folder/a.txt", "folder/Done/b.uvf", "folder/.hidden/c.txt", "d.dvwk", "e.png", "0000001001"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TRecordingImporter importer;
    TService<IGraphFileImportService>::Register(&importer);
    auto form = Open("0000001001", "0001");
    const QStringList names{root.filePath(QStringLiteral("folder")), root.filePath(QStringLiteral("d.dvwk")),
                            root.filePath(QStringLiteral("e.png")), root.filePath(QStringLiteral("0000001001"))};

    // Without the import right the names are dropped before any file is looked at.
    importer.Allowed = false;
    form->ImportDroppedNames(names);
    EXPECT_TRUE(importer.Files.isEmpty());

    importer.Allowed = true;
    // Through the window's drop, as the desktop delivers it.
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& name : names)
        urls << QUrl::fromLocalFile(name);
    data.setUrls(urls);
    // A widget gets the drop only after it has accepted the drag, so the entering event is sent
    // and checked first.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &dropped);
    // The import starts after the drop event has returned, so the events are turned until the
    // first file arrives.
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        return !importer.Files.isEmpty();
    }));
    TService<IGraphFileImportService>::Register(nullptr);

    // The DVWK file is skipped on the periodic sensor, the picture always, .hidden never entered.
    EXPECT_EQ(importer.Files, (QStringList{"a.txt", "b.uvf", "0000001001"}));
    EXPECT_EQ(importer.Roads, (std::vector<TDroppedFileRoad>{TDroppedFileRoad::Text, TDroppedFileRoad::Uvf,
                                                              TDroppedFileRoad::RawFile}));
    EXPECT_EQ(importer.Target.Workspace, ExampleWorkspaceNumber);
    EXPECT_EQ(importer.Target.StationSensor, QStringLiteral("0000001001/0001"));
    // The importer needs the interval of the sensor to place the values, and the window gives it
    // in tenths of a second.
    EXPECT_EQ(importer.Target.IntervalTenths, form->Sensor(1).IntervalTenths());
}

TEST_F(GraphFormTest, SavedPicturesReadBackAndOtherFormatsAreRefused)
{
    QTemporaryDir out;
    auto form = Open("0000001001", "0001");
    const QSize boxSize = form->findChild<QWidget*>(QStringLiteral("PaintBox"))->size();
    // One ending is written in capitals, since the format is chosen by the ending without regard
    // to case.
    for (const char* name : {"graph.bmp", "graph.GIF", "graph.png"}) {
        const QString file = QDir(out.path()).filePath(QString::fromLatin1(name));
        ASSERT_TRUE(form->SavePicture(file)) << name;
        const QImage read(file);
        EXPECT_EQ(read.size(), boxSize) << name;
        // A picture with transparent parts would show the background of whatever it is pasted
        // into, so it has to be opaque.
        EXPECT_FALSE(read.hasAlphaChannel()) << name;
        EXPECT_GT(BlackPixels(read), 500) << name;
    }
    QStringList shown;
    SetMessageSink([&](const QString& text) { shown << text; });
    // The ending is checked before anything is written, so no empty file is left for a refused
    // format.
    EXPECT_FALSE(form->SavePicture(QDir(out.path()).filePath(QStringLiteral("graph.jpg"))));
    // The format is right but the folder does not exist. The failed writing is told as well, as
    // the second message.
    EXPECT_FALSE(form->SavePicture(QDir(out.path()).filePath(QStringLiteral("missing/graph.png"))));
    SetMessageSink(nullptr);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], LangText(1245));
    EXPECT_FALSE(QFile::exists(QDir(out.path()).filePath(QStringLiteral("graph.jpg"))));
}

TEST_F(GraphFormTest, APictureOfAnotherFormatOrThatCannotBeWrittenIsAnErrorBox)
{
    QTemporaryDir out;
    auto form = Open("0000001001", "0001");
    TMessageIconCapture shown;
    EXPECT_FALSE(form->SavePicture(QDir(out.path()).filePath(QStringLiteral("graph.jpg"))));
    EXPECT_FALSE(form->SavePicture(QDir(out.path()).filePath(QStringLiteral("missing/graph.png"))));
    EXPECT_FALSE(form->SaveVectorPicture(QDir(out.path()).filePath(QStringLiteral("missing/Meta.svg"))));
    // Three failures, three error boxes: a wrong format, a picture and a vector drawing in a
    // folder that does not exist.
    EXPECT_EQ(shown.Icons(), QList<TMessageIcon>(3, TMessageIcon::Error));
    EXPECT_EQ(shown.Texts().value(0), LangText(1245));
}

TEST_F(GraphFormTest, VectorPictureHoldsTheAxesAndAPrintedPageIsAPdf)
{
    QTemporaryDir out;
    auto form = Open("0000001001", "0001");
    const QString svgName = QDir(out.path()).filePath(QStringLiteral("Meta.svg"));
    ASSERT_TRUE(form->SaveVectorPicture(svgName));
    QFile svg(svgName);
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    EXPECT_TRUE(text.contains("<svg"));
    EXPECT_TRUE(text.contains("VANTOR 3 Graphic"));
    // Depending on how the texts are written they are text elements or outlines, so either is
    // accepted as a sign of drawn content.
    EXPECT_TRUE(text.contains("<text") || text.contains("<path"));

    // Printing in grey must not leave its own colours in the options, so the value is compared
    // before and after.
    const int changed = ProgramOptions.Modified_Color;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(out.path()).filePath(QStringLiteral("graph.pdf")));
    printer.setColorMode(QPrinter::GrayScale);
    form->PrintGraph(printer);
    EXPECT_EQ(ProgramOptions.Modified_Color, changed);
    QFile pdf(printer.outputFileName());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // The first bytes of a PDF file name the format. The size then tells a drawn page from an
    // empty one.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_GT(pdf.size(), 2000);
}

TEST(FlagEditFormTest, CodeToSetMustBeAByteAndBothChoicesStartOnErase)
{
    TMessageCapture messages;
    TFlagEditForm dialog(nullptr);
    auto* code = dialog.findChild<QComboBox*>("ErrorCodeActionComboBox");
    auto* edit = dialog.findChild<QLineEdit*>("ErrorCodeEdit");
    // Erasing is the choice both boxes start with, and the field for the code is hidden as long as
    // no code is to be set.
    EXPECT_EQ(dialog.SetKind(), faClear);
    EXPECT_EQ(dialog.CodeKind(), faClear);
    dialog.show();
    EXPECT_FALSE(edit->isVisible());
    code->setCurrentIndex(faSet);
    EXPECT_TRUE(edit->isVisible());
    // One more than a byte can hold, the nearest number that has to be refused. The dialog stays
    // open after the message.
    edit->setText("256");
    dialog.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(741)});
    EXPECT_TRUE(dialog.isVisible());
    edit->setText("7");
    dialog.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Code(), 7);
}

TEST(FilterCoeffsFormTest, TapsTypeAndCoefficients)
{
    TMessageCapture messages;
    TFilterCoeffsForm dialog(nullptr, TEditFilter{});
    dialog.show();
    auto* c4 = dialog.findChild<QLineEdit*>("C4Edit");
    // The default filter uses fewer than four coefficients. The fields past its length are locked
    // and show a dash instead of a number.
    EXPECT_FALSE(c4->isEnabled());
    EXPECT_EQ(c4->text(), "-");
    // A longer filter opens the next field at once.
    dialog.findChild<QSpinBox*>("CountUpDown")->setValue(4);
    EXPECT_TRUE(c4->isEnabled());
    EXPECT_EQ(dialog.findChild<QLabel*>("CountLabel")->text(), "4");
    c4->setText("x");
    dialog.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(565)});
    c4->setText("0,5");
    dialog.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Filter().Length, 4);
    // The fields count from 1 and the array from 0, so the fourth field is index 3.
    EXPECT_FLOAT_EQ(dialog.Filter().Coefficients[3], 0.5f);

    TFilterCoeffsForm mean(nullptr, TEditFilter{});
    mean.findChild<QComboBox*>("FilterTypeComboBox")->setCurrentIndex(1);
    mean.findChild<QPushButton*>("OKButton")->click();
    // The mean shares the weight equally among its values, a third for each at the default length.
    // The seventh coefficient already carries it, so a filter made longer has its weights ready.
    EXPECT_FLOAT_EQ(mean.Filter().Coefficients[6], 1.0f / 3);
    TFilterCoeffsForm median(nullptr, TEditFilter{});
    median.findChild<QComboBox*>("FilterTypeComboBox")->setCurrentIndex(2);
    median.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(median.Filter().Kind, efkMedian);
}

TEST(FilterCoeffsFormTest, EnterMovesToTheNextCoefficientAndOnlyTheOKButtonCloses)
{
    TFilterCoeffsForm dialog(nullptr, TEditFilter{});
    dialog.show();
    // Moving the focus with Enter can be seen only in an active window.
    QApplication::setActiveWindow(&dialog);
    auto* c1 = dialog.findChild<QLineEdit*>("C1Edit");
    c1->setFocus();
    c1->setText("0,5");
    SendKey(c1, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QLineEdit*>("C2Edit"));
    auto* ok = dialog.findChild<QPushButton*>("OKButton");
    ok->setFocus();
    SendKey(ok, Qt::Key_Return);
    // On the button itself Enter does press it. In a field it only moves on, so a coefficient
    // typed and confirmed cannot close the dialog too early.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(dialog.Filter().Coefficients[0], 0.5f);
}

TEST_F(GraphFormTest, FactorEnterOffsetEnterEnterTakesBothIntoAxb)
{
    auto form = Open("0000001001", "0002", EndDay - 6, EndDay - 5);
    float a = 0, b = 0;
    bool stayedOpen = false;
    // The dialog runs its own event loop inside AskAxb. The steps are therefore queued beforehand
    // and carried out once it is open.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        QApplication::setActiveWindow(dialog);
        auto* aEdit = dialog->findChild<QLineEdit*>("AEdit");
        auto* bEdit = dialog->findChild<QLineEdit*>("BEdit");
        // The event carries the typed character. The field opens with its text selected, so the 2
        // replaces the proposed value and is not put behind it.
        QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
        QApplication::sendEvent(aEdit, &two); // replaces the proposed 1
        SendKey(aEdit, Qt::Key_Return);
        bEdit->setText("3");
        SendKey(bEdit, Qt::Key_Return);
        stayedOpen = dialog->isVisible();
        QWidget* focused = dialog->focusWidget();
        EXPECT_EQ(focused, dialog->findChild<QPushButton*>("OKButton"));
        if (focused)
            SendKey(focused, Qt::Key_Return);
        // If Enter did not close the dialog, it is ended here. The test then fails on its checks
        // instead of waiting for ever.
        if (dialog->isVisible())
            static_cast<QDialog*>(dialog)->reject();
    });
    ASSERT_TRUE(form->Editor().AskAxb(a, b));
    EXPECT_TRUE(stayedOpen);
    EXPECT_FLOAT_EQ(a, 2);
    EXPECT_FLOAT_EQ(b, 3);
}

TEST_F(GraphFormTest, TheEditorKeepsSingleValuesAndItsBaseViewIsEveryCopiedDay)
{
    // The window shows only 06:00 to 18:00, while the editor copies whole days. The base view has
    // to be the copied range and not the one on the screen.
    auto form = Open("0000001001", "0001", EndDay - 3 + 0.25, EndDay - 3 + 0.75);
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(form->Editor().Active());
    // Its popup keeps the single values it edits.
    for (const char* item : {"WerteartMenuItem", "GraphtypMenuItem"})
        EXPECT_FALSE(GraphPopupStates(form->MenuInput()).at(QString::fromLatin1(item)).Enabled) << item;
    SendKey(form->findChild<QWidget*>("PaintBox"), Qt::Key_F12);
    EXPECT_NEAR(form->View().StartTime, EndDay - 3, 1e-7);
    EXPECT_NEAR(form->View().EndTime, EndDay - 2, 1e-7);
    Click(form.get(), "EditCancelButton");
    EXPECT_FALSE(form->Editor().Active());
}

TEST_F(GraphFormTest, AFactorThatIsNoNumberIsToldAtItsEnterAndKeepsTheFocus)
{
    auto form = Open("0000001001", "0002", EndDay - 6, EndDay - 5);
    QStringList shown;
    SetMessageSink([&](const QString& text) { shown << text; });
    float a = 0, b = 0;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        QApplication::setActiveWindow(dialog);
        auto* aEdit = dialog->findChild<QLineEdit*>("AEdit");
        aEdit->setText("abc");
        SendKey(aEdit, Qt::Key_Return);
        // The message comes at the Enter in the field and not only when the dialog is confirmed.
        EXPECT_EQ(shown, QStringList{LangText(417)});
        EXPECT_EQ(dialog->focusWidget(), aEdit);
        // Ends the dialog without a result, which makes the waiting call below return false.
        static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(form->Editor().AskAxb(a, b));
    SetMessageSink(nullptr);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(GraphFormTest, SensorsDraggedFromTheTreeBecomeCurves)
{
    auto form = Open("0000001001", "0001");
    // Sends the two events of a drag. A refused entry ends it, as no drop would follow, and the
    // return value tells whether the window took the sensor.
    auto drag = [&](int workspace, const char* station, const char* sensor) {
        QMimeData data;
        data.setData(QLatin1String(SensorDragMimeType), EncodeDraggedSensor({workspace, station, sensor}));
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
        QApplication::processEvents();
        return true;
    };
    // A sensor of another workspace is refused on entering, so the pointer already shows that it
    // cannot be dropped.
    EXPECT_FALSE(drag(ExampleWorkspaceNumber + 1, "0000001001", "0002"));
    EXPECT_TRUE(drag(ExampleWorkspaceNumber, "0000001001", "0002"));
    EXPECT_EQ(form->SensorCount(), 2);
    EXPECT_EQ(form->ActiveSensor(), 2);
    EXPECT_EQ(form->Sensor(2).Settings.SensorNr, "0002");
    // A sensor that cannot be read adds nothing.
    QStringList messages;
    const TMessageSink previous = SetMessageSink([&](const QString& text) { messages << text; });
    // The drag is accepted because the names look right. Only the reading fails, with one message
    // and no new curve.
    EXPECT_TRUE(drag(ExampleWorkspaceNumber, "0000001001", "0999"));
    SetMessageSink(previous);
    EXPECT_EQ(form->SensorCount(), 2);
    EXPECT_EQ(messages.size(), 1);
    // Two curves are there, so four more fill the window. The next one is refused on entering.
    for (int i = 3; i <= 6; ++i)
        EXPECT_TRUE(drag(ExampleWorkspaceNumber, "0000001002", "0010"));
    EXPECT_EQ(form->SensorCount(), 6);
    EXPECT_FALSE(drag(ExampleWorkspaceNumber, "0000001002", "0010"));
}

TEST_F(GraphFormTest, ClosingAsksForEditsAndAnUnsavedNamedMultigraph)
{
    // The window deletes itself after closing. The QPointer tells whether it still exists.
    QPointer<TGraphForm> form = Open("0000001001", "0001", EndDay - 3, EndDay - 2).release();
    TGraphEditorBox& editor = form->Editor();
    Click(form, "EditorButton");
    form->MoveRuler(form->ActiveRuler(), EndDay - 3 + 10.0 / 24);
    editor.AskValue = [](const QString&, const QString&, QString& answer) {
        answer = QStringLiteral("7");
        return true;
    };
    Click(form, "EinzelwertButton");
    ASSERT_TRUE(editor.Modified());
    {
        TQuestionAnswer cancel(false);
        // The declined question stops the closing: the window stays visible and the editor keeps
        // its buffer.
        EXPECT_FALSE(form->close());
        EXPECT_EQ(cancel.asked, 1);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(editor.Active());
    }
    {
        TQuestionAnswer ok(true);
        EXPECT_TRUE(form->close());
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(form);

    // A named multigraph asks once its presentation changed; Yes saves before closing.
    form = Open("0000001001", "0001").release();
    QString error;
    form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error));
    form->SetActiveSensor(2);
    form->SetMultiGraphName(QStringLiteral("Pegel"));
    // The window is marked as saved first, so that the later question can only come from the
    // change of the colour.
    form->SetMultiGraphSaved(true);
    int saves = 0;
    // Takes the place of the real saving, counts its calls and reports success.
    form->SaveMultiGraph = [&] { return ++saves > 0; };
    // The first close is cancelled and the second one saves. Answering in order shows that each
    // attempt to close asks once.
    std::vector<TSaveAnswer> answers = {TSaveAnswer::Cancel, TSaveAnswer::Yes};
    int asked = 0;
    form->AskSaveMultiGraph = [&](const QString&) { return answers[size_t(asked++)]; };
    form->AskColor = [](const QColor&) { return QColor(Qt::cyan); };
    form->findChild<QPushButton*>("colorPanel")->click();
    EXPECT_FALSE(form->MultiGraphSaved());
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->close());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(saves, 1);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(GraphFormTest, ANamedMultigraphWhoseSaveFailsAtClosingStaysOpen)
{
    TMessageCapture messages;
    auto form = Open("0000001001", "0001");
    QString error;
    form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error));
    form->SetMultiGraphName(QStringLiteral("Unstorable"));
    form->SetMultiGraphSaved(false);
    form->AskSaveMultiGraph = [](const QString&) { return TSaveAnswer::Yes; };
    // The multigraph table's name is taken by a folder: the row cannot be written.
    QDir workspace(WorkspaceFolder(ExampleWorkspaceNumber));
    // The table is moved aside and a folder takes its name, so that the real saving fails. Both
    // steps are taken back before the results are checked, as a failing check would otherwise
    // leave the shared workspace without its table.
    ASSERT_TRUE(workspace.rename("MULTICFG.DB", "MULTICFG.keep"));
    ASSERT_TRUE(workspace.mkdir("MULTICFG.DB"));
    const bool closed = form->close();
    ASSERT_TRUE(QDir(workspace.filePath("MULTICFG.DB")).removeRecursively());
    ASSERT_TRUE(workspace.rename("MULTICFG.keep", "MULTICFG.DB"));
    EXPECT_FALSE(closed);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->MultiGraphSaved());
    EXPECT_EQ(messages.Messages().size(), 1);
    // Once the table can be written, Yes stores the row and closes.
    EXPECT_TRUE(form->close());
    TMultiGraphRow row;
    EXPECT_TRUE(ReadMultiGraphRow(workspace.path(), ExampleWorkspaceNumber, "Unstorable", row));
}

namespace {
// Takes the request and keeps the callback without calling it. The test can so look at the window
// while the recomputation is still under way.
class TRecordingRecompute : public IGraphRecomputeService {
public:
    bool StartRecompute(const TGraphRecomputeRequest& request, std::function<void()> finish) override
    {
        requests.push_back(request);
        done = std::move(finish);
        return true;
    }
    std::vector<TGraphRecomputeRequest> requests;
    std::function<void()> done;
};
} // namespace

TEST_F(GraphFormTest, RecomputingAVirtualSensorWaitsDisabledAndIsRefusedWhileItsTemporarySeriesExists)
{
    TRecordingRecompute service;
    GraphRecomputeService::Register(&service);
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 1);
    // Only the window's copy of the parameters is changed, so the sensor in the workspace stays an
    // ordinary one.
    form->Sensor(1).Params.VirtualType = 1;
    EXPECT_TRUE(ExtrasMenuStates(form->MenuInput()).at("VirtSensorrechnenMenuItem").Enabled);
    form->RecomputeVirtualSensor();
    ASSERT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(service.requests[0].Sensor, "0001");
    EXPECT_EQ(service.requests[0].FromDay, EndDay - 3);
    EXPECT_EQ(service.requests[0].ToDay, EndDay - 1);
    // The window takes no input until the service reports the end, since its values may change at
    // any moment.
    EXPECT_FALSE(form->isEnabled());
    service.done();
    EXPECT_TRUE(form->isEnabled());

    // The name is that of a temporary series for the same sensor. Its presence means that someone
    // is working on the data.
    QFile temporary(form->Sensor(1).StationDir + "Tdb0001.db");
    ASSERT_TRUE(temporary.open(QIODevice::WriteOnly));
    temporary.close();
    QStringList messages;
    const TMessageSink previous = SetMessageSink([&](const QString& text) { messages << text; });
    form->RecomputeVirtualSensor();
    SetMessageSink(previous);
    temporary.remove();
    GraphRecomputeService::Register(nullptr);
    // The refusal comes before the service is asked, so the count stays at the one request from
    // above.
    EXPECT_EQ(service.requests.size(), 1u);
    EXPECT_EQ(messages, QStringList{LangText(245)});
}

namespace {

// A digitising window that hands out a fixed trace and records what the editor asks of it.
struct TFakeDigitizing : IGraphDigitizeService {
    // The window sets open while it exists. Whether the editor has let go of its digitising window
    // can so be read from the flag.
    struct TWindow : IGraphDigitizer {
        TFakeDigitizing& owner;
        explicit TWindow(TFakeDigitizing& owner) : owner(owner) { owner.open = true; }
        ~TWindow() override { owner.open = false; }
        std::vector<TDigitizedPoint> Trace() const override { return owner.trace; }
        bool DeleteLastPoint() override { return ++owner.deletions > 0; }
        // The range reaches one hour beyond the trace on both sides, which is more than the points
        // themselves cover.
        double RangeStart() const override { return owner.trace.front().Time - 1.0 / 24; }
        double RangeEnd() const override { return owner.trace.back().Time + 1.0 / 24; }
        // Writes the points as they are and notes interval and mode, the two things the editor
        // decides.
        void StoreValues(TTmpSensorData& target, TSensorData*, double intervalDays, int mode) override
        {
            owner.storedInterval = intervalDays;
            owner.storedMode = mode;
            for (const TDigitizedPoint& p : owner.trace)
                target.AppendValue(0x8000, p.Time, p.Value);
        }
    };
    std::unique_ptr<IGraphDigitizer> Open(const TGraphDigitizeContext& c) override
    {
        context = c;
        return std::make_unique<TWindow>(*this);
    }
    std::vector<TDigitizedPoint> trace;
    TGraphDigitizeContext context;
    bool open = false;
    int deletions = 0;
    int storedMode = -1;
    double storedInterval = 0;
};

} // namespace

TEST_F(GraphFormTest, DigitisingReplacesTheBufferOverItsRangeAndKeepsTheEditorOpen)
{
    TFakeDigitizing digitizing;
    GraphDigitizeService::Register(&digitizing);
    const double day = EndDay - 3;
    // Seven seconds past half past ten lie between two values of the 15-minute grid, so finding
    // this time later proves that it came from the trace.
    const double traced = day + 10.5 / 24 + 7.0 / 86400; // no stored time
    digitizing.trace = {{traced, 77}, {traced + 0.5 / 24, 78}};
    auto form = Open("0000001001", "0001", day, day + 1);
    TGraphEditorBox& editor = form->Editor();
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(editor.Active());
    TSensorData& buffer = editor.Buffer();
    // A tenth of a second past ten o'clock. The value found there lies inside the digitised range,
    // which reaches from 09:30:07 to 12:00:07.
    buffer.Locate(day + 10.0 / 24 + 1.0 / 864000);
    const double replaced = buffer.CurTime; // a stored time inside the range
    ASSERT_LT(replaced, day + 11.5 / 24);

    editor.StartDigitizing();
    ASSERT_TRUE(digitizing.open);
    EXPECT_EQ(digitizing.context.StartTime, form->View().StartTime);
    EXPECT_TRUE(form->windowTitle().startsWith(LangText(749)));
    auto* ok = form->findChild<QPushButton*>("EditOKButton");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(form->findChild<QPushButton*>("EinzelwertButton")->isEnabled());
    {
        // Apply through the popup with less than two points changes nothing.
        const std::vector<TDigitizedPoint> traced = digitizing.trace;
        // The button is locked with too few points, but the popup leads to the same function. The
        // check has to stand there as well, with the trace cut to one point here and put back
        // after it.
        digitizing.trace.resize(1);
        editor.Apply();
        EXPECT_TRUE(digitizing.open);
        EXPECT_EQ(digitizing.storedMode, -1);
        EXPECT_TRUE(buffer.Locate(replaced));
        digitizing.trace = traced;
    }
    // The digitising window reports each new point through this callback, and the editor then
    // looks whether the trace is long enough.
    digitizing.context.TraceChanged();
    EXPECT_TRUE(ok->isEnabled()); // two points
    // The key arrives at the graph window and is passed on as a wish to delete the last point of
    // the trace.
    SendKey(form.get(), Qt::Key_Backspace);
    EXPECT_EQ(digitizing.deletions, 1);

    Click(form.get(), "EditOKButton");
    EXPECT_FALSE(digitizing.open);
    EXPECT_TRUE(editor.Active() && editor.Modified());
    EXPECT_EQ(digitizing.storedMode, 1); // a periodic sensor: at its interval
    EXPECT_GT(digitizing.storedInterval, 0);
    // The old value is gone although no traced point has its time: the whole range is cleared
    // before the trace is written.
    EXPECT_FALSE(buffer.Locate(replaced));
    ASSERT_TRUE(buffer.Locate(traced));
    EXPECT_FLOAT_EQ(buffer.CurValue, 77);
    EXPECT_TRUE(form->findChild<QPushButton*>("EinzelwertButton")->isEnabled());

    // Cancel, or the user closing the window, ends digitising alone.
    editor.StartDigitizing();
    Click(form.get(), "EditCancelButton");
    EXPECT_FALSE(digitizing.open || editor.Digitizing());
    EXPECT_TRUE(editor.Active());
    editor.StartDigitizing();
    // The same end as Cancel, but started by the digitising window itself when its user closes it.
    digitizing.context.Closed();
    EXPECT_FALSE(digitizing.open || editor.Digitizing());
    GraphDigitizeService::Register(nullptr);
}

namespace {

// The name filter of QDir does not look at the case, so buffers written as Tdb are found too.
bool HasEditBufferFile(const QString& folder)
{
    return !QDir(folder).entryList({"TDB*"}, QDir::Files).isEmpty();
}

// Turns the event loop while waiting. The worker reports its end through it, so a plain wait would
// never see the condition come true.
bool WaitWithEvents(const std::function<bool()>& condition)
{
    return WaitUntil([&] {
        QApplication::processEvents();
        return condition();
    });
}

} // namespace

TEST_F(GraphFormTest, EditorCopiesSeveralDaysInAWorkerAndEscapeLeavesNoBuffer)
{
    // Six days are enough to be copied in a worker, while a single day is copied before the click
    // returns.
    auto form = Open("0000001001", "0001", EndDay - 8, EndDay - 2);
    TGraphEditorBox& editor = form->Editor();
    const QString station = form->Sensor(1).StationDir;
    const auto before = StationFiles(station);

    // Escape in the progress window: the editor is not entered and nothing remains.
    Click(form.get(), "EditorButton");
    // The copy must still be running here, or the Escape below would come too late to stop it.
    ASSERT_TRUE(editor.Copying());
    auto* progress = form->findChild<QWidget*>("EditCopyProgressForm");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal); // the graph window takes no input meanwhile
    SendKey(progress, Qt::Key_Escape);
    ASSERT_TRUE(WaitWithEvents([&] { return !editor.Copying(); }));
    EXPECT_FALSE(editor.Active());
    EXPECT_FALSE(form->findChild<QWidget*>("EditCopyProgressForm"));
    // The stopped copy has to take its unfinished buffer file with it. A file left behind would
    // look like an editor still open on this sensor.
    EXPECT_FALSE(HasEditBufferFile(station));
    EXPECT_TRUE(StationFiles(station) == before);

    // Completed: the buffer holds what a copy at once holds.
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(WaitWithEvents([&] { return editor.Active(); }));
    EXPECT_FALSE(editor.Copying());
    EXPECT_TRUE(form->findChild<QWidget*>("EditorGroupBox")->isVisible());
    QTemporaryDir elsewhere;
    // The same range is copied directly into a folder of its own, which gives the result to
    // compare with.
    TTmpSensorData expected(elsewhere.path(), "0001", ExampleStorageInterval, {});
    CopyIntoEditBuffer(*form->Sensor(1).Data, expected, EditRangeOf(EndDay - 8, EndDay - 2));
    TSensorData& buffer = editor.Buffer();
    buffer.First();
    expected.First();
    int rows = 0;
    // Both series are stepped together and the loop ends with the shorter one. The check after it
    // demands that both ended at the same row.
    for (; !buffer.AtEnd && !expected.AtEnd; buffer.MoveBy(1), expected.MoveBy(1), ++rows) {
        ASSERT_TRUE(SameTime(buffer.CurTime, expected.CurTime));
        ASSERT_EQ(buffer.CurValue, expected.CurValue);
        ASSERT_EQ(buffer.CurFlags, expected.CurFlags);
    }
    EXPECT_TRUE(buffer.AtEnd && expected.AtEnd);
    // Six days of 96 values. The value at the start belongs to the day before and is not copied.
    EXPECT_EQ(rows, 6 * 96);

    // Closing the window while a copy runs stops it and leaves no buffer.
    Click(form.get(), "EditCancelButton");
    Click(form.get(), "EditorButton");
    // The window is closed while the worker still writes. It has to stop the copy and wait for it
    // before the buffer can be removed.
    form->close();
    EXPECT_FALSE(editor.Copying());
    EXPECT_FALSE(HasEditBufferFile(station));
    EXPECT_TRUE(StationFiles(station) == before);
}

TEST_F(GraphFormTest, DayInfoDeletesDaysAfterOneQuestionAndDumpsTheHeaders)
{
    TMessageCapture messages;
    auto form = Open("0000002001", "0011", EndDay - 42, EndDay - 36);
    TBinSensorData& data = *form->Sensor(1).Data;
    // Each deletion closes the form, which then deletes itself. The QPointer lets the test see
    // that and keeps it from using a dead window.
    auto open = [&](double t) {
        form->MoveRuler(form->ActiveRuler(), t);
        TDayInfoForm* info = form->ShowDayInfo(false);
        EXPECT_TRUE(info) << messages.Messages().join(';').toStdString();
        return QPointer<TDayInfoForm>(info);
    };

    // The header dump lists every stored day, the newest first, into the chosen file.
    QPointer<TDayInfoForm> info = open(EndDay - 40 + 0.5);
    QTemporaryDir dumpDir;
    const QString dumpPath = dumpDir.filePath("headers.txt");
    info->AskDumpFile = [&] { return dumpPath; };
    QKeyEvent ctrlE(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier);
    QApplication::sendEvent(info, &ctrlE);
    QFile dump(dumpPath);
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(dump.readAll()).split('\n', Qt::SkipEmptyParts);
    // Five lines are written for each stored day, the last of them a dividing line.
    ASSERT_EQ(lines.size(), ExampleSeriesDays * 5);
    EXPECT_EQ(lines[0], "SSVDate: " + DisplayDateText(EndDay - 1));
    EXPECT_EQ(lines[1], "SSDDate: " + DisplayDateText(EndDay - 1));
    EXPECT_EQ(lines[2], "TotalCount: 96");
    EXPECT_EQ(lines[4], "------------------");

    // One day: asked once, declined keeps it.
    {
        TQuestionAnswer no(false);
        // The question is asked once and declined. The day must still be there afterwards.
        info->DeleteDay();
        EXPECT_EQ(no.asked, 1);
    }
    EXPECT_TRUE(data.DayExists(EndDay - 40 + 0.5));
    {
        TQuestionAnswer yes(true);
        info->DeleteDay();
    }
    QApplication::processEvents(); // the window closed itself
    EXPECT_FALSE(info);
    EXPECT_FALSE(form->Sensor(1).Data->DayExists(EndDay - 40 + 0.5));
    EXPECT_TRUE(form->Sensor(1).Data->DayExists(EndDay - 39 + 0.5));

    // Several days: the command shows after Ctrl+D (and hides again), asks the range and once.
    info = open(EndDay - 39 + 0.5);
    // The popup is built anew for each look, so the item shows the current state of the switch.
    auto several = [&] {
        return info->CreatePopup()->findChild<QAction*>("DeleteMultipleDaysMenuItem")->isVisible();
    };
    EXPECT_FALSE(several());
    QKeyEvent ctrlD(QEvent::KeyPress, Qt::Key_D, Qt::ControlModifier);
    QApplication::sendEvent(info, &ctrlD);
    EXPECT_TRUE(several());
    QApplication::sendEvent(info, &ctrlD);
    EXPECT_FALSE(several());
    std::vector<int> captions;
    info->AskDay = [&](int caption, double& day) {
        captions.push_back(caption);
        // Caption 51 asks for the first day and 52 for the last. The first answer carries a time
        // of day, which must be cut off, or the day itself would be kept.
        day = caption == 51 ? EndDay - 39 + 0.3 : EndDay - 37;
        return true;
    };
    {
        TQuestionAnswer yes(true);
        info->DeleteMultipleDays();
        EXPECT_EQ(yes.asked, 1);
    }
    EXPECT_EQ(captions, (std::vector<int>{51, 52}));
    // First and last day both belong to the range, so three days go. The following day is checked
    // to be still there.
    for (int d : {39, 38, 37})
        EXPECT_FALSE(form->Sensor(1).Data->DayExists(EndDay - d + 0.5)) << d;
    EXPECT_TRUE(form->Sensor(1).Data->DayExists(EndDay - 36 + 0.5));
}

TEST_F(GraphFormTest, DeletedDaysMarkTheVirtualSensorsOfTheSensorForRecomputation)
{
    const QString workspace = WorkspaceFolder(ExampleWorkspaceNumber);
    const QString station = "0000002001";
    // The link table tells which virtual sensors are reckoned from which source. One row is added
    // so that the deletion finds a dependent sensor.
    auto links = OpenWorkspaceTable(workspace, "SS_TO_VS", ExampleWorkspaceNumber);
    ASSERT_TRUE(links);
    links->Append();
    links->FieldByName("SOURCE").SetAsString(station + "/0011");
    links->FieldByName("VIRTUAL").SetAsString(station + "/0099");
    links->Post();

    auto form = Open(station.toLatin1(), "0011", EndDay - 22, EndDay - 18);
    form->MoveRuler(form->ActiveRuler(), EndDay - 20 + 0.5);
    TDayInfoForm* info = form->ShowDayInfo(false);
    ASSERT_TRUE(info);
    {
        TQuestionAnswer yes(true);
        info->DeleteDay();
    }
    // The appended row is the last one and is removed before the results are read, so a failing
    // check does not leave it in the shared workspace.
    links->Last();
    links->Delete(); // the link is for this test alone
    auto ranges = OpenWorkspaceTable(BuildStationDir(workspace, station), InvalidRangeTableName("0099"),
                                     ExampleWorkspaceNumber, TOpenMode::ReadOnly);
    ASSERT_TRUE(ranges);
    ASSERT_EQ(ranges->RecordCount(), 1);
    ranges->First();
    // The deleted day is marked as a whole, from its midnight to the next, with the source that
    // caused it.
    EXPECT_EQ(ranges->FieldByName("START").AsDateTime(), EndDay - 20);
    EXPECT_EQ(ranges->FieldByName("END").AsDateTime(), EndDay - 19);
    EXPECT_EQ(ranges->FieldByName("SOURCE").AsString(), station + "/0011");
}

namespace {

// Records what the editor hands over at an apply. The two functions are called at the moments that
// matter, so a test can look into the store right then.
struct TRecordingEditApply : IEditApplyService {
    bool Mirrors = true;
    std::vector<TMirrorChanges> Mirrored;
    std::function<void()> WhileKeeping;   // as the store's commit keeps the changes
    std::function<void()> WhileMirroring; // as the mirror's part of the apply ends
    int StationTables = 0;
    bool MirrorsSensor(const TEditedSensor& sensor) override { return Mirrors && sensor.Sensor == "0001"; }
    std::unique_ptr<IEditMirror> MirrorEditedValues(const TEditedSensor&, const TMirrorChanges& changes,
                                                    TDayWriterSettings& save) override
    {
        Mirrored.push_back(changes);
        // This hook runs inside the writing of the store, just before the new values count.
        // Nothing has been changed in the stored series at that point.
        save.BeforeCommit = [this](double) { WhileKeeping(); };
        // The object lives as long as the editor's apply. Its destructor does the handing over,
        // but only after StoreDone, so a failed store hands over nothing.
        struct TEnd : IEditMirror {
            std::function<void()> End;
            bool Stored = false;
            void StoreDone() override { Stored = true; }
            ~TEnd() override
            {
                if (Stored)
                    End();
            }
        };
        auto end = std::make_unique<TEnd>();
        end->End = WhileMirroring;
        return end;
    }
    void WriteStationValueTable(const TEditedSensor&, TSensorData&) override { ++StationTables; }
};

} // namespace

// The changes are kept for the central database just before the store commits them, and handed
// over once the store holds them.
TEST_F(GraphFormTest, ApplyKeepsTheChangedValuesBeforeTheStoreCommitsAndHandsThemOverOnceStored)
{
    TRecordingEditApply service;
    EditApplyService::Register(&service);
    auto form = Open("0000001003", "0001", EndDay - 3, EndDay - 2);
    TGraphEditorBox& editor = form->Editor();
    const double t = EndDay - 3 + 10.0 / 24;
    // Opens a second window each time, so the value comes from the files and not from the editor's
    // window.
    const auto stored = [&] {
        auto again = Open("0000001003", "0001", EndDay - 3, EndDay - 2);
        EXPECT_TRUE(again->Sensor(1).Data->Locate(t));
        return again->Sensor(1).Data->CurValue;
    };
    const float before = stored();
    // If the stored value were already 77, the order of the steps could not be told from the two
    // readings below.
    ASSERT_NE(before, 77);
    float storedWhileKeeping = 0, storedWhileMirroring = 0;
    int keeps = 0;
    service.WhileKeeping = [&] {
        ++keeps;
        storedWhileKeeping = stored();
    };
    service.WhileMirroring = [&] { storedWhileMirroring = stored(); };
    Click(form.get(), "EditorButton");
    form->MoveRuler(form->ActiveRuler(), t);
    editor.AskValue = [](const QString&, const QString&, QString& answer) {
        answer = QStringLiteral("77");
        return true;
    };
    Click(form.get(), "EinzelwertButton");
    Click(form.get(), "EditOKButton");
    EditApplyService::Register(nullptr);
    EXPECT_FALSE(editor.Active());
    ASSERT_EQ(service.Mirrored.size(), 1u);
    // Only the one edited value is reported, not the whole copied day.
    ASSERT_EQ(service.Mirrored[0].WrittenRows.size(), 1u);
    EXPECT_TRUE(SameTime(service.Mirrored[0].WrittenRows[0].Time, t));
    EXPECT_EQ(service.Mirrored[0].WrittenRows[0].Flags & 0xC000, 0x4000);
    EXPECT_TRUE(service.Mirrored[0].DeletedTimes.empty());
    EXPECT_EQ(keeps, 1);
    // While the changes were being kept the store still held the old value. When they were handed
    // over it already held 77.
    EXPECT_FLOAT_EQ(storedWhileKeeping, before);
    EXPECT_FLOAT_EQ(storedWhileMirroring, 77);
    EXPECT_EQ(service.StationTables, 0); // the range lies before the tables' last days
}

namespace {

// Records the plug-in runs; an import run writes the converted file as a script would.
struct TRecordingPlugins : IGraphPluginService {
    std::vector<std::pair<TPluginKind, TGraphPluginContext>> Runs;
    QStringList Imports;
    void RunPlugin(TPluginKind kind, const QString&, const TGraphPluginContext& context) override
    {
        Runs.emplace_back(kind, context);
    }
    QString RunImportPlugin(const QString&, const QString& file, int, const QString& sensor) override
    {
        Imports << QFileInfo(file).fileName() + QLatin1Char(' ') + sensor;
        // The window imports the file named by ImportPluginOutputFile, so it has to exist when
        // this returns.
        QFile output(ImportPluginOutputFile(file));
        EXPECT_TRUE(output.open(QIODevice::WriteOnly));
        return {};
    }
};

} // namespace

TEST_F(GraphFormTest, PluginsGetTheWindowsCurvesRulersAndChosenTargets)
{
    QTemporaryDir program;
    for (TPluginKind kind : {pkGraph, pkImport, pkExport}) {
        QDir().mkpath(PluginFolder(program.path(), kind));
        // The first character of a name chooses the target: a minus asks for a folder, a plus for
        // a file, and a plain name asks for nothing.
        for (const char* name : {"Run.pas", "-ToFolder.pas", "+Quiet.pas"})
            QFile(PluginFolder(program.path(), kind) + name).open(QIODevice::WriteOnly);
    }
    TRecordingPlugins plugins;
    GraphPluginService::Register(&plugins);
    std::unique_ptr<TGraphForm> form;
    {
        const TProgramDirScope programDir(program.path());
        form = Open("0000001001", "0001", EndDay - 3, EndDay);
    }
    QString error;
    for (const char* sensor : {"0002", "0001"})
        ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", sensor, false, error)));
    form->SetActiveSensor(2);
    // Ruler 0 stands at noon and ruler 1 at ten o'clock of the same day, so the left one is ruler
    // 1.
    form->MoveRuler(0, EndDay - 1 + 12 / 24.0);
    form->MoveRuler(1, EndDay - 1 + 10 / 24.0);

    QStringList asked;
    form->AskExportPluginTarget = [&](TExportPluginTarget target) {
        asked << (target == TExportPluginTarget::Folder ? "folder" : "file");
        // The folder is answered and the file is cancelled, which an empty name stands for.
        return target == TExportPluginTarget::Folder ? QStringLiteral("/out") : QString(); // the file is cancelled
    };
    // Looks only at the menu's own entries, as the same plug-in names occur in several menus.
    auto item = [&](const char* menu, const char* name) {
        QAction* found = nullptr;
        for (QAction* a : form->findChild<QMenu*>(menu)->actions())
            if (a->objectName() == QLatin1String(name))
                found = a;
        EXPECT_TRUE(found && found->isEnabled()) << menu << " " << name;
        return found;
    };
    item("PluginMenuItem", "Run")->trigger();
    item("ExtrasExportMenuItem", "-ToFolder")->trigger();
    item("ExtrasExportMenuItem", "+Quiet")->trigger();
    item("ExtrasExportMenuItem", "Run")->trigger();
    EXPECT_EQ(asked, QStringList({"folder", "file"}));
    // Four items were triggered, but the one whose file was cancelled must not run.
    ASSERT_EQ(plugins.Runs.size(), 3u);

    const auto& [kind, graph] = plugins.Runs[0];
    EXPECT_EQ(kind, pkGraph);
    EXPECT_EQ(graph.Workspace, ExampleWorkspaceNumber);
    ASSERT_EQ(graph.Slots.size(), 3u);
    EXPECT_EQ(graph.Slots[1].Sensor, "0002");
    EXPECT_EQ(graph.Slots[2].Color, StoredFromColor(form->Sensor(3).Settings.Color));
    EXPECT_EQ(graph.ActiveSensor, 2);
    EXPECT_EQ(graph.YMax, form->View().YMax);
    EXPECT_EQ(graph.Start, form->View().StartTime);
    // The left ruler is the earlier one, whichever it is.
    EXPECT_EQ(graph.LeftRuler.Time, form->Ruler(1).Time);
    EXPECT_EQ(graph.LeftRuler.Value, form->Ruler(1).Value);
    EXPECT_EQ(graph.RightRuler.Value, form->Ruler(0).Value);
    EXPECT_EQ(graph.CurrentRuler.Time, form->Ruler(form->ActiveRuler()).Time);
    EXPECT_EQ(graph.Window, form.get());
    // The folder is handed on with a closing slash, so a script can put a file name directly
    // behind it.
    EXPECT_EQ(plugins.Runs[1].second.ExportPath, "/out/");
    EXPECT_TRUE(plugins.Runs[2].second.ExportPath.isEmpty() && plugins.Runs[2].second.ExportFile.isEmpty());

    // A program the run left running hears the window until it closes; one left after the
    // window is gone hears the closing at once.
    TRecordedEvents events, late;
    // The context outlives the trigger. A program started by the plug-in can attach itself later,
    // as long as it likes.
    plugins.Runs[0].second.AttachEvents(&events);
    form->MoveRuler(0, EndDay - 1);
    form.release()->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(events.events, QStringList({"ruler", "closed"}));
    // The window behind this context is gone. The late listener is told so at once instead of
    // waiting for events that never come.
    plugins.Runs[0].second.AttachEvents(&late);
    EXPECT_EQ(late.events, QStringList{"closed"});

    // Import plug-ins need the import right, then convert the chosen file into the first curve.
    QTemporaryDir in;
    const QString chosen = QDir(in.path()).filePath(QStringLiteral("logger.csv"));
    const TImportFileChooser previous = SetImportFileChooser([&](QWidget*) { return chosen; });
    TRecordingImporter importer;
    importer.Allowed = false;
    TService<IGraphFileImportService>::Register(&importer);
    TMessageCapture messages;
    // A second window is needed for the import menu. It is opened under the same program folder,
    // from which the menus are built.
    auto second = [&] {
        const TProgramDirScope programDir(program.path());
        return Open("0000001001", "0001");
    }();
    QAction* importItem = nullptr;
    for (QAction* a : second->findChild<QMenu*>("ExtrasImportMenuItem")->actions())
        if (a->objectName() == QLatin1String("Run"))
            importItem = a;
    ASSERT_TRUE(importItem);
    importItem->trigger();
    // Without the right the chosen file is not even converted. The message is the same one the
    // other imports give.
    EXPECT_EQ(messages.Messages(), QStringList{LangText(629)});
    importer.Allowed = true;
    importItem->trigger();
    SetImportFileChooser(previous);
    TService<IGraphFileImportService>::Register(nullptr);
    GraphPluginService::Register(nullptr);
    EXPECT_EQ(plugins.Imports, QStringList{"logger.csv 0001"});
    // The importer gets the converted file and not the chosen one. The conversion is only a step
    // between, and its file is removed after the import.
    EXPECT_EQ(importer.Files, QStringList{"logger.temp"});
    EXPECT_EQ(importer.Target.StationSensor, "0000001001/0001");
    EXPECT_FALSE(QFile::exists(QDir(in.path()).filePath(QStringLiteral("logger.temp"))));
}

TEST_F(GraphFormTest, APluginsDrawingIsPaintedOverTheGraphUntilTheGraphIsDrawnAnew)
{
    QTemporaryDir program;
    QDir().mkpath(PluginFolder(program.path(), pkGraph));
    QFile(PluginFolder(program.path(), pkGraph) + "Draw.pas").open(QIODevice::WriteOnly);
    TRecordingPlugins plugins;
    GraphPluginService::Register(&plugins);
    std::unique_ptr<TGraphForm> form;
    {
        const TProgramDirScope programDir(program.path());
        form = Open("0000001001", "0001", EndDay - 3, EndDay);
    }
    QAction* run = nullptr;
    for (QAction* a : form->findChild<QMenu*>("PluginMenuItem")->actions())
        if (a->objectName() == QLatin1String("Draw"))
            run = a;
    ASSERT_TRUE(run);
    run->trigger();
    run->trigger();
    GraphPluginService::Register(nullptr);
    ASSERT_EQ(plugins.Runs.size(), 2u);
    // Each run gets a surface of its own on the same window, and both stay usable after the
    // trigger.
    const TGraphPluginSurface first = plugins.Runs[0].second.Surface;
    const TGraphPluginSurface second = plugins.Runs[1].second.Surface;
    ASSERT_TRUE(first && second);

    auto* box = form->findChild<QWidget*>("PaintBox");
    form->resize(900, 700);
    form->show();
    QApplication::processEvents();
    // A plug-in sizes its drawing by this, so it has to be the size of the box now and not that at
    // the time of the run.
    EXPECT_EQ(first.Size(), box->size());
    const QPoint spot(box->width() / 2, box->height() / 2);
    auto pixel = [&] { return box->grab().toImage().pixelColor(spot); };
    // The colour of the untouched graph at the spot, to be found again once the drawing is gone.
    const QColor graph = pixel();
    auto picture = std::make_shared<QPicture>();
    {
        // The painter has its own block, as it must have ended before the picture can be shown.
        QPainter painter(picture.get());
        // A square of 11 pixels with the spot in its middle, so a shift by a few pixels would not
        // fool the check.
        painter.fillRect(QRect(spot - QPoint(5, 5), QSize(11, 11)), Qt::red);
    }
    first.Show(picture);
    EXPECT_EQ(pixel(), QColor(Qt::red));
    form->MoveRuler(0, EndDay - 1); // every repaint shows it again
    EXPECT_EQ(pixel(), QColor(Qt::red));
    second.Show(picture); // another run's page replaces it
    form->SetGraphType(1); // the graph drawn anew wipes it, as it would a drawing on the window
    EXPECT_NE(pixel(), QColor(Qt::red));
    form->SetGraphType(0);
    EXPECT_EQ(pixel(), graph);
}

TEST_F(GraphFormTest, PrintedCurvesTakeThePenWidthAndTheVectorPictureTheRulers)
{
    auto form = Open("0000001001", "0001");
    form->Sensor(1).Settings.Color = QColor(1, 2, 3); // apart from the black axes
    const int saved = ProgramOptions.PenWidth;
    // Prints once with the given option and collects the widths of all lines in the curve's
    // colour. The set drops repeats, so it shows which widths occur at all.
    auto curveWidths = [&](int option) {
        ProgramOptions.PenWidth = option;
        TRecordingCanvas canvas(TTargetKind::Printer, QSize(4000, 5000));
        form->PaintOnPrinter(canvas, canvas.DeviceSize(), 200);
        std::set<int> widths;
        for (const TRecordedLine& line : canvas.Lines)
            if (line.Pen.Color == form->Sensor(1).Settings.Color)
                widths.insert(line.Pen.Width);
        return widths;
    };
    // At the smallest option curve and markers share the width 1, so nothing else may be in the
    // set.
    EXPECT_EQ(curveWidths(1), std::set<int>{1});
    EXPECT_TRUE(curveWidths(3).contains(16)); // the curve; its extreme markers stay thin
    ProgramOptions.PenWidth = saved;

    QTemporaryDir out;
    const QString svgName = QDir(out.path()).filePath(QStringLiteral("Meta.svg"));
    auto svgText = [&] {
        EXPECT_TRUE(form->SaveVectorPicture(svgName));
        QFile svg(svgName);
        EXPECT_TRUE(svg.open(QIODevice::ReadOnly));
        return QString::fromUtf8(svg.readAll());
    };
    // Half a day before the end the ruler has a time that no axis label shows, so finding its text
    // in the file can only come from the ruler.
    form->MoveRuler(1, form->View().EndTime - 0.5);
    const QString rulerTime = RulerTimeText(form->Ruler(1).Time, 0, false, ProgramOptions.Year_MonthOffset);
    EXPECT_TRUE(svgText().contains(rulerTime)) << rulerTime.toStdString();
    form->SetRulersVisible(false);
    EXPECT_FALSE(svgText().contains(rulerTime));
}

TEST_F(GraphFormTest, ANamedMultigraphShowsItsNameAboveTheCurves)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->SetMultiGraphName(QStringLiteral("Pegel und Temperatur"));
    TRecordingCanvas canvas(TTargetKind::Printer, QSize(4000, 5000));
    form->PaintOnPrinter(canvas, canvas.DeviceSize(), 200);
    EXPECT_EQ(canvas.TextsOf(QStringLiteral("Pegel und Temperatur")).size(), size_t(1));
}

// The multigraph's name box stops typing at the width of the stored name, so a name is never cut
// on saving: what goes beyond it is not taken, exactly the width is kept whole.
TEST_F(GraphFormTest, TheMultigraphNameBoxStopsAtTheStoredNamesWidth)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    // Once a name of exactly the allowed width and once one letter more. Both must end as the same
    // name, whole in the first case and stopped at the limit in the second.
    for (const int length : {MultiGraphNameWidth, MultiGraphNameWidth + 1}) {
        QTimer::singleShot(0, [length] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            auto* edit = box->findChild<QLineEdit*>("InputEdit");
            if (!edit)
                return box->reject();
            edit->clear();
            // Text inserted this way is held to the field's greatest length just as typed text is.
            edit->insert(QString(length, 'n'));
            box->accept();
        });
        MenuItem(form.get(), "MultiNameMenuItem")->trigger();
        EXPECT_EQ(form->MultiGraphName(), QString(MultiGraphNameWidth, 'n')) << length;
    }
}

TEST_F(GraphFormTest, NamedMultigraphIsSavedAndReopensAsShown)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    auto* menu = form->findChild<QMenu*>("MultiGraphMenu");
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->menuAction()->isVisible()); // a single graph is no multigraph
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->SetActiveSensor(2);
    // The shift of one hour is set directly. It has to come back from the stored row with the
    // other settings of the curve.
    form->Sensor(2).Settings.TimeOffset = 1.0 / 24;
    EXPECT_TRUE(menu->menuAction()->isVisible());
    emit menu->aboutToShow();
    // A multigraph without a name cannot be stored, so the item opens only after the naming below.
    EXPECT_FALSE(MenuItem(form.get(), "MultiConfigSaveMenuItem")->isEnabled());
    QStringList offered;
    form->AskMultiGraphName = [&](QString& name) {
        offered << name;
        // Blanks around the name are cut off before it is used, otherwise the row could not be
        // found under the visible name.
        name = QStringLiteral(" Pegel und Temperatur ");
        return true;
    };
    MenuItem(form.get(), "MultiNameMenuItem")->trigger();
    EXPECT_EQ(form->MultiGraphName(), "Pegel und Temperatur");
    emit menu->aboutToShow();
    ASSERT_TRUE(MenuItem(form.get(), "MultiConfigSaveMenuItem")->isEnabled());
    MenuItem(form.get(), "MultiConfigSaveMenuItem")->trigger();
    EXPECT_TRUE(form->MultiGraphSaved());

    TMultiGraphRow row;
    // The name is looked up in small letters here, though it was stored with capitals.
    ASSERT_TRUE(ReadMultiGraphRow(WorkspaceFolder(ExampleWorkspaceNumber), ExampleWorkspaceNumber,
                                  "pegel und temperatur", row));
    EXPECT_EQ(row.Count, 2);
    EXPECT_EQ(row.Active, 2);
    EXPECT_NEAR(row.Start, form->View().StartTime, 1e-6);
    ASSERT_EQ(row.Curves.size(), 2);
    EXPECT_EQ(row.Curves[1].Sensor, "0002");
    EXPECT_EQ(row.Curves[1].Color, StoredFromColor(form->Sensor(2).Settings.Color));
    EXPECT_NEAR(row.Curves[1].TimeShift, 1.0 / 24, 1e-6);
    EXPECT_NEAR(row.Curves[1].YMax, form->View().YMax, 1e-3);

    TGraphWindowService service;
    ASSERT_TRUE(service.OpenMultiGraph(ExampleWorkspaceNumber, "Pegel und Temperatur"));
    const TGraphForm& reopened = *service.Windows().front();
    EXPECT_EQ(reopened.SensorCount(), 2);
    EXPECT_EQ(reopened.ActiveSensor(), 2);
    EXPECT_EQ(reopened.Sensor(2).Settings.Color, form->Sensor(2).Settings.Color);
    EXPECT_TRUE(reopened.MultiGraphSaved());
    service.CloseAllGraphWindows();
    // The name was asked for once, with an empty proposal, as the graph had none before. Saving
    // must not ask again.
    EXPECT_EQ(offered, QStringList{QString()});
}

TEST_F(GraphFormTest, DayOverviewCrossesTheNavigationBarUntilTheRangeMoves)
{
    auto form = Open("0000001001", "0001");
    auto* bar = form->findChild<TGraphNavBar*>("NavBar");
    ASSERT_TRUE(bar);
    MenuItem(form.get(), "TagesinfoMenuItem")->trigger();
    const TSensorData& data = form->Sensor(1).Series();
    // The series may begin or end within a day, so the number of marks can differ by one from the
    // rounded length.
    const auto days = size_t(std::ceil(data.LastTime - data.FirstTime));
    EXPECT_GE(bar->DayOverviewMarks().size(), days - 1);
    EXPECT_LE(bar->DayOverviewMarks().size(), days);
    // At least one day must have a height strictly between bottom and top. Marks that all sat on
    // an edge would draw no curve over the bar.
    EXPECT_TRUE(std::any_of(bar->DayOverviewMarks().begin(), bar->DayOverviewMarks().end(),
                            [](const TDayMark& m) { return !m.NoBlock && m.Level > 0 && m.Level < 1; }));
    // Grabs the bar anew at each call, so the count before and after the step shows what is really
    // drawn.
    auto redPixels = [&] {
        const QImage image = bar->grab().toImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) == QColor(Qt::red) ? 1 : 0;
        return n;
    };
    EXPECT_GT(redPixels(), 10);
    form->PreviousPeriod();
    // The marks belong to the period for which they were asked. A step to another one clears them.
    EXPECT_TRUE(bar->DayOverviewMarks().empty());
    EXPECT_EQ(redPixels(), 0);
}

TEST_F(GraphFormTest, TreeButtonLendsTheMainWindowsTreeAndClosingGivesItBack)
{
    // The main window is declared first and so outlives both graph windows, which give the tree
    // back to it.
    QWidget mainWindow;
    auto* splitter = new QSplitter(&mainWindow);
    auto* tree = new QWidget(splitter);
    // The graph window finds the panel by this name, wherever it stands at the moment.
    tree->setObjectName(QStringLiteral("StationTreePanel"));
    new QWidget(splitter); // the map beside it
    QPointer<TGraphForm> first = Open("0000001001", "0001").release();
    auto second = Open("0000001001", "0002");
    auto treeButton = [](QWidget* form) { return form->findChild<QPushButton*>("TreeButton"); };

    // Borrowing moves the widget itself and makes no copy, so it can be in one window only.
    treeButton(first)->click();
    EXPECT_EQ(tree->window(), first.data());
    treeButton(second.get())->click(); // from one graph window to the next
    EXPECT_EQ(tree->window(), second.get());
    treeButton(second.get())->click();
    EXPECT_EQ(tree->parentWidget(), splitter);
    // It has to come back to its old place, left of the map, and not to the end of the splitter.
    EXPECT_EQ(splitter->indexOf(tree), 0);

    // Borrowed again, and this time the window closes with it. A child is destroyed with its
    // parent, so the tree has to be handed back before that.
    treeButton(first)->click();
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(splitter->indexOf(tree), 0); // not destroyed with the window
    treeButton(second.get())->click();
    // Destroyed without being closed first. The tree must be given back on this way out too.
    second.reset();
    EXPECT_EQ(splitter->indexOf(tree), 0);
}

TEST_F(GraphFormTest, EnteringTheEditorShowsTheRulersWithinTheEditRange)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    // Edit operations work between the rulers, so entering the editor has to bring them back even
    // if the user had hidden them.
    form->SetRulersVisible(false);
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(form->Editor().Active());
    EXPECT_TRUE(form->RulersVisible());
    for (int r = 0; r < 2; ++r) {
        // The comparisons allow for the rounding of stored times, so a ruler on the very edge
        // counts as inside.
        EXPECT_FALSE(TimeBefore(form->RulerTime(r), EndDay - 3));
        EXPECT_FALSE(TimeAfter(form->RulerTime(r), EndDay - 2));
    }
    Click(form.get(), "EditCancelButton");
}

TEST_F(GraphFormTest, EditorRoundTripsKeepTheWindowsWidth)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    const int width = form->width();
    // Three trips, because a small growth at each of them could pass unnoticed in a single one.
    for (int trip = 0; trip < 3; ++trip) {
        Click(form.get(), "EditorButton");
        ASSERT_TRUE(form->Editor().Active());
        Click(form.get(), "EditCancelButton");
        QApplication::processEvents();
        EXPECT_EQ(form->width(), width) << "trip " << trip;
    }
    // A width the user chose while editing is kept.
    Click(form.get(), "EditorButton");
    // The user drags the window wider by 40 pixels while the editor is open. Leaving must not put
    // back the width from before.
    form->resize(form->width() + 40, form->height());
    const int chosen = form->width();
    Click(form.get(), "EditCancelButton");
    EXPECT_EQ(form->width(), chosen);
}

// The editor opened in a window of the default width widens the window within the free screen,
// from 1280x700 up, so that each of its buttons shows its whole caption; leaving it goes back.
TEST_F(GraphFormTest, EditorButtonsShowTheirWholeCaptionsInADefaultWindowFrom1280x700Up)
{
    for (const QRect screen : {QRect(0, 0, 1280, 700), QRect(0, 0, 1600, 1000)}) {
        auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
        // Takes the place of the real screen, so the test does not depend on the machine it runs
        // on.
        form->FreeScreenArea = [screen] { return screen; };
        // The window reaches from 190 to 1090. On the narrow screen that leaves 190 pixels at each
        // side, so it can grow only so far before it has to move.
        form->setGeometry(190, 0, 900, 700);
        Click(form.get(), "EditorButton");
        ASSERT_TRUE(form->Editor().Active());
        // Lays the buttons out at once, as their widths would otherwise be set only by a later
        // event.
        form->layout()->activate();
        EXPECT_TRUE(screen.contains(form->geometry())) << screen.width();
        // The size hint is what a button needs for its whole caption in the current style and
        // font. Hidden buttons are passed over, as they have no laid out width.
        for (const QPushButton* button : form->Editor().findChildren<QPushButton*>())
            if (button->isVisibleTo(form.get())) {
                EXPECT_GE(button->width(), button->sizeHint().width())
                    << button->objectName().toStdString() << " on " << screen.width();
            }
        Click(form.get(), "EditCancelButton");
        // Place and size both go back, also when the window had been moved to make room.
        EXPECT_EQ(form->geometry(), QRect(190, 0, 900, 700)) << screen.width();
    }
}

// The Import submenu: the German formats only in German, the other items in the interface's
// language, and nothing to import into while several curves or a status sensor are shown.
TEST_F(GraphFormTest, ImportMenuFollowsTheLanguageAndTheShownSensors)
{
    const int language = LanguageOffset();
    TRecordingImporter importer;
    TService<IGraphFileImportService>::Register(&importer);
    auto form = Open("0000001001", "0001");
    QMenu* extras = form->findChild<QMenu*>("Extras");
    ASSERT_TRUE(extras);
    QAction* import = form->findChild<QMenu*>("ExtrasImportMenuItem")->menuAction();
    const auto text = [&](const char* name) { return MenuItem(form.get(), name)->text().remove(QLatin1Char('&')); };
    // French comes last, so the caption checked after the loop is the French one.
    for (const int offset : {0, int(EnglishOffset), int(FrenchOffset)}) {
        SetLanguageOffset(offset);
        RetranslateOpenForms();
        emit extras->aboutToShow();
        const bool german = offset == 0;
        // These two formats are used by German agencies only and vanish in the other languages,
        // while the menu itself stays enabled.
        EXPECT_EQ(MenuItem(form.get(), "ImportUVF1MenuItem")->isVisible(), german) << offset;
        EXPECT_EQ(MenuItem(form.get(), "GW1KlartextImportMenuItem")->isVisible(), german) << offset;
        EXPECT_TRUE(import->isEnabled()) << offset;
        EXPECT_EQ(text("ImportTextdateiMenuItem"), german ? "Textdatei" : LangText(9858)) << offset;
        EXPECT_EQ(text("DeltairLevel"), LangText(5163)) << offset;
        EXPECT_EQ(text("DeltairTemperatur"), LangText(9861)) << offset;
        EXPECT_EQ(text("ExportTextdateiMenuItem"), LangText(9858)) << offset;
        EXPECT_EQ(text("ExportZUVRohdatenMenuItem"), LangText(9859)) << offset;
        EXPECT_EQ(text("ExportTideDateiBOG"), LangText(9860)) << offset;
    }
    EXPECT_EQ(text("ExportTideDateiBOG"), "Fichier BOG (programme de marée)");

    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    emit extras->aboutToShow();
    // An import needs one clear target. With two curves shown the whole submenu is locked.
    EXPECT_FALSE(import->isEnabled());
    TService<IGraphFileImportService>::Register(nullptr);
    SetLanguageOffset(language);
}

TEST_F(GraphFormTest, AStatusSensorOffersNeitherTheEditorNorOriginalDataNorValueTypes)
{
    // The same sensor is opened once as an ordinary and once as a status sensor, so each
    // difference comes from the usage type alone.
    for (const int usage : {0, 1}) {
        SCOPED_TRACE(usage);
        QString error;
        auto g = OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0001", false, error);
        ASSERT_TRUE(g) << error.toStdString();
        // The type is set on the opened sensor before the window is made, since the window settles
        // its controls while it is built. The stored parameters stay as they are.
        g->Params.UsageType = usage;
        TGraphForm form(std::move(g), 0, 0);
        form.show();
        const bool status = usage == 1;
        EXPECT_EQ(form.findChild<QPushButton*>("EditorButton")->isEnabled(), !status);
        EXPECT_EQ(form.findChild<QMenu*>("UrdatenMenu")->menuAction()->isVisible(), !status);
        EXPECT_EQ(form.findChild<QRadioButton*>("ValueGroupItem1")->isEnabled(), !status);
        EXPECT_EQ(form.findChild<QComboBox*>("GraphTypeComboBox")->isEnabled(), !status);
    }
}

TEST_F(GraphFormTest, ReopenedMultigraphKeepsTheFirstCurvesColourRangeAndRightAxis)
{
    // The curve keeps its own range of 0 to 300, while the row below is written with 125 to 255.
    // The test shows which of the two wins for the first curve.
    TMultiGraphCurve first{"0000001001", "0001"};
    first.Color = StoredFromColor(Qt::red);
    first.YMin = 0;
    first.YMax = 300;
    TMultiGraphCurve second{"0000001001", "0002"};
    second.Color = StoredFromColor(Qt::blue);
    second.YMin = 5;
    second.YMax = 25;
    const QString folder = WorkspaceFolder(ExampleWorkspaceNumber);
    // The row's own range is the first curve's axis as it was last shown.
    ASSERT_TRUE(WriteMultiGraphConfig(folder, "Red first", {first, second}, ExampleWorkspaceNumber, 255, 125, EndDay,
                                      EndDay - 3, 2, 1, 2));
    TGraphWindowService service;
    ASSERT_TRUE(service.OpenMultiGraph(ExampleWorkspaceNumber, "Red first"));
    TGraphForm& reopened = *service.Windows().front();
    EXPECT_EQ(reopened.Sensor(1).Settings.Color, QColor(Qt::red));
    EXPECT_EQ(reopened.Sensor(2).Settings.Color, QColor(Qt::blue));
    // The row's range is taken for the first curve, not the 0 to 300 kept with the curve itself.
    EXPECT_EQ(reopened.View().YMin, 125);
    EXPECT_EQ(reopened.View().YMax, 255);
    // The slider counts from 0 and the curves from 1, so the second curve's axis is the position
    // 1.
    EXPECT_EQ(reopened.findChild<QSlider*>("Y2AxisTrackBar")->value(), 1); // the second curve's axis
    // Taking over the stored colours and ranges is no change, so the window must not think it has
    // something to save.
    EXPECT_TRUE(reopened.MultiGraphSaved());

    // Saved again, the configuration is what it was.
    reopened.SaveMultiGraph();
    TMultiGraphRow row;
    // The colour, the right axis and the range come back unchanged from a full round of reading
    // and writing.
    ASSERT_TRUE(ReadMultiGraphRow(folder, ExampleWorkspaceNumber, "red first", row));
    ASSERT_EQ(row.Curves.size(), 2);
    EXPECT_EQ(row.Curves[0].Color, StoredFromColor(Qt::red));
    EXPECT_EQ(row.RightAxis, 2);
    EXPECT_EQ(row.YMin, 125);
    EXPECT_EQ(row.YMax, 255);
    service.CloseAllGraphWindows();
}

TEST_F(GraphFormTest, ZoomAndScalingOfTheActiveCurveSurviveATabClick)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->SetActiveSensor(1);
    form->grab();
    auto* box = form->findChild<QWidget*>("PaintBox");
    auto* tabs = form->findChild<QTabBar*>("MultiGraphPageControl");
    auto* minEdit = form->findChild<QLineEdit*>("MultiYMinEdit");
    // Leaving a curve stores its range, and coming back shows it again. A range kept only in the
    // view would be lost on the way.
    const auto tabThereAndBack = [&] {
        tabs->setCurrentIndex(1);
        tabs->setCurrentIndex(0);
    };

    // A zoom rectangle over the middle of the plot.
    const QRect plot = form->PlotRect();
    // The rectangle goes from a quarter of the plot to five eighths in both directions, so it cuts
    // off something at every side.
    SendMouse(box, QEvent::MouseButtonPress, plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4));
    SendMouse(box, QEvent::MouseMove, plot.center() + QPoint(plot.width() / 8, plot.height() / 8));
    SendMouse(box, QEvent::MouseButtonRelease, plot.center() + QPoint(plot.width() / 8, plot.height() / 8),
              Qt::NoButton);
    const TGraphView zoomed = form->View();
    ASSERT_TRUE(form->IsZoomed());
    // The panel's field must show the new limit at once. A stale text would be read back when the
    // tab is left and undo the zoom.
    EXPECT_EQ(minEdit->text(), FormatFloatPattern(zoomed.YMin, QStringLiteral("0.###")));
    tabThereAndBack();
    EXPECT_EQ(form->ActiveSensor(), 1);
    EXPECT_EQ(form->View().YMin, zoomed.YMin);
    EXPECT_EQ(form->View().YMax, zoomed.YMax);

    SendKey(box, Qt::Key_A, Qt::ControlModifier);
    const TGraphView scaled = form->View();
    // The scaling has to give another range than the zoom, or the second round would prove nothing
    // new.
    EXPECT_NE(scaled.YMax, zoomed.YMax);
    tabThereAndBack();
    EXPECT_EQ(form->View().YMin, scaled.YMin);
    EXPECT_EQ(form->View().YMax, scaled.YMax);
}

TEST_F(GraphFormTest, DraggedZoomRectangleShowsItsTimesValuesAndSpanUnderTheTimeAxis)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    form->SetRulersVisible(false); // the line under the time axis is empty
    auto* box = form->findChild<QWidget*>("PaintBox");
    const QRect plot = form->PlotRect();
    // The band of the ruler texts: logical y -1400 down to -1800, below the time axis labels.
    const auto deviceY = [&](int logicalY) { return plot.top() - (logicalY - 6000) * plot.height() / 6000; };
    const QRect band(QPoint(plot.left(), deviceY(-1400)), QPoint(plot.right(), deviceY(-1800)));
    // Counts on a fresh picture of the box each time, as the texts are drawn anew with every move
    // of the mouse.
    const auto darkInBand = [&] { return BlackPixels(box->grab().toImage().copy(band)); };
    // With the rulers hidden the band is white, so every dark pixel later on belongs to the
    // rectangle's texts.
    EXPECT_EQ(darkInBand(), 0);
    SendMouse(box, QEvent::MouseButtonPress, plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4));
    SendMouse(box, QEvent::MouseMove, plot.center());
    const int texts = darkInBand();
    EXPECT_GT(texts, 0);
    // The texts follow the corner.
    SendMouse(box, QEvent::MouseMove, plot.center() + QPoint(plot.width() / 5, 0));
    EXPECT_NE(darkInBand(), texts);
    SendMouse(box, QEvent::MouseButtonRelease, plot.center(), Qt::NoButton);
    // Once the rectangle is finished its texts go with it.
    EXPECT_EQ(darkInBand(), 0);
}

namespace {

// Switches to English and back to German; after each switch the shown texts are those of the ids.
void ExpectTextsFollowEachSwitch(const std::function<QStringList()>& shownTexts, const QList<int>& ids)
{
    // The second round returns to the offset 0, so the window is left in German after this helper.
    for (const int offset : {int(EnglishOffset), 0}) {
        SetLanguageOffset(offset);
        RetranslateOpenForms();
        QStringList expected;
        for (const int id : ids)
            expected << LangText(id);
        EXPECT_EQ(shownTexts(), expected) << offset;
    }
}

} // namespace

TEST_F(GraphFormTest, F3ReachesTheSmoothingDialogTheTreeButtonTheEditorsArrowsAndTheDaysOfTheOffset)
{
    const int language = LanguageOffset();
    SetLanguageOffset(0);
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    form->SetMovingAverage(true);
    auto* dialog = form->findChild<QWidget*>("AvgDlg");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), LangText(556));
    // The order of these texts has to be that of the ids below, since the two lists are compared
    // place by place.
    const auto shownTexts = [&] {
        const QComboBox* filters = dialog->findChild<QComboBox*>("FilterTypeCombo");
        return QStringList{dialog->windowTitle(),
                           dialog->findChild<QLabel*>("avgLabel")->text(),
                           dialog->findChild<QLabel*>("FilterTypeLabel")->text(),
                           filters->itemText(0),
                           filters->itemText(1),
                           dialog->findChild<QCheckBox*>("avg_only_CheckBox")->text(),
                           form->findChild<QPushButton*>("TreeButton")->text(),
                           form->findChild<QWidget*>("UpperLimitImage")->toolTip(),
                           form->findChild<QWidget*>("LowerLimitImage")->toolTip(),
                           form->findChild<QSpinBox*>("Multi_Day_Edit")->suffix().trimmed()};
    };
    // The suffix of the day field is trimmed above, because the unit carries a leading blank that
    // the stored text does not have.
    const QList<int> ids = {556, 554, 40, 558, 559, 555, 9878, 9667, 9668, 91};
    ExpectTextsFollowEachSwitch(shownTexts, ids);
    EXPECT_EQ(form->findChild<QPushButton*>("TreeButton")->text(), "Baum");
    SetLanguageOffset(language);
}

// A multigraph shows no information entries and no original data: their menus go, the overlay
// goes off.
TEST_F(GraphFormTest, ASecondCurveHidesTheInfoAndOriginalDataMenusAndSwitchesTheOverlayOff)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    auto* info = form->findChild<QMenu*>("InfoDatenMenu");
    auto* original = form->findChild<QMenu*>("UrdatenMenu");
    ASSERT_TRUE(info && original);
    EXPECT_TRUE(info->menuAction()->isVisible());
    EXPECT_TRUE(original->menuAction()->isVisible());
    auto* overlay = form->findChild<QAction*>("UrDatenAnzeigenMenuItem");
    // The items of this menu are settled when it is about to show, so the signal comes before
    // every look at them.
    emit original->aboutToShow();
    ASSERT_TRUE(overlay->isEnabled());
    // The overlay is switched on while the curve is alone, so that adding the second one has
    // something to switch off.
    overlay->trigger();
    emit original->aboutToShow();
    ASSERT_TRUE(overlay->isChecked());

    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    EXPECT_FALSE(info->menuAction()->isVisible());
    EXPECT_FALSE(original->menuAction()->isVisible());
    emit original->aboutToShow();
    EXPECT_FALSE(overlay->isChecked());
}

// The smoothing dialog widens for the longest filter name of each language.
TEST_F(GraphFormTest, SmoothingDialogShowsItsFilterNamesWholeInEveryLanguage)
{
    const int language = LanguageOffset();
    SetLanguageOffset(GermanOffset);
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    form->SetMovingAverage(true);
    auto* dialog = form->findChild<QWidget*>("AvgDlg");
    ASSERT_TRUE(dialog);
    auto* filters = dialog->findChild<QComboBox*>("FilterTypeCombo");
    for (int offset : {GermanOffset, FrenchOffset, EnglishOffset, SpanishOffset}) {
        SetLanguageOffset(offset);
        RetranslateOpenForms();
        QCoreApplication::processEvents();
        QStyleOptionComboBox option;
        // Size, font and state are taken from the box, so the style reckons the text field as it
        // would be drawn. The field is narrower than the box by the frame and the arrow.
        option.initFrom(filters);
        const QRect field = filters->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                             QStyle::SC_ComboBoxEditField, filters);
        // Every entry has to fit, not only the one chosen now.
        for (int i = 0; i < filters->count(); ++i)
            EXPECT_GE(field.width(), filters->fontMetrics().horizontalAdvance(filters->itemText(i)))
                << filters->itemText(i).toStdString();
    }
    SetLanguageOffset(language);
}

TEST_F(GraphFormTest, F3ReachesTheGapSearchWindowAndItsDays)
{
    const int language = LanguageOffset();
    SetLanguageOffset(0);
    auto form = Open("0000001001", "0001");
    MenuItem(form.get(), "SearchGapsMenuItem")->trigger();
    auto* search = form->findChild<TSearchGapForm*>("SearchGapForm");
    ASSERT_TRUE(search);
    // One text for each translated control, in the order of the ids below.
    const auto shownTexts = [&] {
        return QStringList{search->windowTitle(),
                           search->findChild<QLabel*>("Label1")->text(),
                           search->findChild<QLabel*>("Label2")->text(),
                           search->findChild<QLabel*>("Label3")->text(),
                           search->findChild<QCheckBox*>("SearchMissingDaysCheckBox")->text(),
                           search->findChild<QPushButton*>("SearchButton")->text(),
                           search->findChild<QSpinBox*>("DaysEdit")->suffix().trimmed()};
    };
    const QList<int> ids = {833, 51, 52, 834, 835, 832, 91};
    ExpectTextsFollowEachSwitch(shownTexts, ids);
    // The unit is set off from the number by a blank, which the trimmed comparison above does not
    // see.
    EXPECT_EQ(search->findChild<QSpinBox*>("DaysEdit")->suffix(), " Tage");
    SetLanguageOffset(language);
}

namespace {

// Answers the program's date dialog once it is open (answer null: Cancel); how often it opened.
class TDateDialogAnswer {
public:
    explicit TDateDialogAnswer(std::function<void(TDateTimeDialog&)> answer) : answer(std::move(answer))
    {
        // The program reaches its date dialog through this global pointer. It is set while this
        // object lives and taken back by the destructor.
        DateTimeDialog = &dialog;
        // The dialog is opened from inside a click that does not return before it is closed. The
        // timer keeps running in the dialog's own event loop and answers it from there.
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] {
            // Until the dialog is the active modal window there is nothing to answer, and the
            // timer simply tries again.
            if (QApplication::activeModalWidget() != &dialog)
                return;
            ++Opened;
            Caption = dialog.windowTitle();
            // Read before the answer, as the place on the screen is of interest only while the
            // dialog is open.
            Geometry = dialog.frameGeometry();
            // The constructor's argument has the same name and was moved from. Only the member
            // still holds the function.
            if (this->answer) {
                this->answer(dialog);
                dialog.OKButton->click();
            } else {
                dialog.reject();
            }
        });
        timer.start(10);
    }
    ~TDateDialogAnswer() { DateTimeDialog = nullptr; }
    int Opened = 0;
    QString Caption;
    QRect Geometry;

private:
    TDateTimeDialog dialog;
    std::function<void(TDateTimeDialog&)> answer;
    QTimer timer;
};

// Date and time have their own fields, so the whole days and the fraction of the number are set
// apart.
void SetDialogTime(TDateTimeDialog& dialog, double t)
{
    dialog.DatePicker->setDate(DateOfDayNumber(t));
    dialog.TimePicker->setTime(TimeOfDayFraction(t));
}

} // namespace

// A click under the start of the time axis types the range's start; on the free range page one
// under its end types the end. A start not before the end changes nothing.
TEST_F(GraphFormTest, ClickUnderAnEndOfTheTimeAxisTypesThatEndOfTheRange)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    TRecordedEvents events;
    form->AttachScriptEvents(&events);
    QWidget* box = form->findChild<QWidget*>("PaintBox");
    // A logical y of -500 lies just under the time axis, and x runs from 0 at the start of the
    // period to 6000 at its end.
    auto clickUnder = [&](int x) { SendMouse(box, QEvent::MouseButtonPress, form->Mapping().ToDevice({x, -500})); };

    {
        // Five days before the end plus a quarter of a day, which the time field then has to show
        // as 06:00.
        TDateDialogAnswer answer([](TDateTimeDialog& d) { SetDialogTime(d, EndDay - 5 + 0.25); });
        clickUnder(100);
        EXPECT_EQ(answer.Opened, 1);
        EXPECT_EQ(answer.Caption, LangText(51));
    }
    EXPECT_DOUBLE_EQ(form->View().StartTime, EndDay - 5 + 0.25);
    EXPECT_DOUBLE_EQ(form->View().EndTime, EndDay);
    EXPECT_EQ(form->findChild<QTimeEdit*>("StartTimeBox")->time(), QTime(6, 0));
    EXPECT_TRUE(events.events.contains("range"));

    {
        TDateDialogAnswer answer([](TDateTimeDialog& d) { SetDialogTime(d, EndDay - 1); });
        // The place is reckoned before the click, because the new period changes the window
        // afterwards.
        const QPoint at = form->Mapping().ToDevice({6000, -500});
        clickUnder(6000);
        EXPECT_EQ(answer.Caption, LangText(52));
        EXPECT_NEAR(answer.Geometry.right() + 1, box->mapToGlobal(at).x(), 8); // left of the click
    }
    EXPECT_DOUBLE_EQ(form->View().EndTime, EndDay - 1);

    {
        // The typed start lies after the end of the period. The dialog is closed as usual, but the
        // range stays.
        TDateDialogAnswer answer([](TDateTimeDialog& d) { SetDialogTime(d, EndDay + 2); });
        clickUnder(0);
        EXPECT_EQ(answer.Opened, 1);
    }
    EXPECT_DOUBLE_EQ(form->View().StartTime, EndDay - 5 + 0.25); // not before the end: unchanged

    form->findChild<QTabBar*>("PageControl1")->setCurrentIndex(ppDay);
    {
        // No answer is given here: if the dialog did open it would be cancelled and counted.
        TDateDialogAnswer answer(nullptr);
        clickUnder(6000); // the day page has no end of its own
        clickUnder(3000);
        EXPECT_EQ(answer.Opened, 0);
    }
    form->DetachScriptEvents(&events);
}

TEST_F(GraphFormTest, GapSearchWindowOpensCentredOnTheScreen)
{
    auto form = Open("0000001001", "0001");
    // The graph window is put in a corner, so that a search window centred on it could not pass
    // for one centred on the screen.
    form->move(0, 0);
    MenuItem(form.get(), "SearchGapsMenuItem")->trigger();
    auto* search = form->findChild<TSearchGapForm*>("SearchGapForm");
    ASSERT_TRUE(search);
    // The middle of the free area is meant, without panels of the desktop. Two pixels are left for
    // rounding.
    const QPoint centre = search->screen()->availableGeometry().center();
    EXPECT_NEAR(search->geometry().center().x(), centre.x(), 2);
    EXPECT_NEAR(search->geometry().center().y(), centre.y(), 2);
    search->close();
}

// Notes and the information entries' notes are part of the printed page.
TEST_F(GraphFormTest, PrintedPageCarriesTheNotesAndTheEntriesNotes)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    TFakeInfoService service;
    TService<IGraphInfoService>::Register(&service);
    // The entry's time lies inside the shown three days and its note is a short text that can be
    // found on the page.
    service.Entries = {{EndDay - 1.5, 0, 12.5f, "Gauge read by Miller"}};
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    form->Notes().push_back({{"Weir cleaned", "second line"}, {1000, 5000}});
    form->findChild<QAction*>("SSInfoShowMenuItem")->trigger();

    QTemporaryDir out;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(out.path()).filePath("graph.pdf"));
    form->PrintGraph(printer);
    // The dash makes the tool write the text to its output instead of a file.
    QProcess process;
    process.start(pdftotext, {printer.outputFileName(), "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    // Line breaks and runs of blanks depend on the placing of the texts, so they are folded into
    // single blanks before the search.
    const QString page = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    EXPECT_TRUE(page.contains("Weir cleaned")) << page.toStdString();
    EXPECT_TRUE(page.contains("second line"));
    EXPECT_TRUE(page.contains("Miller"));
    TService<IGraphInfoService>::Register(nullptr);
}

// The entries stand on the graph as pictures of their kinds, with time, value and note as their
// hint; a double click opens an entry's editor, and what the editor saves is shown at once.
TEST_F(GraphFormTest, InformationEntriesAreMarkedByKindAndOpenTheirEditor)
{
    TFakeInfoService service;
    TService<IGraphInfoService>::Register(&service);
    const double read = EndDay - 1.5;
    const double photo = EndDay - 1;
    // Two kinds of entry, one with a value and one with the mark for none, since both the picture
    // and the place depend on that.
    service.Entries = {{read, 0, 12.5f, "gauge read"}, {photo, 2, -9999999.0f, "photo"}};
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    form->findChild<QAction*>("SSInfoShowMenuItem")->trigger();
    // Markers are replaced when the entries are loaded, and the old ones are only marked for
    // deletion. They have to be gone before the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QList<QLabel*> markers = form->findChildren<QLabel*>("InfoMarker");
    ASSERT_EQ(markers.size(), 2);
    QLabel* text = markers[0];
    QLabel* image = markers[1];
    EXPECT_TRUE(text->isVisible());
    // The entry lies at noon, so the hint names the time as well, then the value with one decimal
    // and the note on a line of its own.
    EXPECT_EQ(text->toolTip(), DisplayDateText(read) + " 12:00:00\n[" + FormatFloatPattern(12.5, "0.0") + "] \ngauge read");
    EXPECT_EQ(image->toolTip(), DisplayDateText(photo) + "\nphoto"); // midnight: the date alone
    EXPECT_NE(text->pixmap().toImage(), image->pixmap().toImage());
    // Centred on its value; without a value hanging from the top of the plot.
    const QPoint value = form->Mapping().ToDevice({form->View().TimeToX(read), form->View().ValueToY(12.5)});
    EXPECT_NEAR(text->geometry().center().x(), value.x(), 1);
    EXPECT_NEAR(text->geometry().center().y(), value.y(), 1);
    // Without a value there is no height to stand at, so the marker starts at the upper edge of
    // the plot.
    EXPECT_EQ(image->y(), form->PlotRect().top());

    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(4, 4), text->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(text, &twice);
    ASSERT_EQ(service.Edited, std::vector<double>{read});

    service.Entries.push_back({EndDay - 0.5, 1, 3.0f, "sound"}); // what the editor saved
    // The editor's callback makes the window load its entries again, and the new one has to appear
    // beside the other two.
    service.Changed();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form->findChildren<QLabel*>("InfoMarker").size(), 3);
    TService<IGraphInfoService>::Register(nullptr);
}

// Typing a value at any time, and deleting single values, belong to aperiodic series only: in a
// periodic one they would leave the grid. Copying needs the rulers apart.
TEST_F(GraphFormTest, EditorPopupOffersManualInputAndDeletionForAperiodicSeriesOnlyAndCopyForARange)
{
    for (const int aperiodic : {0, 1}) {
        QString error;
        auto sensor = OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0001", false, error);
        ASSERT_TRUE(sensor) << error.toStdString();
        // Changed on the opened sensor only, before the window is built. The same stored series so
        // serves for both rounds.
        sensor->Params.Aperiodic = aperiodic;
        TGraphForm form(std::move(sensor), EndDay - 3, EndDay - 2);
        form.resize(800, 600);
        form.show();
        Click(&form, "EditorButton");
        ASSERT_TRUE(form.Editor().Active());
        for (const char* item : {"ManuelleEingabeMenuItem", "DeleteEWMenuItem", "DeleteBereichMenuItem"})
            EXPECT_EQ(PopupItemEnabled(form, item), aperiodic == 1) << item << " aperiodic " << aperiodic;
        // Filtering changes values at the times they already have, so it is offered for both kinds
        // of series.
        EXPECT_TRUE(PopupItemEnabled(form, "FilterMenuItem"));
        // Rulers on one time mark no range to copy.
        form.MoveRuler(0, EndDay - 3 + 0.5);
        form.MoveRuler(1, EndDay - 3 + 0.5);
        EXPECT_FALSE(PopupItemEnabled(form, "CopyMenuItem"));
        // With one ruler moved six hours away there is a range again, and the item comes back.
        form.MoveRuler(0, EndDay - 3 + 0.25);
        EXPECT_TRUE(PopupItemEnabled(form, "CopyMenuItem"));
        form.Editor().Cancel();
    }
}

// While editing, the value and source groups stay hidden behind the editor's box, also when a
// curve tool starts or another period page is chosen, so the window does not grow past its size;
// while the tool runs the popup offers no zoom, which would move the view under its points.
TEST_F(GraphFormTest, ValueGroupsStayHiddenWhileEditingAndACurveToolKeepsTheView)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    TGraphEditorBox& editor = form->Editor();
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(editor.Active());
    // The width is taken with the editor already open, as entering it may have widened the window.
    const int width = form->width();
    auto* values = form->findChild<QWidget*>("ValueGroup");
    auto* sources = form->findChild<QWidget*>("SourceGroup");
    EXPECT_FALSE(values->isVisible());
    form->MoveRuler(0, EndDay - 3 + 8.0 / 24);
    form->MoveRuler(1, EndDay - 3 + 16.0 / 24);
    form->AutoScale(false);
    editor.CurveTool().AskAdoption = [] { return 0; };
    Click(form.get(), "PolygonButton");
    ASSERT_TRUE(editor.CurveTool().Running());
    // A layout that was changed takes effect with the next events, so they are turned before the
    // size is compared.
    QApplication::processEvents();
    EXPECT_FALSE(values->isVisible());
    EXPECT_FALSE(sources->isVisible());
    EXPECT_EQ(form->width(), width);
    // The points of the tool are shaped on the shown view. The zoom comes back as soon as the tool
    // has ended.
    EXPECT_FALSE(PopupItemEnabled(*form, "LinealZoomMenu"));
    Click(form.get(), "EditCancelButton"); // ends the tool
    EXPECT_TRUE(PopupItemEnabled(*form, "LinealZoomMenu"));
    ASSERT_FALSE(editor.CurveTool().Running());
    // Changing the page usually decides again which groups are visible, so the editor's rule has
    // to hold there as well.
    form->findChild<QTabBar*>("PageControl1")->setCurrentIndex(1); // the day page
    EXPECT_FALSE(values->isVisible());
    Click(form.get(), "EditCancelButton");
    EXPECT_TRUE(values->isVisible());
    EXPECT_TRUE(sources->isVisible());
}

// The sum line's total is that of the stored values: it is not drawn while the editor changes them.
TEST_F(GraphFormTest, SumLineTotalIsNotDrawnWhileTheEditorRuns)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    form->ClickSumLine(1);
    const auto totals = [&] {
        // The page is recorded and its texts are filtered by the words before the total, so
        // neither fonts nor places matter.
        TRecordingCanvas paper(TTargetKind::Printer, QSize(4000, 5000));
        form->PaintOnPrinter(paper, paper.DeviceSize(), 200);
        return paper.TextList().filter(LangText(13) + QStringLiteral(": "));
    };
    EXPECT_EQ(totals().size(), 1);
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(form->Editor().Active());
    EXPECT_TRUE(totals().isEmpty());
    Click(form.get(), "EditCancelButton");
    EXPECT_EQ(totals().size(), 1);
}

// A smoothing width typed past its limits is taken as the nearest limit on Enter.
TEST_F(GraphFormTest, SmoothingWidthTypedPastItsLimitsBecomesTheLimit)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    form->SetMovingAverage(true);
    auto* width = form->findChild<QWidget*>("AvgDlg")->findChild<QSpinBox*>("avgEdit");
    ASSERT_TRUE(width);
    // Above, below and inside the limits of 1 and 300. The last number is too large even for an
    // integer and still has to end at the upper limit.
    const std::pair<const char*, int> cases[] = {{"500", 300}, {"0", 1}, {"120", 120}, {"99999999999", 300}};
    for (const auto& [typed, taken] : cases) {
        // The old number is selected so that the first digit replaces it.
        width->selectAll();
        for (const QChar c : QString::fromLatin1(typed)) {
            // The digit keys follow one another in their codes, so the key is found by adding the
            // digit's value, and the character itself goes along as the text.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + c.digitValue(), Qt::NoModifier, QString(c));
            QApplication::sendEvent(width, &key);
        }
        SendKey(width, Qt::Key_Return);
        EXPECT_EQ(form->AggregateLines().FilterWidth, taken) << typed;
        EXPECT_EQ(width->text(), QString::number(taken)) << typed;
    }
    form->SetMovingAverage(false);
}

// Values another road stores into the shown sensor (here from a worker thread, as a script's
// import) are shown once the event loop turns, without reopening the window.
TEST_F(GraphFormTest, ValuesStoredElsewhereIntoTheShownSensorAreShownWithoutReopening)
{
    // The sensor begins without any value, so whatever is found in the window later was written by
    // the other thread.
    const QString folder = AddHourlySensor("0077");
    TGraphWindowService service;
    TService<IGraphWindowService>::Register(&service);
    ASSERT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001001", "0077", false, false,
                                        EndDay - 2, EndDay));
    TGraphForm* form = service.Windows().front();
    form->grab();
    const double t = EndDay - 1 + 0.5;
    // The rows are written past the window, which learns of them only through the registered
    // window service.
    std::thread writer([&] {
        TDayWriterSettings settings;
        settings.StorageInterval = HourTenths;
        settings.AllDays = true;
        WriteRowsToSensor(folder, "0077", {{t, 42, 0}}, settings, ExampleWorkspaceNumber);
    });
    writer.join();
    // The writing has ended, but the window belongs to this thread and is told by a posted event.
    // Until the events are turned it still has its old end.
    EXPECT_NE(form->Sensor(1).Data->LastTime, t);
    QCoreApplication::processEvents();
    EXPECT_NEAR(form->Sensor(1).Data->LastTime, t, 1e-6);
    EXPECT_TRUE(form->Sensor(1).Data->Locate(t));
    EXPECT_EQ(form->Sensor(1).Data->CurValue, 42.0f);
    service.CloseAllGraphWindows();
    TService<IGraphWindowService>::Register(nullptr);
}

// After an import the window shows the days it stored, on the free range.
TEST_F(GraphFormTest, AnImportShowsTheDaysItStored)
{
    QTemporaryDir drop;
    const QString file = QDir(drop.path()).filePath(QStringLiteral("values.txt"));
    QFile(file).open(QIODevice::WriteOnly);
    TRecordingImporter importer;
    TService<IGraphFileImportService>::Register(&importer);
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay - 2);
    // The importer will claim these two days, whatever is in the file.
    importer.Stored = TImportedDays{EndDay - 12, EndDay - 10};
    form->ImportDroppedNames({file});
    EXPECT_EQ(form->View().StartTime, EndDay - 12);
    // The last imported day is shown whole, so the end lies one day after it.
    EXPECT_EQ(form->View().EndTime, EndDay - 9);
    // An import that stored nothing leaves the range.
    importer.Stored.reset();
    form->ImportDroppedNames({file});
    EXPECT_EQ(form->View().StartTime, EndDay - 12);
    TService<IGraphFileImportService>::Register(nullptr);
}

// A coefficient edit left with a text that is no number is named at once and keeps the focus; the
// dialog opens with three decimals.
TEST(FilterCoeffsFormTest, LeavingAnUnreadableCoefficientIsRefusedAtOnce)
{
    TMessageCapture messages;
    TFilterCoeffsForm dialog(nullptr, TEditFilter{});
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto* c1 = dialog.findChild<QLineEdit*>("C1Edit");
    auto* c2 = dialog.findChild<QLineEdit*>("C2Edit");
    // The default weight of a third, written with a point.
    EXPECT_EQ(c1->text(), "0.333");
    c1->setFocus();
    c1->setText("abc");
    // Leaving by the keyboard, as a user would do with the Tab key.
    c2->setFocus(Qt::TabFocusReason);
    // The focus is brought back by a later event, since it cannot be moved while it is just
    // changing.
    QApplication::processEvents();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(565)});
    EXPECT_EQ(dialog.focusWidget(), c1);
    c1->setText("0,25");
    c2->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(messages.Messages().size(), 1);
    EXPECT_EQ(dialog.focusWidget(), c2);
    // The corrected text was read when the field was left, so the dialog can close with it.
    dialog.findChild<QPushButton*>("OKButton")->click();
    EXPECT_FLOAT_EQ(dialog.Filter().Coefficients[0], 0.25f);
}

TEST_F(GraphFormTest, AValueTypedAtTheEditStartIsRefusedAndTheDayBeforeKeepsItsValues)
{
    // The stored values of a day, by the midnight rule.
    auto count = [&](double from, double to) {
        auto f = Open("0000001002", "0010", from, to);
        TBinSensorData& d = *f->Sensor(1).Data;
        int n = 0;
        for (d.Locate(from + 1e-6); !d.AtEnd && d.CurTime <= to + 1e-9; d.MoveBy(1))
            ++n;
        return n;
    };
    // Counted before the editor is used, and again at the end through a new window. A value stored
    // at the start of the edited day would show up as one more in the day before.
    const int before = count(EndDay - 6, EndDay - 5);
    auto form = Open("0000001002", "0010", EndDay - 5, EndDay - 4);
    Click(form.get(), "EditorButton");
    ASSERT_TRUE(form->Editor().Active());
    // Answers with the very start of the edit range, which by the midnight rule is no longer part
    // of it.
    form->Editor().AskTimeAndValue = [](double& t, double& v) {
        t = EndDay - 5;
        v = 42;
        return true;
    };
    TMessageCapture messages;
    form->Editor().EnterValueByHand();
    Click(form.get(), "EditOKButton");
    EXPECT_FALSE(form->Editor().Active());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(248)});
    EXPECT_EQ(count(EndDay - 6, EndDay - 5), before);
}

// A zoom rectangle drawn over a multigraph narrows every curve alike, each keeping its place
// against the others; a step back returns all of them, also after another curve became active.
TEST_F(GraphFormTest, AZoomRectangleInAMultigraphRescalesEveryCurveAndAStepBackReturnsThemAll)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    // The two ranges have different spans and starts, 300 from 0 and 50 from -10, so an equal
    // narrowing can only be seen in parts of the whole.
    form->SetCurveRange(1, 0, 300);
    form->SetCurveRange(2, -10, 40);
    ASSERT_TRUE(form->SetActiveSensor(2));
    form->grab();
    auto* box = form->findChild<QWidget*>("PaintBox");
    const QRect plot = form->PlotRect();
    SendMouse(box, QEvent::MouseButtonPress, plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4));
    SendMouse(box, QEvent::MouseMove, plot.center() + QPoint(plot.width() / 8, plot.height() / 8));
    SendMouse(box, QEvent::MouseButtonRelease, plot.center() + QPoint(plot.width() / 8, plot.height() / 8),
              Qt::NoButton);
    ASSERT_TRUE(form->IsZoomed());
    const TCurveSettings& level = form->Sensor(1).Settings;
    const TCurveSettings& temperature = form->Sensor(2).Settings;
    // The active curve is zoomed directly, and its settings have to follow the view at once.
    EXPECT_EQ(form->View().YMin, temperature.YMin);
    EXPECT_EQ(form->View().YMax, temperature.YMax);
    EXPECT_GT(temperature.YMin, -10);
    EXPECT_LT(temperature.YMax, 40);
    // The other curve's ends stand where the zoomed curve's do.
    EXPECT_NEAR(level.YMin / 300, (temperature.YMin + 10) / 50, 1e-9);
    EXPECT_NEAR(level.YMax / 300, (temperature.YMax + 10) / 50, 1e-9);

    // The zoom was made with curve 2 active. Going back from curve 1 shows that the step belongs
    // to the whole graph.
    ASSERT_TRUE(form->SetActiveSensor(1));
    form->ReZoom();
    EXPECT_NEAR(level.YMin, 0, 1e-9);
    EXPECT_NEAR(level.YMax, 300, 1e-9);
    EXPECT_NEAR(temperature.YMin, -10, 1e-9);
    EXPECT_NEAR(temperature.YMax, 40, 1e-9);
}

TEST_F(GraphFormTest, ALimitThatIsNoNumberKeepsItsCurveActiveWhenAnotherTabIsClicked)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    ASSERT_TRUE(form->SetActiveSensor(2));
    const double yMax = form->Sensor(2).Settings.YMax;
    auto* tabs = form->findChild<QTabBar*>("MultiGraphPageControl");
    auto* max = form->findChild<QLineEdit*>("MultiYMaxEdit");
    // The text is set without leaving the field, so the click on the tab is the first moment at
    // which it is read.
    max->setText("abc");
    TMessageCapture messages;
    SendMouse(tabs, QEvent::MouseButtonPress, tabs->tabRect(0).center());
    SendMouse(tabs, QEvent::MouseButtonRelease, tabs->tabRect(0).center(), Qt::NoButton);
    // One message only, although the click touches both the field and the tabs.
    EXPECT_EQ(messages.Messages(), QStringList{"'abc' is not a valid floating point value"});
    EXPECT_EQ(form->ActiveSensor(), 2);
    // The tab bar moves on the press by itself and has to be set back to the curve that stays
    // active.
    EXPECT_EQ(tabs->currentIndex(), 1);
    // The wrong text stays in the field, so the user can correct it instead of typing it anew.
    EXPECT_EQ(max->text(), "abc");
    EXPECT_EQ(form->Sensor(2).Settings.YMax, yMax);
}

// A tab clicked while a typed limit is refused with a message: under the message the tabs show
// the curve that is still active, not the one clicked.
TEST_F(GraphFormTest, TheTabsShowTheActiveCurveWhileATypedLimitIsRefused)
{
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
    auto* tabs = form->findChild<QTabBar*>("MultiGraphPageControl");
    auto* min = form->findChild<QLineEdit*>("MultiYMinEdit");
    auto* max = form->findChild<QLineEdit*>("MultiYMaxEdit");
    struct Case {
        const char* Name;
        // A function and not a text, because the lower limit is known only once curve 2 is active
        // and its fields are filled.
        std::function<QString()> Typed; // into the upper limit of curve 2
        QString Message;
        int ActiveAfter; // an equal limit is told, but the switch goes on
    };
    const Case cases[] = {
        {"equal limits", [&] { return min->text(); }, LangText(657), 1},
        {"no number", [] { return QStringLiteral("abc"); }, QStringLiteral("'abc' is not a valid floating point value"), 2},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(form->SetActiveSensor(2)) << c.Name;
        max->setText(c.Typed());
        QStringList messages;
        QList<int> tabsUnderMessage;
        // The sink runs while the message would be on the screen. It notes the tab shown at that
        // very moment, which the end state could not tell.
        const TMessageSink previous = SetMessageSink([&](const QString& text) {
            messages << text;
            tabsUnderMessage << tabs->currentIndex();
        });
        SendMouse(tabs, QEvent::MouseButtonPress, tabs->tabRect(0).center());
        SendMouse(tabs, QEvent::MouseButtonRelease, tabs->tabRect(0).center(), Qt::NoButton);
        SetMessageSink(previous);
        EXPECT_EQ(messages, QStringList{c.Message}) << c.Name;
        // Index 1 is the second curve. In both cases it is still the active one when the message
        // comes, whatever happens afterwards.
        EXPECT_EQ(tabsUnderMessage, QList<int>{1}) << c.Name;
        EXPECT_EQ(form->ActiveSensor(), c.ActiveAfter) << c.Name;
        EXPECT_EQ(tabs->currentIndex(), c.ActiveAfter - 1) << c.Name;
    }
}

// Values that are all void are told as such, in a multigraph too; a range without any values is
// told once for all curves, only when no curve has values.
TEST_F(GraphFormTest, ACurveOfOnlyVoidValuesIsToldAsSuchInAMultigraphToo)
{
    const QString folder = AddHourlySensor("0078");
    // Far enough after the end of the example that the other sensors have nothing there and count
    // as empty.
    const double day = EndDay + 20; // after the example's values
    TDayWriterSettings settings;
    settings.StorageInterval = HourTenths;
    settings.AllDays = true;
    std::vector<TValueRow> rows;
    // The flag 0x1000 makes each of the four hourly rows void. The sensor so has values in this
    // period, but none that counts.
    for (int hour = 1; hour <= 4; ++hour)
        rows.push_back({day + hour / 24.0, 0, 0x1000});
    WriteRowsToSensor(folder, "0078", rows, settings, ExampleWorkspaceNumber);

    struct Case {
        const char* Name;
        std::vector<const char*> Sensors;
        int NoValues, NoValidValues; // texts 242 and 243 drawn
    };
    // The void curve is tried alone, as the active one and as the inactive one. The last case has
    // no values at all and expects the other text.
    const Case cases[] = {
        {"single graph of void values", {"0078"}, 0, 1},
        {"an empty curve and an active void one", {"0001", "0078"}, 0, 1},
        {"a void curve and an active empty one", {"0078", "0001"}, 0, 1},
        {"two empty curves", {"0001", "0002"}, 1, 0},
    };
    for (const Case& c : cases) {
        auto form = Open("0000001001", c.Sensors[0], day, day + 1);
        QString error;
        for (size_t i = 1; i < c.Sensors.size(); ++i) {
            ASSERT_TRUE(form->AddSensor(
                OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", c.Sensors[i], false, error)));
            // The curve added last becomes the active one, so the order of the sensors in a case
            // decides which one that is.
            ASSERT_TRUE(form->SetActiveSensor(int(i) + 1));
        }
        TRecordingCanvas canvas(TTargetKind::Printer, QSize(4000, 5000));
        form->PaintOnPrinter(canvas, canvas.DeviceSize(), 200);
        EXPECT_EQ(int(canvas.TextsOf(LangText(242)).size()), c.NoValues) << c.Name;
        EXPECT_EQ(int(canvas.TextsOf(LangText(243)).size()), c.NoValidValues) << c.Name;
    }
}

// The notes of a plot without values stand across it whole on a window narrower than they are:
// beside the plot they darken what the axes alone leave white.
TEST_F(GraphFormTest, TheNoValuesNoteOfANarrowPlotIsNotCutAtItsEdges)
{
    struct Case {
        const char* Name;
        bool Multigraph;
        int ValueType;
    };
    // A plot of daily means is tried as well, since it has its own way to find that nothing is
    // there.
    for (const Case c : {Case{"single graph", false, 0}, Case{"multigraph", true, 0}, Case{"daily means", true, 1}}) {
        // Dark pixels beside the plot, in the band of the note, over days with and without values.
        const auto darkLeftOfThePlot = [&](double start, double end) {
            auto form = Open("0000001001", "0001", start, end);
            QString error;
            if (c.Multigraph) {
                EXPECT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0002", false, error)));
            }
            form->SetValueType(c.ValueType);
            form->SetRulersVisible(false);
            // The window is made narrow and tall, so the note is wider than the plot and has to
            // reach into the margin.
            form->resize(300, 900);
            const QImage shown = form->findChild<QWidget*>("PaintBox")->grab().toImage();
            const QRect plot = form->PlotRect().normalized();
            // The strip left of the plot, a tenth of the plot's height above and below its middle.
            // It stops three pixels before the plot, so the axis line itself is not counted.
            const QRect margin(QPoint(0, plot.center().y() - plot.height() / 10),
                               QPoint(plot.left() - 3, plot.center().y() + plot.height() / 10));
            return BlackPixels(shown.copy(margin));
        };
        // The axis labels darken the margin in both pictures. Only the surplus over days with
        // values comes from the note.
        EXPECT_GT(darkLeftOfThePlot(EndDay + 10, EndDay + 13), darkLeftOfThePlot(EndDay - 3, EndDay)) << c.Name;
    }
}

// The bar stands for the whole series: a click moves the start to the clicked day and keeps the
// span counted from the clicked time; the caption names that day until the range moves on.
TEST_F(GraphFormTest, AClickOnTheNavigationBarMovesTheEndToTheClickedTimePlusTheSpan)
{
    auto form = Open("0000001001", "0001", EndDay - 10, EndDay - 3);
    const QString caption = form->windowTitle();
    auto* nav = form->findChild<TGraphNavBar*>("NavBar");
    ASSERT_TRUE(nav && nav->isVisible());
    const QRect bar = nav->BarRect();
    const double first = form->Sensor(1).Data->FirstTime;
    const double last = form->Sensor(1).Data->LastTime;
    // The bar covers the whole series evenly, so a pixel is turned into a time by its share of the
    // bar's width.
    const auto timeAt = [&](int x) { return first + double(x - bar.left()) / bar.width() * (last - first); };
    int x = bar.left() + bar.width() / 3;
    // Near midnight a rounding by one pixel could change the day. The loop moves on until the time
    // lies between 06:00 and 18:00 of its day.
    while (std::abs(timeAt(x) - std::floor(timeAt(x)) - 0.5) > 0.25) // a time well inside its day
        ++x;
    const double t = timeAt(x);
    SendMouse(nav, QEvent::MouseButtonPress, QPoint(x, bar.center().y()));
    EXPECT_EQ(form->View().StartTime, std::floor(t));
    // The span of seven days is counted from the clicked time, not from the midnight at which the
    // view starts, so the period shown is longer than before by that part of a day.
    EXPECT_NEAR(form->View().EndTime, t + 7, 1.0 / 86400); // the pickers hold whole seconds
    EXPECT_EQ(form->windowTitle(), caption + " - " + DisplayDateText(std::floor(t)));
    form->NextPeriod();
    EXPECT_EQ(form->windowTitle(), caption);
}

TEST_F(GraphFormTest, NewInfoOpensAtTheActiveRulersTimeOrAtTodayWithoutRulers)
{
    TFakeInfoService service;
    TService<IGraphInfoService>::Register(&service);
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    form->findChild<QAction*>("SSInfoShowMenuItem")->trigger();
    form->MoveRuler(0, EndDay - 2);
    form->MoveRuler(1, EndDay - 1);
    // The time handed on must be that of the active ruler, so the test makes sure which one it is
    // before it compares.
    ASSERT_EQ(form->ActiveRuler(), 0);
    auto* add = form->findChild<QAction*>("NewSSInfoMenuItem");
    add->trigger();
    EXPECT_EQ(service.NewInfoTime, form->RulerTime(0));
    form->SetRulersVisible(false);
    add->trigger();
    EXPECT_EQ(service.NewInfos, 2);
    // Hidden rulers mark no time. The service gets an empty value and not the time at which the
    // ruler last stood.
    EXPECT_EQ(service.NewInfoTime, std::nullopt);
    TService<IGraphInfoService>::Register(nullptr);
}

// The first press of a double click on a marker stays with the marker: the rulers stay where
// they were and only the entry's editor opens.
TEST_F(GraphFormTest, ADoubleClickOnAnInfoMarkerOpensItsEntryAndLeavesTheRulersWhereTheyWere)
{
    TFakeInfoService service;
    TService<IGraphInfoService>::Register(&service);
    const double read = EndDay - 1.5;
    service.Entries = {{read, 0, 12.5f, "gauge read"}};
    auto form = Open("0000001001", "0001", EndDay - 3, EndDay);
    form->findChild<QAction*>("SSInfoShowMenuItem")->trigger();
    QLabel* marker = form->findChild<QLabel*>("InfoMarker");
    ASSERT_TRUE(marker && marker->isVisible());
    // Both times are kept before the clicks, as either ruler could be the one that jumps.
    const double rulers[] = {form->RulerTime(0), form->RulerTime(1)};
    // The whole sequence a desktop sends for a double click. The first press is the one that would
    // move a ruler if the marker let it through to the plot.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        SendMouse(marker, type, QPoint(4, 4), down ? Qt::LeftButton : Qt::NoButton);
    }
    // One entry in the list: the single press and release before the double click must not open
    // the editor as well.
    EXPECT_EQ(service.Edited, std::vector<double>{read});
    EXPECT_EQ(form->RulerTime(0), rulers[0]);
    EXPECT_EQ(form->RulerTime(1), rulers[1]);
    TService<IGraphInfoService>::Register(nullptr);
}
