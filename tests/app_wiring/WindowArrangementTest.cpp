// Window › Arrange with graph windows of the example workspace: from a 1280×700 screen up, three
// windows take rows of a third of the screen's height and four take its quarters, none cascaded.

#include "core/base/ProgramState.h"
#include "graph/ui/GraphForm.h"
#include "graph/window/GraphSensor.h"
#include "shell/admin/MainWindowState.h"
#include "tests/app_wiring/ExampleProgram.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A window manager's frame as an X11 desktop draws it: a title bar and thin borders.
constexpr QMargins DesktopFrame(1, 24, 1, 5);

TEST(WindowArrangementTest, ThreeAndFourGraphWindowsTakeTheTablesPlacesFrom1280x700Up)
{
    QTemporaryDir home, settings;
    TJobScheduler jobs;
    TMessageQueue queue{[] { return ProgramDir(); }};
    StartExampleProgram(home.path(), settings.path(), jobs, queue);
    ASSERT_FALSE(HasFatalFailure());
    WorkspacePaths[ExampleWorkspaceNumber] = ExampleWorkspaceFolder(home.path());
    QString error;
    auto sensor = OpenGraphSensor(ExampleWorkspaceNumber, QStringLiteral("0000001001"), QStringLiteral("0001"), false, error);
    ASSERT_TRUE(sensor) << error.toStdString();
    TGraphForm graph(std::move(sensor), 0, 0);
    graph.show();
    const QSize smallest = graph.minimumSizeHint().expandedTo(graph.minimumSize()).grownBy(DesktopFrame);
    for (const QRect screen : {QRect(0, 0, 1280, 700), QRect(0, 0, 1600, 1000)}) {
        const int w = screen.width();
        const int h = screen.height();
        EXPECT_EQ(ArrangedWindowPlaces(3, screen, smallest),
                  QList<QRect>({{0, 0, w, h / 3}, {0, h / 3, w, h / 3}, {0, 2 * h / 3, w, h / 3}}))
            << "smallest " << smallest.width() << "x" << smallest.height() << " on " << w;
        EXPECT_EQ(ArrangedWindowPlaces(4, screen, smallest),
                  QList<QRect>({{0, 0, w / 2, h / 2}, {0, h / 2, w / 2, h / 2}, {w / 2, 0, w / 2, h / 2},
                                {w / 2, h / 2, w / 2, h / 2}}))
            << "smallest " << smallest.width() << "x" << smallest.height() << " on " << w;
    }
    TService<IMessageQueueService>::Register(nullptr);
    TService<IJobSchedulerService>::Register(nullptr);
    SetSettingsFolder({});
}

} // namespace
