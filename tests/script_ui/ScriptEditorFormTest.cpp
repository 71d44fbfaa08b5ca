// The script editor offscreen, through its object names: runs with preset variables, errors shown
// at their place, protected files, saving on close, and debugging with breakpoints, steps, the
// watch list, the value under the mouse and a graph plug-in run handed to the editor.

#include "script/ui/ScriptEditorForm.h"

#include "core/base/LangTexts.h"
#include "graph/window/GraphSelectionSource.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/PluginRuns.h"
#include "script/env/ScriptScrambler.h"
#include "script/env/functions/SystemScriptFunctions.h"
#include "script/ui/ScriptForm.h"
#include "script/ui/ScriptManagerForm.h"
#include "script/ui/SourceEdit.h"
#include "script/ui/WatchListForm.h"
#include "tests/core/WorkspaceFixture.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

inline void PrintTo(const TPresetVariable& row, std::ostream* os)
{
    *os << row.Name.toStdString() << '=' << row.Value.toStdString();
}

// Stands in for a graph window: the editor finds the last one by its class name.
class TGraphForm : public QWidget {
    Q_OBJECT
};

namespace {

// The selection of one window showing two curves.
class TTwoCurveGraphs : public IGraphSelectionSource {
public:
    explicit TTwoCurveGraphs(const QObject& window) : window(window) {}
    std::optional<TGraphPluginContext> SelectionOf(const QObject* asked) override
    {
        if (asked != &window)
            return std::nullopt;
        TGraphPluginContext shown;
        shown.Start = 45301;
        shown.End = 45302;
        shown.Slots = {{"0000001001", "0001"}, {"0000001002", "0007"}};
        return shown;
    }

private:
    const QObject& window;
};

class ScriptEditorFormTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;
    TMessageCapture messages;
    QPointer<TScriptEditorForm> editor;

    void SetUp() override
    {
        AddSystemScriptFunctions();
        RegisterScriptEditorWindow(true);
        editor = new TScriptEditorForm(TWorkspaceFixture::Workspace);
        editor->AskSaveChanges = [](const QString&) { return QMessageBox::No; };
        editor->show();
    }
    void TearDown() override
    {
        if (editor) {
            editor->Source()->setModified(false);
            delete editor;
        }
        RegisterScriptEditorWindow(false);
    }
    QString Result() const { return editor->findChild<QPlainTextEdit*>("ResultMemo")->toPlainText(); }
    // Runs start, which does not end by itself, with the editor's Stop pressed 100 ms later; false
    // when Stop did not reach it and a watchdog had to end it.
    bool EndedByStop(const std::function<void()>& start)
    {
        QTimer::singleShot(100, editor, [this] { Action("StopButton")->trigger(); });
        std::atomic<bool> ended{false};
        std::atomic<bool> watchdogStopped{false};
        std::thread watchdog([&] {
            for (int waited = 0; waited < 5000 && !ended; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            if (!ended) {
                watchdogStopped = true;
                TProgramRun::ForEachRunningScript([](TProgramRun& run) { run.Stop(); });
            }
        });
        start();
        ended = true;
        watchdog.join();
        return !watchdogStopped;
    }
    QString Status() const { return editor->findChild<QLabel*>("StatusText")->text(); }
    QAction* Action(const char* name) const { return editor->findChild<QAction*>(name); }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(editor, &press);
    }
    // Runs action once, from the event loop, as soon as the editor's run is paused.
    void WhenPaused(std::function<void()> action)
    {
        auto* timer = new QTimer(editor);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, action] {
            if (editor->IsPaused()) {
                timer->deleteLater();
                timer->stop();
                action();
            }
        });
        timer->start(1);
    }
    // The editor's watch list with one row per name, read from the paused run.
    TWatchListForm* WatchNames(const QStringList& names)
    {
        editor->ShowWatchList();
        auto* watch = editor->findChild<TWatchListForm*>("WatchListForm");
        for (int row = 0; row < names.size(); ++row) {
            if (row > 0) {
                watch->AddRow();
            }
            watch->Grid()->setItem(row, 0, new QTableWidgetItem(names[row]));
        }
        watch->UpdateValues(*editor->PausedVariables());
        return watch;
    }
    QString WriteFile(const QString& name, const QString& text)
    {
        const QString path = ws.ProgramFolder() + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        return path;
    }
};

} // namespace

