/*
 * Drives the online monitoring page against a simulated sonde: choosing a mode, starting,
 * capturing, then viewing, exporting or transferring the samples. The base fixture sets up the
 * simulator and the global options before it opens the window, so a derived fixture changes its
 * values first and calls the base SetUp afterwards. Tests operate the real widgets by object name.
 * Samples arrive only while events are processed, which is why a click on Capture is followed by
 * WaitWithEvents before the results are checked. Sinks and callbacks that refer to a test's local
 * variables stand in for the dialogs a user would answer.
 */
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "shell/ShellState.h"
#include "platform/table/Table.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataUnit.h"
#include "sonde/ui/MiniGraphBox.h"
#include "sonde/ui/SondeOnlinePage.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/sonde_ui/SondeFormFixture.h"
#include "tests/support/MessageIconCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTimeEdit>
#include <QKeyEvent>
#include <QApplication>

class SondeOnlinePageTest : public SondeFormFixture {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the lines below configure its sonde and then open
        // its window.
        SondeFormFixture::SetUp();
        // ProgramOptions is global, so a copy is kept and the test starts from default values;
        // without the copy one test's settings would leak into the next.
        saved = ProgramOptions;
        ProgramOptions = TProgramOptions();
        // Has to be set before Open, because the page takes its starting mode from the options
        // when it is built.
        ProgramOptions.MonitoringMethod = startMode;
        sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
        // Handles and readings belong together by position: parameter 7 reads 7.26 and parameter
        // 18 reads 1.2.
        sonde.ParameterHandles = handles;
        // One decimal, which is why 7.26 turns up as 7.3 both on the page and in the stored
        // series.
        sonde.ParameterFormat = "%.1f";
        sonde.Readings = {7.26f, 1.2f};
        Open();
        page = form->findChild<TSondeOnlinePage*>("OnlineMonitoringTabSheet");
        // A fatal failure here keeps the test body from running, so the tests can use page without
        // a null check.
        ASSERT_TRUE(page);
        form->findChild<QTabWidget*>("PageControl")->setCurrentWidget(page);
    }
    void TearDown() override
    {
        // The page belongs to the window, so form is tested before page is touched. A test may end
        // with monitoring still running, and it is stopped here before the options and the window
        // go away.
        if (form && page->Monitoring())
            page->StopMonitoring();
        ProgramOptions = saved;
        SondeFormFixture::TearDown();
    }
    void ChooseMode(int mode)
    {
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to act like a real selection.
        auto* modes = Find<QComboBox>("MonitoringModeComboBox");
        modes->setCurrentIndex(mode);
        emit modes->activated(mode);
    }
    // Read by SetUp before the window opens; a derived fixture that wants other parameters assigns
    // it before calling the base SetUp.
    QList<int> handles = {7, 18}; // 18 is a depth
    int startMode = TSondeOnlinePage::TimeSeries;
    TProgramOptions saved;
    // Not owned here: it is a child of form and is valid only as long as form is.
    TSondeOnlinePage* page = nullptr;
};

