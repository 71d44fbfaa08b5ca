/*
 * Updates the sonde's main software, updates, removes and resets the drivers in its slots, and
 * switches slots on or off. The first Tick shows the controls the sonde's version supports and
 * reads missing slot data, after which FillDriverList fills the list and the row-to-slot table
 * that SelectedSlot relies on. Each action asks for confirmation and then goes through
 * RunRestarting, which locks the window while the sonde works and calls Reopen on success.
 * ActiveSlots in the shared sonde is a bit mask with one bit per slot.
 */
#include "sonde/ui/SondeSoftwarePage.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramOptions.h"
#include "sonde/window/SondeSoftware.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Every step of this page restarts the sonde or changes its software: only Yes goes on, and a
// stray Enter answers No.
bool Confirmed(const QString& text, TQuestionIcon icon = TQuestionIcon::Question)
{
    return AskUser({.Text = text, .Icon = icon, .Buttons = TQuestionButtons::YesNoCancel, .NoByDefault = true});
}

}  // namespace

TSondeSoftwarePage::TSondeSoftwarePage(TSondeWindowState& windowState, QWidget* parent) : TSondePage(windowState, parent)
{
    setObjectName("SoftwareTabSheet");
    auto* layout = new QVBoxLayout(this);
    // The installed revision beside the update, to compare with a firmware file's version.
    auto* main = new QHBoxLayout;
    main->addWidget(SondeLabel(this, "SoftwareRevisionLabel", 0, QStringLiteral("Software Revision")));
    revision = new QLineEdit(this);
    revision->setObjectName("SoftwareRevisionEdit2");
    revision->setReadOnly(true);
    revision->setMaximumWidth(100);
    main->addWidget(revision);
    mainUpdate = SondeButton(this, "MainSoftwareUpdateButton", 0, QStringLiteral("Update"));
    main->addWidget(mainUpdate);
    main->addStretch();
    layout->addLayout(main);
    drivers = new QGroupBox(LangText(1100), this);
    drivers->setObjectName("DriverGroupBox");
    auto* driverLayout = new QVBoxLayout(drivers);
    driverList = new QListWidget(drivers);
    driverList->setObjectName("DriversListBox");
    // Characters of equal width keep any columns inside the row texts lined up.
    driverList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    driverLayout->addWidget(driverList);
    auto* buttons = new QHBoxLayout;
    driverUpdate = SondeButton(drivers, "DriverSoftwareUpdateButton", 0, QStringLiteral("Update"));
    resetAfterUpdate = new QCheckBox(QStringLiteral("Reset Sonde After Update"), drivers);
    resetAfterUpdate->setObjectName("ResetAfterUpdateCheckBox");
    removeDriver = SondeButton(drivers, "RemoveDriverButton", 304, LangText(304));
    resetDriver = SondeButton(drivers, "ResetDriverButton", 1190, LangText(1190));
    slotActive = new QCheckBox(QStringLiteral("Slot active"), drivers);
    slotActive->setObjectName("SlotActiveCheckBox");
    for (QWidget* control : std::initializer_list<QWidget*>{driverUpdate, resetAfterUpdate, removeDriver, resetDriver, slotActive})
        buttons->addWidget(control);
    buttons->addStretch();
    driverLayout->addLayout(buttons);
    layout->addWidget(drivers);
    resetSonde = SondeButton(this, "ResetSondeButton", 0, QStringLiteral("Reset Sonde"));
    layout->addWidget(resetSonde, 0, Qt::AlignLeft);
    layout->addStretch();
    // Hidden until Tick knows the sonde's version. The driver reset and the slot box are hidden
    // separately from their group because each has a condition of its own.
    for (QWidget* control : std::initializer_list<QWidget*>{mainUpdate, drivers, resetSonde, resetDriver, slotActive})
        control->hide();

    connect(mainUpdate, &QPushButton::clicked, this, &TSondeSoftwarePage::UpdateMainSoftware);
    connect(driverUpdate, &QPushButton::clicked, this, &TSondeSoftwarePage::UpdateDriver);
    connect(removeDriver, &QPushButton::clicked, this, &TSondeSoftwarePage::RemoveDriver);
    connect(resetDriver, &QPushButton::clicked, this, &TSondeSoftwarePage::ResetDriver);
    connect(resetSonde, &QPushButton::clicked, this, &TSondeSoftwarePage::ResetSonde);
    // clicked does not fire when ShowSlotActive sets the box from code, so showing a slot's state
    // never starts a write.
    connect(slotActive, &QCheckBox::clicked, this, &TSondeSoftwarePage::ToggleSlotActive);
    connect(driverList, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { SelectRow(driverList->row(item)); });
    // Held as a replaceable function, so the file can be supplied without opening the dialog.
    AskFileName = [this] { return QFileDialog::getOpenFileName(this); };
}

