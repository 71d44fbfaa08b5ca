#pragma once

// A graph canvas that draws nothing and records the primitives it is given, in logical units,
// for tests that check where lines and texts go. Texts measure half their height per character,
// so layouts do not depend on installed fonts.

#include "graph/draw/GraphCanvas.h"

#include <vector>

struct TRecordedLine {
    QPoint From;
    QPoint To;
    TGraphPen Pen;
};

struct TRecordedText {
    QPoint At;
    double Angle;
    int Height;
    TFontFace Face;
    QString Text;
    QColor Color;
};

struct TRecordedShape {
    QPolygon Points; // a rectangle as its two corners
    TGraphPen Pen;
    TGraphBrush Brush;
    bool Rectangle;
};

class TRecordingCanvas : public TGraphCanvas {
public:
    explicit TRecordingCanvas(TTargetKind kind = TTargetKind::Bitmap, QSize size = QSize(800, 1000),
                              const TGraphDrawOptions& options = {})
        : TGraphCanvas(kind, size, options)
    {
    }
    ~TRecordingCanvas() override { Flush(); }

    std::vector<TRecordedLine> Lines;
    std::vector<TRecordedText> Texts;
    std::vector<TRecordedShape> Shapes;
    std::vector<QRect> Clips; // an empty rectangle for a reset
    int Polylines = 0;

    // The texts equal to text.
    std::vector<TRecordedText> TextsOf(const QString& text) const
    {
        std::vector<TRecordedText> found;
        for (const auto& t : Texts)
            if (t.Text == text)
                found.push_back(t);
        return found;
    }
    QStringList TextList() const
    {
        QStringList list;
        for (const auto& t : Texts)
            list << t.Text;
        return list;
    }

protected:
    void PaintPolyline(const std::vector<QPoint>& points) override
    {
        ++Polylines;
        for (size_t i = 1; i < points.size(); ++i)
            Lines.push_back({points[i - 1], points[i], Pen()});
    }
    void PaintRectangle(QPoint corner1, QPoint corner2) override
    {
        Shapes.push_back({QPolygon({corner1, corner2}), Pen(), Brush(), true});
    }
    void PaintPolygon(const QPolygon& points) override { Shapes.push_back({points, Pen(), Brush(), false}); }
    void ApplyClip(const std::optional<QRect>& rect) override { Clips.push_back(rect.value_or(QRect())); }
    QSizeF MeasureText(const QString& text, int height, TFontFace) override
    {
        return {text.size() * height / 2.0, double(height)};
    }
    void PaintText(int x, int y, double angle, int height, TFontFace face, const QString& text) override
    {
        Texts.push_back({QPoint(x, y), angle, height, face, text, FontColor()});
    }
};
