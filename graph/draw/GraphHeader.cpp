/*
 * Paints the text above a plot from a graph description. PaintGraphHeader sets the canvas to
 * black, stops there without a graph, and otherwise chooses by sensor count: one sensor gets
 * labels and values at fixed logical heights, several get a coloured entry per slot placed
 * relative to the plot's corners. The text is drawn through the canvas's current mapping, so the
 * page mapping must be set first.
 */
#include "graph/draw/GraphHeader.h"

#include "core/base/LangTexts.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphDescription.h"
#include "graph/draw/GraphMapping.h"
#include "graph/draw/GraphText.h"

#include <algorithm>
#include <cmath>

namespace {

// Name, number, or both, as the options say; the number where the name would be empty.
QString Caption(const QString& name, const QString& number, bool showName, bool showNumber)
{
    // With both switches off the number still appears, so a caption is blank only when the number
    // is too. Name A with number 7 gives A/7, A or 7.
    const QString shown = showName ? name : QString();
    if (shown.isEmpty())
        return number;
    return showNumber ? name + QLatin1Char('/') + number : shown;
}

QString WithPrintTime(QString text)
{
    return text.replace(QStringLiteral("§§"), DateTimeText(NowDateTime()));
}

int ValueTypeTextId(int valueType, int sourceType)
{
    if (valueType < 1 || valueType > 3)
        return 7;
    // Three texts per value type, one per source type: type 2 with source 1 gives 26 + 3 + 1 = 30.
    // A source outside 0..2 is clamped, so the result stays within 26..34.
    return 26 + 3 * (valueType - 1) + std::clamp(sourceType, 0, 2);
}

void PaintSingleHeader(const TGraphDescription& g, TGraphCanvas& canvas, int x1, int h)
{
    const TGraphDrawOptions& o = canvas.Options();
    DrawRotatedText(canvas, 0, 7600, 0, h, LangText(130) + QStringLiteral(": ") + g.AreaName, taStart);
    DrawRotatedText(canvas, x1 / 2, 7600, 0, h, LangText(131) + QLatin1Char(':'), taStart);
    DrawRotatedText(canvas, x1 / 2, 7200, 0, h, LangText(132) + QLatin1Char(':'), taStart);
    DrawRotatedText(canvas, x1 / 2 + 1200, 7600, 0, h,
                    Caption(g.StationName, g.StationNr, o.ShowMsName, o.ShowMsNr), taStart);
    DrawRotatedText(canvas, x1 / 2 + 1200, 7200, 0, h,
                    Caption(g.SensorName, g.SensorNr, o.ShowSsName, o.ShowSsNr), taStart);
    if (canvas.IsPrinter())
        DrawRotatedText(canvas, 0, 8000, 0, h, WithPrintTime(g.Headline), taStart);
    DrawRotatedText(canvas, 0, 7200, 0, h, LangText(ValueTypeTextId(g.ValueType, g.SourceType)), taStart);
}

void PaintMultiHeader(const TGraphDescription& g, TGraphCanvas& canvas, int y0, int y1, int x0, int x1,
                      int fontHeight, int h)
{
    const TGraphDrawOptions& o = canvas.Options();
    const int middle = x0 + (x1 - x0) / 2;
    // For a plot of 0..6000 both ways m is 8000 and r is 400, so the rows lie at 7600, 7200 and
    // 6800.
    const int m = y1 + (y1 - y0) / 3;
    const int r = (y1 - y0) / 15;
    const int axisShift = int(std::nearbyint((x1 - x0) / 6.0));
    // Starts the left column above the outermost left axis: five curves with all axes shown and
    // dynamic have two extra axes there, which gives -2000 for a plot of 0..6000.
    const int leftColumn = x0 - axisShift * MultigraphExtraAxes(g.SensorCount, g.ShowAllAxes, g.DynamicAxes).Left;
    for (int i = 0; i < g.SensorCount; ++i) {
        const TGraphSlotDescription& slot = g.Slot(i + 1);
        // The number appears only when it is switched on and the name is off; with both on the
        // name wins, unlike in Caption.
        const QString station = o.ShowMsNr && !o.ShowMsName ? slot.StationNr : slot.StationName;
        const QString sensor = o.ShowSsNr && !o.ShowSsName ? slot.SensorNr : slot.SensorName;
        const int row = m - (i % 3 + 1) * r;
        const int x = i >= 3 ? middle : leftColumn;
        canvas.SetFontColor(slot.Color);
        DrawRotatedText(canvas, x + 120, row, 0, fontHeight, station + QLatin1Char('/') + sensor, taStart);
        if (!o.MultiShowSymbols)
            continue;
        const QString symbol(QChar(u'0' + i));
        const int screenHeight = int(std::trunc(0.5 * fontHeight));
        const int printerHeight = int(std::trunc(0.4 * fontHeight));
        DrawSymbolText(canvas, x, row, 0, screenHeight, printerHeight, symbol, taStart);
        if (g.ShowAllAxes)
            continue;
        if (i + 1 == g.ActiveSensor)
            DrawSymbolText(canvas, x0 - fontHeight / 2, y1 + fontHeight, 0, screenHeight, printerHeight,
                           symbol, taStart);
        if (i + 1 == g.RightAxisSensor)
            DrawSymbolText(canvas, x1 + fontHeight / 2, y1 + fontHeight, 0, screenHeight, printerHeight,
                           symbol, taStart);
    }
    // The loop leaves the last slot's colour set.
    canvas.SetFontColor(Qt::black);
    DrawRotatedText(canvas, middle, m, 0, h, WithPrintTime(g.MultiGraphName), taCentre);
}

} // namespace

void PaintGraphHeader(const TGraphDescription* graph, TGraphCanvas& canvas, int y0, int y1, int x0, int x1,
                      int fontHeight)
{
    canvas.SetFontColor(Qt::black);
    canvas.SetSolidPen(Qt::black, canvas.Pen().Width);
    if (!graph)
        return;
    const int h = int(std::trunc(1.1 * fontHeight));
    if (graph->SensorCount <= 1)
        PaintSingleHeader(*graph, canvas, x1, h);
    else
        PaintMultiHeader(*graph, canvas, y0, y1, x0, x1, fontHeight, h);
    canvas.SetFontColor(Qt::black);
    canvas.SetSolidPen(Qt::black, canvas.Pen().Width);
}