TEST_F(ScriptEditorFormTest, RunsWithPresetVariablesAndADroppedStationNameHoldingAQuote)
{
    editor->SetPresetVariables({{"N", "41+1"}, {"", "'skipped'"}, {"_STATION1", "'O''Brien'"}});
    editor->Source()->setText("PrintLn(GetGlobalVar('N'));\r\nPrint(GetGlobalVar('_STATION1'));\r\n");
    Action("ExecuteButton")->trigger();
    EXPECT_EQ(Result(), QStringLiteral("42\nO'Brien"));
    EXPECT_TRUE(Action("ExecuteButton")->isEnabled());
    EXPECT_FALSE(Action("StopButton")->isEnabled());
}

TEST_F(ScriptEditorFormTest, ARunGetsTheSelectionOfTheLastGraphWindow)
{
    TGraphForm window;
    window.show();
    TTwoCurveGraphs graphs(window);
    GraphSelectionSource::Register(&graphs);
    editor->Source()->setText("Print(IntToStr(GetGlobalVar('_SENSORCOUNT')) + ' ' + GetGlobalVar('_STATION1') + ' ' + "
                              "GetGlobalVar('_SENSOR1') + ' ' + GetGlobalVar('_STATION2') + ' ' + "
                              "GetGlobalVar('_SENSOR2'));\r\n");
    Action("ExecuteButton")->trigger();
    GraphSelectionSource::Register(nullptr);
    EXPECT_EQ(Result(), "2 0000001001 0001 0000001002 0007");
}

TEST_F(ScriptEditorFormTest, ErrorsSelectTheirLineOrTheirVariablesRow)
{
    editor->Source()->setText("PrintLn(1);\r\nPrintLn(1;\r\n");
    Action("ExecuteButton")->trigger();
    EXPECT_TRUE(Result().contains("[line: 2"));
    EXPECT_EQ(editor->Source()->CaretLine(), 2);
    EXPECT_EQ(editor->findChild<QTabWidget*>("PageControl")->currentIndex(), 0);

    editor->SetPresetVariables({{"A", "1"}, {"B", "1 +"}});
    editor->Source()->setText("PrintLn(1);\r\n");
    Action("SyntaxCheckItem")->trigger();
    EXPECT_EQ(Result(), QStringLiteral("OK"));
    Action("ExecuteItem")->trigger();
    EXPECT_TRUE(Result().contains("[line: 2"));
    EXPECT_EQ(editor->findChild<QTabWidget*>("PageControl")->currentIndex(), 1);
    EXPECT_EQ(editor->findChild<QTableWidget*>("VarListEditor")->currentRow(), 1);
}

TEST_F(ScriptEditorFormTest, TemplateErrorFoundTwiceOpensTheTranslatedCode)
{
    editor->Source()->setText("<% x := 1 + ; %>\r\n<p><% x := 1 + ; %>\r\n");
    Action("ExecuteButton")->trigger();
    EXPECT_TRUE(editor->findChild<QWidget*>("TemplateCodeLog") != nullptr);
    editor->Source()->setText("<html><% Send('hi'); %></html>");
    Action("ExecuteButton")->trigger();
    auto* preview = editor->findChild<QWidget*>("HtmlPreviewForm");
    ASSERT_TRUE(preview != nullptr);
    EXPECT_TRUE(preview->isVisible());
}

