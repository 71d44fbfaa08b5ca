/*
 * Draws a time axis with ticks, grid lines, labels and an optional caption, for calendar dates or
 * for time counted from 0. PaintTimeAxis measures the span in seconds and hands it to one of three
 * painters: years from four years on, months from half a year on for calendar axes, and a table of
 * regular steps for the rest. They draw through TTimeAxisPainter, which knows the side of the plot
 * and remembers the last tick, and return the caption texts. Times are in days, with the time of
 * the day as the fraction.
 */
#include "graph/draw/TimeAxis.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "graph/draw/DateTexts.h"
#include "graph/draw/GraphCanvas.h"
#include "graph/draw/GraphText.h"

#include <cmath>
#include <iterator>

namespace {

// These limits count days of 86400 seconds: 3650, 1460 and 180 days.
constexpr qint64 TenYears = 315360000;
constexpr qint64 FourYears = 126144000;
constexpr qint64 HalfYear = 15552000;

int RoundInt(double v)
{
    return int(std::nearbyint(v));
}

// Tick step A and label interval B (seconds, or days once labels count days) of a span.
struct TRegularScale {
    qint64 A;
    qint64 B;
};

// Picks the first row whose MaxSpan holds the span. A is in seconds throughout, while B changes
// from seconds to days where A reaches a day.
TRegularScale RegularScale(qint64 s, bool calendar)
{
    struct TRow {
        qint64 MaxSpan, A, B;
    };
    static constexpr TRow rows[] = {
        {10, 1, 1},
        {30, 1, 5},
        {40, 2, 10},
        {60, 5, 15},
        {180, 10, 60},
        {300, 15, 60},
        {900, 30, 120},
        {1800, 60, 300},
        {3600, 120, 600},
        {14400, 600, 1800},
        {28800, 1800, 3600},
        {43200, 3600, 7200},
        {86400, 3600, 10800},
        {864000, 86400, 1},
        {1209600, 86400, 2},
        {1814400, 86400, 3},
        {3456000, 86400, 5},
        {7948800, 432000, 15},
        {17280000, 864000, 30},
        {25920000, 864000, 60},
        {34560000, 2592000, 90},
        {69120000, 5184000, 180},
        {126143999, 7776000, 270},
    };
    if (s < 0)
        return {1, 1};
    // Spans of one to four days are decided before the table because calendar and elapsed axes
    // differ here: 30 hours get ticks every 6 hours and labels every 12 on a calendar axis, but 1
    // and 4 hours on an elapsed one.
    if (s > 86400 && s <= 172800)
        return calendar ? TRegularScale{21600, 43200} : TRegularScale{3600, 14400};
    if (s > 172800 && s <= 345600)
        return calendar ? TRegularScale{86400, 1} : TRegularScale{7200, 28800};
    for (const TRow& row : rows)
        if (s <= row.MaxSpan)
            return {row.A, row.B};
    return {rows[std::size(rows) - 1].A, rows[std::size(rows) - 1].B};
}

// The label intervals of the regular scale's table, smallest first.
constexpr qint64 SecondIntervals[] = {1, 5, 10, 15, 60, 120, 300, 600, 1800, 3600, 7200, 10800, 14400, 28800, 43200, 86400};
// In days, for use with a unit of 86400 seconds; like the list above it must stay ascending, as
// SpacedLabelInterval takes the first that fits.
constexpr qint64 DayIntervals[] = {1, 2, 3, 5, 15, 30, 60, 90, 180, 270};

// The stretch of axis a label needs: its width and a quarter of it as the gap to the next.
double LabelRoom(TGraphCanvas& canvas, const TTimeAxis& a, const QString& widestLabel)
{
    return 1.25 * canvas.TextExtent(widestLabel, a.FontHeight, TFontFace::Text).width();
}

// The largest unit that goes into the step at least once is used: 7200 gives "2h" and 5184000
// gives "60d".
QString StepText(qint64 a)
{
    if (a >= 86400)
        return QString::number(a / 86400) + QLatin1Char('d');
    if (a >= 3600)
        return QString::number(a / 3600) + QLatin1Char('h');
    if (a >= 60)
        return QString::number(a / 60) + QStringLiteral("min");
    return QString::number(a) + QLatin1Char('s');
}

class TTimeAxisPainter {
public:
    // Position 0 puts the axis at AxisY, any other at FarY. Ticks point away from the plot: toward
    // smaller y for position 0 with y upward, and reversed when one of the two conditions changes.
    TTimeAxisPainter(TGraphCanvas& canvas, const TTimeAxis& a)
        : canvas(canvas), a(a), y(a.Position == 0 ? a.AxisY : a.FarY),
          outward(a.YUpward == (a.Position == 0) ? -1 : 1)
    {
    }

