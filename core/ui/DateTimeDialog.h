#pragma once

#include <QDialog>

class QDateEdit;
class QLineEdit;
class QPushButton;
class QTimeEdit;

// The program-wide date, time and value entry. Callers set the caption, the pickers, the value
// field's text and visibility, show it modally and read the controls after OK. It translates
// nothing itself.
class TDateTimeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TDateTimeDialog(QWidget* parent = nullptr);

    QDateEdit* DatePicker;
    QTimeEdit* TimePicker;
    QLineEdit* ValueEdit;
    QPushButton* OKButton;

    // The value field as a number (after OK it always converts).
    double Value() const;

    // "OK": closes with OK unless a visible value field holds no number; then the value field
    // gets the focus and the dialog stays open.
    void OKButtonClick();
};

// The one instance, created at start-up and kept for the whole run (null before).
extern TDateTimeDialog* DateTimeDialog;
