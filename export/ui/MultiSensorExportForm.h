#pragma once

// The multi-column export window: a station of the workspace, its sensors checked and put in
// order, and a time range, exported side by side into a workbook that then opens in the
// desktop's spreadsheet program, or into a text file in the printable or spreadsheet layout.

#include <QWidget>
#include <functional>

class QComboBox;
class QDateEdit;
class QListWidget;
class QTimeEdit;
class TTreeNode;

class TMultiSensorExportForm : public QWidget {
public:
    // Lists the stations of the workspace and selects station (or the first one).
    TMultiSensorExportForm(QWidget* owner, int workspace, const QString& station);

    // Asks for the file name of a workbook (true) or a text file; empty cancels. Replaceable for
    // tests.
    std::function<QString(bool workbook)> AskFileName;

    void SelectStation(const QString& number);
    // The checked sensors' numbers in list order.
    QStringList CheckedSensors() const;
    void MoveSelectedSensor(int step);
    void ExportExcelClick();
    void ExportFileClick();
    // A station node of this window's workspace dropped on it becomes the station; false for any
    // other node.
    bool AcceptsDrop(const TTreeNode* node) const;
    bool TakeDroppedNode(const TTreeNode* node);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillStations();
    void LoadSensors();
    // The tree node being dragged from the main window, if any.
    static const TTreeNode* DraggedNode(const QDropEvent* event);
    double Start() const;
    double End() const;

    int workspace;
    QComboBox* stationList;
    QComboBox* formatList;
    QListWidget* sensorList;
    QDateEdit* startDate;
    QTimeEdit* startTime;
    QDateEdit* endDate;
    QTimeEdit* endTime;
};

void RegisterMultiSensorExportForm();
