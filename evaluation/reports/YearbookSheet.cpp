/*
 * Draws the yearbook sheet of a station in two passes over one fixed grid of logical units: a
 * frame of lines and captions that needs no data, and the values placed into it. The frame and the
 * values repeat the same coordinates instead of sharing them, so a moved row or column has to be
 * changed in both; only the day rows come from one common function. Values reach the page through
 * one formatter with the sheet's decimals and separator. Peak times are turned into days before
 * they are printed, while the dates of low values are used as they are.
 */
#include "evaluation/reports/YearbookSheet.h"

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr TPageAlign Left = TPageAlign::Left;
constexpr TPageAlign Centre = TPageAlign::Centre;
constexpr TPageAlign Right = TPageAlign::Right;
constexpr TPageAlign Measure = TPageAlign::Measure;

constexpr int PageRight = 17500;
constexpr int LabelGap = 100; // between texts that share a line, and to the frame
// The main values' row labels and their unit share the column from x 600 to 1800.
constexpr int MainValueLabelLeft = 700;
// Leaves 50 units to the column line at x 1800.
constexpr int MainValueUnitRight = 1750;
constexpr int NumberLabelLeft = 15400;
const QString NumberLabel = QStringLiteral("Nr. ");

struct TSegment {
    int X1, Y1, X2, Y2;
};

// The pen width stays set on the target after the call. The frame relies on this where it draws
// further lines or the rectangle directly on the target.
void Lines(TPageWriter& page, int width, std::initializer_list<TSegment> segments)
{
    page.Target().SetPen(width);
    for (const TSegment& s : segments)
        page.Target().Line(s.X1, s.Y1, s.X2, s.Y2);
}

struct TLabel {
    int X, Y;
    const char* Text;
};

void Labels(TPageWriter& page, double size, TPageAlign align, std::initializer_list<TLabel> labels)
{
    // The literals hold umlauts as UTF-8, as in "Gewässer", so a Latin-1 conversion would garble
    // them.
    for (const TLabel& l : labels)
        page.Text(l.X, l.Y, 0, size, QString::fromUtf8(l.Text), align);
}

QString Y(int year)
{
    return QString::number(year);
}

// "12." with "+" when the extreme occurred again; empty without a value.
QString DayText(double value, double date, bool repeat)
{
    // Both are tested because the day can only be taken from a real date, and a date without a
    // value must not leave a lone day number in the column.
    if (IsReportMissing(value) || IsReportMissing(date))
        return {};
    return QString::number(DayPartOf(date)) + QLatin1Char('.') + (repeat ? QStringLiteral("+") : QString());
}

// The day a peak time belongs to: a peak at 24:00 is the last value of the day before. No time
// (0 or the missing value) stays as it is.
double PeakDay(double time)
{
    // The two "no time" cases must bypass the conversion; otherwise they could turn into another
    // number that the later tests for 0 or missing no longer recognise.
    return time == 0 || IsReportMissing(time) ? time : DayOfTimeStamp(time);
}

// The year of a main table date with "+" for a repeat; empty without a date.
QString YearText(double date, bool repeat)
{
    // Unlike DayText this also treats 0 as no date, and it does not look at the value.
    if (date == 0 || IsReportMissing(date))
        return {};
    return QString::number(YearPartOf(date)) + (repeat ? QStringLiteral("+") : QString());
}

// Lives only for one drawing call: it holds references to the writer, the sheet and the sheet's
// page, so none of them may end before it. The member p is a short name for sheet.Page.
class TSheetData {
public:
    TSheetData(TPageWriter& page, const TYearbookSheet& sheet) : page(page), sheet(sheet), p(sheet.Page) {}
    void Draw();

private:
    QString Value(double v) const { return FormatYearbookValue(v, sheet.Decimals, sheet.Separator); }
    void DrawDayValues(int m);
    void DrawMonthValues(int m);
    void DrawPeriodMonthValues(int m);
    void DrawYearMainValues();
    void DrawYearValue(int valueX, int dateX, int y, const TMainValueRecord& r, int row);
    void DrawPeriodMainValues();
    void DrawDurationRows();
    void DrawExtremeRows();
    void DrawYearLabels();
    void DrawStationTexts();

