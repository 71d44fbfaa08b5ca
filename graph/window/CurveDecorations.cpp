/*
 * Draws what surrounds a curve: lock marker, alarm level lines, extreme values and the statistics
 * line. Each function works on its own, taking positions from the view or from fixed page
 * coordinates and figures from the statistics gathered while the curve was painted, so the texts
 * can only be drawn after the curve. The marker and the level lines change pen and font colour and
 * set both back to black, which later drawing can rely on.
 */
#include "graph/window/CurveDecorations.h"

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphText.h"
#include "graph/draw/NumberFormat.h"
#include "graph/window/MultiGraphConfig.h"

#include <QStringList>
#include <algorithm>

void DrawLockMarker(TGraphCanvas& canvas, const TSsParameter& sensor, const TGraphView& view, const QColor& color,
                    int fontHeight)
{
    const double lock = sensor.RedLockTime;
    // A lock time of 0 or less means no lock, and one at or after the end of the view is not shown
    // yet.
    if (sensor.RedundantMode < 1 || !(lock > 0 && lock < view.EndTime))
        return;
    canvas.SetSolidPen(color);
    canvas.SetFontColor(color);
    DrawUnclippedText(canvas, PlotX0 + (PlotX1 - PlotX0) / 2, PlotY0 + 3 * ((PlotY1 - PlotY0) / 4), 0,
                      2 * fontHeight, LangText(780), taCentre);
    // A lock from before the view has no place on the time axis, so only the text tells of it.
    if (lock > view.StartTime) {
        const int x = view.TimeToX(lock);
        canvas.Line(x, PlotY0, x, PlotY1);
    }
    canvas.SetSolidPen(Qt::black);
    canvas.SetFontColor(Qt::black);
}

QColor AlarmLevelLineColor(int k, int n, bool lowerLevel)
{
    // With four levels, upper level 1 takes entry 1 and lower level 1 takes entry 4 - 1 + 1 = 4.
    // The bounds keep the index inside the table when there are more levels than colours; entry 0
    // is not used.
    const int entry = std::clamp(lowerLevel ? n - k + 1 : k, 1, int(AlarmLevelColors.size()) - 1);
    return ColorFromStored(AlarmLevelColors[entry]);
}

void DrawAlarmLevelLines(TGraphCanvas& canvas, const TSsParameter& sensor, TSensorData& cursor,
                         const TGraphView& view, int fontHeight)
{
    // The limit arrays are read from index 1, and a stored count above MaxLimitLevels must not
    // lead past their end.
    const int n = std::min(sensor.LimitCount, int(MaxLimitLevels));
    for (int k = 1; k <= n; ++k) {
        const bool lower = sensor.LimitKind[k] == 1;
        const QColor color = AlarmLevelLineColor(k, n, lower);
        // The level is stored as the values are: it is shown through the curve's own display
        // chain (reference and output calculation, each when switched on).
        const int y = view.ValueToY(cursor.TransformValue(sensor.LimitValue[k], view.EndTime));
        canvas.SetSolidPen(color);
        canvas.Line(PlotX0, y, PlotX1, y);
        canvas.SetFontColor(color);
        // Lifts the texts off the line by one hundredth of the plot height.
        const int top = y - (PlotY1 - PlotY0) / 100;
        // The width returned places the level's text directly behind its symbol.
        const int symbolWidth = DrawSymbolText(canvas, PlotX0 + 30, top, 0, fontHeight, fontHeight,
                                               QString::fromLatin1(lower ? "3" : "2"), taStart);
        DrawRotatedText(canvas, PlotX0 + 30 + symbolWidth, top, 0, fontHeight, sensor.LimitText[k].trimmed(),
                        taStart);
    }
    canvas.SetSolidPen(Qt::black);
    canvas.SetFontColor(Qt::black);
}

void DrawExtremeTexts(TGraphCanvas& canvas, const TRangeStats& stats, int valueType, int decimals, int fontHeight)
{
    // A time of 0 means no extreme was found, and then neither block is drawn.
    if (stats.MinTime == 0 || stats.MaxTime == 0)
        return;
    const QString pattern = DecimalsPattern(decimals);
    auto texts = [&](int titleId, float value, double t) {
        QStringList lines{LangText(titleId) + QLatin1Char(':'), FormatFloatPattern(value, pattern),
                          ValueTypeDateText(valueType, t)};
        if (valueType == 0)
            lines << LongTimeText(t);
        return lines;
    };
    const QStringList maximum = texts(56, stats.Max, stats.MaxTime);
    const QStringList minimum = texts(57, stats.Min, stats.MinTime);
    // A narrow window leaves little room right of the plot: the texts shrink to the page's edge
    // rather than run over it.
    constexpr int Room = 7000 - 6100;
    // Both blocks are measured before either is drawn, so they share one text height.
    int widest = 0;
    for (const QString& line : maximum + minimum)
        widest = std::max(widest, DrawRotatedText(canvas, 0, 0, 0, fontHeight, line, taMeasure));
    // Shrinks in proportion: a widest line of 1200 at height 300 gives 300 * 900 / 1200 = 225. The
    // lower bound of 1 keeps the height from becoming 0.
    const int height = widest > Room ? std::max(1, fontHeight * Room / widest) : fontHeight;
    auto block = [&](int top, const QStringList& lines) {
        // The title stands 50 left of its values, and each line is 400 below the one before. Four
        // lines from 6000 end at 4800, clear of the minimum block at 3000.
        for (int i = 0; i < lines.size(); ++i)
            DrawRotatedText(canvas, i == 0 ? 6050 : 6100, top - 400 * i, 0, height, lines[i], taStart);
    };
    canvas.SetFontColor(Qt::black);
    block(6000, maximum);
    block(3000, minimum);
}

void DrawStatisticsLine(TGraphCanvas& canvas, const TRangeStats& stats, const TStatisticsTexts& shown,
                        int decimals, int fontHeight)
{
    constexpr int y = -1000;
    canvas.SetFontColor(Qt::black);
    if (shown.Mean)
        DrawRotatedText(canvas, 0, y, 0, fontHeight,
                        LangText(11) + QStringLiteral(": ") + FormatFloatPattern(stats.Mean, DecimalsPattern(decimals)),
                        taStart);
    if (shown.Total)
        DrawRotatedText(canvas, shown.Mean ? 3000 : 0, y, 0, fontHeight,
                        LangText(13) + QStringLiteral(": ") + FormatFloatPattern(stats.Sum, DecimalsPattern(decimals)),
                        shown.Mean ? taCentre : taStart);
    // Ten records with eight valid read "10 [8]". The arguments go into the literal alone, so a
    // per cent sign in the language text is left as it is.
    const QString counts = LangText(64) + QStringLiteral(": %1 [%2]").arg(stats.Count).arg(stats.ValidCount);
    const bool centred = !shown.Mean && !shown.Total;
    DrawRotatedText(canvas, centred ? 3000 : 6000, y, 0, fontHeight, counts, centred ? taCentre : taEnd);
}
