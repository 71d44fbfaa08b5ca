/*
 * Shows and writes the sonde's communication settings, battery data and date format, and starts
 * its terminal mode. ShowSonde fills the communication and date controls from the settings held in
 * the shared window state, while UpdateLevel and UpdateCommControls enable controls by login
 * level. Communication edits only arm a Save button, which then writes the group setting by
 * setting; the battery has its own Save, and the date format is written as soon as the user
 * changes it. Writes go through the window state or its session, and their results come back in
 * callbacks.
 */
#include "sonde/ui/SondeSettingsPage.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "core/base/TextHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "core/ui/FormTranslation.h"
#include "sonde/ui/QuorvaneSondeParameterOrderForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* SpinBox(QWidget* parent, const char* name, int low, int high)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    // Values outside the range are pulled to the nearer limit, so setting 0 on a box with the
    // range 5 to 994 gives 5.
    spin->setRange(low, high);
    return spin;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Takes any text; SaveBatterySettings checks that it reads as a number.
QLineEdit* NumberEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// A write's answer that shows text when the sonde refused it.
std::function<void()> ErrorUnlessWritten(const std::shared_ptr<bool>& written, const QString& text)
{
    // The write stores its result in the shared bool and this answer reads it later; capturing the
    // pointer by value keeps the bool alive until then.
    return [written, text] {
        if (!*written)
            ShowMessage(text);
    };
}

}  // namespace

