/*
 * Brings the stored series of a virtual sensor up to date, either for given days or for whatever
 * its marks and new source data call for. Execute guards the update with a cycle check and a lock
 * file, Run opens the sources, computes and stores, and ComputePeriod is the one place where days
 * are calculated. The periods it records in computedPeriods keep days from being computed twice
 * and tell which days to mark in dependent sensors. A source that is itself virtual is updated
 * through UpdateVirtualSensorNow, which starts a nested run in the same thread.
 */
#include "intake/virtual/VSUpdate.h"

#include "core/db/DatabaseUtils.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceRows.h"
#include "core/db/WorkspaceTables.h"
#include "intake/virtual/VSProgress.h"
#include "intake/virtual/VirtualSensorFactory.h"
#include "platform/table/Table.h"

#include <QLockFile>
#include <algorithm>
#include <cmath>

namespace {

const QString FullRecomputeMark = QStringLiteral("0");

// The updates this thread is running, outermost first: a sensor met again is a cycle.
struct TActiveUpdate {
    // Folder in upper case plus sensor number, so that paths differing only in case name the same
    // sensor; Id serves the message alone.
    QString Key;
    QString Id;
};
// Kept per thread because nested updates run in the thread of the outer one; updates in other
// threads are kept apart by the lock file, not by this list.
thread_local std::vector<TActiveUpdate> ActiveUpdates;

// Holds a sensor on the list for the lifetime of the object. When the constructor throws, nothing
// has been pushed and the destructor does not run, so the list stays balanced.
class TActiveUpdateEntry {
public:
    TActiveUpdateEntry(const QString& key, const QString& id)
    {
        const auto same = [&](const TActiveUpdate& u) { return u.Key == key; };
        if (std::any_of(ActiveUpdates.begin(), ActiveUpdates.end(), same)) {
            QStringList chain;
            // The chain begins at the repeated sensor, not at the outermost update: with A, B and
            // C running and C needing B, the text is "B -> C -> B".
            const auto first = std::find_if(ActiveUpdates.begin(), ActiveUpdates.end(), same);
            for (auto it = first; it != ActiveUpdates.end(); ++it)
                chain << it->Id;
            chain << id;
            throw ECircularVirtualSensor(chain.join(QStringLiteral(" -> ")));
        }
        ActiveUpdates.push_back({key, id});
    }
    ~TActiveUpdateEntry() { ActiveUpdates.pop_back(); }
    TActiveUpdateEntry(const TActiveUpdateEntry&) = delete;
    TActiveUpdateEntry& operator=(const TActiveUpdateEntry&) = delete;
};

// Bounds count as inside, so two equal ranges are each inside the other; callers have to break
// that tie.
bool IsInside(const std::pair<double, double>& inner, const std::pair<double, double>& outer)
{
    return TimeNotBefore(inner.first, outer.first) && TimeNotAfter(inner.second, outer.second);
}

} // namespace

TVSUpdateRun::TVSUpdateRun(std::unique_ptr<TVirtualSensor> s, double start, double end, bool silent,
                           IVSUpdateView* view)
    : sensor(std::move(s)), start(start), end(end), silent(silent), view(view)
{
    // The callback is stored in the sensor that this pointer names, so it cannot outlive it. The
    // unique_ptr itself belongs to the run and cannot be captured by copy.
    TVirtualSensor* owner = sensor.get();
    sensor->UpdateVirtualSource = [owner, silent, view](const QString&, const QString& station,
                                                        const QString& number, TSsParameter& params) {
        UpdateVirtualSensorNow(owner->WorkspaceFolder, station, number, params, owner->Workspace, silent,
                               view);
    };
}

TVSUpdateRun::~TVSUpdateRun() = default;

