// The main window started as the program starts it, on the example workspace: every required
// service slot is filled, and a walk over the main menu, the tree popup at each level and the map
// popup triggers every enabled entry and sees it open a window or do something; an entry is
// disabled only by its state or because nobody registered its window. Windows and modal dialogs
// that an entry opens are closed again at once.

#include "app/wiring/ProgramParts.h"
#include "app/wiring/ServiceSlots.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/messaging/MessageQueue.h"
#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "core/ui/MultiConfigForm.h"
#include "core/stations/StationTree.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphWindowService.h"
#include "platform/settings/Registry.h"
#include "shell/ExampleWorkspace.h"
#include "shell/Heartbeat.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/StationTreePanel.h"
#include "shell/ui/Vantor3Form.h"
#include "sonde/window/DepthDiagram.h"
#include "tests/app_wiring/ExampleProgram.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUrl>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Records every window that appears and closes it again from the event loop, so that a modal
// dialog's own loop ends as well.
class TWindowCloser : public QObject {
    Q_OBJECT
public:
    explicit TWindowCloser(QWidget* mainWindow) : mainWindow(mainWindow) { qApp->installEventFilter(this); }
    ~TWindowCloser() override { qApp->removeEventFilter(this); }
    QStringList Shown;
    bool Dismissing = true;

public slots:
    // Links the entries open land here instead of in a browser.
    void OpenUrl(const QUrl& url) { Shown << url.toString(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && widget != mainWindow &&
            !qobject_cast<QMenu*>(widget) && !widget->inherits("QTipLabel")) {
            Shown << widget->objectName() + QLatin1Char(':') + QLatin1String(widget->metaObject()->className());
            if (Dismissing)
                QMetaObject::invokeMethod(widget, [widget] { Dismiss(widget); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void Dismiss(QWidget* widget)
    {
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Close})
                if (QAbstractButton* button = box->button(answer)) {
                    button->click();
                    return;
                }
        }
        // A dialog that asks before it is closed by its frame is left by its Cancel button.
        if (auto* cancel = widget->findChild<QPushButton*>(QStringLiteral("CancelButton")); cancel && cancel->isVisible())
            cancel->click();
        else if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
        else
            widget->close();
    }

    QWidget* mainWindow;
};

class MenuWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartExampleProgram(home.path(), settings.path(), jobs, queue);
        if (HasFatalFailure())
            return;
        OracleSettingsFilePresent = true;  // shows the central-database settings item to the walk
        CreateLastingWindows();
        form = new TVantor3Form;
        form->ConfirmClose = [this] {
            ++closeAsked;
            return false;
        };
        form->show();
        QApplication::processEvents();
        closer = std::make_unique<TWindowCloser>(form);
        QDesktopServices::setUrlHandler(QStringLiteral("https"), closer.get(), "OpenUrl");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), closer.get(), "OpenUrl");
    }
    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        closer.reset();
        if (IGraphWindowService* graphs = TService<IGraphWindowService>::Get())
            graphs->CloseAllGraphWindows();
        form->ConfirmClose = [] { return true; };
        form->close();
        delete form;
        FreeLastingWindows();
        StopProgramServices();
        TService<IMessageQueueService>::Register(nullptr);
        TService<IJobSchedulerService>::Register(nullptr);
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
        SelectedNode = nullptr;
        OracleSettingsFilePresent = false;
    }

    // Triggers every visible entry of menu and its sub-menus (after their states were set as
    // when they open) and reports the entries that did nothing or were disabled with no reason.
    void Walk(QMenu* menu, const QString& where)
    {
        emit menu->aboutToShow();
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            if (action->menu()) {
                Walk(action->menu(), where + QLatin1Char('/') + action->menu()->objectName());
                continue;
            }
            const QString name = where + QLatin1Char('/') + action->objectName();
            walked << name;
            if (!action->isEnabled()) {
                const QVariant window = action->property(ShellWindowProperty);
                if (window.isValid())
                    EXPECT_FALSE(ShellWindowRegistered(static_cast<TShellWindow>(window.toInt()))) << name.toStdString();
                else
                    EXPECT_TRUE(DisabledByState.contains(action->objectName())) << name.toStdString() << " is disabled";
                continue;
            }
            Trigger(action, name);
            emit menu->aboutToShow();  // the entry may have changed the selection
        }
    }

    void Trigger(QAction* action, const QString& name)
    {
        closer->Shown.clear();
        messages.Clear();
        const int asked = closeAsked;
        action->trigger();
        for (int round = 0; round < 5; ++round)
            QApplication::processEvents();
        const bool didSomething = !closer->Shown.isEmpty() || !messages.Messages().isEmpty() ||
                                  closeAsked != asked || WorksInPlace.contains(action->objectName());
        EXPECT_TRUE(didSomething) << name.toStdString() << " did nothing";
        ++triggered;
    }

    void WalkTreePopupAt(TTreeNode* node)
    {
        ASSERT_NE(node, nullptr);
        form->StationTreePanel().View()->SelectNode(node);
        QApplication::processEvents();
        ASSERT_EQ(SelectedNode, node);
        Walk(form->StationTreePanel().findChild<QMenu*>(QStringLiteral("TreePopup")),
             QStringLiteral("TreePopup%1").arg(node->Level()));
    }

    // Commands whose effect stays inside the main window: the walk sees no window for them.
    const QStringList WorksInPlace = {
        "AnordnenMenuItem",    // arranges open graph windows (none are open)
        "RefreshMapMenuItem",  // reads the stations' latest values into the map
        "FullExtentMenuItem",  // the map shows its whole extent
        "EditSensorSymbols",   // starts an optional outside program, silently absent here
    };
    // Entries that open no window and are disabled by the state the walk leaves them in.
    const QStringList DisabledByState = {
        "ReZoomMenuItem",  // nothing to zoom back to
    };

    QTemporaryDir home;
    QTemporaryDir settings;
    TMessageCapture messages;
    TJobScheduler jobs;
    TMessageQueue queue{[] { return ProgramDir(); }};
    TVantor3Form* form = nullptr;
    std::unique_ptr<TWindowCloser> closer;
    int closeAsked = 0;
    int triggered = 0;
    QStringList walked; // the visible entries reached
};

}  // namespace

