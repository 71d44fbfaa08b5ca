/*
 * Checks the window's pages for parameter setup, calibration, sensor setup and software against a
 * simulated sonde that describes its own values. The fixture only fills the simulator; each test
 * opens the window itself, so it can first add sensors, drivers or a function the sonde refuses. A
 * test then shows a page, waits until the sonde has been read, edits the controls and compares the
 * bytes the simulator received. Writes are looked up by function number, which ties each button to
 * its request.
 */
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptions.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/ui/SondeSoftwarePage.h"
#include "tests/sonde_ui/SondeFormFixture.h"
#include "tests/support/MessageIconCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>

class SondeParameterValuesPageTest : public SondeFormFixture {
protected:
    void SetUp() override
    {
        // Open is not called here, because the simulator has to be complete before the window
        // reads it and some tests add to it first.
        SondeFormFixture::SetUp();
        sonde.Revision = "3.40";
        sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
        sonde.ParameterHandles = {7, 8};
        sonde.VariableCount = 3;
        // The format and the description decide the control: "%u" with three choices becomes a
        // combo box, with the two choices 0 and 1 a check box, and "%6.2f" an edit field.
        sonde.Variables = {TSimValue{"Rate", "Rate", "", "%u", QByteArray("\x02", 1), "Rate (1:Slow 2:Medium 3:Fast)"},
                           TSimValue{"Offset", "Offs", "m", "%6.2f", SondeFloatValue(1.5f), "Added to readings"},
                           TSimValue{"Wiper", "Wipe", "", "%u", QByteArray("\x01", 1), "Wiper (0:Off 1:On)"}};
        sonde.CalibValueCount = 2;
        // A "%T" value is one value on the sonde but fills two controls, a date picker and a time
        // picker.
        sonde.CalibValues = {TSimValue{"Standard", "Std", "pH", "%5.2f", SondeFloatValue(7.0f), "Buffer"},
                             TSimValue{"Due", "Due", "", "%T", QByteArray("\x80\x6e\x5b\x4b", 4), ""}};
        // In the order of the handles: parameter 7 reads 21.5 and parameter 8 reads 7.02.
        sonde.SetReadings({21.5f, 7.02f});
    }
    // Tests search below the returned page because setup and calibration name their controls by
    // the same pattern, such as ValueEdit_7_1, so a search of the whole window could find the
    // wrong one.
    QWidget* ShowPage(const char* name)
    {
        auto* page = Find<QWidget>(name);
        Find<QTabWidget>("PageControl")->setCurrentWidget(page);
        return page;
    }
};

TEST_F(SondeParameterValuesPageTest, SetupSubPageIsBuiltFromTheSondesDescriptionAndWritten)
{
    Open();
    QWidget* page = ShowPage("ParamSetupTabSheet");
    auto* subPages = page->findChild<QTabWidget*>("ParamSetupPageControl");
    // One sub-page for each of the two handles.
    ASSERT_EQ(subPages->count(), 2);
    EXPECT_EQ(subPages->tabText(1), "Parameter 2 [u]");
    ASSERT_TRUE(Settled());
    // The names end in the parameter's handle and the value's position counted from 1, so 7_1 is
    // the first value of parameter 7.
    auto* rate = page->findChild<QComboBox*>("ValueComboBox_7_1");
    auto* offset = page->findChild<QLineEdit*>("ValueEdit_7_2");
    auto* wiper = page->findChild<QCheckBox*>("ValueCheckBox_7_3");
    ASSERT_TRUE(rate && offset && wiper);
    EXPECT_EQ(rate->currentText(), "2:Medium");
    // The format pads 1.5 to six characters; the field shows it without the leading spaces.
    EXPECT_EQ(offset->text(), "1.50");
    EXPECT_TRUE(wiper->isChecked());
    auto* save = page->findChild<QPushButton*>("SaveSettingsButton7");
    EXPECT_FALSE(save->isEnabled()) << "until a control changes";

    offset->setText("x");
    // Qt does not emit textEdited for setText, so it is sent by hand to act like typing. A
    // disabled Save button would ignore the click below.
    emit offset->textEdited("x");
    save->click();
    EXPECT_EQ(messages.size(), 1) << "an unreadable entry is named";
    // One unreadable entry holds back the whole save, not just its own value.
    EXPECT_TRUE(sonde.Writes(74).isEmpty());

    // Index 2 is the third choice, 3:Fast. The byte written is the choice's own number 3, not the
    // index.
    rate->setCurrentIndex(2);
    offset->setText("2,25");
    wiper->setChecked(false);
    save->click();
    ASSERT_TRUE(Settled());
    const QList<QByteArray> writes = sonde.Writes(74);
    // One request for each value, in the order of the sonde's description. The short name starts
    // at byte 2 and the value at byte 20.
    ASSERT_EQ(writes.size(), 3);
    EXPECT_EQ(writes[0].mid(20, 1), QByteArray("\x03", 1));
    EXPECT_EQ(writes[1].mid(2, 4), QByteArray("Offs"));
    EXPECT_EQ(writes[1].mid(20, 16), SondeFloatValue(2.25f));
    EXPECT_EQ(writes[2].mid(20, 1), QByteArray("\x00", 1));
    // With everything written there is nothing left to save until the next change.
    EXPECT_FALSE(save->isEnabled());
}

