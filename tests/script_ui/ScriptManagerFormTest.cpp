// The script manager offscreen: running programs as a list and as a tree of callers, stop, pause
// and continue on a program running in another thread, its errors, the list following programs
// that end elsewhere, the hidden trace page with the engine's trace lines, and one window however
// often it is opened.

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/series/SensorDataUnit.h"
#include "core/ui/ProtocolForm.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "script/ui/ScriptManagerForm.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Sets the script manager window against programs compiled by the fixture's own engine and
// executed directly, on the test's thread or on a second one. A program stays listed as Waiting
// after its run until its object is destroyed, so tests control the list through the lifetime of
// their pointers. The window takes in existing programs when it is built, but later changes reach
// it as queued events; tests therefore handle events until a row shows what they expect.
class ScriptManagerFormTest : public ::testing::Test {
protected:
    TScriptEngine engine;

    void SetUp() override { RegisterScriptManagerWindow(true); }
    void TearDown() override
    {
        RegisterScriptManagerWindow(false);
        // A window opened through the shell service belongs to no test variable, so it is deleted
        // here. The loop walks a copy of the widget list, which makes deleting inside it possible.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (dynamic_cast<TScriptManagerForm*>(window) != nullptr)
                delete window;
    }

    // Compiles without executing, so a test can set ParentProgram or choose a thread first. The
    // returned pointer ends with the test body, before the engine it came from.
    std::unique_ptr<TProgramRun> Run(const QString& text, const QString& name, const QString& kind)
    {
        auto run = engine.Compile(text);
        run->ProgramName = name;
        run->ProgramFile = QStringLiteral("/scripts/");
        run->ProgramKind = kind;
        return run;
    }
    static QTreeWidgetItem* Row(const TScriptManagerForm& form, const QString& name)
    {
        // Matches the first column exactly and gives null for a missing row. Tests look a row up
        // again after a state change instead of keeping the pointer.
        const auto rows = form.findChild<QTreeWidget*>("ListView")->findItems(name, Qt::MatchExactly);
        return rows.isEmpty() ? nullptr : rows.first();
    }
    static QStringList Children(const QTreeWidgetItem* node)
    {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }
    static bool EventsUntil(const std::function<bool()>& condition)
    {
        // Refreshes are queued to this thread, so waiting alone would not let them happen; events
        // are handled before each look at the condition.
        return WaitUntil([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }
};

} // namespace

TEST_F(ScriptManagerFormTest, NestedRunShowsUnderItsCallerAndNamesIt)
{
    auto caller = Run("Print('a')", "Caller.pas", "Editor");
    auto nested = Run("Print('b')", "Nested.pas", "ExecScript");
    auto nameless = Run("Print('c')", "", "Job");
    // Set by hand before either program runs; this link alone makes the second one nested, as both
    // are executed separately.
    nested->ParentProgram = caller.get();
    caller->Execute();
    nested->Execute();
    nameless->Execute();

    // Built after the three runs, so the rows are there at once and no events need handling.
    TScriptManagerForm form;
    const QTreeWidgetItem* row = Row(form, "Nested.pas");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(1), "/scripts/");
    // The kind is followed by the caller's name in brackets; the nameless run below has no caller
    // and shows its kind alone.
    EXPECT_EQ(row->text(2), "ExecScript [Caller.pas]");
    EXPECT_EQ(row->text(3), "Waiting");
    EXPECT_FALSE(row->text(4).isEmpty());
    ASSERT_NE(Row(form, "---"), nullptr) << "a run without a file name";
    EXPECT_EQ(Row(form, "---")->text(2), "Job");

    const auto callers = form.findChild<QTreeWidget*>("TreeView")->findItems("Caller.pas", Qt::MatchExactly);
    ASSERT_EQ(callers.size(), 1);
    const QTreeWidgetItem* callerNode = callers.first();
    ASSERT_EQ(callerNode->childCount(), 5) << "four lines and the nested program";
    // The four lines about the caller take positions 0 to 3, so the nested program is child 4.
    const QTreeWidgetItem* nestedNode = callerNode->child(4);
    EXPECT_EQ(nestedNode->text(0), "Nested.pas");
    EXPECT_TRUE(nestedNode->isExpanded());
    const QStringList lines = Children(nestedNode);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], LangText(693) + ": Waiting");
    EXPECT_EQ(lines[1], LangText(139) + ": /scripts/");
    EXPECT_EQ(lines[2], LangText(564) + ": ExecScript [Caller.pas]");
    EXPECT_TRUE(lines[3].startsWith("OpenDBs: "));

    // A program destroyed elsewhere leaves the window through the queued refresh.
    nested.reset();
    EXPECT_TRUE(EventsUntil([&] { return Row(form, "Nested.pas") == nullptr; }));
    EXPECT_NE(Row(form, "Caller.pas"), nullptr);
}

