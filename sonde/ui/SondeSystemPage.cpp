/*
 * Builds the page's widgets in code, fills them from the window's shared state and sends the
 * user's changes back to the sonde. ShowSonde copies the link's identity texts and the stored
 * settings into the fields, UpdateLevel sets which controls the access level permits, and Tick
 * repaints the sonde's clock. In the other direction, SetClock, SetSondeId and SwitchAudio go
 * through state.WriteSetting. The audio and Set ID buttons change as soon as a write is requested,
 * while the clock fields are refreshed by reading the clock again.
 */
#include "sonde/ui/SondeSystemPage.h"

#include "core/base/DisplayDates.h"
#include "sonde/ui/SondeCirculator.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// Read only rather than disabled, so the text can still be selected and copied.
QLineEdit* ShownField(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TSondeSystemPage::TSondeSystemPage(TSondeWindowState& windowState, QWidget* parent) : TSondePage(windowState, parent)
{
    setObjectName("SystemTabSheet");
    auto* columns = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    // Kept as a member because AddGroup inserts a further group into this layout after
    // construction.
    column = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(column, 1);

    auto* identity = new QGroupBox(QStringLiteral("Sonde"), this);
    identity->setObjectName("IdentityGroupBox");
    auto* identityForm = new QFormLayout(identity);
    manufacturer = ShownField(identity, "ManufacturerEdit");
    model = ShownField(identity, "ModelEdit");
    serialNumber = ShownField(identity, "SerialNumberEdit");
    softwareRevision = ShownField(identity, "SoftwareRevisionEdit");
    modbusRevision = ShownField(identity, "ModbusRevisionEdit");
    manufactureDate = ShownField(identity, "ManufactureDateEdit");
    identityForm->addRow(QStringLiteral("Manufacturer"), manufacturer);
    identityForm->addRow(QStringLiteral("Model"), model);
    identityForm->addRow(QStringLiteral("Serial Number"), serialNumber);
    identityForm->addRow(QStringLiteral("Software Revision"), softwareRevision);
    identityForm->addRow(QStringLiteral("ModBus Revision"), modbusRevision);
    identityForm->addRow(QStringLiteral("Date of Manufacture"), manufactureDate);
    auto* idRow = new QHBoxLayout;
    instrumentId = new QLineEdit(identity);
    instrumentId->setObjectName("InstrumentIDEdit");
    // The same limit is passed to ReplyText in ShowSonde, so the field can hold what is read back
    // from the sonde.
    instrumentId->setMaxLength(InstrumentIdMaxLength);
    setId = SondeButton(identity, "SetSondeIDButton", 0, QStringLiteral("Set ID"));
    setId->setEnabled(false);
    idRow->addWidget(instrumentId, 1);
    idRow->addWidget(setId);
    identityForm->addRow(QStringLiteral("Instrument ID"), idRow);
    left->addWidget(identity);

    auto* clock = new QGroupBox(QStringLiteral("Date / Time"), this);
    clock->setObjectName("ClockGroupBox");
    auto* clockForm = new QFormLayout(clock);
    sondeDate = ShownField(clock, "SondeDateEdit");
    sondeTime = ShownField(clock, "SondeTimeEdit");
    auto* shownRow = new QHBoxLayout;
    shownRow->addWidget(sondeDate);
    shownRow->addWidget(sondeTime);
    clockForm->addRow(QStringLiteral("Sonde"), shownRow);
    setClockToPc = SondeButton(clock, "SetClockToPCTimeButton", 0, QStringLiteral("Set Clock To PC time"));
    clockForm->addRow(setClockToPc);
    manualDate = new QDateEdit(QDate::currentDate(), clock);
    manualDate->setDisplayFormat(DisplayDateFormat());
    manualDate->setObjectName("ManualDatePicker");
    manualDate->setCalendarPopup(true);
    manualTime = new QTimeEdit(QTime::currentTime(), clock);
    manualTime->setObjectName("ManualTimePicker");
    manualTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto* manualRow = new QHBoxLayout;
    manualRow->addWidget(manualDate);
    manualRow->addWidget(manualTime);
    clockForm->addRow(QStringLiteral("Manual"), manualRow);
    setTimeManually = SondeButton(clock, "SetTimeManuallyButton", 0, QStringLiteral("Set Time Manually"));
    clockForm->addRow(setTimeManually);
    left->addWidget(clock);
    left->addStretch();

    auto* switches = new QGroupBox(this);
    switches->setObjectName("SwitchesGroupBox");
    auto* switchGrid = new QFormLayout(switches);
    circulator = new TSondeCirculator(state, this);
    audioOn = SondeButton(switches, "AudioOnButton", 0, QStringLiteral("On"));
    audioOff = SondeButton(switches, "AudioOffButton", 0, QStringLiteral("Off"));
    switchGrid->addRow(SondeLabel(switches, "CirculatorLabel", 959),
                       circulator->AddButtons(switches, "CirculatorStartButton", "CirculatorStopButton"));
    auto* audioRow = new QHBoxLayout;
    audioRow->addWidget(audioOn);
    audioRow->addWidget(audioOff);
    switchGrid->addRow(QStringLiteral("Audio"), audioRow);
    column->addWidget(switches);
    diagnosis = new QPlainTextEdit(this);
    diagnosis->setObjectName("DiagnosisMemo");
    diagnosis->setReadOnly(true);
    // Hidden until ShowSonde finds duplicated parameters to report.
    diagnosis->hide();
    column->addWidget(diagnosis, 1);
    // Each button is released by a different event: the clock buttons by UpdateLevel, the audio
    // buttons by ShowSonde once the setting is there, and Set ID by an edit of the text.
    for (QPushButton* button : {setId, setClockToPc, setTimeManually, audioOn, audioOff})
        button->setEnabled(false);

    // The PC time is taken at the click. The manual pickers are read at the click too, so the
    // times they were built with are just starting values.
    connect(setClockToPc, &QPushButton::clicked, this, [this] { SetClock(NowDateTime()); });
    connect(setTimeManually, &QPushButton::clicked, this,
            [this] { SetClock(PickedDateTime(manualDate->date(), manualTime->time())); });
    // textEdited comes from the user's typing and not from setText, so filling the field in
    // ShowSonde does not release the button.
    connect(instrumentId, &QLineEdit::textEdited, this, [this] { setId->setEnabled(state.Level > 1); });
    connect(setId, &QPushButton::clicked, this, &TSondeSystemPage::SetSondeId);
    connect(audioOn, &QPushButton::clicked, this, [this] { SwitchAudio(true); });
    connect(audioOff, &QPushButton::clicked, this, [this] { SwitchAudio(false); });
}

// Index 0 is the switches group, so a group added at index 1 lands below it and above the
// diagnosis text. A second call would put its group above the first one's.
void TSondeSystemPage::AddGroup(QWidget* group) { column->insertWidget(1, group); }

void TSondeSystemPage::ShowSonde()
{
    const TModBusKomObj& link = state.Sonde().Link;
    manufacturer->setText(link.Manufacturer);
    model->setText(link.Model);
    serialNumber->setText(link.SerialNumber);
    softwareRevision->setText(link.SoftwareRevision);
    modbusRevision->setText(link.ModbusRevision);
    // A date is shown when the gate for it is open and the link holds a value other than 0. In the
    // other cases the field shows three dashes.
    manufactureDate->setText(state.Gates().ManufactureDate && link.ManufactureDate != 0 ? DisplayDateText(link.ManufactureDate)
                                                                                        : QStringLiteral("---"));
    instrumentId->setText(ReplyText(state.Setting(QStringLiteral("SiteID")), 0, InstrumentIdMaxLength));
    circulator->ShowSetting();
    const QByteArray audio = state.Setting(QStringLiteral("Audio"));
    // An empty setting leaves both buttons as they are, which is disabled after construction.
    // Otherwise the first byte decides, and the button offered is the one that changes the state:
    // byte 0 enables On and disables Off, byte 1 does the reverse.
    if (!audio.isEmpty()) {
        audioOn->setEnabled(audio[0] == 0);
        audioOff->setEnabled(audio[0] != 0);
    }
    const QString duplicates = DuplicateParametersText(state.Connection.DuplicateLines);
    // The text box takes space in the column just while there is something to report.
    diagnosis->setVisible(!duplicates.isEmpty());
    diagnosis->setPlainText(duplicates);
}

// Sets the identity and clock inputs by the Operate right. Set ID is switched off here but not on:
// after the level rises it stays disabled until the user edits the text. The audio buttons are not
// touched and keep the state ShowSonde or SwitchAudio gave them.
void TSondeSystemPage::UpdateLevel()
{
    const bool operate = state.LevelStates().Operate;
    for (QWidget* control : {static_cast<QWidget*>(instrumentId), static_cast<QWidget*>(setClockToPc),
                             static_cast<QWidget*>(setTimeManually), static_cast<QWidget*>(manualDate),
                             static_cast<QWidget*>(manualTime)})
        control->setEnabled(operate);
    if (!operate)
        setId->setEnabled(false);
}

// SetClock calls this as well, after reading the clock again, so the new time appears without
// waiting for the next regular tick.
void TSondeSystemPage::Tick()
{
    const TDateTime t = state.SondeTime();
    sondeDate->setText(DisplayDateText(t));
    sondeTime->setText(FormatTimeUser(t));
}

// The callback ignores its result flag, so whichever outcome it reports, the clock is forgotten
// and read again. The fields then follow what the sonde reports and not the time that was asked
// for. Forget has to come before the new read, or it would discard the fresh value.
void TSondeSystemPage::SetClock(TDateTime t)
{
    state.WriteSetting(QStringLiteral("Date-Time"), {}, SondeClockValue(t), [this](bool) {
        state.Clock.Forget();
        state.ReadSondeClock([this] { Tick(); });
    });
}

void TSondeSystemPage::SetSondeId()
{
    state.WriteSetting(QStringLiteral("SiteID"), {}, InstrumentIdValue(instrumentId->text()));
    // Disabled without waiting for the outcome of the write; the next edit of the text enables it
    // again if the level permits.
    setId->setEnabled(false);
}

// Sends one byte, 1 for on and 0 for off, the same coding ShowSonde reads. The buttons swap at
// once, without waiting for the write: SwitchAudio(true) leaves On disabled and Off enabled.
void TSondeSystemPage::SwitchAudio(bool on)
{
    state.WriteSetting(QStringLiteral("Audio"), {}, QByteArray(1, char(on ? 1 : 0)));
    audioOn->setEnabled(!on);
    audioOff->setEnabled(on);
}
