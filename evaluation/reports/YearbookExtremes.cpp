/*
 * Walks a sensor's values up to an end time and collects the highest floods and lowest low waters,
 * with a threshold m to tell events apart. StepWithMomentaryPeak moves the cursor and slips in
 * recorded crests, Run finds the turning points and decides which belong to the same event, and
 * the two Add methods keep the lists sorted and bounded. The front entry of each list sets its
 * entry threshold, so sorting and threshold must change together. The search moves the caller's
 * cursor and leaves it where it stopped.
 */
#include "evaluation/reports/YearbookExtremes.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/series/SensorDataUnit.h"

#include <algorithm>

namespace {

constexpr std::uint16_t SkippedFlags = 0x1000 | 0x2000;
constexpr std::uint16_t MomentaryInvalid = 0x10;
constexpr double SameFloodDays = 7;

bool Skipped(const TSensorData& data)
{
    return (data.CurFlags & SkippedFlags) != 0;
}

bool Ended(const TSensorData& data, double endTime)
{
    return data.AtEnd || data.CurTime > endTime;
}

// Moves one value on. Where the day of the value left recorded a momentary maximum above it
// between the two stored values, the cursor goes back and stands on that maximum instead (its
// current record only), so the search sees the crest.
void StepWithMomentaryPeak(TSensorData& data)
{
    const double leftTime = data.CurTime;
    const float leftValue = data.CurValue;
    const double leftDay = data.BlockDate;
    const bool leftMomentaryValid = !(data.BlockFlags & MomentaryInvalid);
    const float leftMomMax = data.BlockMomMax;
    const double leftMomMaxTime = data.BlockMomMaxTime;
    data.MoveBy(1);
    if (data.AtEnd)
        return;
    float peak = 0;
    double peakTime = 0;
    // The crest must exceed the value left. That also ends the repetition: once the cursor stands
    // on a crest, the same crest is no longer higher, and the next call can move on.
    if (leftMomentaryValid && leftMomMaxTime >= leftTime && leftMomMaxTime < data.CurTime && leftMomMax > leftValue) {
        peak = leftMomMax;
        peakTime = leftMomMaxTime;
    } else if (data.BlockDate != leftDay && !(data.BlockFlags & MomentaryInvalid) &&
               data.BlockMomMaxTime < data.CurTime && data.BlockMomMax > leftValue) {
        peak = data.BlockMomMax;
        peakTime = data.BlockMomMaxTime;
    } else {
        return;
    }
    data.MoveBy(-1);
    data.CurValue = peak;
    data.CurTime = peakTime;
    // Cleared flags make the crest count even where the stored value it replaces would be skipped.
    data.CurFlags = 0;
}

class TExtremeSearch {
public:
    TExtremeSearch(TSensorData& data, double threshold) : data(data), m(threshold) {}

    TYearbookExtremes Run(const TReportRunHost& host, double endTime);

private:
    bool QualifiesHigh(double v) const
    {
        return int(result.High.size()) < YearbookExtremeCount || v > highThreshold;
    }
    void AddHighExtreme(double t, double v);
    void AddLowExtreme(double t, double v);