    TPageWriter& page;
    const TYearbookSheet& sheet;
    const TYearbookPage& p;
};

void TSheetData::Draw()
{
    // Month columns count from 1, and the three month blocks stand under each other in the same
    // column, so one m serves them all. The sections have their own fixed places and pass no
    // results to each other.
    for (int m = 1; m <= YearbookMonthCount; ++m) {
        DrawDayValues(m);
        DrawMonthValues(m);
        DrawPeriodMonthValues(m);
    }
    DrawYearMainValues();
    DrawPeriodMainValues();
    DrawDurationRows();
    DrawExtremeRows();
    DrawYearLabels();
    DrawStationTexts();
}

// The first day of month column m (1 = November of the year before).
double MonthStart(int year, int m)
{
    // Columns 1 and 2 are November and December of the year before (10 + m), and from column 3 on
    // the month is m - 2: column 3 is January and column 14 December of the year itself.
    return m <= 2 ? EncodeDate(year - 1, 10 + m, 1) : EncodeDate(year, m - 2, 1);
}

void TSheetData::DrawDayValues(int m)
{
    const double first = MonthStart(p.Year, m);
    // Right edge of the column's numbers, 2400 for the first column and 4650 for the third, a
    // little left of the column line. The month and period blocks below arrive at the same edge.
    const int x = 1125 * m + 1275;
    for (const TMainTableDay& day : p.DayValues.Days) {
        // The year has to match as well as the month, because November and December each have two
        // columns, one for the year before and one for the year itself. Days outside the column's
        // month are skipped, so the list needs no particular order.
        if (MonthPartOf(day.Date) != MonthPartOf(first) || YearPartOf(day.Date) != YearPartOf(first))
            continue;
        // A day with this bit set leaves its cell empty, whatever Mean holds.
        if (!(day.Flags & 0x8000))
            page.Text(x, YearbookDayRowY(DayPartOf(day.Date)), 0, 0.6, Value(day.Mean), Right);
    }
}

void TSheetData::DrawMonthValues(int m)
{
    // Months is indexed by the column number itself, from 1, whereas the period records below
    // count their months from 0.
    const TYearbookMainValue& v = p.DayValues.Months[size_t(m)];
    const int t = 1125 * m + 1275;
    // The five rows are day and value of the low, the mean, then value and day of the high, at the
    // heights of the frame's captions from 11200 to 12400. Only the high's time goes through
    // PeakDay.
    page.Text(t + 100, 11200, 0, 0.6, DayText(v.Low, v.LowDate, v.LowRepeat), Right);
    page.Text(t, 11500, 0, 0.6, Value(v.Low), Right);
    page.Text(t, 11800, 0, 0.6, Value(v.Mean), Right);
    page.Text(t, 12100, 0, 0.6, Value(v.High), Right);
    page.Text(t + 100, 12400, 0, 0.6, DayText(v.High, PeakDay(v.HighTime), v.HighRepeat), Right);
}

void TSheetData::DrawPeriodMonthValues(int m)
{
    // November and December from the hydrological set's first columns, the rest from the calendar set.
    const std::optional<TMainValues>& set = m <= 2 ? p.HydrologicalMain : p.CalendarMain;
    // The sets are optional independently of each other: without the hydrological one only the
    // first two columns stay empty, without the calendar one the columns from January on.
    if (!set)
        return;
    // Converts the column to the set's own month index from 0: columns 1 and 2 give 0 and 1,
    // column 3 starts again at 0 for January, and column 14 gives 11.
    const size_t c = size_t(m <= 2 ? m - 1 : m - 3);
    const auto& r = set->Records;
    const int h = 1125 * (m - 1) + 2150;
    const int v = 1125 * (m - 1) + 2400;
    page.Text(h, 13330, 0, 0.6, YearText(r[msLowest].LowDate[c], r[msLowest].LowFlag[c]), Centre);
    // Indexed directly by the row number, so the rows from msLowest to msHighest must stay within
    // 0..4 and keep the order of the frame's captions NW, MNW, MW, MHW, HW.
    const int rowY[] = {13600, 13900, 14200, 14500, 14800};
    for (int row = msLowest; row <= msHighest; ++row)
        page.Text(v, rowY[row], 0, 0.6, Value(MeanOrMissing(r[size_t(row)].Count[c], r[size_t(row)].Value[c])),
                  Right);
    page.Text(h, 15100, 0, 0.6, YearText(PeakDay(r[msHighest].HighDate[c]), r[msHighest].HighFlag[c]),
              Centre);
}