TSondeSettingsPage::TSondeSettingsPage(TSondeWindowState& windowState, QWidget* parent) : TSondePage(windowState, parent)
{
    setObjectName("SettingsTabSheet");
    auto* columns = new QHBoxLayout(this);
    // Kept as a member because AddGroup inserts further groups into this column after
    // construction.
    auto* left = leftColumn = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    comm = new QGroupBox(QStringLiteral("Communication"), this);
    comm->setObjectName("CommGroupBox");
    auto* commForm = new QFormLayout(comm);
    baudRate = new QComboBox(comm);
    baudRate->setObjectName("TerminalBaudrateComboBox");
    commForm->addRow(SondeLabel(comm, "BaudrateLabel", 444), baudRate);
    sdiEnabled = CheckBox(comm, "SDIEnabledCheckBox", QStringLiteral("SDI-12"));
    commForm->addRow(sdiEnabled);
    sdiAddress = SpinBox(comm, "SDIAddressSpinEdit", 0, 9);
    commForm->addRow(SondeLabel(comm, "SDIAddressLabel", 0, QStringLiteral("SDI-12 Address")), sdiAddress);
    sdiDelay = SpinBox(comm, "SDIDelaySpinEdit", 5, 994);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(sdiDelay);
    delayRow->addWidget(SondeLabel(comm, "SecondsLabel", 0, QStringLiteral("sec")));
    commForm->addRow(SondeLabel(comm, "SDIDelayLabel", 0, QStringLiteral("SDI-12 Delay")), delayRow);
    sdiContinuous = CheckBox(comm, "SDI12ContinuousModeCheckBox", QStringLiteral("Continuous Mode"));
    commForm->addRow(sdiContinuous);
    sdiOrder = SondeButton(comm, "SDIParameterOrderButton", 1201);
    commForm->addRow(sdiOrder);
    // Modbus gives single devices the addresses 1 to 247, so the value also fits the one byte that
    // SaveCommSettings writes.
    modbusAddress = SpinBox(comm, "ModbusAddressSpinEdit", 1, 247);
    commForm->addRow(SondeLabel(comm, "ModbusAddressLabel", 0, QStringLiteral("ModBus Address")), modbusAddress);
    // Stays disabled until CommChanged reports an edit by a user whose level allows operating the
    // sonde.
    saveComm = SondeButton(comm, "IOUpdateSettingsButton", 976);
    saveComm->setEnabled(false);
    commForm->addRow(saveComm);
    left->addWidget(comm);

    tty = new QGroupBox(QStringLiteral("TTY"), this);
    tty->setObjectName("TTYGroupBox");
    auto* ttyRow = new QHBoxLayout(tty);
    enterTty = SondeButton(tty, "EnterTTYButton", 0, QStringLiteral("Enter"));
    ttyRow->addWidget(enterTty);
    ttyRow->addStretch();
    // Hidden until ShowSonde knows from the sonde's version whether the mode exists; the battery
    // and date groups below start hidden for the same reason.
    tty->hide();
    left->addWidget(tty);
    // AddGroup counts on this stretch being the last item of the column.
    left->addStretch();

    battery = new QGroupBox(QStringLiteral("Battery"), this);
    battery->setObjectName("BatteryGroupBox");
    auto* batteryForm = new QFormLayout(battery);
    batteryType = new QComboBox(battery);
    batteryType->setObjectName("BatteryTypeComboBox");
    // The item's index is what SaveBatterySettings passes on as the type: 0 for internal, 1 for
    // external. Reordering the items would change what is written.
    batteryType->addItems({QStringLiteral("Internal"), QStringLiteral("External")});
    batteryForm->addRow(QStringLiteral("Type"), batteryType);
    capacity = NumberEdit(battery, "BatteryCapacityEdit");
    startVoltage = NumberEdit(battery, "StartVoltageEdit");
    endVoltage = NumberEdit(battery, "EndVoltageEdit");
    batteryForm->addRow(QStringLiteral("Capacity [Ah]"), capacity);
    batteryForm->addRow(QStringLiteral("Start Voltage [V]"), startVoltage);
    batteryForm->addRow(QStringLiteral("End Voltage [V]"), endVoltage);
    saveBattery = SondeButton(battery, "SaveBatteryInfoSettingsButton", 0, QStringLiteral("Save"));
    batteryForm->addRow(saveBattery);
    battery->hide();
    right->addWidget(battery);

    dateFormat = new QGroupBox(QStringLiteral("Date Format"), this);
    dateFormat->setObjectName("DateFormatGroupBox");
    auto* dateForm = new QVBoxLayout(dateFormat);
    dateOrder = new QComboBox(dateFormat);
    dateOrder->setObjectName("DateFormatComboBox");
    // The index is the order code exchanged with the sonde, 0 for MMDDYY, 1 for DDMMYY and 2 for
    // YYMMDD, so the items must keep this order.
    dateOrder->addItems({QStringLiteral("MMDDYY"), QStringLiteral("DDMMYY"), QStringLiteral("YYMMDD")});
    dateDelimiter = CheckBox(dateFormat, "DateDelimiterCheckBox", QStringLiteral("Use Date/Time delimiter"));
    dateForm->addWidget(dateOrder);
    dateForm->addWidget(dateDelimiter);
    dateFormat->hide();
    right->addWidget(dateFormat);
    right->addStretch();

    // The activated and clicked signals come from user actions alone, so ShowSonde can fill these
    // controls without arming Save or writing a date format.
    connect(baudRate, &QComboBox::activated, this, &TSondeSettingsPage::CommChanged);
    connect(sdiOrder, &QPushButton::clicked, this, &TSondeSettingsPage::OpenSdi12Order);
    connect(sdiEnabled, &QCheckBox::clicked, this, [this] {
        UpdateCommControls();
        CommChanged();
    });
    connect(sdiContinuous, &QCheckBox::clicked, this, &TSondeSettingsPage::CommChanged);
    // valueChanged also fires when code sets a value. The boxes are therefore connected after
    // their ranges are set, as setRange moves a box from 0 up to its low limit, and ShowSonde
    // blocks their signals.
    for (QSpinBox* spin : {sdiAddress, sdiDelay, modbusAddress})
        connect(spin, &QSpinBox::valueChanged, this, &TSondeSettingsPage::CommChanged);
    connect(saveComm, &QPushButton::clicked, this, &TSondeSettingsPage::SaveCommSettings);
    connect(enterTty, &QPushButton::clicked, this, &TSondeSettingsPage::EnterTerminalMode);
    connect(saveBattery, &QPushButton::clicked, this, &TSondeSettingsPage::SaveBatterySettings);
    connect(dateOrder, &QComboBox::activated, this, &TSondeSettingsPage::WriteDateFormat);
    connect(dateDelimiter, &QCheckBox::clicked, this, &TSondeSettingsPage::WriteDateFormat);
}

// Inserts before the closing stretch so the groups stay packed at the top: with two groups and the
// stretch, count is 3 and the new group goes to index 2.
void TSondeSettingsPage::AddGroup(QWidget* group) { leftColumn->insertWidget(leftColumn->count() - 1, group); }