    TSensorData& data;
    double m;
    TYearbookExtremes result;
    double highThreshold = -100000;
    double lowThreshold = 100000;
    double lastPeakTime = -100000;
    double lastPeakValue = 0;
    double lowestSincePeak = 0;
    double lowEventTime = 0;
    bool peakRecent = false;
    bool newLow = true;
};

void TExtremeSearch::AddHighExtreme(double t, double v)
{
    std::vector<TExValue>& list = result.High;
    if (int(list.size()) >= YearbookExtremeCount)
        list.erase(list.begin()); // the smallest: the list is kept ascending
    list.push_back({v, t});
    lastPeakTime = t;
    lastPeakValue = v;
    lowestSincePeak = v;
    peakRecent = true;
    std::stable_sort(list.begin(), list.end(), [](const TExValue& a, const TExValue& b) { return a.Value < b.Value; });
    highThreshold = list.front().Value;
}

void TExtremeSearch::AddLowExtreme(double t, double v)
{
    std::vector<TExValue>& list = result.Low;
    if (newLow) {
        if (int(list.size()) >= YearbookExtremeCount)
            list.erase(list.begin()); // the largest: the list is kept descending
        list.push_back({v, t});
        lowEventTime = t;
    } else {
        // Within one low event the entry added for it is found by its time and replaced when the
        // new minimum is lower, so an event fills one place.
        const auto same =
            std::find_if(list.begin(), list.end(), [this](const TExValue& e) { return e.Time == lowEventTime; });
        if (same != list.end() && v < same->Value) {
            *same = {v, t};
            lowEventTime = t;
        }
    }
    std::stable_sort(list.begin(), list.end(), [](const TExValue& a, const TExValue& b) { return a.Value > b.Value; });
    if (!list.empty())
        lowThreshold = list.front().Value;
    newLow = false;
}

TYearbookExtremes TExtremeSearch::Run(const TReportRunHost& host, double endTime)
{
    data.First();
    bool above = data.CurValue > m;
    bool rising = false;
    double v = 0;
    double t = 0;
    double previousValue = 0;
    double previousTime = 0;
    long pass = 0;
    while (!Ended(data, endTime)) {
        if (pass++ % 111 == 0)
            ReportProgress(host, QStringLiteral(" Extremwerte  -  ") + DisplayDateText(data.CurTime));
        // Reached only by skipped values at the start of the series; later ones are passed over by
        // the do loop below.
        if (Skipped(data)) {
            StepWithMomentaryPeak(data);
            continue;
        }
        // A value at or above m ends the low event, so the next minimum taken gets an entry of its
        // own.
        if (data.CurValue >= m)
            newLow = true;
        if (DayOfTimeStamp(t) != DayOfTimeStamp(previousTime) &&
            (data.BlockMin <= lowThreshold || int(result.Low.size()) < YearbookExtremeCount))
            AddLowExtreme(data.BlockMinTime, data.BlockMin);
        previousValue = v;
        previousTime = t;
        if (previousValue < lowestSincePeak)
            lowestSincePeak = previousValue;
        v = data.CurValue;
        t = data.CurTime;
        // Equal values leave rising as it is, so in 5, 6, 6, 5 the crest is still found, at the
        // second 6.
        if (v > previousValue)
            rising = true;
        else if (v < previousValue)
            rising = false;
        do
            StepWithMomentaryPeak(data);
        while (Skipped(data) && !Ended(data, endTime));
        if (Ended(data, endTime)) {
            if (QualifiesHigh(v))
                AddHighExtreme(t, v);
            break;
        }
        if (t > lastPeakTime + SameFloodDays)
            peakRecent = false;
        // Here above still describes the value before v, while data already stands on the value
        // after v; v is a crest when the series rose to it and falls after it.
        if (above && rising && v > data.CurValue) {
            if (!peakRecent) {
                if (QualifiesHigh(v))
                    AddHighExtreme(t, v);
            } else if (QualifiesHigh(v)) {
                // With m = 100, a peak of 180, a low of 120 and a new crest of 150, the rise of 30
                // exceeds the 20 left above m, and 150 counts as a flood of its own. With a low of
                // 150 and a crest of 190, 40 does not exceed 50: the same flood goes on, and 190
                // takes the place of 180.
                const double rise = v - lowestSincePeak;
                const double dip = lowestSincePeak - m;
                if (rise > dip) {
                    AddHighExtreme(t, v);
                } else if (v > lastPeakValue) {
                    std::vector<TExValue>& list = result.High;
                    const double replaced = lastPeakTime;
                    // Removed before the new crest is added, so a full list does not lose its
                    // smallest flood as well.
                    list.erase(std::remove_if(list.begin(), list.end(),
                                              [replaced](const TExValue& e) { return e.Time == replaced; }),
                               list.end());
                    AddHighExtreme(t, v);
                }
            }
        }
        // Rising through m again starts a new flood even within the seven days.
        if (!above && v > m)
            peakRecent = false;
        above = v > m;
    }
    ReportProgress(host, {});
    return result;
}

} // namespace

TYearbookExtremes SearchYearbookExtremes(TSensorData& data, const TReportRunHost& host, double endTime,
                                         double threshold)
{
    return TExtremeSearch(data, threshold).Run(host, endTime);
}