void TSheetData::DrawYearMainValues()
{
    const TYearbookDayValues& d = p.DayValues;
    // Baselines 17450, 17750 and 18050 for the low, mean and high row, the same as those of the
    // row labels in the frame and of the units in DrawStationTexts. The half years have values but
    // no date column; the mean row has no dates at all.
    const int nw = 17150 + 300, mw = 17150 + 600, hw = 17150 + 900;
    page.Text(2700, nw, 0, 0.6, Value(d.Hydrological.Low), Right);
    page.Text(4300, nw, 0, 0.6, FormatYearbookDate(d.Hydrological.LowDate), Right);
    page.Text(5500, nw, 0, 0.6, Value(d.Winter.Low), Right);
    page.Text(6700, nw, 0, 0.6, Value(d.Summer.Low), Right);
    page.Text(8100, nw, 0, 0.6, Value(d.Calendar.Low), Right);
    page.Text(9600, nw, 0, 0.6, FormatYearbookDate(d.Calendar.LowDate), Right);
    page.Text(2700, mw, 0, 0.6, Value(d.Hydrological.Mean), Right);
    page.Text(5500, mw, 0, 0.6, Value(d.Winter.Mean), Right);
    page.Text(6700, mw, 0, 0.6, Value(d.Summer.Mean), Right);
    page.Text(8100, mw, 0, 0.6, Value(d.Calendar.Mean), Right);
    page.Text(2700, hw, 0, 0.6, Value(d.Hydrological.High), Right);
    page.Text(4300, hw, 0, 0.6, FormatYearbookDate(PeakDay(d.Hydrological.HighTime)), Right);
    page.Text(5500, hw, 0, 0.6, Value(d.Winter.High), Right);
    page.Text(6700, hw, 0, 0.6, Value(d.Summer.High), Right);
    page.Text(8100, hw, 0, 0.6, Value(d.Calendar.High), Right);
    page.Text(9600, hw, 0, 0.6, FormatYearbookDate(PeakDay(d.Calendar.HighTime)), Right);
}

// Serves the hydrological and the calendar year alike; the caller passes the x positions. The rows
// between the lowest and the highest never print a date.
void TSheetData::DrawYearValue(int valueX, int dateX, int y, const TMainValueRecord& r, int row)
{
    const double value = MeanOrMissing(r.YearCount, r.YearValue);
    page.Text(valueX, y, 0, 0.6, Value(value), Right);
    // The extreme rows keep a date only when a year gave them a value; the highest row's date is
    // the time of its peak.
    if ((row == msLowest || row == msHighest) && !IsReportMissing(value))
        page.Text(dateX, y, 0, 0.6, FormatYearbookDate(row == msHighest ? PeakDay(r.YearDate) : r.YearDate),
                  Right);
}

void TSheetData::DrawPeriodMainValues()
{
    for (int row = msLowest; row <= msHighest; ++row) {
        // Row 0 falls on 20450 and row 4 on 21650, the baselines of the frame's labels NW to HW.
        const int y = 20150 + 300 * (row + 1);
        if (p.HydrologicalMain) {
            const TMainValueRecord& r = p.HydrologicalMain->Records[size_t(row)];
            DrawYearValue(2700, 4300, y, r, row);
            // Winter and summer halves are taken from the hydrological set alone; the calendar
            // part of the table has no columns for them.
            page.Text(5500, y, 0, 0.6, Value(MeanOrMissing(r.HalfYear1Count, r.HalfYear1Value)), Right);
            page.Text(6700, y, 0, 0.6, Value(MeanOrMissing(r.HalfYear2Count, r.HalfYear2Value)), Right);
        }
        if (p.CalendarMain)
            DrawYearValue(8100, 9600, y, p.CalendarMain->Records[size_t(row)], row);
    }
}

