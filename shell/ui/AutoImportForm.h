#pragma once

// The automatic-import settings of one workspace: the watched folder and the text layout of its
// files. Saving rewrites the workspace's section of AutoImport.txt and updates the watched
// folders at once.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TAutoImportForm : public QDialog {
public:
    TAutoImportForm(QWidget* owner, int workspace);

    // Fills the controls from AutoImport.txt (done when the window is made).
    void FormShow();
    // Checks the folder, saves and closes; stays open when a check fails.
    void OKButtonClick();
    void SelectButtonClick();

private:
    int workspace;
    QLabel* workspaceLabel;
    QLineEdit* pathEdit;
    QPushButton* selectButton;
    QComboBox* separatorList;
    QComboBox* dateColumnList;
    QComboBox* timeColumnList;
    QComboBox* valueColumnList;
    QComboBox* dateOrderList;
    QComboBox* yearModeList;
    QCheckBox* moveToDoneBox;
    QCheckBox* overwriteBox;
    QCheckBox* rawTestBox;
    QComboBox* notifyList;
    QPushButton* okButton;
    QPushButton* cancelButton;
};

// Lets the station tree's "Auto Import" open the window (not modal) for a reachable workspace.
void RegisterAutoImportForm();
