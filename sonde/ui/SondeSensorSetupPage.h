#pragma once

// The Sensor Setup page of the sonde window: on its first visit the sonde's sensor records are
// read, one sub-page per slot with sensors; a sub-page's values are written only when every
// entry reads as a number.

#include "sonde/ui/SondePage.h"

class QLineEdit;
class QTabWidget;

class TSondeSensorSetupPage : public TSondePage {
    Q_OBJECT
public:
    TSondeSensorSetupPage(TSondeWindowState& state, QWidget* parent);
    void UpdateLevel() override;
    void Tick() override;
    void Save();

private:
    void ShowSensors();

    bool requested = false;
    QTabWidget* subPages;
    QList<QList<QLineEdit*>> edits;  // per sub-page, one per sensor record
    QList<QPushButton*> saveButtons;
    QList<QList<QByteArray>> records;  // per sub-page as shown and last written
};
