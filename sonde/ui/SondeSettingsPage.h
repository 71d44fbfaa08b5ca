#pragma once

// The Settings page of the sonde window: communication (baud rate, SDI-12, ModBus address), the
// TTY mode, the battery information and the sonde's date format.

#include "sonde/ui/SondePage.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QSpinBox;
class QVBoxLayout;

class TSondeSettingsPage : public TSondePage {
    Q_OBJECT
public:
    TSondeSettingsPage(TSondeWindowState& state, QWidget* parent);
    // A group of another page shown here (the log files' settings).
    void AddGroup(QWidget* group);
    void ShowSonde() override;
    void UpdateLevel() override;
    // Writes the changed communication settings in their order.
    void SaveCommSettings();
    void SaveBatterySettings();
    // Called once the sonde has entered its terminal mode.
    std::function<void()> TerminalModeEntered;

private:
    void UpdateCommControls();
    void CommChanged();
    void EnterTerminalMode();
    void OpenSdi12Order();
    void WriteDateFormat();

    QVBoxLayout* leftColumn;
    QGroupBox* comm;
    QComboBox* baudRate;
    QCheckBox* sdiEnabled;
    QSpinBox* sdiAddress;
    QSpinBox* sdiDelay;
    QCheckBox* sdiContinuous;
    QPushButton* sdiOrder;
    QSpinBox* modbusAddress;
    QPushButton* saveComm;
    QGroupBox* tty;
    QPushButton* enterTty;
    QGroupBox* battery;
    QComboBox* batteryType;
    QLineEdit* capacity;
    QLineEdit* startVoltage;
    QLineEdit* endVoltage;
    QPushButton* saveBattery;
    QGroupBox* dateFormat;
    QComboBox* dateOrder;
    QCheckBox* dateDelimiter;
    bool hasContinuous = false;
};
