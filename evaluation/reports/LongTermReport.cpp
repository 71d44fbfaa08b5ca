/*
 * Draws a yearbook page that sets one year's daily means beside long-term figures.
 * DrawLongTermReportFrame draws the rules, captions and legends, and DrawLongTermReportData the
 * values and graphs, through a TReportData whose Draw goes from the daily table down to the
 * monthly graph. Both parts work in fixed page units and share LongTermMonthX and LongTermDayRowY,
 * so numbers fall into the ruled columns. Other coordinates are repeated in both parts, so a box
 * or row moved in one must be moved in the other. Absent values leave their place blank.
 */
#include "evaluation/reports/LongTermReport.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/YearStatistic.h"

#include <cmath>

namespace {

constexpr TPageAlign Left = TPageAlign::Left;
constexpr TPageAlign Centre = TPageAlign::Centre;
constexpr TPageAlign Right = TPageAlign::Right;
constexpr int French = 20000;

struct TSlotPlace {
    int X, Y;
    TPageAlign Align;
    double Size;
};

// Entry 0 is a filler, so the slot number is the index. X is the left edge, centre or right edge
// according to the alignment, with 8200 the middle of the 16400 wide frame. Negative Y lies above
// the frame and Y beyond 25500 below it.
constexpr TSlotPlace SlotPlaces[PageTextSlotCount + 1] = {
    {0, 0, Left, 0},          {100, 50, Left, 1.2},      {8200, 50, Centre, 1.2},   {16300, 50, Right, 1.2},
    {100, 650, Left, 1.0},    {8200, 650, Centre, 1.0},  {16300, 650, Right, 1.0},  {100, 1100, Left, 0.85},
    {8200, 1100, Centre, 0.85}, {16300, 1100, Right, 0.85}, {100, 25600, Left, 0.75}, {16300, 25600, Right, 0.75},
    {8200, 26100, Centre, 0.75}, {875, 5600, Centre, 0.75}, {100, -400, Left, 0.75},  {16300, -400, Right, 0.75},
    {8200, -700, Centre, 0.75}};

// Each triple is left X, right X and the common Y, not a pair of points.
void HLines(TPageTarget& t, std::initializer_list<std::array<int, 3>> lines)
{
    for (const auto& l : lines)
        t.Line(l[0], l[2], l[1], l[2]);
}

QString UpperMonth(int month)
{
    return FormatSettings().Locale.monthName(month, QLocale::ShortFormat).toUpper();
}

QString Year(int year)
{
    return QString::number(year);
}

// Keeps references to the page and the report, so an object must not outlive the call that
// supplies them.
class TReportData {
public:
    TReportData(TPageWriter& page, const TLongTermReport& r) : page(page), r(r) {}
    void Draw();

private:
    QString Value(double v) const { return FormatYearbookValue(v, r.Decimals, r.Separator); }
    // A row of twelve monthly values, each written right at X(k) + 800 with its mark at X(k) + 880.
    void WriteMonthRow(const TRowValues& values, int y, double size);
    void DrawDailyValues();
    void DrawMonthRows();
    void DrawYearLine();
    void DrawYearLabels();
    void DrawDailyGraph();
    void DrawLongTermTable();
    void DrawMonthlyGraph();

