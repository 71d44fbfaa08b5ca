#pragma once

// A stored multigraph configuration drawn as a GIF picture without a window: the first curve's
// graph page (headline, value axis, series, time axis) with the further curves in their colours
// over the same period and value range. Only sensors the workspace lists are read.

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
