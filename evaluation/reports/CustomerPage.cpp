/*
 * Draws a one-page yearly sheet for one sensor in two independent passes over the same
 * coordinates. The frame pass draws rules, captions and legends from the station, sensor and
 * settings and needs no statistics. The data pass fills in the numbers and curves: the year
 * statistic feeds the upper block, the long-term statistic the table and the lower graph. Both
 * passes take columns and rows from the same position functions, which is what keeps values under
 * their captions. Coordinates grow downwards, and many heights are literals repeated in both
 * passes, so a row must be moved in both.
 */
#include "evaluation/reports/CustomerPage.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/YearStatistic.h"
#include "platform/settings/Registry.h"

#include <QRegularExpression>

#include <cmath>

namespace {

constexpr TPageAlign Left = TPageAlign::Left;
constexpr TPageAlign Centre = TPageAlign::Centre;
constexpr TPageAlign Right = TPageAlign::Right;
constexpr QChar Dot = QLatin1Char('.');
// Left edge of the month columns and of both graphs. Together with GraphWidth it gives the right
// edge, 1900 + 13700 = 15600, which is written as a literal in many calls and must follow any
// change here.
constexpr int GraphLeft = 1900;
constexpr int GraphWidth = 13700;

// The number is compared without its padding blanks. CustomerPageDecimals and the page heading
// make the same comparison on their own, so a change of number has to reach all three.
bool IsLevelSensor(const TSsParameter& sensor)
{
    return sensor.Nr.trimmed() == QLatin1String("0010");
}

QString Unit(const TSsParameter& sensor)
{
    return sensor.Unit.trimmed();
}

// The difference of two levels is a plain length, so a level sensor's amplitude prints in metres
// whatever unit its values carry.
QString AmplitudeUnit(const TSsParameter& sensor)
{
    return IsLevelSensor(sensor) ? QStringLiteral("m") : Unit(sensor);
}

// Date formatter handed to the shared year line. The stamp is first assigned to its day, then the
// parts are padded with zeros, as in 05.03.2009.
QString DayText(double time)
{
    const double day = DayOfTimeStamp(time);
    return QStringLiteral("%1.%2.%3")
        .arg(DayPartOf(day), 2, 10, QLatin1Char('0'))
        .arg(MonthPartOf(day), 2, 10, QLatin1Char('0'))
        .arg(YearPartOf(day), 4, 10, QLatin1Char('0'));
}

void HLine(TPageTarget& t, int y)
{
    t.Line(0, y, 16800, y);
}

void Box(TPageTarget& t, int left, int top, int right, int bottom)
{
    // The first corner is repeated as the fifth point to close the outline.
    t.Polyline(QPolygon({QPoint(left, top), QPoint(right, top), QPoint(right, bottom), QPoint(left, bottom),
                         QPoint(left, top)}));
}

// Keeps references to the page and its data, so both must outlive the object. The decimals are
// fixed once from the sensor number, which makes values, marks and axes agree in precision.
class TCustomerData {
public:
    TCustomerData(TPageWriter& page, const TCustomerPage& c)
        : page(page), c(c), decimals(CustomerPageDecimals(c.Sensor.Nr))
    {
    }
    void Draw();

private:
    QString Value(double v) const { return FormatYearbookValue(v, decimals, Dot); }
    void WriteMonthRow(const TRowValues& values, int y);
    void DrawDailyValues();
    void DrawMonthRows();
    void DrawYearLine();
    void DrawYearLabels();
    void DrawDailyGraph();
    void DrawLongTermTable();
    void DrawMonthlyGraph();

