/*
 * Runs the sonde window against a simulated sonde at the other end of a pseudo terminal and
 * compares the fields shown, the messages given and the bytes written. SetUp fills the simulated
 * sonde's settings; a test that needs others changes them before Open or Start, because the window
 * reads them while it connects. Clicks that write start work that goes on in the event loop, so
 * the tests wait with Settled before they look at the result. SettingWrites then picks out the
 * values written for one group.
 */
#include "core/base/ProgramOptions.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/ui/SondeSoftwarePage.h"
#include "tests/sonde_ui/SondeFormFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

class QuorvaneSondeFormTest : public SondeFormFixture {
protected:
    void SetUp() override
    {
        SondeFormFixture::SetUp();
        // The position in this list is the key of the three maps below: 3 is the SDI-12 address, 4
        // its delay, 6 the baud rate. A value under another position would turn up in the wrong
        // field.
        sonde.Settings = {{"SiteID", ""}, {"Circltr", ""}, {"Audio", ""}, {"SDI-12", "Address"}, {"SDI-12", "Delay"},
                          {"QVRBUS", "Address"}, {"BaudRate", ""}, {"Date-Time", ""}};
        // Values differ in form: the delay and the clock are four-byte integers, the switches and
        // the QVRBUS address a single byte, and the SDI-12 address and the baud rate one text
        // character. The X as an address stands for SDI-12 switched off.
        sonde.SettingValues = {{0, "OLD"}, {1, QByteArray(1, '\1')}, {2, QByteArray(1, '\0')}, {3, "X"},
                               {4, TSimulatedSonde::Bytes(std::int32_t(12))}, {5, QByteArray(1, '\7')}, {6, "2"},
                               {7, TSimulatedSonde::Bytes(std::int32_t(1700000000))}};
        sonde.SettingFormats = {{4, "%LI"}};
        sonde.SettingChoices = {{6, "1: 9600\n2: 19200\n"}};
        sonde.ParameterHandles = {1, 7};
    }
    // Values written for one group, in the order of writing. A write begins with the group name in
    // a field of 9 bytes, and its value starts at byte 18. The item is not compared, so address
    // and delay of SDI-12 come back in one list.
    QList<QByteArray> SettingWrites(const QByteArray& group) const
    {
        QList<QByteArray> values;
        for (const QByteArray& write : sonde.Writes(71))
            if (write.startsWith(PadField(QString::fromLatin1(group), 9)))
                values << write.mid(18);
        return values;
    }
};

