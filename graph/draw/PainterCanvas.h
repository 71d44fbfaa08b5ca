#pragma once

// A graph canvas over a QPainter: a picture (QImage, usable in any thread), a widget's paint
// event or a printer page. Texts are written in Liberation Sans (Arial's metrics) or in the
// symbol glyphs.

#include "graph/draw/GraphCanvas.h"

#include <QFont>
#include <QRect>

class QPainter;
class TTextLayoutCache;
struct TTextLayout;

class TPainterCanvas : public TGraphCanvas {
public:
    // The painter must be active on its device for the canvas's lifetime.
    TPainterCanvas(QPainter& painter, TTargetKind kind, const TGraphDrawOptions& options);
    ~TPainterCanvas() override;
    // Plain texts are laid out once in layouts and drawn from there until a painting no longer
    // writes them; the pixels are those of a fresh layout. The cache must outlive the canvas.
    void KeepTextLayoutsIn(TTextLayoutCache& layouts);
    // From now on, the canvas keeps the device rectangle that holds every pixel it paints (with
    // a margin for pen ends and glyphs that reach out of their cell): a picture drawn again over
    // a kept background then needs only that part of the background back.
    void TrackPaintedArea() { tracking = true; }
    // Empty when nothing was painted or the area is not tracked; Flush first.
    QRect PaintedArea() const { return painted; }

protected:
    void PaintPolyline(const std::vector<QPoint>& points) override;
    void PaintRectangle(QPoint corner1, QPoint corner2) override;
    void PaintPolygon(const QPolygon& points) override;
    void ApplyClip(const std::optional<QRect>& logicalRect) override;
    QSizeF MeasureText(const QString& text, int height, TFontFace face) override;
    void PaintText(int x, int y, double angle, int height, TFontFace face, const QString& text) override;

private:
    int TextPixelSize(int height) const;
    double PixelHeight(int height) const;
    // The kept layout of text when it may be drawn from one.
    const TTextLayout* KeptLayout(const QString& text, int height, TFontFace face);
    void ApplyPen(const QColor& color, Qt::PenStyle style, qreal dashOffset = 0);
    void ApplyBrush();
    QPolygon ToDevice(const QPolygon& points) const;
    // Adds device points drawn with the current pen to the painted area.
    void AddPenArea(const QRect& bounds);
    // Adds a text cell of size device pixels at the painter's current transform.
    void AddTextArea(QSizeF size, double pixelHeight);

    QPainter& painter;
    // Device pixels of one screen pixel (96 per inch): pen widths look alike on paper.
    double penScale = 1;
    TTextLayoutCache* layouts = nullptr;
    bool tracking = false;
    QRect painted;
};
