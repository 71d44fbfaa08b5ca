/*
 * Draws correlation diagrams onto a recording canvas and checks the texts, lines and clips that
 * arrive there, together with the coordinate helpers behind them. A fixture builds the value
 * pairs, their statistics and a filled TCorrelDiagram; each drawing test then sets the mapping on
 * the canvas before it draws, because the square factor and the smallest printed text height are
 * derived from that mapping. Expected positions are in logical units, with a plot 6000 units high
 * and its origin at the lower left.
 */
#include "core/base/LangTexts.h"
#include "evaluation/correlation/CorrelationDiagram.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/NumberFormat.h"
#include "tests/graph_draw/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds an hourly grid from day 43900 on with every point valid, keeping Pairs and the list of
// largest differences in step with the values. The loop runs over a, so b must be at least as
// long.
TCorrelValues Pairs(const std::vector<float>& a, const std::vector<float>& b)
{
    TCorrelValues v;
    v.Interval = 1.0 / 24;
    v.WithDifferences = true;
    for (size_t i = 0; i < a.size(); ++i) {
        v.Times.push_back(43900 + i / 24.0);
        v.A.push_back(a[i]);
        v.B.push_back(b[i]);
        v.ValidA.push_back(1);
        v.ValidB.push_back(1);
        ++v.Pairs;
        v.Differences.Offer(v.Times.back(), a[i], b[i]);
    }
    return v;
}

// D points at the Values and Stats of the same object, so a copied fixture would still draw the
// data of the one it was copied from. The axes run from 0 to 10 for the first series and from 0 to
// 20 for the second.
struct TDiagramFixture {
    TCorrelValues Values;
    TPairStatistics Stats;
    TCorrelDiagram D;

    TDiagramFixture(int type, const std::vector<float>& a, const std::vector<float>& b)
        : Values(Pairs(a, b))
    {
        CalcPairStatistics(Values, Stats);
        D.Type = type;
        D.First = {"Pegel", "cm", 0, 10};
        D.Second = {"Regen", "mm", 0, 20};
        D.Values = &Values;
        D.Stats = &Stats;
        D.Span = 1;
        D.Start = 43900;
        D.End = 43901;
        D.ShowDifferences = true;
        D.Header = "Kopf";
    }
};

// Plot points are drawn as characters of the symbol face, so filtering by face separates them from
// titles and labels.
std::vector<TRecordedText> SymbolMarks(const TRecordingCanvas& canvas)
{
    std::vector<TRecordedText> marks;
    for (const TRecordedText& t : canvas.Texts)
        if (t.Face == TFontFace::Symbols)
            marks.push_back(t);
    return marks;
}

TEST(CorrelationDiagram, ScatterPlotMarksTextsAndDifferences)
{
    // Twelve pairs with differences 1..12; the last pair lies outside the plot's x range.
    std::vector<float> a, b;
    // The x values stay within 0 to 9 while b - a is exactly i: for i = 11 the pair is (1, 12)
    // with a difference of 11.
    for (int i = 1; i <= 12; ++i) {
        a.push_back(float(i % 10));
        b.push_back(float(i % 10 + i));
    }
    // Only the position of the last pair moves; 42 - 30 still gives the difference 12.
    a.back() = 30;
    b.back() = 42;
    TDiagramFixture f(ctScatter, a, b);
    TRecordingCanvas canvas;
    SetCorrelationMapping(800, 1000, canvas, false);
    f.D.SquareFactor = SquareFactor(canvas.Mapping());
    DrawCorrelationDiagram(canvas, f.D);

    // Every pair is marked; the clip to the plot hides what lies outside.
    EXPECT_EQ(SymbolMarks(canvas).size(), 12u);
    ASSERT_GE(canvas.Clips.size(), 2u);
    // The last clip is the null rectangle, so the clip to the plot does not stay on the canvas
    // after drawing.
    EXPECT_EQ(canvas.Clips.back(), QRect());
    // The value is not clamped to the axis: 30 on an axis of 0 to 10 lands three plot widths out,
    // which is why the clip is needed.
    EXPECT_EQ(ScatterX(f.D, 30), int(30 * f.D.SquareFactor * 6000 / 10));

    const QStringList texts = canvas.TextList();
    EXPECT_TRUE(texts.contains(LangText(454) + ": Pegel - Regen"));
    EXPECT_TRUE(texts.contains("Kopf"));
    EXPECT_TRUE(texts.contains("12 [12]"));
    ASSERT_EQ(canvas.TextsOf(LangText(458)).size(), 1u);
    EXPECT_EQ(canvas.TextsOf(LangText(458)).front().At.y(), -1000);
    const auto names = canvas.TextsOf("Regen");
    // The name may be drawn in several places, so one text at the expected spot is enough.
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [](const TRecordedText& t) { return t.At == QPoint(0, -1800); }));

    // Ten differences, the largest (12) at the top, the smallest kept (3) at the bottom.
    const auto largest = canvas.TextsOf(FormatFloatPattern(12, "0.000"));
    const auto smallest = canvas.TextsOf(FormatFloatPattern(3, "0.000"));
    ASSERT_EQ(largest.size(), 1u);
    ASSERT_EQ(smallest.size(), 1u);
    // Each entry stands 500 units below the one before: the first at 5500, the tenth at 1000.
    EXPECT_EQ(largest.front().At.y(), 6000 - 500);
    EXPECT_EQ(smallest.front().At.y(), 6000 - 10 * 500);
    EXPECT_TRUE(canvas.TextsOf(FormatFloatPattern(2, "0.000")).empty());
}