void TSheetData::DrawDurationRows()
{
    if (!p.Duration)
        return;
    const TDurationBlock& b = p.Duration->Block;
    // One test serves both year columns, since the year from November to October contains the same
    // February as the calendar year.
    const bool leap = IsLeapYear(p.Year);
    for (int row = 1; row <= DurationClassCount; ++row) {
        // Runs through the classes backwards: row 1 shows the last class and the bottom row shows
        // class 0. All columns of a row must use this same index.
        const size_t c = size_t(DurationClassCount - row);
        const int y = 16346 + 204 * row;
        page.Text(11400, y, 0, 0.55, QString::number(qRound(b.Classes[c])), Right);
        // The first row keeps its class number in every year, but gets values for the two single
        // years only in a leap year. The period columns below leave it empty even then.
        if (row > 1 || leap) {
            page.Text(12600, y, 0, 0.55, Value(b.Hydrological[c]), Right);
            page.Text(13700, y, 0, 0.55, Value(b.Calendar[c]), Right);
        }
        if (row > 1) {
            page.Text(14800, y, 0, 0.55, Value(b.Upper[c]), Right);
            page.Text(15900, y, 0, 0.55, Value(b.Mean[c]), Right);
            page.Text(17000, y, 0, 0.55, Value(b.Lower[c]), Right);
        }
    }
}

void TSheetData::DrawExtremeRows()
{
    const auto& low = p.Extremes.Low;   // descending: the lowest is last
    const auto& high = p.Extremes.High; // ascending: the highest is last
    // The rank numbers go as far as the longer of the two lists, so a short list leaves blank
    // cells beside numbered rows. Two empty lists give no numbers.
    for (size_t n = 1; n <= std::max(low.size(), high.size()); ++n)
        page.Text(1200, 23400 + 210 * int(n), 0, 0.6, QString::number(n), Right);
    for (size_t n = 1; n <= low.size(); ++n) {
        // Both lists are read from the end, so rank 1 is the lowest low and, further down, the
        // highest peak. Starting n at 1 keeps the unsigned index in range: with 10 entries it runs
        // from 9 to 0. Rank 1 stands at y 23610, rank 10 at 25500.
        const TExValue& e = low[low.size() - n];
        const int y = 23400 + 210 * int(n);
        page.Text(2300, y, 0, 0.6, Value(e.Value), Right);
        page.Text(4700, y, 0, 0.6, FormatYearbookDate(e.Time), Right);
    }
    for (size_t n = 1; n <= high.size(); ++n) {
        const TExValue& e = high[high.size() - n];
        const int y = 23400 + 210 * int(n);
        page.Text(6600, y, 0, 0.6, Value(e.Value), Right);
        // A flood that peaks at midnight is listed under the day it ended; the lows above need no
        // such step because their time is printed directly.
        page.Text(9000, y, 0, 0.6, FormatYearbookDate(PeakDay(e.Time)), Right);
    }
}

void TSheetData::DrawYearLabels()
{
    const int y = p.Year;
    const int f = p.FirstYear;
    const QString n = QString::number(p.PeriodYears());
    const QString period = Y(f) + QLatin1Char('/') + Y(y);
    page.Text(17500, 300, 0, 0.8, Y(y), Right);
    page.Text(4500, 15800, 0, 0.6, Y(y), Centre);
    page.Text(8550, 15800, 0, 0.6, Y(y), Centre);
    // The (*) refers to the footnote in the frame that explains the hydrological year.
    page.Text(4500, 19400, 0, 0.6, period + QStringLiteral(" (*)  ") + n + QStringLiteral(" Jahre"), Centre);
    page.Text(8550, 19400, 0, 0.6, period, Centre);
    page.Text(12450, 16250, 0, 0.55, Y(y), Centre);
    page.Text(13550, 16250, 0, 0.55, Y(y), Centre);
    page.Text(14650, 15750, 0, 0.55, period, Centre);
    page.Text(15300, 15750, 0, 0.55, n + QStringLiteral(" Kalenderjahre"), Left);
    // The first two month columns belong to the year before, so their period is shifted by one:
    // for 1991 to 2000 they are headed 1990/1999 and the others 1991/2000. The single years above
    // the daily values are split in the same way.
    page.Text(2700, 13000, 0, 0.6, Y(f - 1) + QLatin1Char('/') + Y(y - 1), Centre);
    page.Text(10550, 13000, 0, 0.6, period + QStringLiteral("     ") + n + QStringLiteral(" Jahre"), Centre);
    page.Text(10550, 3100, 0, 0.8, Y(y), Centre);
    page.Text(2700, 3100, 0, 0.8, Y(y - 1), Centre);
}

