#pragma once

// The time dialog: edits a copy of a timed job's schedule. OK with nothing ticked is refused;
// after a change, OK hands the new schedule to its owner (Changed and Schedule), else the
// owner keeps its own. Opened window-modal by the configuration window.

#include "automation/jobadmin/CycleSchedule.h"
#include "core/ui/FormTranslation.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

class TCycleForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    TCycleForm(const TJobSchedule& schedule, QWidget* owner);

    const TJobSchedule& Schedule() const { return schedule; }
    bool Changed() const { return changed; }
    void ApplyLanguage() override;

private:
    void buildControls();
    void loadSchedule();
    void okClicked();
    void timeEditLeft(QLineEdit* edit);
    TCycleView view() const;
    QLineEdit* timeEdit(const char* name);

    TJobSchedule schedule;
    bool changed = false;
    QCheckBox* cyclicCheck;
    QComboBox* cycleCombo;
    QLineEdit* offsetEdit;
    QCheckBox* dailyCheck;
    QLineEdit* dailyTimeEdit;
    QCheckBox* weeklyCheck;
    QComboBox* weeklyCombo;
    QLineEdit* weeklyTimeEdit;
    QCheckBox* monthlyCheck;
    QComboBox* monthlyCombo;
    QLineEdit* monthlyTimeEdit;
    QCheckBox* absoluteCheck;
    QDateEdit* datePicker;
    QLineEdit* absoluteTimeEdit;
};
