#pragma once

// The execute dialog of stored script run configurations: the workspace's configurations, a
// start and an end; OK runs the chosen one over that range and leaves the dialog open for the
// next run.

#include "core/base/DateHelpers.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

class TExecuteConfigForm : public QDialog {
public:
    TExecuteConfigForm(int workspace, QWidget* parent = nullptr);

    // The configurations of SCR_CFG (created when missing); false when it cannot be read.
    bool LoadConfigurations();
    TDateTime StartTime() const;
    TDateTime EndTime() const;

private:
    void RunChosen();

    int Workspace;
    QComboBox* ConfigBox;
    QDateEdit* StartDate;
    QTimeEdit* StartClock;
    QDateEdit* EndDate;
    QTimeEdit* EndClock;
    QPushButton* OkButton = nullptr;
    // A run lets the user-interface thread handle its events; OK, here or in another execute
    // dialog, must not start another inside it.
    static inline bool Running = false;
};

// Opens TShellWindow::ScriptConfigExecute with the execute dialog (on: registers, off: removes).
// The dialog blocks no other window, so the script manager can stop the run it started.
void RegisterExecuteConfigWindow(bool on);
