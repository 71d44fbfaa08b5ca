// The program's Exit with windows of many kinds open, the main window started as the program
// starts it on the example workspace and its event loop ended as app/main.cpp ends it: confirmed,
// every window closes and the loop ends; a window that keeps its changes stops the exit with the
// main window still there.

#include "app/wiring/ProgramClosing.h"
#include "app/wiring/ProgramParts.h"
#include "automation/jobs/JobScheduler.h"
#include "automation/messaging/MessageQueue.h"
#include "comm/link/ComPortOwners.h"
#include "comm/ui/CommMainDlgForm.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramClosing.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/ui/ProgramEnd.h"
#include "graph/ui/GraphEditorBox.h"
#include "graph/ui/GraphForm.h"
#include "graph/ui/GraphWindowService.h"
#include "core/stations/StationTree.h"
#include "script/ui/ScriptEditorForm.h"
#include "script/ui/SourceEdit.h"
#include "shell/ui/SensorDialog.h"
#include "platform/port/Vport.h"
#include "platform/settings/Registry.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/Vantor3Form.h"
#include "tests/app_wiring/ExampleProgram.h"
#include "tests/app_wiring/ProgramBoxes.h"
#include "tests/comm_link/DirectLinePath.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// A window shown modally (a dialog's question) is answered at once, by default with its Cancel,
// so that opening a window never waits for a user.
class TModalDismisser : public QObject {
public:
    explicit TModalDismisser(std::function<void(QDialog&)> answer = [](QDialog& dialog) { dialog.reject(); })
        : answer(std::move(answer))
    {
        qApp->installEventFilter(this);
    }
    ~TModalDismisser() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() == QEvent::Show && dialog && dialog->isModal())
            QMetaObject::invokeMethod(dialog, [this, dialog] { answer(*dialog); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QDialog&)> answer;
};

// The windows that keep the program's event loop from ending while they show.
QStringList CountingWindows(const QWidget* mainWindow)
{
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != mainWindow && window->isVisible() && window->testAttribute(Qt::WA_QuitOnClose) &&
            window->windowType() != Qt::Popup && window->windowType() != Qt::ToolTip)
            shown << QLatin1String(window->metaObject()->className());
    shown.sort();
    return shown;
}

// Types text into line as its user would, key by key.
void TypeInto(QLineEdit* line, const QString& text)
{
    line->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(line, &press);
    }
}

const QString Station = QStringLiteral("0000001001");
const QString Sensor = QStringLiteral("0001");

class WindowExitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartExampleProgram(home.path(), settings.path(), jobs, queue);
        if (HasFatalFailure())
            return;
        CreateLastingWindows();
        form = new TVantor3Form;
        askToLeave = form->ConfirmClose;
        form->ConfirmClose = [] { return true; };
        form->show();
        QApplication::processEvents();
        quitOnLastWindow = QGuiApplication::quitOnLastWindowClosed();
        end = EndEventLoopWithLastWindow(*qApp);
    }
    void TearDown() override
    {
        QObject::disconnect(end);
        QGuiApplication::setQuitOnLastWindowClosed(quitOnLastWindow);
        if (form) {
            EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
        }
        TService<IMessageQueueService>::Register(nullptr);
        TService<IJobSchedulerService>::Register(nullptr);
        SetSettingsFolder({});
        ProgramOptions = TProgramOptions();
        SelectedNode = nullptr;
    }

    // File › Exit as the user chooses it, in the program's event loop; true when the loop ended
    // with the main window's close within giveUpMs.
    bool ExitEndsTheEventLoop(int giveUpMs = 5000)
    {
        QTimer::singleShot(0, form, [this] { form->findChild<QAction*>(QStringLiteral("BeendenMenuItem"))->trigger(); });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        giveUp.start(giveUpMs);
        return QApplication::exec() == 0;
    }
    template <class Window>
    static Window* ShownWindow()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<Window*>(window); found && found->isVisible())
                return found;
        return nullptr;
    }
    static TGraphForm* OpenGraph()
    {
        TShellWindowRequest request;
        request.Workspace = 1;
        request.Station = Station;
        request.Sensor = Sensor;
        if (!OpenShellWindow(TShellWindow::EvaluateSensor, request))
            return nullptr;
        auto* graphs = dynamic_cast<TGraphWindowService*>(TService<IGraphWindowService>::Get());
        return graphs && !graphs->Windows().isEmpty() ? graphs->Windows().last() : nullptr;
    }

    QTemporaryDir home;
    QTemporaryDir settings;
    TGermanFormats formats;
    TJobScheduler jobs;
    TMessageQueue queue{[] { return ProgramDir(); }};
    TVantor3Form* form = nullptr;
    std::function<bool()> askToLeave;  // the main window's own close question
    QMetaObject::Connection end;
    bool quitOnLastWindow = true;
};

} // namespace