TEST_F(SondeOnlinePageTest, ManualCaptureStoresOneRowAndKeepsTheWindowOpen)
{
    ChooseMode(TSondeOnlinePage::ManualMode);
    ASSERT_TRUE(Find<QPushButton>("StartMonitoringButton")->isEnabled());
    Find<QPushButton>("StartMonitoringButton")->click();
    ASSERT_TRUE(page->Monitoring());
    EXPECT_TRUE(QFileInfo::exists(home.filePath("Monitoring/MONITORING5.DB")));
    Find<QPushButton>("CaptureButton")->click();
    // The click only asks for a sample; the count rises once the answer has been processed.
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 1; }));
    EXPECT_TRUE(Find<QPushButton>("CaptureButton")->isEnabled()) << "ready for the next capture";
    // A series is found by its handle padded to four digits, so parameter 7 is "0007".
    TVirtualTmpSensorData* series = page->Manager()->SensorData("0007");
    ASSERT_NE(series, nullptr);
    // Positions the series on its first record; CurValue and CurFlags describe the current record.
    series->First();
    EXPECT_FLOAT_EQ(float(series->CurValue), 7.3f) << "rounded to the parameter's decimals";
    EXPECT_EQ(series->CurFlags, 0x100);
    EXPECT_TRUE(Find<QListWidget>("ParamsCheckListBox")->item(0)->text().contains("7.3"));

    // The views open once a sample exists; a table over both checked parameters.
    ASSERT_TRUE(Find<QPushButton>("NewTableButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("NewDepthGraphButton")->isEnabled()) << "parameter 18 is a depth";
    // The combo box keeps the handle as item data, so the check does not depend on the displayed
    // name.
    EXPECT_EQ(Find<QComboBox>("DepthGraphComboBox")->currentData().toInt(), 18);
    Find<QPushButton>("NewTableButton")->click();
    ASSERT_EQ(page->Manager()->Views().size(), 1);
    // The manager's views are not held as QWidget pointers, so the cast across to the widget side
    // is needed to look up children and send events.
    auto* table = dynamic_cast<QWidget*>(page->Manager()->Views().front());
    ASSERT_TRUE(table);
    // Two checked parameters give three columns, one more than the number of parameters.
    EXPECT_EQ(table->findChild<QTableView*>("ListView")->model()->columnCount(), 3);
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    // The key goes straight to the view, so the result does not depend on which window has the
    // keyboard focus.
    QApplication::sendEvent(table, &space);
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 2; })) << "Space in a view captures in manual mode";
    // Two samples exist by now, but the table was opened after the first one and holds just the
    // second.
    EXPECT_EQ(table->findChild<QTableView*>("ListView")->model()->rowCount(), 1) << "the view shows the new sample only";

    // Created right before the close, so it records the warning of the refused close and no
    // earlier message.
    TMessageIconCapture shown;
    form->close();
    EXPECT_TRUE(form) << "no closing while monitoring";
    EXPECT_EQ(shown.Texts(), QStringList{"Online monitoring in progress!"});
    EXPECT_EQ(shown.Icons(), QList<TMessageIcon>{TMessageIcon::Warning});
    page->StopMonitoring();
    EXPECT_FALSE(page->Monitoring());
}

TEST_F(SondeOnlinePageTest, AManualCaptureShowsTheStabilityCheckAndHowFarTheCaptureIs)
{
    QList<QPair<QString, int>> shown;
    // Installed before the start so that the first status is recorded too. The list compared below
    // is the complete sequence, so an extra or missing report fails the test.
    form->State().ShowStatus = [&shown](const QString& text, int percent) { shown.append({text, percent}); };
    ChooseMode(TSondeOnlinePage::ManualMode);
    Find<QCheckBox>("StabilityCheckBox")->setChecked(true);
    // With two samples to collect, each one counts for 50 percent: 0 before the first, 50 after it
    // and 100 after the second.
    Find<QSpinBox>("SamplesToCollectSpinEdit")->setValue(2);
    Find<QPushButton>("StartMonitoringButton")->click();
    ASSERT_TRUE(page->Monitoring());
    Find<QPushButton>("CaptureButton")->click();
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 2; }));
    // No parameter is checked for stability, so the check holds at its first reading.
    const QList<QPair<QString, int>> expected = {
        {"Stability Check", 0}, {"Capture", 0}, {"Capture", 50}, {"Capture", 100}, {"", 0}};
    EXPECT_EQ(shown, expected);
}

