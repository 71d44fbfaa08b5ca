#pragma once

// The System page of the sonde window: the sonde's identity and clock, its instrument ID, its
// circulator and audible signal, and the parameters it reports twice. The window adds its login
// group.

#include "sonde/ui/SondePage.h"

class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTimeEdit;
class QVBoxLayout;
class TSondeCirculator;

class TSondeSystemPage : public TSondePage {
    Q_OBJECT
public:
    TSondeSystemPage(TSondeWindowState& state, QWidget* parent);
    void AddGroup(QWidget* group);
    void ShowSonde() override;
    void UpdateLevel() override;
    void Tick() override;
    // The circulator's buttons: the Online Monitoring page adds its own to them.
    TSondeCirculator& Circulator() { return *circulator; }

private:
    void SetClock(TDateTime t);
    void SetSondeId();
    void SwitchAudio(bool on);

    QVBoxLayout* column;
    QLineEdit* manufacturer;
    QLineEdit* model;
    QLineEdit* serialNumber;
    QLineEdit* softwareRevision;
    QLineEdit* modbusRevision;
    QLineEdit* manufactureDate;
    QLineEdit* sondeDate;
    QLineEdit* sondeTime;
    QPushButton* setClockToPc;
    QDateEdit* manualDate;
    QTimeEdit* manualTime;
    QPushButton* setTimeManually;
    QLineEdit* instrumentId;
    QPushButton* setId;
    TSondeCirculator* circulator;
    QPushButton* audioOn;
    QPushButton* audioOff;
    QPlainTextEdit* diagnosis;
};
