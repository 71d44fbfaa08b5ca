#pragma once

// The redundant-sensor sheet of the sensor dialog: the partner sensor (dropped from the station
// tree or the map), the transformation, the two comparison conditions, the lock and the address
// notified of a deviation. The input check and the storing are the model's.

#include "shell/dialogs/SensorDialogModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TSensorDropLabel;

class TSensorRedundancySheet : public QWidget {
    Q_OBJECT
public:
    TSensorRedundancySheet(TSensorDialogModel& model, QWidget* parent);
    void ApplyLanguage();
    void Load(int workspace);
    // The sheet became visible: the address list is filled once.
    void Shown();
    void Store();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DestinationChosen(int index);

    TSensorDialogModel& model;
    int workspace = 0;
    bool destinationsFilled = false;
    TObjectItemList addresses;
    TSensorDropLabel* partnerLabel;
    QLineEdit* factorEdit;
    QLineEdit* offsetEdit;
    QLineEdit* diff1Edit;
    QLineEdit* window1Edit;
    QLineEdit* diff2Edit;
    QLineEdit* window2Edit;
    QCheckBox* lockCheck;
    QComboBox* destinationCombo;
};
