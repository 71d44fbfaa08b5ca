/*
 * Drives the polling and alarm configuration windows, the trigger group form and the date range
 * dialog through their widgets and methods, and compares messages, questions, job calls and stored
 * configurations with the expected ones. A fixture points the global data folder at a temporary
 * directory, registers a recording job service and catches questions and messages, so nothing
 * waits for a user. Tests usually write configurations into that folder first, open a window on
 * them, act, and read the stored result back. Rights, workspace names and window registrations are
 * global and outlast a window, so they are put back after use.
 */
#include "comm/alarms/AlmConfig.h"
#include "comm/paths/CommPaths.h"
#include "comm/polling/AzaConfig.h"
#include "comm/ui/AlmCfgDlgForm.h"
#include "comm/ui/AlmTrigCfgForm.h"
#include "comm/ui/AzaCfgDlgForm.h"
#include "comm/ui/AzaListDlgForm.h"
#include "comm/ui/Date2DlgFrm.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "shell/ShellState.h"
#include "shell/admin/MainWindowState.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Takes the place of the job service: it starts nothing and notes each request as a line of text,
// so a test can compare the whole list of calls, their order and their absence.
class TFakeConfigJobs : public IConfigJobService {
public:
    // The kind is ignored, so a number set in loaded counts as loaded for polling and alarm alike.
    // With loaded at -1 no configuration number matches, since numbers start at 0.
    int JobState(TConfigKind, int number) override { return number == loaded ? state : JobNotLoaded; }
    bool ActivateJob(TConfigKind kind, int number) override
    {
        // The kind is written as its integer value; activating alarm configuration 2 is noted as
        // "activate 0 2".
        calls << QStringLiteral("activate %1 %2").arg(int(kind)).arg(number);
        return true;
    }
    bool StartOnce(int number, TDateTime from, TDateTime to) override
    {
        calls << QStringLiteral("once %1 %2 %3").arg(number).arg(from).arg(to);
        return true;
    }
    int loaded = -1;
    int state = 0;
    QStringList calls;
};

// Gives each test its own data folder, job service, question sink and rights. What SetUp replaces
// globally TearDown puts back, because the next test in the process uses the same globals.
class ConfigWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
        // The registry gets the address of a fixture member, so TearDown has to take it out again
        // before the fixture is destroyed.
        TService<IConfigJobService>::Register(&jobs);
        // The sink answers yes to every question and keeps both the text and the whole question,
        // so a test can check caption, icon, buttons and default afterwards. The sink it replaces
        // is kept for TearDown.
        previousQuestion = SetQuestionSink([this](const TQuestion& question) {
            questions << question.Text;
            lastQuestion = question;
            return true;
        });
        CurrentRights = TAccessRights();
    }
    void TearDown() override
    {
        SetQuestionSink(previousQuestion);
        TService<IConfigJobService>::Register(nullptr);
        ProgramDataDir = savedDataDir;
        // A test may have withdrawn a right; fresh rights keep that from reaching the tests that
        // follow.
        CurrentRights = TAccessRights();
    }
    // Stores a configuration directly under the given number, past the dialog and its checks.
    // Fields other than name and workspace keep the defaults of TAZAObj, so there are no path
    // settings or entries chosen by the test.
    void WritePolling(int number, const QString& name, int workspace)
    {
        TAZAObj c;
        c.Params.Name = name;
        c.Params.Workspace = workspace;
        WriteAzaConfig(c, number);
    }
    void WriteAlarm(int number, const QString& name)
    {
        TAlmObj c;
        c.Params.Name = name;
        WriteAlarmConfig(c, number);
    }
    QPushButton* Button(QWidget* form, const char* name) { return form->findChild<QPushButton*>(name); }

    QTemporaryDir folder;
    QString savedDataDir;
    TFakeConfigJobs jobs;
    TQuestionSink previousQuestion;
    QStringList questions;
    TQuestion lastQuestion;
    TMessageCapture messages;
};

}  // namespace