// While the sonde is silent a time series stores nothing (never the last readings again) and
// the page says the sonde does not respond; its first answer brings the samples back.
TEST_F(SondeOnlinePageTest, SilentSondeAddsNoSampleAndThePageSaysSo)
{
    // Static, so that it outlives the test body: InstallLinkClock is given its address, not a
    // copy.
    static const TFastLinkClock fast(20);  // a silent read gives up quickly
    ChooseMode(TSondeOnlinePage::TimeSeries);
    // A one-second interval keeps the waits for several samples short.
    Find<QTimeEdit>("MonitoringIntervalPicker")->setTime(QTime(0, 0, 1));
    Find<QPushButton>("StartMonitoringButton")->click();
    ASSERT_TRUE(page->Monitoring());
    // One sample must exist before the sonde falls silent; otherwise there would be no last
    // readings that could wrongly be stored again.
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() >= 1; }));
    // The label is looked up on each call and may be absent. isHidden reports whether the label
    // itself was hidden, regardless of whether its parents are on screen.
    const auto silentShown = [this] {
        const auto* label = form->findChild<QLabel*>("SondeSilentLabel");
        return label && !label->isHidden();
    };
    const auto readsAsked = [this] {
        // Held in a local variable so that begin and end belong to the same list.
        const QList<QByteArray> requests = sonde.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [](const QByteArray& r) { return std::uint8_t(r[1]) == 77; });
    };
    InstallLinkClock(&fast);
    sonde.Silent = true;
    // Takes a longer limit than the other waits, since the notice appears only after reads have
    // gone unanswered.
    ASSERT_TRUE(WaitWithEvents(silentShown, 20000));
    EXPECT_EQ(form->findChild<QLabel*>("SondeSilentLabel")->text(), "Sonde does not respond!");
    // Both baselines are taken after the notice is up, so what follows measures only the silent
    // period.
    const int samples = page->SampleCount();
    const qsizetype asked = readsAsked();
    // Each read accounts for two requests, so six more requests are three more reads: from 10, the
    // wait lasts until 16. Idle is required as well, so that no read is still under way when the
    // sample count is compared.
    ASSERT_TRUE(WaitWithEvents([&] { return readsAsked() >= asked + 6 && form->State().Idle(); }))
        << "three more reads";
    EXPECT_EQ(page->SampleCount(), samples);
    EXPECT_TRUE(silentShown());
    sonde.Silent = false;
    // A single answered read has to do both: add a sample and take the notice away.
    ASSERT_TRUE(WaitWithEvents([&] { return page->SampleCount() > samples; }));
    EXPECT_FALSE(silentShown());
}

TEST_F(SondeOnlinePageTest, ProfileCapturesATargetTheSondePassed)
{
    ChooseMode(TSondeOnlinePage::VerticalProfile);
    // An increment of zero would never move the target on, so the start is refused with a message
    // and monitoring stays off.
    Find<QLineEdit>("DepthIncrementEdit")->setText("0");
    Find<QPushButton>("StartMonitoringButton")->click();
    EXPECT_FALSE(page->Monitoring());
    EXPECT_EQ(messages.value(0), "Depth increment must be greater than 0!");
    // A decimal comma is accepted and read as 0.5.
    Find<QLineEdit>("DepthIncrementEdit")->setText("0,5");
    Find<QPushButton>("StartMonitoringButton")->click();
    ASSERT_TRUE(page->Monitoring());
    // At depth 1.2 with an increment of 0.5 the first target is 1.5, the next multiple of the
    // increment.
    ASSERT_TRUE(WaitWithEvents([this] { return Find<QLabel>("LastSampleLabel")->text() == "1.5 [u]"; })) << "first target below 1.2";
    // Starting a profile stores nothing by itself; the current depth of 1.2 has not reached the
    // target.
    EXPECT_EQ(page->SampleCount(), 0);
    // The depth jumps from 1.2 to 1.7 without ever reading 1.5. Comparing for equality would miss
    // the target, so reaching or passing it has to count.
    sonde.SetReadings({7.0f, 1.7f});
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 1; })) << "1.7 passed the target 1.5";
    // After the capture the target moves one increment deeper, from 1.5 to 2.0, which is still
    // ahead of 1.7.
    ASSERT_TRUE(WaitWithEvents([this] { return Find<QLabel>("LastSampleLabel")->text() == "2.0 [u]"; }));
    TVirtualTmpSensorData* depth = page->Manager()->SensorData("0018");
    ASSERT_NE(depth, nullptr);
    depth->First();
    // The series keeps the depth that was measured, not the target of 1.5.
    EXPECT_FLOAT_EQ(float(depth->CurValue), 1.7f);
}

