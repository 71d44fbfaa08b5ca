#pragma once

// Paints the map: the static layers into a cached picture, and over it the symbols, the value
// boxes and labels of the current values and the overlays. Symbols are our own vector set: each
// character of the symbol set is a distinct shape, the station character a filled circle.

#include "shell/map/LiveValues.h"
#include "shell/map/MapSymbols.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <vector>

// A Windows colour value (0x00BBGGRR) as a colour.
QColor WindowsColor(int colour);
int WindowsColorValue(const QColor& colour);

// Draws the layers, bottom layer first, into the painter over the client area. The files of
// image layers that cannot be read are added to skipped; the other layers are drawn.
void PaintLayers(QPainter& painter, const TMapLayers& map, QStringList* skipped);

void PaintSymbol(QPainter& painter, QPointF centre, QChar symbol, const QColor& colour, double size);
void PaintSymbols(QPainter& painter, const TMapLayers& map, const TSymbolPlacement& placement);

// Draws the value boxes and returns their hit areas (a box whose point cannot be placed is left
// out together with its area).
std::vector<TArea> PaintValueBoxes(QPainter& painter, const TMapLayers& map,
                                   const std::vector<TValueBox>& boxes);
void PaintLabels(QPainter& painter, const TMapLayers& map, const std::vector<TLiveLabel>& labels);

// The static layers as a picture of the client's size, drawn again only when the layers, the
// extent or the size changed (Invalidate after a change of the layers themselves).
class TMapLayerCache {
public:
    const QImage& Picture(const TMapLayers& map, QStringList* skipped);
    void Invalidate() { valid = false; }

private:
    QImage picture;
    TMapExtent extent;
    bool valid = false;
};