    void Tick(int x, bool major)
    {
        const int length = major ? RoundInt(1.5 * a.TickLength) : a.TickLength;
        canvas.Line(x, y, x, y + outward * length);
        GridLine(x);
        // PaintTimeAxis reads this afterwards to decide whether the right edge still needs a grid
        // line.
        lastX = x;
    }

    void GridLine(int x)
    {
        // An axis that lies on the far edge itself has no plot to cross in this direction.
        if (!a.Grid || y == a.FarY)
            return;
        canvas.SetPen({Qt::black, 1, TPenStyle::Dot, TPenMode::Overlay});
        canvas.Line(x, y, x, a.FarY);
        // The ticks that follow rely on the solid pen in the axis colour.
        canvas.SetSolidPen(a.Color);
    }

    void Label(int x, const QString& text)
    {
        const int p = RoundInt(1.5 * a.TickLength) + (a.Position == 1 ? a.FontHeight : 0);
        DrawRotatedText(canvas, x, y + outward * p, 0, a.FontHeight, text, taCentre);
    }

    void Caption(const QString& startText, const QString& endText, const QString& stepText)
    {
        // Below the labels, however large the font.
        const int labelRoom = RoundInt(1.5 * a.TickLength) + RoundInt(1.25 * a.FontHeight);
        // With a tick length of 100, font height 200 gives max(450, 400) = 450, and font height
        // 400 gives max(450, 650) = 650.
        const int q =
            std::max(RoundInt(4.5 * a.TickLength), labelRoom) + (a.Position == 1 ? a.FontHeight : 0);
        const int captionY = y + outward * q;
        DrawRotatedText(canvas, a.XLeft, captionY, 0, a.FontHeight, startText, taCentre);
        DrawRotatedText(canvas, a.XRight, captionY, 0, a.FontHeight, endText, taCentre);
        DrawRotatedText(canvas, a.XLeft + (a.XRight - a.XLeft) / 2, captionY, 0, a.FontHeight,
                        QLatin1Char('[') + stepText + QLatin1Char(']'), taCentre);
    }

