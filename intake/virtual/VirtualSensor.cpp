/*
 * Carries the work the kinds of virtual sensor share: opening sources, finding the range they
 * cover, reading a source at a time and walking through the stamps of a period. OpenSource fills a
 * slot of Sources, CoverOpenSources derives RangeStart and RangeEnd from the open slots, and
 * ComputeSteps calls the kind's step at the stamps and hands ResultValue and ResultFlags to a day
 * writer. The current stamp is kept in several forms, so that steps and store need not round it
 * again. Results gathered in the staging series go through PrepareResultSeries and StoreResult
 * instead.
 */
#include "intake/virtual/VirtualSensor.h"

#include "core/base/SingleDecimal.h"
#include "core/db/DatabaseUtils.h"
#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/series/ValueReaders.h"
#include "intake/virtual/SourceStatistics.h"
#include "intake/virtual/VSProgress.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {


// A time as TimeAfter and its kin compare it: its day, then its tenth of a second in the day.
std::pair<int, qint64> GridTime(double t)
{
    return {DayNumber(t), TenthIndex(t)};
}

// Whether t lies after bound as GridTime compares them. GridTime never decreases as the time
// grows, so a time not above the bound is not after it; only a time above it is rounded.
bool GridTimeAfter(double t, double bound, const std::pair<int, qint64>& boundGrid)
{
    return t > bound && GridTime(t) > boundGrid;
}

} // namespace

QString TemporarySeriesFile(const QString& sensor)
{
    return QStringLiteral("Tdb") + sensor + QStringLiteral(".db");
}

TVirtualSensor::TVirtualSensor(const TSsParameter& params, int workspace, std::unique_ptr<TBinSensorData> own,
                               const QString& station, const QString& workspaceFolder)
    : StationFolder(BuildStationDir(workspaceFolder, station)), WorkspaceFolder(workspaceFolder),
      Workspace(workspace), Station(CheckedStationNumber(station)), Params(params), ownSeries(std::move(own))
{
    // An interval of 0 later sends ComputeAndStoreSteps along the stamps of source 1 instead of a
    // grid.
    Interval = params.Aperiodic ? 0 : params.Interval;
    if (params.VirtualDef)
        ComputeFrom = params.VirtualDef->ValidFrom;
    // Copied because StoreResult lets go of ownSeries, while this time stays readable.
    OwnLastValidTime = ownSeries ? ownSeries->LastValidTime : 0;
}

TVirtualSensor::~TVirtualSensor() = default;

void TVirtualSensor::PrepareResultSeries()
{
    if (result)
        return;
    result = std::make_unique<TStagingSeries>(StationFolder, Params.Nr, Interval, Workspace);
}

bool TVirtualSensor::StoreResult()
{
    // Having nothing to store counts as success, so false means a cancelled store and nothing
    // else.
    if (!SomethingComputed || !result)
        return true;
    ownSeries.reset(); // the store is written next
    if (Progress)
        Progress->SetFunctionText(LangText(471) + QLatin1Char('.'));
    TDayWriterSettings extra;
    if (Progress) {
        IVSProgress* progress = Progress;
        extra.Progress = [progress](int percent, double day) { progress->SetProgress(percent, day); };
        extra.CancelRequested = [progress] { return progress->CancelRequested(); };
    }
    const TDayWriterResult written =
        result->SaveToSensor(StationFolder, Params.Nr, true, false, false, extra);
    // Cleared after a cancelled store too; if SaveToSensor throws, the flag stays set.
    SomethingComputed = false;
    NoteStored(written);
    return !written.Cancelled;
}

void TVirtualSensor::NoteStored(const TDayWriterResult& written)
{
    if (written.DaysWritten > 0)
        LastDayStored = std::max(LastDayStored, written.LastDayWritten);
}

bool TVirtualSensor::OpenSource(int n, QString& error)
{
    const TViSs& def = *Params.VirtualDef;
    // The definition's arrays are indexed by n itself, Sources by n - 1.
    TVirtualSource& source = Sources[size_t(n - 1)];
    QString station = def.SourceStation[n];
    QString sensor = def.SourceSensor[n];
    source.Id = station + QLatin1Char('/') + sensor;
    source.Kind = def.SourceParam[n];
    source.Offset = def.SourceOffset[n];
    source.Interpolate = def.SourceInterpolate[n];
    try {
        QString folder = BuildStationDir(WorkspaceFolder, station);
        TSsParameter sp;
        if (!ReadSensorParams(nullptr, folder, sensor, Workspace, sp)) {
            error = source.Id;
            return false;
        }
        // Must run before the reader is made, so that the reader opens the updated series. It also
        // gets sp to change, which is why lock time and completeness are taken from sp only
        // afterwards. While the source's temporary series exists, the update is left out.
        if (sp.VirtualType > 0 && UpdateVirtualSource &&
            !StoredFileExists(folder, TemporarySeriesFile(sp.Nr)))
            UpdateVirtualSource(folder, station, sensor, sp);
        source.LockTime = sp.RedundantMode > 0 && sp.RedLockTime > 0 ? sp.RedLockTime : 0;
        source.Completeness = sp.Tolerance;
        source.Series = TBinSensorData::CreateFromParams(folder, station, sensor, sp, Workspace);
    } catch (const ECircularVirtualSensor&) {
        // A cycle is a runtime_error as well; without this handler the next one would turn it into
        // an ordinary failed source and lose its message.
        throw;
    } catch (const std::exception&) {
        error = source.Id;
        return false;
    }
    return true;
}