TEST_F(ScriptManagerFormTest, PauseContinueAndStopAProgramRunningInAnotherThread)
{
    TMessageCapture messages;
    // The loop has no end of its own, so join below can return only because the stop button works.
    auto run = Run("var i: Integer; while True do i := i + 1", "Endless.pas", "Job");
    std::thread runner([&] { run->Execute(); });
    // Plain waiting is enough here, since the flag is set by the other thread and needs no events
    // on this one.
    ASSERT_TRUE(WaitUntil([&] { return run->IsRunning(); }));

    TScriptManagerForm form;
    auto* list = form.findChild<QTreeWidget*>("ListView");
    auto* pause = form.findChild<QPushButton*>("PauseButton");
    ASSERT_TRUE(EventsUntil([&] { return Row(form, "Endless.pas") != nullptr; }));
    list->setCurrentItem(Row(form, "Endless.pas"));
    EXPECT_EQ(Row(form, "Endless.pas")->text(3), "Running");
    // The button names what a click would do: text 9601 while the selected program is running,
    // 9602 while it is paused.
    EXPECT_EQ(pause->text(), LangText(9601));

    pause->click();
    EXPECT_TRUE(run->IsPaused());
    EXPECT_EQ(pause->text(), LangText(9602));
    EXPECT_EQ(Row(form, "Endless.pas")->text(3), "Paused");
    // Without a selection the button goes back to its first text although the program is still
    // paused; selecting the row again brings the second one back.
    list->setCurrentItem(nullptr);
    EXPECT_EQ(pause->text(), LangText(9601)) << "the button follows the selection";
    list->setCurrentItem(Row(form, "Endless.pas"));
    EXPECT_EQ(pause->text(), LangText(9602));
    pause->click();
    EXPECT_FALSE(run->IsPaused());
    EXPECT_EQ(pause->text(), LangText(9601));

    form.findChild<QPushButton*>("KillButton")->click();
    runner.join();
    // The thread has already ended, but its row changes to Waiting only when the queued refresh is
    // handled.
    EXPECT_TRUE(EventsUntil([&] { return Row(form, "Endless.pas")->text(3) == "Waiting"; }));

    list->setCurrentItem(Row(form, "Endless.pas"));
    form.findChild<QPushButton*>("ErrorButton")->click();
    // The error log opens as a child of the manager. Being stopped is recorded as an error of the
    // program, and no message appears.
    auto* log = form.findChild<TProtocolForm*>();
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->Text().contains("Script was stopped.")) << log->Text().toStdString();
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(ScriptManagerFormTest, ErrorsOfAProgramWithoutErrorsSaysSo)
{
    TMessageCapture messages;
    auto run = Run("Print('fine')", "Fine.pas", "Job");
    run->Execute();
    TScriptManagerForm form;
    form.findChild<QTreeWidget*>("ListView")->setCurrentItem(Row(form, "Fine.pas"));
    form.findChild<QPushButton*>("ErrorButton")->click();
    // With nothing to list, the user gets a message and no log window is created.
    EXPECT_EQ(messages.Messages(), QStringList{LangText(9605)});
    EXPECT_EQ(form.findChild<TProtocolForm*>(), nullptr);
}

TEST_F(ScriptManagerFormTest, TracePageIsHiddenUntilToggled)
{
    TScriptManagerForm form;
    auto* pages = form.findChild<QTabWidget*>("PageControl1");
    auto* clear = form.findChild<QPushButton*>("ClearTraceButton");
    const int trace = pages->indexOf(form.findChild<QWidget*>("TraceTabSheet"));
    EXPECT_FALSE(pages->isTabVisible(trace));
    // The form is not shown in this test, so isVisible would be false for the button in either
    // state; isHidden reports the button's own setting.
    EXPECT_TRUE(clear->isHidden());
    form.ToggleTracePage();
    EXPECT_TRUE(pages->isTabVisible(trace));
    EXPECT_FALSE(clear->isHidden());
    form.ToggleTracePage();
    EXPECT_FALSE(pages->isTabVisible(trace));
}

TEST_F(ScriptManagerFormTest, OpeningAgainBringsTheOneWindowBack)
{
    ASSERT_TRUE(OpenShellWindow(TShellWindow::ScriptManager, {}));
    ASSERT_TRUE(OpenShellWindow(TShellWindow::ScriptManager, {}));
    int count = 0;
    // Counts hidden windows as well, so a second one could not go unnoticed by staying invisible.
    for (QWidget* window : QApplication::topLevelWidgets())
        count += dynamic_cast<TScriptManagerForm*>(window) != nullptr ? 1 : 0;
    EXPECT_EQ(count, 1);
}

TEST_F(ScriptManagerFormTest, TraceLinesOfCursorChangesReachTheTracePageWhileItExists)
{
    // A function that raises the cursor count and leaves it raised, which is the change a trace
    // line reports.
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo&) { ++OpenBinSensorDataCount; }),
                             "TestKeepCursor", {}, {});
    // The counter is shared by the whole process, so its value is put back at the end.
    const int savedCursors = OpenBinSensorDataCount.load();
    // Created on the heap so that it can be deleted before the test ends and the state without a
    // window can be checked.
    auto* form = new TScriptManagerForm;
    auto* memo = form->findChild<QPlainTextEdit*>("TraceMemo");
    auto traced = Run("Print('a');\nTestKeepCursor", "Traced.pas", "Job");
    std::thread runner([&] { traced->Execute(); });
    runner.join();
    // The program has finished by now, but its line comes from another thread and reaches the memo
    // through the event loop.
    EXPECT_TRUE(EventsUntil([&] { return memo->toPlainText().contains("Traced.pas/TestKeepCursor: Open DBs: "); }));
    // TestKeepCursor stands on the second line of the script. As the text ends with that line
    // number, nothing was traced after it.
    EXPECT_TRUE(memo->toPlainText().endsWith(" Line: 2")) << memo->toPlainText().toStdString();
    form->findChild<QPushButton*>("ClearTraceButton")->click();
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    delete form;

    // Without the window the engine watches no calls.
    EXPECT_EQ(InternalCallWatch(), nullptr);
    OpenBinSensorDataCount = savedCursors;
}
