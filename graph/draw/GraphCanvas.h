#pragma once

// The target every graph is drawn on: a screen paint box, an off-screen picture or a printer
// page. Drawing calls take logical coordinates, which the canvas's current mapping turns into
// device pixels; the canvas keeps a pen, a brush, a font colour, a pen position and a clip, as
// a device context does. TPainterCanvas draws with QPainter; tests record the primitives.

#include "graph/draw/ColumnReducer.h"
#include "graph/draw/GraphDrawOptions.h"
#include "graph/draw/LogicalMapping.h"

#include <QColor>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

enum class TTargetKind { Screen, Bitmap, Printer };

enum class TPenStyle { Solid, Dot };

// Overlay lines (grid lines, rulers) must stay visible on any background: the canvas draws them
// in a two-tone dotted form instead of inverting the pixels beneath.
enum class TPenMode { Copy, Overlay };

enum class TFontFace { Text, Symbols };

struct TGraphPen {
    QColor Color = Qt::black;
    int Width = 1; // device pixels
    TPenStyle Style = TPenStyle::Solid;
    TPenMode Mode = TPenMode::Copy;
    bool operator==(const TGraphPen&) const = default;
};

struct TGraphBrush {
    QColor Color = Qt::white;
    bool Solid = true; // false: shapes are not filled
    bool operator==(const TGraphBrush&) const = default;
};

// The rectangle that has both points as corners and its edges through them, whichever way they
// lie (QRect::normalized of a rectangle made from them leaves the two edges of a swapped side out).
QRect RectThrough(QPoint a, QPoint b);

class TGraphCanvas {
public:
    TGraphCanvas(TTargetKind kind, QSize deviceSize, const TGraphDrawOptions& options);
    TGraphCanvas(const TGraphCanvas&) = delete;
    TGraphCanvas& operator=(const TGraphCanvas&) = delete;
    virtual ~TGraphCanvas() = default;

    TTargetKind Kind() const { return kind; }
    bool IsPrinter() const { return kind == TTargetKind::Printer; }
    // Pixels of the target (the printer's page in printer mode).
    QSize DeviceSize() const { return deviceSize; }
    bool Landscape() const { return deviceSize.width() > deviceSize.height(); }
    const TGraphDrawOptions& Options() const { return options; }
    TGraphDrawOptions& Options() { return options; }

    const TLogicalMapping& Mapping() const { return mapping; }
    void SetMapping(const TLogicalMapping& m);

    const TGraphPen& Pen() const { return pen; }
    void SetPen(const TGraphPen& p);
    // The pen most drawings start with: colour, solid, copy mode, the given width.
    void SetSolidPen(const QColor& color, int width = 1);
    const TGraphBrush& Brush() const { return brush; }
    void SetBrush(const TGraphBrush& b);
    QColor FontColor() const { return fontColor; }
    void SetFontColor(const QColor& c) { fontColor = c; }

    // Lines from the pen position, as MoveTo and LineTo of a device context. Consecutive LineTo
    // calls are drawn as one polyline, reduced to a few points per pixel column as they come.
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint PenPosition() const { return position; }
    void Line(int x1, int y1, int x2, int y2);
    void Rectangle(int x1, int y1, int x2, int y2);
    void Polygon(const QPolygon& points);

    // Clip to a rectangle given in logical units (converted with the current mapping), both
    // corners and its edges inside; Reset removes it.
    void SetClipRect(int x1, int y1, int x2, int y2);
    void ResetClip();
    // The clip in force (logical units), none when drawing is not clipped; SetClip puts one back.
    const std::optional<QRect>& Clip() const { return clip; }
    void SetClip(const std::optional<QRect>& logicalRect);

    // Text extent (width, height) in logical units of a font of height logical units.
    QSizeF TextExtent(const QString& text, int height, TFontFace face);
    // Writes the text with its cell's top left at (x, y), in the font colour, running at angle
    // degrees from the logical x axis toward logical -y (counter-clockwise on a y-down device,
    // clockwise on a y-up page).
    void TextOut(int x, int y, double angle, int height, TFontFace face, const QString& text);

    // Draws what is still pending (the open polyline).
    void Flush();

protected:
    // Primitives in logical coordinates, drawn with the current pen, brush and mapping.
    virtual void PaintPolyline(const std::vector<QPoint>& points) = 0;
    // A rectangle by two opposite corners.
    virtual void PaintRectangle(QPoint corner1, QPoint corner2) = 0;
    virtual void PaintPolygon(const QPolygon& points) = 0;
    virtual void ApplyClip(const std::optional<QRect>& logicalRect) = 0;
    virtual QSizeF MeasureText(const QString& text, int height, TFontFace face) = 0;
    virtual void PaintText(int x, int y, double angle, int height, TFontFace face, const QString& text) = 0;

private:
    TTargetKind kind;
    QSize deviceSize;
    TGraphDrawOptions options;
    TLogicalMapping mapping;
    TGraphPen pen;
    TGraphBrush brush;
    QColor fontColor = Qt::black;
    QPoint position;
    std::optional<QRect> clip;
    // The pixel column of a logical x (the mapping's x part, kept ready for every curve point).
    int DeviceColumn(int x) const;

    double columnScale = 1;
    double columnOffset = 0;
    TColumnReducer pending;
    std::vector<QPoint> polyline;
};