    TPageWriter& page;
    const TCustomerPage& c;
    int decimals;
};

void TCustomerData::Draw()
{
    DrawDailyValues();
    DrawMonthRows();
    DrawYearLine();
    DrawYearLabels();
    DrawDailyGraph();
    DrawLongTermTable();
    DrawMonthlyGraph();
}

// Prints one value per month column and needs at least twelve entries. An empty entry leaves its
// column blank. The value ends at the column's value position and its mark starts 80 units to the
// right, so the digits stay aligned with or without a mark.
void TCustomerData::WriteMonthRow(const TRowValues& values, int y)
{
    const TRowMarks marks(values, decimals);
    for (size_t k = 1; k <= 12; ++k) {
        if (!values[k - 1])
            continue;
        page.Text(CustomerValueX(int(k)), y, 0, 0.5, Value(*values[k - 1]), Right);
        page.Text(CustomerValueX(int(k)) + 80, y, 0, 0.5, marks.MarkOf(k - 1), Left);
    }
}

void TCustomerData::DrawDailyValues()
{
    for (int month = 1; month <= 12; ++month) {
        const TRowValues values = MonthDayMeans(c.YearStat, month);
        // Marks are worked out for each month separately, from that month's values and with the
        // printed number of decimals.
        const TRowMarks marks(values, decimals);
        for (size_t d = 1; d <= values.size(); ++d) {
            if (!values[d - 1])
                continue;
            const int y = CustomerDayRowY(int(d));
            page.Text(CustomerValueX(month), y, 0, 0.5, Value(*values[d - 1]), Right);
            page.Text(CustomerValueX(month) + 200, y, 0, 0.5, marks.MarkOf(d - 1), Right);
        }
    }
}

void TCustomerData::DrawMonthRows()
{
    const TYearMonthRows rows = YearMonthRows(c.YearStat);
    // A time of zero means the month has no maximum, so no date is printed. Otherwise only the day
    // appears, for example "17.", since the column already names the month.
    for (size_t k = 1; k <= 12; ++k)
        if (rows.MaxTimes[k - 1] != 0)
            page.Text(CustomerValueX(int(k)) - 200, 9910, 0, 0.5,
                      QString::number(DayPartOf(DayOfTimeStamp(rows.MaxTimes[k - 1]))) + QLatin1Char('.'), Centre);
    WriteMonthRow(rows.Means, 9240);
    WriteMonthRow(rows.Maxima, 9680);
    WriteMonthRow(rows.Amplitudes, 10370);
}

void TCustomerData::DrawYearLine()
{
    ::DrawYearLine(page, c.YearStat, {10830, 0.6, 2100, 4600, 8500, 13500, QStringLiteral("Spitze"), DayText}, decimals,
                   Dot);
}

void TCustomerData::DrawYearLabels()
{
    static const char* const roman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI"};
    page.Text(100, 2050, 0, 1.0, QString::number(c.Year), Left);
    page.Text(100, 11300, 0, 0.6, QString::number(c.FirstYear), Left);
    for (int k = 1; k <= 12; ++k)
        page.Text(CustomerMonthX(k) + 600, 24120, 0, 0.6, QString::number(c.Year - 12 + k), Centre);
    const int days = DaysInYearOf(EncodeDate(c.Year, 1, 1));
    page.Text(GraphLeft, 11800, 0, 0.55, QStringLiteral("1"), Centre);
    page.Text(15600, 11800, 0, 0.55, QString::number(days), Centre);
    page.Text(15950, 11800, 0, 0.55, QStringLiteral("Tage"), Left);
    int startX = GraphLeft;
    for (int month = 1; month <= 11; ++month) {
        // One-based number of the next month's first day. For January this is 31 + 1 = 32, so n -
        // 1 prints 31, the month's last day; for February it gives 59, or 60 in a leap year.
        const int n = int(EncodeDate(c.Year, month + 1, 1) - EncodeDate(c.Year, 1, 1)) + 1;
        const int x = DayX(GraphLeft, GraphWidth, n - 1, days);
        page.Text(x, 11800, 0, 0.55, QString::number(n - 1), Centre);
        page.Target().SetPen(1, TPageLine::Dot);
        page.Target().Line(x, 12100, x, 15900);
        // The numeral is centred between the previous month boundary and this one. December has no
        // boundary after it, so its numeral is placed separately below, and the table of numerals
        // ends at XI.
        page.Text(startX + (x - startX) / 2, 16000, 0, 0.6, QString::fromLatin1(roman[month - 1]), Centre);
        startX = x;
    }
    page.Text(15000, 16000, 0, 0.6, QStringLiteral("XII"), Centre);
}

void TCustomerData::DrawDailyGraph()
{
    const TValueScale scale{c.Settings.YMin, c.Settings.YMax, 15900, 3800};
    DrawValueAxis(page, scale, {0, 0, 1800, -110, 0.55, GraphLeft, 15600, false}, decimals, Dot);
    if (!scale.Valid())
        return;
    TPageTarget& t = page.Target();
    DrawDailyCurves(t, c.YearStat, scale, GraphLeft, GraphWidth, QRect(QPoint(GraphLeft, 12100), QPoint(15600, 15900)));
    t.SetPen(16);
    // Without any days behind it the long-term mean has no meaning, so the arrow in the right
    // margin is left out.
    if (c.LongTerm.LongTermMeanDays > 0)
        DrawLeftArrow(t, 15600, 16100, scale.Y(c.LongTerm.LongTermMean), 200, 100);
    std::uint16_t flags = 0;
    // This call also fills the flags, so it must come before the test below. The dashed line for
    // the year's mean appears only when the year is complete.
    const int y = scale.Y(c.YearStat.GetMeanOfYear(flags));
    if (flags == sfComplete) {
        t.SetPen(1, TPageLine::Dash);
        t.Line(GraphLeft, y, 15600, y);
    }
}

void TCustomerData::DrawLongTermTable()
{
    const TLongTermStatistic& lt = c.LongTerm;
    const TSameMonthRows rows = SameMonthRows(lt);
    TRowValues amplitudes;
    // Each pass handles one calendar month across all years. The year of the extreme goes beneath
    // the value that WriteMonthRow prints later; a time of zero means there is no extreme.
    for (int k = 1; k <= 12; ++k) {
        if (rows.MaxTimes[size_t(k - 1)] != 0)
            page.Text(CustomerValueX(k), 17700, 0, 0.5, QString::number(YearPartOf(rows.MaxTimes[size_t(k - 1)])), Right);
        if (rows.MinTimes[size_t(k - 1)] != 0)
            page.Text(CustomerValueX(k), 18300, 0, 0.5, QString::number(YearPartOf(rows.MinTimes[size_t(k - 1)])), Right);
        // The largest monthly amplitude as printed; the earliest year wins a tie.
        std::optional<double> largest;
        int largestYear = 0;
        for (int year = lt.StartYear; year <= lt.EndYear; ++year) {
            double highTime = 0, lowTime = 0;
            std::uint16_t highFlags = 0, lowFlags = 0;
            const double high = lt.GetMaxOfMonth(year, k, highTime, highFlags);
            const double low = lt.GetMinOfMonth(year, k, lowTime, lowFlags);
            // A year counts only when the month has both a highest and a lowest value.
            if (highTime == 0 || lowTime == 0)
                continue;
            // Both values are brought to their printed form before subtracting, so the amplitude
            // agrees with the figures a reader sees. With two decimals, 401.236 and 400.114 become
            // 401.24 and 400.11, giving 1.13, while the raw difference of 1.122 would print as
            // 1.12.
            const double amplitude = PrintedYearbookValue(high, decimals) - PrintedYearbookValue(low, decimals);
            if (!largest || amplitude > *largest) {
                largest = amplitude;
                largestYear = YearPartOf(highTime);
            }
        }
        // The entry is added even when empty, because WriteMonthRow finds a month by its position
        // and expects twelve.
        amplitudes.push_back(largest);
        if (largest)
            page.Text(CustomerValueX(k), 18850, 0, 0.5, QString::number(largestYear), Right);
    }
    WriteMonthRow(rows.Means, 17050);
    WriteMonthRow(rows.Maxima, 17500);
    WriteMonthRow(rows.Minima, 18100);
    WriteMonthRow(amplitudes, 18650);

    // The caption always prints; only the number is dropped when there is no mean. The extremes
    // below are dropped together with their captions.
    page.Text(2100, 19200, 0, 0.55,
              LangText(11) + QStringLiteral(": ") +
                  (lt.LongTermMeanDays > 0 ? Value(lt.LongTermMean) : QString()),
              Left);
    if (lt.LongTermMaxTime != 0)
        page.Text(4600, 19200, 0, 0.55,
                  QStringLiteral("Spitze: ") + Value(lt.LongTermMax) + QStringLiteral(" (") +
                      FormatYearbookDate(DayOfTimeStamp(lt.LongTermMaxTime)) + QLatin1Char(')'),
                  Left);
    if (lt.LongTermMinTime != 0)
        page.Text(8500, 19200, 0, 0.55,
                  LangText(57) + QStringLiteral(": ") + Value(lt.LongTermMin) + QStringLiteral(" (") +
                      FormatYearbookDate(DayOfTimeStamp(lt.LongTermMinTime)) + QLatin1Char(')'),
                  Left);
    // The span needs both extremes, so one missing time suppresses it.
    if (lt.LongTermMaxTime != 0 && lt.LongTermMinTime != 0)
        page.Text(13500, 19200, 0, 0.55, LangText(855) + QStringLiteral(": ") + Value(lt.LongTermMax - lt.LongTermMin),
                  Left);
}

void TCustomerData::DrawMonthlyGraph()
{
    const TValueScale scale{c.Settings.YMin2, c.Settings.YMax2, 24000, 3100};
    DrawValueAxis(page, scale, {0, 0, 1800, -110, 0.55, GraphLeft, 15600, false}, decimals, Dot);
    if (!scale.Valid())
        return;
    TPageTarget& t = page.Target();
    // The curves also yield the mean for the arrow. It may be absent, or lie outside the
    // configured range, where the arrow would point beside the graph; both cases draw none.
    const std::optional<double> weightedMean =
        DrawMonthlyCurves(t, c.LongTerm, c.Year, scale, GraphLeft, GraphWidth,
                          QRect(QPoint(GraphLeft, 20900), QPoint(15600, 24000)), TPageLine::Dash);
    t.SetPen(16);
    if (weightedMean && scale.Holds(*weightedMean))
        DrawLeftArrow(t, 15600, 16100, scale.Y(*weightedMean), 200, 100);
}

} // namespace

