/*
 * Builds the requested kind of live view and routes the shared keys. Names are upper-cased in the
 * caller's own list before the kind is chosen, so the lookups and the caller use one spelling.
 * Tables and depth diagrams join the manager's views here, while a graph joins them in its own
 * Open.
 */
#include "sonde/ui/MonitoringViews.h"

#include "core/base/Services.h"
#include "graph/ui/GraphForm.h"
#include "sonde/ui/DepthGraphForm.h"
#include "sonde/ui/OnlineGraphView.h"
#include "sonde/ui/OnlineTableForm.h"

#include <QKeyEvent>

namespace {
QWidget* OpenTable(TOnlineMonitoringManager& manager, const QStringList& names, QWidget* owner)
{
    auto* table = new TOnlineTableForm(owner, &manager);
    for (const QString& name : names) {
        TVirtualTmpSensorData* series = manager.SensorData(name);
        const TSsParameter* record = manager.SensorRecord(name);
        // A name without both series and record gets no column; if none has them, the table still
        // opens with its time column.
        if (series && record)
            table->AddColumn(name, series, *record);
    }
    table->show();
    manager.AddView(table);
    return table;
}
} // namespace

QWidget* OpenMonitoringView(TOnlineMonitoringManager& manager, QStringList& names, TMonitoringViewKind kind,
                            const QString& depthSensor, QWidget* owner)
{
    if (names.isEmpty())
        return nullptr;
    for (QString& name : names)
        name = name.toUpper();
    switch (kind) {
    case TMonitoringViewKind::Table:
        return OpenTable(manager, names, owner);
    case TMonitoringViewKind::Graph: {
        TOnlineGraphView* view = TOnlineGraphView::Open(manager, names, owner);
        return view ? view->Form() : nullptr;
    }
    case TMonitoringViewKind::DepthDiagram: {
        auto* diagram = new TDepthGraphForm(owner, manager, names, depthSensor);
        manager.AddView(diagram);
        return diagram;
    }
    }
    return nullptr;
}

bool MonitoringViewKey(const TOnlineMonitoringManager* manager, const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        if (manager && manager->Owner())
            manager->Owner()->SpaceKey();
        // Space counts as handled even without a run or an owner, so the calling window does not
        // pass it to its base class.
        return true;
    default:
        return HandWindowKeyToShell(event->key(), event->modifiers().testFlag(Qt::ShiftModifier));
    }
}