TEST_F(ScriptEditorFormTest, ProtectedFileShowsPlainTextAndSaveWritesItPlain)
{
    const QString plain = QStringLiteral("PrintLn('a');\r\n");
    const QString path = WriteFile("p.pas", ScrambleScriptText(plain, 3, 4));
    editor->ChooseOpenFile = [path] { return path; };
    Action("LoadItem")->trigger();
    EXPECT_EQ(editor->Source()->text(), plain);
    EXPECT_EQ(editor->FileName(), path);
    ASSERT_TRUE(editor->Save());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), plain);
}

TEST_F(ScriptEditorFormTest, YesToSavingKeepsTheWindowOpenWhenTheSaveFails)
{
    editor->Source()->setText("PrintLn(1);");
    editor->AskSaveChanges = [](const QString&) { return QMessageBox::Yes; };
    editor->ChooseSaveFile = [this](const QString&) { return ws.ProgramFolder() + "/missing/x.pas"; };
    EXPECT_FALSE(editor->close());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->Source()->text(), QStringLiteral("PrintLn(1);"));
    EXPECT_FALSE(messages.Messages().isEmpty());
}

TEST_F(ScriptEditorFormTest, BreakpointPausesAndF9ResumesWithoutASecondRun)
{
    editor->Source()->setText("PrintLn('a');\r\nPrintLn('b');\r\nPrintLn('c');\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(2);
    int pausedLine = 0;
    QString shownSoFar;
    WhenPaused([&] {
        pausedLine = editor->Debugger().CurrentLine();
        shownSoFar = Result();
        Key(Qt::Key_F9);
    });
    Key(Qt::Key_F9);
    EXPECT_EQ(pausedLine, 2);
    EXPECT_EQ(shownSoFar, QStringLiteral("a\n"));
    EXPECT_EQ(Result(), QStringLiteral("a\nb\nc\n"));
    EXPECT_FALSE(editor->IsPaused());
    EXPECT_EQ(editor->Debugger().CurrentLine(), -1);
}

TEST_F(ScriptEditorFormTest, NextLineStepsAndRunsToTheEndAfterTheLastLine)
{
    editor->Source()->setText("PrintLn('a');\r\nPrintLn('b');\r\n");
    std::vector<int> lines;
    std::function<void()> step = [&] {
        lines.push_back(editor->Debugger().CurrentLine());
        WhenPaused(step);
        Key(Qt::Key_F8);
    };
    WhenPaused(step);
    Key(Qt::Key_F8); // idle: Debug Mode on and a run that pauses at its first statement
    EXPECT_TRUE(editor->DebugMode());
    EXPECT_EQ(lines, (std::vector<int>{1, 2}));
    EXPECT_EQ(Result(), QStringLiteral("a\nb\n"));
}

// The key that paused the run is released in the source, which has the focus by then; at the start
// of a line no hint is looked for, so the status still tells of the pause.
TEST_F(ScriptEditorFormTest, ThePauseStaysInTheStatusWhenItsKeyIsReleasedAtALinesStart)
{
    editor->Source()->setText("PrintLn('a');\r\nPrintLn('b');\r\n");
    QString status;
    WhenPaused([&] {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_F8, Qt::NoModifier);
        QApplication::sendEvent(editor->Source(), &release);
        status = Status();
        Key(Qt::Key_F9);
    });
    Key(Qt::Key_F8);
    EXPECT_EQ(status, LangText(9693));
    EXPECT_EQ(Result(), QStringLiteral("a\nb\n"));
}

TEST_F(ScriptEditorFormTest, NextCommandWithoutDebugModeRunsToTheEnd)
{
    editor->Source()->setText("PrintLn('a');\r\n");
    Key(Qt::Key_F7);
    EXPECT_FALSE(editor->IsPaused());
    EXPECT_EQ(Result(), QStringLiteral("a\n"));
}

