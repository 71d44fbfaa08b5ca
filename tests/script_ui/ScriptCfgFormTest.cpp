// The script run configuration window offscreen: a new configuration stored under the first free
// index, an edit that leaves unchanged lists alone, the execution counts, sensors dragged from the
// station tree, the configuration right, and the ways the main window and the picker open it.

#include "core/base/LangTexts.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationTree.h"
#include "core/ui/MultiConfigForm.h"
#include "platform/table/Table.h"
#include "script/ui/ScriptCfgForm.h"
#include "shell/admin/MainWindowState.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// Drives the configuration window through its named widgets and checks the outcome in the
// workspace's tables, its labels or the captured messages. The fixture supplies a workspace on
// disk and helpers that type text, add scripts through the replaced file chooser and read one
// column of a table. Tests that need sensors build a small station tree in memory and hand its
// nodes to the form. The main tree, the user's rights and the registered windows are global, so
// the tests that change them set them back.
class ScriptCfgFormTest : public ::testing::Test {
protected:
    TWorkspaceFixture ws;

    // setText alone does not emit textEdited, which Qt sends only for input by the user, so the
    // signal is emitted by hand for the form to take the text as typed.
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }
    static void AddScripts(TScriptCfgForm& form, const QStringList& files)
    {
        for (const QString& file : files) {
            // Takes the place of the file dialog. The file is captured by value because the hook
            // stays in the form after this loop round has ended.
            form.ChooseScriptFile = [file] { return file; };
            form.findChild<QPushButton*>("ScriptFileButton")->click();
        }
    }
    // Opens the table anew on each call, so the values are those stored at that moment, in row
    // order.
    QStringList Rows(const QString& table, const char* field) const
    {
        QStringList rows;
        auto t = OpenWorkspaceTable(ws.WorkspaceFolder(), table, 1);
        for (t->First(); !t->Eof(); t->Next())
            rows << t->FieldByName(field).AsString();
        return rows;
    }
    static QString Count(const TScriptCfgForm& form, const char* label)
    {
        return form.findChild<QLabel*>(label)->text();
    }
};

// A workspace node with one station and its sensors, as the main window's tree holds them.
TTreeNode* AddWorkspaceWithSensors(TStationTree& tree, const QString& number, const QStringList& sensors)
{
    auto workspace = std::make_shared<TWS>();
    workspace->Number = number;
    TTreeNode* workspaceNode = tree.AddChild(nullptr, "WS" + number);
    workspaceNode->SetData(workspace);
    // Stations hang below a region, so the path is workspace, region, station, sensor; the form
    // gets nodes at the same depth as in the real tree.
    TTreeNode* regionNode = tree.AddChild(workspaceNode, "Alle");
    auto region = std::make_shared<TGebiet>();
    region->Number = AllStationsRegionNumber;
    regionNode->SetData(region);
    auto station = std::make_shared<TMS>();
    station->Number = "0000000007";
    TTreeNode* stationNode = tree.AddChild(regionNode, "Pegel");
    stationNode->SetData(station);
    for (const QString& sensorNumber : sensors) {
        auto sensor = std::make_shared<TSensor>();
        sensor->Number = sensorNumber;
        sensor->Station = station;
        tree.AddChild(stationNode, sensorNumber)->SetData(sensor);
    }
    // The station node gives access to the sensors: Item(i) is the sensor added i-th.
    return stationNode;
}

}  // namespace

