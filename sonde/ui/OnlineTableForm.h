#pragma once

// A live table of a monitoring run: one row per sample time, the newest at the top, one column
// per sensor (at most 30); each reading writes its one cell.

#include "sonde/ui/MonitoringViewWindow.h"

#include <QAbstractTableModel>
#include <deque>

class QTableView;

// The rows of a live table, newest first, as texts: a new sample time opens its row at the top
// in constant time however long the run, and a view asks only for the cells it shows. Column 0
// is the time.
class TOnlineTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    TOnlineTableModel(const QString& timeCaption, QObject* parent);
    // A right-aligned column with this caption after the others.
    void AddColumn(const QString& caption);
    // A new top row showing timeText, its other cells empty.
    void AddRow(const QString& timeText);
    // The text of a cell of the top row; nothing without a row.
    void SetTopCell(int column, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList captions;
    // Oldest first, so a new row is appended; a row holds the columns there were when it opened
    // or when one of its cells was last set.
    std::deque<QStringList> rows;
};

class TOnlineTableForm : public TMonitoringViewWindow {
    Q_OBJECT
public:
    TOnlineTableForm(QWidget* owner, TOnlineMonitoringManager* manager);
    // Appends a value column (none beyond the 30th); the window widens to show every column.
    void AddColumn(const QString& sensor, TVirtualTmpSensorData* series, const TSsParameter& record);
    int ColumnCount() const { return int(columns.size()); }

    void NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t flags) override;

protected:
    // The keys every view shares reach the run while the list has the focus, as the list would
    // take Space for itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TColumn {
        QString Sensor;
        QString Format;
    };
    std::vector<TColumn> columns;
    TDateTime newestTime = 0;
    TOnlineTableModel* model;
    QTableView* list;
};
