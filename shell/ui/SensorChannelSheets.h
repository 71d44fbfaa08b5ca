#pragma once

// Two sheets of the sensor dialog that describe what a sensor's values mean: the channel texts
// of a status sensor, and the five reference points of a water-level or groundwater gauge.

#include "shell/dialogs/SensorDialogModel.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

class TSensorStatusSheet : public QWidget {
    Q_OBJECT
public:
    TSensorStatusSheet(TSensorDialogModel& model, QWidget* parent);
    void ApplyLanguage();
    void Load();   // count and rows from the record
    void Store();  // count and rows into the record (status sensors)

private:
    void ShowRows();
    void CellEdited(int row, int column);

    TSensorDialogModel& model;
    bool filling = false;
    QSpinBox* countSpin;
    QTableWidget* grid;
};

class TSensorGaugeSheet : public QWidget {
    Q_OBJECT
public:
    TSensorGaugeSheet(TSensorDialogModel& model, QWidget* parent);
    void ApplyLanguage();
    void Load();
    // Copies the shown point and the active flag into the record (before the check and on saving).
    void KeepShownPoint();

private:
    void ShowPoint(int number);
    void UpdateEnabled();

    TSensorDialogModel& model;
    int shown = 1;
    bool filling = false;
    QCheckBox* activeCheck;
    QSpinBox* numberSpin;
    QDateEdit* datePicker;
    QLabel* inactiveLabel;
    QLineEdit* valueEdit;
    QComboBox* calcCombo;
    QLineEdit* noteEdit;
};
