#pragma once

#include "core/ui/FormTranslation.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;
struct TBackupWindow;

// The backup window settings: whether it is active, its start rules and duration, and the next
// window computed from them. OK stores and recomputes; Cancel leaves everything as it was.
class TBackupWindowForm : public QDialog, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TBackupWindowForm(QWidget* parent = nullptr);

    void ApplyLanguage() override;
    void ShowSettings(const TBackupWindow& settings);
    void ReadSettings(TBackupWindow& settings) const;

private:
    void OkClicked();
    void ShowNextWindow();

    QCheckBox* activeCheck;
    QCheckBox* dailyCheck;
    QTimeEdit* dailyTime;
    QCheckBox* weeklyCheck;
    QComboBox* weekDayCombo;
    QTimeEdit* weeklyTime;
    QCheckBox* monthlyCheck;
    QComboBox* monthDayCombo;
    QTimeEdit* monthlyTime;
    QCheckBox* fixedCheck;
    QDateEdit* fixedDate;
    QTimeEdit* fixedTime;
    QTimeEdit* durationTime;
    QLabel* startLabel;
    QLabel* endLabel;
};

// Makes the Extras menu's backup window entry open the dialog, modally.
void RegisterBackupWindowForm();
