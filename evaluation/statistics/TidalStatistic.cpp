/*
 * Builds all tables of the tide statistic in the constructor and answers queries from them. One
 * group of tables derives from month statistics: MonthTable is filled first, and the months of the
 * year, the ten-year months and the periods are condensed from it through TAccumulator. The other
 * group, the rankings, calendar-month extremes and duration counts, comes from direct scans of the
 * two series. The queries translate key strings into table indexes and read no cursor.
 */
#include "evaluation/statistics/TidalStatistic.h"

#include "core/base/DateHelpers.h"
#include "core/series/SensorDataUnit.h"
#include "evaluation/statistics/PeriodStatistics.h"
#include "evaluation/statistics/StatisticTypes.h"

#include <QStringList>

namespace {

// Has to lie outside the valid months and periods, because the queries recognise an unparsed key
// by a range test.
constexpr int NoNumber = -999;
// Times count in days, so this is one second as a fraction of a day.
constexpr double OneSecond = 1.0 / 86400;

bool IsValid(std::uint16_t flags)
{
    return (flags & vfNotForStatistics) == 0;
}

int NumberOf(const QString& text)
{
    bool ok = false;
    // The whole trimmed text must be a number: "12" gives 12, "12a" gives NoNumber.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : NoNumber;
}

// 0 the low-water series, 1 the high-water series, -1 neither.
int SeriesOf(const QString& key)
{
    const QString upper = key.trimmed().toUpper();
    if (upper == "N" || upper == "L" || upper == "TNW")
        return TTidalStatistic::LowWater;
    if (upper == "H" || upper == "THW")
        return TTidalStatistic::HighWater;
    return -1;
}

QString ValueKeyOf(const QString& key)
{
    // Folds the L spellings into the N ones. Other keys pass through in upper case, and the answer
    // functions give 0 for those they do not know.
    const QString upper = key.trimmed().toUpper();
    if (upper == "L")
        return "N";
    if (upper == "ML")
        return "MN";
    return upper;
}

// A month (-1..12 when valid) or a period (1..5); the other is NoNumber.
struct TRepresentedRange {
    int Month = NoNumber;
    int Period = NoNumber;
};

TRepresentedRange RepresentedRangeOf(const QString& key)
{
    static const QList<QStringList> monthNames = {
        {"JAN"}, {"FEB"}, {"MRZ", "MAR"}, {"APR"}, {"MAI", "MAY"}, {"JUN"},
        {"JUL"}, {"AUG"}, {"SEP"},        {"OKT", "OCT"}, {"NOV"}, {"DEZ", "DEC"}};
    static const QList<QStringList> periodNames = {{"ABFLUSSJAHR", "DISCHARGEYEAR"},
                                                   {"WINTER"},
                                                   {"SOMMER", "SUMMER"},
                                                   {"JAHR", "YEAR", "KALENDERJAHR", "CALENDARYEAR"},
                                                   {"10JAHRE", "10YEARS"}};
    const QString upper = key.trimmed().toUpper();
    TRepresentedRange range;
    // Position in the list is the number: "MRZ" and "MAR" stand at index 2 and give month 3.
    for (int i = 0; i < monthNames.size(); ++i)
        if (monthNames[i].contains(upper))
            range.Month = i + 1;
    for (int i = 0; i < periodNames.size(); ++i)
        if (periodNames[i].contains(upper))
            range.Period = i + 1;
    // A number stands for a month, not a period: "3" is March, while -1 and 0 are November and
    // December of the year before. Numbers above 12 are ignored; those below -1 are stored but
    // fail IsMonthIndex later.
    const int number = NumberOf(upper);
    if (number != NoNumber && number <= 12)
        range.Month = number;
    return range;
}

// A single year (From == To) or a span; NoNumber where a year does not parse.
struct TCalcRange {
    int From = NoNumber;
    int To = NoNumber;
    bool Span = false;
};

TCalcRange CalcRangeOf(const QString& key, int year)
{
    const QString upper = key.trimmed().toUpper();
    if (upper == "JAHR" || upper == "YEAR")
        return {year, year, false};
    // Both ends belong to the span: for 2020 it runs from 2011 to 2020.
    if (upper == "10JAHRE" || upper == "10YEARS")
        return {year - 9, year, true};
    // A hyphen is looked for before a slash, so "2011-2020" and "2011/2020" give the same span. An
    // end that does not parse becomes NoNumber, and IsTenYearSpan then rejects the span.
    int separator = upper.indexOf('-');
    if (separator < 0)
        separator = upper.indexOf('/');
    if (separator < 0) {
        const int single = NumberOf(upper);
        return {single, single, false};
    }
    return {NumberOf(upper.left(separator)), NumberOf(upper.mid(separator + 1, 10)), true};
}

bool IsTenYearSpan(const TCalcRange& range)
{
    // A difference of 9 makes ten years, as both end years count.
    return range.Span && range.From != NoNumber && range.To != NoNumber && range.To - range.From == 9;
}

// Months of YearMonths that make up periods 1..4.
struct TPeriodMonths {
    int First, Last;
};
// Indexed by period - 1. Month -1 is November of the year before, so the first row covers the
// twelve months from November to October and the second its half from November to April. Period 5
// has no row here; it exists in the duration counts alone.
constexpr TPeriodMonths PeriodMonths[4] = {{-1, 10}, {-1, 4}, {5, 10}, {1, 12}};

// The first day of month (-1..13) counted from January of year.
double MonthStart(int year, int month)
{
    // Month 13 becomes January of the next year, which gives December an end bound. Months 0 and
    // -1 become December and November of the year before: -1 + 12 = 11.
    if (month > 12)
        return EncodeDate(year + 1, month - 12, 1);
    return month >= 1 ? EncodeDate(year, month, 1) : EncodeDate(year - 1, month + 12, 1);
}

// Extremes and means over several months; strict tests, so the earliest of equal values wins.
struct TAccumulator {
    // The extremes start at values that real readings replace. Whether anything was taken is told
    // by the counts, not by comparing with these start values.
    TTidalStatistic::TEntry Lowest{TTidalStatistic::NoLowest, 0, 0};
    TTidalStatistic::TEntry Highest{TTidalStatistic::NoHighest, 0, 0};
    double SumLowest = 0, SumMean = 0, SumHighest = 0;
    int CountLowest = 0, CountMean = 0, CountHighest = 0;