void TSondeSoftwarePage::ShowSonde() { revision->setText(state.Sonde().Link.SoftwareRevision); }

void TSondeSoftwarePage::Tick()
{
    if (visited)
        return;
    // Set before the session work starts, so later calls neither repeat the reading nor rebuild
    // the list.
    visited = true;
    const TSondeVersionGates gates = state.Gates();
    resetSonde->setVisible(gates.ResetButtons);
    resetDriver->setVisible(gates.ResetButtons);
    mainUpdate->setVisible(gates.SoftwareUpdate);
    drivers->setVisible(gates.SoftwareUpdate);
    slotActive->setVisible(gates.SoftwareUpdate && ProgramOptions.ServiceMode);
    // A mask of 0 counts as not read yet, so it is asked for once more; slot data already marked
    // as read is reused.
    const bool readMask = gates.DateFormatAndBattery && state.Sonde().ActiveSlots == 0;
    const bool readSlots = gates.SoftwareUpdate && !state.Sonde().SlotInfoRead;
    state.Session->Run(
        [readMask, readSlots](TQuorvaneSonde& sonde) {
            if (readMask)
                sonde.ReadActiveSlots();
            if (readSlots)
                sonde.ReadSlotInfo();
        },
        [this] { FillDriverList(); });
    // Applies the login level at once, without waiting for the slot data; the list itself is
    // filled in the answer above.
    UpdateLevel();
}

void TSondeSoftwarePage::FillDriverList()
{
    driverList->clear();
    // The call receives slotOfRow along with the sonde so that rows and slots belong together;
    // both must come from the same call.
    driverList->addItems(DriverListRows(state.Sonde(), slotOfRow));
    if (driverList->count() > 2)
        SelectRow(2);
}

// The first two rows cannot stay selected: a click on row 0 or 1 moves to row 2. With fewer than 3
// rows there is nothing to select.
void TSondeSoftwarePage::SelectRow(int row)
{
    if (driverList->count() < 3)
        return;
    driverList->setCurrentRow(row < 2 ? 2 : row);
    ShowSlotActive();
}

// Gives -1 when no row is current or the row has no slot; the slot actions stop on that value.
int TSondeSoftwarePage::SelectedSlot() const { return slotOfRow.value(driverList->currentRow(), -1); }

void TSondeSoftwarePage::ShowSlotActive()
{
    const int slot = SelectedSlot();
    const QSignalBlocker blocker(slotActive);
    // Shifts the slot's bit to the lowest place and tests it. With a mask of 5, slot 2 gives 1 and
    // is ticked, slot 1 gives 2, whose lowest bit is 0, and is not.
    slotActive->setChecked(slot >= 0 && (state.Sonde().ActiveSlots >> slot & 1));
}

void TSondeSoftwarePage::UpdateLevel()
{
    const TSondeLevelStates states = state.LevelStates();
    for (QWidget* control : std::initializer_list<QWidget*>{mainUpdate, driverUpdate, resetAfterUpdate, removeDriver, slotActive})
        control->setEnabled(states.SoftwareUpdate);
    resetDriver->setEnabled(states.SondeReset);
    resetSonde->setEnabled(states.SondeReset);
}

// Runs work in the session and, if it returns false, calls failure with the same sonde right away,
// so failure can read the link's last error or put state back. The text is shown later in the
// answer.
void TSondeSoftwarePage::RunRestarting(std::function<bool(TQuorvaneSonde&)> work, std::function<QString(TQuorvaneSonde&)> failure)
{
    auto done = std::make_shared<bool>(false);
    auto failed = std::make_shared<QString>();
    // Blocks the whole window, not just this page, so no other control can start something while
    // the sonde is busy.
    window()->setEnabled(false);
    setCursor(Qt::WaitCursor);
    state.Session->Run(
        [work = std::move(work), failure = std::move(failure), done, failed](TQuorvaneSonde& sonde) {
            *done = work(sonde);
            if (!*done)
                *failed = failure(sonde);
        },
        [this, done, failed] {
            unsetCursor();
            // Enabled again before either outcome, so the window is usable when Reopen runs or the
            // error message closes.
            window()->setEnabled(true);
            if (*done) {
                if (Reopen)
                    Reopen();
                return;
            }
            ShowError(*failed);
        });
}

// Returns an empty string both when the choice was cancelled and when the file does not exist, the
// latter after a message; callers stop on either.
QString TSondeSoftwarePage::ChosenFile()
{
    const QString file = AskFileName();
    if (!file.isEmpty() && !QFileInfo::exists(file)) {
        ShowMessage(LangText1(145, file));
        return {};
    }
    return file;
}

