#include "export/formats/DvwkExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationRecords.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTextFormats.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <span>

namespace {

constexpr double DayBegins = 7.5 / 24;
constexpr int DayBeginsMinute = 450;
constexpr size_t PairsPerLine = 7;
constexpr int FirstMinuteTolerance = 2;
constexpr int LastMinuteTolerance = 10;
constexpr int LastAmountTolerance = 4;
constexpr int NoAmount = INT_MIN; // an amount no value can have
constexpr int LastMinute = 1440;   // 07:30 of the next day; minute 0 belongs to the day before
constexpr int LargestAmount = 9999; // four digits
constexpr int InexactDaysText = 7761;
constexpr int StarredDaysText = 9301;

// The merge rules leave alone what reads as a code: the gap codes and amounts of 88.88 and more.
bool IsCode(const TDvwkPair& pair)
{
    return pair.Amount >= DvwkMissingBegins;
}

// One pass of the two merge rules over the pairs from the sixth on.
void MergePass(std::vector<TDvwkPair>& pairs, int minuteTolerance, int amountTolerance)
{
    for (size_t k = 5; k + 6 <= pairs.size();) {
        if (IsCode(pairs[k]) || IsCode(pairs[k + 1]) || IsCode(pairs[k + 2])) {
            ++k;
            continue;
        }
        if (pairs[k].Amount > 0 && pairs[k + 1].Amount == 0 && pairs[k + 2].Amount > 0 &&
            pairs[k + 2].Minute - pairs[k].Minute <= minuteTolerance)
            pairs.erase(pairs.begin() + long(k) + 1);
        if (std::abs(pairs[k].Amount - pairs[k + 1].Amount) <= amountTolerance &&
            pairs[k + 1].Minute - pairs[k].Minute <= minuteTolerance) {
            pairs[k + 1].Amount += pairs[k].Amount;
            pairs.erase(pairs.begin() + long(k));
            continue;
        }
        ++k;
    }
}

struct TDvwkDay {
    std::vector<TDvwkPair> Pairs;
    long long Total = 0; // hundredths, valid values only
};

// The pairs of the values after 07:30 of day up to and including 07:30 of the next day.
TDvwkDay CollectDay(TSensorData& data, double day)
{
    TDvwkDay result;
    std::vector<TDvwkPair>& pairs = result.Pairs;
    const double from = day + DayBegins;
    bool previousValid = true;
    bool inRun = false;
    int previousAmount = NoAmount;
    int previousMinute = 0;
    long long runSum = 0;
    LocateFirstAfter(data, from);
    for (; ValueNotAfter(data, RoundToMilliseconds(from + 1)); data.MoveBy(1)) {
        const bool valid = (data.CurFlags & vfNotForStatistics) == 0;
        const int amount = int(std::nearbyint(double(data.CurValue) * 100));
        const int minute = int(std::nearbyint((data.CurTime - from) * 1440));
        if (!valid) {
            if (previousValid) {
                if (inRun)
                    pairs.push_back({int(runSum), previousMinute});
                pairs.push_back({DvwkMissingBegins, minute, true});
            }
            inRun = false;
            runSum = 0;
            // A value after the gap starts afresh, so the gap's end code is never taken for a run.
            previousAmount = NoAmount;
        } else {
            result.Total += amount;
            if (!previousValid)
                pairs.push_back({DvwkMissingEnds, previousMinute, true});
            if (amount == previousAmount) {
                if (!inRun)
                    pairs.pop_back();
                inRun = true;
                runSum += amount;
            } else {
                if (inRun)
                    pairs.push_back({int(runSum), previousMinute});
                inRun = false;
                pairs.push_back({amount, minute});
                runSum = amount;
            }
            previousAmount = amount;
        }
        previousValid = valid;
        previousMinute = minute;
    }
    if (inRun)
        pairs.push_back({int(runSum), previousMinute});
    if (!previousValid)
        pairs.push_back({DvwkMissingEnds, previousMinute, true});
    return result;
}

// An amount that four digits hold and that a reader does not take for a gap code.
bool Readable(int amount)
{
    return amount < DvwkMissingBegins || (amount > DvwkMissingBegins && amount < DvwkMissingEnds);
}

// A pair of 88.88 or 99.99 with no free minute beside it trades one hundredth with the nearest
// pair of an amount (never a gap code) that stays readable after the trade: it gives one, or
// takes one where giving would turn the other into a code. The day's amounts add up as before.
bool TradeWithNearestAmount(std::vector<TDvwkPair>& pairs, size_t k)
{
    for (size_t distance = 1; distance < pairs.size(); ++distance)
        for (size_t n : {k - distance, k + distance}) { // below 0 wraps beyond the end
            if (n >= pairs.size() || pairs[n].Gap)
                continue;
            for (int give : {1, -1})
                if (Readable(pairs[k].Amount - give) && pairs[n].Amount + give >= 0 &&
                    Readable(pairs[n].Amount + give)) {
                    pairs[k].Amount -= give;
                    pairs[n].Amount += give;
                    return true;
                }
        }
    return false;
}

// A pair whose amount would not read back as that amount (88.88 or 99.99, the figures of the gap
// codes, or more than four digits) gives parts of it to free minutes next to it, the latest
// free minute before it first: one hundredth, or 99.98 while the rest is too large. The rest
// keeps the pair's minute, so the day's amounts add up as before and the bulk keeps its time.
// Without a free minute beside it, a code's figure trades with the nearest amount; where the day
// has none (gaps on both sides and no other amount), the pair keeps one hundredth less, so it
// reads back as an amount and not as a gap. An amount of more than four digits stays and is
// written "****". What the day could not hold exactly is told in the result.
struct TDayFit {
    bool Lowered = false; // a figure of a gap code written one hundredth smaller
    bool Starred = false; // an amount written "****"
};

TDayFit SplitUnreadableAmounts(std::vector<TDvwkPair>& pairs)
{
    TDayFit fit;
    for (size_t k = 0; k < pairs.size(); ++k) {
        if (pairs[k].Gap || Readable(pairs[k].Amount))
            continue;
        const int minute = pairs[k].Minute;
        const int earliest = k == 0 ? 1 : pairs[k - 1].Minute + 1;
        const int latest = k + 1 == pairs.size() ? LastMinute : pairs[k + 1].Minute - 1;
        std::vector<TDvwkPair> before, after;
        int rest = pairs[k].Amount;
        for (int free = minute - 1, later = minute + 1; !Readable(rest);) {
            const int part = rest > LargestAmount ? LargestAmount - 1 : 1;
            if (free >= earliest)
                before.insert(before.begin(), {part, free--});
            else if (later <= latest)
                after.push_back({part, later++});
            else
                break;
            rest -= part;
        }
        if (!Readable(rest)) {
            if (pairs[k].Amount > LargestAmount) { // kept whole, so it does not fit four digits
                fit.Starred = true;
            } else if (!TradeWithNearestAmount(pairs, k)) {
                --pairs[k].Amount;
                fit.Lowered = true;
            }
            continue;
        }
        pairs[k].Amount = rest;
        pairs.insert(pairs.begin() + long(k) + 1, after.begin(), after.end());
        pairs.insert(pairs.begin() + long(k), before.begin(), before.end());
        k += before.size() + after.size();
    }
    return fit;
}

std::string Number(long long n)
{
    return std::to_string(n);
}

// The integer part of a coordinate, its first width characters, right-aligned in width.
void AppendCoordinate(std::string& line, float value, size_t width)
{
    AppendPadded(line, Number(static_cast<long long>(value)).substr(0, width), width);
}

// Hundredths of the amounts among pairs, the gap codes left out.
long long AmountTotal(std::span<const TDvwkPair> pairs)
{
    long long total = 0;
    for (const TDvwkPair& pair : pairs)
        if (!pair.Gap)
            total += pair.Amount;
    return total;
}

long long Tenths(long long hundredths)
{
    return static_cast<long long>(std::nearbyint(double(hundredths) / 10));
}

// One record: the header line, then the pair lines.
void WriteRecord(TFormatLines& out, const std::string& station, const std::string& date,
                 std::span<const TDvwkPair> pairs, long long tenths, int emptyDays, const TSsParameter& p)
{
    const bool onlyDry = pairs.size() == 1 && pairs[0].Amount == 0;
    const size_t pairLines = onlyDry ? 0 : (pairs.size() + PairsPerLine - 1) / PairsPerLine;
    const std::string linePrefix = " 0   0" + station;
    std::string& header = out.Line();
    header = linePrefix + " 1";
    AppendPadded(header, Number(int(pairLines + 1)), 2);
    header += "   0      0000" + date + " 730  -1";
    AppendPadded(header, Number(tenths), 4);
    AppendPadded(header, emptyDays == 0 ? std::string() : Number(emptyDays), 3);
    header += std::string(9, ' ');
    AppendCoordinate(header, p.Easting, 6);
    AppendCoordinate(header, p.Northing, 6);
    AppendCoordinate(header, p.Height1, 4);
    out.Put();
    for (size_t l = 0; l < pairLines && out.Error().isEmpty(); ++l) {
        std::string& line = out.Line();
        line = linePrefix;
        AppendPadded(line, Number(int(l + 2)), 2);
        line += date;
        for (size_t k = l * PairsPerLine; k < (l + 1) * PairsPerLine; ++k) {
            if (k >= pairs.size()) {
                line += " 0 0   0";
                continue;
            }
            const int clock = DayBeginsMinute + pairs[k].Minute;
            AppendPadded(line, Number(clock / 60), 2);
            AppendPadded(line, Number(clock % 60), 2);
            const std::string amount = Number(pairs[k].Amount);
            AppendPadded(line, amount.size() > 4 ? std::string("****") : amount, 4);
        }
        out.Put();
    }
}

// A day that still has more pairs than its two-digit line count holds is written whole, as
// records of the same day of at most DvwkMaxPairs pairs each, every one with the total of its
// own pairs, so a reader keeps every pair and the records add up to the day. Each record's tenths
// are those of the day so far less those written before, so the rounding adds up too.
void WriteDay(TFormatLines& out, const std::string& station, const std::string& date, const TDvwkDay& day,
              int emptyDays, const TSsParameter& p)
{
    const std::span<const TDvwkPair> pairs(day.Pairs);
    if (pairs.size() <= DvwkMaxPairs) {
        WriteRecord(out, station, date, pairs, Tenths(day.Total), emptyDays, p);
        return;
    }
    long long before = 0;
    for (size_t first = 0; first < pairs.size() && out.Error().isEmpty(); first += DvwkMaxPairs) {
        const std::span<const TDvwkPair> part = pairs.subspan(first, std::min(DvwkMaxPairs, pairs.size() - first));
        const long long through = before + AmountTotal(part);
        WriteRecord(out, station, date, part, Tenths(through) - Tenths(before), first == 0 ? emptyDays : 0, p);
        before = through;
    }
}

} // namespace