    void TakeLowest(const TTidalStatistic::TEntry& entry)
    {
        if (entry.Value < Lowest.Value)
            Lowest = entry;
    }
    void TakeHighest(const TTidalStatistic::TEntry& entry)
    {
        if (entry.Value > Highest.Value)
            Highest = entry;
    }
    void TakeMonth(const TTidalStatistic::TMonthValues& month)
    {
        // Each of the three figures is checked by its own flag and has its own count, so a month
        // without data neither adds a zero nor enlarges a divisor. Months weigh the same whatever
        // their length.
        if (month.Lowest.Flag == 0) {
            TakeLowest(month.Lowest);
            SumLowest += month.Lowest.Value;
            ++CountLowest;
        }
        if (month.Mean.Flag == 0) {
            SumMean += month.Mean.Value;
            ++CountMean;
        }
        if (month.Highest.Flag == 0) {
            TakeHighest(month.Highest);
            SumHighest += month.Highest.Value;
            ++CountHighest;
        }
    }
    // A year's period: its extremes count once each towards the means of the lowest and highest.
    void TakeYear(const TAccumulator& year)
    {
        // The mean keeps counting months, up to 120 over ten full years, while the extremes count
        // years. Yearly lowest values of 100 and 80 give a mean lowest of 90 and an overall lowest
        // of 80.
        SumMean += year.SumMean;
        CountMean += year.CountMean;
        if (year.CountLowest > 0) {
            TakeLowest(year.Lowest);
            SumLowest += year.Lowest.Value;
            ++CountLowest;
        }
        if (year.CountHighest > 0) {
            TakeHighest(year.Highest);
            SumHighest += year.Highest.Value;
            ++CountHighest;
        }
    }