TEST_F(MenuWalkTest, EveryRequiredServiceSlotIsFilledAtStartAndAnEmptyOneIsLogged)
{
    EXPECT_EQ(EmptyRequiredSlots().join(", ").toStdString(), "");

    QStringList logged;
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { logged << line; });
    IGraphWindowService* graphs = TService<IGraphWindowService>::Get();
    TService<IGraphWindowService>::Register(nullptr);
    LogEmptyRequiredSlots();
    TService<IGraphWindowService>::Register(graphs);
    SetProgramLogSink(previous);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.front().contains(QStringLiteral("IGraphWindowService")));
}

TEST_F(MenuWalkTest, EveryEnabledEntryOfTheMenusAndPopupsOpensOrDoesSomething)
{
    ASSERT_TRUE(form->StartSucceeded());
    TTreeNode* workspace = form->StationTree().GetFirstNode();
    ASSERT_NE(workspace, nullptr);
    // Deleting from the all-stations region asks first (and the walk says no); from another region
    // a station would go at once.
    TTreeNode* region = workspace->GetFirstChild();
    while (region && region->Data()->Number != QLatin1String(AllStationsRegionNumber))
        region = region->GetNextSibling();
    ASSERT_NE(region, nullptr);
    TTreeNode* station = region->GetFirstChild();
    ASSERT_NE(station, nullptr);
    TTreeNode* sensor = station->GetFirstChild();
    ASSERT_NE(sensor, nullptr);

    // The web server's and the alive check's items show only while there is one to look at.
    ProgramOptions.Web_Server = true;
    form->Heartbeat().AlivePeerCount = 1;
    form->StationTreePanel().View()->SelectNode(sensor);
    for (QAction* top : form->menuBar()->actions())
        if (top->menu() && top->isVisible())
            Walk(top->menu(), top->menu()->objectName());
    for (TTreeNode* node : {workspace, region, station, sensor})
        WalkTreePopupAt(node);
    for (TTreeNode* node : {station, sensor}) {
        form->StationTreePanel().View()->SelectNode(node);
        Walk(form->findChild<QMenu*>(QStringLiteral("KartePopup")), QStringLiteral("KartePopup"));
    }
    EXPECT_GT(triggered, 30);
    EXPECT_TRUE(walked.contains("ExtrasMenu/WebServerMenuItem"));
    EXPECT_TRUE(walked.contains("ExtrasMenu/AliveCheckMenuItem"));
    form->Heartbeat().AlivePeerCount = 0;
}

TEST_F(MenuWalkTest, EvaluatingASensorOpensItsGraphAndShiftAddsTheNextToIt)
{
    closer->Dismissing = false;
    const auto* graphs = static_cast<TGraphWindowService*>(TService<IGraphWindowService>::Get());
    TTreeNode* station = form->StationTree().GetFirstNode()->GetFirstChild()->GetFirstChild();
    ASSERT_GE(station->Count(), 2);
    TTreeNode* first = station->GetFirstChild();
    TTreeNode* second = first->GetNextSibling();

    form->StationTreePanel().View()->SelectNode(first);
    form->StationTreePanel().Evaluate();
    ASSERT_EQ(graphs->Windows().size(), 1);

    form->StationTreePanel().View()->SelectNode(second);
    ShiftHeld = true;
    form->StationTreePanel().Evaluate();
    ShiftHeld = false;
    ASSERT_EQ(graphs->Windows().size(), 1);
    EXPECT_EQ(graphs->Windows().front()->SensorCount(), 2);

    // Without Shift the sensor gets a window of its own.
    form->StationTreePanel().Evaluate();
    EXPECT_EQ(graphs->Windows().size(), 2);
    EXPECT_EQ(messages.Messages().join("\n").toStdString(), "");
}