void TSondeSettingsPage::ShowSonde()
{
    // The blockers last until the function returns, so loading the sonde's values does not count
    // as an edit and Save stays as it was.
    const QSignalBlocker blockers[] = {QSignalBlocker(sdiAddress), QSignalBlocker(sdiDelay), QSignalBlocker(modbusAddress)};
    const QByteArray address = state.Setting(QStringLiteral("SDI-12"), QStringLiteral("Address"));
    sdiEnabled->setChecked(!address.isEmpty() && Sdi12Enabled(address));
    sdiAddress->setValue(Sdi12Address(address));
    const QByteArray delay = state.Setting(QStringLiteral("SDI-12"), QStringLiteral("Delay"));
    // Without a delay setting the box shows its minimum of 5; a text that is not a number gives 0,
    // which the range also raises to 5.
    sdiDelay->setValue(delay.isEmpty() ? 5 : state.SettingText(QStringLiteral("SDI-12"), QStringLiteral("Delay")).toInt());
    const QByteArray modbus = state.Setting(QStringLiteral("QVRBUS"), QStringLiteral("Address"));
    if (!modbus.isEmpty())
        modbusAddress->setValue(ReplyByte(modbus, 0));
    // Positions from FindSetting count from 1 and 0 means not found, so position 1 is Settings[0].
    const int baud = state.Sonde().FindSetting(QStringLiteral("BaudRate"));
    baudRate->clear();
    if (baud > 0) {
        const QByteArray& record = state.Sonde().Settings[baud - 1];
        baudRate->addItems(SettingOptionLines(SettingChoices(record), 131));
        // The record's value holds a code, not a list position, so the matching line is looked up
        // by that code.
        baudRate->setCurrentIndex(OptionLineOfCode(SettingOptionLines(SettingChoices(record), 131), SettingValue(record)[0]));
    }
    const QByteArray continuous = state.Setting(QStringLiteral("SDI-12"), QStringLiteral("Cont"));
    // Remembered for SaveCommSettings, which writes the continuous mode only to a sonde that has
    // this setting.
    hasContinuous = !continuous.isEmpty();
    sdiContinuous->setChecked(hasContinuous && continuous[0] == 1);
    sdiContinuous->setVisible(hasContinuous);
    const TSondeVersionGates gates = state.Gates();
    tty->setVisible(gates.TtyMode);
    battery->setVisible(gates.DateFormatAndBattery);
    dateFormat->setVisible(gates.DateFormatAndBattery);
    const QSignalBlocker orderBlocker(dateOrder), delimiterBlocker(dateDelimiter);
    // A code outside the three items is pulled into range, for example 5 becomes 2, so an item is
    // always selected.
    dateOrder->setCurrentIndex(qBound(0, int(state.Sonde().DateOrder), 2));
    dateDelimiter->setChecked(state.Sonde().DateDelimiter == 1);
    // Has to follow the filling above, because it reads the SDI-12 check box to decide which
    // fields are usable.
    UpdateCommControls();
}

// Battery data has a permission of its own; the terminal mode and the communication group depend
// on the operate permission.
void TSondeSettingsPage::UpdateLevel()
{
    const TSondeLevelStates states = state.LevelStates();
    enterTty->setEnabled(states.Operate);
    for (QWidget* control : std::initializer_list<QWidget*>{batteryType, capacity, startVoltage, endVoltage, saveBattery})
        control->setEnabled(states.Battery);
    UpdateCommControls();
}

void TSondeSettingsPage::UpdateCommControls()
{
    const bool operate = state.LevelStates().Operate;
    // The SDI-12 fields need both the permission and a ticked SDI-12 box. The box itself depends
    // on the permission alone, otherwise it could not be ticked again.
    const bool sdi = sdiEnabled->isChecked() && operate;
    baudRate->setEnabled(operate);
    sdiEnabled->setEnabled(operate);
    modbusAddress->setEnabled(operate);
    // The labels are not kept as members and are found by object name. These names must match
    // those given in the constructor, as a name that is not found yields a null pointer, which is
    // used at once.
    for (const char* name : {"SDIAddressLabel", "SDIDelayLabel", "SecondsLabel"})
        findChild<QLabel*>(QLatin1String(name))->setEnabled(sdi);
    sdiAddress->setEnabled(sdi);
    sdiDelay->setEnabled(sdi);
    sdiContinuous->setEnabled(sdi);
    sdiOrder->setEnabled(sdi && state.Gates().CalibrationReset);
    // Only switches Save off. Regaining the level does not switch it on; that takes a new edit
    // through CommChanged.
    if (!operate)
        saveComm->setEnabled(false);
}

void TSondeSettingsPage::CommChanged() { saveComm->setEnabled(state.LevelStates().Operate); }