bool CompressDvwkPairs(std::vector<TDvwkPair>& pairs)
{
    for (int minutes = FirstMinuteTolerance; minutes <= LastMinuteTolerance; ++minutes)
        for (int amount = 0; amount <= LastAmountTolerance; ++amount) {
            if (pairs.size() <= DvwkMaxPairs)
                return true;
            MergePass(pairs, minutes, amount);
        }
    return pairs.size() <= DvwkMaxPairs;
}

TDvwkResult WriteDvwk123(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start,
                         double end)
{
    const std::string station = ToExportCodePage(info.StationNumber.mid(2, 8));
    const TExportDateTimeFormat dateFormat("yyyymmdd");
    QStringList loweredDays, starredDays;
    const QString error = WriteFormatFile(info, !info.Overwrite, [&](TFormatLines& out) {
        int emptyDays = 0;
        for (double day = WholePart(start); TimeBefore(day, end) && out.Error().isEmpty();
             day = RoundToMilliseconds(day + 1)) {
            TDvwkDay collected = CollectDay(data, day);
            if (collected.Pairs.empty()) {
                ++emptyDays;
            } else {
                CompressDvwkPairs(collected.Pairs);
                std::string date;
                dateFormat.AppendTo(date, day);
                const TDayFit fit = SplitUnreadableAmounts(collected.Pairs);
                if (fit.Lowered)
                    loweredDays << DisplayDateText(day);
                if (fit.Starred)
                    starredDays << DisplayDateText(day);
                WriteDay(out, station, date, collected, emptyDays, p);
                emptyDays = 0;
            }
            if (data.AtEnd)
                break;
        }
        return QString();
    });
    if (!error.isEmpty())
        return {error, QString()};
    // The file is written; the days it could not hold exactly are named.
    QStringList told;
    for (const auto& [text, days] :
         {std::pair{InexactDaysText, &loweredDays}, std::pair{StarredDaysText, &starredDays}})
        if (!days->isEmpty())
            told << LangText1(text, days->join(QStringLiteral(", ")));
    return {QString(), told.join(u'\n')};
}

QString ExportDvwk123(TSensorData& data, const TExportInfo& info, const TSsParameter& p, double start, double end)
{
    const TDvwkResult result = WriteDvwk123(data, info, p, start, end);
    if (!result.Note.isEmpty())
        ShowWarning(result.Note);
    return result.Error;
}