TEST_F(ConfigWindowsTest, PollingListEncodesWorkspaceAndDeletesTheConfigurationFiles)
{
    WritePolling(12, "North", 3);
    WritePolling(7, "South", 1);
    // Two more files carrying number 007 are created empty beside configuration 7, so that the
    // check after the deletion covers them as well as the configuration itself.
    for (const char* file : {"KAZAC007.VAL", "KAZAL007.TXT"}) {
        QFile f(QDir(folder.path()).filePath(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto* form = new TAZAListDlgForm(TConfigKind::Polling);
    QPointer<TAZAListDlgForm> guard(form);
    auto* list = form->findChild<QListWidget*>("ListBoxCfg");
    ASSERT_EQ(list->count(), 2);
    // North was written first and also comes first by name, yet it is in row 1: the rows follow
    // the configuration number, 7 before 12.
    EXPECT_EQ(list->item(1)->text(), "North");
    // A polling row packs the workspace into the upper 16 bits and the number into the lower 16: 3
    // * 65536 + 12 = 196620.
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), 196620);
    EXPECT_EQ(form->windowTitle(), LangText(696));
    EXPECT_FALSE(Button(form, "ButStartOnce")->isHidden());

    list->setCurrentRow(0);
    // Row 0 is South, number 7. While its job is loaded, the removal ends with a message and asks
    // nothing, which the single question counted further down confirms.
    jobs.loaded = 7;
    Button(form, "ButRemove")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(5502)});
    jobs.loaded = -1;
    Button(form, "ButRemove")->click();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("South"));
    // A warning under "Protocol / record" whose default is No: Enter deletes nothing.
    EXPECT_EQ(lastQuestion.Caption, LangText(5500));
    EXPECT_EQ(lastQuestion.Icon, TQuestionIcon::Warning);
    EXPECT_EQ(lastQuestion.Buttons, TQuestionButtons::YesNo);
    EXPECT_TRUE(lastQuestion.NoByDefault);
    // The filter keeps file names containing 007, so an empty result means that the configuration
    // and both extra files are gone. North is number 12 and stays as the one remaining row.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter("007"), QStringList{});
    EXPECT_EQ(list->count(), 1);
    delete form;
}

TEST_F(ConfigWindowsTest, OneOffRunAsksForTheRangeAndStartsTheJob)
{
    WritePolling(4, "West", 1);
    auto* form = new TAZAListDlgForm(TConfigKind::Polling);
    form->findChild<QListWidget*>("ListBoxCfg")->setCurrentRow(0);
    // AskDateRange is a replaceable function, which spares the test a modal dialog. The pair {0,
    // 0} stands for no range, the same pair the date dialog returns for a refused one, and must
    // not start a job.
    form->AskDateRange = [] { return std::pair<TDateTime, TDateTime>{0, 0}; };
    Button(form, "ButStartOnce")->click();
    EXPECT_EQ(jobs.calls, QStringList{});
    form->AskDateRange = [] { return std::pair<TDateTime, TDateTime>{45000, 45002}; };
    Button(form, "ButStartOnce")->click();
    EXPECT_EQ(jobs.calls, QStringList{"once 4 45000 45002"});
    // A job that is running is not started again.
    jobs.loaded = 4;
    // The number alone makes the job loaded; the state must say running as well for this case.
    // Both are set after the successful start, because the fake does not change its state when it
    // is called.
    jobs.state = JobStateRunning;
    Button(form, "ButStartOnce")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(5504)});
    delete form;
}