    TGraphCanvas& canvas;
    const TTimeAxis& a;
    const int y;
    const int outward; // -1: ticks run toward smaller y
    int lastX = 0;
};

struct TCaptionTexts {
    QString Start, End, Step;
};

// The label of a major tick n seconds after start while labels name times of the day.
// tickTime: the tick's time of the day; hour and minute: the end's.
QString SubDayLabel(const TTimeAxis& a, qint64 n, double tickTime, qint64 b, int hour, int minute)
{
    // Seconds are left out once labels stand a minute or more apart.
    if (a.Calendar)
        return TimeOfDayText(tickTime, b > 59 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss"));
    if (a.End > 1)
        return QString::number(n / 3600);
    // Ends below four hours count in minutes, and ends below four minutes in seconds. An end of
    // exactly one day also decodes to hour 0 and has to be kept out.
    if (hour <= 3 && a.End != 1)
        return QString::number(hour == 0 && minute < 4 ? n : n / 60);
    // A whole day has the time of the day 0 and would otherwise read 00:00 at the end of the axis.
    return n == 86400 ? QStringLiteral("24:00") : TimeOfDayText(tickTime, QStringLiteral("hh:mm"));
}

// The label of a major tick while labels count days: the date of the day, or the days (hours
// below three days) from 0.
QString DayLabel(const TTimeAxis& a, double dayCounter)
{
    if (a.Calendar)
        return DayMonthText(std::trunc(a.Start) + dayCounter);
    return QString::number(qint64(std::trunc(a.End >= 3 ? dayCounter : dayCounter * 24)));
}

// Steps through the span in seconds n from the start, with ticks every A seconds. The same loop
// serves times of the day and whole days, which differ in how the major ticks are found and where
// labels stand. step receives A for the caller.
TCaptionTexts PaintRegular(TTimeAxisPainter& p, const TTimeAxis& a, qint64 s, qint64 w, int& step)
{
    const TRegularScale scale = RegularScale(s, a.Calendar);
    const qint64 A = scale.A;
    step = int(A);
    const double pps = double(a.XRight - a.XLeft) / double(s);
    const double startFraction = FractionPart(a.Start);
    const qint64 startSecond = RoundInt(startFraction * 86400);
    const bool subDay = s <= 172800 || (!a.Calendar && s <= 345600);
    int hour = 0, minute = 0, second = 0, msec = 0, year = 0, month = 0, day = 0;
    DecodeDateTime(FractionPart(a.End), year, month, day, hour, minute, second, msec);
    // The widest label: a time of the day, the largest count (at the end), or a two-digit date.
    const QString widest = subDay ? SubDayLabel(a, s, 0.5, scale.B, hour, minute)
                           : a.Calendar ? DayMonthText(EncodeDate(2000, 12, 28))
                                        : DayLabel(a, double(s) / 86400);
    const qint64 B = SpacedLabelInterval(scale.B, A, subDay ? 1 : 86400, pps, LabelRoom(p.canvas, a, widest));

    // w is the time to the next midnight, so ticks fall on round clock times. For a start at 10:20
    // and A = 3600, w = 49200 and the first tick comes after 2400 s, at 11:00.
    qint64 n = w % A;
    // After a start within a day the first tick is already the next day's midnight.
    double dayCounter = w != 0 ? 1 : 0;
    int previousX = a.XLeft;
    // Sets up the stretch before the first tick so that it measures a full day. For 10 days on
    // 6000 units from 06:00 the first tick is at 450 and previousX at -150: the gap is 600 and the
    // label stands at 750.
    if (s > 86400)
        previousX = SameTime(startFraction, 0) ? a.XLeft - RoundInt(A * pps)
                                               : a.XLeft - RoundInt(A * startFraction * pps);
    for (;;) {
        const int x = a.XLeft + RoundInt(n * pps);
        if (subDay) {
            // Counting from midnight, not from the start, keeps labels on round times: with A =
            // 1800 and B = 3600 a start at 10:20 gives a minor tick at 10:30 and a label at 11:00.
            const bool major = (startSecond + n) % B == 0;
            p.Tick(x, major);
            // The tick's whole second of the day: a start with a part of a second (a zoom) would
            // otherwise label 18:00 as 17:59.
            const double tickTime = double((startSecond + n) % 86400) / 86400;
            if (major)
                p.Label(x, SubDayLabel(a, n, tickTime, B, hour, minute));
        } else {
            // Taking the first day off again makes the first tick a major one whether or not the
            // start is at midnight.
            const qint64 d = qint64(std::trunc(w != 0 ? dayCounter - 1 : dayCounter));
            const bool major = d % B == 0;
            p.Tick(x, major);
            if (major) {
                // Calendar days are labelled in the middle of the day that starts at the tick.
                const int labelX = A > 86400 || !a.Calendar ? x : x + (x - previousX) / 2;
                // The middle of the last day may lie beyond the plot; its label is then left out.
                if (labelX < a.XRight)
                    p.Label(labelX, DayLabel(a, dayCounter));
            }
            dayCounter += double(A) / 86400;
        }
        n += A;
        if (n >= 0 && n > s)
            break;
        previousX = x;
    }

    TCaptionTexts texts{DateTimeText(a.Start), DateTimeText(a.End), StepText(A)};
    if (a.Calendar)
        return texts;
    texts.Start = QStringLiteral("0");
    if (subDay) {
        // The order of the tests matters: an end of 2:15 h becomes "135min." and one of 2 min 30 s
        // becomes "150 sec.", while from four hours on the clock time is written.
        if (a.End >= 1)
            texts.End = QString::number(s / 3600);
        else if (hour < 4 && hour != 0)
            texts.End = QString::number(hour * 60 + minute) + QStringLiteral("min.");
        else if (hour < 4 && minute < 4)
            texts.End = QString::number(minute * 60 + second) + QStringLiteral(" sec.");
        else if (hour < 4)
            texts.End = QString::number(minute) + QStringLiteral("min.");
        else
            texts.End = TimeOfDayText(a.End, QStringLiteral("hh:mm:ss"));
    } else {
        texts.End = a.End >= 1 ? QString::number(qint64(std::trunc(a.End))) + QLatin1Char(' ') : QString();
        if (FractionPart(a.End) != 0)
            texts.End += LongTimeText(a.End);
    }
    return texts;
}

// Places a tick on the first of each month from the start on. LastDayOfMonth + 1 steps on without
// knowing how long a month is.
TCaptionTexts PaintMonths(TTimeAxisPainter& p, const TTimeAxis& a, qint64 s)
{
    const double startDay = std::trunc(a.Start);
    const double endDay = std::trunc(a.End);
    const double pixelsPerDay = double(a.XRight - a.XLeft) * 86400 / double(s);
    const double days = double(s) / 86400;
    double m = FirstDayOfMonth(startDay);
    if (startDay > m)
        m = LastDayOfMonth(m) + 1;
    int previousX = a.XLeft;
    for (; m <= endDay; m = LastDayOfMonth(m) + 1) {
        const int x = a.XLeft + RoundInt((m - startDay) * pixelsPerDay);
        const int k = MonthPartOf(m);
        // Up to 400 days every tick is labelled, up to 800 those of the odd months, and beyond
        // that January, May and September. As a label names the month before its tick, the last
        // case shows December, April and August.
        const bool minor = days >= 401 && (days >= 801 || k % 2 == 0) && k % 4 != 1;
        if (minor) {
            p.Tick(x, false);
        } else {
            p.Tick(x, true);
            // The month that ends at this tick, in the middle of its stretch.
            if (x != a.XLeft)
                p.Label(x - (x - previousX) / 2, MonthNameText(PrevMonthSameDay(m)));
        }
        // Minor ticks count as well, so a label is centred in its one month and not in the stretch
        // since the last label.
        previousX = x;
    }
    return {DisplayDateText(a.Start), DisplayDateText(a.End), QStringLiteral("1m")};
}

// Every how many years a label stands: every year below 20 years of span, every second below
// 30, every fourth beyond; doubled while a label would not fit into its stretch of the axis, so
// that the years of a long span never run together.
int YearLabelStride(TGraphCanvas& canvas, const TTimeAxis& a, double days, double pixelsPerDay)
{
    // 40 years on 1461 units give 0.1 per day, so four years take 146; if a label needs 200, the
    // stride becomes 8. The limit of 10000 ends the doubling when the axis has no width.
    int stride = days < 7320 ? 1 : days < 10980 ? 2 : 4;
    const double labelRoom = LabelRoom(canvas, a, QStringLiteral("0000"));
    while (stride < 10000 && stride * 365.25 * pixelsPerDay < labelRoom)
        stride *= 2;
    return stride;
}

TCaptionTexts PaintYears(TTimeAxisPainter& p, const TTimeAxis& a)
{
    const double startDay = std::trunc(a.Start);
    const double endDay = std::trunc(a.End);
    const double days = a.End - a.Start;
    const double pixelsPerDay = double(a.XRight - a.XLeft) / days;
    double m = 0;
    int count = 0;
    if (a.Calendar) {
        m = FirstDayOfYear(startDay);
        // 366 days from 1 January lead to 1 or 2 January of the next year, and FirstDayOfYear
        // brings both back to the first.
        if (startDay > m)
            m = FirstDayOfYear(m + 366);
    }
    const int stride = YearLabelStride(p.canvas, a, days, pixelsPerDay);
    int previousX = a.XLeft;
    while (m <= endDay + 1) {
        const int x = a.XLeft + RoundInt((m - startDay) * pixelsPerDay);
        const int year = YearPartOf(m);
        const bool major = year % stride == 0;
        p.Tick(x, major);
        if (major && x != a.XLeft) {
            // A calendar label names the year that ends at the tick and stands in its middle; an
            // elapsed one gives the number of years passed, at the tick itself.
            if (a.Calendar)
                p.Label(x - (x - previousX) / 2, YearText(PrevYearSameDay(m)));
            else
                p.Label(x, QString::number(count));
        }
        if (a.Calendar) {
            m = FirstDayOfYear(m + 366);
        } else {
            m += 365;
            ++count;
            // Every fourth year counted gets a 366th day, so the ticks keep pace with leap years:
            // they stand at 365, 730, 1095 and 1461 days.
            if (count % 4 == 0)
                m += 1;
        }
        previousX = x;
    }
    if (a.Calendar)
        return {DisplayDateText(a.Start), DisplayDateText(a.End), QStringLiteral("1a")};
    return {QStringLiteral("0"), QString(), QStringLiteral("1a")};
}

} // namespace

// Widens the label interval until labels have room, but only to multiples of tickStep, since a
// label can stand only at a tick. With interval 3600, tickStep 1800, 0.02 units per second and a
// room of 150, 7200 gives 144 and fails, and 10800 gives 216 and is returned.
qint64 SpacedLabelInterval(qint64 interval, qint64 tickStep, qint64 unitSeconds, double pixelsPerSecond,
                           double labelRoom)
{
    const auto fits = [&](qint64 b) { return double(b) * double(unitSeconds) * pixelsPerSecond >= labelRoom; };
    if (fits(interval) || !(pixelsPerSecond > 0))
        return interval;
    const bool seconds = unitSeconds == 1;
    const qint64* first = seconds ? std::begin(SecondIntervals) : std::begin(DayIntervals);
    const qint64* last = seconds ? std::end(SecondIntervals) : std::end(DayIntervals);
    qint64 b = interval;
    for (const qint64* i = first; i != last; ++i) {
        if (*i <= interval || (*i * unitSeconds) % tickStep != 0)
            continue;
        b = *i;
        if (fits(b))
            return b;
    }
    // Beyond the table: twice as far apart each time (a tick span of 10 years is the longest).
    while (!fits(b) && b < 4000 * 86400 / unitSeconds)
        b *= 2;
    return b;
}

int PaintTimeAxis(TGraphCanvas& canvas, const TTimeAxis& a)
{
    canvas.SetFontColor(a.Color);
    canvas.SetSolidPen(a.Color);
    TTimeAxisPainter p(canvas, a);
    canvas.Line(a.XLeft, p.y, a.XRight, p.y);

    const double startDay = std::trunc(a.Start);
    const double endDay = std::trunc(a.End);
    // Seconds from the start to the next midnight; a start at midnight gives 86400, which is
    // turned into 0 for "no part of a day".
    qint64 w = 86400 - RoundInt(FractionPart(a.Start) * 86400);
    if (w == 86400)
        w = 0;
    // The span in whole seconds, after rounding to milliseconds.
    const qint64 s = endDay - startDay > 3650
                         ? TenYears
                         : qint64(std::nearbyint(std::nearbyint((a.End - a.Start) * 86400000) / 1000));
    // Without a span there is no scale to divide by, so only the axis line remains and the step is
    // 0.
    if (s == 0) {
        canvas.SetFontColor(Qt::black);
        canvas.SetSolidPen(Qt::black);
        return 0;
    }

    // Stays 0 for months and years, which have no fixed step in seconds.
    int step = 0;
    p.lastX = a.XLeft;
    TCaptionTexts texts;
    if (s >= FourYears)
        texts = PaintYears(p, a);
    else if (s >= HalfYear && a.Calendar)
        texts = PaintMonths(p, a, s);
    else
        texts = PaintRegular(p, a, s, w, step);

    // Closes the grid at the right edge unless the last tick is within a hundredth of the width:
    // on 0 .. 6000, a last tick at 5940 or later is enough.
    if (p.lastX < a.XRight - (a.XRight - a.XLeft) / 100)
        p.GridLine(a.XRight);
    if (a.Caption)
        p.Caption(texts.Start, texts.End, texts.Step);
    canvas.SetFontColor(Qt::black);
    canvas.SetSolidPen(Qt::black);
    return step;
}
