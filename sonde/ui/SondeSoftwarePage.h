#pragma once

// The Software page of the sonde window: the main firmware update, the slots' drivers (update,
// remove, reset), the sonde reset and the slots' active switches. Every successful operation
// restarts the sonde, and the window then reopens on its port.

#include "sonde/ui/SondePage.h"

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;

class TSondeSoftwarePage : public TSondePage {
    Q_OBJECT
public:
    TSondeSoftwarePage(TSondeWindowState& state, QWidget* parent);
    void ShowSonde() override;
    void UpdateLevel() override;
    // The first-visit reads.
    void Tick() override;
    int SelectedSlot() const;
    void UpdateMainSoftware();
    void UpdateDriver();
    void RemoveDriver();
    void ResetDriver();
    void ResetSonde();
    void ToggleSlotActive();

    // The file to send; empty when the user cancels. Replaceable for tests.
    std::function<QString()> AskFileName;
    // Ends the window and opens a fresh one on the same port.
    std::function<void()> Reopen;

private:
    // The file the user chose; empty when cancelled or missing (with a message).
    QString ChosenFile();
    void FillDriverList();
    void SelectRow(int row);
    void ShowSlotActive();
    // Runs a restarting operation on the worker: reopen on success, else the failure text.
    void RunRestarting(std::function<bool(TQuorvaneSonde&)> work, std::function<QString(TQuorvaneSonde&)> failure);

    bool visited = false;
    QList<int> slotOfRow;
    QLineEdit* revision;
    QPushButton* mainUpdate;
    QGroupBox* drivers;
    QListWidget* driverList;
    QPushButton* driverUpdate;
    QCheckBox* resetAfterUpdate;
    QPushButton* removeDriver;
    QPushButton* resetDriver;
    QPushButton* resetSonde;
    QCheckBox* slotActive;
};