TEST_F(ConfigWindowsTest, AlarmListNeedsTheConfigurationRightAndActivatesOnce)
{
    WriteAlarm(2, "Weirs");
    auto* form = new TAZAListDlgForm(TConfigKind::Alarm);
    EXPECT_EQ(form->windowTitle(), LangText(697));
    EXPECT_TRUE(Button(form, "ButStartOnce")->isHidden());
    auto* list = form->findChild<QListWidget*>("ListBoxCfg");
    list->setCurrentRow(0);
    // An alarm row holds the bare number, 2, with nothing in the upper half where a polling row
    // has its workspace.
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 2);

    CurrentRights.Configuration = false;
    for (const char* name : {"ButNeu", "ButRemove", "ButStart"})
        Button(form, name)->click();
    // Each of the three buttons gives one message, hence three equal texts. The empty call list
    // and the absence of questions show that the right is checked before the user is asked or a
    // job is touched.
    EXPECT_EQ(messages.Messages(), QStringList(3, LangText(629)));
    EXPECT_EQ(jobs.calls, QStringList{});
    EXPECT_TRUE(questions.isEmpty());
    // Edit shows the configuration to anyone; saving it is what needs the right.
    messages.Clear();
    Button(form, "ButEdit")->click();
    QPointer<TAlmCfgDlgForm> shown;
    // The list window does not hand out the dialog it opens, so the test looks for a visible one
    // among the application's top-level windows. The QPointer becomes null if the dialog is
    // deleted in the meantime.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TAlmCfgDlgForm*>(window); dialog && dialog->isVisible())
            shown = dialog;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->findChild<QLineEdit*>("EdiConfigName")->text(), "Weirs");
    EXPECT_FALSE(messages.Messages().contains(LangText(629)));
    messages.Clear();  // the missing path and address tables of this bare folder
    // SaveConfig is called directly and still refuses, so the check of the right is part of saving
    // and does not depend on the state of a button.
    EXPECT_FALSE(shown->SaveConfig());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(629)});
    delete shown;

    CurrentRights.Configuration = true;
    messages.Clear();
    Button(form, "ButStart")->click();
    EXPECT_EQ(jobs.calls, QStringList{"activate 0 2"});
    // The fake does not mark an activated job as loaded, so the test does it by hand. The second
    // click must then end in message 5503, and the first must have left no message.
    jobs.loaded = 2;
    Button(form, "ButStart")->click();
    EXPECT_EQ(messages.Messages(), QStringList{LangText(5503)});
    delete form;
}

