/*
 * Draws the diagram in logical units, so that the same code serves screen and printer.
 * DrawCorrelationDiagram paints the axes first, then the marks clipped to the plot, and last the
 * texts above and beside it; a diagram without values stops after the axes with a message. Every
 * position goes through ScatterX, LagX or ValueY, which the axes and the click zones share, so
 * labels, marks and zones agree. The mapping must be set before drawing, and SquareFactor and the
 * printer text heights are worked out from it beforehand and handed over in TCorrelDiagram.
 */
#include "evaluation/correlation/CorrelationDiagram.h"

#include "core/base/LangTexts.h"
#include "core/base/TextHelpers.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"
#include "graph/draw/TimeAxis.h"
#include "graph/draw/ValueAxis.h"

#include <algorithm>
#include <cmath>

namespace {

int LimitedCoordinate(double v)
{
    // Limited while still a double, because converting a double outside the int range is
    // undefined.
    return int(std::clamp(std::trunc(v), -32768.0, 32767.0));
}

bool TwoSeries(const TCorrelDiagram& d)
{
    return d.Type != ctAutoCorrelogram;
}

double YMin(const TCorrelDiagram& d)
{
    return d.Type == ctScatter ? d.Second.Min : d.CorrelMin;
}

double YMax(const TCorrelDiagram& d)
{
    return d.Type == ctScatter ? d.Second.Max : d.CorrelMax;
}

int PlotWidth(const TCorrelDiagram& d)
{
    // Only the scatter plot is made square: a factor of 0.8 gives a width of 4800 units, while a
    // correlogram keeps 6000.
    return d.Type == ctScatter ? int(d.SquareFactor * CorrelPlotSize) : CorrelPlotSize;
}

QString WithoutAmpersand(const QString& text)
{
    QString plain = text;
    return plain.remove(QLatin1Char('&'));
}

// Texts at the diagram's heights: scale 1 is the plain text height.
class TDiagramTexts {
public:
    TDiagramTexts(TGraphCanvas& canvas, const TCorrelDiagram& d)
        : canvas(canvas)
        , d(d)
    {
    }
    // Returns the text's width, which the callers use to place the next column. Only the printer
    // height has a lower limit; the screen height follows the scale alone.
    int Draw(int x, int y, const QString& text, int alignment, double scale = 1.0)
    {
        return DrawTextForDevice(canvas, x, y, 0, int(d.ScreenTextHeight * scale),
                                 std::max(int(d.PrinterTextHeight * scale), d.MinPrinterTextHeight), text,
                                 alignment);
    }
    int Width(const QString& text) { return Draw(0, 0, text, taMeasure); }
    // The smallest text height of the device (none on the screen).
    int Smallest() const { return canvas.IsPrinter() ? d.MinPrinterTextHeight : 0; }
    // fraction of the device's text height, never below the smallest.
    int Height(double fraction) const
    {
        const int device = canvas.IsPrinter() ? d.PrinterTextHeight : d.ScreenTextHeight;
        return std::max(int(fraction * device), Smallest());
    }

private:
    TGraphCanvas& canvas;
    const TCorrelDiagram& d;
};

QString FormatNumber(const TCorrelDiagram& d, double value)
{
    return d.FormatValue ? d.FormatValue(value) : FormatFloatPattern(value, QStringLiteral("0.000"));
}

// Axis labels at 0.66 of the text height (the time axis's at 0.45); the value axis writes its
// unit at 0.85 of its labels' height, which on paper is kept at the smallest size too.
void DrawAxes(TGraphCanvas& canvas, const TCorrelDiagram& d, const TDiagramTexts& texts)
{
    // The division makes up for the smaller unit text: with a smallest height of 100 the labels
    // get 118, and 0.85 of that is still 100.
    const int valueLabels = std::max(texts.Height(0.66), int(std::ceil(texts.Smallest() / 0.85)));
    TValueAxis left;
    left.Min = YMin(d);
    left.Max = YMax(d);
    left.Position = apLeft;
    left.X1 = PlotWidth(d);
    left.FontHeight = valueLabels;
    left.Format = QStringLiteral("0.###");
    left.ValueToCoordinate = [&d](double v) { return ValueY(d, v); };
    if (d.Type == ctScatter) {
        left.Title = d.Second.Name;
        left.Unit = d.Second.Unit;
    }
    PaintValueAxis(nullptr, canvas, left);

    if (d.Type == ctScatter) {
        TValueAxis bottom;
        bottom.Min = d.First.Min;
        bottom.Max = d.First.Max;
        bottom.Position = apBottom;
        bottom.X1 = PlotWidth(d);
        bottom.FontHeight = valueLabels;
        bottom.Format = QStringLiteral("0.#");
        bottom.Title = d.First.Name;
        bottom.Unit = d.First.Unit;
        bottom.ValueToCoordinate = [&d](double v) { return ScatterX(d, v); };
        PaintValueAxis(nullptr, canvas, bottom);
    } else {
        TTimeAxis bottom;
        // The axis shows lags from 0 to the span in days, not dates.
        bottom.Calendar = false;
        bottom.Start = 0;
        bottom.End = d.Span;
        bottom.FontHeight = texts.Height(0.45);
        PaintTimeAxis(canvas, bottom);
    }
}

void DrawMarks(TGraphCanvas& canvas, const TCorrelDiagram& d)
{
    if (!d.Values)
        return;
    const TCorrelValues& v = *d.Values;
    if (d.Type == ctScatter) {
        // A grid point is drawn only when both series are valid there, since an invalid one still
        // holds a number in A or B.
        for (int i = 0; i < v.Count(); ++i)
            if (v.ValidA[size_t(i)] && v.ValidB[size_t(i)])
                DrawSymbolText(canvas, ScatterX(d, v.A[size_t(i)]), ValueY(d, v.B[size_t(i)]), 0,
                               d.ScreenTextHeight / 2, d.PrinterTextHeight / 2, QStringLiteral("0"), taCentre);
        return;
    }
    if (!d.Stats || d.CorrelogramPending)
        return;
    // A finished correlogram is used through the reference without copying it. Otherwise it is
    // computed here on every drawing, and computed must live as long as r.
    const TCorrelogram computed = d.Correlogram ? TCorrelogram()
                                                : CalcCorrelogram(v, *d.Stats, d.Type == ctAutoCorrelogram,
                                                                  d.ValueType, d.Start, d.Span);
    const TCorrelogram& r = d.Correlogram ? *d.Correlogram : computed;
    canvas.SetSolidPen(Qt::red);
    for (size_t k = 0; k < r.Values.size(); ++k) {
        const int x = LagX(d, r.LagTimes[k]);
        // Each bar runs from the zero line to the coefficient; the clip rectangle set by the
        // caller cuts off what exceeds the scale.
        canvas.Line(x, ValueY(d, 0), x, ValueY(d, r.Values[k]));
    }
}

void DrawStatistics(TDiagramTexts& texts, const TCorrelDiagram& d)
{
    // Without statistics the table is still drawn, filled with the defaults of TPairStatistics.
    const TPairStatistics stats = d.Stats ? *d.Stats : TPairStatistics();
    const bool two = TwoSeries(d);
    // The columns are laid out from measured widths, starting at the wider of the two names. With
    // w = 1200 and a variance heading 700 wide, the means are centred at 1700, the variances at
    // 2700, and the third block starts at 3900.
    int w = texts.Draw(0, -1400, d.First.Name, taStart);
    if (two)
        w = std::max(w, texts.Draw(0, -1800, d.Second.Name, taStart));

    texts.Draw(w + 500, -1000, WithoutAmpersand(LangText(11)), taCentre);
    texts.Draw(w + 500, -1400, FormatNumber(d, stats.MeanA), taCentre);
    if (two)
        texts.Draw(w + 500, -1800, FormatNumber(d, stats.MeanB), taCentre);

    const QString varianceHeading = LangText(458);
    const QString threeDecimals = QStringLiteral("0.000");
    const int varianceWidth = texts.Draw(w + 1500, -1000, varianceHeading, taCentre);
    texts.Draw(w + 1500, -1400, FormatFloatPattern(stats.VarianceA, threeDecimals), taCentre);
    if (!two)
        return;
    texts.Draw(w + 1500, -1800, FormatFloatPattern(stats.VarianceB, threeDecimals), taCentre);

    const int x2 = w + 2000 + varianceWidth;
    int widest = texts.Draw(x2, -1000, LangText(459) + ": ", taStart);
    widest = std::max(widest, texts.Draw(x2, -1400, LangText(460) + ": ", taStart));
    widest = std::max(widest, texts.Draw(x2, -1800, LangText(461) + ": ", taStart));
    // The last column is centred on x3, so the width of a sample number and 500 units more keep it
    // clear of the labels to its left.
    const int x3 = x2 + widest + texts.Width(threeDecimals) + 500;
    const int count = d.Values ? d.Values->Count() : 0;
    const int pairs = d.Values ? d.Values->Pairs : 0;
    // The number of grid points, then in brackets how many of them are valid in both series.
    texts.Draw(x3, -1000, QString::number(count) + " [" + QString::number(pairs) + "]", taCentre);
    texts.Draw(x3, -1400, FormatFloatPattern(stats.Covariance, threeDecimals), taCentre);
    texts.Draw(x3, -1800, FormatFloatPattern(stats.Coefficient, threeDecimals), taCentre);
}

QString DifferenceTimeText(double t, int valueType)
{
    switch (valueType) {
    case cvDaily:
        return DisplayDateText(t);
    case cvMonthly:
        // The month is padded to two digits, as in 03/2024.
        return QStringLiteral("%1/%2").arg(MonthPartOf(t), 2, 10, QLatin1Char('0')).arg(YearPartOf(t));
    case cvYearly:
        return QString::number(YearPartOf(t));
    default:
        return DisplayDateText(t) + "  " + TimeOfDayText(t, QStringLiteral("hh:mm:ss"));
    }
}

void DrawDifferences(TDiagramTexts& texts, const TCorrelDiagram& d)
{
    const int x0 = int(d.SquareFactor * CorrelPlotSize) + 300;
    texts.Draw(x0, CorrelPlotSize, WithoutAmpersand(LangText(450)) + ":", taStart);
    const TLargestDifferences& list = d.Values->Differences;
    const int c = list.Count();
    const int numberWidth = texts.Width(QStringLiteral("0000000000"));
    // Ascending list, drawn bottom up: the largest difference stands at the top.
    for (int p = 0; p < c; ++p) {
        const TLargestDifference& e = list.Entry(p);
        // With three entries the smallest stands at 4500 and the largest at 5500, one row below
        // the heading at 6000.
        const int y = CorrelPlotSize - (c - p) * 500;
        const int timeWidth = texts.Draw(x0, y, DifferenceTimeText(e.Time, d.ValueType), taStart);
        // The numbers are aligned at their right end, ten digits' width after the time text.
        texts.Draw(x0 + timeWidth + numberWidth, y, FormatNumber(d, e.Difference), taEnd);
    }
}

QString DiagramTitle(const TCorrelDiagram& d)
{
    switch (d.Type) {
    case ctScatter:
        return LangText(454) + ": " + d.First.Name + " - " + d.Second.Name;
    case ctCrossCorrelogram:
        return LangText(455) + ": " + d.First.Name + " - " + d.Second.Name;
    default:
        return LangText(456) + ": " + d.First.Name;
    }
}

} // namespace