TEST_F(MenuWalkTest, ASensorWithoutItsDataFileNamesTheFileAndOpensNothing)
{
    TTreeNode* sensor = form->StationTree().GetFirstNode()->GetFirstChild()->GetFirstChild()->GetFirstChild();
    const TSensor* data = sensor->DataAs<TSensor>();
    ASSERT_NE(data, nullptr);
    const QString folder = GetStationDir(ExampleWorkspaceNumber, data->Station->Number);
    ASSERT_TRUE(QFile::remove(StoredFilePath(folder, QStringLiteral("SSD") + data->Number)));

    form->StationTreePanel().View()->SelectNode(sensor);
    form->StationTreePanel().Evaluate();
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages().front().contains(folder + QStringLiteral("SSD") + data->Number));
    EXPECT_TRUE(closer->Shown.filter(QStringLiteral("TGraphForm")).isEmpty());
}

TEST_F(MenuWalkTest, StationXmlBlocksFromTheFileMenuAddTheirStationOrShowWhyNot)
{
    ASSERT_TRUE(form->StartSucceeded());
    const int workspace = GetNodeWorkspaceNumber(form->StationTree().GetFirstNode());
    TShellWindowRequest request;
    request.Workspace = workspace;
    request.Text = QStringLiteral("<STATION><STATIONID>4711</STATIONID></STATION>");
    EXPECT_TRUE(OpenShellWindow(TShellWindow::StationXmlImport, request));
    QString station;
    ASSERT_TRUE(TryStationNumber(QStringLiteral("4711"), station));
    EXPECT_NE(FindStationNode(form->StationTree(), workspace, station), nullptr);
    EXPECT_TRUE(messages.Messages().isEmpty());

    request.Text = QStringLiteral("<STATION><NAME>no number</NAME></STATION>");
    EXPECT_FALSE(OpenShellWindow(TShellWindow::StationXmlImport, request));
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages().front().contains(QStringLiteral("STATIONID")));

    request.Text = home.filePath(QStringLiteral("missing.xml"));
    EXPECT_FALSE(OpenShellWindow(TShellWindow::TelmaraXmlImport, request));
    EXPECT_EQ(messages.Messages().size(), 2);
}

TEST_F(MenuWalkTest, AGraphWindowsDepthItemAndAStoredDepthConfigurationOpenDepthDiagrams)
{
    closer->Dismissing = false;
    TTreeNode* station = form->StationTree().GetFirstNode()->GetFirstChild()->GetFirstChild();
    const QString number = station->Data()->Number;
    const QString folder = GetStationDir(ExampleWorkspaceNumber, number);
    TSsParameter depth;
    InitSensorParams(QStringLiteral("0018"), depth);
    depth.Name = QStringLiteral("Depth");
    ASSERT_TRUE(WriteSensorParams(folder, depth.Nr, depth, ExampleWorkspaceNumber));
    ASSERT_TRUE(CreateSensorDataStore(folder, depth.Nr, ExampleWorkspaceNumber));

    form->StationTreePanel().View()->SelectNode(station->GetFirstChild());
    form->StationTreePanel().Evaluate();
    const auto* graphs = static_cast<TGraphWindowService*>(TService<IGraphWindowService>::Get());
    ASSERT_EQ(graphs->Windows().size(), 1);
    TGraphForm* graph = graphs->Windows().front();
    auto* extras = graph->findChild<QMenu*>(QStringLiteral("Extras"));
    emit extras->aboutToShow();
    QAction* item = graph->findChild<QAction*>(QStringLiteral("DepthPlotMenuItem1"));
    ASSERT_NE(item, nullptr) << "the station's depth sensor is offered";
    EXPECT_EQ(item->text(), "Depth");
    item->trigger();
    EXPECT_EQ(closer->Shown.filter(QStringLiteral("TDepthGraphForm")).size(), 1);

    TDepthConfig config{number, depth.Nr, 0, 10, 0, 0, {{station->GetFirstChild()->Data()->Number, Qt::red, 0, 5}}};
    ASSERT_TRUE(WriteDepthConfig(WorkspaceFolder(ExampleWorkspaceNumber), ExampleWorkspaceNumber, "Profil", config));
    closer->Shown.clear();
    TService<IMultiGraphOpener>::Get()->OpenMultiGraph(ExampleWorkspaceNumber, QStringLiteral("Profil"));
    EXPECT_EQ(closer->Shown.filter(QStringLiteral("TDepthGraphForm")).size(), 1);
    EXPECT_EQ(graphs->Windows().size(), 1) << "a depth configuration opens no graph window";
    EXPECT_EQ(messages.Messages().join("\n").toStdString(), "");
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("TDepthGraphForm"))
            window->close();
}

#include "MenuWalkTest.moc"