TEST_F(ConfigWindowsTest, AlarmDialogTakesEachSensorOnceAndSavesUniqueNames)
{
    TStationTree tree;
    TTreeNode* ws = tree.AddChild(nullptr, "WS");
    TTreeNode* region = tree.AddChild(ws, "Region");
    // Builds a station with one sensor below the region and returns the sensor's node. The data
    // objects are shared: the sensor refers to the same station object that the station node
    // holds.
    const auto addSensor = [&](const QString& station, const QString& sensor) {
        auto ms = std::make_shared<TMS>();
        ms->Number = station;
        ms->Name = "Weir " + station;
        ms->WorkspaceNumber = "3";
        TTreeNode* stationNode = tree.AddChild(region, station);
        stationNode->SetData(ms);
        auto ss = std::make_shared<TSensor>();
        ss->Number = sensor;
        ss->Name = "Level";
        ss->Station = ms;
        TTreeNode* node = tree.AddChild(stationNode, sensor);
        node->SetData(ss);
        return node;
    };
    TTreeNode* a = addSensor("0000000001", "0001");
    // Both sensors have number 0001 and differ by their station, so accepting b shows that a
    // duplicate means the same station and sensor, not just the same sensor number.
    TTreeNode* b = addSensor("0000000002", "0001");
    // This occupies number 0 and the name Taken. The new configuration therefore lands on number
    // 1, where it is read back at the end.
    WriteAlarm(0, "Taken");

    QString saved;
    auto* dialog = new TAlmCfgDlgForm([&saved](const QString& name) { saved = name; });
    QPointer<TAlmCfgDlgForm> guard(dialog);
    dialog->NewConfig();
    EXPECT_EQ(dialog->windowTitle(), LangText(5611));
    EXPECT_TRUE(dialog->AddSensorNode(a));
    EXPECT_FALSE(dialog->AddSensorNode(a));
    // A region node carries no sensor data, so there is nothing to add and the list stays
    // unchanged.
    EXPECT_FALSE(dialog->AddSensorNode(region));
    EXPECT_TRUE(dialog->AddSensorNode(b));
    auto* entries = dialog->findChild<QListWidget*>("ListBoxMsSs");
    ASSERT_EQ(entries->count(), 2);
    // The workspace number is padded to two places, so "3" appears as " 3"; the stored entry holds
    // the same padded text.
    EXPECT_EQ(entries->item(0)->text(), " 3 / 0000000001 / 0001");
    // The tick has to reach an entry without a separate apply step and without the test choosing a
    // row: entry 1, the one added last, is read back with TriggerGroups 2.
    dialog->findChild<QCheckBox*>("ChkBoxAZAB")->setChecked(true);
    EXPECT_FALSE(dialog->findChild<QCheckBox*>("ChkBoxOptAkus")->isEnabled());

    messages.Clear();  // the missing path and address tables of this bare folder
    // The stored name is Taken with a capital letter; the refusal shows that names are compared
    // without regard to case.
    dialog->findChild<QLineEdit*>("EdiConfigName")->setText("taken");
    EXPECT_FALSE(dialog->SaveConfig());
    EXPECT_EQ(messages.Messages(), QStringList{LangText(5087)});
    dialog->findChild<QLineEdit*>("EdiConfigName")->setText("Gates");
    EXPECT_TRUE(dialog->SaveConfig());
    EXPECT_EQ(saved, "Gates");
    TAlmObj back;
    ReadAlarmConfig(back, 1);
    ASSERT_EQ(back.Entries.size(), 2u);
    EXPECT_EQ(back.Entries[1].TriggerGroups, 2);
    EXPECT_EQ(back.Entries[0].Workspace, " 3");
    delete dialog;
}

// A name another configuration has is refused in a warning box, in both configuration dialogs.
TEST_F(ConfigWindowsTest, ATakenConfigurationNameIsRefusedInAWarningBox)
{
    // Both kinds get a configuration with number 0 and the same name, so each dialog meets a clash
    // within its own kind.
    WritePolling(0, "Taken", 1);
    WriteAlarm(0, "Taken");
    TAZACfgDlgForm polling;
    polling.NewConfig(1);
    TAlmCfgDlgForm alarm;
    alarm.NewConfig();
    // The two dialogs share no save method the test could call through QWidget, so each is paired
    // with a function. These refer to the local dialogs, which outlive the loop.
    const std::vector<std::pair<QWidget*, std::function<bool()>>> dialogs{
        {&polling, [&] { return polling.SaveConfig(); }}, {&alarm, [&] { return alarm.SaveConfig(); }}};
    for (const auto& [dialog, save] : dialogs) {
        // A new capture for each dialog keeps the box of the first out of the texts and icons
        // expected for the second.
        TMessageIconCapture boxes;
        dialog->findChild<QLineEdit*>("EdiConfigName")->setText("Taken");
        EXPECT_FALSE(save()) << dialog->objectName().toStdString();
        EXPECT_EQ(boxes.Texts(), QStringList{LangText(5087)});
        EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Warning}) << dialog->objectName().toStdString();
    }
}

