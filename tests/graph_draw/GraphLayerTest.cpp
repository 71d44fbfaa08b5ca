/*
 * Checks the graph drawing layer from the page mapping to the saved GIF. Tests of where lines and
 * texts go draw into a TRecordingCanvas and compare its lists with expected points; tests of pens
 * and painted areas draw through TPainterCanvas into a QImage and count pixels. Number formats and
 * axis ranges run through tables of cases, and GIF tests decode what they wrote. Lines are read
 * only after the canvas is flushed or gone, as it may still hold some back.
 */
#include "core/base/MessageService.h"
#include "graph/draw/AxisRange.h"
#include "core/picture/GifWriter.h"
#include "graph/draw/GraphDescription.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphMarkers.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/PainterCanvas.h"
#include "tests/graph_draw/FixedFormats.h"
#include "tests/graph_draw/GifReading.h"
#include "tests/graph_draw/RecordingCanvas.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// LogicalToDevice changes its point in place, so a local point is converted and the call can stand
// inside an expectation.
QPoint Device(const TGraphCanvas& canvas, int x, int y)
{
    QPoint p(x, y);
    LogicalToDevice(canvas, p);
    return p;
}

TEST(GraphMappingTest, ScreenPageCornersAndRoundTrip)
{
    TRecordingCanvas canvas(TTargetKind::Screen, QSize(600, 400));
    // The page spans 8000 by 10000 logical units, x from -1000 to 7000 and y from -2000 up to
    // 8000, so y runs against the device's. On 600 by 400 pixels logical (0, 0) falls at x = 1000
    // * 600 / 8000 = 75 and y = 8000 * 400 / 10000 = 320.
    SetGraphMapping(600, 400, canvas, false);
    EXPECT_EQ(Device(canvas, -1000, -2000), QPoint(0, 400));
    EXPECT_EQ(Device(canvas, 7000, 8000), QPoint(600, 0));
    EXPECT_EQ(Device(canvas, 0, 0), QPoint(75, 320));
    QPoint corner(75, 0);
    DeviceToLogical(canvas, corner);
    EXPECT_EQ(corner, QPoint(0, 8000));
    EXPECT_EQ(Device(canvas, 6000, 0).x(), 525);
    ResetMapping(600, 400, canvas);
    EXPECT_EQ(Device(canvas, 10, 20), QPoint(10, 20));
}

// Two opposite corners are enough to fix both scale and offset on both axes.
struct TPrinterCase {
    QSize Page;
    bool FullSize;
    float XScale;
    float OffsetX;
    QPoint TopRight;   // device point of logical (7000, 8000)
    QPoint BottomLeft; // device point of logical (-1000, -2000)
};

TEST(GraphMappingTest, PrinterPageHalvesScalesAndCentres)
{
    const TPrinterCase cases[] = {
        {QSize(4000, 6000), false, 1.0f, 0, QPoint(4000, 0), QPoint(0, 3000)}, // portrait: upper half
        {QSize(4000, 6000), true, 1.0f, 0, QPoint(4000, 0), QPoint(0, 6000)},  // full size
        {QSize(6000, 4000), false, 1.0f, 0, QPoint(6000, 0), QPoint(0, 4000)}, // landscape
        // 80 % wide, 10 % from the left edge, as the print command sets it.
        {QSize(6000, 4000), false, 0.8f, 0.1f, QPoint(5400, 0), QPoint(600, 4000)},
    };
    for (const auto& c : cases) {
        TGraphDrawOptions options;
        options.FullSize = c.FullSize;
        options.XScale = c.XScale;
        options.PrintOffsetX = c.OffsetX;
        TRecordingCanvas printer(TTargetKind::Printer, c.Page, options);
        // The 100 by 100 passed here has no part in the expected points, which follow from the
        // printer canvas's own page size and options. With XScale 0.8 and offset 0.1 on 6000 dots
        // the graph starts at 600 and ends at 600 + 4800 = 5400.
        SetGraphMapping(100, 100, printer, true);
        EXPECT_EQ(Device(printer, 7000, 8000), c.TopRight) << c.Page.width() << " " << c.XScale;
        EXPECT_EQ(Device(printer, -1000, -2000), c.BottomLeft) << c.Page.width() << " " << c.XScale;
    }
}

