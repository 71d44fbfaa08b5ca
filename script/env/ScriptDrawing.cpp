/*
 * Turns script drawing calls in logical units into QPainter output on one open target at a time: a
 * picture in memory, a device owned by the caller, or a recording. Opening a target first ends the
 * one before, then creates the painter, resets pen, brush and font and sets the transform from the
 * page fields. The primitives draw through that painter, while text is placed in device pixels
 * with the same mapping. Ending a target destroys the painter before its surface is encoded,
 * stored or handed over.
 */
#include "script/env/ScriptDrawing.h"

#include "core/picture/GifWriter.h"
#include "platform/files/FileReplace.h"
#include "script/env/PngEncoder.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPicture>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The name is trimmed and uppercased before the comparison, so table keys must be in upper case to
// be found. Empty and unknown names give the fallback.
template <typename T, size_t N>
T ByName(const QString& name, const std::pair<const char*, T> (&table)[N], T fallback)
{
    const QString upper = name.trimmed().toUpper();
    for (const auto& [key, value] : table) {
        if (upper == QLatin1String(key)) {
            return value;
        }
    }
    return fallback;
}

// Hundredths of a second each frame of an animation is shown.
constexpr int AnimationFrameDelay = 10;

int ClampToShort(double v)
{
    // Clamping comes before rounding, so 40000 becomes 32767. NaN would pass through the clamp;
    // TimeToX filters it out beforehand.
    return int(std::lround(std::clamp(v, -32768.0, 32767.0)));
}

// The picture types whose bytes EndGraphic returns, with the writer's format name.
const char* PictureTypeFormat(const QString& name)
{
    const QString upper = name.toUpper();
    if (upper == QLatin1String("BMP")) {
        return "BMP";
    }
    if (upper == QLatin1String("GIF")) {
        return "GIF";
    }
    if (upper == QLatin1String("JPG") || upper == QLatin1String("JPEG")) {
        return "JPEG";
    }
    if (upper == QLatin1String("PNG")) {
        return "PNG";
    }
    return nullptr;
}

// The pixels of the last picture a thread ended, for its next picture of that size: touching a
// picture's memory for the first time costs more than drawing a curve on it. Large pictures are
// not kept.
constexpr qint64 MaxSparePixels = 4096 * 4096;
thread_local QImage SparePicture;

// A white picture of width × height pixels, on the spare pixels when they fit.
std::unique_ptr<QImage> NewPicture(int width, int height)
{
    // The exchange empties the spare as it is taken, so its pixels belong to one picture at a
    // time.
    auto image = SparePicture.size() == QSize(width, height)
                     ? std::make_unique<QImage>(std::exchange(SparePicture, QImage()))
                     : std::make_unique<QImage>(width, height, QImage::Format_RGB32);
    // Spare pixels still hold the previous drawing, and new ones are uninitialised.
    image->fill(Qt::white);
    return image;
}

void KeepAsSpare(QImage image)
{
    // Pixels shared with another QImage are not kept, because the next fill would have to copy
    // them first. The limit is on the area, not the sides: 16384 x 1024 is still kept.
    if (image.isDetached() && qint64(image.width()) * image.height() <= MaxSparePixels) {
        SparePicture = std::move(image);
    }
}

void Write(const QImage& image, const char* format, QIODevice& device)
{
    if (qstrcmp(format, "GIF") == 0) {
        SaveGraphicAsGifStream(image, device);
        return;
    }
    // These two writers report failure by their result, which is turned into an exception so that
    // EndPicture handles failures in one place.
    const bool written = qstrcmp(format, "PNG") == 0 ? WriteFastPng(image, device) : image.save(&device, format);
    if (!written) {
        throw EGifWriteError(QStringLiteral("The picture could not be written"));
    }
}

// The device point where a text goes. A centred text's point moves in logical units half its
// width back along its direction and half its height along the logical y: with y up that centres
// it on the point, with y down it hangs below the point, which the year table's rows rely on.
// A width and height of 0 leave the point as it is.
QPointF TextCorner(const TLogicalMapping& m, int x, int y, int width, int height, int angle)
{
    // At angle 0 a text 100 wide and 20 high moves from (x, y) to (x - 50, y + 10) before the
    // mapping to device space.
    const double a = angle * M_PI / 180;
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    return m.ToDeviceF(x + std::lround(std::cos(a) * -halfWidth + std::sin(a) * halfHeight),
                       y + std::lround(std::sin(a) * halfWidth + std::cos(a) * halfHeight));
}

} // namespace