void SetCorrelationMapping(int w, int h, TGraphCanvas& canvas, bool printerMode)
{
    SetLogicalMapping(w, h, canvas, printerMode, CorrelPageWidth, CorrelPageHeight, CorrelLeftMargin,
                      CorrelBottomMargin);
}

TLogicalMapping CorrelationScreenMapping(int w, int h)
{
    // Page size and margins must be the ones SetCorrelationMapping uses, or a click would be
    // turned into a point other than the one drawn there.
    return LogicalMappingFor(w, h, false, QSize(w, h), false, TGraphDrawOptions(), CorrelPageWidth, CorrelPageHeight,
                             CorrelLeftMargin, CorrelBottomMargin);
}

double SquareFactor(const TLogicalMapping& mapping)
{
    if (mapping.ScaleX() == 0)
        return 1;
    // With 0.1 pixels per unit across and 0.05 upward the factor is 0.5: 3000 units across are
    // then as long as 6000 upward. The scales may have opposite signs, hence the absolute value.
    return std::abs(mapping.ScaleY() / mapping.ScaleX());
}

int CorrelationTextHeight(int optionSize, double width, double height)
{
    if (height <= 0)
        return optionSize;
    // At a width of 2.5 times the height q is 1 and the size stays as set; 800 x 400 gives q = 0.8
    // and turns 300 into 270. The average with the option's size halves the effect of the page's
    // shape.
    const double q = 0.4 * width / height;
    return int((optionSize * q + optionSize) / 2);
}

