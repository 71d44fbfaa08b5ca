#pragma once

// The configuration window of an export, script or batch job (one design for the three
// kinds): a thin view over TJobConfigModel. Its trigger list accepts jobs dragged from the job
// manager and the job list windows. Modeless; it frees itself when closed.

#include "automation/jobadmin/JobConfigModel.h"
#include "core/ui/FormTranslation.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMimeData;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class TJobScheduler;

class TJobCfgForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    // kind: 2 script, 3 export, 5 batch; editMode: the stored job jobIndex.
    TJobCfgForm(int kind, int jobIndex, bool editMode, TJobScheduler* scheduler, QWidget* parent = nullptr);

    const TJobConfigModel& Model() const { return model; }
    // What a drop of dragged data does; false when it is no job or is refused.
    bool DropTrigger(const QMimeData* data);
    void ApplyLanguage() override;

signals:
    void Saved();  // the job's row or triggers were written

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // Add their rows to the window's grid from row on; the next free row.
    int addWorkspaceRows(QGridLayout& layout, int row);
    int addBatchRows(QGridLayout& layout, int row);
    QWidget* buildRangePart();
    void showModel();
    void fillConfigurations();
    void updateEnabled();
    void openCycleDialog();
    void okClicked();
    void chooseBatchFile();
    bool rangeTimeLeft();
    void rangeDaysLeft();

    TJobConfigModel model;
    TJobScheduler* scheduler;
    bool showing = false;  // while the model is shown, control signals change nothing

    QLineEdit* nameEdit;
    QComboBox* workspaceCombo = nullptr;
    QComboBox* configCombo = nullptr;
    QLineEdit* batchEdit = nullptr;
    QCheckBox* autoStartCheck;
    QRadioButton* timedRadio;
    QPushButton* cycleButton;
    QRadioButton* triggeredRadio;
    QListWidget* triggerList;
    QGroupBox* rangeGroup = nullptr;
    QRadioButton* allSinceRadio = nullptr;
    QRadioButton* lastRangeRadio = nullptr;
    QDateEdit* lastDatePicker = nullptr;
    QTimeEdit* lastTimePicker = nullptr;
    QLineEdit* rangeDayEdit = nullptr;
    QLineEdit* rangeTimeEdit = nullptr;
    QLabel* lastTimeLabel = nullptr;
};
