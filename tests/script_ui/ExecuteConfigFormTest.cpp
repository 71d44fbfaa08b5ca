// The execute dialog offscreen: it lists the workspace's configurations, runs the chosen one over
// the chosen range on OK, stays open, and is reached through the main window's window list.

#include "core/base/Services.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/RunningPrograms.h"
#include "script/ui/ExecuteConfigForm.h"
#include "tests/core/WorkspaceFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ExecuteConfigFormTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;

    void AddConfig(const QString& name, const QString& index, const QString& scriptText, const QString& output)
    {
        const QString script = ws.ProgramFolder() + "/" + index + ".pas";
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(scriptText.toUtf8());
        file.close();
        ASSERT_TRUE(CreateScriptListTable(ws.WorkspaceFolder(), index));
        ASSERT_TRUE(CreateScriptSensorTable(ws.WorkspaceFolder(), index));
        auto config = OpenWorkspaceTable(ws.WorkspaceFolder(), "SCR_CFG", 1);
        config->Append();
        config->FieldByName("NAME").SetAsString(name);
        config->FieldByName("INDEX").SetAsString(index);
        config->FieldByName("MODUS").SetAsInteger(6);
        config->Post();
        auto list = OpenWorkspaceTable(ws.WorkspaceFolder(), "SCLST" + index, 1);
        list->Append();
        list->FieldByName("SC_FILE").SetAsString(script);
        list->FieldByName("OUT_PATH").SetAsString(ws.ProgramFolder());
        list->FieldByName("OUTFNAME").SetAsString(output);
        list->Post();
    }
    // The form with one configuration whose script never ends, shown.
    void ShowWithAnEndlessConfiguration(TExecuteConfigForm& form)
    {
        ASSERT_TRUE(form.LoadConfigurations());  // creates SCR_CFG
        AddConfig("Endlos", "000", "while True do ;", "loop.txt");
        ASSERT_TRUE(form.LoadConfigurations());
        form.show();
    }
    QString Output(const QString& name) const
    {
        QFile file(ws.ProgramFolder() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
    }
};

}  // namespace

TEST_F(ExecuteConfigFormTest, OkRunsTheChosenConfigurationAndStaysOpen)
{
    TMessageCapture messages;
    TExecuteConfigForm form(1);
    ASSERT_TRUE(form.LoadConfigurations());  // creates the empty SCR_CFG
    EXPECT_EQ(form.findChild<QComboBox*>("ScriptConfigComboBox")->count(), 0);
    AddConfig("Erste", "000", "Print('first')", "first.txt");
    AddConfig("Zweite", "004", "Print('second')", "second_#Y#M#D#H.txt");
    AddConfig("Kaputt", "005", "y := ", "broken.txt");
    ASSERT_TRUE(form.LoadConfigurations());
    auto* box = form.findChild<QComboBox*>("ScriptConfigComboBox");
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), "Erste");
    box->setCurrentIndex(1);
    form.findChild<QDateEdit*>("EndDatePicker")->setDate(QDate(2025, 12, 10));
    form.findChild<QTimeEdit*>("EndTimePicker")->setTime(QTime(13, 5));
    EXPECT_DOUBLE_EQ(form.EndTime(), 46001 + (13 * 60 + 5) / 1440.0);
    form.show();
    form.findChild<QPushButton*>("OKButton")->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(messages.Messages().isEmpty()) << messages.Messages().join('\n').toStdString();
    EXPECT_EQ(Output("second_202512101305.txt"), "second");
    // A failed run says why in one box; the dialog stays for the next run.
    box->setCurrentIndex(2);
    form.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Output("broken.txt"), "<none>");
}

TEST_F(ExecuteConfigFormTest, OkPressedAgainWhileARunGoesStartsNoSecondRun)
{
    TMessageCapture messages;
    TExecuteConfigForm form(1);
    ShowWithAnEndlessConfiguration(form);
    auto* ok = form.findChild<QPushButton*>("OKButton");
    // With the script manager open, a run lets the window's events through: the user can press OK
    // again, and then stops what runs.
    const TEventPumpingScope pumping;
    size_t mostRuns = 0;
    QTimer::singleShot(0, &form, [ok] { ok->click(); });
    QTimer::singleShot(100, &form, [&mostRuns] {
        const std::vector<TRunningProgramRow> rows = RunningProgramRows();
        mostRuns = rows.size();
        for (const TRunningProgramRow& row : rows)
            StopRunningProgram(row.Serial);
    });
    ok->click();
    EXPECT_EQ(mostRuns, 1u);
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(RunningProgramRows().empty());
}

TEST_F(ExecuteConfigFormTest, ARunThatDoesNotEndCanBeStoppedWithoutTheScriptManagerOpen)
{
    TMessageCapture messages;
    TExecuteConfigForm form(1);
    ShowWithAnEndlessConfiguration(form);
    // No script manager is open: the run itself lets the other windows' events through, so the
    // manager can still be opened and stop it.
    size_t stopped = 0;
    QTimer::singleShot(100, &form, [&stopped] {
        for (const TRunningProgramRow& row : RunningProgramRows())
            stopped += StopRunningProgram(row.Serial) ? 1 : 0;
    });
    form.findChild<QPushButton*>("OKButton")->click();
    EXPECT_EQ(stopped, 1u);
    EXPECT_TRUE(RunningProgramRows().empty());
}

TEST_F(ExecuteConfigFormTest, ItsRunCanBeStoppedFromAnotherWindow)
{
    TMessageCapture messages;
    TExecuteConfigForm(1).LoadConfigurations();  // creates SCR_CFG
    AddConfig("Endlos", "000", "while True do ;", "loop.txt");
    RegisterExecuteConfigWindow(true);
    const TEventPumpingScope pumping;
    bool modal = true;
    size_t stopped = 0;
    // The opener waits until the dialog closes: start the run, look from inside it whether a
    // modal window keeps the script manager from Stop, stop the run, then close the dialog.
    QTimer::singleShot(0, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<QDialog*>(window); form && form->objectName() == "ExecuteConfigForm")
                form->findChild<QPushButton*>("OKButton")->click();
    });
    QTimer::singleShot(100, [&] {
        modal = QApplication::activeModalWidget() != nullptr;
        for (const TRunningProgramRow& row : RunningProgramRows())
            stopped += StopRunningProgram(row.Serial) ? 1 : 0;
    });
    QTimer::singleShot(300, [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "ExecuteConfigForm")
                window->close();
    });
    EXPECT_TRUE(OpenShellWindow(TShellWindow::ScriptConfigExecute, {}));
    RegisterExecuteConfigWindow(false);
    EXPECT_FALSE(modal);
    EXPECT_EQ(stopped, 1u);
    EXPECT_TRUE(RunningProgramRows().empty());
}

TEST_F(ExecuteConfigFormTest, TheMainWindowOpensItForTheCurrentWorkspace)
{
    RegisterExecuteConfigWindow(true);
    EXPECT_TRUE(ShellWindowRegistered(TShellWindow::ScriptConfigExecute));
    RegisterExecuteConfigWindow(false);
    EXPECT_FALSE(ShellWindowRegistered(TShellWindow::ScriptConfigExecute));
}