TEST(CorrelationDiagram, CorrelogramBarsAndTheEmptyRange)
{
    TDiagramFixture f(ctAutoCorrelogram, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 1, 1, 1, 1, 1, 1, 1});
    // A span of two hours on an hourly grid ends the lags at 2, before half of the eight points
    // would end them at 4.
    f.D.Span = 2.0 / 24;
    TRecordingCanvas canvas;
    SetCorrelationMapping(800, 1000, canvas, false);
    DrawCorrelationDiagram(canvas, f.D);
    std::vector<TRecordedLine> bars;
    for (const TRecordedLine& line : canvas.Lines)
        if (line.Pen.Color == Qt::red)
            bars.push_back(line);
    // Lags 0, 1 and 2 hours; r(0) = 1 reaches y of 1 on the -2..2 range.
    ASSERT_EQ(bars.size(), 3u);
    // On the -2..2 range zero lies at half of 6000, and one unit is 6000 / 4 = 1500, so r = 1 ends
    // at 4500.
    EXPECT_EQ(bars[0].From, QPoint(0, 3000));
    EXPECT_EQ(bars[0].To, QPoint(0, 4500));
    // The last lag equals the span and so reaches the right edge; one unit is allowed for
    // rounding.
    EXPECT_NEAR(bars[2].From.x(), 6000, 1);
    EXPECT_TRUE(canvas.TextsOf(LangText(459) + ": ").empty()); // one series: no pair statistics

    TRecordingCanvas empty;
    SetCorrelationMapping(800, 1000, empty, false);
    // Without values the diagram shows one message at twice the normal text height and leaves out
    // even the header.
    f.D.HasValues = false;
    DrawCorrelationDiagram(empty, f.D);
    ASSERT_EQ(empty.TextsOf(LangText(242)).size(), 1u);
    EXPECT_EQ(empty.TextsOf(LangText(242)).front().Height, 2 * f.D.ScreenTextHeight);
    EXPECT_TRUE(empty.TextsOf("Kopf").empty());
}