TEST_F(ScriptCfgFormTest, ANewConfigurationGetsTheFirstFreeIndexAndAnEditKeepsUnchangedLists)
{
    auto* form = new TScriptCfgForm(1);
    form->show();
    // The blanks around the name are dropped on saving; the table holds "Nacht".
    Type(form->findChild<QLineEdit*>("ConfignameEdit"), "  Nacht  ");
    AddScripts(*form, {"/s/a.pas", "/s/b.pas", "/s/a.pas"});  // the same file once only
    auto* scripts = form->findChild<QListWidget*>("ScriptListBox");
    ASSERT_EQ(scripts->count(), 2);
    // The output edits show and change the current script's values, so a row is selected before
    // typing.
    scripts->setCurrentRow(0);
    Type(form->findChild<QLineEdit*>("OutputFileEdit"), "#N_#S.txt");
    Type(form->findChild<QLineEdit*>("OutputPathEdit"), "/out");
    form->findChild<QCheckBox*>("OverwriteCheckBox")->click();
    scripts->setCurrentRow(1);
    EXPECT_EQ(form->findChild<QLineEdit*>("OutputFileEdit")->text(), "") << "each script has its own output";
    scripts->setCurrentRow(0);
    // Going back to the first row brings its path back, so switching rows neither loses nor mixes
    // the values.
    EXPECT_EQ(form->findChild<QLineEdit*>("OutputPathEdit")->text(), "/out");
    form->findChild<QRadioButton*>("ModeRadioButton6")->click();
    form->findChild<QPushButton*>("OKButton")->click();
    // The form is not touched after OK; the checks that follow read the tables.
    QApplication::processEvents();

    // The first free index is 0, stored as the three digits "000". The same digits end the names
    // of the configuration's own tables, SCLST000 for scripts and SELST000 for sensors.
    EXPECT_EQ(Rows("SCR_CFG", "INDEX"), QStringList{"000"});
    EXPECT_EQ(Rows("SCR_CFG", "NAME"), QStringList{"Nacht"});
    EXPECT_EQ(Rows("SCLST000", "SC_FILE"), QStringList({"/s/a.pas", "/s/b.pas"}));
    EXPECT_EQ(Rows("SCLST000", "OUTFNAME"), QStringList({"#N_#S.txt", ""}));
    EXPECT_EQ(Rows("SELST000", "SENSOR"), QStringList());

    // Loaded and saved with a new name and mode only: the script table is not rewritten.
    {
        // Adds a row behind the window's back. The block closes the table before the second form
        // loads it.
        auto list = OpenWorkspaceTable(ws.WorkspaceFolder(), "SCLST000", 1);
        list->Append();
        list->FieldByName("SC_FILE").SetAsString("/s/added-elsewhere.pas");
        list->FieldByName("EXTRA").SetAsString("kept");  // a column the window does not carry
        list->Post();
    }
    TScriptCfgForm edit(1);
    ASSERT_TRUE(edit.LoadConfiguration(0));
    // The two saved scripts and the row added directly to the table.
    EXPECT_EQ(edit.findChild<QListWidget*>("ScriptListBox")->count(), 3);
    EXPECT_TRUE(edit.findChild<QRadioButton*>("ModeRadioButton6")->isChecked());
    EXPECT_TRUE(edit.findChild<QCheckBox*>("OverwriteCheckBox")->isChecked());
    Type(edit.findChild<QLineEdit*>("ConfignameEdit"), "Tag");
    edit.findChild<QRadioButton*>("ModeRadioButton2")->click();
    ASSERT_TRUE(edit.Save());
    EXPECT_EQ(Rows("SCR_CFG", "NAME"), QStringList{"Tag"});
    // The window does not know EXTRA, so writing the list from its own data would lose "kept".
    // Finding it here shows that the rows were left in place.
    EXPECT_EQ(Rows("SCLST000", "EXTRA"), QStringList({"", "", "kept"})) << "the script table was rewritten";
}

TEST_F(ScriptCfgFormTest, CountsFollowTheModeAndTheLists)
{
    TStationTree tree;
    // The former main tree is put back at the end, before the local one is destroyed. Only EXPECT
    // checks lie between, so a failed check does not skip that step.
    TStationTree* previous = MainStationTree();
    SetMainStationTree(&tree);
    const TTreeNode* station = AddWorkspaceWithSensors(tree, "1", {"0001", "0002", "0003", "0004"});
    TScriptCfgForm form(1);
    form.show();
    AddScripts(form, {"/s/a.pas", "/s/b.pas", "/s/c.pas"});
    for (int i = 0; i < station->Count(); ++i)
        EXPECT_TRUE(form.AddSensorNode(station->Item(i)));
    auto* sensors = form.findChild<QListWidget*>("SensorListBox");
    // The total is the runs per script times the three scripts: 4 * 3 = 12 where a script runs per
    // sensor, 1 * 3 = 3 where it runs once. Mode 4 still counts 4 although the sensor list is
    // disabled.
    const struct {
        int Mode;
        QString PerScript, Total;
        bool SensorsUsed;
    } cases[] = {{2, "4", "12", true}, {1, "1", "3", true}, {4, "4", "12", false}, {5, "1", "3", false},
                 {6, "1", "3", false}};
    for (const auto& c : cases) {
        form.findChild<QRadioButton*>(QStringLiteral("ModeRadioButton%1").arg(c.Mode))->click();
        EXPECT_EQ(Count(form, "RunsPerScriptLabel"), c.PerScript) << c.Mode;
        EXPECT_EQ(Count(form, "TotalRunsLabel"), c.Total) << c.Mode;
        EXPECT_EQ(sensors->isEnabled(), c.SensorsUsed) << c.Mode;
    }
    // The Delete key takes the selected entry out of its list.
    form.findChild<QRadioButton*>("ModeRadioButton2")->click();
    // Row 0 is sensor 0001. Without it three sensors remain, so the total falls from 12 to 3 * 3 =
    // 9.
    sensors->setCurrentRow(0);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(sensors, &del);
    // A sensor is listed as station number, slash, sensor number.
    EXPECT_EQ(form.Configuration().Sensors, QStringList({"0000000007/0002", "0000000007/0003", "0000000007/0004"}));
    EXPECT_EQ(Count(form, "TotalRunsLabel"), "9");
    SetMainStationTree(previous);
}

