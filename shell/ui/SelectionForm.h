#pragma once

#include "core/ui/FormTranslation.h"
#include "shell/search/SearchResults.h"

#include <QWidget>

class QCheckBox;
class TDataOverviewPage;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The station and sensor search window: criteria, the results as a list, as a tree, from which a
// result drags onto other windows, and as a data overview; the list is saved to and loaded from
// SearchList.txt.
// Each opening makes a new window, which frees itself when closed.
class TSelectionForm : public QWidget, public TTranslatableForm {
    Q_OBJECT
public:
    // The initial choices: the workspace, the region's sort index, station and sensor numbers.
    TSelectionForm(QWidget* parent, int workspace, int regionSortIndex, const QString& station,
                   const QString& sensor);

    void ApplyLanguage() override;
    const QList<TSearchResult>& Results() const { return results; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FillWorkspaceList(int workspace);
    void FillRegionList(int sortIndex);
    TSearchCriteria ReadCriteria() const;
    void Search(TResultMode searchMode);
    void ShowResults();
    void SaveList();
    void LoadList();
    void RemoveSelected();
    // The result under a press in the list or tree, null beside the results.
    const TSearchResult* ResultOfItem(const QTreeWidgetItem* item) const;

    QComboBox* workspaceCombo;
    QComboBox* regionCombo;
    QLineEdit* stationNumberEdit;
    QLineEdit* stationNameEdit;
    QComboBox* stationAppTypeCombo;
    QComboBox* stationDeviceCombo;
    QLineEdit* stationDialNoEdit;
    QLineEdit* stationNoteEdit;
    QLineEdit* sensorNumberEdit;
    QLineEdit* sensorNameEdit;
    QComboBox* sensorAppTypeCombo;
    QComboBox* virtualSensorCombo;
    QLineEdit* sensorNoteEdit;
    QCheckBox* caseSensitiveCheck;
    QPushButton* searchStationButton;
    QPushButton* searchSensorButton;
    QTreeWidget* resultList;
    QTreeWidget* filteredTree;
    TDataOverviewPage* overviewPage;
    QPoint pressPosition;

    TResultMode mode = TResultMode::Station;
    QList<TSearchResult> results;
};

// Makes the Extras menu's search entry open a new search window.
void RegisterSelectionForm();