QColor ScriptColorFromNumber(long long bgr)
{
    // Red is in the lowest byte, the reverse of QRgb: 0xFF0000 is blue. Bits above the low 24 are
    // ignored.
    const auto v = static_cast<unsigned>(bgr);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor ScriptColorFromName(const QString& name)
{
    static const std::pair<const char*, long long> colors[] = {
        {"RED", 0x0000FF}, {"BLUE", 0xFF0000}, {"GREEN", 0x008000},
        {"BLACK", 0},      {"GREY", 0x808080}, {"WHITE", 0xFFFFFF}};
    return ScriptColorFromNumber(ByName(name, colors, 0LL));
}

Qt::PenStyle PenStyleByName(const QString& name)
{
    static const std::pair<const char*, Qt::PenStyle> styles[] = {
        {"SOLID", Qt::SolidLine}, {"DASH", Qt::DashLine}, {"DOT", Qt::DotLine},
        {"DASHDOT", Qt::DashDotLine}, {"CLEAR", Qt::NoPen}};
    return ByName(name, styles, Qt::SolidLine);
}

QPainter::CompositionMode PenModeByName(const QString& name)
{
    // With either XOR mode, drawing the same solid shape twice on a picture brings back the pixels
    // beneath it.
    static const std::pair<const char*, QPainter::CompositionMode> modes[] = {
        {"COPY", QPainter::CompositionMode_SourceOver},
        {"XOR", QPainter::RasterOp_SourceXorDestination},
        {"NOTXOR", QPainter::RasterOp_NotSourceXorDestination}};
    return ByName(name, modes, QPainter::CompositionMode_SourceOver);
}

Qt::BrushStyle BrushStyleByName(const QString& name)
{
    static const std::pair<const char*, Qt::BrushStyle> styles[] = {
        {"SOLID", Qt::SolidPattern},  {"CLEAR", Qt::NoBrush},        {"HORIZONTAL", Qt::HorPattern},
        {"VERTICAL", Qt::VerPattern}, {"DIAGONAL", Qt::BDiagPattern}, {"CROSS", Qt::CrossPattern},
        {"DIAGCROSS", Qt::DiagCrossPattern}};
    return ByName(name, styles, Qt::SolidPattern);
}

int TextAlignByName(const QString& name)
{
    static const std::pair<const char*, int> aligns[] = {{"LEFT", 0}, {"CENTER", 1}, {"RIGHT", 2}};
    return ByName(name, aligns, 0);
}

void TScriptRange::Set(int x, int y, int dx, int dy, bool includeLegend)
{
    // With x = y = 0, dx = dy = 800 and the legend included, the range ends at (800, 800) and the
    // plot starts at (100, 100) with sides of 600.
    X1 = x;
    Y1 = y;
    X2 = x + dx;
    Y2 = y + dy;
    Plot = includeLegend ? QRect(x + int(std::lround(dx / 8.0)), y + int(std::lround(dy / 8.0)),
                                 int(std::lround(dx * 0.75)), int(std::lround(dy * 0.75)))
                         : QRect(x, y, dx, dy);
}

const char* PictureFileFormat(const QString& fileName)
{
    // Only the last extension counts, cut to three characters: "a.gifx" is taken as GIF, while
    // "a.jpeg" becomes JPE and has no format.
    const QString ext = QFileInfo(fileName).suffix().left(3).toUpper();
    return ext == QLatin1String("JPE") ? nullptr : PictureTypeFormat(ext);
}

QString PictureSizeProblem(int width, int height)
{
    if (width > 0 && height > 0 && width <= MaxScriptPictureSide && height <= MaxScriptPictureSide) {
        return {};
    }
    return QStringLiteral("Picture size %1 x %2 is out of range (1..%3)").arg(width).arg(height).arg(MaxScriptPictureSide);
}

TScriptDrawing::TScriptDrawing() = default;
TScriptDrawing::~TScriptDrawing()
{
    // An open device still gets its end callback here, so whatever that callback uses must outlive
    // this object. An open picture is dropped unsaved.
    EndDevice();
}

QString TScriptDrawing::BeginPicture(const QString& dest, int width, int height)
{
    QString ignored;
    // The old target is ended before the size is checked, so a refused size leaves no canvas open.
    // A picture with a file name is still saved here, but its error text is lost.
    EndPicture(ignored);
    EndDevice();
    if (QString problem = PictureSizeProblem(width, height); !problem.isEmpty()) {
        return problem;
    }
    picture = NewPicture(width, height);
    painter = std::make_unique<QPainter>(picture.get());
    outputName = dest;
    deviceSize = {width, height};
    printerPage = false;
    ResetCanvasState();
    ApplyMapping();
    return {};
}

QString TScriptDrawing::BeginAnimationFrame(int width, int height)
{
    QString error = BeginPicture(QString(), width, height);
    // The flag is set only after BeginPicture, whose EndPicture call uses up the flag of a frame
    // still open and adds that frame to the animation.
    frame = error.isEmpty();
    return error;
}

QString TScriptDrawing::SaveAnimation(const QString& fileName)
{
    if (frames.empty()) {
        return {};
    }
    // The frames are moved out before writing, so a failed save cannot leave them to turn up in
    // the next animation.
    const std::vector<QImage> done = std::exchange(frames, {});
    try {
        SaveAnimatedGif(done, AnimationFrameDelay, fileName);
    } catch (const EGifWriteError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

bool TScriptDrawing::BeginDevice(QPaintDevice& device, bool printer, std::function<QString()> whenEnded)
{
    if (!BeginOn(device, {device.width(), device.height()}, printer))
        return false;
    // Stored only after BeginOn, which ends the previous device and would otherwise run this
    // callback at once. When BeginOn fails, the callback is never called.
    deviceEnded = std::move(whenEnded);
    return true;
}

void TScriptDrawing::BeginRecording(QSize surface)
{
    auto target = std::make_unique<QPicture>();
    BeginOn(*target, surface, false);
    // Assigned last because BeginOn calls EndDevice, which frees the current recording. The size
    // is passed separately since an empty QPicture has no surface size of its own.
    recording = std::move(target);
}

bool TScriptDrawing::BeginOn(QPaintDevice& device, QSize size, bool printer)
{
    QString ignored;
    EndPicture(ignored);
    EndDevice();
    painter = std::make_unique<QPainter>(&device);
    if (!painter->isActive()) {
        // An inactive painter must not stay, or HasCanvas would report a canvas that cannot be
        // drawn on.
        painter.reset();
        return false;
    }
    // At least one pixel each way, because the text functions divide by the scale derived from
    // this size.
    deviceSize = {std::max(size.width(), 1), std::max(size.height(), 1)};
    printerPage = printer;
    ResetCanvasState();
    ApplyMapping();
    return true;
}

bool TScriptDrawing::EndDevice()
{
    if (!DeviceOpen()) {
        return false;
    }
    // The painter ends first: it must not outlive the recording it paints on, and the callback
    // relies on the device being finished.
    painter.reset();
    recording.reset();
    if (deviceEnded) {
        // The callback is taken out of the member before it runs, so it runs once even if it leads
        // back here. Its text waits for TakeDeviceError.
        deviceError = std::exchange(deviceEnded, {})();
    }
    return true;
}

std::shared_ptr<const QPicture> TScriptDrawing::EndRecording()
{
    if (!recording) {
        return nullptr;
    }
    // A QPicture is complete only once its painter has ended, so this must come before the
    // handover.
    painter.reset();
    return std::shared_ptr<const QPicture>(std::move(recording));
}

QByteArray TScriptDrawing::EndPicture(QString& error)
{
    if (!picture) {
        return {};
    }
    painter.reset();
    const std::unique_ptr<QImage> done = std::move(picture);
    const QString name = std::exchange(outputName, QString());
    if (std::exchange(frame, false)) {
        // The frame shares its pixels with the stored copy, so it is not offered as the spare.
        frames.push_back(*done);
        return {};
    }
    QByteArray bytes;
    try {
        // The whole name is tried as a type first: "PNG" returns bytes, while "chart.png" matches
        // no type and is saved as a file, with empty bytes returned.
        if (const char* type = PictureTypeFormat(name)) {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            Write(*done, type, buffer);
        } else if (const char* format = PictureFileFormat(name)) {
            // The picture is encoded in memory first, so an encoding failure leaves an existing
            // file untouched.
            QByteArray fileBytes;
            QBuffer buffer(&fileBytes);
            buffer.open(QIODevice::WriteOnly);
            Write(*done, format, buffer);
            if (const QString reason = ReplaceFileContents(name, fileBytes); !reason.isEmpty())
                error = QStringLiteral("Cannot write %1: %2").arg(name, reason);
        } else {
            error = QStringLiteral("Unknown filetype");
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        bytes.clear();
    }
    KeepAsSpare(std::move(*done));
    return bytes;
}

std::unique_ptr<QImage> TScriptDrawing::TakePicture()
{
    painter.reset();
    // Name and frame flag belong to the picture handed over and must not carry over to a later
    // one.
    outputName.clear();
    frame = false;
    return std::move(picture);
}

void TScriptDrawing::UseGraphWindowPage()
{
    // The page spans x from -1000 to 7000 and y from -2000 to 8000, leaving 1000 units beside the
    // plot and 2000 above and below. An open painter keeps its old transform until ApplyMapping.
    LogicalWidth = 8000;
    LogicalHeight = 10000;
    OriginX = -1000;
    OriginY = -2000;
    Range.Set(0, 0, 6000, 6000, false);
}

TLogicalMapping TScriptDrawing::Mapping() const
{
    const int w = deviceSize.width();
    const int h = deviceSize.height();
    TLogicalMapping m;
    // A script may set a page side to 0, which would make the scale divide by zero.
    const auto nonZero = [](int v) { return v != 0 ? v : 1; };
    m.WindowOrigin = {OriginX, OriginY};
    m.WindowExtent = {nonZero(LogicalWidth), nonZero(LogicalHeight)};
    if (printerPage && BorderSpace) {
        // A printer cannot reach the paper's edge: the page shrinks into a border around it.
        m.WindowExtent = {nonZero(int(LogicalWidth * 1.15)), nonZero(int(LogicalHeight * 1.04))};
        // For a page of 1000 x 1000 the extent becomes 1150 x 1040 and the origin moves by -75 and
        // -7: 75 units of border left and right, and 7 and 33 at the two ends of y.
        m.WindowOrigin = {OriginX - int(LogicalWidth * 0.075), OriginY - int(LogicalHeight * 0.007)};
    }
    // With y up, the negative height and the origin at the bottom flip the axis: OriginY lands on
    // the lower edge, OriginY + LogicalHeight on the upper one.
    m.ViewportExtent = {w, YUp ? -h : h};
    m.ViewportOrigin = {0, YUp ? h : 0};
    return m;
}

void TScriptDrawing::ApplyMapping()
{
    if (!painter) {
        return;
    }
    const TLogicalMapping m = Mapping();
    const double sx = m.ScaleX();
    const double sy = m.ScaleY();
    // Replaces the whole transform. For 1000 units on 500 pixels with y up and origin 0, sy is
    // -0.5 and the offset 500, so logical y 200 lands on pixel 400.
    painter->setTransform(QTransform(sx, 0, 0, sy, m.ViewportOrigin.x() - m.WindowOrigin.x() * sx,
                                     m.ViewportOrigin.y() - m.WindowOrigin.y() * sy));
}

void TScriptDrawing::ResetCanvasState()
{
    QPen pen(Qt::black);
    // A cosmetic pen keeps its width in pixels; otherwise the page scale would stretch lines,
    // unevenly when the axes differ.
    pen.setCosmetic(true);
    painter->setPen(pen);
    // A canvas starts with a solid white brush: shapes are outlined on white until BrushColor.
    painter->setBrush(QBrush(Qt::white));
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    Font = QFont(QStringLiteral("Arial"));
    FontColor = Qt::black;
    position = {};
}

int TScriptDrawing::TimeToX(double time, double start, double end) const
{
    if (end == start) {
        return 0;
    }
    // With the plot from 100 and 800 wide, time 5 between 0 and 10 gives 500. Times outside the
    // range land outside the plot, up to the 16-bit limits.
    const double x = (time - start) * (Range.Plot.width()) / (end - start) + Range.Plot.left();
    return std::isfinite(x) ? ClampToShort(x) : 0;
}

int TScriptDrawing::ValueToY(double value, double yMin, double yMax) const
{
    const int top = Range.Plot.top();
    const int height = Range.Plot.height();
    if (yMax == yMin) {
        return top;
    }
    const double offset = (value - yMin) * height / (yMax - yMin);
    // With top 100 and height 800, the value 25 between 0 and 100 gives 300 with y up and 700 with
    // y down.
    const double y = YUp ? top + offset : top + height - offset;
    return std::isfinite(y) ? int(std::lround(y)) : top;
}

void TScriptDrawing::MoveTo(int x, int y)
{
    position = {x, y};
}

void TScriptDrawing::Line(int x1, int y1, int x2, int y2)
{
    if (!painter) {
        return;
    }
    painter->drawLine(QPoint(x1, y1), QPoint(x2, y2));
    // Without a canvas the pen position stays where it was, unlike in MoveTo.
    position = {x2, y2};
}

void TScriptDrawing::Arrow(int x, int y, int dx, int dy, bool fill)
{
    if (!painter) {
        return;
    }
    constexpr double headAngle = 2.6703537555; // 153 degrees
    const double angle = dx != 0 ? std::atan(double(dy) / dx) : (dy <= 0 ? M_PI / 2 : -M_PI / 2);
    // atan covers only the right half plane, so the negative length turns the head round for
    // arrows that point left or straight up or down.
    const double half = std::sqrt(double(dx) * dx + double(dy) * dy) / 2 * (dx > 0 ? 1 : -1);
    const QPoint tip(x + dx, y + dy);
    auto headPoint = [&](double a) {
        return QPoint(tip.x() + int(std::lround(std::cos(a) * half)), tip.y() + int(std::lround(std::sin(a) * half)));
    };
    // Each side of the head is half the arrow's length, swept back 27 degrees from the shaft: from
    // (0, 0) with dx 100 and dy 0 the points are (55, 23) and (55, -23).
    const QPoint p1 = headPoint(angle + headAngle);
    const QPoint p2 = headPoint(angle - headAngle);
    painter->drawLine(QPoint(x, y), tip);
    if (fill) {
        // The brush keeps the pen colour afterwards, as the script sees it.
        painter->setBrush(QBrush(painter->pen().color()));
        const QPoint head[] = {p1, tip, p2};
        painter->drawPolygon(head, 3);
    } else {
        painter->drawLine(tip, p1);
        painter->drawLine(tip, p2);
    }
    position = tip;
}

void TScriptDrawing::Rectangle(int x, int y, int dx, int dy)
{
    if (painter) {
        painter->drawRect(QRect(x, y, dx, dy));
    }
}

void TScriptDrawing::Ellipse(int x, int y, int dx, int dy)
{
    if (painter) {
        painter->drawEllipse(QRect(x, y, dx, dy));
    }
}

void TScriptDrawing::FillArea(const QRect& logical, const QColor& color)
{
    if (painter) {
        // Fills without an outline and leaves the pen and brush unchanged.
        painter->fillRect(logical, color);
    }
}

void TScriptDrawing::Clip(const std::optional<QRect>& logical)
{
    if (!painter) {
        return;
    }
    // The clip rectangle is read through the painter's current transform, so page fields changed
    // since the last mapping must be applied first.
    ApplyMapping();
    if (logical) {
        painter->setClipRect(*logical);
    } else {
        painter->setClipping(false);
    }
}

QFont TScriptDrawing::TextFont(int pixelHeight) const
{
    QFont font = Font;
    font.setPixelSize(std::max(1, pixelHeight));
    if (FontWidth > 0) {
        const double natural = QFontMetricsF(font).averageCharWidth();
        const double wanted = FontWidth * std::abs(Mapping().ScaleX());
        if (natural > 0) {
            // Stretch is a percentage of the natural width: a FontWidth of 20 at scale 0.5 wants
            // 10 pixels, and a natural average of 8 gives 125. Qt accepts 1 to 4000.
            font.setStretch(std::clamp(int(std::lround(100 * wanted / natural)), 1, 4000));
        }
    }
    return font;
}

int TScriptDrawing::MeasureText(const QString& text, int height)
{
    const TLogicalMapping m = Mapping();
    // Needs no canvas, only the last target's size. The font is rounded to whole pixels just as in
    // Text, so both give the same width for the same height.
    const QFont font = TextFont(int(std::lround(height * std::abs(m.ScaleY()))));
    return int(std::lround(QFontMetricsF(font).horizontalAdvance(text) / std::abs(m.ScaleX())));
}

int TScriptDrawing::Text(int x, int y, int align, const QString& text, int height, int angle)
{
    if (!painter || text.isEmpty()) {
        return 0;
    }
    const TLogicalMapping m = Mapping();
    const QFont font = TextFont(int(std::lround(height * std::abs(m.ScaleY()))));
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const int logicalWidth = int(std::lround(width / std::abs(m.ScaleX())));
    // Alignment 3 draws nothing and only returns the width.
    if (align != 3) {
        // Texts are written upright in device space, whichever way the logical y runs, with their
        // top left at the point.
        painter->save();
        painter->resetTransform();
        painter->translate(TextCorner(m, x, y, align == 1 ? logicalWidth : 0, align == 1 ? height : 0, angle));
        // Qt turns clockwise for positive angles in device space, hence the minus sign.
        painter->rotate(-angle);
        if (align == 2) {
            // Shifting after the rotation moves the text back along its own direction, so its
            // right end meets the point at any angle.
            painter->translate(-width, 0);
        }
        painter->setFont(font);
        painter->setPen(FontColor);
        painter->setBackgroundMode(Qt::TransparentMode);
        // drawText takes the baseline, so the ascent is added to put the top of the text at the
        // point.
        painter->drawText(QPointF(0, metrics.ascent()), text);
        painter->restore();
    }
    return logicalWidth;
}
