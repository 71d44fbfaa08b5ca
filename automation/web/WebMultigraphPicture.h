#pragma once

// A stored multigraph configuration drawn as a GIF picture without a window, as the graph window
// shows it: the active curve's graph page (headline, series, time axis) over the period and value
// range asked for, the further curves in their colours on their own stored value ranges and moved
// by their time shifts, and the value axes laid out as the graph window lays them out (one per
// curve, or the active and the right-axis curve's, by the program options). Only sensors the
// workspace lists are read.

#include "automation/web/WebDataPages.h"

#include <QByteArray>
#include <memory>
#include <optional>

// A configuration with the series of its curves opened. Opening reads the workspace's lists and
// belongs in the user-interface thread; drawing needs nothing of that thread.
struct TOpenMultigraph;

// Nothing when the configuration does not exist or its first curve cannot be read.
std::shared_ptr<TOpenMultigraph> OpenMultigraph(const TWebMultigraph& graph);
// Nothing when the picture cannot be made.
std::optional<QByteArray> DrawMultigraphGif(TOpenMultigraph& opened);