void TSondeSoftwarePage::UpdateMainSoftware()
{
    if (!Confirmed(LangText(1125) + QLatin1Char('\n') + LangText(1126)))
        return;
    const QString file = ChosenFile();
    if (file.isEmpty())
        return;
    switch (CheckFirmwareFile(file, state.Connection.Revision, ProgramOptions.ExtensionCheck)) {
    case TFirmwareCheck::NotFirmware: ShowMessage(LangText(1127)); return;
    case TFirmwareCheck::NotNewer:
        // A file that is not newer needs a second confirmation; anything but Yes ends here before
        // the sonde is touched.
        if (!Confirmed(LangText(1128) + QLatin1Char('\n') + LangText(1129), TQuestionIcon::Warning))
            return;
        break;
    case TFirmwareCheck::Accepted: break;
    }
    // The first argument selects the operation: 0 here for the main software, 1 or 2 for a driver
    // and 3 for a removal. The slot is 0 here because no driver slot is involved.
    RunRestarting([file](TQuorvaneSonde& sonde) { return sonde.UpdateSoftware(0, 0, file); },
                  [](TQuorvaneSonde&) { return LangText(1130); });
}

void TSondeSoftwarePage::UpdateDriver()
{
    const int slot = SelectedSlot();
    if (slot < 0 || !Confirmed(LangText(1131)))
        return;
    const QString file = ChosenFile();
    if (file.isEmpty())
        return;
    // Kind 2 is the driver update with a sonde reset afterwards, kind 1 the one without.
    const int kind = resetAfterUpdate->isChecked() ? 2 : 1;
    RunRestarting([kind, slot, file](TQuorvaneSonde& sonde) { return sonde.UpdateSoftware(kind, slot, file); },
                  [](TQuorvaneSonde&) { return LangText(1130); });
}

void TSondeSoftwarePage::RemoveDriver()
{
    const int slot = SelectedSlot();
    if (slot < 0 || !Confirmed(LangText(1132) + QLatin1Char('\n') + LangText(1126)))
        return;
    // A removal uses the update call with an empty file name, since there is nothing to send.
    RunRestarting([slot](TQuorvaneSonde& sonde) { return sonde.UpdateSoftware(3, slot, {}); },
                  [](TQuorvaneSonde&) { return QStringLiteral("ERROR"); });
}

void TSondeSoftwarePage::ResetDriver()
{
    const int slot = SelectedSlot();
    if (slot < 0 || !Confirmed(LangText(1160)))
        return;
    RunRestarting([slot](TQuorvaneSonde& sonde) { return sonde.ResetSlot(slot); },
                  [](TQuorvaneSonde& sonde) { return sonde.Link.LastErrorText; });
}

void TSondeSoftwarePage::ResetSonde()
{
    if (!Confirmed(LangText(1161)))
        return;
    // Goes through the same call as a driver reset, with 255 in place of a slot number.
    RunRestarting([](TQuorvaneSonde& sonde) { return sonde.ResetSlot(255); },
                  [](TQuorvaneSonde& sonde) { return sonde.Link.LastErrorText; });
}

void TSondeSoftwarePage::ToggleSlotActive()
{
    const int slot = SelectedSlot();
    if (slot < 0 || slot > 6 || !Confirmed(LangText(1152), TQuestionIcon::Warning)) {
        // The click has already flipped the box, so when the change is refused it is set back from
        // the mask.
        ShowSlotActive();
        return;
    }
    const std::uint8_t old = state.Sonde().ActiveSlots;
    // Flips the slot's bit and keeps the low 7 bits, matching slots 0 to 6: from a mask of 5, slot
    // 1 gives 7 and slot 2 gives 1.
    const std::uint8_t mask = std::uint8_t((old ^ (1 << slot)) & 0x7F);
    RunRestarting(
        [mask](TQuorvaneSonde& sonde) {
            // WriteActiveSlots takes no argument and works from the sonde object, so the new mask
            // is stored first; the failure function below restores the old one.
            sonde.ActiveSlots = mask;
            return sonde.WriteActiveSlots();
        },
        [this, old](TQuorvaneSonde& sonde) {
            // The sonde keeps its mask; so does the box.
            sonde.ActiveSlots = old;
            // Queued, so the box is updated from the page's own event loop and not from inside the
            // session's work.
            QMetaObject::invokeMethod(this, &TSondeSoftwarePage::ShowSlotActive, Qt::QueuedConnection);
            return QStringLiteral("ERROR: Activating Slot");
        });
}
