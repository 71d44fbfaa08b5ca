#pragma once

// The small live graphs beside the online page: one strip per checked parameter, each with its
// series over the last minute up to the latest sample, a value axis fitted to that minute, a
// time axis and the parameter's name. Drawn in logical units 1000 wide and 1000 high.

#include "core/base/DateHelpers.h"
#include "graph/draw/LogicalMapping.h"

#include <QList>
#include <QSize>
#include <QString>

class TGraphCanvas;
class TSensorData;
struct TSsParameter;

struct TMiniGraphCurve {
    TSensorData* Series = nullptr;
    const TSsParameter* Record = nullptr;
    QString Name;
};

constexpr int MiniGraphExtent = 1000;

// The logical page on a target of this size, y upward.
TLogicalMapping MiniGraphMapping(QSize size);
// The value range of a strip: the series' range over the minute, one unit wide when flat, 0..1
// without values, rounded with 10 % room.
void MiniGraphRange(TSensorData& series, TDateTime start, TDateTime end, float& min, float& max);
// Every curve in its strip, over the minute up to stamp.
void DrawMiniGraphs(TGraphCanvas& canvas, const QList<TMiniGraphCurve>& curves, TDateTime stamp);