    TPageWriter& page;
    const TLongTermReport& r;
};

void TReportData::Draw()
{
    DrawDailyValues();
    DrawMonthRows();
    DrawYearLine();
    DrawYearLabels();
    DrawDailyGraph();
    DrawLongTermTable();
    DrawMonthlyGraph();
}

// The marks are worked out from the whole row first, because a single value cannot show whether it
// is marked. A month without a value is skipped and its cell stays blank.
void TReportData::WriteMonthRow(const TRowValues& values, int y, double size)
{
    const TRowMarks marks(values, r.Decimals);
    for (size_t k = 1; k <= 12; ++k) {
        if (!values[k - 1])
            continue;
        page.Text(LongTermMonthX(int(k)) + 800, y, 0, size, Value(*values[k - 1]), Right);
        page.Text(LongTermMonthX(int(k)) + 880, y, 0, size, marks.MarkOf(k - 1), Left);
    }
}

void TReportData::DrawDailyValues()
{
    for (int month = 1; month <= 12; ++month) {
        // The marks are formed anew per month, so they compare days within one column and not
        // across the year.
        const TRowValues values = MonthDayMeans(r.YearStat, month);
        const TRowMarks marks(values, r.Decimals);
        for (size_t d = 1; d <= values.size(); ++d) {
            if (!values[d - 1])
                continue;
            const int y = LongTermDayRowY(int(d));
            page.Text(LongTermMonthX(month) + 800, y, 0, 0.6, Value(*values[d - 1]), Right);
            page.Text(LongTermMonthX(month) + 880, y, 0, 0.6, marks.MarkOf(d - 1), Left);
        }
    }
}

void TReportData::DrawMonthRows()
{
    // The rows fill the bands ruled by the frame: mean, maximum, day of maximum, minimum, day of
    // minimum, amplitude, 300 units apart from 11550 to 13050.
    const TYearMonthRows rows = YearMonthRows(r.YearStat);
    WriteMonthRow(rows.Means, 11550, 0.6);
    WriteMonthRow(rows.Maxima, 11850, 0.6);
    WriteMonthRow(rows.Minima, 12450, 0.6);
    WriteMonthRow(rows.Amplitudes, 13050, 0.6);
    for (size_t k = 1; k <= 12; ++k) {
        const int x = LongTermMonthX(int(k)) + 550;
        // A time of 0 stands for no maximum, so no day is printed. Otherwise only the day of the
        // month appears, as in "17.".
        if (rows.MaxTimes[k - 1] != 0)
            page.Text(x, 12150, 0, 0.6, QString::number(DayPartOf(DayOfTimeStamp(rows.MaxTimes[k - 1]))) + QLatin1Char('.'),
                      Centre);
        if (rows.MinTimes[k - 1] != 0)
            page.Text(x, 12750, 0, 0.6, QString::number(DayPartOf(DayOfTimeStamp(rows.MinTimes[k - 1]))) + QLatin1Char('.'),
                      Centre);
    }
}

// The leading :: is needed in the body because this method hides the free function of the same
// name.
void TReportData::DrawYearLine()
{
    ::DrawYearLine(page, r.YearStat, {13350, 0.75, 100, 2900, 7800, 13200, LangText(56), DayAndMonthName}, r.Decimals,
                   r.Separator);
}

void TReportData::DrawYearLabels()
{
    page.Text(1000, 1550, 0, 1.0, Year(r.Year), Centre);
    page.Text(1100, 17920, 0, 1.0, Year(r.FirstYear) + QLatin1Char('-') + Year(r.Year), Centre);
    // Labels the twelve years of the monthly graph, ending with the report year: for 2003, k = 1
    // gives 1992 and k = 12 gives 2003.
    for (int k = 1; k <= 12; ++k)
        page.Text(LongTermMonthX(k) + 550, 24950, 0, 0.7, Year(r.Year - 12 + k), Centre);
    // Completes the legend arrow that the frame draws from 9600 to 10200. It is written here
    // because its years depend on the report, and the span does not begin before FirstYear.
    page.Text(10300, 20900, 0, 0.55,
              LangText(11) + QLatin1Char(' ') + Year(std::max(r.FirstYear, r.Year - 11)) + QLatin1Char('-') + Year(r.Year),
              Left);
    // Day ruler of the daily graph.
    const int days = DaysInYearOf(EncodeDate(r.Year, 1, 1));
    page.Text(2250, 14120, 0, 0.5, QStringLiteral("0"), Centre);
    page.Text(15250, 14120, 0, 0.5, QString::number(days), Centre);
    int monthStartX = 2250;
    for (int month = 1; month <= 12; ++month) {
        // The day of the year on which the next month starts: 1 February is day 32, so the ruler
        // shows 31, the days passed by the end of January. December needs none, since its end is
        // the right edge of the graph.
        const int nextMonthDay = month < 12 ? int(EncodeDate(r.Year, month + 1, 1) - EncodeDate(r.Year, 1, 1)) + 1 : 0;
        const int endX = month < 12 ? DayX(2250, 13000, nextMonthDay - 1, days) : 15250;
        if (month < 12) {
            page.Text(endX, 14120, 0, 0.5, QString::number(nextMonthDay - 1), Centre);
            page.Target().SetPen(1, TPageLine::Dot);
            page.Target().Line(endX, 14400, endX, 17400);
        }
        // The name is centred between the month's own borders, which differ with its length;
        // monthStartX then carries the border to the next month.
        page.Text(monthStartX + (endX - monthStartX) / 2, 17450, 0, 0.6, UpperMonth(month), Centre);
        monthStartX = endX;
    }
}

void TReportData::DrawDailyGraph()
{
    // Bottom 17400 and height 3000 put the top at 14400, the box the frame draws for this graph.
    const TValueScale scale{r.YMin, r.YMax, 17400, 3000};
    DrawValueAxis(page, scale, {2180, 2320, 2100, -110, 0.55, 2320, 15250, false}, r.Decimals, r.Separator);
    // Without usable limits there is nothing to scale by, so curves and mean arrow are left out.
    if (!scale.Valid())
        return;
    TPageTarget& t = page.Target();
    DrawDailyCurves(t, r.YearStat, scale, 2250, 13000, QRect(QPoint(2100, 14400), QPoint(15250, 17400)));
    t.SetPen(12);
    std::uint16_t flags = 0;
    const int y = scale.Y(r.YearStat.GetMeanOfYear(flags));
    // GetMeanOfYear reports through flags how complete the year is; the arrow and its year appear
    // only for a complete one.
    if (flags == sfComplete) {
        DrawLeftArrow(t, 15300, 16100, y, 50, 50);
        page.Text(16000, y - 350, 0, 0.6, Year(r.Year), Right);
    }
}

void TReportData::DrawLongTermTable()
{
    const TLongTermStatistic& lt = r.LongTerm;
    const TSameMonthRows rows = SameMonthRows(lt);
    for (size_t k = 1; k <= 12; ++k) {
        const int x = LongTermMonthX(int(k)) + 800;
        // Here the year of the extreme is printed, since the month is already given by the column.
        if (rows.MaxTimes[k - 1] != 0)
            page.Text(x, 18950, 0, 0.6, Year(YearPartOf(rows.MaxTimes[k - 1])), Right);
        if (rows.MinTimes[k - 1] != 0)
            page.Text(x, 19550, 0, 0.6, Year(YearPartOf(rows.MinTimes[k - 1])), Right);
    }
    WriteMonthRow(rows.Means, 18350, 0.6);
    WriteMonthRow(rows.Maxima, 18650, 0.6);
    WriteMonthRow(rows.Minima, 19250, 0.6);

    // The mean counts only if days went into it; without this test an empty series would print a
    // number as if it were measured.
    if (lt.LongTermMeanDays > 0)
        page.Text(100, 20150, 0, 0.75, Value(lt.LongTermMean), Left);
    if (lt.LongTermMaxTime != 0)
        page.Text(2900, 20150, 0, 0.75,
                  Value(lt.LongTermMax) + QStringLiteral(" (") + FormatYearbookDate(DayOfTimeStamp(lt.LongTermMaxTime)) +
                      QLatin1Char(')'),
                  Left);
    if (lt.LongTermMinTime != 0)
        page.Text(6100, 20150, 0, 0.75,
                  Value(lt.LongTermMin) + QStringLiteral(" (") + FormatYearbookDate(DayOfTimeStamp(lt.LongTermMinTime)) +
                      QLatin1Char(')'),
                  Left);
    // The overall range needs both extremes.
    if (lt.LongTermMaxTime != 0 && lt.LongTermMinTime != 0)
        page.Text(9300, 20150, 0, 0.75, Value(lt.LongTermMax - lt.LongTermMin), Left);
    // Searches the years for the greatest distance between a year's maximum and minimum.
    double largest = 0;
    int largestYear = 0;
    for (int year = lt.StartYear; year <= lt.EndYear; ++year) {
        std::uint16_t flags = 0;
        double maxTime = 0, minTime = 0;
        const double maximum = lt.GetMaxOfYear(year, maxTime, flags);
        const double minimum = lt.GetMinOfYear(year, minTime, flags);
        // A year lacking either extreme has no range and is passed over.
        if (maxTime == 0 || minTime == 0)
            continue;
        // The strict comparison keeps the earliest of equal years: with 2.1 in both 1995 and 1999,
        // 1995 is printed.
        if (std::abs(maximum - minimum) > largest) {
            largest = std::abs(maximum - minimum);
            largestYear = YearPartOf(minTime);
        }
    }
    // Stays blank when no year has a range above 0.
    if (largest > 0)
        page.Text(12500, 20150, 0, 0.75, Value(largest) + QStringLiteral(" (") + Year(largestYear) + QLatin1Char(')'),
                  Left);
}

void TReportData::DrawMonthlyGraph()
{
    // Uses the limits of the daily graph, so both can be compared; bottom 24900 less height 3500
    // gives the top 21400 of the frame's box.
    const TValueScale scale{r.YMin, r.YMax, 24900, 3500};
    DrawValueAxis(page, scale, {2180, 2320, 2100, -110, 0.55, 2320, 15250, true}, r.Decimals, r.Separator);
    if (!scale.Valid())
        return;
    TPageTarget& t = page.Target();
    const std::optional<double> weightedMean =
        DrawMonthlyCurves(t, r.LongTerm, r.Year, scale, 2250, 13000,
                          QRect(QPoint(2100, 21400), QPoint(15250, 24900)), TPageLine::Dot);
    t.SetPen(16);
    // The mean may be absent or lie outside the limits; an arrow would then point beside the
    // graph.
    if (weightedMean && scale.Holds(*weightedMean))
        DrawLeftArrow(t, 15300, 16100, scale.Y(*weightedMean), 50, 50);
}

} // namespace