TEST_F(SondeParameterValuesPageTest, F1LooksForTheParametersHelpPageInTheHelpFolderAndSaysWhenThereIsNone)
{
    Open();
    QWidget* page = ShowPage("ParamSetupTabSheet");
    ASSERT_TRUE(Settled());
    // A page beside the help folder is not the parameter's help.
    QFile stray(ProgramDir() + QStringLiteral("/QVParamSetup7.htm"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(page, &f1);
    EXPECT_EQ(messages, QStringList{LangText(1120)});
}

TEST_F(SondeParameterValuesPageTest, CalibrationWritesNothingForAnUnreadableEntryAndShowsReadings)
{
    Open();
    QWidget* page = ShowPage("CalibrationTabSheet");
    ASSERT_TRUE(Settled());
    auto* standard = page->findChild<QLineEdit*>("ValueEdit_7_1");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->text(), "7.00");
    auto* date = page->findChild<QDateEdit*>("ValueDatePicker_7_2");
    ASSERT_TRUE(date);
    EXPECT_EQ(date->date(), QDate(2010, 1, 23));
    EXPECT_EQ(page->findChild<QTimeEdit*>("ValueTimePicker_7_2")->time(), QTime(21, 47, 44));
    auto* calibrate = page->findChild<QPushButton*>("CalibrateButton7");
    ASSERT_TRUE(calibrate->isEnabled());

    // Calibrate is enabled without an edit, unlike Save on the setup page, so no textEdited signal
    // is needed here.
    standard->setText("seven");
    calibrate->click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(sonde.Writes(76).isEmpty()) << "nothing written";

    // A whole number is accepted and sent as the floating point value 4.0.
    standard->setText("4");
    calibrate->click();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(sonde.Writes(76).size(), 1);
    // The value again starts at byte 20: two leading bytes and then 18 more.
    EXPECT_EQ(sonde.Writes(76)[0].mid(2 + 18, 16), SondeFloatValue(4.0f));
    EXPECT_EQ(messages.last(), "Calibration successful!");

    page->findChild<QPushButton*>("ResetButton7")->click();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(sonde.Writes(104), QList<QByteArray>{QByteArray("\x01", 1)});
    EXPECT_EQ(messages.last(), "Reset successful!");

    auto* reading = page->findChild<QLabel*>("ReadingLabel7_1");
    // Readings come in on their own while the page is shown, so the test waits for the value
    // before comparing the full text.
    ASSERT_TRUE(WaitWithEvents([&] { return reading->text().contains("21.50"); })) << reading->text().toStdString();
    EXPECT_EQ(reading->text(), "Current Value: 21.50 [u]");
}

TEST_F(SondeParameterValuesPageTest, ACalibrationTheSondeRefusesIsReportedInAnErrorBox)
{
    // The same function number that the successful calibration uses for its write, so the page can
    // still be read and only the calibration fails.
    sonde.RefusedFunction = 76;
    Open();
    QWidget* page = ShowPage("CalibrationTabSheet");
    ASSERT_TRUE(Settled());
    auto* calibrate = page->findChild<QPushButton*>("CalibrateButton7");
    ASSERT_TRUE(calibrate && calibrate->isEnabled());
    // Created after the page has loaded, so only messages caused by the calibration are recorded.
    TMessageIconCapture shown;
    page->findChild<QLineEdit*>("ValueEdit_7_1")->setText("4");
    calibrate->click();
    ASSERT_TRUE(WaitWithEvents([&] { return !shown.Texts().isEmpty(); }));
    EXPECT_EQ(shown.Texts(), QStringList{"Calibration failed!"});
    EXPECT_EQ(shown.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    EXPECT_TRUE(calibrate->isEnabled()) << "a failed calibration can be tried again";
}

TEST_F(SondeParameterValuesPageTest, SensorSetupWritesTheSlotItWasReadFrom)
{
    // The first slot is empty and the second has two sensors, which makes the slot's number differ
    // from the position of its sub-page.
    sonde.SensorSlots = {{}, {TSimSensor{"Cond", "Cell constant", 0.0005f}, TSimSensor{"Cond", "Offset", 5.25f}}};
    // Service mode is switched on just for opening and logging in. std::exchange returns the old
    // value, which is put back right after the login.
    const bool serviceMode = std::exchange(ProgramOptions.ServiceMode, true);
    Open();
    form->AskPassword = [](int) { return std::optional<QString>(QStringLiteral("4162-0")); };
    Find<QPushButton>("LoginLevel3Button")->click();
    ProgramOptions.ServiceMode = serviceMode;
    QWidget* page = ShowPage("SensorSetupTabSheet");
    auto* subPages = page->findChild<QTabWidget*>("SensorSetupPageControl");
    // The sub-pages are built once the sonde has answered, so their number is waited for.
    ASSERT_TRUE(WaitWithEvents([&] { return subPages->count() == 1; }));
    EXPECT_EQ(subPages->tabText(0), "Slot 2") << "a slot without sensors gets no sub-page";
    // Control names count slots from 0 while the tab counts from 1: SensorEdit1_1 belongs to "Slot
    // 2".
    auto* constant = page->findChild<QLineEdit*>("SensorEdit1_1");
    auto* offset = page->findChild<QLineEdit*>("SensorEdit1_2");
    EXPECT_EQ(constant->text(), "5E-4");
    EXPECT_EQ(offset->text(), "5.25");
    EXPECT_EQ(page->findChild<QLabel*>("SensorLabel1_1")->text(), "Cell constant");

    offset->setText("five");
    page->findChild<QPushButton*>("SaveSensorSetupButton1")->click();
    EXPECT_EQ(messages.value(0), "No floating point value!");
    // As on the other pages, one unreadable number stops the whole write.
    EXPECT_TRUE(sonde.Writes(97).isEmpty());
    offset->setText("6,5");
    page->findChild<QPushButton*>("SaveSensorSetupButton1")->click();
    ASSERT_TRUE(Settled());
    ASSERT_EQ(sonde.Writes(97).size(), 1);
    const QByteArray written = sonde.Writes(97)[0];
    EXPECT_EQ(written.left(2), QByteArray("\x02\x00", 2));
    // Two leading bytes and one block of 16 bytes per sensor make 34. The second sensor's value
    // therefore starts at 2 + 16 = 18.
    EXPECT_EQ(written.size(), 2 + 2 * 16);
    EXPECT_EQ(written.mid(18, 4), TSimulatedSonde::Bytes(6.5f));
}

TEST_F(SondeParameterValuesPageTest, SoftwarePageListsDriversAndResetsTheSelectedOneThenReopens)
{
    sonde.SlotDrivers = {{2, {"Cond", "1.02"}}};
    // Bit 2 is set, so slot 2 is the only active one.
    sonde.ActiveSlotMask = 0x04;
    Open();
    QList<TQuestion> asked;
    // This sink takes the whole question instead of its text alone, because the buttons and the
    // default answer are checked too.
    const TQuestionSink previous = SetQuestionSink(TQuestionSink([&asked](const TQuestion& question) {
        asked << question;
        return true;
    }));
    form->AskPassword = [](int) { return std::optional<QString>("4162-0"); };
    form->LoginLevel(3);
    QWidget* page = ShowPage("SoftwareTabSheet");
    EXPECT_EQ(page->findChild<QLineEdit*>("SoftwareRevisionEdit2")->text(), "3.40");
    auto* list = page->findChild<QListWidget*>("DriversListBox");
    // Two heading rows and seven slots make nine rows, so slot 2 is found in row 2 + 2 = 4.
    ASSERT_TRUE(WaitWithEvents([&] { return list->count() == 9; })) << "slots 0 to 6 above 3.21";
    EXPECT_EQ(list->item(4)->text(), "2           Cond              1.02");
    EXPECT_EQ(list->currentRow(), 2);
    list->setCurrentRow(4);
    // Qt emits itemClicked only for the mouse, so selecting a row in code has to be followed by
    // the signal.
    emit list->itemClicked(list->item(4));
    EXPECT_TRUE(page->findChild<QCheckBox*>("SlotActiveCheckBox")->isChecked()) << "bit 2 of the mask";
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(list->currentRow(), 2) << "a heading row selects the first slot";
    // The click on the heading moved the selection to slot 0; slot 2 has to be selected again or
    // the wrong driver would be reset.
    list->setCurrentRow(4);

    bool reopened = false;
    // Records the request to reopen instead of carrying it out, so the page and its widgets stay
    // valid for the checks below.
    static_cast<TSondeSoftwarePage*>(page)->Reopen = [&reopened] { reopened = true; };
    page->findChild<QPushButton*>("ResetDriverButton")->click();
    ASSERT_TRUE(WaitWithEvents([&] { return reopened; }));
    // The request carries the slot number, 2, and not the list row, 4.
    EXPECT_EQ(sonde.Writes(101), QList<QByteArray>{QByteArray("\x02", 1)});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text, LangText(1160));
    EXPECT_EQ(asked[0].Buttons, TQuestionButtons::YesNoCancel);
    EXPECT_TRUE(asked[0].NoByDefault);
    // The sink refers to the local list of questions, so it is replaced before that list goes out
    // of scope.
    SetQuestionSink(previous);
}

TEST_F(SondeParameterValuesPageTest, AFailedFirmwareUpdateShowsItsMessageAndLeavesTheWindowConnected)
{
    sonde.SlotDrivers = {{2, {"Cond", "1.02"}}};
    sonde.RefusedFunction = 98; // the sonde refuses to take new firmware
    Open();
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; });
    form->AskPassword = [](int) { return std::optional<QString>("4162-0"); };
    form->LoginLevel(3);
    auto* page = static_cast<TSondeSoftwarePage*>(ShowPage("SoftwareTabSheet"));
    auto* list = page->findChild<QListWidget*>("DriversListBox");
    ASSERT_TRUE(WaitWithEvents([&] { return list->count() == 9; }));
    const QString firmware = home.filePath("MPL.999");
    QFile file(firmware);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300, 'x'));
    // Closed before the update starts, so that all 300 bytes are on disk when the page reads the
    // file.
    file.close();
    page->AskFileName = [&] { return firmware; };
    bool reopened = false;
    page->Reopen = [&reopened] { reopened = true; };
    TMessageIconCapture shown;
    page->findChild<QPushButton*>("MainSoftwareUpdateButton")->click();
    // The error box marks the end of the attempt; the state of the window is meaningful only after
    // it.
    ASSERT_TRUE(WaitWithEvents([&] { return !shown.Texts().isEmpty(); }));
    EXPECT_EQ(shown.Texts(), QStringList{LangText(1130)});
    EXPECT_EQ(shown.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    // A failed update must not ask for a reopening, and the window has to be usable and connected
    // again.
    EXPECT_FALSE(reopened);
    EXPECT_TRUE(form->isEnabled());
    ASSERT_TRUE(form->Connected());

    // The sonde still answers the window.
    list->setCurrentRow(4);
    // A complete driver reset over the same connection shows more than Connected does: requests
    // still reach the sonde and are answered.
    page->findChild<QPushButton*>("ResetDriverButton")->click();
    ASSERT_TRUE(WaitWithEvents([&] { return reopened; }));
    EXPECT_EQ(sonde.Writes(101), QList<QByteArray>{QByteArray("\x02", 1)});
    SetQuestionSink(previous);
}
