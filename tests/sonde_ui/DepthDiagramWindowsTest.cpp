// Depth diagrams over stored series: saved and reopened as a configuration, their time range set,
// and opened from a graph window.

#include "core/base/FileWrites.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/stations/StationRecords.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphSensor.h"
#include "sonde/ui/DepthDiagramWindows.h"
#include "sonde/ui/DepthGraphForm.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSensorStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <QMenu>
#include <gtest/gtest.h>

namespace {
using seriestest::At;
const QString Station = "0000000001";

// Station Alpha with a depth sensor 0018 and a temperature 0003 read at the same hours of a day:
// the depth 1..23 m, the temperature falling with it.
class DepthDiagramWindowsTest : public ::testing::Test {
protected:
    // English is set first because the tests compare captions such as "Start" and "Configuration
    // name" word for word. AddSensor then makes each sensor's store before rows go into it.
    void SetUp() override
    {
        language = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        AddSensor("0018", "Depth", 0, 30);
        AddSensor("0003", "Temp", 0, 25);
        std::vector<TValueRow> depth, temperature;
        // Twenty-three readings, one an hour: at hour 2 the depth is 2 and the temperature 23, at
        // hour 20 they are 20 and 5. They stay inside the axes given above, 0 to 30 and 0 to 25.
        for (int hour = 1; hour <= 23; ++hour) {
            depth.push_back({At(2024, 6, 3, hour), double(hour), 0});
            temperature.push_back({At(2024, 6, 3, hour), 25.0 - hour, 0});
        }
        seriestest::WriteStoreRows(ws.StationFolder(Station), "0018", depth);
        seriestest::WriteStoreRows(ws.StationFolder(Station), "0003", temperature);
    }
    // The language offset outlives the fixture, so the value found in SetUp is put back for the
    // tests that follow.
    void TearDown() override { SetLanguageOffset(language); }
    // Starts from the default parameters of the number and overwrites the name and the y axis. A
    // failing ASSERT_TRUE leaves only this helper, not SetUp, but still marks the test as failed.
    void AddSensor(const QString& number, const QString& name, double min, double max)
    {
        TSsParameter p;
        InitSensorParams(number, p);
        p.Name = name;
        p.YMin = min;
        p.YMax = max;
        ws.AddSensor(Station, p);
        ASSERT_TRUE(CreateSensorDataStore(ws.StationFolder(Station), number, ws.Workspace));
    }
    // Red pixels in the diagram's picture (the temperature's axis and curve).
    static int RedPixels(TDepthGraphForm& diagram)
    {
        // grab() renders the window, so the picture read next shows the current settings even if
        // the window was never shown.
        diagram.grab();
        const QImage& picture = diagram.Picture();
        int red = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                red += picture.pixelColor(x, y) == QColor(255, 0, 0);
        return red;
    }
    TWorkspaceFixture ws;
    int language = 0;
};
} // namespace

TEST_F(DepthDiagramWindowsTest, ASavedDiagramReopensFromItsConfigurationAndDrawsItsSeries)
{
    TDepthGraphForm diagram(nullptr, ws.Workspace, Station);
    ASSERT_TRUE(diagram.SetDepthSensor(Station, "0018"));
    EXPECT_EQ(diagram.Data().DepthMax, 30) << "the depth range starts as the record's y axis";
    // The range is upside down, 25 to 0; the checks on the reopened diagram show that neither
    // saving nor loading sorts the two ends.
    diagram.SetDepthRange(25, 0);
    // The range 0 to 30 differs from the record's own 0 to 25, so the later check for 30 proves
    // that the configuration's value was restored and not the record's.
    ASSERT_TRUE(diagram.AddParameterSensor(Station, "0003", QColor(255, 0, 0), 0, 30));
    EXPECT_FALSE(diagram.AddParameterSensor(Station, "0077", Qt::blue, 0, 1)) << "a sensor that is not there";
    diagram.resize(635, 478);
    // July holds no readings, so this count is the axis alone and serves as the baseline for the
    // curve counts further down.
    diagram.SetTimeRange(At(2024, 7, 1), At(2024, 7, 2));
    const int axisOnly = RedPixels(diagram);
    diagram.SetTimeRange(At(2024, 6, 3, 2), At(2024, 6, 3, 20));
    EXPECT_GT(RedPixels(diagram), axisOnly + 50) << "the curve over the range is drawn";

    QString asked;
    diagram.AskText = [&asked](const QString& caption, const QString& prompt, QString& answer, int maxLength) {
        asked = caption + "|" + prompt + "|" + QString::number(maxLength);
        answer = "See Profil";
        return true;
    };
    diagram.findChild<QAction*>("SaveMenuItem")->trigger();
    // The name box stops typing at the width of the configuration's NAME column.
    EXPECT_EQ(asked.toStdString(), "Multiple Graphics|Configuration name|80");

    const std::optional<TDepthConfig> config = ReadDepthConfig(ws.WorkspaceFolder(), ws.Workspace, "See Profil");
    ASSERT_TRUE(config);
    TDepthGraphForm* reopened = OpenStoredDepthDiagram(nullptr, ws.Workspace, *config);
    const TDepthDiagramData& data = reopened->Data();
    EXPECT_EQ(data.DepthSensor, "0018");
    EXPECT_EQ(data.DepthMin, 25);
    EXPECT_EQ(data.DepthMax, 0);
    ASSERT_EQ(data.Parameters.size(), 1u);
    EXPECT_EQ(data.Parameters[0].Record.Name, "Temp");
    EXPECT_EQ(data.Parameters[0].Color, QColor(255, 0, 0));
    EXPECT_EQ(data.Parameters[0].Max, 30);
    EXPECT_DOUBLE_EQ(reopened->StartTime(), At(2024, 6, 3, 2));
    EXPECT_DOUBLE_EQ(reopened->EndTime(), At(2024, 6, 3, 20));
    EXPECT_GT(RedPixels(*reopened), axisOnly + 50);
    delete reopened;
}

