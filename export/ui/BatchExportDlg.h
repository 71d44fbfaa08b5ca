#pragma once

// The batch export dialog: one configuration of the workspace (an EXPO.INI section or a stored
// automatic-export configuration), the range (from each sensor's last exported value and to the
// database end, or dates) and the start. A stored configuration runs in the batch export worker
// with a progress window; an EXPO.INI section runs at once as a replicating export.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;

class TBatchExportDlg : public QDialog {
public:
    explicit TBatchExportDlg(QWidget* owner);
    void LoadConfigurations(const QString& workspacePath, int workspace);
    void accept() override;

private:
    void ConfigurationSelected(int index);
    void ShowRange(double startDay, double endDay, bool fromLast, bool toEnd);
    void UpdateDatePickers();
    double Start() const;
    double End() const;

    QString workspacePath;
    int workspace = 0;
    QComboBox* configList;
    QDateEdit* startDate;
    QDateEdit* endDate;
    QCheckBox* fromLastCheck;
    QCheckBox* toEndCheck;
};

// Starts the stored configuration name in the batch export worker with a progress window; false
// (the reason shown) when it cannot start. A run that ends with failures names them.
bool StartBatchExportWindowed(const QString& name, int workspace, double start, double end);

void RegisterBatchExportDlg();