TEST_F(SondeOnlinePageTest, TemplatesStoreTheModeAndTheCheckedParametersInTheirOrder)
{
    ChooseMode(TSondeOnlinePage::ManualMode);
    auto* list = Find<QListWidget>("ParamsCheckListBox");
    ASSERT_EQ(list->count(), 2);
    // Leaves parameter 18 as the only checked one, so the template differs from the list's initial
    // state.
    list->item(0)->setCheckState(Qt::Unchecked);
    QString name = "Morning";
    // The callback refers to name, so assigning a new value below changes the answer to the next
    // question.
    form->State().AskText = [&name](const QString&, const QString&, const QString&) { return std::optional<QString>(name); };
    page->SaveTemplate();
    name = "MORNING";
    page->SaveTemplate();
    EXPECT_EQ(messages.value(0), "This filename is already used!") << "names differing in case are refused";
    // The refused second save left the file alone: it still holds one template.
    EXPECT_EQ(ReadMonitoringTemplates(ReadSystemTextFile(home.filePath("OnlineTemplates.txt"))).size(), 1);

    // Mode and check marks are moved away from what was saved; otherwise loading could do nothing
    // and the checks would still pass.
    list->item(0)->setCheckState(Qt::Checked);
    ChooseMode(TSondeOnlinePage::TimeSeries);
    QStringList offered;
    // The return value is an index into the offered names, here the first and only one.
    page->ChooseTemplate = [&offered](const QStringList& names) {
        offered = names;
        return 0;
    };
    page->LoadTemplate();
    EXPECT_EQ(offered, QStringList{"Morning"});
    EXPECT_EQ(Find<QComboBox>("MonitoringModeComboBox")->currentIndex(), int(TSondeOnlinePage::ManualMode));
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 18) << "the template's parameter moves to the top";
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    // Parameter 7 was not in the template, so it drops to the second row and loses its check mark.
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
}

TEST_F(SondeOnlinePageTest, ARunIsExportedAndDrawnInTheMiniGraphs)
{
    ChooseMode(TSondeOnlinePage::ManualMode);
    auto* list = Find<QListWidget>("ParamsCheckListBox");
    // Row 1 holds parameter 18, and the Up button acts on the current row.
    list->setCurrentRow(1);
    Find<QPushButton>("OMUpButton")->click();
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 18) << "moved up";
    EXPECT_TRUE(list->item(0)->isSelected());
    Find<QPushButton>("OMUpButton")->click();
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 18) << "the first row stays";
    // Puts the list back in its first order, 7 before 18, which the exported line below relies on.
    Find<QPushButton>("OMDownButton")->click();
    EXPECT_EQ(list->item(1)->data(Qt::UserRole).toInt(), 18);
    // Both rows are cleared first, so that Ctrl+A has something to change.
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Unchecked);
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(list, &selectAll);
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked) << "Ctrl+A checks every row";
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);

    EXPECT_FALSE(Find<QPushButton>("ExportTextFileButton")->isEnabled()) << "nothing monitored yet";
    Find<QPushButton>("StartMonitoringButton")->click();
    EXPECT_FALSE(Find<QPushButton>("OMUpButton")->isEnabled()) << "the order is fixed while monitoring";
    Find<QPushButton>("CaptureButton")->click();
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 1; }));

    // Changes the global options for this test only; TearDown puts the saved copy back.
    ProgramOptions.LogFileTransferFormat = 3;
    // The name has no extension. The same answer serves both exports, and each adds its own:
    // run.txt and run.xlsx.
    page->AskFileName = [this](const QString&, const QString&) { return home.filePath("run"); };
    Find<QPushButton>("ExportTextFileButton")->click();
    const QStringList text = ReadSystemTextFile(home.filePath("run.txt"));
    ASSERT_EQ(text.size(), 3) << "names, units and the one sample:\n" << text.join("\n").toStdString();
    // Parameter 7 stands before 18, so the line ends in 7.3 and then 1.2, each followed by a
    // space.
    EXPECT_TRUE(text[2].endsWith(";7.3 ;1.2 ")) << "in the list's order";
    Find<QPushButton>("ExportToExcelButton")->click();
    EXPECT_TRUE(QFileInfo(home.filePath("run.xlsx")).size() > 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    // Measured before the panel opens, because the window grows by exactly 300 for it.
    const int width = form->width();
    page->ToggleMiniGraphs();
    auto* expand = Find<QPushButton>("ExpandButton");
    EXPECT_EQ(expand->text(), "<<<<");
    EXPECT_TRUE(page->MiniGraphsShown());
    EXPECT_EQ(form->width(), width + 300);
    auto* box = form->findChild<TMiniGraphBox*>("MiniGraphPaintBox");
    ASSERT_TRUE(box);
    const QImage& picture = box->Picture();
    ASSERT_FALSE(picture.isNull());
    // Any pixel that is not white proves that something was drawn. Both loops test drawn, so the
    // search ends at the first hit.
    bool drawn = false;
    for (int y = 0; y < picture.height() && !drawn; ++y)
        for (int x = 0; x < picture.width() && !drawn; ++x)
            drawn = picture.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(drawn);
    // The same button closes the panel again, and its caption shows the direction of the next
    // click.
    expand->click();
    EXPECT_EQ(expand->text(), ">>>>");
    EXPECT_FALSE(page->MiniGraphsShown());
}

