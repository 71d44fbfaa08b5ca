#pragma once

// A stored multigraph configuration drawn as a GIF picture without a window: the first curve's
// graph page (headline, value axis, series, time axis) with the further curves in their colours
// over the same period and value range. Only sensors the workspace lists are read.

#include "automation/web/WebDataPages.h"

#include <QByteArray>
#include <optional>

// Nothing when the configuration does not exist or its first curve cannot be read.
std::optional<QByteArray> RenderMultigraphGif(const TWebMultigraph& graph);