TEST(GraphMappingTest, ZeroPrintScaleFallsBackToOneAndIsLogged)
{
    QStringList log;
    const auto previous = SetProgramLogSink([&log](const QString& line) { log << line; });
    TGraphDrawOptions options;
    options.YScale = 0;
    TRecordingCanvas printer(TTargetKind::Printer, QSize(6000, 4000), options);
    SetGraphMapping(100, 100, printer, true);
    // The sink holds a reference to the local list, so the previous one goes back before the
    // assertions, where a failed ASSERT would leave the test at once.
    SetProgramLogSink(previous);
    EXPECT_EQ(Device(printer, 7000, 8000), QPoint(6000, 0));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QLatin1String("YScale")));
}

TEST(GraphMappingTest, MultigraphAxisRoom)
{
    // The room is a width in logical units and a left margin. With both flags set it grows with
    // the number of axes; the first flag off gives five axes the room of one, the second off gives
    // two to six axes the widest room.
    EXPECT_EQ(MultigraphAxisRoom(1, true, true), (TAxisRoom{8000, 1000}));
    EXPECT_EQ(MultigraphAxisRoom(5, false, true), (TAxisRoom{8000, 1000}));
    // Entry n - 2 belongs to n axes, so five axes get 11000 units with a margin of 3000.
    const int widths[] = {8000, 9000, 10000, 11000, 12000};
    const int margins[] = {1000, 2000, 2000, 3000, 3000};
    for (int n = 2; n <= 6; ++n) {
        EXPECT_EQ(MultigraphAxisRoom(n, true, true), (TAxisRoom{widths[n - 2], margins[n - 2]})) << n;
        EXPECT_EQ(MultigraphAxisRoom(n, true, false), (TAxisRoom{12000, 3000})) << n;
    }
    TRecordingCanvas canvas(TTargetKind::Screen, QSize(1100, 1000));
    SetGraphMappingForAxes(1100, 1000, 5, canvas, false, true, true);
    // 11000 units over 1100 pixels, left margin 3000.
    EXPECT_EQ(Device(canvas, 0, 0).x(), 300);
    QPoint right(1100, 0);
    DeviceToLogical(canvas, right);
    EXPECT_EQ(right.x(), 8000);
}

TEST(GraphTextTest, AlignmentMeasuringAndSuppressedTurnedTexts)
{
    // Four characters at height 100 measure 4 * 100 / 2 = 200, so centring on 1000 starts the text
    // at 900 and ending there starts it at 800. Measuring returns the width without recording a
    // text, and an empty text returns 0 and is not recorded either.
    TRecordingCanvas canvas;
    // The recording font is half as wide per character as it is high.
    EXPECT_EQ(DrawRotatedText(canvas, 1000, 500, 0, 100, QStringLiteral("abcd"), taMeasure), 200);
    EXPECT_TRUE(canvas.Texts.empty());
    EXPECT_EQ(DrawRotatedText(canvas, 1000, 500, 0, 100, QStringLiteral("abcd"), taCentre), 200);
    EXPECT_EQ(DrawRotatedText(canvas, 1000, 500, 0, 100, QStringLiteral("abcd"), taEnd), 200);
    EXPECT_EQ(DrawRotatedText(canvas, 1000, 500, 0, 100, QString(), taStart), 0);
    ASSERT_EQ(canvas.Texts.size(), 2u);
    EXPECT_EQ(canvas.Texts[0].At, QPoint(900, 500));
    EXPECT_EQ(canvas.Texts[1].At, QPoint(800, 500));
    // Symbol texts centre vertically too.
    DrawSymbolText(canvas, 1000, 500, 0, 100, 80, QStringLiteral("0"), taCentre);
    // One character at height 100 is 50 wide, so x moves by 25, and y by half the height, 50. The
    // 80 passed beside it plays no part on this bitmap canvas.
    EXPECT_EQ(canvas.Texts.back().At, QPoint(975, 550));
    EXPECT_EQ(canvas.Texts.back().Face, TFontFace::Symbols);

    TGraphDrawOptions noTurn;
    // The option suppresses the turned text on the screen canvas, which returns 0, and leaves the
    // flat one. The printer still draws its turned title, using the second of the two heights: 5 *
    // 60 / 2 = 150.
    noTurn.NoRotatedFont = true;
    TRecordingCanvas screen(TTargetKind::Screen, QSize(800, 600), noTurn);
    EXPECT_EQ(DrawRotatedText(screen, 0, 0, 270, 100, QStringLiteral("Title"), taStart), 0);
    EXPECT_EQ(DrawRotatedText(screen, 0, 0, 0, 100, QStringLiteral("Flat"), taStart), 200);
    TRecordingCanvas printer(TTargetKind::Printer, QSize(800, 600), noTurn);
    EXPECT_EQ(DrawTextForDevice(printer, 0, 0, 270, 100, 60, QStringLiteral("Title"), taStart), 150);
    EXPECT_EQ(screen.TextList(), QStringList{QStringLiteral("Flat")});
    EXPECT_EQ(printer.Texts.at(0).Height, 60);
}