// Windows of their own (no parent) of every kind the program opens without waiting for them:
// Exit and OK close each of them and the main window, and the event loop ends.
TEST_F(WindowExitTest, ExitWithEachKindOfWindowOpenClosesThemAllAndEndsTheProgram)
{
    {
        const TModalDismisser dismisser;
        for (const TShellWindow kind :
             {TShellWindow::ScriptEditor, TShellWindow::JobManager, TShellWindow::AddressBook,
              TShellWindow::SondesOverview, TShellWindow::SondeWindow, TShellWindow::SondeTerminal,
              TShellWindow::ScriptManager, TShellWindow::AlarmLevelBrowser, TShellWindow::AliveWindow,
              TShellWindow::DebugInfo, TShellWindow::KvrStatus, TShellWindow::BackupWindow,
              TShellWindow::RedundantSensors, TShellWindow::SearchWindow, TShellWindow::RawDataPool,
              TShellWindow::Isolines, TShellWindow::EvaluateSensor}) {
            TShellWindowRequest request;
            request.Workspace = 1;
            request.Station = Station;
            request.Sensor = Sensor;
            request.Port = 1;
            OpenShellWindow(kind, request);
            for (int round = 0; round < 3; ++round)
                QApplication::processEvents();
        }
    }
    // Some windows open from a queued call or once their peer answers: on a busy machine later.
    const QStringList kinds{"TScriptEditorForm", "TJobManagerForm", "TQuorvaneSondeForm", "TGraphForm"};
    PumpUntil([&] {
        const QStringList open = CountingWindows(form);
        return std::all_of(kinds.begin(), kinds.end(), [&](const QString& kind) { return open.contains(kind); });
    });
    const QStringList open = CountingWindows(form);
    for (const QString& kind : kinds)
        EXPECT_TRUE(open.contains(kind)) << kind.toStdString() << " not open: " << open.join(' ').toStdString();
    EXPECT_TRUE(ExitEndsTheEventLoop()) << "still open: " << CountingWindows(form).join(' ').toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(CountingWindows(form), QStringList());
}

// A graph window holds a value not yet applied in its editor and its user answers No to leaving
// the editor: the exit stops, the graph window and the main window stay; answered Yes, the
// program ends.
TEST_F(WindowExitTest, AGraphWindowThatKeepsItsChangesStopsTheExitWithTheMainWindowStill)
{
    TGraphForm* graph = OpenGraph();
    ASSERT_NE(graph, nullptr);
    TGraphEditorBox& editor = graph->Editor();
    graph->findChild<QPushButton*>(QStringLiteral("EditorButton"))->click();
    ASSERT_TRUE(PumpUntil([&] { return editor.Active(); })); // a period of several days is copied in a worker
    graph->MoveRuler(graph->ActiveRuler(), TodayDate() - 1 + 10.0 / 24);
    editor.AskValue = [](const QString&, const QString&, QString& answer) {
        answer = QStringLiteral("123,5");
        return true;
    };
    graph->findChild<QPushButton*>(QStringLiteral("EinzelwertButton"))->click();
    ASSERT_TRUE(editor.Modified());

    int asked = 0;
    bool answer = false;
    const TQuestionSink previous = SetQuestionSink([&](const QString&) {
        ++asked;
        return answer;
    });
    EXPECT_FALSE(ExitEndsTheEventLoop(1000));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(graph->isVisible());
    EXPECT_TRUE(form->isVisible());
    answer = true;
    EXPECT_TRUE(ExitEndsTheEventLoop());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(CountingWindows(form), QStringList());
    SetQuestionSink(previous);
}

// The exit while the script editor runs a script, with a graph window and a dialog holding typed
// input open: the editor refuses ("Script is currently running"), and every other window is still
// there as it was, the dialog with its text; once the run has ended the exit ends the program.
TEST_F(WindowExitTest, AnExitTheScriptEditorRefusesLeavesEveryOtherWindowAsItWas)
{
    QPointer<TGraphForm> graph = OpenGraph();
    ASSERT_NE(graph, nullptr);
    TShellWindowRequest request;
    request.Workspace = 1;
    ASSERT_TRUE(OpenShellWindow(TShellWindow::ScriptEditor, request));
    QPointer<TScriptEditorForm> editor = ShownWindow<TScriptEditorForm>();
    ASSERT_NE(editor, nullptr);
    editor->AskSaveChanges = [](const QString&) { return QMessageBox::No; };
    editor->Source()->setText(QStringLiteral("var i: Integer;\r\nwhile True do i := i + 1;\r\n"));
    QDialog typed;
    auto* line = new QLineEdit(&typed);
    typed.show();
    TypeInto(line, QStringLiteral("Pegel"));

    // The dialog's question, whenever it comes, is answered Yes: the editor keeps it open anyway.
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; });
    bool refusedWhileRunning = false;
    QTimer::singleShot(0, editor, [&] { editor->findChild<QAction*>(QStringLiteral("ExecuteButton"))->trigger(); });
    // Inside the run, once the exit was tried: the run is stopped.
    QTimer::singleShot(300, form, [&] {
        refusedWhileRunning = form->isVisible();
        editor->findChild<QAction*>(QStringLiteral("StopButton"))->trigger();
    });
    EXPECT_FALSE(ExitEndsTheEventLoop(1000));
    EXPECT_TRUE(refusedWhileRunning);
    EXPECT_TRUE(graph && graph->isVisible()) << "the graph window was closed by an exit that did not happen";
    EXPECT_TRUE(typed.isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("Pegel"));
    EXPECT_TRUE(editor && editor->isVisible());

    EXPECT_TRUE(ExitEndsTheEventLoop());
    EXPECT_EQ(CountingWindows(form), QStringList());
    SetQuestionSink(previous);
}