void TVirtualSensor::CoverOpenSources(bool withOffsets)
{
    // Limits wide enough for any source to narrow; the result is the overlap. Without offsets,
    // sources covering 100 to 200.5 and 150.3 to 180.25 give 150 to 180.25.
    double start = -999999999;
    double end = 999999999;
    bool any = false;
    for (const TVirtualSource& source : Sources) {
        if (!source.Series)
            continue;
        any = true;
        const double o = withOffsets ? source.Offset : 0;
        start = std::max(start, WholePart(source.Series->FirstTime - o));
        end = std::min(end, source.Series->LastValidTime - o);
        // The range runs to the end of the lock's day, though ReadSource gives no value after the
        // lock time itself.
        if (source.LockTime > 0)
            end = std::min(end, DayOfTimeStamp(source.LockTime - o) + 1);
    }
    if (!any) {
        // Nothing bounds such a sensor: its own stored data and the days up to now.
        start = ownSeries && ownSeries->FirstTime > 0 ? WholePart(ownSeries->FirstTime) : TodayDate();
        end = NowDateTime();
    }
    // Both ends are raised, so a range wholly before ComputeFrom shrinks to that one point.
    // Sources that do not overlap can still leave the start after the end.
    if (TimeBefore(start, ComputeFrom))
        start = ComputeFrom;
    if (TimeBefore(end, ComputeFrom))
        end = ComputeFrom;
    RangeStart = start;
    RangeEnd = end;
}

double TVirtualSensor::ReadSource(int n, double e, std::uint16_t& flags)
{
    TVirtualSource& source = Sources[size_t(n - 1)];
    if (source.LockTime > 0 && TimeBefore(source.LockTime, e)) {
        flags = vfNoValue;
        return 0;
    }
    TBinSensorData& series = *source.Series;
    if (source.Kind == 0) {
        if (source.Interpolate)
            return AsStoredDecimal(series.InterpolatedValue(e, flags));
        if (series.Locate(e)) {
            flags = series.CurFlags;
            return AsStoredDecimal(series.CurValue);
        }
        flags = vfNoValue;
        return 0;
    }
    // For example, 45000.0 moves back a tenth into day 44999, and that day's statistic is read.
    if (SameTime(e, WholePart(e)))
        e -= TenthOfSecond; // a stamp at 24:00 belongs to the day that ends
    const TDayStatistic day = ReadDayStatistic(series, source.Completeness, WholePart(e));
    // The mean or total is returned for an incomplete day too, so the caller has to look at the
    // flags.
    flags = day.Complete ? 0 : vfNoValue;
    return source.Kind == 1 ? day.Mean : day.Sum;
}

bool TVirtualSensor::Cancelled() const
{
    return Progress && Progress->CancelRequested();
}

bool TVirtualSensor::NextDay(double stamp, double start, double span)
{
    if (Cancelled())
        return false;
    // With start 100 and span 10, stamp 102.5 shows 25 percent; an empty span shows 0 instead of
    // dividing by it.
    if (Progress)
        Progress->SetProgress(span > 0 ? int(std::trunc((stamp - start) / span * 100)) : 0, stamp);
    return true;
}

void TVirtualSensor::StoreStep(std::uint16_t flags, double t, double value)
{
    // Opened at the first result, so a period without stamps opens no writer and ComputeSteps has
    // nothing to finish.
    if (!resultWriter) {
        TDayWriterSettings settings;
        settings.StorageInterval = Interval;
        settings.Computed = true;
        resultWriter = std::make_unique<TStoreWriterThread>(StationFolder, Params.Nr, settings);
    }
    // At the current stamp the day and tenth are already known. Another time, or a rounded stamp
    // of 0, takes the longer way through the time key.
    if (t == stamp && roundedStamp != 0) {
        double day = 0;
        std::int32_t time = 0;
        StorageDayAndTime(stampDay, stampTenth, day, time);
        resultWriter->AddRecord(day, time, StagedValue(value), flags);
    } else {
        resultWriter->Add({TableTimeKey(t, RoundedStamp(t)), double(StagedValue(value)), flags});
    }
}

void TVirtualSensor::SetStamp(double t, double rounded)
{
    // These fields describe one moment and must change together. The unrounded t is kept because
    // RoundedStamp, StampDayAndTenth and StoreStep recognise the current stamp by comparing with
    // it; day, tenth and milliseconds come from the rounded value.
    stamp = t;
    roundedStamp = rounded;
    stampDay = DayNumber(rounded);
    stampTenth = std::int32_t(TenthIndex(rounded));
    stampMilliseconds = std::llround(static_cast<long double>(rounded) * MSecsPerDay);
}

