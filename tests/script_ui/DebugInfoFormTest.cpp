// The diagnostics window offscreen: opened through the main window's window list, it shows the
// script system's counters as they are and the application's windows.

#include "core/base/Services.h"
#include "platform/table/Table.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "script/ui/DebugInfoForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

TEST(DebugInfoFormTest, ShowsTheCountersAndTheWindowsOfTheMoment)
{
    // The window list can open just what is registered, so this comes before OpenShellWindow; the
    // entry is taken out again at the end.
    RegisterDebugInfoWindow(true);
    TScriptEngine engine;
    // Held in a variable so that the program still exists while the form counts programs.
    auto run = engine.Compile("Print('x')");
    ASSERT_TRUE(OpenShellWindow(TShellWindow::DebugInfo, {}));
    TDebugInfoForm* form = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<TDebugInfoForm*>(window))
            form = found;
    ASSERT_NE(form, nullptr);
    // Reads the memo anew on each call, so the lines after a refresh are the new ones.
    const auto lines = [form] { return form->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n'); };

    ASSERT_GE(lines().size(), 12);
    EXPECT_TRUE(lines()[0].startsWith("HEAP SPACE="));
    // 'HEAP SPACE=' has 11 characters, so the number starts at index 11.
    EXPECT_GT(lines()[0].mid(11).toLongLong(), 0) << "the process uses memory";
    const TTableEngineInfo tables = TableEngineInfo();
    EXPECT_EQ(lines().mid(1, 4), QStringList({QString("DRIVERS=%1").arg(tables.Drivers),
                                              QString("CLIENTS=%1").arg(tables.Clients),
                                              QString("SESSIONS=%1").arg(tables.Sessions),
                                              QString("DATABASES=%1").arg(tables.Databases)}));
    EXPECT_TRUE(lines()[5].startsWith("Open BinSensorDatas: "));
    EXPECT_TRUE(lines()[6].startsWith("Open TmpSensorDatas: "));
    EXPECT_EQ(lines()[7], QString("Programs: %1").arg(TProgramRun::ProgramCount()));
    EXPECT_TRUE(lines()[8].startsWith("Contexts: "));
    EXPECT_EQ(lines()[9], "");
    EXPECT_EQ(lines()[10], "Components:");
    EXPECT_TRUE(lines().mid(11).contains("DebugInfoForm"));

    run.reset();
    form->RefreshCounters();
    EXPECT_EQ(lines()[7], QString("Programs: %1").arg(TProgramRun::ProgramCount()));
    delete form;
    RegisterDebugInfoWindow(false);
}
