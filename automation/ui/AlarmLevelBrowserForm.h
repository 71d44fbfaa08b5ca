#pragma once

// The alarm-level browser: the sensors of the loaded workspaces that stand at an alarm level,
// most severe first, filtered by an operator and a level; a click on a row opens the sensor's
// graph. The new-value handling refills the open browser through IAlarmLevelBrowserService.

#include "core/ui/FormTranslation.h"
#include "shell/AlarmLevels.h"

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

class TAlarmLevelBrowserForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    explicit TAlarmLevelBrowserForm(QWidget* owner);

    void RefreshList();
    void SetFilter(const TAlarmLevelFilter& filter);
    // Caption, the "All" choice, the label and the column titles in the program's language.
    void ApplyLanguage() override;

private:
    void FilterChanged();
    void OpenRow(QTreeWidgetItem* item);

    TAlarmLevelFilter filter;
    std::vector<TAlarmLevelRow> rows;
    QComboBox* operatorComboBox;
    QComboBox* levelComboBox;
    QLabel* showLevelLabel;
    QTreeWidget* listView;
};

// Lets the Extras menu open the browser (one browser; an open one is brought to the front) and
// registers the open browser for the new-value handling.
void RegisterAlarmLevelBrowserForm();
