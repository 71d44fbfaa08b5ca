#pragma once

// The online view of a graph window: a sliding span of live monitoring readings that ends at the
// newest reading, its popup states, and the overlay statistics drawn over it (per curve a bar
// from the minimum to the maximum with ticks at both and at the mean, and a box of one standard
// deviation around the mean).

#include "core/series/SensorDataUnit.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/window/GraphMenus.h"
#include "graph/window/GraphPeriods.h"
#include "graph/window/GraphView.h"

#include <QColor>
#include <array>

class QWidget;

// The monitoring run an online window shows: it hears the window's Space key and its closing.
class IOnlineGraphHost {
public:
    virtual ~IOnlineGraphHost() = default;
    virtual void SpaceKey() = 0;
    virtual void ViewClosed(QWidget* view) = 0;
};

// The spans an online window offers, in minutes, with the items that choose them.
inline constexpr std::array<int, 9> OnlineMinuteChoices = {1, 5, 10, 30, 60, 180, 360, 720, 1440};
QString OnlineMinutesItemName(int minutes); // "OM60"

struct TOnlinePopupInput {
    bool OverlayStatistics = false;
    bool XRaster = false;
    bool YRaster = false;
    int Minutes = 1;
};
TMenuStates OnlinePopupStates(const TOnlinePopupInput& in);

// The last minutes up to end.
TTimeRange OnlineRange(double end, int minutes);

struct TOverlayStatistics {
    double Mean = 0;
    double StdDev = 0;
    double Min = 0;
    double Max = 0;
    double MinTime = 0; // 0: no value in the range, nothing is drawn
    double MaxTime = 0;
};

// Mean and extremes of the values in (start, end] that count for statistics; the standard
// deviation (n - 1) around that mean from one second before start to end, 0 below two values.
TOverlayStatistics OverlayStatistics(TSensorData& data, double start, double end);

// Draws the statistics of the k-th painted curve (1-based) in the plot of view; the caller clips
// to the plot.
void PaintOverlayStatistics(TGraphCanvas& canvas, const TOverlayStatistics& stats, const TGraphView& view, int k,
                            const QColor& color);
