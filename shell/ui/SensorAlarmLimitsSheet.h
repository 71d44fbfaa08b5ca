#pragma once

// The alarm-limit sheet of the sensor dialog: on its Configuration page the upper and lower limits
// in two grids (value, text, the level's colour), the Add row and the Delete key; on its
// Notification page who is told when the value exceeds a limit or falls below it, one pair of
// destination columns per side, picked from the address book, and whether a crossing of several
// limits at once sends a message for each. The rules are TAlarmLevelList's.

#include "core/db/WorkspaceRows.h"
#include "shell/dialogs/AlarmLevelList.h"
#include "shell/dialogs/SensorDialogModel.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class TSensorAlarmLimitsSheet : public QWidget {
    Q_OBJECT
public:
    // addressBook gives the dialog's address list, filled when first asked for.
    TSensorAlarmLimitsSheet(TSensorDialogModel& model, std::function<const TObjectItemList&()> addressBook,
                            QWidget* parent);
    // The levels of model.Record.
    void Load();
    // Into model.Record; with active off or no level only LimitCount becomes 0.
    void Store(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildConfigurationPage();
    QWidget* BuildNotificationPage();
    QTableWidget* MakeDestinationEditor(const char* name, bool exceeding, bool upper);
    void Refresh();
    void AddLevel();
    void LevelCellChanged(bool upper, int row, int column);
    void DestinationChanged(QTableWidget* editor, bool exceeding, bool upper, int row);
    void PageShown(int index);
    void Changed(bool summary);

    TSensorDialogModel& model;
    std::function<const TObjectItemList&()> addressBook;
    TAlarmLevelList levels;
    bool refreshing = false;

    QTabWidget* pages;
    QWidget* notificationPage;
    QTableWidget* upperGrid;
    QTableWidget* lowerGrid;
    QLineEdit* valueEdit;
    QLineEdit* textEdit;
    QRadioButton* upperRadio;
    // Upper side's exceeding and falling-below editors, then the lower side's.
    QTableWidget* notifyEditors[4];
    QCheckBox* notifyAllCheck;
};