TEST_F(ConfigWindowsTest, WithEveryNumberTakenANewConfigurationIsRefusedWithAMessage)
{
    // Valid numbers run from 0 to the count minus 1. Each configuration gets a name of its own, so
    // the later refusal can come from the lack of a free number and not from a clash of names.
    for (int n = 0; n < AlmConfigCount; ++n)
        WriteAlarm(n, QStringLiteral("Alarm %1").arg(n));
    for (int n = 0; n < AzaConfigCount; ++n)
        WritePolling(n, QStringLiteral("Polling %1").arg(n), 1);
    TAZACfgDlgForm polling;
    // Opening a new configuration still works with no number free; the refusal comes at saving.
    polling.NewConfig(1);
    TAlmCfgDlgForm alarm;
    alarm.NewConfig();
    const struct {
        QWidget* dialog;
        std::function<bool()> save;
        int count;
    } dialogs[] = {{&polling, [&] { return polling.SaveConfig(); }, AzaConfigCount},
                   {&alarm, [&] { return alarm.SaveConfig(); }, AlmConfigCount}};
    for (const auto& d : dialogs) {
        // The file names are taken before the save and compared after it, so that a refused save
        // which leaves an additional file behind is noticed.
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        TMessageIconCapture boxes;
        EXPECT_EQ(d.dialog->findChild<QLineEdit*>("EdiConfigName")->text(), "Neu / new / nouveau");
        EXPECT_FALSE(d.save()) << d.dialog->objectName().toStdString();
        EXPECT_EQ(boxes.Texts(), QStringList{LangText1(9260, QString::number(d.count))});
        EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Warning});
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), files) << "nothing saved";
    }
}

TEST_F(ConfigWindowsTest, TriggerGroupsTakeDragsFromPollingListsOnly)
{
    WritePolling(1, "North", 1);
    auto* polling = new TAZAListDlgForm(TConfigKind::Polling);
    auto* alarms = new TAZAListDlgForm(TConfigKind::Alarm);
    auto* source = polling->findChild<QListWidget*>("ListBoxCfg");
    auto* form = new TKAlmAZATrigCfgForm;
    // Group and name are the same as in the next call, which succeeds. The list the drag comes
    // from is the sole difference, and an alarm list is refused.
    EXPECT_FALSE(form->AcceptDrag(alarms->findChild<QListWidget*>("ListBoxCfg"), 1, "North"));
    EXPECT_TRUE(form->AcceptDrag(source, 1, "North"));
    // A name may stand once in a group but in several groups: North is refused a second time in
    // group 1, then accepted in 3 and 0.
    EXPECT_FALSE(form->AcceptDrag(source, 1, "North"));
    EXPECT_TRUE(form->AcceptDrag(source, 3, "North"));
    EXPECT_TRUE(form->AcceptDrag(source, 0, "North"));
    EXPECT_EQ(form->GroupList(1)->count(), 1);

    // With items selected in A and C... here A and D: the later list decides.
    form->GroupList(0)->item(0)->setSelected(true);
    form->GroupList(3)->item(0)->setSelected(true);
    form->findChild<QPushButton*>("ButRemove")->click();
    EXPECT_EQ(form->GroupList(3)->count(), 0);
    EXPECT_EQ(form->GroupList(0)->count(), 1);
    // The groups are loaded from storage again without a save call in between, so removing an item
    // has to store the change at once.
    EXPECT_EQ(LoadTriggerGroups()[3], QStringList{});
    delete form;
    delete polling;
    delete alarms;
}

TEST_F(ConfigWindowsTest, DateDialogRefusesARangeThatRunsBackwards)
{
    TDate2DlgFrm dialog;
    auto* from = dialog.findChild<QDateEdit*>("DatePicker1");
    auto* to = dialog.findChild<QDateEdit*>("DatePicker2");
    // A fresh dialog proposes a range whose end lies three days after its start.
    EXPECT_EQ(from->date().daysTo(to->date()), 3);
    from->setDate(QDate(2026, 3, 5));
    to->setDate(QDate(2026, 3, 2));
    dialog.OkClick();
    // A refused range leaves {0, 0}, which the list window takes as no range and starts nothing.
    // From 5 March to 2 March is three days backwards.
    EXPECT_EQ(dialog.Result(), (std::pair<TDateTime, TDateTime>{0, 0}));
    EXPECT_EQ(messages.Messages(), QStringList{LangText(5033)});

    // Equal dates are a valid range. Both results are the plain date value of 2 March; the end is
    // not moved to the close of the day.
    TDate2DlgFrm sameDay;
    sameDay.findChild<QDateEdit*>("DatePicker1")->setDate(QDate(2026, 3, 2));
    sameDay.findChild<QDateEdit*>("DatePicker2")->setDate(QDate(2026, 3, 2));
    sameDay.OkClick();
    EXPECT_EQ(sameDay.Result().first, EncodeDate(2026, 3, 2));
    EXPECT_EQ(sameDay.Result().second, EncodeDate(2026, 3, 2));
}

