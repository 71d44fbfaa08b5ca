#pragma once

// The title lines of a graph above its plot: region, station and sensor with the value type for
// one sensor, or the curves of a multigraph in their colours with the configuration's name.

class TGraphCanvas;
struct TGraphDescription;

// Without a graph only the font and pen colours are set to black.
void PaintGraphHeader(const TGraphDescription* graph, TGraphCanvas& canvas, int y0, int y1, int x0, int x1,
                      int fontHeight);
