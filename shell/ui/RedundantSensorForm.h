#pragma once

// The redundant-sensors window: every monitored sensor of the workspaces in the tree with its
// partner, lock time and last comparison. A sensor's check box switches its comparison on or
// off; the buttons unlock it, show both series in one graph window and open its sensor dialog.
// A disabled button says why in its tool tip.

#include "shell/admin/RedundantSensorList.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TRedundantSensorForm : public QWidget {
public:
    explicit TRedundantSensorForm(QWidget* owner);

    // Fills the list again and clears the selection display.
    void RefreshList();
    void LeitSensorListBoxClick();
    void UnlockButtonClick();
    void GraphButtonClick();
    void ConfigButtonClick();
    void UseRedundantDataCheckBoxClick();

private:
    void FillList();
    void ShowItem(QTreeWidgetItem* row, const TRedundantListItem& item);
    void ItemChanged(QTreeWidgetItem* row, int column);
    void ClearSelectionDisplay(const QString& reason);
    const TRedundantListItem* SelectedItem() const;
    void SelectCaption(const QString& caption);

    std::vector<TRedundantListItem> items;
    QTreeWidget* leitSensorListView;
    QPushButton* unlockButton;
    QPushButton* graphButton;
    QPushButton* configButton;
    QCheckBox* useRedundantDataCheckBox;
    QLabel* diff1Label;
    QLabel* diff2Label;
};

// Every open redundant-sensors window fills its list again (user-interface thread).
void RefreshRedundantSensorForms();

// Lets the Extras menu open the window (one window; an open one is brought to the front).
void RegisterRedundantSensorForm();