TVSUpdateOutcome TVSUpdateRun::Execute()
{
    // The cycle check has to come before the lock: a sensor that reaches itself would otherwise
    // wait the full LockWaitMilliseconds for a lock its own thread holds.
    TActiveUpdateEntry active(sensor->StationFolder.toUpper() + sensor->Params.Nr, sensor->Id());
    QLockFile lock(sensor->StationFolder + QStringLiteral("VSU") + sensor->Params.Nr +
                   QStringLiteral(".lck"));
    lock.setStaleLockTime(0); // held as long as the update runs; a dead holder's lock is taken over
    if (!lock.tryLock(LockWaitMilliseconds)) {
        LogProgramLine(
            QStringLiteral("Virtual sensor %1 not updated: another update holds it").arg(sensor->Id()));
        return TVSUpdateOutcome::Busy;
    }
    // An exception inside Run leaves this value standing, so the branches that only log need not
    // set it.
    TVSUpdateOutcome outcome = TVSUpdateOutcome::Failed;
    try {
        outcome = Run();
    } catch (const ECircularVirtualSensor& cycle) {
        sensor.reset();
        if (view && progress)
            view->ReleaseProgress(progress);
        progress = nullptr;
        // This update's own entry is still on the list here, so a size of 1 means the outermost
        // update, which shows the message instead of passing the exception on.
        if (ActiveUpdates.size() > 1)
            throw; // the outermost update reports it
        ShowMessage(LangText1(7300, cycle.Message()));
        return TVSUpdateOutcome::Failed;
    } catch (const std::exception& error) {
        LogProgramLine(QStringLiteral("Virtual sensor %1 not updated: %2").arg(sensor->Id(), error.what()));
    } catch (...) {
        LogProgramLine(QStringLiteral("Virtual sensor %1 not updated").arg(sensor->Id()));
    }
    // Must run before the sensor is released, since it reads the sensor's folder, Id and
    // LastDayStored. fullRecompute is set only after the sources were opened and the recomputation
    // was confirmed.
    if (outcome != TVSUpdateOutcome::Stored && fullRecompute)
        KeepUnfinishedRecompute(outcome == TVSUpdateOutcome::Cancelled);
    // The sensor holds a pointer to the progress window and therefore goes first, while the lock
    // file is still held. Without the sensor, a run object can be executed only once.
    sensor.reset();
    if (view && progress)
        view->ReleaseProgress(progress);
    progress = nullptr;
    return outcome;
}

TVSUpdateOutcome TVSUpdateRun::Run()
{
    QString error;
    if (!sensor->OpenSources(error)) {
        ShowMessage(LangText1(416, error));
        return TVSUpdateOutcome::SourcesFailed;
    }
    const bool automatic = SameTime(start, 0) && SameTime(end, 0);
    if (automatic) {
        bool readable = false;
        // An unreadable table ends the update as failed; taking it for an empty one would pass
        // over marks that are still waiting.
        marks = ReadInvalidRanges(readable);
        if (!readable)
            return TVSUpdateOutcome::Failed;
        const bool marked = std::any_of(marks.begin(), marks.end(),
                                        [](const TRange& r) { return r.Source == FullRecomputeMark; });
        // A confirmed or silent recomputation replaces the single marks and covers the new data
        // too. A declined one still computes the other marks, and once the result is stored its
        // "0" row is removed with them, so the same row does not ask again.
        const bool full = marked && (silent || !view || view->ConfirmFullRecompute(sensor->Id()));
        // The period ends at the midnight after the last day with data: a RangeEnd of 45010.25
        // gives 45011.
        if (full)
            fullRecompute.emplace(WholePart(sensor->RangeStart), DayOfTimeStamp(sensor->RangeEnd) + 1);
        if (!RecomputeInvalidRanges(marks))
            return TVSUpdateOutcome::Cancelled;
        // A declined full recomputation also skips the new data.
        if (!marked && !ExtendToNewData())
            return TVSUpdateOutcome::Cancelled;
    } else if (!ComputePeriod(WholePart(start), WholePart(end))) {
        return TVSUpdateOutcome::Cancelled;
    }
    if (!sensor->StoreResult())
        return TVSUpdateOutcome::Cancelled;
    // Only now are the marks done with, and the sensors computed from this one due.
    if (automatic)
        RemoveHandledRanges(marks);
    // Uses the periods really computed rather than the marks read, so dependents are also marked
    // for days added by new data.
    for (const auto& [from, to] : computedPeriods)
        MarkVirtualSensorsInvalid(sensor->WorkspaceFolder, sensor->Id(), from, to);
    return TVSUpdateOutcome::Stored;
}

// Called only when a period is about to be computed, so an update with nothing due opens no
// window. Without a view, or when the view gives no window, progress stays null and the
// computation runs without it.
void TVSUpdateRun::EnsureProgress()
{
    if (!progress && view) {
        progress = view->ShowProgress(sensor->Station, sensor->Params.Nr);
        if (progress)
            progress->SetFunctionText(LangText(472));
    }
    sensor->Progress = progress;
}

