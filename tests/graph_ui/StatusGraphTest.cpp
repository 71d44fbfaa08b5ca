// A status sensor in the graph window: its bits as two-level traces in bands of their own with the
// status axis naming them, on the screen and on paper; in a multigraph the chosen bit in the
// slot's band; no hand editing from the popup.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/DayBlockWriter.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "graph/window/GraphView.h"
#include "platform/table/Table.h"
#include "shell/ExampleWorkspace.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "tests/graph_ui/PopupItems.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <set>

namespace {

const double EndDay = EncodeDate(2024, 5, 1);
const char* const Station = "0000001001";
const char* const StatusSensor = "0009";
const char* const BitNames[] = {"Pump", "Gate", "Alarm", "Door"};

class StatusGraphTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(CreateExampleWorkspace(dir->path(), EndDay));
        WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(dir->path());
        RegisterPeriodStatisticService();
        AddStatusSensor();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
        PeriodStatisticService::Register(nullptr);
    }

    // Four bits over the three days before EndDay, hourly: Pump every other hour, Gate six hours
    // on and six off, Alarm on the middle day only, Door never.
    static void AddStatusSensor()
    {
        const QString folder = BuildStationDir(WorkspaceFolder(ExampleWorkspaceNumber), Station);
        TSsParameter p;
        InitSensorParams(StatusSensor, p);
        p.Name = "Gate house";
        p.UsageType = 1;
        p.StatusChannelCount = 4;
        for (int bit = 1; bit <= 4; ++bit)
            p.StatusChannels[bit] = {BitNames[bit - 1], "on", "off"};
        p.Interval = 36000;
        p.Aperiodic = 0;
        p.YMin = 0;
        p.YMax = 300;
        ASSERT_TRUE(WriteSensorParams(folder, StatusSensor, p, ExampleWorkspaceNumber));
        ASSERT_TRUE(CreateSensorDataStore(folder, StatusSensor, ExampleWorkspaceNumber));
        std::vector<TValueRow> rows;
        for (int hour = 1; hour <= 72; ++hour) {
            const int bits = (hour % 2) | ((hour / 6) % 2) << 1 | (hour > 24 && hour <= 48 ? 4 : 0);
            rows.push_back({RoundToMilliseconds(EndDay - 3 + hour / 24.0), double(bits), 0});
        }
        auto sensorRow = OpenWorkspaceTable(folder, "SS_DATEI", ExampleWorkspaceNumber);
        ASSERT_TRUE(sensorRow && sensorRow->Locate({"NR"}, {StatusSensor}, loCaseInsensitive));
        TDayWriterSettings settings;
        settings.StorageInterval = 36000;
        settings.AllDays = true;
        WriteRowsToSensor(folder, StatusSensor, rows, settings, ExampleWorkspaceNumber, sensorRow.get());
    }

    static std::unique_ptr<TGraphSensor> Sensor(const char* number)
    {
        QString error;
        auto sensor = OpenGraphSensor(ExampleWorkspaceNumber, Station, number, false, error);
        EXPECT_TRUE(sensor) << error.toStdString();
        return sensor;
    }

    static std::unique_ptr<TGraphForm> Open(const char* number)
    {
        auto form = std::make_unique<TGraphForm>(Sensor(number), EndDay - 3, EndDay);
        form->resize(900, 600);
        form->show();
        form->grab();
        return form;
    }

    static QTemporaryDir* dir;
};
QTemporaryDir* StatusGraphTest::dir = nullptr;

// The y of every horizontal line in the colour.
std::set<int> HorizontalLevels(const TRecordingCanvas& canvas, const QColor& color)
{
    std::set<int> levels;
    for (const TRecordedLine& line : canvas.Lines)
        if (line.Pen.Color == color && line.From.y() == line.To.y() && line.From.x() != line.To.x())
            levels.insert(line.From.y());
    return levels;
}

} // namespace