// Hands over the writes in a fixed order: SDI-12 address, delay, continuous mode, ModBus address
// and finally the baud rate. The address value combines the enabled box with the address number,
// so switching SDI-12 off is also written through it.
void TSondeSettingsPage::SaveCommSettings()
{
    const QString sdi = QStringLiteral("SDI-12");
    // Builds the answer for one write; the text is copied into the inner lambda because that runs
    // after this call has ended.
    const auto reportFailure = [](const QString& text) {
        return [text](bool written) {
            if (!written)
                ShowMessage(text);
        };
    };
    state.WriteSetting(sdi, QStringLiteral("Address"), Sdi12AddressValue(sdiEnabled->isChecked(), sdiAddress->value()),
                       reportFailure(QStringLiteral("ERROR: Setting SDI Address")));
    // Skipped when the sonde has no delay setting; the box then merely shows its default.
    if (state.Sonde().FindSetting(sdi, QStringLiteral("Delay")) > 0)
        state.WriteSetting(sdi, QStringLiteral("Delay"), state.SettingNumber(sdi, QStringLiteral("Delay"), sdiDelay->value()),
                           reportFailure(QStringLiteral("ERROR: Setting SDI Delay")));
    if (hasContinuous)
        state.WriteSetting(sdi, QStringLiteral("Cont"), QByteArray(1, char(sdiContinuous->isChecked() ? 1 : 0)));
    const auto newAddress = std::uint8_t(modbusAddress->value());
    // Later requests go to the new address once the sonde took it.
    state.WriteSetting(QStringLiteral("QVRBUS"), QStringLiteral("Address"), QByteArray(1, char(newAddress)), {},
                       [newAddress](TQuorvaneSonde& sonde) { sonde.Link.Address = newAddress; });
    // The first character of the option line is the code the sonde expects, so a line starting
    // with 5 is sent as the character 5, not as a number. An empty list has index -1 and writes
    // nothing.
    if (baudRate->currentIndex() >= 0 && !baudRate->currentText().isEmpty())
        state.WriteSetting(QStringLiteral("BaudRate"), {}, baudRate->currentText().left(1).toLatin1());
    // Save rests until the next edit, without waiting for the answers to the writes above.
    saveComm->setEnabled(false);
}

void TSondeSettingsPage::EnterTerminalMode()
{
    if (!AskUser({.Text = LangText(1123) + QLatin1Char('\n') + LangText(1124) + QLatin1Char('\n') + LangText(1251),
                  .Buttons = TQuestionButtons::YesNoCancel}))
        return;
    auto entered = std::make_shared<bool>(false);
    state.Session->Run([entered](TQuorvaneSonde& sonde) { *entered = sonde.EnterTerminalMode(); },
                       [this, entered] {
                           // The callback is optional and runs in the answer, once the sonde has
                           // reported success.
                           if (*entered && TerminalModeEntered)
                               TerminalModeEntered();
                       });
}

void TSondeSettingsPage::OpenSdi12Order()
{
    // The entries are worked out beforehand from the sonde and the program's temperature, depth
    // and battery units, and the form receives the finished list.
    const QList<TSdi12OrderEntry> source =
        Sdi12SourceEntries(state.Sonde(), ProgramOptions.TempUnit, ProgramOptions.DepthUnit, ProgramOptions.BattUnit);
    (new TQuorvaneSondeParameterOrderForm(state, source, this))->open();
}

void TSondeSettingsPage::SaveBatterySettings()
{
    float values[3] = {};
    // This order fixes the meaning of values: index 0 is the capacity, 1 the start voltage and 2
    // the end voltage.
    QLineEdit* edits[3] = {capacity, startVoltage, endVoltage};
    for (int i = 0; i < 3; ++i) {
        // The first entry that does not read stops the save and gets the focus, so nothing is
        // written from a partly valid form.
        if (!TryStrToSingleLocal(edits[i]->text(), values[i])) {
            ShowMessage(LangText(417));
            edits[i]->setFocus();
            return;
        }
    }
    // The end voltage must lie below the start voltage: 12.6 and 9 pass, 12 and 12 are refused.
    if (values[2] >= values[1]) {
        ShowMessage(LangText(1199));
        startVoltage->setFocus();
        return;
    }
    auto written = std::make_shared<bool>(false);
    // Read before the work is handed over, so that the work uses copied values and does not touch
    // the controls.
    const int type = batteryType->currentIndex();
    state.Session->Run([=](TQuorvaneSonde& sonde) { *written = sonde.WriteBatterySettings(type, values[0], values[1], values[2]); },
                       ErrorUnlessWritten(written, QStringLiteral("ERROR")));
}

// Order and delimiter are written together, so changing either control sends both as they now
// stand.
void TSondeSettingsPage::WriteDateFormat()
{
    auto written = std::make_shared<bool>(false);
    const int order = dateOrder->currentIndex();
    const bool delimiter = dateDelimiter->isChecked();
    state.Session->Run([=](TQuorvaneSonde& sonde) { *written = sonde.WriteDateFormat(order, delimiter); },
                       ErrorUnlessWritten(written, QStringLiteral("ERROR")));
}