double TVirtualSensor::NextGridStamp(std::int32_t interval) const
{
    // A rounded stamp is its whole milliseconds over the day's; the next one lies whole
    // milliseconds later, and dividing those gives what rounding the sum gives, without the
    // rounding. Only for stamps well inside the calendar.
    constexpr double LastDay = 2900000;
    if (!(roundedStamp > 0 && roundedStamp < LastDay && stamp == roundedStamp)) [[unlikely]]
        return RoundToMilliseconds(stamp + double(interval) / TenthsPerDay);
    // An interval of 600 tenths adds 60000 whole milliseconds. Counting in integers keeps rounding
    // errors from building up along the grid.
    return double(static_cast<long double>(stampMilliseconds + qint64(interval) * 100) / MSecsPerDay);
}

void TVirtualSensor::OffStampDayAndTenth(double t, std::int32_t& day, std::int32_t& tenth)
{
    const double rounded = RoundToMilliseconds(t);
    day = DayNumber(rounded);
    tenth = std::int32_t(TenthIndex(rounded));
}

void TVirtualSensor::ComputeSteps(double start, double end, double stampOffset, const TStep& step)
{
    try {
        ComputeAndStoreSteps(start, end, stampOffset, step);
        // A step that stopped the computation keeps what was computed before it.
        if (resultWriter)
            NoteStored(resultWriter->Finish());
    } catch (...) {
        // Dropped without Finish. A writer left here would be taken up again by StoreStep in the
        // next period.
        resultWriter.reset();
        throw;
    }
    resultWriter.reset();
}

void TVirtualSensor::ComputeAndStoreSteps(double start, double end, double stampOffset, const TStep& step)
{
    if (Progress)
        Progress->SetPeriod(WholePart(start), WholePart(end));
    const double span = end - start;
    // The whole start day is computed, even for a start in mid-day. Its midnight is left out,
    // because a stamp at 24:00 belongs to the day before.
    double r = WholePart(start) + TenthOfSecond;
    double previousDay = WholePart(start);
    int position = 1;
    if (Interval > 0) {
        // The grid runs from the start day's midnight, one interval after the other.
        const qint64 l = qint64(std::trunc(FractionPart(r) * TenthsPerDay));
        // With an interval of 600, r is at tenth 1, the grid point is midnight, and the first
        // stamp becomes 00:01:00. With an interval of 1, r already lies on the grid.
        const double gridPoint = WholePart(r) + double(l - l % Interval) / TenthsPerDay;
        if (DifferentTime(r, gridPoint))
            r = gridPoint + double(Interval) / TenthsPerDay;
        const auto endGrid = GridTime(end);
        const auto rangeEndGrid = GridTime(RangeEnd);
        // From the second stamp on r is a rounded time already, and rounding it again gives it
        // back unchanged.
        SetStamp(r, RoundToMilliseconds(r));
        while (!GridTimeAfter(r, end, endGrid)) {
            const double day = StorageDayOfStamp(r);
            if (day != previousDay) {
                if (!NextDay(r, start, span))
                    return;
                position = 1;
            }
            if (GridTimeAfter(r, RangeEnd, rangeEndGrid)) {
                StoreStep(vfNoValueAtTime, r, 0);
            } else {
                if (!step(r, position, Interval))
                    return;
                StoreStep(ResultFlags, r, ResultValue);
            }
            previousDay = day;
            // NextGridStamp reads the milliseconds of the current stamp, so it has to come before
            // StepStamp moves them on.
            r = NextGridStamp(Interval);
            StepStamp(r, Interval);
            ++position;
        }
        return;
    }
    // From here r is in the time of source 1, so the bounds are shifted by stampOffset and the
    // results shifted back: with an offset of 0.5, source stamp 100.75 gives a result at 100.25.
    // Source 1 must be open.
    TBinSensorData& stamps = *Sources[0].Series;
    stamps.Locate(r + stampOffset);
    r = stamps.CurTime;
    // The first stamp has no predecessor here, so its delta counts from midnight: 0.25 of a day is
    // 216000 tenths.
    std::int32_t delta = std::int32_t(std::trunc(FractionPart(r) * TenthsPerDay));
    while (TimeNotAfter(r, RangeEnd + stampOffset) && TimeNotAfter(r, end + stampOffset) && !stamps.AtEnd) {
        if (DayOfTimeStamp(r) != previousDay) {
            if (!NextDay(r, start + stampOffset, span))
                return;
            position = 1;
        }
        // SetStamp, step and StoreStep get the same difference, so the comparison with stamp holds
        // and the rounded forms are reused.
        SetStamp(r - stampOffset, RoundToMilliseconds(r - stampOffset));
        if (!step(r - stampOffset, position, delta))
            return;
        StoreStep(ResultFlags, r - stampOffset, ResultValue);
        previousDay = DayOfTimeStamp(r);
        // The step read the series; the next stamp is the first value after this one.
        stamps.Locate(r);
        // Several values at one time are passed over together and give a single step.
        while (!stamps.AtEnd && TimeNotAfter(stamps.CurTime, r))
            stamps.MoveBy(1);
        delta = std::int32_t(std::lround((stamps.CurTime - r) * TenthsPerDay));
        r = stamps.CurTime;
        ++position;
    }
}
