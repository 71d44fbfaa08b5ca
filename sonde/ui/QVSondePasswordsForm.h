#pragma once

// The sonde's level passwords: entered masked, the changed levels written to the sonde and all
// three read back; the dialog closes only when the sonde took every entry.

#include "sonde/window/SondePasswords.h"
#include "sonde/window/SondeWindowState.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class TQVSondePasswordsForm : public QDialog {
    Q_OBJECT
public:
    TQVSondePasswordsForm(TSondeWindowState& state, QWidget* parent);
    void SetPasswords();

private:
    TSondeWindowState& state;
    QLineEdit* entries[SondePasswordLevels];
    std::array<bool, SondePasswordLevels> changed{};
    QPushButton* setButton;
};