TEST_F(ScriptEditorFormTest, BreakpointsKeepTheirLineWhenLinesAreInsertedAbove)
{
    editor->Source()->setText("a;\r\nb;\r\nc;\r\n");
    emit editor->Source()->GutterClicked(3);
    editor->Source()->insertAt("x;\r\ny;\r\n", 0, 0);
    EXPECT_EQ(editor->Debugger().Breakpoints(), std::vector<int>{3});
    EXPECT_NE(editor->Source()->markersAtLine(2), 0u);
    EXPECT_EQ(editor->Source()->markersAtLine(4), 0u);
}

// The gutter is the line numbers and the glyph column: a click on either sets the breakpoint.
TEST_F(ScriptEditorFormTest, AClickOnALineNumberTogglesItsBreakpoint)
{
    editor->show();
    editor->Source()->setText("a;\r\nb;\r\nc;\r\n");
    QWidget* area = editor->Source()->viewport();
    const int lineHeight = editor->Source()->textHeight(0);
    const QPointF onLineTwo(2, lineHeight + lineHeight / 2);
    const auto click = [&] {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, onLineTwo, area->mapToGlobal(onLineTwo), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(area, &event);
        }
    };
    click();
    EXPECT_EQ(editor->Debugger().Breakpoints(), std::vector<int>{2});
    click();
    EXPECT_TRUE(editor->Debugger().Breakpoints().empty());
}