TEST(GraphMarkersTest, CrossArmsAndTriangle)
{
    TRecordingCanvas canvas;
    DrawCrossMarker(canvas, 100, 200, 30, 50);
    canvas.Flush();
    ASSERT_EQ(canvas.Lines.size(), 4u);
    // The ends fit arms of 7.5 units up and down and 4.5 to the sides: 192.5 goes to 192, 207.5 to
    // 208, 95.5 to 96 and 104.5 to 104. Rounding halves up would give 193 and 105 instead.
    EXPECT_EQ(canvas.Lines[0].To, QPoint(100, 192)); // ends rounded, halves to even
    EXPECT_EQ(canvas.Lines[1].To, QPoint(100, 208));
    EXPECT_EQ(canvas.Lines[2].To, QPoint(96, 200));
    EXPECT_EQ(canvas.Lines[3].To, QPoint(104, 200));
    DrawTriangleMarker(true, 500, 1000, canvas);
    ASSERT_EQ(canvas.Shapes.size(), 1u);
    // The tip sits on the given point, the base 180 units lower in y and 60 to either side.
    EXPECT_EQ(canvas.Shapes[0].Points, QPolygon({QPoint(500, 1000), QPoint(560, 820), QPoint(440, 820)}));
    EXPECT_EQ(canvas.Shapes[0].Brush, (TGraphBrush{Qt::red, true}));
}