TEST_F(StatusGraphTest, EveryBitIsATraceInItsBandWithTheStatusAxisOnScreenAndOnPaper)
{
    auto form = Open(StatusSensor);

    // Paper: the four bands of 6000 / 4 (150..1500, 1650..3000, ...), each bit's two levels; the
    // axis names every bit and its two states; no value axis.
    TRecordingCanvas paper(TTargetKind::Printer, QSize(4000, 5000));
    form->PaintOnPrinter(paper, paper.DeviceSize(), 200);
    const std::set<int> levels = HorizontalLevels(paper, Qt::black);
    for (int level : {150, 1500, 1650, 3000, 3150, 4500, 4650})
        EXPECT_TRUE(levels.contains(level)) << level;
    const QStringList texts = paper.TextList();
    for (const char* name : BitNames)
        EXPECT_TRUE(texts.contains(name)) << name;
    EXPECT_TRUE(texts.contains("on"));
    EXPECT_TRUE(texts.contains("off"));
    EXPECT_FALSE(texts.contains("300")); // the record's value range makes no axis

    // Screen: the Pump bit steps between its band's edges, so the row of its upper edge is dark
    // over much of the plot.
    const QImage bitmap = form->Bitmap();
    const QPoint left = form->Mapping().ToDevice({PlotX0, 1500});
    const QPoint right = form->Mapping().ToDevice({PlotX1, 1500});
    int darkest = 0;
    for (int y = left.y() - 1; y <= left.y() + 1; ++y) {
        int dark = 0;
        for (int x = left.x() + 2; x < right.x() - 2; ++x)
            dark += qGray(bitmap.pixel(x, y)) < 100 ? 1 : 0;
        darkest = std::max(darkest, dark);
    }
    EXPECT_GT(darkest, (right.x() - left.x()) / 4);

    // The printed page, read back: the axis names the bits.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext missing";
    QTemporaryDir out;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDir(out.path()).filePath("status.pdf"));
    form->PrintGraph(printer);
    QProcess process;
    process.start(pdftotext, {printer.outputFileName(), "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString page = QString::fromUtf8(process.readAllStandardOutput());
    for (const char* name : BitNames)
        EXPECT_TRUE(page.contains(name)) << name;
}

TEST_F(StatusGraphTest, MultigraphDrawsTheChosenBitInTheSlotsBandWithItsOwnAxis)
{
    auto form = Open("0001");
    ASSERT_TRUE(form->AddSensor(Sensor(StatusSensor)));
    auto* channels = form->findChild<QComboBox*>("MultiChannelComboBox");
    ASSERT_TRUE(channels);
    form->SetActiveSensor(1);
    EXPECT_FALSE(channels->isVisibleTo(form.get())); // the water level has no bits

    form->SetActiveSensor(2);
    ASSERT_TRUE(channels->isVisibleTo(form.get()));
    EXPECT_FALSE(form->findChild<QPushButton*>("MultiValueTypeLabel")->isVisibleTo(form.get()));
    ASSERT_EQ(channels->count(), 4);
    EXPECT_EQ(channels->itemText(2), "Alarm");
    EXPECT_EQ(channels->currentIndex(), 0); // the first bit when added

    // The band: the lower half of the plot; the bit: Alarm.
    auto* yMin = form->findChild<QLineEdit*>("MultiYMinEdit");
    auto* yMax = form->findChild<QLineEdit*>("MultiYMaxEdit");
    yMin->setText("0");
    emit yMin->editingFinished();
    yMax->setText("50");
    emit yMax->editingFinished();
    channels->setCurrentIndex(2);
    EXPECT_EQ(form->Sensor(2).Channel, 4);

    const QColor color = form->Sensor(2).Settings.Color;
    TRecordingCanvas paper(TTargetKind::Printer, QSize(4000, 5000));
    form->PaintOnPrinter(paper, paper.DeviceSize(), 200);
    EXPECT_EQ(HorizontalLevels(paper, color), (std::set<int>{0, 3000}));
    const QStringList texts = paper.TextList();
    EXPECT_TRUE(texts.contains("Alarm"));
    EXPECT_FALSE(texts.contains("Pump"));

    // Another bit is chosen for the slot, not for the sensor's other windows.
    channels->setCurrentIndex(0);
    EXPECT_EQ(form->Sensor(2).Channel, 1);
    form->SetActiveSensor(1);
    form->SetActiveSensor(2);
    EXPECT_EQ(channels->currentIndex(), 0);
}

TEST_F(StatusGraphTest, PopupOffersNoEditorForAStatusSensor)
{
    auto status = Open(StatusSensor);
    EXPECT_FALSE(PopupItemEnabled(*status, "Editor1"));
    auto level = Open("0001");
    EXPECT_TRUE(PopupItemEnabled(*level, "Editor1"));
    ASSERT_TRUE(level->AddSensor(Sensor(StatusSensor)));
    level->SetActiveSensor(2);
    EXPECT_FALSE(PopupItemEnabled(*level, "Editor1"));
    level->SetActiveSensor(1);
    EXPECT_TRUE(PopupItemEnabled(*level, "Editor1"));
}

// On screen a multigraph's status slot shows its bit's two levels at the edges of the slot's
// band, not only the steps between them.
TEST_F(StatusGraphTest, MultigraphShowsTheOnAndOffLevelsOfItsStatusSlotOnScreen)
{
    auto form = Open("0001");
    ASSERT_TRUE(form->AddSensor(Sensor(StatusSensor)));
    form->SetActiveSensor(2);
    auto* yMin = form->findChild<QLineEdit*>("MultiYMinEdit");
    auto* yMax = form->findChild<QLineEdit*>("MultiYMaxEdit");
    yMin->setText("25");
    emit yMin->editingFinished();
    yMax->setText("75");
    emit yMax->editingFinished();
    form->findChild<QComboBox*>("MultiChannelComboBox")->setCurrentIndex(2); // Alarm: the middle day
    form->grab();
    const QImage bitmap = form->Bitmap();
    const QColor color = form->Sensor(2).Settings.Color;
    // The longest run of the slot's colour in the rows around a level's height.
    auto longestRun = [&](int logicalY) {
        const int row = form->Mapping().ToDevice({PlotX0, logicalY}).y();
        const int left = form->Mapping().ToDevice({PlotX0, logicalY}).x();
        const int right = form->Mapping().ToDevice({PlotX1, logicalY}).x();
        int longest = 0;
        for (int y = row - 1; y <= row + 1; ++y) {
            int run = 0;
            for (int x = left; x <= right; ++x) {
                run = bitmap.pixelColor(x, y) == color ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        }
        return std::pair{longest, right - left};
    };
    const auto [off, width] = longestRun(1500); // the band's lower edge: two of the three days
    EXPECT_GT(off, width / 4);
    EXPECT_GT(longestRun(4500).first, width / 5); // its upper edge: the middle day
}