TEST_F(ConfigWindowsTest, PollingDialogTakesStationsOfItsWorkspaceAndIsReadOnlyWhileTheJobIsLoaded)
{
    TStationTree tree;
    TTreeNode* ws = tree.AddChild(nullptr, "WS");
    TTreeNode* region = tree.AddChild(ws, "Region");
    const auto addStation = [&](const QString& number, const QString& workspace) {
        auto ms = std::make_shared<TMS>();
        ms->Number = number;
        ms->WorkspaceNumber = workspace;
        TTreeNode* station = tree.AddChild(region, number);
        station->SetData(ms);
        // The number is taken from the child count before the sensor is added, giving 0001, 0002
        // and 0003. The middle one has VirtType 2, so that the dialog has a sensor to leave out.
        for (int virt : {0, 2, 0}) {
            auto ss = std::make_shared<TSensor>();
            ss->Number = QString::number(station->Count() + 1).rightJustified(4, '0');
            ss->VirtType = virt;
            ss->Station = ms;
            tree.AddChild(station, ss->Number)->SetData(ss);
        }
        return station;
    };
    TTreeNode* own = addStation("0000000001", "1");
    TTreeNode* foreign = addStation("0000000002", "2");

    QString saved;
    auto* dialog = new TAZACfgDlgForm([&saved](const QString& name) { saved = name; });
    dialog->NewConfig(1);
    auto* ok = Button(dialog, "OKButton");
    EXPECT_FALSE(ok->isEnabled());
    // The dialog was opened for workspace 1, so the station of workspace 2 is refused and OK stays
    // disabled until an entry exists.
    EXPECT_FALSE(dialog->AddNode(foreign));
    EXPECT_TRUE(dialog->AddNode(own));
    auto* entries = dialog->findChild<QListWidget*>("ListBoxMsSs");
    // Adding the station node takes its sensors in one step. Of the three, 0002 with VirtType 2 is
    // skipped, so the second entry is 0003.
    ASSERT_EQ(entries->count(), 2);
    EXPECT_EQ(entries->item(1)->text(), "0000000001 / 0003");
    EXPECT_TRUE(ok->isEnabled());
    dialog->findChild<QCheckBox*>("ChkBoxMomentanwert")->setChecked(true);
    dialog->findChild<QLineEdit*>("EdiConfigName")->setText("East");
    ok->click();
    EXPECT_EQ(saved, "East");
    TAZAObj back;
    // The folder held no polling configuration, so the new one was saved under the first free
    // number, 0.
    ReadAzaConfig(back, 0);
    ASSERT_EQ(back.Entries.size(), 2u);
    EXPECT_TRUE(back.Entries[1].ReadInstantaneousValue);
    EXPECT_EQ(back.Params.Workspace, 1);
    EXPECT_EQ(back.Params.PathNumber, -1) << "no path table in this folder: no path, not path 0";

    // Configuration 0 now counts as loaded, so the dialog opened on it must refuse both saving by
    // OK and new nodes. The value has to be set before LoadConfig, which looks at it.
    jobs.loaded = 0;
    auto* locked = new TAZACfgDlgForm;
    locked->LoadConfig(0);
    EXPECT_FALSE(Button(locked, "OKButton")->isEnabled());
    EXPECT_FALSE(locked->AddNode(own));
    delete locked;
}

