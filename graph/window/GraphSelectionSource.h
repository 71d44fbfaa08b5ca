#pragma once

// What a graph window shows, as its plug-in scripts get it, for a script run that did not start
// from the window (the script editor runs with the last graph window's selection). Registered by
// the graph windows; until then callers find no window.

#include "core/base/ServiceRegistry.h"
#include "graph/window/PluginMenus.h"

#include <optional>

class QObject;

class IGraphSelectionSource {
public:
    virtual ~IGraphSelectionSource() = default;
    // Nothing when window is not a graph window.
    virtual std::optional<TGraphPluginContext> SelectionOf(const QObject* window) = 0;
};
using GraphSelectionSource = TService<IGraphSelectionSource>;