// Cuts every finished period out of the requested one, treating periods as half-open. For 10 to 20
// with 12 to 15 done, the parts are 10 to 12 and 15 to 20; if 15 to 16 is done as well, the second
// becomes 16 to 20. An empty or reversed request gives no parts.
std::vector<std::pair<double, double>> TVSUpdateRun::NotYetComputed(double from, double to) const
{
    std::vector<std::pair<double, double>> parts;
    if (from < to)
        parts.emplace_back(from, to);
    for (const auto& [done, doneTo] : computedPeriods) {
        std::vector<std::pair<double, double>> rest;
        for (const auto& [partFrom, partTo] : parts) {
            if (doneTo <= partFrom || done >= partTo) {
                rest.emplace_back(partFrom, partTo);
                continue;
            }
            if (done > partFrom)
                rest.emplace_back(partFrom, done);
            if (doneTo < partTo)
                rest.emplace_back(doneTo, partTo);
        }
        parts = std::move(rest);
    }
    return parts;
}

bool TVSUpdateRun::ComputePeriod(double from, double to)
{
    // Marks and new data may name the same days: each day is computed once per update.
    for (const auto& [partFrom, partTo] : NotYetComputed(from, to)) {
        EnsureProgress();
        sensor->PrepareResultSeries();
        // Old results are removed before new ones are added at the same times. Starting a tenth of
        // a second late spares a value at the opening midnight, which counts to the day before.
        sensor->ResultSeries()->DeleteRange(partFrom + TenthOfSecond, partTo);
        sensor->Calculate(partFrom, partTo);
        if (progress && progress->CancelRequested())
            return false;
        // Recorded only after the cancel check, so a period broken off is not taken as done. The
        // loop runs over its own list of parts and is not disturbed by this addition.
        computedPeriods.emplace_back(partFrom, partTo);
    }
    return true;
}

// Returns the marks and reports through readable whether the table could be read, because an empty
// result alone could mean either no marks or no access.
std::vector<TVSUpdateRun::TRange> TVSUpdateRun::ReadInvalidRanges(bool& readable)
{
    std::vector<TRange> rows;
    readable = false;
    const QString tableName = InvalidRangeTableName(sensor->Params.Nr);
    try {
        // A sensor without a table gets an empty one here, so a first update reads no marks
        // instead of failing.
        if (!StoredFileExists(sensor->StationFolder, tableName + QStringLiteral(".DB")))
            CreateInvalidRangeTable(sensor->StationFolder, sensor->Params.Nr);
    } catch (const std::exception&) {
        return rows;
    }
    auto table =
        OpenWorkspaceTable(sensor->StationFolder, tableName, sensor->Workspace, TOpenMode::Shared, false);
    if (!table)
        return rows;
    for (table->First(); !table->Eof(); table->Next())
        rows.push_back({table->FieldByName(QStringLiteral("START")).AsDateTime(),
                        table->FieldByName(QStringLiteral("END")).AsDateTime(),
                        table->FieldByName(QStringLiteral("SOURCE")).AsString().trimmed()});
    readable = true;
    return rows;
}

void TVSUpdateRun::RemoveHandledRanges(const std::vector<TRange>& rows)
{
    if (rows.empty())
        return;
    auto table = OpenWorkspaceTable(sensor->StationFolder, InvalidRangeTableName(sensor->Params.Nr),
                                    sensor->Workspace, TOpenMode::Shared, false);
    if (!table)
        return;
    // Rows added since they were read stay for the next update.
    std::vector<TRange> pending = rows;
    table->First();
    while (!table->Eof() && !pending.empty()) {
        const TRange row{table->FieldByName(QStringLiteral("START")).AsDateTime(),
                         table->FieldByName(QStringLiteral("END")).AsDateTime(),
                         table->FieldByName(QStringLiteral("SOURCE")).AsString().trimmed()};
        // Rows are matched by content, and each row read accounts for one deletion: if two equal
        // rows were read and a third was added since, two are deleted and one stays.
        const auto handled = std::find_if(pending.begin(), pending.end(), [&](const TRange& r) {
            return r.Source == row.Source && SameTime(r.Start, row.Start) && SameTime(r.End, row.End);
        });
        if (handled == pending.end()) {
            table->Next();
            continue;
        }
        pending.erase(handled);
        // Next is not called after a deletion: the loop relies on Delete leaving the table on the
        // following row.
        table->Delete();
    }
}