TEST_F(ScriptCfgFormTest, OnlyNewSensorsOfItsOwnWorkspaceAreTaken)
{
    TStationTree tree;
    const TTreeNode* own = AddWorkspaceWithSensors(tree, "1", {"0001"});
    // Station and sensor numbers equal those of the first workspace, so only the workspace number
    // can tell the two sensors apart.
    const TTreeNode* other = AddWorkspaceWithSensors(tree, "2", {"0001"});
    TScriptCfgForm form(1);
    EXPECT_FALSE(form.AddSensorNode(own)) << "a station is no sensor";
    EXPECT_FALSE(form.AddSensorNode(other->Item(0))) << "another workspace";
    EXPECT_FALSE(form.AddSensorNode(nullptr));
    EXPECT_TRUE(form.AddSensorNode(own->Item(0)));
    EXPECT_FALSE(form.AddSensorNode(own->Item(0))) << "already listed";
    EXPECT_EQ(form.findChild<QListWidget*>("SensorListBox")->count(), 1);
}

TEST_F(ScriptCfgFormTest, SavingNeedsTheConfigurationRight)
{
    TMessageCapture messages;
    // The right is global; it is restored before the checks, so that their outcome cannot affect
    // later tests.
    const bool saved = CurrentRights.Configuration;
    CurrentRights.Configuration = false;
    TScriptCfgForm form(1);
    AddScripts(form, {"/s/a.pas"});
    EXPECT_FALSE(form.Save());
    CurrentRights.Configuration = saved;
    EXPECT_EQ(messages.Messages(), QStringList{LangText(629)});
    // A refused save does not even create the table. The folder already ends in a separator, so
    // the name is appended directly.
    EXPECT_FALSE(QFile::exists(ws.WorkspaceFolder() + "SCR_CFG.DB"));
}

TEST_F(ScriptCfgFormTest, TheMainMenuAndThePickerOpenIt)
{
    // One call registers both ways in, the shell's window for a new configuration and the service
    // that opens a stored one; passing false below removes both.
    RegisterScriptConfigWindows(true);
    EXPECT_TRUE(ShellWindowRegistered(TShellWindow::ScriptConfigNew));
    ASSERT_NE(TService<IScriptConfigWindows>::Get(), nullptr);
    {
        // Stores the configuration under index 0, which the service is asked for below. The scope
        // ends this form first.
        TScriptCfgForm form(1);
        AddScripts(form, {"/s/a.pas"});
        Type(form.findChild<QLineEdit*>("ConfignameEdit"), "Erste");
        ASSERT_TRUE(form.Save());
    }
    QWidget owner;
    TService<IScriptConfigWindows>::Get()->OpenScriptConfiguration(&owner, 1, 0);
    // The window is a child of owner, which is how it is found here and why it is destroyed with
    // owner.
    auto* opened = owner.findChild<TScriptCfgForm*>();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(opened->findChild<QLineEdit*>("ConfignameEdit")->text(), "Erste");
    RegisterScriptConfigWindows(false);
    EXPECT_FALSE(ShellWindowRegistered(TShellWindow::ScriptConfigNew));
    EXPECT_EQ(TService<IScriptConfigWindows>::Get(), nullptr);
}

// Each text of a configuration goes into a column of fixed width: the edits stop at it, and a
// script file whose path the list cannot keep whole is refused with a message.
TEST_F(ScriptCfgFormTest, EveryTextStopsAtItsColumnWidthOrIsRefused)
{
    TMessageCapture messages;
    TScriptCfgForm form(1);
    AddScripts(form, {"/s/a.pas"});
    // Output name and path belong to a script, so one has to be current before they are filled.
    form.findChild<QListWidget*>("ScriptListBox")->setCurrentRow(0);
    // Each edit is tried at its width and one character beyond: for the name, 80 and 81 characters
    // both leave 80.
    for (const auto& [name, width] : {std::pair{"ConfignameEdit", 80}, std::pair{"OutputFileEdit", 50},
                                      std::pair{"OutputPathEdit", 100}})
        for (const int extra : {0, 1}) {
            auto* edit = form.findChild<QLineEdit*>(name);
            // insert adds to the text already there, so the previous round's text has to go first.
            edit->clear();
            edit->insert(QString(width + extra, 'x'));
            EXPECT_EQ(edit->text().size(), width) << name << " +" << extra;
        }
    for (const int extra : {0, 1}) {
        // The slash counts too: 1 + 149 makes 150 characters, which fits, and 1 + 150 makes 151,
        // which is refused.
        const QString file = "/" + QString(149 + extra, 'f');
        AddScripts(form, {file});
        const bool listed = !form.findChild<QListWidget*>("ScriptListBox")->findItems(file, Qt::MatchExactly).isEmpty();
        EXPECT_EQ(listed, extra == 0) << extra;
        // Messages add up over both rounds, so this also shows that the path of 150 characters
        // raised none.
        EXPECT_EQ(messages.Messages(), extra ? QStringList{LangText2(9261, LangText(898), "150")} : QStringList());
    }
}