TEST_F(DepthDiagramWindowsTest, SetAsksTheStartThenTheEndAndACancelledStartChangesNothing)
{
    TDepthGraphForm diagram(nullptr, ws.Workspace, Station);
    diagram.SetTimeRange(10, 20);
    QStringList asked;
    QList<bool> answers;
    // The test's dialog moves the time by 5 even when it then answers false, so an edited but
    // cancelled value would show up if the diagram took it over.
    diagram.AskTime = [&](const QString& caption, double& t) {
        asked << caption + "=" + QString::number(t);
        t += 5;
        return answers.takeFirst();
    };
    answers = {false};
    diagram.AskTimeRange();
    EXPECT_EQ(asked, QStringList{"Start=10"});
    EXPECT_EQ(diagram.StartTime(), 10);

    asked.clear();
    // The start goes from 10 to 15 and is accepted; the end is moved from 20 to 25 but cancelled,
    // so 20 remains.
    answers = {true, false};
    diagram.AskTimeRange();
    EXPECT_EQ(asked, QStringList({"Start=10", "End=20"}));
    EXPECT_EQ(diagram.StartTime(), 15);
    EXPECT_EQ(diagram.EndTime(), 20) << "a cancelled end stays";

    // Stored series offer "Set", not the run's fixed spans.
    auto* view = diagram.findChild<QMenu*>("ViewMenuItem");
    // The menu is not opened here, so its signal is emitted by hand before the visibility of its
    // entries is read.
    emit view->aboutToShow();
    EXPECT_TRUE(diagram.findChild<QAction*>("SetTimeRangeMenuItem")->isVisible());
    EXPECT_FALSE(diagram.findChild<QAction*>("TimeRange600MenuItem")->isVisible());
}

TEST_F(DepthDiagramWindowsTest, AGraphWindowOpensOneDiagramOverItsCurvesAndPeriod)
{
    QString error;
    auto curve = OpenGraphSensor(ws.Workspace, Station, "0003", false, error);
    ASSERT_TRUE(curve) << error.toStdString();
    // The graph takes over the curve through the move, so curve is empty from here on and the
    // graph is used instead.
    auto* graph = new TGraphForm(std::move(curve), At(2024, 6, 3), At(2024, 6, 4));
    // The sensor is given as 18 and found as 0018 in the diagram's data: the number is filled up
    // to four digits.
    TDepthGraphForm* diagram = OpenGraphDepthDiagram(*graph, "18");
    ASSERT_TRUE(diagram);
    EXPECT_EQ(diagram->Data().DepthSensor, "0018");
    ASSERT_EQ(diagram->Data().Parameters.size(), 1u);
    EXPECT_EQ(diagram->Data().Parameters[0].Record.Nr, "0003");
    EXPECT_EQ(diagram->Data().Parameters[0].Min, graph->View().YMin) << "a single curve takes the graph's range";
    EXPECT_DOUBLE_EQ(diagram->StartTime(), At(2024, 6, 3));
    EXPECT_EQ(OpenGraphDepthDiagram(*graph, "18"), diagram) << "asked again, the same diagram comes to the front";
    delete graph;
}

// Without printers the diagram goes into a PDF file: a file that cannot be written is told, and
// on a full disk the older PDF stays as it was.
TEST_F(DepthDiagramWindowsTest, APrintedDiagramThatCannotBeWrittenIsToldAndKeepsTheOldFile)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "a printer is installed: printing asks the print dialog";
    TDepthGraphForm diagram(nullptr, ws.Workspace, Station);
    ASSERT_TRUE(diagram.SetDepthSensor(Station, "0018"));
    ASSERT_TRUE(diagram.AddParameterSensor(Station, "0003", QColor(255, 0, 0), 0, 30));
    QTemporaryDir dir;
    QString file;
    // Reads the variable at call time, so print can set another path before each trigger without
    // replacing the hook.
    diagram.AskPdfFile = [&file] { return file; };
    QStringList messages;
    // The sink holds a reference to the local messages, so the previous one must be back before
    // this test ends.
    const TMessageSink previous = SetMessageSink([&](const QString& text) { messages << text; });
    auto print = [&](const QString& path) {
        file = path;
        messages.clear();
        diagram.findChild<QAction*>("DruckenMenuItem")->trigger();
        return messages;
    };
    const QString path = dir.filePath("diagram.pdf");
    EXPECT_EQ(print(path), QStringList());
    QFile printed(path);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    // These bytes are the reference for the full disk case, which compares the whole file and not
    // just its size.
    const QByteArray old = printed.readAll();
    printed.close();
    EXPECT_TRUE(old.startsWith("%PDF"));

    const QString missing = dir.filePath("missing/diagram.pdf");
    EXPECT_EQ(print(missing), QStringList{FileWriteFailureText(missing, ENOENT)});

    // The callback's findings travel back as its return value, 0 for none, with NoFullDiskHere
    // reserved for a machine where the case cannot be set up.
    const int failed = OnAFullDisk(dir.path(), [&] {
        TChildChecks checks;
        const QStringList shown = print(path);
        checks.Check(shown == QStringList{FileWriteFailureText(path, ENOSPC)}, "the full disk is told: " + shown.join('|'));
        QFile after(path);
        checks.Check(after.open(QIODevice::ReadOnly) && after.readAll() == old, "the old PDF is whole");
        return checks.Failed();
    });
    SetMessageSink(previous);
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}