TEST(CorrelationDiagram, MappingsSpanAndScaleZones)
{
    TCorrelDiagram d;
    d.First = {"A", "", 10, 10}; // empty range
    // Minimum and maximum are equal here, so the position falls back to 0 instead of dividing by a
    // zero range.
    EXPECT_EQ(ScatterX(d, 50), 0);
    d.First = {"A", "", 0, 1};
    // Far values are capped at 32767, so the conversion to a coordinate cannot overflow.
    EXPECT_EQ(ScatterX(d, 1e9), 32767);
    EXPECT_EQ(ValueY(d, 0), 0);
    d.Span = 0;
    EXPECT_EQ(LagX(d, 1), 0);

    // The span is the days typed plus the time of day: 1.5 days and 0.25 give 1.75. Blanks around
    // the number are ignored, point and comma both work as decimal sign, and an empty field counts
    // as zero, not as a wrong number.
    struct TSpanCase {
        const char* Days;
        double Time;
        TSpanCheck Check;
        double Span;
    } spans[] = {{"10", 0, TSpanCheck::Valid, 10}, {" 1.5 ", 0.25, TSpanCheck::Valid, 1.75},
                 {"1,5", 0, TSpanCheck::Valid, 1.5},  {"", 0, TSpanCheck::Zero, 0},
                 {"0", 0, TSpanCheck::Zero, 0},       {"zehn", 0, TSpanCheck::NotANumber, 0}};
    for (const TSpanCase& c : spans) {
        double span = 0;
        EXPECT_EQ(ReadCorrelationSpan(c.Days, c.Time, span), c.Check) << c.Days;
        if (c.Check == TSpanCheck::Valid) {
            EXPECT_NEAR(span, c.Span, 1e-9) << c.Days;
        }
    }

    d.Type = ctScatter;
    d.SquareFactor = 1;
    // With a text height of 300 the y zones lie left of the axis, so x = 0 is already outside, and
    // 6300 is too high while 6100 still hits. The x zones sit below the plot near its two ends and
    // exist for the scatter plot only.
    struct TZoneCase {
        int Type;
        QPoint At;
        TScaleZone Zone;
    } zones[] = {{ctScatter, {-200, 6100}, TScaleZone::YMax},  {ctScatter, {-200, -100}, TScaleZone::YMin},
                 {ctScatter, {-200, 6300}, TScaleZone::None},  {ctScatter, {0, 6000}, TScaleZone::None},
                 {ctScatter, {300, -500}, TScaleZone::XMin},   {ctScatter, {5500, -500}, TScaleZone::XMax},
                 {ctScatter, {3000, -500}, TScaleZone::None},  {ctAutoCorrelogram, {300, -500}, TScaleZone::None},
                 {ctAutoCorrelogram, {-1, 0}, TScaleZone::YMin}};
    for (const TZoneCase& c : zones) {
        d.Type = c.Type;
        EXPECT_EQ(ScaleZoneAt(d, c.At, 300), c.Zone) << c.At.x() << "," << c.At.y();
    }
    EXPECT_EQ(CorrelationTextHeight(300, 800, 400), int((300 * 0.8 + 300) / 2));
}

} // namespace

TEST(CorrelationDiagram, NoPrintedTextIsSmallerThanSixPoints)
{
    // A4 portrait at 1200 dpi, the diagram on the upper half as printed without full size.
    constexpr int Dpi = 1200;
    // Logical height times the y scale gives pixels, and 72 / Dpi turns them into points: 100
    // pixels at 1200 dpi are 6 points. The scale is taken as an absolute value because its sign
    // only tells the direction of the axis.
    const auto points = [](const TRecordingCanvas& canvas, const TRecordedText& t) {
        return t.Height * std::abs(canvas.Mapping().ScaleY()) * 72.0 / Dpi;
    };
    for (int type : {ctScatter, ctAutoCorrelogram}) {
        TDiagramFixture f(type, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 1, 4, 3, 6, 5, 8, 7});
        f.D.Span = 2.0 / 24;
        TRecordingCanvas canvas(TTargetKind::Printer, QSize(9921, 14031));
        SetCorrelationMapping(0, 0, canvas, true);
        f.D.SquareFactor = type == ctScatter ? SquareFactor(canvas.Mapping()) : 1;
        f.D.PrinterTextHeight = CorrelationPrinterTextHeight(290, 200, 287, false);
        // The point size is converted with the mapping set above, so this must follow
        // SetCorrelationMapping and come before the drawing.
        f.D.MinPrinterTextHeight = PrinterTextHeightOfPoints(canvas.Mapping(), Dpi, MinPrintedTextPoints);
        DrawCorrelationDiagram(canvas, f.D);
        // Starts far above the upper bound checked below, so a canvas without any text fails
        // instead of passing unnoticed.
        double smallest = 100;
        for (const TRecordedText& t : canvas.Texts)
            if (t.Face == TFontFace::Text)
                smallest = std::min(smallest, points(canvas, t));
        EXPECT_GE(smallest, 6.0) << type;
        EXPECT_LT(smallest, 6.1) << type; // the axis labels are raised to it, no further
        // The titles keep their size above it.
        EXPECT_NEAR(points(canvas, canvas.TextsOf("Kopf").front()),
                    1.1 * f.D.PrinterTextHeight * std::abs(canvas.Mapping().ScaleY()) * 72.0 / Dpi, 0.1);
    }
}