// Text typed into a new sensor's dialog counts as a change: the exit asks whether it may be
// dropped. No keeps the dialog with its text and the main window; Yes ends the program.
TEST_F(WindowExitTest, TextTypedIntoANewSensorsDialogIsNotDroppedWithoutAQuestion)
{
    TShellWindowRequest request;
    request.Workspace = 1;
    request.Station = Station;
    request.Node = FindStationNode(form->StationTree(), 1, Station);
    ASSERT_NE(request.Node, nullptr);
    ASSERT_TRUE(OpenShellWindow(TShellWindow::SensorDialog, request));
    QPointer<TSensorDialog> dialog = ShownWindow<TSensorDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("Name_Edit"));
    ASSERT_NE(name, nullptr);
    TypeInto(name, QStringLiteral("Pegel Nord"));

    QStringList asked;
    bool answer = false;
    const TQuestionSink previous = SetQuestionSink([&](const QString& text) {
        asked << text;
        return answer;
    });
    EXPECT_FALSE(ExitEndsTheEventLoop(1000));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked.front().startsWith(dialog->windowTitle())) << asked.front().toStdString();
    EXPECT_TRUE(dialog && dialog->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Pegel Nord"));
    EXPECT_TRUE(form->isVisible());
    answer = true;
    EXPECT_TRUE(ExitEndsTheEventLoop());
    EXPECT_EQ(CountingWindows(form), QStringList());
    SetQuestionSink(previous);
}

// A read from the communication window waits on a logger that never answers: Exit and OK end the
// program all the same; its closing cancels the read, waits for it within its bound, gives the
// port back and frees the window.
TEST_F(WindowExitTest, ExitDuringAReadFromASilentLoggerCancelsTheReadAndEndsTheProgram)
{
    constexpr int Com = 5;
    TPtyPair pty;  // nobody reads or answers on the logger's side
    ASSERT_TRUE(pty.Valid());
    const int path = SaveDirectLinePath(QStringLiteral("Silent line"), Com);
    ASSERT_GE(path, 0);
    SetComPortDevice(Com, pty.SlavePath);

    TShellWindowRequest request;
    request.Workspace = 1;
    request.Station = Station;
    ASSERT_TRUE(OpenShellWindow(TShellWindow::CommunicationWindow, request));
    QPointer<TUV3KomMainDlgFrm> comm = ShownWindow<TUV3KomMainDlgFrm>();
    ASSERT_NE(comm, nullptr);
    comm->SelectCommPath(path);
    comm->findChild<QCheckBox*>(QStringLiteral("ChkBoxAlleSensoren"))->setChecked(true);
    comm->findChild<QCheckBox*>(QStringLiteral("ChkBoxAlleDaten"))->setChecked(true);
    const TMessageCapture shown;
    const TMessageIconCapture boxes;
    comm->findChild<QPushButton*>(QStringLiteral("ButStart"))->click();
    ASSERT_TRUE(comm->Running()) << (shown.Messages() + boxes.Texts()).join('\n').toStdString();

    EXPECT_TRUE(ExitEndsTheEventLoop()) << "still open: " << CountingWindows(form).join(' ').toStdString();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(CloseProgram(form, nullptr, QDeadlineTimer(ProgramClosingBoundMs)));
    form = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(comm.isNull()) << "the window of the cancelled read was not freed";
    EXPECT_EQ(ComPortOwner(Com), ComPortFree);
    SetComPortDevice(Com, {});
}

// The communication window stays on top of the main window. The close question opens over it,
// where its user sees it, not under it; OK there ends the program.
TEST_F(WindowExitTest, TheCloseQuestionOpensOverTheStayOnTopCommunicationWindow)
{
    TShellWindowRequest request;
    request.Workspace = 1;
    request.Station = Station;
    ASSERT_TRUE(OpenShellWindow(TShellWindow::CommunicationWindow, request));
    QWidget* comm = ShownWindow<TUV3KomMainDlgFrm>();
    ASSERT_NE(comm, nullptr);
    ASSERT_TRUE(comm->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form->ConfirmClose = askToLeave;

    const TProgramBoxes boxes;
    QString asked;
    const QWidget* owner = nullptr;
    const TModalDismisser answer([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        owner = box->parentWidget();
        box->button(QMessageBox::Ok)->click();
    });
    EXPECT_TRUE(ExitEndsTheEventLoop());
    EXPECT_EQ(asked, LangText(160));
    EXPECT_EQ(owner, comm) << (owner ? owner->metaObject()->className() : "no owner");
}