// A configuration whose cycles the dialog's list does not hold shows no cycle item; saving the
// dialog keeps those cycles instead of writing 0 (which would turn a 5-hour cycle into a daily one).
TEST_F(ConfigWindowsTest, ACycleOutsideTheListSurvivesASaveOfTheDialog)
{
    WritePolling(0, "North", 1);
    // The cycle is written into the existing configuration, so WritePolling comes first. 18000
    // seconds are 5 hours, a value the list of the dialog does not offer.
    SetAzaReadingCycle(0, 18000, 420);
    auto* dialog = new TAZACfgDlgForm;
    dialog->LoadConfig(0);
    EXPECT_EQ(dialog->findChild<QComboBox*>("CmbBoxZyklusStd")->currentIndex(), -1);
    // The configuration has no entries and keeps its own name, and neither stops a direct
    // SaveConfig: a name does not clash with the configuration that already bears it.
    ASSERT_TRUE(dialog->SaveConfig());
    delete dialog;
    TAZAObj back;
    ReadAzaConfig(back, 0);
    EXPECT_EQ(back.Params.StandardCycle, 18000);
    EXPECT_EQ(back.Params.LimitCycle, 420);
}

// Automatic/cyclic reading and Alarm management open over the window they were opened from and
// whole on the screen, also when that window sits at the screen's bottom edge.
TEST_F(ConfigWindowsTest, ListWindowsOpenOverTheirWindowAndWholeOnTheScreen)
{
    WritePolling(1, "Pegel", 1);
    WriteAlarm(1, "Hochwasser");
    RegisterConfigListWindows();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The first place is centred: half of 500 by 300 is taken off the centre. The second touches
    // the lower edge: with area.bottom() at 1039 it starts at 959 and, being 80 high, ends at
    // 1038.
    for (const QRect& place : {QRect(area.center() - QPoint(250, 150), QSize(500, 300)),
                               QRect(area.left() + 10, area.bottom() - 80, 300, 80)})
        for (const TShellWindow kind : {TShellWindow::AutoPollingJobs, TShellWindow::AlarmJobs}) {
            // The owner has to exist before the window is opened, as the placement is worked out
            // from it, and it lives for one pass of the loop.
            TActiveOwner owner(place);
            ASSERT_TRUE(OpenShellWindow(kind, {}));
            TAZAListDlgForm* opened = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* list = qobject_cast<TAZAListDlgForm*>(window); list && list->isVisible())
                    opened = list;
            ASSERT_TRUE(opened);
            EXPECT_TRUE(PlacedOverOwner(*opened, owner.Window())) << int(kind);
            // Deleting the window lets the next pass open a new one. Otherwise the window already
            // open for that kind would come back with its old position.
            delete opened;
        }
    // An empty function takes the place of the registered opener, so later tests do not find these
    // windows registered.
    RegisterShellWindow(TShellWindow::AutoPollingJobs, {});
    RegisterShellWindow(TShellWindow::AlarmJobs, {});
}

// Each mode has one list window: asking again brings the open one back, restored when minimised,
// and the other mode's list is a window of its own.
TEST_F(ConfigWindowsTest, EachModeKeepsOneListWindow)
{
    RegisterConfigListWindows();
    // Hidden and minimised windows are counted too, since visibility is not asked for. A second
    // window of the same mode could therefore not go unnoticed.
    auto openLists = [] {
        QList<TAZAListDlgForm*> lists;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* list = qobject_cast<TAZAListDlgForm*>(window))
                lists << list;
        return lists;
    };
    ASSERT_TRUE(OpenShellWindow(TShellWindow::AutoPollingJobs, {}));
    ASSERT_EQ(openLists().size(), 1);
    TAZAListDlgForm* polling = openLists().front();
    polling->showMinimized();
    ASSERT_TRUE(OpenShellWindow(TShellWindow::AutoPollingJobs, {}));
    // Comparing the pointers shows that the same window came back, and not a new one put in place
    // of the first.
    EXPECT_EQ(openLists(), QList<TAZAListDlgForm*>{polling});
    EXPECT_FALSE(polling->isMinimized());
    ASSERT_TRUE(OpenShellWindow(TShellWindow::AlarmJobs, {}));
    ASSERT_EQ(openLists().size(), 2);
    qDeleteAll(openLists());
    RegisterShellWindow(TShellWindow::AutoPollingJobs, {});
    RegisterShellWindow(TShellWindow::AlarmJobs, {});
}

