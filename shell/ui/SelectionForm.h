#pragma once

#include "core/ui/FormTranslation.h"
#include "shell/search/SearchResults.h"

#include <QWidget>
#include <functional>
#include <optional>

class QCheckBox;
class TDataOverviewPage;
class QComboBox;
class QLineEdit;
class QMenu;
class TTreeNode;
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
    // A station or sensor node dragged from the main tree or map: it fits a list of its kind or
    // an empty one, and switches the list to its kind.
    bool AcceptsDrop(const TTreeNode* node) const;
    void AddDroppedNode(const TTreeNode* node);
    // Shows a result's popup instead of running it (tests); empty: the popup runs modally.
    std::function<void(QMenu*)> PopupShown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillWorkspaceList(int workspace);
    void FillRegionList(int sortIndex);
    TSearchCriteria ReadCriteria() const;
    void Search(TResultMode searchMode);
    void ShowResults();
    void SaveList();
    void LoadList();
    void RemoveSelected();
    void ShowResultPopup(QTreeWidget* view, const QPoint& position, const QPoint& globalPosition);
    // The result under a press in the list or tree, none beside the results; a station node of
    // the sensor tree stands for its station.
    std::optional<TSearchResult> ResultOfItem(const QTreeWidgetItem* item) const;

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
