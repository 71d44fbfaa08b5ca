#pragma once

// The Export submenu of the graph window's Extras menu: one item per export format, each handed
// to the registered export service with what the window shows at that moment.

#include "graph/window/GraphExportService.h"

#include <functional>

class QMenu;

// Adds the submenu "ExtrasExportMenuItem" to extras (the plug-in menu of export scripts holds the
// plain name). Whenever extras opens, its items are shown as the interface language, the sensor's
// kind and the number of curves allow, and enabled as the service offers them.
void AddGraphExportMenu(QMenu& extras, std::function<TGraphExportContext()> context);
