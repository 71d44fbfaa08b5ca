#pragma once

// The designer's property inspector: the properties or the events of the selected control (or of
// the window) as name and value rows. An edited value is applied at once; a double click on an
// event row creates or shows its handler procedure in the script.

#include "script/env/DesignerTools.h"

#include <QWidget>
#include <functional>

class QTabBar;
class QTableWidget;

class TInspectorForm : public QWidget {
    Q_OBJECT
public:
    explicit TInspectorForm(QWidget* designer);

    bool EventsShown() const;
    void ShowRows(const TInspectorRows& rows);
    TInspectorRows Rows() const;
    QTableWidget* Grid() const { return grid; }

    std::function<void()> Refill;                             // the tab changed
    std::function<void(const TInspectorRows& rows)> Apply;    // a value was edited
    std::function<void(const QString& event, const QString& procedure)> OpenHandler; // double click on an event

private:
    QTabBar* tabs;
    QTableWidget* grid;
    bool filling = false;
};