bool TVSUpdateRun::RecomputeInvalidRanges(const std::vector<TRange>& rows)
{
    if (fullRecompute)
        return ComputePeriod(fullRecompute->first, fullRecompute->second);
    std::vector<std::pair<double, double>> ranges;
    // Whatever road marked the source's days, the results whose window reaches back into them
    // changed as well: up to the midnight after the mark's end plus the reach.
    const double reach = sensor->ReachBackDays();
    for (const TRange& row : rows) {
        if (row.Source == FullRecomputeMark)
            continue;
        double from = row.Start;
        // With a mark ending at 45010.3 and a reach of 1 day, the sum 45011.3 is rounded up to
        // 45012; without a reach the end stays as marked.
        double to = reach > 0 ? std::ceil(row.End + reach) : row.End;
        if (TimeBefore(from, sensor->RangeStart))
            from = sensor->RangeStart;
        if (TimeAfter(to, sensor->RangeEnd))
            to = sensor->RangeEnd;
        // Clamping turns a mark outside the available range around: 90 to 95 with data from 100
        // becomes 100 to 95 and is dropped here.
        if (!SameTime(from, to) && TimeBefore(from, to))
            ranges.emplace_back(from, to);
    }
    for (size_t i = 0; i < ranges.size(); ++i) {
        bool inside = false;
        // Skips a range lying within another, and of equal ranges keeps the first. With 10 to 20,
        // 12 to 15 and 10 to 20 again, only the first is computed. Partial overlaps are left to
        // NotYetComputed.
        for (size_t j = 0; j < ranges.size() && !inside; ++j)
            inside = j != i && IsInside(ranges[i], ranges[j]) && (!IsInside(ranges[j], ranges[i]) || j < i);
        if (!inside && !ComputePeriod(WholePart(ranges[i].first), WholePart(ranges[i].second)))
            return false;
    }
    return true;
}

void TVSUpdateRun::KeepUnfinishedRecompute(bool cancelled)
{
    // Needs fullRecompute to be set, which Execute checks before the call.
    const auto [from, to] = *fullRecompute;
    // A cancel stops at a day change, after the days before it were stored whole; after an error
    // it is not known how far the store got.
    double rest = from;
    // For a recomputation of 100 to 200 cancelled with day 149 stored last, rest is 150: this
    // sensor is marked for 150 to 200 and its dependents for 100 to 150. After an error both are
    // marked for 100 to 200.
    if (cancelled) {
        if (sensor->LastDayStored == 0)
            return; // nothing stored: the series is as it was
        rest = std::max(from, sensor->LastDayStored + 1);
    }
    // A rest this update found marked already (a failure again) is not marked twice.
    const bool marked = std::any_of(marks.begin(), marks.end(), [&](const TRange& r) {
        // The rest is marked under the sensor's own Id instead of "0", so the next update treats
        // it as an ordinary range and needs no confirmation.
        return r.Source == sensor->Id() && TimeNotAfter(r.Start, rest) && TimeNotBefore(r.End, to);
    });
    try {
        if (TimeBefore(rest, to) && !marked)
            AddInvalidRange(sensor->StationFolder, sensor->Params.Nr, rest, to, sensor->Id());
        MarkVirtualSensorsInvalid(sensor->WorkspaceFolder, sensor->Id(), from, cancelled ? rest : to);
        LogProgramLine(QStringLiteral("Virtual sensor %1: recalculation stopped; the days from %2 to %3 are "
                                      "marked and computed at its next update")
                           .arg(sensor->Id(), DisplayDateText(rest), DisplayDateText(to - 1)));
    } catch (const std::exception& error) {
        // Execute calls this outside its try block; an exception let through would skip the
        // release of the progress window.
        LogProgramLine(QStringLiteral("Virtual sensor %1: the rest of a stopped recalculation could not be "
                                      "marked: %2")
                           .arg(sensor->Id(), error.what()));
    }
}