    static TTidalStatistic::TEntry MeanEntry(double sum, int count)
    {
        // Avoids dividing by zero; the flag makes Answer return 0 for such an entry.
        if (count == 0)
            return {0, sfNoValue, 0};
        return {sum / count, 0, 0};
    }
    static TTidalStatistic::TEntry Extreme(const TTidalStatistic::TEntry& entry, int count)
    {
        // Without a count the entry still holds its start value, which must not reach a table.
        if (count == 0)
            return {0, sfNoValue, 0};
        return entry;
    }
    TTidalStatistic::TMonthValues PeriodValues() const
    {
        return {Extreme(Lowest, CountLowest), MeanEntry(SumMean, CountMean), Extreme(Highest, CountHighest)};
    }
    TTidalStatistic::TTenYearValues TenYearValues() const
    {
        // The initialiser goes by position, so this order must follow the members NN, MN, M, MH,
        // HH.
        return {Extreme(Lowest, CountLowest), MeanEntry(SumLowest, CountLowest), MeanEntry(SumMean, CountMean),
                MeanEntry(SumHighest, CountHighest), Extreme(Highest, CountHighest)};
    }
};

// Inserts in front of the first entry that value does not pass (before older equal values); the
// last rank drops out. before(a, b): a ranks before b.
template <class Before>
void InsertRanked(std::array<TTidalStatistic::TRanked, TTidalStatistic::RankCount>& ranks, float value, double time,
                  Before before)
{
    // A value must strictly beat the last rank to enter, so one equal to it stays out. This test
    // also bounds the search below: the last rank never ranks before the value, so position cannot
    // run past the array.
    if (!before(value, ranks.back().Value))
        return;
    int position = 0;
    while (before(ranks[position].Value, value))
        ++position;
    // Shifts from the back, so that each entry is copied before it is overwritten.
    for (int i = TTidalStatistic::RankCount - 1; i > position; --i)
        ranks[i] = ranks[i - 1];
    ranks[position] = {value, time};
}

float Answer(const TTidalStatistic::TEntry& entry, bool withTime, double& time)
{
    // A flagged entry answers 0 and leaves time as the caller set it; GetValue has already zeroed
    // it.
    if (entry.Flag != 0)
        return 0;
    if (withTime)
        time = entry.Time;
    return float(entry.Value);
}

float MonthAnswer(const TTidalStatistic::TMonthValues& values, const QString& valueType, double& time)
{
    // MN and MH need several years, so for a single year they fall through to 0.
    if (valueType == "N")
        return Answer(values.Lowest, true, time);
    if (valueType == "M")
        return Answer(values.Mean, false, time);
    if (valueType == "H")
        return Answer(values.Highest, true, time);
    return 0;
}

float TenYearAnswer(const TTidalStatistic::TTenYearValues& values, const QString& valueType, double& time)
{
    if (valueType == "N")
        return Answer(values.NN, true, time);
    if (valueType == "MN")
        return Answer(values.MN, false, time);
    if (valueType == "M")
        return Answer(values.M, false, time);
    if (valueType == "MH")
        return Answer(values.MH, false, time);
    if (valueType == "H")
        return Answer(values.HH, true, time);
    return 0;
}

bool IsMonthIndex(int month)
{
    return month >= -1 && month <= 12;
}

} // namespace