// With the delivered paths (no row 10101) a new configuration shows the first path and saves
// it; the box never stays empty so that OK stores path 0. The polling dialog names its workspace.
TEST_F(ConfigWindowsTest, NewConfigurationsShowAndSaveADeliveredPath)
{
    TProgramDirScope programDir{folder.path()};
    // The paths must be in the folder before a dialog is opened, because the path box is filled
    // from them.
    ASSERT_TRUE(EnsureDeliveredCommPaths());
    TStationTree tree;
    TTreeNode* region = tree.AddChild(tree.AddChild(nullptr, "WS"), "Region");
    auto ms = std::make_shared<TMS>();
    ms->Number = "0000000001";
    ms->WorkspaceNumber = "1";
    TTreeNode* station = tree.AddChild(region, ms->Number);
    station->SetData(ms);
    auto ss = std::make_shared<TSensor>();
    ss->Number = "0001";
    ss->Station = ms;
    TTreeNode* sensor = tree.AddChild(station, ss->Number);
    sensor->SetData(ss);

    auto* nameless = new TAZACfgDlgForm;
    nameless->NewConfig(1);
    EXPECT_EQ(nameless->windowTitle(), LangText(5560) + ": ???") << "workspace not in the tree";
    delete nameless;
    const QString savedName = WorkspaceName(1);
    SetWorkspaceName(1, "East basin");
    auto* polling = new TAZACfgDlgForm;
    QPointer<TAZACfgDlgForm> pollingGuard(polling);
    polling->NewConfig(1);
    // The name is global, so it is restored as soon as NewConfig has built the title. The title
    // checked next keeps the name it was built with.
    SetWorkspaceName(1, savedName);
    EXPECT_EQ(polling->windowTitle(), LangText(5560) + ": East basin");
    EXPECT_EQ(polling->findChild<QComboBox*>("CmbBoxKomWeg")->currentData().toInt(), FirstPredefinedPath);
    ASSERT_TRUE(polling->AddNode(station));
    polling->findChild<QLineEdit*>("EdiConfigName")->setText("East");
    Button(polling, "OKButton")->click();
    TAZAObj aza;
    ReadAzaConfig(aza, 0);
    EXPECT_EQ(aza.Params.PathNumber, FirstPredefinedPath);

    auto* alarm = new TAlmCfgDlgForm;
    alarm->NewConfig();
    EXPECT_EQ(alarm->findChild<QComboBox*>("CmbBoxKomWeg")->currentData().toInt(), FirstPredefinedPath);
    ASSERT_TRUE(alarm->AddSensorNode(sensor));
    alarm->findChild<QLineEdit*>("EdiConfigName")->setText("Gates");
    ASSERT_TRUE(alarm->SaveConfig());
    TAlmObj alm;
    // Alarm and polling configurations are numbered separately: this one gets number 0 although a
    // polling configuration 0 was saved just before.
    ReadAlarmConfig(alm, 0);
    EXPECT_EQ(alm.Params.PathNumber, FirstPredefinedPath);
    delete alarm;
    // OK may already have closed and deleted the polling dialog. The QPointer is null in that
    // case, and deleting a null pointer does nothing.
    delete pollingGuard.data();
}