TEST(NumberFormatTest, FixedWidthAndPatterns)
{
    TFixedFormats formats;
    struct TCase {
        int Width, Decimals;
        bool Zeros;
        double Value;
        const char* Expected;
    };
    // Padding goes between sign and digits, so a minus keeps the first column. The width is a
    // minimum, not a limit: 12.345 with width 3 and two decimals still gives all five characters
    // of 12.35.
    const TCase cases[] = {
        {6, 1, true, 3.2, "0003.2"},     {6, 1, true, -3.2, "-003.2"},  {6, 1, false, -3.2, "-  3.2"},
        {8, 2, false, -1.5, "-   1.50"}, {3, 2, true, 12.345, "12.35"}, {4, 0, true, 7, "0007"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixedWidth(c.Width, c.Decimals, c.Zeros, c.Value), QString::fromLatin1(c.Expected));
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(FormatFloatPattern(-0.04, QStringLiteral("0.0")), QStringLiteral("0.0"));
    EXPECT_EQ(FormatFloatPattern(2.5, QStringLiteral("0")), QStringLiteral("3"));
    EXPECT_EQ(FormatFloatPattern(-2.25, QStringLiteral("0.000")), QStringLiteral("-2.250"));
    // Optional decimals show only where they are not trailing zeros.
    EXPECT_EQ(FormatFloatPattern(12.5, QStringLiteral("0.###")), QStringLiteral("12.5"));
    EXPECT_EQ(FormatFloatPattern(12.0, QStringLiteral("0.###")), QStringLiteral("12"));
    EXPECT_EQ(FormatFloatPattern(-0.1234, QStringLiteral("0.0##")), QStringLiteral("-0.123"));
    EXPECT_EQ(FormatFloatPattern(3.0, QStringLiteral("0.0#")), QStringLiteral("3.0"));
}

TEST(AxisRangeTest, RoundsToAxisFriendlyRanges)
{
    struct TCase {
        float Min, Max;
        int Margin;
        float MinSpan, Lower, Upper;
        float ExpectedMin, ExpectedMax;
    };
    // Lower and Upper are hard limits, with 1e30 standing for none. A margin of 10 % widens
    // 12.3..17.8 by 0.55 on both sides before it is rounded outwards to 11..19. An empty range
    // opens up: to 18..22 at 20, or to the wanted span of 2 around 5. Limits win over that span:
    // the last case asks for 500 and gets 0..100.
    const TCase cases[] = {
        {0, 0, 0, 0, -1e30f, 1e30f, -0.5f, 0.5f},
        {12.3f, 17.8f, 0, 0, -1e30f, 1e30f, 12, 18},
        {0.02f, 0.07f, 0, 0, -1e30f, 1e30f, 0, 0.1f},
        {12.3f, 17.8f, 10, 0, -1e30f, 1e30f, 11, 19},
        {5, 5, 0, 2, -1e30f, 1e30f, 4, 6},
        {20, 20, 0, 0, -1e30f, 1e30f, 18, 22},
        {-5, 105, 10, 0, 0, 100, 0, 100},
        {-3, 250, 0, 500, 0, 100, 0, 100},
    };
    for (const auto& c : cases) {
        // RoundAxisRange changes both ends in place, so it gets copies and the case's own values
        // remain for the failure message.
        float min = c.Min;
        float max = c.Max;
        RoundAxisRange(min, max, c.Margin, c.MinSpan, c.Lower, c.Upper);
        EXPECT_FLOAT_EQ(min, c.ExpectedMin) << c.Min << ".." << c.Max;
        EXPECT_FLOAT_EQ(max, c.ExpectedMax) << c.Min << ".." << c.Max;
    }
}

TEST(AxisRangeTest, TickSteps)
{
    // Steps are 1, 2 or 5 times a power of ten, and these spans hold between 6 and 10 of them: 300
    // / 50 = 6, 150 / 20 = 7.5, 100 / 10 = 10.
    const std::pair<float, float> cases[] = {{100, 10},     {150, 20}, {300, 50}, {700, 100}, {1.5f, 0.2f},
                                             {0.3f, 0.05f}, {19, 2},   {45, 5},   {1, 0.1f}};
    for (const auto& [span, step] : cases)
        EXPECT_FLOAT_EQ(CalcAxisTickStep(0, span), step) << span;
    // The ends may come in reverse order: 150 to 0 gives the step of a span of 150.
    EXPECT_FLOAT_EQ(CalcAxisTickStep(150, 0), 20);
    // An empty range is widened to one unit first.
    EXPECT_FLOAT_EQ(CalcAxisTickStep(10, 10), 0.1f);
}

TEST(PainterCanvasTest, PenWidthsLookAlikeOnPaper)
{
    // A page at 576 dots per inch: a pen of one screen pixel is six dots wide there.
    for (const auto& [kind, dots] : {std::pair{TTargetKind::Printer, 6}, std::pair{TTargetKind::Bitmap, 1}}) {
        QImage page(200, 100, QImage::Format_RGB32);
        // 22677 dots per metre times 0.0254 is 576 dots per inch, six times 96. The printer kind
        // widens its pen by that factor, while the bitmap kind draws one dot on the very same
        // page.
        page.setDotsPerMeterX(22677);
        page.setDotsPerMeterY(22677);
        page.fill(Qt::white);
        {
            // Canvas and painter both end with this block, so the page is complete when its pixels
            // are read.
            QPainter painter(&page);
            TPainterCanvas canvas(painter, kind, TGraphDrawOptions());
            canvas.Line(10, 50, 190, 50);
        }
        int dark = 0;
        for (int y = 0; y < 100; ++y)
            dark += qGray(page.pixel(100, y)) < 128;
        EXPECT_EQ(dark, dots);
    }
}

// The dash of a dot graph is 2 units long on a page of 8000: one pixel, painted all the same.
TEST(PainterCanvasTest, ALineShorterThanAPixelIsADot)
{
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions());
        TLogicalMapping mapping;
        mapping.WindowExtent = {8000, 8000};
        mapping.ViewportExtent = {100, 100};
        canvas.SetMapping(mapping);
        // With 100 pixels for 8000 units the line is 2 / 80 = 0.025 pixels long, so both its ends
        // fall on pixel 50.
        canvas.Line(4000, 4000, 4002, 4000);
        canvas.Flush();
    }
    int dark = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_EQ(dark, 1);
}

