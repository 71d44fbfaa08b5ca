#pragma once

// A stored multigraph configuration drawn as a GIF picture without a window, as the graph window
// shows it: the active curve's graph page (headline, value axis, series, time axis) over the period
// and value range asked for, the further curves in their colours on their own stored value ranges
// and moved by their time shifts, the right-axis curve's value axis on the right. Only sensors the
// workspace lists are read.

#include "automation/web/WebDataPages.h"

#include <QByteArray>
#include <optional>

// Nothing when the configuration does not exist or its first curve cannot be read.
std::optional<QByteArray> RenderMultigraphGif(const TWebMultigraph& graph);