void TSheetData::DrawStationTexts()
{
    const TMsParameter& st = sheet.Station;
    const QString unit = YearbookDisplayUnit(sheet.Sensor);
    // Stays empty for a reference mode other than 1 or 2, so that the line shows only its caption.
    QString datum;
    if (p.ReferenceMode == 1 || p.ReferenceMode == 2) {
        QString level = QString::number(p.ReferenceLevel, 'f', 2);
        // Drops trailing zeros and then the point itself: 12.50 becomes 12.5 and 12.00 becomes 12.
        // Once the point is gone the loop ends, which keeps 100.00 from shrinking below 100.
        while (level.contains(QLatin1Char('.')) && (level.endsWith(QLatin1Char('0')) || level.endsWith(QLatin1Char('.'))))
            level.chop(1);
        // The separator is exchanged only now, because the trimming above looks for a point, which
        // QString::number writes in any locale.
        datum = (p.ReferenceMode == 1 ? QStringLiteral("NN+ ") : QStringLiteral("NN- ")) +
                level.replace(QLatin1Char('.'), sheet.Separator) + QLatin1Char(' ') + unit;
    }
    Labels(page, 0.8, Left,
           {{50, 1300, "AE0:"},
            {50, 1800, "PNP:"},
            {50, 2300, "Lage:"},
            {10700, 1300, "Pegel:"},
            {10700, 1800, "Gewässer:"},
            {10700, 2300, "Gebiet:"}});
    page.Text(NumberLabelLeft, 1300, 0, 0.8, NumberLabel, Left);
    page.Text(1700, 1300, 0, 0.8, st.CatchmentArea.trimmed() + QStringLiteral(" km²"), Left);
    page.Text(1700, 1800, 0, 0.8, datum, Left);
    page.Text(1700, 2300, 0, 0.8, st.Location.trimmed(), Left);
    page.Text(8750, 2300, 0, 0.8, unit, Centre);
    // The unit stands between the widest row label ("MHW") and the column line.
    const int labelsEnd = MainValueLabelLeft + page.Text(0, 0, 0, 0.6, QStringLiteral("MHW"), Measure);
    // These are the baselines of the eight main value labels, three for the year and five for the
    // period. The width passed is what remains after the label and a gap of 100: with "MHW" 500
    // units wide, 1750 - 1200 - 100 = 450.
    for (int y : {17450, 17750, 18050, 20450, 20750, 21050, 21350, 21650})
        page.FittedText(MainValueUnitRight, y, 0.6, unit, Right, MainValueUnitRight - labelsEnd - LabelGap);
    page.Text(2000, 23200, 0, 0.6, unit, Centre);
    page.Text(6400, 23200, 0, 0.6, unit, Centre);
    page.Text(14600, 15400, 0, 0.8, QStringLiteral("Unterschrittene Wasserstände ") + unit, Centre);
    page.Text(12400, 1300, 0, 0.8, st.Name.trimmed(), Left);
    page.Text(12400, 1800, 0, 0.8, st.WaterName.trimmed(), Left);
    page.Text(12400, 2300, 0, 0.8, sheet.AreaName, Left);
    // A number too long for its place moves left toward its label, and shrinks when that is not enough.
    const QString number = st.Nr.trimmed();
    const int labelEnd = NumberLabelLeft + page.Text(0, 0, 0, 0.8, NumberLabel, Measure) + LabelGap;
    const int fullWidth = page.Text(0, 0, 0, 0.8, number, Measure);
    // The usual start is 16100 and the text must end by 17400. If the label ends at 15900 with its
    // gap, a number 1400 wide starts at 16000; one 1800 wide would need 15600, is held at 15900
    // and has to fit into 1500.
    const int numberLeft = std::max(std::min(16100, PageRight - LabelGap - fullWidth), labelEnd);
    page.FittedText(numberLeft, 1300, 0.8, number, Left, PageRight - LabelGap - numberLeft);
    // The two-character break comes first in the pattern, so a Windows line end counts as one
    // break and does not add an empty line. The first line stands at y 26240, below the footnote
    // at 26000.
    const QStringList note = st.Note.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int k = 1; k <= note.size(); ++k)
        page.Text(200, 26000 + 240 * k, 0, 0.6, note[k - 1].trimmed(), Left);
}

} // namespace