// Each kind of drawing alone: every pixel it changes lies in the area the canvas reports.
TEST(PainterCanvasTest, PaintedAreaHoldsEveryPaintedPixel)
{
    // Paint reaches beyond the given points: a pen 4 wide has thickness at corners and ends,
    // letters have accents and tails, and turned texts spread in both directions. The rectangle
    // has its corners in reverse order, which must not spoil the area.
    const std::function<void(TGraphCanvas&)> drawings[] = {
        [](TGraphCanvas& c) {
            c.SetSolidPen(Qt::red, 4);
            c.MoveTo(20, 30);
            c.LineTo(120, 170);
            c.LineTo(260, 40);
        },
        [](TGraphCanvas& c) {
            c.SetPen({Qt::black, 1, TPenStyle::Dot, TPenMode::Overlay});
            c.Line(50, 10, 50, 180);
        },
        [](TGraphCanvas& c) {
            c.SetBrush({Qt::blue, true});
            c.Rectangle(200, 150, 150, 100);
        },
        [](TGraphCanvas& c) {
            c.SetBrush({Qt::green, true});
            c.Polygon(QPolygon({{10, 10}, {90, 60}, {30, 120}}));
        },
        [](TGraphCanvas& c) {
            DrawRotatedText(c, 150, 100, 0, 24, QStringLiteral("jgy \u00c4\u00c5 fW"), taCentre);
        },
        [](TGraphCanvas& c) { DrawRotatedText(c, 150, 100, 90, 30, QStringLiteral("Gjq [mg/l]"), taCentre); },
        [](TGraphCanvas& c) { DrawRotatedText(c, 150, 100, 33, 30, QStringLiteral("Wasserstand"), taStart); },
    };
    for (size_t d = 0; d < std::size(drawings); ++d) {
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        QRect area;
        {
            QPainter painter(&image);
            TPainterCanvas canvas(painter, TTargetKind::Bitmap, TGraphDrawOptions());
            canvas.SetMapping(TLogicalMapping::Identity(300, 200));
            // Tracking starts before the drawing, and the area is asked for after Flush, so that
            // lines held back are part of it.
            canvas.TrackPaintedArea();
            drawings[d](canvas);
            canvas.Flush();
            area = canvas.PaintedArea();
        }
        // Grows to the smallest rectangle around the changed pixels. The reported area may be
        // larger but not smaller, and the check for emptiness stops a drawing that painted nothing
        // from passing.
        QRect changed;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    changed |= QRect(x, y, 1, 1);
        EXPECT_FALSE(changed.isEmpty()) << d;
        EXPECT_TRUE(area.contains(changed)) << d << ": " << changed.x() << "," << changed.y() << " "
                                            << changed.width() << "x" << changed.height();
    }
}

