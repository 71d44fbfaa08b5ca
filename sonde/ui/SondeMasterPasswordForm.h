#pragma once

// Changes the sondes' master password: typed twice, masked, and stored only in protected form.
// The password in use is never shown.

#include <QDialog>

class QLineEdit;

class TSondeMasterPasswordForm : public QDialog {
    Q_OBJECT
public:
    explicit TSondeMasterPasswordForm(QWidget* parent);
    // Checks and stores the entries; the dialog closes once they are stored.
    void Store();

private:
    QLineEdit* passwordEdit;
    QLineEdit* repeatEdit;
};