TEST_F(SondeOnlinePageTest, AFailedTransferClosesItsProgressAndForgetsTheStationAskedFor)
{
    ChooseMode(TSondeOnlinePage::ManualMode);
    Find<QPushButton>("StartMonitoringButton")->click();
    Find<QPushButton>("CaptureButton")->click();
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 1; }));
    form->State().AskText = [](const QString&, const QString&, const QString&) { return std::optional<QString>("12"); };
    // Answers yes to every question. The sink is shared by the whole program, so the previous one
    // is kept and put back once the transfer has ended.
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; });
    Find<QPushButton>("TransferToDatabaseButton")->click();
    ASSERT_TRUE(WaitWithEvents([this] { return !page->TransferRunning(); }));
    SetQuestionSink(previous);
    // This test selects no workspace, so the transfer starts and then fails on workspace 0.
    EXPECT_EQ(messages.value(0), "Workspace 0 is not available!");
    EXPECT_EQ(page->Manager()->StationNo, "") << "the number asked for is forgotten";
    EXPECT_TRUE(Find<QPushButton>("TransferToDatabaseButton")->isEnabled());
    // A finished progress dialog may still exist as a child of the page, so its visibility is
    // tested rather than its absence.
    for (QDialog* progress : page->findChildren<QDialog*>("VSCalculatingForm"))
        EXPECT_FALSE(progress->isVisible());
}

TEST_F(SondeOnlinePageTest, ATransferStoresEveryCheckedSeriesWhileTheWindowRuns)
{
    // Has to exist before the window is pointed at it, and it stays in scope until the stored
    // series have been read back.
    TWorkspaceFixture workspace;
    form->State().Inputs.Workspace = TWorkspaceFixture::Workspace;
    ChooseMode(TSondeOnlinePage::ManualMode);
    Find<QPushButton>("StartMonitoringButton")->click();
    Find<QPushButton>("CaptureButton")->click();
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 1; }));
    form->State().AskText = [](const QString&, const QString&, const QString&) { return std::optional<QString>("12"); };
    QStringList questions;
    const TQuestionSink previous = SetQuestionSink([&questions](const QString& text) {
        questions << text;
        return true;
    });
    Find<QPushButton>("TransferToDatabaseButton")->click();
    // Checked directly after the click, before any wait: the click returns while the transfer is
    // still running, and both buttons must already be locked.
    EXPECT_FALSE(Find<QPushButton>("TransferToDatabaseButton")->isEnabled()) << "one transfer at a time";
    EXPECT_FALSE(Find<QPushButton>("StartMonitoringButton")->isEnabled());
    ASSERT_TRUE(WaitWithEvents([this] { return !page->TransferRunning(); }));
    SetQuestionSink(previous);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // Two series are transferred but only one question is asked, so the second finds the station
    // already there.
    EXPECT_EQ(questions.size(), 1) << "the station is created once";
    // The typed "12" is padded with zeros to ten digits, the form that also names the station
    // folder.
    EXPECT_EQ(form->State().Inputs.Station, "0000000012") << "the window keeps the station";
    for (const char* sensor : {"0007", "0018"}) {
        TBinSensorData stored(workspace.StationFolder("0000000012"), sensor, TDisplayChainParams{}, TWorkspaceFixture::Workspace);
        stored.First();
        // AtEnd directly after First means an empty series; stopping here avoids reading a value
        // that does not exist.
        ASSERT_FALSE(stored.AtEnd) << sensor;
        // Wrapped in std::string because comparing two character pointers would compare addresses.
        // Parameter 7 was stored rounded, hence 7.3 and not 7.26.
        EXPECT_NEAR(stored.CurValue, std::string(sensor) == "0007" ? 7.3 : 1.2, 1e-4);
    }
    for (QDialog* progress : page->findChildren<QDialog*>("VSCalculatingForm"))
        EXPECT_FALSE(progress->isVisible()) << "the progress window closes at the end";
    page->StopMonitoring();
}