int CorrelationPrinterTextHeight(int printFontHeight, double widthMm, double heightMm, bool fullSizePortrait)
{
    const int h = CorrelationTextHeight(printFontHeight, widthMm, heightMm);
    return fullSizePortrait ? int(h * 0.66) : h;
}

int PrinterTextHeightOfPoints(const TLogicalMapping& mapping, int dotsPerInch, double points)
{
    const double pixelsPerUnit = std::abs(mapping.ScaleY());
    if (pixelsPerUnit <= 0 || dotsPerInch <= 0)
        return 0;
    // A point is 1/72 inch. Six points at 600 dots per inch are 50 pixels, which at 0.5 pixels per
    // unit make 100 units. Rounding up keeps the text from falling below the wanted size.
    return int(std::ceil(points * dotsPerInch / 72.0 / pixelsPerUnit));
}

int ScatterX(const TCorrelDiagram& d, double value)
{
    const double range = d.First.Max - d.First.Min;
    if (range == 0)
        return 0;
    // For a range of 10 to 20 and a factor of 0.5, the value 15 lands at 1500. Values outside the
    // range give coordinates outside the plot, which the clipping handles.
    return LimitedCoordinate((value - d.First.Min) * d.SquareFactor * CorrelPlotSize / range);
}

int LagX(const TCorrelDiagram& d, double lagTime)
{
    if (d.Span == 0)
        return 0;
    return LimitedCoordinate(lagTime * CorrelPlotSize / d.Span);
}