TEST_F(ScriptEditorFormTest, WatchListAndValueUnderTheMouseReadAndWriteWhilePaused)
{
    editor->Source()->setText("var i : Integer;\r\ni := 3;\r\nPrintLn(i);\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(3);
    QStringList seen;
    WhenPaused([&] {
        TWatchListForm* watch = WatchNames({"i"});
        QTableWidget* grid = watch->Grid();
        grid->setCurrentCell(0, 1);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        for (const char* typed : {"", "abc", "7"}) { // an empty value refreshes the list
            grid->setItem(0, 1, new QTableWidgetItem(typed));
            QApplication::sendEvent(watch, &enter);
            seen << grid->item(0, 1)->text();
        }
        editor->Source()->setCursorPosition(1, 0);
        emit editor->Source()->CtrlMouseReleased();
        seen << Status();
        editor->Source()->setCursorPosition(2, 2);
        emit editor->Source()->CtrlMouseReleased();
        seen << Status();
        Action("PauseButton")->trigger();
    });
    Action("ExecuteButton")->trigger();
    EXPECT_EQ(seen, QStringList({"3", "3", "7", "i = 7", "PrintLn = "}));
    EXPECT_EQ(Result().toStdString(), "7\n");
}

// Ctrl+click on a variable while paused, then Ctrl let go, as a hand does it: the value stays in the
// status bar; a key that types still brings the signature hint back.
TEST_F(ScriptEditorFormTest, TheValueUnderTheMouseStaysWhenCtrlIsLetGo)
{
    editor->Source()->setText("var i : Integer;\r\ni := 3;\r\nPrintLn(i);\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(3);
    QStringList seen;
    WhenPaused([&] {
        editor->Source()->setCursorPosition(1, 1);  // after the "i" of "i := 3"
        emit editor->Source()->CtrlMouseReleased();
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(editor->Source(), &ctrlUp);
        seen << Status();
        QKeyEvent letterUp(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(editor->Source(), &letterUp);
        seen << Status();
        Action("PauseButton")->trigger();
    });
    Action("ExecuteButton")->trigger();
    EXPECT_EQ(seen, QStringList({"i = 3", ""}));
}

// A value typed into the cell's editor and confirmed with one Enter is written before the run goes
// on; a name typed there with Enter gets its variable's value.
TEST_F(ScriptEditorFormTest, AWatchValueConfirmedWithOneEnterInTheCellEditorIsWritten)
{
    editor->Source()->setText("var x, y : Float;\r\nx := 2.5;\r\ny := 4;\r\nx := x + 1;\r\nPrintLn(x);\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(4);
    QStringList seen;
    WhenPaused([&] {
        TWatchListForm* watch = WatchNames({"x", "q"});
        QTableWidget* grid = watch->Grid();
        auto typeAndEnter = [&](int row, int column, const QString& text) {
            grid->setCurrentCell(row, column);
            grid->editItem(grid->item(row, column) ? grid->item(row, column) : new QTableWidgetItem);
            auto* cellEditor = grid->findChild<QLineEdit*>();
            ASSERT_NE(cellEditor, nullptr);
            cellEditor->setText(text);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(cellEditor, &enter);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
        };
        typeAndEnter(0, 1, "100");
        seen << grid->item(0, 1)->text();
        typeAndEnter(1, 0, "y");
        seen << grid->item(1, 1)->text();
        Action("PauseButton")->trigger();
    });
    Action("ExecuteButton")->trigger();
    EXPECT_EQ(seen, QStringList({"100", "4"}));
    EXPECT_EQ(Result().toStdString(), "101.00\n");
}

TEST_F(ScriptEditorFormTest, StopEndsAPausedRunAndClosingWhilePausedIsRefused)
{
    editor->Source()->setText("PrintLn('a');\r\nPrintLn('b');\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(1);
    bool closed = true;
    WhenPaused([&] {
        closed = editor->close();
        Action("StopButton")->trigger();
    });
    Action("ExecuteButton")->trigger();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Result().contains("Script was stopped."));
    EXPECT_TRUE(Action("ExecuteButton")->isEnabled());
}

// A script that never ends, run without Debug Mode: the window goes on answering, so its Stop
// button ends the run. A watchdog stops the run from another thread should the button not reach it.
TEST_F(ScriptEditorFormTest, StopEndsAnEndlessRunWithoutDebugMode)
{
    editor->Source()->setText("var i: Integer;\r\nwhile True do i := i + 1;\r\n");
    EXPECT_TRUE(EndedByStop([this] { Action("ExecuteButton")->trigger(); }));
    EXPECT_TRUE(Result().contains("Script was stopped. [line: 2")) << Result().toStdString();
    EXPECT_TRUE(Action("ExecuteButton")->isEnabled());
}

TEST_F(ScriptEditorFormTest, StopEndsAnEndlessHandlerOfAScriptsWindow)
{
    RegisterScriptFormService(true);
    editor->Source()->setText("procedure Looping(name: String);\r\n"
                              "begin\r\n"
                              "  while True do ;\r\n"
                              "end;\r\n"
                              "CreateWindow('Main', 'Buttons', 300, 200);\r\n"
                              "AddButton('Loop', 'Loop', 'Looping', 10, 40, 80, 24);\r\n");
    Action("ExecuteButton")->trigger();
    QPushButton* button = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->findChild<QPushButton*>("Loop") != nullptr) {
            button = widget->findChild<QPushButton*>("Loop");
        }
    }
    ASSERT_TRUE(button != nullptr);
    EXPECT_TRUE(EndedByStop([button] { button->click(); }));
    button->window()->close();
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Action("ExecuteButton")->isEnabled();
    }));
    RegisterScriptFormService(false);
}

// A run paused in the debugger is stopped from the script manager: the pause ends and the run with
// it. A watchdog stops it from the editor should the manager's Stop not reach it.
// A script sleeping in the editor keeps the windows alive: the editor's Stop ends it at once,
// not when the minute is over.
TEST_F(ScriptEditorFormTest, StopEndsASleepingScriptAtOnce)
{
    editor->Source()->setText("Sleep(60000);\r\nPrintLn('slept');\r\n");
    QTimer::singleShot(500, editor, [&] { Action("StopButton")->trigger(); });
    QElapsedTimer run;
    run.start();
    Action("ExecuteButton")->trigger();
    EXPECT_LT(run.elapsed(), 30000);
    EXPECT_TRUE(Result().contains("Script was stopped.")) << Result().toStdString();
    EXPECT_FALSE(Result().contains("slept"));
}

