#pragma once

// The target a report page is drawn on in its own logical units (x right, y down): the window's
// page image, a printer page or a PNG picture. The painter target maps the page's window extent
// onto the whole output anisotropically, so all three show the same page; tests record what is
// drawn. Pen widths are logical units; texts keep their shape and are only scaled by the height.

#include <QColor>
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QString>
#include <optional>

class QPainter;

enum class TPageAlign { Left = 0, Centre = 1, Right = 2, Measure = 3 };

// A dotted or dashed line is drawn with width 1, whatever width is asked.
enum class TPageLine { Solid, Dot, Dash };

class TPageTarget {
public:
    virtual ~TPageTarget() = default;
    // The screen shows the grey boxes behind editable texts; paper and pictures do not.
    virtual bool Screen() const = 0;
    virtual void SetPen(int width, TPageLine style = TPageLine::Solid) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    virtual void Polyline(const QPolygon& points) = 0;
    // A frame in the pen, filled white.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void FillBox(const QRect& box, const QColor& color) = 0;
    virtual void Picture(const QRect& box, const QImage& picture) = 0;
    // Clip further drawing to box; none removes the clip.
    virtual void SetClip(const std::optional<QRect>& box) = 0;
    // The text's width in logical units for a font height logical units high.
    virtual int TextWidth(const QString& text, int height, bool bold) = 0;
    // The text with its cell's top left at (x, y), turned by angle degrees counter-clockwise.
    virtual void Text(int x, int y, double angle, int height, bool bold, const QString& text) = 0;
};

// The page's window (origin and extent in logical units) stretched over the viewport.
struct TPageMapping {
    QRect Window;
    QSize Viewport;
    double ScaleX() const { return double(Viewport.width()) / Window.width(); }
    double ScaleY() const { return double(Viewport.height()) / Window.height(); }
};

class TPainterPageTarget : public TPageTarget {
public:
    TPainterPageTarget(QPainter& painter, const TPageMapping& mapping, bool screen);

    bool Screen() const override { return screen; }
    void SetPen(int width, TPageLine style) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(const QPolygon& points) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void FillBox(const QRect& box, const QColor& color) override;
    void Picture(const QRect& box, const QImage& picture) override;
    void SetClip(const std::optional<QRect>& box) override;
    int TextWidth(const QString& text, int height, bool bold) override;
    void Text(int x, int y, double angle, int height, bool bold, const QString& text) override;

private:
    QPainter& painter;
    TPageMapping mapping;
    bool screen;
};

// Fills the output white and sets the mapping on the painter.
void StartPage(QPainter& painter, const TPageMapping& mapping);
// The logical point of a device point.
QPoint PageDeviceToLogical(const TPageMapping& mapping, QPoint device);