TTidalStatistic::TTidalStatistic(TSensorData& lowWater, TSensorData& highWater, int year)
    : Year(year)
{
    // The tables are zero-initialised by their declaration. Left at zero, a low water above 0
    // would never enter the lowest values, nor a negative one the highest.
    for (auto& series : LowestTen)
        series.fill({NoLowest, 0});
    for (auto& series : HighestTen)
        series.fill({NoHighest, 0});
    for (auto& series : MonthLowest)
        series.fill({NoLowest, 0});
    for (auto& series : MonthHighest)
        series.fill({NoHighest, 0});

    TSensorData* const data[2] = {&lowWater, &highWater};
    // Comes first and for both series, because the table steps down to CalcTenYearPeriods read
    // what it stores, directly or through YearMonths.
    for (int series = 0; series < 2; ++series)
        CalcMonthTable(*data[series], series);
    // Copies the fourteen months from November of the year before to December of the year. For
    // 2020, month -1 is November 2019 and goes to index 0.
    for (int month = -1; month <= 12; ++month)
        for (int series = 0; series < 2; ++series)
            YearMonths[month + 1][series] = Month(month >= 1 ? Year : Year - 1, month >= 1 ? month : month + 12, series);
    CalcTenYearMonths();
    CalcYearPeriods();
    CalcTenYearPeriods();
    for (int series = 0; series < 2; ++series)
        CalcExtremes(*data[series], series);
    for (int series = 0; series < 2; ++series)
        CalcDurations(*data[series], series);
}

int TTidalStatistic::DurationLevel(int series, int index)
{
    // Low waters use levels 20, 40 up to 900, high waters 320, 340 up to 1200.
    return 20 * index + (series == HighWater ? 300 : 0);
}

const TTidalStatistic::TMonthValues& TTidalStatistic::Month(int year, int month, int series) const
{
    // Does no range check: year must lie in Year - 10..Year and month in 1..12. For Year 2020,
    // November 2010 is row 0, column 10.
    return MonthTable[year - (Year - 10)][month - 1][series];
}

void TTidalStatistic::CalcMonthTable(TSensorData& data, int series)
{
    // Of the oldest year just November and December are calculated, as the earliest hydrological
    // year begins there. Its other ten months keep value 0 with flag 0, which TakeMonth would
    // count as real data, so no table may be built from them.
    for (int year = Year - 10; year <= Year; ++year)
        for (int month = year == Year - 10 ? 11 : 1; month <= 12; ++month) {
            TPeriodStatistic stat;
            TPeriodExtremes ext;
            CalcMonthStatistic(data, vkMean, stat, EncodeDate(year, month, 2), ext, 0, nullptr);
            TMonthValues& values = MonthTable[year - (Year - 10)][month - 1][series];
            // A month with any flag set, an incomplete one included, gives up its figures. All
            // three entries carry the flag, which keeps the month out of every accumulator.
            if (stat.Flags != 0)
                values = {{0, stat.Flags, 0}, {0, stat.Flags, 0}, {0, stat.Flags, 0}};
            else
                values = {{ext.SubMin, 0, ext.SubMinTime}, {stat.Mean, 0, 0}, {ext.SubMax, 0, ext.SubMaxTime}};
        }
}

void TTidalStatistic::CalcTenYearMonths()
{
    for (int month = -1; month <= 12; ++month)
        for (int series = 0; series < 2; ++series) {
            TAccumulator acc;
            // November and December belong to the ten years before.
            const int calendarMonth = month >= 1 ? month : month + 12;
            // For 2020, May is taken from 2011 to 2020, but month -1 from November 2010 to
            // November 2019.
            const int lastYear = month >= 1 ? Year : Year - 1;
            for (int year = lastYear - 9; year <= lastYear; ++year)
                acc.TakeMonth(Month(year, calendarMonth, series));
            TenYearMonths[month + 1][series] = acc.TenYearValues();
        }
}

void TTidalStatistic::CalcYearPeriods()
{
    for (int period = 0; period < 4; ++period)
        for (int series = 0; series < 2; ++series) {
            TAccumulator acc;
            // Reads YearMonths, which must be filled by now. The period's mean is the mean of its
            // monthly means, not of the single tides.
            for (int month = PeriodMonths[period].First; month <= PeriodMonths[period].Last; ++month)
                acc.TakeMonth(YearMonths[month + 1][series]);
            YearPeriods[period][series] = acc.PeriodValues();
        }
}

