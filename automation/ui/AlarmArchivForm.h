#pragma once

// The alarm archive window: the archived alarms and messages, filtered by time range, by
// workspace, station and sensor (also by dropping a tree node onto the window) and by alarm
// type; the Delete key removes the selected entries from the archive. Stays on top, modeless.

#include "core/ui/FormTranslation.h"
#include "shell/AlarmArchive.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;
class TTreeNode;

class TAlarmArchivForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    // folder: where OLDALARM lives (the program data folder).
    TAlarmArchivForm(const QString& folder, QWidget* owner);

    void FillList();
    void DeleteSelected();
    // A workspace, region, station or sensor node dropped onto the window.
    void TakeNode(const TTreeNode* node);
    TAlarmArchiveFilter Filter() const;
    void ApplyLanguage() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillWorkspaces();
    void FillTypes();
    void EnableFilters();

    QString folder;
    std::vector<TAlarmArchiveRow> rows;  // as listed, top first
    QTreeWidget* listBox;
    QCheckBox* timeRangeCheckBox;
    QDateEdit* startDatePicker;
    QDateEdit* endDatePicker;
    QCheckBox* stationSensorCheckBox;
    QComboBox* workspaceComboBox;
    QLineEdit* stationEdit;
    QLineEdit* sensorEdit;
    QCheckBox* alarmTypeCheckBox;
    QListWidget* typeCheckListBox;
    QPushButton* refreshButton;
    QList<QWidget*> timeControls, sourceControls;
};

// Lets the communication menu open the window (one window; an open one is brought to the front).
void RegisterAlarmArchivForm();