TEST_F(SondeOnlinePageTest, TheWindowsKeysCaptureAndSwitchWhateverControlHasTheFocus)
{
    // Each parameter's graph range comes from the program's sonde parameter list.
    const QStringList savedParams = SondeParamList;
    // The last two fields of an entry are the graph's lower and upper limit: 6 and 9 for parameter
    // 7. Both are empty for 18, which then gets the range 0 to 1.
    SondeParamList = {"7=pH;PH;;6;9", "18=Depth;DEP;m;;"};
    ChooseMode(TSondeOnlinePage::ManualMode);
    Find<QPushButton>("StartMonitoringButton")->click();
    // The limits are taken over when monitoring starts, so the shared list can be restored right
    // after the click.
    SondeParamList = savedParams;
    ASSERT_TRUE(page->Monitoring());
    ASSERT_TRUE(page->Manager()->SensorRecord("0007"));
    EXPECT_FLOAT_EQ(page->Manager()->SensorRecord("0007")->YMin, 6);
    EXPECT_FLOAT_EQ(page->Manager()->SensorRecord("0007")->YMax, 9);
    EXPECT_FLOAT_EQ(page->Manager()->SensorRecord("0018")->YMin, 0);
    EXPECT_FLOAT_EQ(page->Manager()->SensorRecord("0018")->YMax, 1);

    // Space on the focused parameter list captures a sample and leaves the parameter checked.
    auto* list = Find<QListWidget>("ParamsCheckListBox");
    list->setCurrentRow(0);
    // Qt's item views toggle a checkable item on Space, so the state is remembered to show that
    // the page takes the key first.
    const Qt::CheckState checked = list->item(0)->checkState();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(list, &space);
    ASSERT_TRUE(WaitWithEvents([this] { return page->SampleCount() == 1; }));
    EXPECT_EQ(list->item(0)->checkState(), checked);

    // F6 brings the next window to the front, Shift+F6 the main window.
    QList<bool> shifts;
    // Replaces the real window switch with a recorder of the Shift state. It refers to a local
    // list, so it has to be removed before the test ends.
    RegisterShellWindow(TShellWindow::NextWindow, [&shifts](const TShellWindowRequest& request) {
        shifts << request.Shift;
        return true;
    });
    QKeyEvent f6(QEvent::KeyPress, Qt::Key_F6, Qt::NoModifier);
    QKeyEvent shiftF6(QEvent::KeyPress, Qt::Key_F6, Qt::ShiftModifier);
    // The two keys go to different controls, the list and a button, to show that the focus does
    // not matter.
    QApplication::sendEvent(list, &f6);
    QApplication::sendEvent(Find<QPushButton>("CaptureButton"), &shiftF6);
    // An empty handler takes the recorder out again.
    RegisterShellWindow(TShellWindow::NextWindow, {});
    EXPECT_EQ(shifts, (QList<bool>{false, true}));
}

// The sonde sends its units in its terminal's OEM character set: byte F8 is the degree sign.
class SondeOnlinePageOemUnitsTest : public SondeOnlinePageTest {
protected:
    void SetUp() override
    {
        // The literal is split because C is a hexadecimal digit: written in one piece, the escape
        // would take it in as part of the character code.
        sonde.ParameterUnits = "\xF8"
                               "C";
        SondeOnlinePageTest::SetUp();
    }
};