void TTidalStatistic::CalcTenYearPeriods()
{
    for (int period = 0; period < 4; ++period)
        for (int series = 0; series < 2; ++series) {
            TAccumulator tenYears;
            for (int year = Year - 9; year <= Year; ++year) {
                // A separate accumulator per year makes its extremes count once. Feeding the
                // months straight into tenYears would turn the mean of the yearly lowest values
                // into a mean of monthly ones.
                TAccumulator inYear;
                // Months -1 and 0 are fetched from the year before, so for the first of the ten
                // years this reaches back to row 0 of MonthTable.
                for (int month = PeriodMonths[period].First; month <= PeriodMonths[period].Last; ++month)
                    inYear.TakeMonth(month >= 1 ? Month(year, month, series) : Month(year - 1, month + 12, series));
                tenYears.TakeYear(inYear);
            }
            TenYearPeriods[period][series] = tenYears.TenYearValues();
        }
}

void TTidalStatistic::CalcExtremes(TSensorData& data, int series)
{
    const double end = EncodeDate(Year + 1, 1, 1);
    // Starts at time 0 rather than at the year, because the rankings cover the series from its
    // beginning; values after the year's end are left out.
    for (data.Locate(0); !data.AtEnd && TimeNotAfter(data.CurTime, end); data.MoveBy(1)) {
        if (!IsValid(data.CurFlags))
            continue;
        const float value = data.CurValue;
        const double time = data.CurTime;
        // Equal values go in front of the older ones: the later of two equal extremes ranks first.
        InsertRanked(LowestTen[series], value, time, [](float a, float b) { return a < b; });
        InsertRanked(HighestTen[series], value, time, [](float a, float b) { return a > b; });
        const int month = MonthPartOf(time) - 1;
        // The strict tests keep the earliest of equal values here, unlike the rankings above,
        // where the latest comes first.
        if (value < MonthLowest[series][month].Value)
            MonthLowest[series][month] = {value, time};
        if (value > MonthHighest[series][month].Value)
            MonthHighest[series][month] = {value, time};
    }
}

void TTidalStatistic::CalcDurations(TSensorData& data, int series)
{
    const auto count = [&](int row, double start, double end) {
        std::array<int, LevelCount>& counts = DurationCounts[row + 1][series];
        // Counts the range without its start and with its end. A value at midnight on 1 May
        // belongs to April, so adjoining months do not count it twice.
        for (data.Locate(start + OneSecond); !data.AtEnd && TimeNotAfter(data.CurTime, end); data.MoveBy(1)) {
            if (!IsValid(data.CurFlags))
                continue;
            // The counts are cumulative and the test is strict. A low water of 50 raises index 3
            // (level 60) and all higher ones; a value of exactly 60 starts at index 4.
            for (int level = 1; level <= LevelCount; ++level)
                if (DurationLevel(series, level) > data.CurValue)
                    ++counts[level - 1];
        }
    };
    for (int month = -1; month <= 12; ++month)
        count(month, MonthStart(Year, month), MonthStart(Year, month + 1));
    // In the order of periods 1 to 5; each end is the first day after the period. The last row
    // spans the ten calendar years, and each row is counted in a scan of its own.
    const double periodBounds[5][2] = {{MonthStart(Year, -1), MonthStart(Year, 11)},
                                       {MonthStart(Year, -1), MonthStart(Year, 5)},
                                       {MonthStart(Year, 5), MonthStart(Year, 11)},
                                       {MonthStart(Year, 1), MonthStart(Year + 1, 1)},
                                       {MonthStart(Year - 9, 1), MonthStart(Year + 1, 1)}};
    for (int period = 0; period < 5; ++period)
        count(13 + period, periodBounds[period][0], periodBounds[period][1]);
}