// Starts from built-in texts and replaces each one separately, so a key with only one entry
// changes only that text. If the key cannot be opened, all the built-in texts remain.
TCustomerHeadTexts ReadCustomerHeadTexts()
{
    TCustomerHeadTexts head{QStringLiteral("Umweltamt"), QStringLiteral("Abteilung Gewässerschutz"),
                            QStringLiteral("Erstellt mit VANTOR 3")};
    TRegistry registry(TRegRoot::CurrentUser, true);
    if (!registry.OpenKey(QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\General"), false))
        return head;
    head.Office1 = registry.ReadString(QStringLiteral("CustomerPageOffice1")).value_or(head.Office1);
    head.Office2 = registry.ReadString(QStringLiteral("CustomerPageOffice2")).value_or(head.Office2);
    head.Supplier = registry.ReadString(QStringLiteral("CustomerPageSupplier")).value_or(head.Supplier);
    return head;
}

int CustomerPageDecimals(const QString& sensorNr)
{
    return sensorNr.trimmed() == QLatin1String("0010") ? 2 : 1;
}

// Left rule of month column k. The argument runs to 13, which gives the right edge of the last
// column: 1 gives 1900, 2 gives 1900 + 1141 = 3041 and 13 gives 15600.
int CustomerMonthX(int k)
{
    return GraphLeft + int(std::trunc((k - 1) * double(GraphWidth) / 12));
}

// Right end of the numbers in column k, 350 units before the column's right rule, which leaves
// room for the mark. Column 1 gives 1141 + 1550 = 2691, against a rule at 3041.
int CustomerValueX(int k)
{
    return int(std::trunc(k * double(GraphWidth) / 12)) + 1550;
}

// Rows are 200 units apart, with an extra 100 after every fifth day: day 5 lies at 3090 and day 6
// at 3390. The cap at 5 keeps day 31 in the last group, at 8790, so no gap separates it from day
// 30 at 8590.
int CustomerDayRowY(int day)
{
    const int g = std::min((day - 1) / 5, 5);
    return int(std::lrint((0.5 * g + day - 1) * 7400 / 37 + 2290));
}

void DrawCustomerPageFrame(TPageWriter& page, const TCustomerPage& c)
{
    TPageTarget& t = page.Target();
    t.SetPen(1);
    t.Rectangle(0, 0, 16800, 16300);
    t.Rectangle(0, 16400, 16800, 19500);
    t.Rectangle(0, 19600, 16800, 24500);
    if (!c.SymbolPicture.isNull())
        t.Picture(QRect(QPoint(250, 550), QPoint(1300, 1600)), c.SymbolPicture);
    // The two-character line break must be the first alternative, otherwise each such break would
    // match twice and insert an empty line.
    const QStringList note = c.Settings.Note.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int k = 0; k < note.size(); ++k)
        page.Text(0, 24600 + 300 * k, 0, 0.6, note[k], Left);
    page.Text(16800, 24600, 0, 0.6, c.Head.Supplier, Right);
    if (const TDornelSymbol* symbol = FindDornelSymbol(c.Settings.Symbol)) {
        page.Text(1400, 1100, 0, 0.7, QString::fromLatin1(symbol->Name), Left);
        page.Text(1400, 1350, 0, 0.7, QString::fromUtf8(symbol->SecondLine), Left);
    }
    // Bold stays in force for every text until it is switched off below, so the heading texts have
    // to remain between the two assignments.
    page.Bold = true;
    const QString sensorNr = c.Sensor.Nr.trimmed();
    // Only these two sensor numbers get a heading; for any other the place stays empty.
    if (sensorNr == QLatin1String("0010"))
        page.Text(200, 200, 0, 0.75, QStringLiteral("Grundwasserpegel"), Left);
    else if (sensorNr == QLatin1String("0020"))
        page.Text(200, 200, 0, 0.75, QStringLiteral("Temperatur"), Left);
    // Prints the seventh to tenth characters of the station number; a shorter number yields a
    // shorter or empty text.
    page.Text(3400, 250, 0, 0.8, QStringLiteral("Pegel ") + c.Station.Nr.mid(6, 4), Left);
    // The limit of 43 characters applies to the name with its separator; the location follows
    // uncut.
    page.Text(5300, 250, 0, 0.8, (c.Station.Name.trimmed() + QStringLiteral(" - ")).left(43) + c.Station.Location.trimmed(),
              Left);
    page.Text(12300, 250, 0, 0.8, c.Head.Office1, Left);
    page.Text(12300, 700, 0, 0.8, c.Head.Office2, Left);
    page.Bold = false;
    // The decimal point becomes an apostrophe that groups thousands, so 612.345 prints as 612'345.
    auto coordinate = [](float v) { return QString::number(SingleAsDecimal(v), 'f', 3).replace(Dot, QLatin1Char('\'')); };
    page.Text(3400, 700, 0, 0.8, QStringLiteral("Koordinaten:"), Left);
    page.Text(5300, 700, 0, 0.8, coordinate(c.Sensor.Easting) + QStringLiteral(" / ") + coordinate(c.Sensor.Northing),
              Left);
    page.Text(3400, 1200, 0, 0.8, QStringLiteral("Abstichpunkt:"), Left);
    page.Text(5300, 1200, 0, 0.8,
              QString::number(SingleAsDecimal(c.Sensor.Height1), 'f', 2) + QStringLiteral(" m ü.M.  OK Terrain: ") +
                  QString::number(SingleAsDecimal(c.Sensor.Height2), 'f', 2),
              Left);
    t.Line(0, 1700, 16800, 1700);
    t.Line(1900, 2200, 15600, 2200);
    HLine(t, 9050);
    const QString unit = Unit(c.Sensor);
    page.Text(100, 9240, 0, 0.6, QStringLiteral("Monatsmittel"), Left);
    page.Text(15800, 9240, 0, 0.6, unit, Left);
    HLine(t, 9600);
    page.Text(100, 9680, 0, 0.6, QStringLiteral("Spitze"), Left);
    page.Text(100, 9910, 0, 0.6, QStringLiteral("Datum"), Left);
    page.Text(15800, 9800, 0, 0.6, unit, Left);
    HLine(t, 10200);
    page.Text(100, 10370, 0, 0.6, QStringLiteral("Amplitude"), Left);
    page.Text(15800, 10370, 0, 0.6, AmplitudeUnit(c.Sensor), Left);
    HLine(t, 10700);
    page.Text(100, 10830, 0, 0.6, QStringLiteral("Jahr"), Left);
    HLine(t, 11150);
    page.Text(100, 2600, 0, 0.6, LangText(26), Left);
    page.Text(100, 5300, 0, 0.6, unit, Left);
    page.Text(100, 7700, 0, 0.55, QStringLiteral("+ ") + LangText(56), Left);
    page.Text(100, 8200, 0, 0.55, QStringLiteral("- ") + LangText(57), Left);
    // Twelve columns need thirteen rules. The first runs on to 11150 to set off the captions; the
    // others stop at 10700 because the year row beneath spans all months.
    for (int k = 1; k <= 13; ++k)
        t.Line(CustomerMonthX(k), 1700, CustomerMonthX(k), k == 1 ? 11150 : 10700);
    for (int k = 1; k <= 12; ++k)
        page.Text(CustomerMonthX(k) + 550, 1850, 0, 0.55, FormatSettings().Locale.monthName(k, QLocale::LongFormat),
                  Centre);
    for (int d = 1; d <= 31; ++d) {
        page.Text(1750, CustomerDayRowY(d), 0, 0.5, QString::number(d), Right);
        page.Text(16000, CustomerDayRowY(d), 0, 0.5, QString::number(d), Right);
    }
    const QString period = QString::number(c.FirstYear) + QStringLiteral(" - ") + QString::number(c.Year);
    page.Text(100, 16510, 0, 0.7, QStringLiteral("Periode"), Left);
    page.Text(6800, 16510, 0, 0.7, period, Left);
    page.Text(10500, 16510, 0, 0.7, QStringLiteral("( ") + QString::number(c.Year - c.FirstYear) + QStringLiteral(" Jahre )"),
              Left);
    // Long-term table.
    HLine(t, 16850);
    page.Text(100, 17050, 0, 0.55, LangText(29), Left);
    page.Text(15800, 17050, 0, 0.6, unit, Left);
    HLine(t, 17400);
    page.Text(100, 17500, 0, 0.55, QStringLiteral("Monats-Spitze"), Left);
    page.Text(100, 17700, 0, 0.55, QStringLiteral("Jahr"), Left);
    page.Text(15800, 17600, 0, 0.6, unit, Left);
    HLine(t, 18000);
    page.Text(100, 18100, 0, 0.55, QStringLiteral("Monats-Minimum"), Left);
    page.Text(100, 18300, 0, 0.55, QStringLiteral("Jahr"), Left);
    page.Text(15800, 18200, 0, 0.6, unit, Left);
    HLine(t, 18550);
    page.Text(100, 18650, 0, 0.55, QStringLiteral("Monats-Amplitude"), Left);
    page.Text(100, 18850, 0, 0.55, QStringLiteral("Jahr"), Left);
    page.Text(15800, 18750, 0, 0.6, AmplitudeUnit(c.Sensor), Left);
    HLine(t, 19100);
    page.Text(100, 19200, 0, 0.55, QStringLiteral("Periode"), Left);
    // Same pattern as in the upper table: only the first rule passes through the period row at the
    // bottom.
    for (int k = 1; k <= 13; ++k)
        t.Line(CustomerMonthX(k), 16850, CustomerMonthX(k), k == 1 ? 19500 : 19100);
    // Daily graph.
    page.Text(100, 13900, 0, 0.55, unit, Left);
    Box(t, GraphLeft, 12100, 15600, 15900);
    t.SetPen(26);
    t.Line(1000, 11400, 1900, 11400);
    page.Text(2000, 11300, 0, 0.55, LangText(857), Left);
    t.SetPen(1);
    t.Line(4800, 11400, 5700, 11400);
    page.Text(5800, 11300, 0, 0.55, QStringLiteral("Dauerlinie der Tagesmittel (erreicht oder überschritten)"), Left);
    // The sample uses the same pen and dash as the year's mean line in DrawDailyGraph, so the two
    // have to be changed together.
    t.SetPen(1, TPageLine::Dash);
    t.Line(11000, 11400, 11900, 11400);
    page.Text(12000, 11300, 0, 0.55, LangText(23), Left);
    t.SetPen(1);
    DrawLeftArrow(t, 13400, 13900, 11400, 200, 100);
    page.Text(14100, 11300, 0, 0.55,
              QStringLiteral("Periode (") + QString::number(c.FirstYear) + QLatin1Char('-') + QString::number(c.Year) +
                  QLatin1Char(')'),
              Left);
    // Monthly graph.
    page.Text(100, 22400, 0, 0.55, unit, Left);
    Box(t, GraphLeft, 20900, 15600, 24000);
    t.SetPen(1, TPageLine::Dot);
    // The outer boundaries, 1 and 13, coincide with the box and are skipped. The upper graph's
    // month lines depend on the length of the year and are therefore drawn with the data.
    for (int k = 2; k <= 12; ++k)
        t.Line(CustomerMonthX(k), 20900, CustomerMonthX(k), 24000);
    page.Text(300, 19800, 0, 0.6, QStringLiteral("Darstellung der letzten 12 Jahre"), Left);
    t.SetPen(26);
    t.Line(1400, 20300, 2400, 20300);
    page.Text(2500, 20200, 0, 0.55, LangText(858), Left);
    t.SetPen(1, TPageLine::Dash);
    t.Line(5500, 20300, 6500, 20300);
    page.Text(6600, 20200, 0, 0.55, LangText(23), Left);
    // The same pen as for the arrow in DrawMonthlyGraph, so that legend and graph match.
    t.SetPen(16);
    DrawLeftArrow(t, 8800, 9400, 20300, 200, 100);
    page.Text(9600, 20200, 0, 0.55, QStringLiteral("Periodenmittel ( ") + period + QStringLiteral(" )"), Left);
    page.Text(13950, 20200, 0, 0.55, LangText(861), Left);
    t.SetPen(18);
    // The next four lines draw a small plus, slash and minus by hand: a cross centred on 13500, a
    // slanted stroke and a single bar.
    t.Line(13420, 20300, 13580, 20300);
    t.Line(13500, 20220, 13500, 20380);
    t.Line(13690, 20200, 13610, 20400);
    t.Line(13720, 20300, 13880, 20300);
}

void DrawCustomerPageData(TPageWriter& page, const TCustomerPage& customer)
{
    // The temporary object lives until Draw returns, which is as long as its references are
    // needed.
    TCustomerData(page, customer).Draw();
}
