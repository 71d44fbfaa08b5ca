#pragma once

// Where a graph ruler lands when it is dropped or placed at a time: on the stored value at or
// after the time; on a periodic series on the storage grid, with a missing grid point shown as
// "no value" (flags 0x3000).

#include <QColor>
#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

class TIntervalRecords;
class TSensorData;

constexpr std::uint16_t RulerNoValueFlags = 0x3000;

struct TRulerPoint {
    double Time = 0;
    double Value = 0;
    std::uint16_t Flags = RulerNoValueFlags;
};

// intervalTenths: the storage interval of a periodic series, 0 for an aperiodic one.
TRulerPoint SnapRuler(TSensorData& cursor, double t, int intervalTenths);

// A ruler stepped n values from t on single values: where it lands, and whether the graph must
// step a period first (the value lies outside start..end; the ruler is then located again).
struct TRulerStep {
    bool Moved = false; // false: the series ends there, the ruler stays
    int PeriodStep = 0; // -1 back, 1 forward
    TRulerPoint Point;
};
// intervalTenths as for SnapRuler. A periodic ruler that would jump over missing grid points
// stops on the next one, without a value.
TRulerStep StepRuler(TSensorData& cursor, double t, int n, int intervalTenths, double start, double end);

// Rulers on aggregated values stand on the start of an interval record (row, from 1) and show
// the record before it, whose interval ends there.
TRulerPoint RulerOnRow(const TIntervalRecords& records, int row, int sourceType);
// The row n records on, kept to the rows whose start lies after start and not after end.
int StepRow(const TIntervalRecords& records, int row, int n, double start, double end);
// The row a ruler placed at t stands on: the record at or after t, kept to the rows of the view
// like StepRow (a ruler on the view's first record would show the period before the view).
int RulerRowInView(const TIntervalRecords& records, double t, double start, double end);
// A ruler dragged to t over aggregated values: the value interpolated between the two period
// values around t (each at the end of its period); previous stays before the second record.
TRulerPoint DraggedRulerOnRecords(const TIntervalRecords& records, double t, int sourceType,
                                  const TRulerPoint& previous);

// The time a ruler's text shows: date and time of single values; of aggregated values the
// period that ends at the ruler (the day before, the month before, the year before, the years
// counted from the program's year start); while dragged, the period the ruler stands in.
QString RulerTimeText(double t, int valueType, bool dragging = false, int yearMonthOffset = 0);
// A ruler's value or value difference with decimals decimals and the system's decimal separator,
// as the value axis writes its numbers.
QString RulerNumberText(double value, int decimals);
// The value as RulerNumberText writes it, or "---" for a point without a value (with aggregated
// values any flag counts).
QString RulerValueText(const TRulerPoint& point, int decimals, bool aggregated);

// The square of size pixels (the handle size setting) over a ruler's top end that the mouse
// grabs, for a line reaching up to top (device); near the right edge of a paint box clientWidth
// wide it is centred on that width less half its size, so it stays in sight.
QRect RulerHandleRect(QPoint top, int size, int clientWidth);

// The three texts under the time axis: the earlier ruler's time and value, the distance of the
// two in time and value, the later ruler's time and value. dragged: the ruler (0, 1) being
// dragged, -1 none; valueType above 0 for aggregated values.
struct TRulerLineTexts {
    QString Left;
    QString Middle;
    QString Right;
};
TRulerLineTexts RulerLineTexts(const TRulerPoint& a, const TRulerPoint& b, int dragged, int decimals,
                               int valueType, int yearMonthOffset);

// The same line while a zoom rectangle is dragged: the times and values at its left and right
// corners and its extent in time and value.
TRulerLineTexts ZoomLineTexts(double anchorTime, double anchorValue, double cornerTime, double cornerValue,
                              int decimals);

// The line of ruler texts under the time axis: the left text starts at x 0, the middle one is
// centred on 3000 and the right one ends at 6000 (logical units); a multigraph showing every
// curve's axis moves the side texts out under its extra axes.
constexpr int RulerLeftTextX = 0;
constexpr int RulerMiddleTextX = 3000;
constexpr int RulerRightTextX = 6000;
struct TRulerLineSides {
    int LeftX = RulerLeftTextX;
    int RightX = RulerRightTextX;
};
TRulerLineSides RulerLineSides(int curveCount, bool allAxes, bool dynamicAxes);

// The colours of the line's side texts (the middle text is black): in a multigraph the active
// curve's colour; in a single graph each side takes its ruler's handle colour when the program's
// option asks for coloured texts, else black. The left side is ruler A's when both stand at the
// same time, as in RulerLineTexts.
struct TRulerLineColors {
    QColor Left = Qt::black;
    QColor Right = Qt::black;
};
struct TRulerColoring {
    bool Multigraph = false;
    QColor ActiveCurve = Qt::black;
    bool ColoredTexts = false; // the single graph's option
    QColor ActiveHandle = Qt::green;
    QColor InactiveHandle = Qt::blue;
};
TRulerLineColors RulerLineColors(const TRulerColoring& coloring, const TRulerPoint& a, const TRulerPoint& b,
                                 int activeRuler);

// Where the three texts of the line stand and how high they are written (logical units).
struct TRulerLineLayout {
    int Height = 0;
    int LeftX = RulerLeftTextX;     // where the left text starts
    int MiddleX = RulerMiddleTextX; // where the middle text is centred
    int RightX = RulerRightTextX;   // where the right text ends
};
// widthAt(text, height): a text's width at a font height. The side texts stand at sides; the
// texts keep two blanks apart: at height when they fit, else with the middle text moved off the
// centre into the room between the side texts, else at a smaller height (the largest that fits,
// a tenth smaller a step).
TRulerLineLayout LayOutRulerLine(const std::function<double(const QString&, int)>& widthAt,
                                 const TRulerLineTexts& texts, TRulerLineSides sides, int height);
