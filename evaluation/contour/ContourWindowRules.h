#pragma once

// What the contour window computes apart from its widgets: the order its value kinds are stepped
// through, the range a map of the sample points starts from, the grid node under the pointer and
// the text height of the printed page.

#include "evaluation/contour/ContourGrid.h"

#include <QPoint>
#include <QSizeF>
#include <optional>
#include <vector>

// The next value kind: the value at the instant (type 0), then mean, weighted mean and total
// (source 0..2) of the day, month and year (types 1..3), and back to the instant.
void StepValueKind(int& valueType, int& sourceType);
// The number of the text that names a value kind.
int ValueKindText(int valueType, int sourceType);

// The square range centred on the points' extent with a tenth of its larger side to spare on every
// side (at least one unit), so that no point lies on the map's edge and the square picture is not
// stretched; none without points.
std::optional<TCoordinateRange> SampleExtent(const std::vector<TSamplePoint>& points);
// Whether any point lies within the range, its edges included.
bool AnyPointInRange(const std::vector<TSamplePoint>& points, const TCoordinateRange& range);

// The inner grid node (column, row; row 1 at the bottom) under a point of the square picture of
// an n x n grid; none on the border nodes and outside.
std::optional<QPoint> PictureNodeAt(const QPoint& at, int pictureSize, int n);

// The text height of the printed page in logical units, from the page size in millimetres, the
// program's print font height and whether a portrait page of a full-size print is shrunk.
int PrintedTextHeight(const QSizeF& pageMillimetres, int printFontHeight, bool fullSizePortrait);
