/*
 * Builds the digits "0" to "9" as vector outlines scaled to a font cell. SymbolGlyphPath derives
 * its centre from SymbolGlyphAdvance, so the marks stay centred if the advance changes. The hollow
 * digits reuse the outlines of filled ones, and SymbolGlyphHollow alone tells them apart.
 */
#include "graph/draw/SymbolGlyphs.h"

#include <QPolygonF>
#include <QTransform>
#include <cmath>

bool HasSymbolGlyph(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

double SymbolGlyphAdvance(double size)
{
    return 0.9 * size;
}

bool SymbolGlyphHollow(QChar c)
{
    return c == QLatin1Char('7') || c == QLatin1Char('8') || c == QLatin1Char('9');
}

QPainterPath SymbolGlyphPath(QChar c, double size)
{
    // The mark sits centred in the cell, 60 % of its height.
    const double a = 0.6 * size;
    // For size 100 the centre is (45, 50) and h is 30, so the square covers 15 .. 75 by 20 .. 80.
    const double cx = SymbolGlyphAdvance(size) / 2;
    const double cy = size / 2;
    const double h = a / 2;
    QPainterPath path;
    switch (c.unicode()) {
    case '0':
    case '7':
        path.addRect(cx - h, cy - h, a, a);
        break;
    case '1':
    case '8':
        path.addEllipse(QPointF(cx, cy), h, h);
        break;
    case '2':
        // The first point is repeated because addPolygon does not close the outline itself.
        path.addPolygon(QPolygonF({{cx, cy - h}, {cx + h, cy + h}, {cx - h, cy + h}, {cx, cy - h}}));
        break;
    case '3':
    case '9':
        path.addPolygon(QPolygonF({{cx, cy - h}, {cx + h, cy}, {cx, cy + h}, {cx - h, cy}, {cx, cy - h}}));
        break;
    case '4':
        path.addPolygon(QPolygonF({{cx - h, cy - h}, {cx + h, cy - h}, {cx, cy + h}, {cx - h, cy - h}}));
        break;
    case '5': {
        // A diagonal cross of two bars.
        const double w = a / 8;
        QPolygonF bar({{-h, -w}, {h, -w}, {h, w}, {-h, w}, {-h, -w}});
        for (double angle : {45.0, -45.0}) {
            QTransform t;
            // The bar is first rotated about its own centre at the origin and then moved to the
            // cell's centre, as QTransform applies the later call first.
            t.translate(cx, cy);
            t.rotate(angle);
            path.addPolygon(t.map(bar));
        }
        // The default odd-even rule would leave a hole where the two bars cross.
        path.setFillRule(Qt::WindingFill);
        break;
    }
    case '6': {
        const double w = a / 8;
        path.addRect(cx - h, cy - w, a, 2 * w);
        path.addRect(cx - w, cy - h, 2 * w, a);
        path.setFillRule(Qt::WindingFill);
        break;
    }
    // Any other character yields an empty path.
    default:
        break;
    }
    return path;
}