bool TVSUpdateRun::ExtendToNewData()
{
    double last = sensor->OwnLastValidTime;
    // True here means that nothing is due, not that anything was computed; false is kept for a
    // cancel.
    if (!TimeAfter(sensor->RangeEnd, last) || TimeBefore(sensor->RangeEnd, sensor->ComputeFrom))
        return true;
    const double to = DayOfTimeStamp(sensor->RangeEnd) + 1;
    double from = 0;
    // A last value at 45010.6 starts the period at 45009, or at 45010 if the sources begin only on
    // that day.
    if (last != 0 && TimeAfter(last, sensor->ComputeFrom)) {
        // The day before the last stored value's day again, but no day before the sources begin.
        from = std::max(WholePart(last - 1), WholePart(sensor->RangeStart));
    } else {
        // Without a stored value the start is the sources' first day or ComputeFrom, whichever is
        // later: data from 100.5 and a ComputeFrom of 120 start at 120.
        if (last == 0)
            last = WholePart(sensor->RangeStart);
        if (TimeBefore(last, sensor->ComputeFrom))
            last = sensor->ComputeFrom;
        from = WholePart(last);
    }
    return ComputePeriod(from, to);
}

TVSUpdateOutcome UpdateVirtualSensorNow(const QString& workspaceFolder, const QString& station,
                                        const QString& sensorNumber, const TSsParameter& params,
                                        int workspace, bool silent, IVSUpdateView* view)
{
    // A sensor that is not virtual has nothing to compute and counts as up to date.
    if (params.VirtualType <= 0)
        return TVSUpdateOutcome::Stored;
    const QString folder = BuildStationDir(workspaceFolder, station);
    const QString number = CheckedSensorNumber(sensorNumber);
    if (StoredFileExists(folder, TemporarySeriesFile(number))) {
        // Left behind by an editor or update that ended; one at work holds it and keeps it.
        TTable left;
        left.DatabaseName = folder;
        left.TableName = QStringLiteral("TDB") + number;
        // Exclusive opening fails while an editor or update still has the table open, so only an
        // abandoned one is deleted.
        left.Exclusive = true;
        try {
            left.Open();
            left.Close();
            left.DeleteTable();
        } catch (const std::exception&) {
        }
        // Whether the file is still there decides, not the exception: any failure to open or
        // delete it ends in Busy.
        if (StoredFileExists(folder, TemporarySeriesFile(number)))
            return TVSUpdateOutcome::Busy;
    }
    std::unique_ptr<TVirtualSensor> sensor;
    try {
        std::unique_ptr<TBinSensorData> own;
        try {
            QString ownFolder = folder, ownStation = CheckedStationNumber(station), ownSensor = number;
            TSsParameter ownParams = params;
            own = TBinSensorData::CreateFromParams(ownFolder, ownStation, ownSensor, ownParams, workspace);
        } catch (const std::exception&) {
            // A sensor without a stored series yet is computed from the start.
        }
        sensor = CreateVirtualSensor(params, workspace, std::move(own), station, workspaceFolder);
    } catch (const std::exception& error) {
        LogProgramLine(
            QStringLiteral("Virtual sensor %1/%2 not updated: %3").arg(station, number, error.what()));
        return TVSUpdateOutcome::Failed;
    }
    if (!sensor)
        return TVSUpdateOutcome::Failed;
    TVSUpdateRun update(std::move(sensor), 0, 0, silent, view);
    return update.Execute();
}

// Folder and number are copied because the sensor is gone by the time UpdateDone is emitted.
// Members are initialised in the order of their declaration, so update has to stay declared after
// both; otherwise they would be read from a sensor already moved away.
TVSUpdateThread::TVSUpdateThread(std::unique_ptr<TVirtualSensor> sensor, double start, double end,
                                 bool silent, IVSUpdateView* view, QObject* parent)
    : QThread(parent), stationFolder(sensor->StationFolder), sensorNumber(sensor->Params.Nr),
      update(std::move(sensor), start, end, silent, view)
{
}

// An exception leaving a thread's run would end the program, so it becomes a failed outcome. The
// signal is sent after failures and cancels too, with outcome already set for a receiver that asks
// for it.
void TVSUpdateThread::run()
{
    try {
        outcome = update.Execute();
    } catch (...) {
        outcome = TVSUpdateOutcome::Failed;
    }
    emit UpdateDone(stationFolder, sensorNumber, int(outcome));
}