TEST_F(SondeOnlinePageOemUnitsTest, DegreesCelsiusShowAndAreStoredAsDegreesCelsius)
{
    const QString celsius = QStringLiteral("\u00B0C");
    // The units must already be readable in the list before monitoring starts.
    EXPECT_TRUE(Find<QListWidget>("ParamsCheckListBox")->item(0)->text().contains(celsius))
        << Find<QListWidget>("ParamsCheckListBox")->item(0)->text().toStdString();
    ChooseMode(TSondeOnlinePage::ManualMode);
    Find<QPushButton>("StartMonitoringButton")->click();
    ASSERT_TRUE(page->Monitoring());
    ASSERT_TRUE(page->Manager()->SensorRecord("0007"));
    // Trimmed because the comparison concerns the characters of the unit, not spaces around it.
    EXPECT_EQ(page->Manager()->SensorRecord("0007")->Unit.trimmed(), celsius);
    EXPECT_TRUE(page->Manager()->SensorRecord("0007")->Name.contains("[" + celsius + "]"))
        << page->Manager()->SensorRecord("0007")->Name.toStdString();
    page->StopMonitoring();
}

// A sonde that reports no depth-type parameter: the depth list stays empty.
class SondeOnlinePageWithoutDepthTest : public SondeOnlinePageTest {
protected:
    void SetUp() override
    {
        // Assigned before the base SetUp, which hands the list to the sonde and opens the window.
        handles = {1, 7};
        SondeOnlinePageTest::SetUp();
    }
};

TEST_F(SondeOnlinePageWithoutDepthTest, AProfileIsRefusedForItsMissingDepthNotForItsIncrement)
{
    ChooseMode(TSondeOnlinePage::VerticalProfile);
    ASSERT_EQ(Find<QComboBox>("DepthComboBox")->count(), 0);
    // A valid increment leaves the missing depth as the only reason for refusal, and the exact
    // comparison below allows no second message.
    Find<QLineEdit>("DepthIncrementEdit")->setText("0.5");
    Find<QPushButton>("StartMonitoringButton")->click();
    EXPECT_FALSE(page->Monitoring());
    EXPECT_EQ(messages, QStringList{"No depth parameter selected!"});
}

// The window opens in the mode it was left in.
class SondeOnlinePageOpenedInProfileModeTest : public SondeOnlinePageTest {
protected:
    void SetUp() override
    {
        // The base SetUp copies this into the options before it opens the window.
        startMode = TSondeOnlinePage::VerticalProfile;
        SondeOnlinePageTest::SetUp();
    }
};

TEST_F(SondeOnlinePageOpenedInProfileModeTest, ItsSampleLabelsNameTheDepths)
{
    // No mode has been chosen yet, so these captions come from opening the page and not from a
    // mode change.
    EXPECT_EQ(Find<QLabel>("FirstCaptionLabel")->text(), "Last Depth:");
    EXPECT_EQ(Find<QLabel>("LastCaptionLabel")->text(), "Next Depth:");
    ChooseMode(TSondeOnlinePage::TimeSeries);
    EXPECT_EQ(Find<QLabel>("FirstCaptionLabel")->text(), "First Sample:");
}

// A sonde with an internal battery (voltage and percentage) and no external one.
class SondeOnlinePageWithBatteryTest : public SondeOnlinePageTest {
protected:
    void SetUp() override
    {
        handles = {7, 21, 51};
        SondeOnlinePageTest::SetUp();
    }
};

TEST_F(SondeOnlinePageWithBatteryTest, TheSampleLabelsShowBothBatteriesAndDashesForTheMissingOne)
{
    // Three handles need three readings: 7 gets 7.26, 21 gets the voltage 12.14 and 51 the
    // percentage 80. The two default readings would not cover them.
    sonde.SetReadings({7.26f, 12.14f, 80.0f});
    ChooseMode(TSondeOnlinePage::ManualMode);
    Find<QPushButton>("StartMonitoringButton")->click();
    ASSERT_TRUE(page->Monitoring());
    auto* internal = Find<QLabel>("InternalBatteryLabel");
    ASSERT_TRUE(internal);
    // The label shows dashes until the first reading arrives, so the wait ends when they are
    // replaced.
    ASSERT_TRUE(WaitWithEvents([internal] { return internal->text() != "---"; }));
    // One decimal is shown, so 12.14 becomes 12.1; voltage and percentage come from two parameters
    // and share one label.
    EXPECT_EQ(internal->text(), "12.1 V [80.0 %]");
    EXPECT_EQ(Find<QLabel>("ExternalBatteryLabel")->text(), "--- V [--- %]");
    page->StopMonitoring();
}