QString YearbookDisplayUnit(const TSsParameter& sensor)
{
    // The output unit applies only when the sensor's values are converted for output; otherwise
    // the sensor's own unit is shown.
    return (sensor.OutputCalc ? sensor.OutputUnit : sensor.Unit).trimmed();
}

int YearbookDayRowY(int day)
{
    // An extra 200 units set off each block of ten days: day 10 stands at 5796 and day 11 at 6200,
    // day 20 at 8036 and day 21 at 8440. Day 31 ends at 10480, above the line at 10900.
    const int gap = day <= 10 ? 0 : day <= 20 ? 200 : 400;
    return 3756 + 204 * day + gap;
}

// Needs no sheet data; the years, units and station captions are added by the data pass. The order
// of the line calls matters, because lines drawn directly on the target take the width set last.
void DrawYearbookSheetFrame(TPageWriter& page)
{
    TPageTarget& t = page.Target();
    page.Text(50, 300, 0, 0.8, QStringLiteral("Wasserstände"), Left);
    page.Text(8750, 800, 0, 4, QStringLiteral("W"), Centre);
    Lines(page, 28, {{0, 700, 17500, 700}});
    // Drawn with the width 28 left by the line before.
    t.Rectangle(0, 3000, 17500, 28000);
    Lines(page, 28, {{600, 3000, 600, 25800}, {0, 10900, 17500, 10900}, {3800, 3000, 3800, 15400}});
    Lines(page, 16, {{1600, 3000, 1600, 15400}, {600, 3900, 17500, 3900}, {2700, 3900, 2700, 3600}});
    // Short ticks between the month names from January on, in the width 16 of the call above. The
    // lines at 2700 and 3800 already bound the first two columns.
    for (int i = 1; i <= 11; ++i)
        t.Line(3800 + 1125 * i, 3900, 3800 + 1125 * i, 3600);
    const QLocale& locale = FormatSettings().Locale;
    // Column c shows the month of a day number that moves on by 30 for each column. Over 13 steps
    // that is 390 days against about 395 for 13 months, so the day drifts by only some five days
    // and no month is skipped or doubled. The names follow the locale of the format settings.
    for (int c = -1; c <= 12; ++c)
        page.Text(3237 + 1125 * c, 3500, 0, 0.8, locale.monthName(MonthPartOf(36145 + 30 * c), QLocale::ShortFormat),
                  Centre);
    page.Text(1100, 3400, 0, 0.8, QStringLiteral("Tag"), Centre);
    page.Text(100, 8300, 90, 1.0, QStringLiteral("Tageswerte"), Left);
    for (int d = 1; d <= 31; ++d)
        page.Text(1300, YearbookDayRowY(d), 0, 0.6, QString::number(d), Right);
    Lines(page, 16, {{600, 12900, 17500, 12900}, {600, 13300, 17500, 13300}});
    Labels(page, 0.6, Centre,
           {{1100, 11200, "Tag"}, {1100, 11500, "NW"}, {1100, 11800, "MW"}, {1100, 12100, "HW"}, {1100, 12400, "Tag"},
            {1100, 13330, "Jahr"}, {1100, 13600, "NW"}, {1100, 13900, "MNW"}, {1100, 14200, "MW"},
            {1100, 14500, "MHW"}, {1100, 14800, "HW"}, {1100, 15100, "Jahr"}});
    // Main values.
    Lines(page, 28, {{600, 15400, 17500, 15400}});
    Lines(page, 16, {{600, 16500, 10000, 16500}, {600, 19300, 10000, 19300}, {600, 19700, 10000, 19700},
                     {1800, 15400, 1800, 22800}, {4600, 16100, 4600, 19300}, {4600, 19700, 4600, 22800}});
    Lines(page, 28, {{7100, 15400, 7100, 22800}});
    Lines(page, 16, {{3000, 16100, 3000, 16500}, {5900, 16100, 5900, 16500}, {8300, 16100, 8300, 16500}});
    page.Text(100, 18000, 90, 1.0, QStringLiteral("Hauptwerte"), Left);
    Labels(page, 0.75, Centre, {{4500, 15450, "Abflußjahr (*)"}, {8550, 15450, "Kalenderjahr"}});
    Labels(page, 0.6, Centre,
           {{2400, 16100, "Jahr"}, {3800, 16100, "Datum"}, {5300, 16100, "Winter"}, {6500, 16100, "Sommer"},
            {7700, 16100, "Jahr"}, {8950, 16100, "Datum"}});
    Labels(page, 0.6, Left,
           {{MainValueLabelLeft, 17450, "NW"},
            {MainValueLabelLeft, 17750, "MW"},
            {MainValueLabelLeft, 18050, "HW"},
            {MainValueLabelLeft, 20450, "NW"},
            {MainValueLabelLeft, 20750, "MNW"},
            {MainValueLabelLeft, 21050, "MW"},
            {MainValueLabelLeft, 21350, "MHW"},
            {MainValueLabelLeft, 21650, "HW"}});
    // Extremes.
    Lines(page, 28, {{0, 22800, 10000, 22800}, {0, 25800, 17500, 25800}});
    Lines(page, 16, {{600, 23500, 10000, 23500}, {1400, 22800, 1400, 25800}, {5700, 22800, 5700, 25800},
                     {2600, 23500, 2600, 23200}, {6900, 23500, 6900, 23200}});
    page.Text(100, 25500, 90, 1.0, QStringLiteral("Extremwerte"), Left);
    Labels(page, 0.75, Centre, {{3500, 22850, "Niedrigwasser"}, {8000, 22850, "Hochwasser"}});
    Labels(page, 0.6, Centre, {{4200, 23200, "Datum"}, {8500, 23200, "Datum"}});
    // Duration table.
    Lines(page, 28, {{10000, 15400, 10000, 25800}});
    Lines(page, 16, {{10600, 15400, 10600, 25800}, {10600, 16500, 17500, 16500}, {11900, 15400, 11900, 25800}});
    // Separators of the duration table's value columns, again in the width 16 set just before.
    for (int x : {13000, 14100, 15200, 16300})
        t.Line(x, 16500, x, 16000);
    page.Text(10100, 22000, 90, 1.0, QStringLiteral("Dauertabelle"), Left);
    Labels(page, 0.55, Centre,
           {{11250, 15500, "Unter"}, {11250, 15750, "schreitungs"}, {11250, 16000, "dauer"}, {11250, 16250, "in Tagen"},
            {12450, 15750, "Abfluß"}, {12450, 16000, "jahr (*)"}, {13550, 15750, "Kalender"}, {13550, 16000, "jahr"},
            {14650, 16000, "Obere"}, {14650, 16250, "Hüllwerte"}, {15750, 16000, "Mittlere"}, {15750, 16250, "Werte"},
            {16850, 16000, "Untere"}, {16850, 16250, "Hüllwerte"}});
    page.Text(200, 26000, 0, 0.6, QStringLiteral("(*) Abflußjahr: 1.11 des Vorjahres bis 31.10"), Left);
}

void DrawYearbookSheetData(TPageWriter& page, const TYearbookSheet& sheet)
{
    // The drawing object is a temporary that ends with this statement, so its references to page
    // and sheet cannot outlive them.
    TSheetData(page, sheet).Draw();
}