int ValueY(const TCorrelDiagram& d, double value)
{
    const double range = YMax(d) - YMin(d);
    if (range == 0)
        return 0;
    // On the correlogram's default scale of -2 to 2 the zero line lies at 3000 and a coefficient
    // of 1 at 4500.
    return LimitedCoordinate(std::trunc((value - YMin(d)) * CorrelPlotSize / range));
}

void DrawCorrelationDiagram(TGraphCanvas& canvas, const TCorrelDiagram& d)
{
    TDiagramTexts texts(canvas, d);
    canvas.SetSolidPen(Qt::black);
    canvas.SetFontColor(Qt::black);
    DrawAxes(canvas, d, texts);
    if (!d.HasValues) {
        texts.Draw(3000, 3000, LangText(242), taCentre, 2.0);
        return;
    }
    // Marks outside the scales must not run into the axis labels and texts. They are flushed while
    // the clip still holds, and it is lifted before the texts, which lie outside the plot.
    canvas.SetClipRect(0, 0, PlotWidth(d), CorrelPlotSize);
    DrawMarks(canvas, d);
    canvas.Flush();
    canvas.ResetClip();
    canvas.SetSolidPen(Qt::black);

    texts.Draw(3000, 7200, DateTimeText(d.Start) + " - " + DateTimeText(d.End), taCentre);
    DrawStatistics(texts, d);
    texts.Draw(3000, 7600, DiagramTitle(d), taCentre, 1.1);
    if (d.Type == ctScatter && d.ShowDifferences && d.Values)
        DrawDifferences(texts, d);
    texts.Draw(3000, 8000, d.Header, taCentre, 1.1);
}

void DrawCorrelationHeader(TGraphCanvas& canvas, const TCorrelDiagram& d)
{
    canvas.SetPen({Qt::white});
    canvas.SetBrush({Qt::white, true});
    // The band spans the page's width and ends at 7600, where the title is anchored. The header is
    // then drawn with the same position and scale as in DrawCorrelationDiagram, so that it
    // replaces the old one exactly.
    canvas.Rectangle(-1000, 7600, 7000, 8000);
    canvas.SetSolidPen(Qt::black);
    TDiagramTexts texts(canvas, d);
    texts.Draw(3000, 8000, d.Header, taCentre, 1.1);
}

TSpanCheck ReadCorrelationSpan(const QString& daysText, double timeOfDay, double& span)
{
    QString text = daysText.trimmed();
    // An empty box counts as 0 days, so a time of day alone is enough: with 0.25 the span is six
    // hours.
    if (text.isEmpty())
        text = QStringLiteral("0");
    double days = 0;
    if (!TryStrToFloatLocal(LocalizeDecimalSeparator(text), days))
        return TSpanCheck::NotANumber;
    // span is written for Zero as well; only NotANumber leaves the caller's value as it was.
    span = RoundedToMilliseconds(days + timeOfDay);
    return span == 0 ? TSpanCheck::Zero : TSpanCheck::Valid;
}

TScaleZone ScaleZoneAt(const TCorrelDiagram& d, QPoint logical, int textHeight)
{
    const int x = logical.x();
    const int y = logical.y();
    // The strip left of the value axis is tested first, so where it overlaps the zone of the x
    // minimum, just below the origin, the y minimum wins. With a text height of 300 the upper zone
    // covers y from 5850 to 6150.
    if (x >= -499 && x <= -1) {
        if (std::abs(y - CorrelPlotSize) <= textHeight / 2)
            return TScaleZone::YMax;
        if (std::abs(y) <= textHeight / 2)
            return TScaleZone::YMin;
    }
    if (d.Type == ctScatter && y >= -999 && y <= -1) {
        if (x >= -599 && x <= 599)
            return TScaleZone::XMin;
        // The right end moves with the square factor, so it is taken from ScatterX and not fixed
        // at 6000.
        if (std::abs(x - ScatterX(d, d.First.Max)) <= 600)
            return TScaleZone::XMax;
    }
    return TScaleZone::None;
}