TEST_F(ScriptEditorFormTest, StopInTheScriptManagerEndsARunPausedInTheDebugger)
{
    editor->Source()->setText("PrintLn('a');\r\nPrintLn('b');\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(1);
    TScriptManagerForm manager;
    WhenPaused([&] {
        manager.RefreshList();
        auto* list = manager.findChild<QTreeWidget*>("ListView");
        const auto rows = list->findItems("---", Qt::MatchExactly);
        ASSERT_FALSE(rows.isEmpty());
        list->setCurrentItem(rows.first());
        manager.findChild<QPushButton*>("KillButton")->click();
    });
    bool watchdog = false;
    QTimer::singleShot(3000, editor, [&] {
        watchdog = true;
        Action("StopButton")->trigger();
    });
    Action("ExecuteButton")->trigger();
    EXPECT_FALSE(watchdog) << "the manager's Stop did not end the pause";
    EXPECT_FALSE(editor->IsPaused());
    EXPECT_TRUE(Result().contains("Script was stopped.")) << Result().toStdString();
    EXPECT_TRUE(Action("ExecuteButton")->isEnabled());
}

// A debugged run stopped from the script manager, and a run that ended by itself, leave the
// manager's list at once, not shown as "Debugging" or "Waiting" until the next run starts.
TEST_F(ScriptEditorFormTest, AStoppedDebugRunLeavesTheDebuggingStateAtOnce)
{
    editor->Source()->setText("PrintLn('a');\r\nPrintLn('b');\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(1);
    TScriptManagerForm manager;
    auto* list = manager.findChild<QTreeWidget*>("ListView");
    const auto state = [&] {
        const auto rows = list->findItems("---", Qt::MatchExactly);
        return rows.isEmpty() ? QString() : rows.first()->text(3);
    };
    QString whilePaused;
    WhenPaused([&] {
        manager.RefreshList();
        whilePaused = state();
        list->setCurrentItem(list->findItems("---", Qt::MatchExactly).value(0));
        manager.findChild<QPushButton*>("KillButton")->click();
    });
    QTimer::singleShot(3000, editor, [&] { Action("StopButton")->trigger(); });
    Action("ExecuteButton")->trigger();
    EXPECT_EQ(whilePaused, "Debugging");
    manager.RefreshList();
    EXPECT_EQ(state(), QString());

    editor->Debugger().ToggleBreakpoint(1);
    Action("ExecuteButton")->trigger();
    manager.RefreshList();
    EXPECT_EQ(state(), QString());
}

// Another editor's run began above this one's on the user-interface thread (its Execute pressed
// while this one ran): this one's Stop ends both at once, since it gets control back only once the
// other has returned. A watchdog stops the other run should the Stop not reach it.
TEST_F(ScriptEditorFormTest, StopOfARunWithAnotherEditorsRunAboveItEndsItAtOnce)
{
    const char* endless = "var i: Integer;\r\nwhile True do i := i + 1;\r\n";
    QPointer<TScriptEditorForm> upper = new TScriptEditorForm(TWorkspaceFixture::Workspace);
    upper->show();
    upper->Source()->setText(endless);
    editor->Source()->setText(endless);
    const auto upperAction = [&](const char* name) { return upper->findChild<QAction*>(name); };
    QElapsedTimer sinceStop;
    // Fires inside this editor's run, and then inside the other's.
    QTimer::singleShot(50, upper, [&] { upperAction("ExecuteButton")->trigger(); });
    QTimer::singleShot(300, editor, [&] {
        sinceStop.start();
        Action("StopButton")->trigger();
    });
    bool watchdog = false;
    QTimer::singleShot(3000, upper, [&] {
        watchdog = true;
        upperAction("StopButton")->trigger();
    });
    Action("ExecuteButton")->trigger();
    const qint64 took = sinceStop.elapsed();
    EXPECT_FALSE(watchdog) << "the other editor's run held this one's Stop";
    EXPECT_LT(took, 1000);
    EXPECT_TRUE(Result().contains("Script was stopped.")) << Result().toStdString();
    EXPECT_TRUE(upperAction("ExecuteButton")->isEnabled());
    EXPECT_TRUE(Action("ExecuteButton")->isEnabled());
    upper->Source()->setModified(false);
    delete upper;
}

TEST_F(ScriptEditorFormTest, GraphPluginRunIsHandedToAnEditorInDebugModeAndPausesAtItsStart)
{
    const QString plugin = WriteFile("plugin.pas", "PrintLn('p1');\r\nPrintLn('p2');\r\n");
    TPluginScript script{plugin, "Graph", TWorkspaceFixture::Workspace, {}};
    script.Debuggable = true;
    QStringList runMessages;
    QString text;
    editor->SetDebugMode(false);
    ASSERT_TRUE(RunPluginScript(script, runMessages, text)); // not in Debug Mode: not handed over
    editor->SetDebugMode(true);
    int pausedLine = 0;
    bool executeEnabled = true;
    WhenPaused([&] {
        pausedLine = editor->Debugger().CurrentLine();
        executeEnabled = Action("ExecuteButton")->isEnabled();
        Action("ExecuteButton")->trigger(); // no run of its own while it holds the plug-in's
        Key(Qt::Key_F9);
    });
    ASSERT_TRUE(RunPluginScript(script, runMessages, text));
    EXPECT_EQ(text, QStringLiteral("p1\r\np2\r\n"));
    EXPECT_EQ(pausedLine, 1);
    EXPECT_FALSE(executeEnabled);
    EXPECT_EQ(editor->Source()->text(), QStringLiteral("PrintLn('p1');\r\nPrintLn('p2');\r\n"));
    EXPECT_TRUE(Action("ExecuteButton")->isEnabled());
    EXPECT_EQ(Result(), QString());
}

TEST_F(ScriptEditorFormTest, HintsAndCompletionWorkOnTheTextBeforeTheCaret)
{
    TSourceEdit* source = editor->Source();
    const auto sourceKey = [source](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(source, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(source, &release);
    };
    source->setText("x := LastValue(");
    source->setCursorPosition(0, 15);
    sourceKey(Qt::Key_Shift);
    EXPECT_EQ(Status(), QStringLiteral("LastValue( station String, sensor String):Float"));
    sourceKey(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(source->text(), QStringLiteral("x := LastValue(station String, sensor String)"));

    source->setText("PenColor(");
    source->setCursorPosition(0, 9);
    sourceKey(Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(source->text(), QStringLiteral("PenColor(")); // Ctrl+T does not swap lines
    auto* list = editor->findChild<QListWidget*>("FunctionsComboBox");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 6);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("'Black'"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(source->text(), QStringLiteral("PenColor('Black'"));
    EXPECT_EQ(source->CaretPosition(), 17);
}

TEST_F(ScriptEditorFormTest, VariablesFileRoundTrips)
{
    const TPresetVariables rows{{"_STATION1", "'Müller''s'"}, {"N", "1+2"}};
    editor->SetPresetVariables(rows);
    const QString file = ws.ProgramFolder() + "/vars.txt";
    ASSERT_TRUE(editor->SaveVariablesTo(file));
    editor->SetPresetVariables({});
    editor->LoadVariablesFrom(file);
    EXPECT_EQ(editor->PresetVariables(), rows);
}

// Ctrl with the keypad's plus in the Variables grid: what is typed at once names the new row,
// in an empty grid and below the current row alike.
TEST_F(ScriptEditorFormTest, ANameTypedAtOnceIntoANewVariablesRowIsKept)
{
    auto* grid = editor->findChild<QTableWidget*>("VarListEditor");
    editor->findChild<QTabWidget*>("PageControl")->setCurrentIndex(1);
    grid->setFocus();
    // Keys go where typed keys go: the grid, or the cell editor it has opened.
    const auto press = [grid](int key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QWidget* target = grid;
        for (QLineEdit* cell : grid->findChildren<QLineEdit*>()) {
            if (cell->isVisible())
                target = cell;
        }
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &event);
    };
    const auto addRow = [&press] { press(Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier); };
    addRow();
    for (const QChar c : QStringLiteral("ABC"))
        press(c.unicode(), Qt::NoModifier, c);
    press(Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::processEvents();  // the cell editor commits a queued call after Enter
    EXPECT_EQ(editor->PresetVariables(), (TPresetVariables{{"ABC", ""}}));
    // A row added below the first one is the cell typed into next.
    addRow();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 0);
}

TEST_F(ScriptEditorFormTest, AScriptsWindowKeepsExecuteDisabledAndItsHandlersDebuggedUntilItCloses)
{
    RegisterScriptFormService(true);
    editor->Source()->setText("procedure Clicked(name: String);\r\n"
                              "begin\r\n"
                              "  PrintLn(name);\r\n"
                              "end;\r\n"
                              "CreateWindow('Main', 'Buttons', 300, 200);\r\n"
                              "AddButton('Ok', 'OK', 'Clicked', 10, 40, 80, 24);\r\n");
    editor->SetDebugMode(true);
    Action("ExecuteButton")->trigger();
    EXPECT_FALSE(Action("ExecuteButton")->isEnabled());
    EXPECT_TRUE(editor->IsRunning());
    QWidget* window = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->findChild<QPushButton*>("Ok") != nullptr) {
            window = widget;
        }
    }
    ASSERT_TRUE(window != nullptr);
    // The handler still runs under the debugger: a breakpoint in it pauses.
    editor->Debugger().ToggleBreakpoint(3);
    QString watched;
    WhenPaused([&] {
        watched = WatchNames({"name"})->Grid()->item(0, 1)->text();
        Action("PauseButton")->trigger();
    });
    window->findChild<QPushButton*>("Ok")->click();
    EXPECT_EQ(watched, QStringLiteral("Ok"));
    EXPECT_FALSE(Action("ExecuteButton")->isEnabled());
    window->close();
    EXPECT_TRUE(WaitUntil([&] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Action("ExecuteButton")->isEnabled();
    }));
    EXPECT_FALSE(editor->IsRunning());
    RegisterScriptFormService(false);
}

TEST_F(ScriptEditorFormTest, WatchListAndValueUnderTheMouseSeeTheLocalsOfThePausedRoutine)
{
    editor->Source()->setText("var g : Integer;\r\n"
                              "procedure Count(n: Integer; var total: Integer);\r\n"
                              "var i : Integer;\r\n"
                              "begin\r\n"
                              "  i := n * 2;\r\n"
                              "  total := total + i;\r\n"
                              "end;\r\n"
                              "g := 1;\r\n"
                              "Count(5, g);\r\n"
                              "PrintLn(g);\r\n");
    editor->SetDebugMode(true);
    editor->Debugger().ToggleBreakpoint(6);
    QStringList seen;
    WhenPaused([&] {
        TWatchListForm* watch = WatchNames({"i", "total", "n", "missing"});
        QTableWidget* grid = watch->Grid();
        for (int row = 0; row < 4; ++row) {
            seen << grid->item(row, 1)->text();
        }
        grid->setCurrentCell(0, 1);
        grid->setItem(0, 1, new QTableWidgetItem("20")); // the local takes the typed value
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(watch, &enter);
        editor->Source()->setCursorPosition(4, 2); // on "i" of "i := n * 2"
        emit editor->Source()->CtrlMouseReleased();
        seen << Status();
        Action("PauseButton")->trigger();
    });
    Action("ExecuteButton")->trigger();
    EXPECT_EQ(seen, QStringList({"10", "1", "5", ">> Unknown Variable <<", "i = 20"}));
    EXPECT_EQ(Result().toStdString(), "21\n");
}

#include "ScriptEditorFormTest.moc"
