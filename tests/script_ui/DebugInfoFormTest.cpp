// The diagnostics window offscreen: opened through the main window's window list, it shows the
// script system's counters as they are and the application's windows.

#include "core/base/Services.h"
#include "script/engine/runtime/ScriptEngine.h"
#include "script/ui/DebugInfoForm.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

TEST(DebugInfoFormTest, ShowsTheCountersAndTheWindowsOfTheMoment)
{
    RegisterDebugInfoWindow(true);
    TScriptEngine engine;
    auto run = engine.Compile("Print('x')");
    ASSERT_TRUE(OpenShellWindow(TShellWindow::DebugInfo, {}));
    TDebugInfoForm* form = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<TDebugInfoForm*>(window))
            form = found;
    ASSERT_NE(form, nullptr);
    const auto lines = [form] { return form->findChild<QPlainTextEdit*>("Memo1")->toPlainText().split('\n'); };

    ASSERT_GE(lines().size(), 8);
    EXPECT_TRUE(lines()[0].startsWith("HEAP SPACE="));
    EXPECT_GT(lines()[0].mid(11).toLongLong(), 0) << "the process uses memory";
    EXPECT_TRUE(lines()[1].startsWith("Open BinSensorDatas: "));
    EXPECT_TRUE(lines()[2].startsWith("Open TmpSensorDatas: "));
    EXPECT_EQ(lines()[3], QString("Programs: %1").arg(TProgramRun::ProgramCount()));
    EXPECT_TRUE(lines()[4].startsWith("Contexts: "));
    EXPECT_EQ(lines()[5], "");
    EXPECT_EQ(lines()[6], "Components:");
    EXPECT_TRUE(lines().mid(7).contains("DebugInfoForm"));

    run.reset();
    form->RefreshCounters();
    EXPECT_EQ(lines()[3], QString("Programs: %1").arg(TProgramRun::ProgramCount()));
    delete form;
    RegisterDebugInfoWindow(false);
}
