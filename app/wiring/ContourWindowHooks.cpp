/*
 * Gives the contour window two callbacks instead of values, so each call sees the drag and the map
 * as they are at that moment.
 */
#include "app/wiring/ContourWindowHooks.h"

#include "core/base/ServiceRegistry.h"
#include "evaluation/ui/KonturForm.h"
#include "shell/admin/MainWindowState.h"
#include "shell/ui/MapView.h"
#include "shell/ui/StationTreePanel.h"

#include <QMimeData>

void RegisterContourWindowWithMainWindow()
{
    TContourWindowHooks hooks;
    hooks.DraggedNode = [](const QMimeData* data) -> const TTreeNode* {
        // DragTreeNode counts only while the dragged data carry the tree's own format; other data
        // give null.
        return data && data->hasFormat(QLatin1String(TreeNodeMimeType)) ? DragTreeNode : nullptr;
    };
    hooks.MapExtent = []() -> std::optional<TMapExtent> {
        auto* view = dynamic_cast<TMapView*>(TService<IMainMapView>::Get());
        if (!view || view->Layers().Layers.empty())
            return std::nullopt;
        return view->Layers().Extent;
    };
    RegisterContourWindow(hooks);
}