TEST(GifWriterTest, WritesADecodableGif)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 640; ++x)
        image.setPixel(x, 100, qRgb(255, 0, 0));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveGraphicAsGifStream(image, buffer);
    buffer.close();
    const TDecodedGif decoded = DecodeGif(buffer.data(), QPoint(5, 100));
    EXPECT_EQ(decoded.Size, QSize(640, 480));
    EXPECT_EQ(decoded.Pixel, qRgb(255, 0, 0));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("graph.gif"));
    SaveGraphicAsGif(image, file);
    EXPECT_EQ(QImage(file).size(), QSize(640, 480));
    EXPECT_THROW(SaveGraphicAsGif(image, dir.filePath(QStringLiteral("missing/graph.gif"))), EGifWriteError);
    EXPECT_THROW(SaveGraphicAsGifStream(QImage(), buffer), EGifWriteError);
}

// Smoothed lines give a picture more than 256 colours: the white background must stay white
// (no dithered dots) and the lines' own colours exact, the smoothing shades taking the nearest.
TEST(GifWriterTest, LinePictureWithManyShadesKeepsItsBackgroundAndLineColours)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 128, 0), 2));
        for (int i = 0; i < 40; ++i)
            painter.drawEllipse(10 + i * 7, 10 + i * 5, 200, 150);
        painter.setPen(QColor(200, 30, 60));
        painter.drawLine(0, 400, 639, 10);
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveGraphicAsGifStream(image, buffer);
    const QImage read = QImage::fromData(buffer.data(), "GIF").convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(read.size(), image.size());
    // Counts pixels that were plain white or the ellipses' full green and came back changed; the
    // smoothing shades may shift. The number of colours guards the test itself: with 256 or fewer,
    // no colour would have to give way.
    int changedPlain = 0;
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb was = image.pixel(x, y);
            colours.insert(was);
            changedPlain += (was == qRgb(255, 255, 255) || was == qRgb(0, 128, 0)) && read.pixel(x, y) != was;
        }
    ASSERT_GT(colours.size(), 256) << "the picture needs more than a palette's colours";
    EXPECT_EQ(changedPlain, 0);
}

// The decoded picture is converted to the format the tests draw in, so it can be compared with the
// original by ==.
QImage ReadBackGif(const QImage& image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SaveGraphicAsGifStream(image, buffer);
    return QImage::fromData(buffer.data(), "GIF").convertToFormat(QImage::Format_RGB32);
}

// A band of rare red shades in an area of frequent blue ones: the red family must keep colours of
// its own, not take the nearest of the most frequent (all blue) colours.
TEST(GifWriterTest, RedBandInNoisyBlueKeepsItsRed)
{
    QImage image(200, 200, QImage::Format_RGB32);
    // The running shade gives the band's 4000 pixels 50 * 80 = 4000 different reds, one pixel
    // each, while the other 36000 share 20 * 20 = 400 blues, 90 pixels each. A palette filled by
    // frequency alone would hold only blue.
    int shade = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x, ++shade) {
            const bool band = y >= 90 && y < 110;
            image.setPixel(x, y,
                           band ? qRgb(200 + shade % 50, (shade / 50) % 80, 10)
                                : qRgb(shade % 20, (shade / 20) % 20, 200));
        }
    const QImage read = ReadBackGif(image);
    ASSERT_EQ(read.size(), image.size());
    // A band pixel is lost when its blue is at least as strong as its red; the drawn ones have 200
    // or more against 10.
    int lostRed = 0;
    for (int y = 90; y < 110; ++y)
        for (int x = 0; x < image.width(); ++x)
            lostRed += qRed(read.pixel(x, y)) <= qBlue(read.pixel(x, y));
    EXPECT_EQ(lostRed, 0);
    EXPECT_GT(qBlue(read.pixel(5, 5)), qRed(read.pixel(5, 5)));
}

TEST(GifWriterTest, PictureOfAtMost256ColoursKeepsThemExactly)
{
    QImage image(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Red alone runs from 0 to 255, so there are exactly 256 colours of 16 pixels each, as
            // many as a GIF palette can hold.
            const int colour = (y * image.width() + x) % 256;
            image.setPixel(x, y, qRgb(colour, 255 - colour, (colour * 7) % 256));
        }
    EXPECT_EQ(ReadBackGif(image), image);
}

} // namespace
