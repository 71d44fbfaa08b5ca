#pragma once

// The information entries over a graph: the hint of an entry's marker and where the marker
// stands on the paint box.

#include "graph/window/GraphInfoService.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <optional>

class TLogicalMapping;
struct TGraphView;

// Time (the date, then the time of day unless it is midnight), the shown value in brackets with
// the sensor's decimals when the entry has one, and the note, one to a line.
QString InfoEntryHint(const TGraphInfoEntry& entry, int decimals);

// The marker's top left on the paint box (client width), none when the entry lies outside the
// shown period. A marker is centred on its value; one without value hangs from the top of the
// plot; one that would reach past the right edge ends there.
std::optional<QPoint> InfoMarkerTopLeft(const TGraphInfoEntry& entry, const TGraphView& view,
                                        const TLogicalMapping& mapping, QSize marker, int clientWidth);
