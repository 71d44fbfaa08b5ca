#pragma once

// What scripts draw on: the logical page, the range rectangle and the open target with its
// painter. A picture of its own (saved as an image file when it ends, returned as image bytes
// ("BMP", "GIF", "JPG", "JPEG", "PNG") or kept as a frame of the animation), or a device someone
// else owns (the preview's page, a print job). Coordinates are logical units, mapped
// anisotropically onto the target; with y-up logical y grows upwards.

#include "graph/draw/LogicalMapping.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QPaintDevice;
class QPicture;

// The largest picture BeginGraphic makes, so that a script cannot exhaust memory by its size.
inline constexpr int MaxScriptPictureSide = 16384;
// The writer's format of a picture file: the first three characters of its extension decide
// (GIF, BMP, PNG, JPG); none for any other extension.
const char* PictureFileFormat(const QString& fileName);
// Why a picture of that size is refused; empty when it can be made.
QString PictureSizeProblem(int width, int height);

// A colour of a script: a name (RED, BLUE, GREEN, BLACK, GREY, WHITE; other names black) or a
// number 0x00BBGGRR.
QColor ScriptColorFromName(const QString& name);
QColor ScriptColorFromNumber(long long bgr);

Qt::PenStyle PenStyleByName(const QString& name);
QPainter::CompositionMode PenModeByName(const QString& name);
Qt::BrushStyle BrushStyleByName(const QString& name);
// 0 left, 1 centre, 2 right.
int TextAlignByName(const QString& name);

// The page range of the graph and axis functions: the range rectangle (x1, y1)-(x2, y2) and the
// plot rectangle inside it.
struct TScriptRange {
    int X1 = 100, Y1 = 100, X2 = 900, Y2 = 900;
    QRect Plot{100, 100, 800, 800}; // left, top (the lower edge with y-up), width, height
    // Takes x, y, dx, dy; with the legend included the plot is the middle three quarters.
    void Set(int x, int y, int dx, int dy, bool includeLegend);
};

class TScriptDrawing {
public:
    TScriptDrawing();
    TScriptDrawing(const TScriptDrawing&) = delete;
    TScriptDrawing& operator=(const TScriptDrawing&) = delete;
    ~TScriptDrawing();

    int LogicalWidth = 1000;
    int LogicalHeight = 1000;
    int OriginX = 0;
    int OriginY = 0;
    bool YUp = true;
    // Text height in logical units, 0 for a twentieth of the page height; character width, 0 natural.
    int FontHeight = 0;
    int FontWidth = 0;
    TScriptRange Range;

    // Printed pages keep a border around the logical page.
    bool BorderSpace = true;

    bool HasCanvas() const { return painter != nullptr; }
    // The painter of the open picture; only while HasCanvas().
    QPainter& Painter() { return *painter; }
    const QImage* Picture() const { return picture.get(); }

    // Starts a picture of width × height pixels for dest (a picture type or a file name); ends
    // an open one first (its bytes are lost). Resets pen, brush and font and maps the page.
    // Returns an error text for a size beyond the limit.
    QString BeginPicture(const QString& dest, int width, int height);
    // Ends the open picture: the bytes for a picture type, else saves it by the file name's
    // extension (GIF, BMP, PNG, JPG). error gets "Unknown filetype" or a write failure.
    QByteArray EndPicture(QString& error);
    bool PictureOpen() const { return picture != nullptr; }
    // Starts a frame of the animation, width × height pixels, drawn like a picture; EndPicture
    // adds it to the frames. Returns an error text for a size beyond the limit.
    QString BeginAnimationFrame(int width, int height);
    bool FrameOpen() const { return picture != nullptr && frame; }
    const std::vector<QImage>& AnimationFrames() const { return frames; }
    // Writes the frames as an animated GIF and drops them; nothing without frames. Returns an
    // error text when the file cannot be written (the frames are dropped all the same).
    QString SaveAnimation(const QString& fileName);

    // Draws on a device someone else owns (the preview's page, a print job) until EndDevice;
    // ends an open picture first. On a printer the page gets its border when BorderSpace is set.
    // whenEnded (a print job's end, which writes its file) runs once the painter has ended and
    // returns its error text. False when the device cannot be painted on.
    bool BeginDevice(QPaintDevice& device, bool printer, std::function<QString()> whenEnded = {});
    // Ends the painter on the device (which ends a print job); false when none was open.
    bool EndDevice();
    // The error text of the last device ended (a print job's file not written), then empty.
    QString TakeDeviceError() { return std::exchange(deviceError, {}); }
    bool DeviceOpen() const { return painter != nullptr && picture == nullptr; }
    // Records the drawing for a surface of that size someone else paints (the graph window)
    // until EndRecording; ends an open picture first.
    void BeginRecording(QSize surface);
    // The recorded drawing; none when no recording was open.
    std::shared_ptr<const QPicture> EndRecording();
    // Ends the open picture and hands it over as drawn (for a control that shows it); none when
    // no picture is open.
    std::unique_ptr<QImage> TakePicture();

    // The page of a graph window: room around its plot for the axes and texts.
    void UseGraphWindowPage();

    // The mapping of the logical page onto the open target.
    TLogicalMapping Mapping() const;
    void ApplyMapping();

    // TimeToX/ValueToY of the plot rectangle; 0 and the plot's top when the range is empty.
    int TimeToX(double time, double start, double end) const;
    int ValueToY(double value, double yMin, double yMax) const;

    // Primitives in logical units; each does nothing without a canvas.
    void MoveTo(int x, int y);
    QPoint PenPosition() const { return position; }
    void Line(int x1, int y1, int x2, int y2);
    // A line from the pen position to (x, y).
    void LineTo(int x, int y) { Line(position.x(), position.y(), x, y); }
    void Arrow(int x, int y, int dx, int dy, bool fill);
    void Rectangle(int x, int y, int dx, int dy);
    void Ellipse(int x, int y, int dx, int dy);
    void FillArea(const QRect& logical, const QColor& color);
    void Clip(const std::optional<QRect>& logical);
    // Writes text with its top left (align 0), centre (1) or top right (2) at (x, y), height in
    // logical units, angle in degrees counter-clockwise; returns its width in logical units.
    int Text(int x, int y, int align, const QString& text, int height, int angle);
    int MeasureText(const QString& text, int height);
    // The text height Text uses when none is given.
    int DefaultTextHeight() const { return FontHeight > 0 ? FontHeight : LogicalHeight / 20; }

    // The font whose name, styles and colour the texts use.
    QFont Font;
    QColor FontColor = Qt::black;

private:
    bool BeginOn(QPaintDevice& device, QSize size, bool printer);
    void ResetCanvasState();
    QFont TextFont(int pixelHeight) const;

    std::unique_ptr<QImage> picture;
    std::unique_ptr<QPicture> recording;
    std::unique_ptr<QPainter> painter;
    std::function<QString()> deviceEnded;
    QString deviceError;
    QString outputName;
    QPoint position;
    // The size of the target in pixels and whether it is a printed page.
    QSize deviceSize{1, 1};
    bool printerPage = false;
    bool frame = false;
    std::vector<QImage> frames;
};