int LongTermMonthX(int k)
{
    // Each border is computed from the start and not by adding column widths, so the cut fractions
    // do not add up: k = 2 gives 3333, and k = 13 exactly 15250, the right edge of the table.
    return 2250 + int(std::trunc((k - 1) * 13000.0 / 12));
}

int LongTermDayRowY(int day)
{
    // Leaves one blank row after every fifth day up to day 25 and again after day 25: day 5 stands
    // at 3066, day 6 at 3594. The cap of 5 keeps day 31 directly under day 30, at 11250, above the
    // rule at 11500.
    const int g = std::min((day - 1) / 5, 5);
    return 1746 + 264 * (day + g);
}

void DrawLongTermReportFrame(TPageWriter& page, const TPageTexts& texts, TPageTextBoxes& boxes)
{
    TPageTarget& t = page.Target();
    t.SetPen(28);
    t.Rectangle(0, 0, 16400, 25500);
    // The box of each written text is handed back under its slot number; element 0 of boxes is not
    // touched.
    for (int slot = 1; slot <= PageTextSlotCount; ++slot) {
        const TSlotPlace& p = SlotPlaces[slot];
        boxes[size_t(slot)] = page.Slot(p.X, p.Y, 0, p.Size, texts[size_t(slot)], p.Align);
    }
    t.SetPen(16);
    HLines(t, {{0, 16400, 600}, {0, 16400, 1500}, {0, 16400, 2000}});
    t.Line(1750, 2000, 1750, 11500);
    t.Line(2250, 2000, 2250, 11500);
    // The French captions differ in more than wording: the day mean takes two lines, and the
    // caption of the mean rows is set smaller and slightly lower.
    const bool french = LanguageOffset() == French;
    if (french) {
        page.Text(875, 4400, 0, 0.75, QStringLiteral("Moyenne"), Centre);
        page.Text(875, 5000, 0, 0.75, QStringLiteral("journalière"), Centre);
    } else {
        page.Text(875, 5000, 0, 0.75, LangText(26), Centre);
    }
    page.Text(875, 10500, 0, 0.6, QStringLiteral("+ ") + LangText(56), Centre);
    page.Text(875, 10900, 0, 0.6, QStringLiteral("- ") + LangText(57), Centre);
    // Thirteen lines bound twelve columns; the last is the right edge of December.
    for (int k = 1; k <= 13; ++k)
        t.Line(LongTermMonthX(k), 1500, LongTermMonthX(k), 13300);
    for (int k = 1; k <= 12; ++k)
        page.Text(LongTermMonthX(k) + 550, 1600, 0, 0.8, UpperMonth(k), Centre);
    // Rules between the value rows end at 15250, the edge of December, while those that close a
    // section run across the full frame.
    HLines(t, {{0, 16400, 11500}, {0, 15250, 11800}, {0, 15250, 12400}, {0, 15250, 13000}, {0, 16400, 13300},
               {0, 16400, 13700}});
    const QString dateOfDay = LangText(143) + QStringLiteral(" (") + LangText(202) + QLatin1Char(')');
    page.Text(100, french ? 11530 : 11510, 0, french ? 0.55 : 0.7, LangText(29), Left);
    page.Text(100, 11810, 0, 0.7, LangText(56), Left);
    page.Text(100, 12110, 0, 0.7, dateOfDay, Left);
    page.Text(100, 12410, 0, 0.7, LangText(57), Left);
    page.Text(100, 12710, 0, 0.7, dateOfDay, Left);
    page.Text(100, 13010, 0, 0.7, LangText(855), Left);
    // All 31 day numbers are printed on both sides, whatever the length of the months; both use
    // the row function of the daily values.
    for (int d = 1; d <= 31; ++d) {
        page.Text(2100, LongTermDayRowY(d), 0, 0.6, QString::number(d), Right);
        page.Text(15900, LongTermDayRowY(d), 0, 0.6, QString::number(d), Right);
    }
    // Long-term table.
    HLines(t, {{0, 16400, 17900}, {0, 15250, 18300}, {0, 15250, 18600}, {0, 15250, 19200}, {0, 16400, 19800},
               {0, 16400, 20500}});
    // The long-term table repeats the same column borders, so the months stand under those of the
    // daily table.
    for (int k = 1; k <= 13; ++k)
        t.Line(LongTermMonthX(k), 17900, LongTermMonthX(k), 19800);
    for (int k = 1; k <= 12; ++k)
        page.Text(LongTermMonthX(k) + 550, 17950, 0, 0.8, UpperMonth(k), Centre);
    page.Text(100, french ? 18330 : 18310, 0, french ? 0.55 : 0.7, LangText(29), Left);
    page.Text(100, 18610, 0, 0.7, LangText(56), Left);
    page.Text(100, 18910, 0, 0.7, LangText(205), Left);
    page.Text(100, 19210, 0, 0.7, LangText(57), Left);
    page.Text(100, 19510, 0, 0.7, LangText(205), Left);
    page.Text(100, 19810, 0, 0.75, LangText(11) + QLatin1Char(':'), Left);
    page.Text(2900, 19810, 0, 0.75, LangText(56) + QLatin1Char(':'), Left);
    page.Text(6100, 19810, 0, 0.75, LangText(57) + QLatin1Char(':'), Left);
    page.Text(9300, 19810, 0, 0.75, LangText(855) + QLatin1Char(':'), Left);
    page.Text(12500, 19810, 0, 0.75, LangText(856) + QLatin1Char(':'), Left);
    // Daily graph box and legend.
    t.SetPen(16);
    t.Polyline(QPolygon({QPoint(2250, 14400), QPoint(15250, 14400), QPoint(15250, 17400), QPoint(2250, 17400),
                         QPoint(2250, 14400)}));
    t.SetPen(24);
    t.Line(2400, 13900, 3300, 13900);
    page.Text(3400, 13800, 0, 0.55, LangText(857), Left);
    t.SetPen(16);
    t.Line(7200, 13900, 8100, 13900);
    page.Text(8200, 13800, 0, 0.55, LangText(860), Left);
    DrawLeftArrow(t, 10100, 11000, 13900, 50, 50);
    page.Text(11100, 13800, 0, 0.55, LangText(23), Left);
    // Monthly graph box and legend.
    t.Polyline(QPolygon({QPoint(2250, 21400), QPoint(15250, 21400), QPoint(15250, 24900), QPoint(2250, 24900),
                         QPoint(2250, 21400)}));
    t.SetPen(10);
    // Only the eleven inner borders are drawn, since the box above supplies the outer two. Here a
    // column is a year, labelled by DrawYearLabels.
    for (int k = 2; k <= 12; ++k)
        t.Line(LongTermMonthX(k), 21400, LongTermMonthX(k), 24900);
    t.SetPen(24);
    t.Line(2300, 21000, 3000, 21000);
    page.Text(3100, 20900, 0, 0.55, LangText(858), Left);
    // The dotted sample matches the line style that DrawMonthlyGraph passes for its curves.
    t.SetPen(1, TPageLine::Dot);
    t.Line(6600, 21000, 7300, 21000);
    page.Text(7400, 20900, 0, 0.55, LangText(23), Left);
    // Sets a pen again before the arrow, which would otherwise follow the dotted one. Its text is
    // written by DrawYearLabels.
    t.SetPen(16);
    DrawLeftArrow(t, 9600, 10200, 21000, 50, 50);
    page.Text(12800, 20900, 0, 0.55, QStringLiteral("+/- ") + LangText(861), Left);
}

void DrawLongTermReportData(TPageWriter& page, const TLongTermReport& report)
{
    // The temporary lives until Draw returns, which is as long as its references are needed.
    TReportData(page, report).Draw();
}