float TTidalStatistic::GetValue(const QString& valueType, const QString& sourceType,
                                const QString& representedRange, const QString& calcRange, double& time) const
{
    time = 0;
    const int series = SeriesOf(sourceType);
    if (series < 0)
        return 0;
    const QString kind = ValueKeyOf(valueType);
    const TRepresentedRange range = RepresentedRangeOf(representedRange);
    const TCalcRange calc = CalcRangeOf(calcRange, Year);
    // A year that did not parse counts neither as a single year nor as a ten-year span, so endYear
    // below becomes NoNumber and the query gives 0.
    const bool singleYear = !calc.Span && calc.From != NoNumber;
    const bool tenYears = IsTenYearSpan(calc);

    if (IsMonthIndex(range.Month)) {
        // November and December are held twice, for the year and for the year before. With Year
        // 2020, month 11 asked for 2019 or for 2010-2019 becomes -1 and is read at index 0. Other
        // months of the year before are not offered and give 0.
        const bool lateMonth = range.Month == 11 || range.Month == 12;
        const int endYear = singleYear ? calc.From : tenYears ? calc.To : NoNumber;
        int month = range.Month;
        if (endYear == Year - 1 && lateMonth)
            month -= 12;
        else if (endYear != Year)
            return 0;
        if (singleYear)
            return MonthAnswer(YearMonths[month + 1][series], kind, time);
        return TenYearAnswer(TenYearMonths[month + 1][series], kind, time);
    }
    // Period 5 is left out: it has duration counts but no values.
    if (range.Period >= 1 && range.Period <= 4) {
        if (singleYear && calc.From == Year)
            return MonthAnswer(YearPeriods[range.Period - 1][series], kind, time);
        if (tenYears)
            return TenYearAnswer(TenYearPeriods[range.Period - 1][series], kind, time);
    }
    return 0;
}

int TTidalStatistic::GetDurationValue(const QString& sourceType, const QString& representedRange, int index) const
{
    const int series = SeriesOf(sourceType);
    if (series < 0 || index < 1 || index > LevelCount)
        return 0;
    const TRepresentedRange range = RepresentedRangeOf(representedRange);
    // Periods follow the months: period 1 becomes row 13 and is read at index 14, just as
    // CalcDurations stored it. There is no year argument; the counts belong to Year.
    int row = NoNumber;
    if (IsMonthIndex(range.Month))
        row = range.Month;
    else if (range.Period >= 1 && range.Period <= 5)
        row = 12 + range.Period;
    if (row == NoNumber)
        return 0;
    return DurationCounts[row + 1][series][index - 1];
}

float TTidalStatistic::GetExtremeValue(const QString& valueType, const QString& sourceType, const QString& scope,
                                       int index, double& time) const
{
    time = 0;
    const int series = SeriesOf(sourceType);
    const QString kind = ValueKeyOf(valueType);
    const QString scopeKey = scope.trimmed().toUpper();
    if (series < 0 || (kind != "N" && kind != "H"))
        return 0;
    const bool lowest = kind == "N";
    // Stays null when the scope is unknown or the index is outside that scope's range, which leads
    // to the 0 below.
    const TRanked* entry = nullptr;
    if ((scopeKey == "GESAMT" || scopeKey == "TOTAL") && index >= 1 && index <= RankCount)
        entry = lowest ? &LowestTen[series][index - 1] : &HighestTen[series][index - 1];
    else if ((scopeKey == "MONAT" || scopeKey == "MONTH") && index >= 1 && index <= 12)
        entry = lowest ? &MonthLowest[series][index - 1] : &MonthHighest[series][index - 1];
    if (!entry)
        return 0;
    // A rank or month that no valid value reached still holds NoLowest or NoHighest with time 0,
    // and the caller receives just that.
    time = entry->Time;
    return entry->Value;
}
