#pragma once

// A live table of a monitoring run: one row per sample time, the newest at the top, one column
// per sensor (at most 30); each reading writes its one cell.

#include "sonde/ui/MonitoringViewWindow.h"

class QTreeWidget;
class QTreeWidgetItem;

class TOnlineTableForm : public TMonitoringViewWindow {
    Q_OBJECT
public:
    TOnlineTableForm(QWidget* owner, TOnlineMonitoringManager* manager);
    // Appends a value column (none beyond the 30th); the window widens to show every column.
    void AddColumn(const QString& sensor, TVirtualTmpSensorData* series, const TSsParameter& record);
    int ColumnCount() const { return int(columns.size()); }

    void NewValue(const QString& sensor, bool redraw, float value, TDateTime time, std::uint16_t flags) override;

private:
    struct TColumn {
        QString Sensor;
        QString Format;
    };
    std::vector<TColumn> columns;
    TDateTime newestTime = 0;
    QTreeWidget* list;
};