TEST_F(QuorvaneSondeFormTest, ConnectsAndShowsTheSondesSettings)
{
    Open();
    EXPECT_EQ(form->windowTitle(), "QUORVANE - COM 5");
    EXPECT_EQ(Find<QLineEdit>("ModelEdit")->text(), "Fathomer");
    EXPECT_EQ(Find<QLineEdit>("ManufactureDateEdit")->text(), "---") << "3.21 has no date of manufacture";
    EXPECT_EQ(Find<QLineEdit>("InstrumentIDEdit")->text(), "OLD");
    // The circulator's value is 1, so it runs: only stopping is offered. Audio is 0, so it can be
    // switched on.
    EXPECT_FALSE(Find<QPushButton>("CirculatorStartButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("CirculatorStopButton")->isEnabled());
    EXPECT_TRUE(Find<QPushButton>("AudioOnButton")->isEnabled());
    EXPECT_FALSE(Find<QCheckBox>("SDIEnabledCheckBox")->isChecked());
    EXPECT_EQ(Find<QSpinBox>("SDIDelaySpinEdit")->value(), 12);
    EXPECT_EQ(Find<QSpinBox>("ModbusAddressSpinEdit")->value(), 7);
    EXPECT_EQ(Find<QComboBox>("TerminalBaudrateComboBox")->currentText(), "2: 19200");
    // The Settings page is not shown: its groups say whether they would be.
    EXPECT_TRUE(Find<QCheckBox>("SDI12ContinuousModeCheckBox")->isHidden()) << "no continuous-mode setting";
    EXPECT_FALSE(Find<QGroupBox>("TTYGroupBox")->isHidden()) << "3.21 is above 3.16";
    EXPECT_TRUE(Find<QGroupBox>("BatteryGroupBox")->isHidden());
    EXPECT_TRUE(Find<QGroupBox>("DateFormatGroupBox")->isHidden());
    EXPECT_EQ(Find<QPushButton>("LoginLevel2Button")->text(), "Level 2");
}

TEST_F(QuorvaneSondeFormTest, TwoWindowsOnTwoPortsWorkAtOnce)
{
    // A second sonde on COM 6, with its own model and site.
    constexpr int OtherPort = SondeTestPort + 1;
    TPtyPair otherPty;
    ASSERT_TRUE(otherPty.Valid());
    // Ties the second port number to its own pseudo terminal and marks it free, so the second
    // window can open it.
    SetComPortDevice(OtherPort, otherPty.SlavePath);
    SetComPortOwner(OtherPort, ComPortFree);
    TSimulatedSonde other{otherPty};
    other.Model = "Deepwell";
    other.Settings = sonde.Settings;
    other.SettingValues = sonde.SettingValues;
    other.SettingValues[0] = "NEW";
    other.SettingFormats = sonde.SettingFormats;
    other.SettingChoices = sonde.SettingChoices;
    other.ParameterHandles = sonde.ParameterHandles;
    other.Start();
    sonde.Start();
    TSondeWindowInputs inputs;
    inputs.Port = SondeTestPort;
    form = new TQuorvaneSondeForm(inputs);
    inputs.Port = OtherPort;
    QPointer<TQuorvaneSondeForm> second = new TQuorvaneSondeForm(inputs);
    form->show();
    second->show();
    // A window that fails to connect closes itself; the wait then ends at once and the next check
    // fails instead of a deleted window being used.
    ASSERT_TRUE(
        WaitWithEvents([&] { return !form || !second || (form->Connected() && second->Connected()); }));
    ASSERT_TRUE(form && second);
    EXPECT_EQ(second->windowTitle(), "QUORVANE - COM 6");
    EXPECT_EQ(Find<QLineEdit>("ModelEdit")->text(), "Fathomer");
    EXPECT_EQ(second->findChild<QLineEdit*>("ModelEdit")->text(), "Deepwell");
    // Connected comes before the settings are in, so both windows must be idle before their
    // settings are compared.
    ASSERT_TRUE(WaitWithEvents([&] { return form->State().Idle() && second->State().Idle(); }));
    EXPECT_EQ(Find<QLineEdit>("InstrumentIDEdit")->text(), "OLD");
    EXPECT_EQ(second->findChild<QLineEdit*>("InstrumentIDEdit")->text(), "NEW");
    delete second.data();
    other.Stop();
    SetComPortDevice(OtherPort, {});
    SetComPortOwner(OtherPort, ComPortFree);
}

TEST_F(QuorvaneSondeFormTest, LevelsOpenWithTheirPasswordOrTheMasterPassword)
{
    // Index 0 belongs to level 1 and index 1 to level 2.
    sonde.LevelPasswords[0] = "";
    sonde.LevelPasswords[1] = "";
    Open();
    EXPECT_EQ(form->State().Level, 2) << "no passwords for levels 1 and 2";
    EXPECT_FALSE(Find<QPushButton>("LoginLevel2Button")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("InstrumentIDEdit")->isEnabled());
    QStringList asked;
    form->AskPassword = [&asked](int level) -> std::optional<QString> {
        asked << QString::number(level);
        return QStringLiteral("wrong");
    };
    Find<QPushButton>("LoginLevel3Button")->click();
    EXPECT_EQ(form->State().Level, 2);
    EXPECT_EQ(messages.value(0), "Login failed!\nWrong password!");
    // Going down from 2 to 1 also takes back the right to edit the instrument ID.
    Find<QPushButton>("LoginLevel1Button")->click();
    EXPECT_EQ(form->State().Level, 1) << "a level without a password opens without asking";
    EXPECT_FALSE(Find<QLineEdit>("InstrumentIDEdit")->isEnabled());
    form->AskPassword = [&asked](int level) -> std::optional<QString> {
        asked << QString::number(level);
        return QStringLiteral("4162-0");
    };
    Find<QPushButton>("LoginLevel3Button")->click();
    EXPECT_EQ(form->State().Level, 3);
    EXPECT_EQ(asked, (QStringList{"3", "3"}));
    // An empty optional is a cancelled prompt; level 0 is reached all the same.
    form->AskPassword = [](int) { return std::optional<QString>(); };
    Find<QPushButton>("LoginLevel0Button")->click();
    EXPECT_EQ(form->State().Level, 0);
}

TEST_F(QuorvaneSondeFormTest, TheSensorSetupPageIsOfferedOnlyAtLevelThreeInServiceMode)
{
    // The option is global to the program, so it is kept here and put back at the end.
    const bool serviceMode = ProgramOptions.ServiceMode;
    ProgramOptions.ServiceMode = true;
    sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
    Open();
    auto* pages = Find<QTabWidget>("PageControl");
    const int sensorTab = pages->indexOf(Find<QWidget>("SensorSetupTabSheet"));
    EXPECT_FALSE(pages->isTabVisible(sensorTab)) << "level 2";
    form->AskPassword = [](int) { return std::optional<QString>(QStringLiteral("4162-0")); };
    Find<QPushButton>("LoginLevel3Button")->click();
    EXPECT_TRUE(pages->isTabVisible(sensorTab));
    ProgramOptions.ServiceMode = false;
    // Logging out and in again makes the window decide anew with the changed option.
    Find<QPushButton>("LoginLevel0Button")->click();
    Find<QPushButton>("LoginLevel3Button")->click();
    EXPECT_FALSE(pages->isTabVisible(sensorTab)) << "level 3 without the service mode";
    ProgramOptions.ServiceMode = serviceMode;
}

// A sonde restarted from the Software page gets a fresh window with the same inputs.
TEST_F(QuorvaneSondeFormTest, ARestartedSondeReopensWithTheSameInputs)
{
    sonde.Start();
    TSondeWindowInputs inputs;
    inputs.Port = SondeTestPort;
    inputs.BaudRate = "19200";
    inputs.BaudScan = true;
    inputs.ExtendedTimeout = true;
    inputs.Workspace = 3;
    inputs.Station = "0000000042";
    form = new TQuorvaneSondeForm(inputs);
    form->show();
    ASSERT_TRUE(WaitWithEvents([this] { return form->Connected(); }));
    // Kept only to be compared with other addresses; once the window is gone it must not be
    // dereferenced.
    TQuorvaneSondeForm* old = form;
    // The old window ends later, in the event loop, so the new one is looked for after form has
    // become null.
    form->findChild<TSondeSoftwarePage*>("SoftwareTabSheet")->Reopen();
    ASSERT_TRUE(WaitWithEvents([this] { return !form; })) << "the old window ends";
    TQuorvaneSondeForm* fresh = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<TQuorvaneSondeForm*>(window); candidate && candidate != old)
            fresh = candidate;
    ASSERT_TRUE(fresh);
    form = fresh;
    const TSondeWindowInputs reopened = fresh->State().Inputs;
    EXPECT_EQ(reopened.BaudRate, "19200");
    EXPECT_TRUE(reopened.BaudScan);
    EXPECT_TRUE(reopened.ExtendedTimeout);
    EXPECT_EQ(reopened.Workspace, 3);
    EXPECT_EQ(reopened.Station, "0000000042");
    EXPECT_TRUE(WaitWithEvents([this] { return form->Connected(); })) << "the fresh window connects again";
}

TEST_F(QuorvaneSondeFormTest, CommunicationSettingsAreWrittenAndTheNewAddressHolds)
{
    sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
    Open();
    Find<QCheckBox>("SDIEnabledCheckBox")->click();
    EXPECT_TRUE(Find<QSpinBox>("SDIAddressSpinEdit")->isEnabled());
    Find<QSpinBox>("SDIAddressSpinEdit")->setValue(3);
    Find<QSpinBox>("ModbusAddressSpinEdit")->setValue(9);
    ASSERT_TRUE(Find<QPushButton>("IOUpdateSettingsButton")->isEnabled());
    Find<QPushButton>("IOUpdateSettingsButton")->click();
    ASSERT_TRUE(Settled());
    // Three encodings, all 16 bytes long: the SDI-12 address is the character 3, the delay a
    // four-byte 12 followed by 12 zero bytes, and the QVRBUS address the byte 9, written as a tab.
    EXPECT_EQ(SettingWrites("SDI-12").value(0), PadField("3", 16));
    EXPECT_EQ(SettingWrites("SDI-12").value(1), TSimulatedSonde::Bytes(std::int32_t(12)) + QByteArray(12, '\0'));
    EXPECT_EQ(SettingWrites("QVRBUS").value(0), PadField("\t", 16));
    EXPECT_EQ(SettingWrites("BaudRate").value(0), PadField("2", 16)) << "written to the new address";
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    Find<QCheckBox>("SDIEnabledCheckBox")->click();
    Find<QPushButton>("IOUpdateSettingsButton")->click();
    ASSERT_TRUE(Settled());
    // Index 2 because the first update wrote two SDI-12 values, address and delay. Switching off
    // writes X as the address.
    EXPECT_EQ(SettingWrites("SDI-12").value(2), PadField("X", 16)) << "SDI-12 off";

    auto* id = Find<QLineEdit>("InstrumentIDEdit");
    // Seventeen letters are cut to 15, which leaves room for the closing zero in the 16-byte
    // field.
    id->setText("ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(id->text(), "ABCDEFGHIJKLMNO");
    // setText does not emit textEdited, so the signal of a typing user is sent by hand.
    emit id->textEdited(id->text());
    Find<QPushButton>("SetSondeIDButton")->click();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(SettingWrites("SiteID").value(0), QByteArray("ABCDEFGHIJKLMNO") + QByteArray(1, '\0'));
    EXPECT_FALSE(Find<QPushButton>("SetSondeIDButton")->isEnabled());
}

TEST_F(QuorvaneSondeFormTest, ClockIsWrittenAndReadAgain)
{
    sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
    Open();
    const TDateTime now = NowDateTime();
    Find<QPushButton>("SetClockToPCTimeButton")->click();
    ASSERT_TRUE(Settled());
    const QByteArray written = SettingWrites("Date-Time").value(0);
    // Sixteen bytes: the clock in the first four, the rest zero.
    ASSERT_EQ(written.size(), 16);
    EXPECT_NEAR(SondeClockTime(written), now, 5.0 / 86400);
    EXPECT_EQ(written.mid(4), QByteArray(12, '\0'));
    EXPECT_NEAR(form->State().SondeTime(), now, 5.0 / 86400) << "the clock was read again";
}

TEST_F(QuorvaneSondeFormTest, SilentSondeClosesTheWindowWithAMessage)
{
    sonde.Silent = true;
    Open(false);
    EXPECT_FALSE(form) << "the window closed";
    EXPECT_EQ(messages, QStringList{"Sonde does not respond!\nCheck if it is connected to COM port 5 !"});
}

// While a silent line is tried, the window names its port in the caption and says what it does.
TEST_F(QuorvaneSondeFormTest, SilentSondeShowsCaptionAndStatusWhileConnecting)
{
    sonde.Silent = true;
    sonde.Start();
    TSondeWindowInputs inputs;
    inputs.Port = SondeTestPort;
    form = new TQuorvaneSondeForm(inputs);
    EXPECT_EQ(form->windowTitle(), "QUORVANE - COM 5");
    form->show();
    auto* status = Find<QLabel>("StatusText");
    // form is tested first because the label dies with the window and status would then point to
    // nothing.
    ASSERT_TRUE(WaitWithEvents([&] { return !form || !status->text().isEmpty(); }));
    ASSERT_TRUE(form) << "closed before saying anything";
    EXPECT_EQ(status->text(), "Connecting to COM 5 ...");
    EXPECT_EQ(form->windowTitle(), "QUORVANE - COM 5");
}

// A sonde that answers but refuses the connection says why, not that it does not respond.
TEST_F(QuorvaneSondeFormTest, RefusedConnectionShowsTheSondesReason)
{
    // Each case spoils the simulated sonde in one way and names the exact text expected. The first
    // takes away a password the connection needs, the second gives a revision that cannot be read
    // as a number.
    const std::pair<std::function<void(TSimulatedSonde&)>, QString> cases[] = {
        {[](TSimulatedSonde& s) { s.Passwords.remove("4162-0"); },
         "Connecting to the sonde failed: 129: Invalid Password"},
        {[](TSimulatedSonde& s) { s.Revision = "x.y"; },
         "Connecting to the sonde failed: Software revision \"x.y\" of the sonde is not a number!"},
    };
    for (const auto& [setup, message] : cases) {
        // Every case has its own line and sonde, and the port is pointed at it before the window
        // opens. The line is declared first, so it is destroyed after the sonde that uses it.
        TPtyPair line;
        TSimulatedSonde refusing(line);
        SetComPortDevice(SondeTestPort, line.SlavePath);
        setup(refusing);
        refusing.Start();
        messages.clear();
        TSondeWindowInputs inputs;
        inputs.Port = SondeTestPort;
        form = new TQuorvaneSondeForm(inputs);
        form->show();
        ASSERT_TRUE(WaitWithEvents([this] { return !form; })) << message.toStdString();
        EXPECT_EQ(messages, QStringList{message});
        refusing.Stop();
    }
}

// Settings the sonde refuses leave the window connected, and the user told so.
TEST_F(QuorvaneSondeFormTest, RefusedSettingsAreReported)
{
    sonde.SettingCountException = 128;
    Open();
    EXPECT_EQ(messages, QStringList{"The settings of the sonde could not be read: 128: Security Violation"});
}

TEST_F(QuorvaneSondeFormTest, BatteryAndDateFormatAboveThreeThirtyFive)
{
    sonde.Revision = "3.36";
    Open();
    EXPECT_FALSE(Find<QGroupBox>("BatteryGroupBox")->isHidden());
    EXPECT_EQ(Find<QComboBox>("DateFormatComboBox")->currentIndex(), 1);
    EXPECT_TRUE(Find<QCheckBox>("DateDelimiterCheckBox")->isChecked());
    EXPECT_FALSE(Find<QPushButton>("SaveBatteryInfoSettingsButton")->isEnabled()) << "level 3 only";
    form->AskPassword = [](int) { return std::optional<QString>("three"); };
    Find<QPushButton>("LoginLevel3Button")->click();
    ASSERT_TRUE(Find<QPushButton>("SaveBatteryInfoSettingsButton")->isEnabled());
    struct Case {
        const char* capacity;
        const char* start;
        const char* end;
        QString message;
    };
    const QString unreadable = "No floating point value!";
    // NaN, the infinities and a number beyond a single never reach the sonde.
    for (const Case& c : {Case{"x", "12", "10", unreadable}, Case{"nan", "12", "10", unreadable},
                          Case{"10", "nan", "10", unreadable}, Case{"10", "inf", "10", unreadable},
                          Case{"10", "12", "-inf", unreadable}, Case{"1e39", "12", "10", unreadable},
                          Case{"10", "12", "12", "Start Voltage must be higher than End Voltage!"}, Case{"10,5", "12", "10.5", ""}}) {
        messages.clear();
        Find<QLineEdit>("BatteryCapacityEdit")->setText(c.capacity);
        Find<QLineEdit>("StartVoltageEdit")->setText(c.start);
        Find<QLineEdit>("EndVoltageEdit")->setText(c.end);
        Find<QPushButton>("SaveBatteryInfoSettingsButton")->click();
        ASSERT_TRUE(Settled());
        EXPECT_EQ(messages.value(0), c.message) << c.capacity << " " << c.start << " " << c.end;
    }
    ASSERT_EQ(sonde.Writes(102).size(), 1) << "only the readable entry was written";
    // One zero byte and three four-byte floats follow each other: capacity, start voltage, end
    // voltage.
    EXPECT_EQ(sonde.Writes(102)[0], QByteArray(1, '\0') + TSimulatedSonde::Bytes(10.5f) + TSimulatedSonde::Bytes(12.0f) +
                                        TSimulatedSonde::Bytes(10.5f));
    Find<QComboBox>("DateFormatComboBox")->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, which stands for a choice by the user, so it is
    // emitted by hand. Of the two bytes then written the first is the index 2 and the second the
    // checked delimiter box.
    emit Find<QComboBox>("DateFormatComboBox")->activated(2);
    ASSERT_TRUE(Settled());
    EXPECT_EQ(sonde.Writes(105).value(0), QByteArray("\x02\x01", 2));
}

TEST_F(QuorvaneSondeFormTest, AllFourCirculatorButtonsSwitchTheCirculatorAndFollowIt)
{
    sonde.LevelPasswords[0] = sonde.LevelPasswords[1] = "";
    Open();
    const char* const starts[] = {"CirculatorStartButton", "OMCirculatorStartButton"};
    const char* const stops[] = {"CirculatorStopButton", "OMCirculatorStopButton"};
    // True only if all four buttons agree: while the circulator runs, both start buttons are
    // disabled and both stop buttons enabled, otherwise the reverse.
    const auto showsRunning = [&](bool running) {
        for (const char* name : starts)
            if (Find<QPushButton>(name)->isEnabled() == running)
                return false;
        for (const char* name : stops)
            if (Find<QPushButton>(name)->isEnabled() != running)
                return false;
        return true;
    };
    EXPECT_TRUE(showsRunning(true)) << "the sonde's circulator runs";
    // The clicks go stop, start, stop, start, so each button is used once, at a time when it is
    // enabled.
    const struct {
        const char* Button;
        bool Running;
    } clicks[] = {{"OMCirculatorStopButton", false}, {"CirculatorStartButton", true},
                  {"CirculatorStopButton", false}, {"OMCirculatorStartButton", true}};
    int written = 0;
    for (const auto& c : clicks) {
        Find<QPushButton>(c.Button)->click();
        ASSERT_TRUE(Settled());
        EXPECT_TRUE(showsRunning(c.Running)) << c.Button;
        const QList<QByteArray> writes = SettingWrites("Circltr");
        // Exactly one more write per click: bringing the other buttons into line must not send
        // anything.
        ASSERT_EQ(writes.size(), ++written) << c.Button;
        EXPECT_EQ(writes.last().left(1), QByteArray(1, char(c.Running ? 1 : 0))) << c.Button;
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
}
