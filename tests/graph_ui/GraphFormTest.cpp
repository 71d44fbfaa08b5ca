// The graph window opened offscreen on the example workspace, driven through its object names.

#include "graph/ui/GraphForm.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramState.h"
#include "core/stations/StationParams.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "graph/ui/GraphWindowService.h"
#include "graph/window/PluginMenus.h"
#include "shell/ExampleWorkspace.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
const double EndDay = EncodeDate(2024, 5, 1);

class GraphFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        ASSERT_TRUE(CreateExampleWorkspace(dir->path(), EndDay));
        WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(dir->path());
        RegisterPeriodStatisticService();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
        PeriodStatisticService::Register(nullptr);
    }
    static QTemporaryDir* dir;

    std::unique_ptr<TGraphForm> Open(const char* station, const char* sensor, double start = 0,
                                     double end = 0)
    {
        QString error;
        auto g = OpenGraphSensor(ExampleWorkspaceNumber, station, sensor, false, error);
        EXPECT_TRUE(g) << error.toStdString();
        auto form = std::make_unique<TGraphForm>(std::move(g), start, end);
        form->resize(800, 600);
        form->show();
        form->grab(); // paints
        return form;
    }
    static int BlackPixels(const QImage& image)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
        return n;
    }
};
QTemporaryDir* GraphFormTest::dir = nullptr;
} // namespace

TEST_F(GraphFormTest, OpensOnTheLastWeekOfDataAndPaintsFromTheCache)
{
    auto form = Open("0000001001", "0001");
    EXPECT_EQ(form->View().EndTime, EndDay);
    EXPECT_EQ(form->View().StartTime, EndDay - 7);
    const TGraphSensor& g = form->Sensor(1);
    EXPECT_TRUE(g.Cache->Valid);
    EXPECT_EQ(g.Stats.ValidCount, 7 * 96 + 1); // both ends of the range included
    EXPECT_GT(BlackPixels(form->Bitmap()), 500);
    // A ruler dropped between two stored values snaps onto the next point of the 15-minute grid.
    form->MoveRuler(0, EndDay - 1 + 0.001);
    EXPECT_NEAR(form->RulerTime(0), EndDay - 1 + 15.0 / 1440, 1e-7);
    EXPECT_EQ(form->Ruler(0).Flags & 0x1000, 0);
    // A second opening finds the extent days in line and writes nothing.
    TSsParameter p;
    QString sensor = "0001";
    ASSERT_TRUE(ReadSensorParams(nullptr, g.StationDir, sensor, ExampleWorkspaceNumber, p));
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
    pages->setCurrentIndex(ppMonth);
    EXPECT_EQ(form->View().StartTime, EndDay - 30);
    EXPECT_EQ(form->View().EndTime, NextMonthSameDay(EndDay - 30));
    const int singleValueInk = BlackPixels(form->Bitmap());
    form->findChild<QRadioButton*>("ValueGroupItem1")->click();
    form->grab();
    EXPECT_GT(BlackPixels(form->Bitmap()), singleValueInk / 4); // daily totals drawn as a curve
    EXPECT_FALSE(form->findChild<QRadioButton*>("ValueGroupItem3")->isEnabled());
    form->findChild<QToolButton*>("PreviousPeriodButton")->click();
    EXPECT_EQ(form->View().EndTime, EndDay - 30);
    for (int type = 0; type < 6; ++type) {
        form->findChild<QComboBox*>("GraphTypeComboBox")->setCurrentIndex(type);
        form->SetGraphType(type);
        form->grab();
    }
    pages->setCurrentIndex(ppYear);
    form->grab();
    EXPECT_EQ(form->View().EndTime, NextYearSameDay(form->View().StartTime));
}

TEST_F(GraphFormTest, EmptyRangeShowsANoteAndMultigraphAddsCurves)
{
    auto form = Open("0000001001", "0002", EndDay + 10, EndDay + 11);
    EXPECT_EQ(form->Sensor(1).Stats.Count, 0);
    QString error;
    ASSERT_TRUE(form->AddSensor(OpenGraphSensor(ExampleWorkspaceNumber, "0000001001", "0001", false, error)));
    form->SetTimeRange(true, EndDay - 3, EndDay);
    form->grab();
    EXPECT_EQ(form->SensorCount(), 2);
    EXPECT_TRUE(form->findChild<QTabBar*>("MultiGraphPageControl")->isVisible());
    EXPECT_GT(form->Sensor(2).Stats.ValidCount, 0);
}

TEST_F(GraphFormTest, PluginMenusFollowTheScriptFileNames)
{
    QTemporaryDir program;
    const QString previous = ProgramDir();
    SetProgramDir(program.path());
    const QString folder = PluginFolder(program.path(), pkGraph);
    QDir().mkpath(folder);
    for (const char* name : {"Tools#Export#Run.pas", "Tools#Other.pas", ".Hidden.pas"})
        QFile(folder + name).open(QIODevice::WriteOnly);
    auto form = Open("0000001001", "0001");
    SetProgramDir(previous);
    auto* plugins = form->findChild<QMenu*>("PluginMenuItem");
    ASSERT_TRUE(plugins);
    auto tools = plugins->findChildren<QMenu*>("Toolsmenuitem", Qt::FindDirectChildrenOnly);
    ASSERT_EQ(tools.size(), 1);
    QStringList captions;
    for (QAction* a : tools.front()->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"Export", "Other"}));
    // No script service: listed, not runnable.
    EXPECT_FALSE(tools.front()->actions().last()->isEnabled());
    EXPECT_FALSE(form->findChild<QMenu*>("ImportMenuItem"));
}

TEST_F(GraphFormTest, ServiceReportsSensorsThatCannotBeOpened)
{
    QStringList shown;
    SetMessageSink([&](const QString& text) { shown << text; });
    TGraphWindowService service;
    EXPECT_FALSE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000009999", "0001", false, 0, 0));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001003", "0001", false, 0, 0));
    EXPECT_TRUE(service.OpenSensorGraph(ExampleWorkspaceNumber, "0000001003", "0002", true, 0, 0));
    ASSERT_EQ(service.Windows().size(), 1);
    EXPECT_EQ(service.Windows().front()->SensorCount(), 2);
    service.CloseAllGraphWindows();
    SetMessageSink(nullptr);
}
