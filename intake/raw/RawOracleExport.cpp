/*
 * Hands a writer's values to the central database in step with the commits of the writer's own
 * store. TOracleBatchScope brackets the work with BeginBatch and EndBatch; TOracleCommitMirror
 * holds such a scope, collects values through Add and passes them on from the commit steps that
 * JoinTo sets. All values must be added before the first commit, which sorts them once by storage
 * day. StoreDone sends the remainder; without it the destructor has the service drop what was not
 * marked stored.
 */
#include "intake/raw/RawOracleExport.h"

#include "core/base/MessageService.h"
#include "core/series/DayBlockWriter.h"

#include <algorithm>
#include <exception>
#include <numeric>

void IRawOracleExportService::WriteValues(int workspace, const QString& station, const QString& sensor,
                                          std::span<const TOracleWrite> writes,
                                          const std::function<void(const QString&)>& report)
{
    for (const TOracleWrite& w : writes) {
        const QString error = w.Delete ? DeleteValue(workspace, station, sensor, w.Time)
                                       : WriteValue(workspace, station, sensor, 1, w.Flags, w.Value, w.Time);
        if (!error.isEmpty())
            report(error);
    }
}

TOracleBatchScope::TOracleBatchScope(IRawOracleExportService& service,
                                     std::function<void(const QString&)> report)
    : service(service), report(std::move(report))
{
    const QString error = service.BeginBatch();
    // The parameter hides the member of the same name and has been moved from, so the member is
    // reached through this.
    if (!error.isEmpty())
        this->report(error);
}

TOracleBatchScope::~TOracleBatchScope()
{
    // Left by an exception perhaps: nothing may escape, the batch is ended all the same.
    try {
        const QString error = service.EndBatch();
        if (!error.isEmpty())
            report(error);
    } catch (const std::exception& failure) {
        LogProgramLine(QStringLiteral("Ending a batch for the central database: ") +
                       QString::fromUtf8(failure.what()));
    }
}

TOracleCommitMirror::TOracleCommitMirror(IRawOracleExportService& service, int workspace, const QString& station,
                                         const QString& sensor, std::function<void(const QString&)> report)
    : service(service), workspace(workspace), station(station), sensor(sensor), report(report),
      batch(service, report)
{
}

TOracleCommitMirror::~TOracleCommitMirror()
{
    // The body runs before the members are destroyed, so the batch is still open here and ends
    // just after.
    if (!storeDone)
        service.DropUnstored();
}

void TOracleCommitMirror::StoreDone()
{
    Commit(StoreDoneDay);
    storeDone = true;
}

void TOracleCommitMirror::JoinTo(TDayWriterSettings& settings)
{
    // Both steps capture this, so the mirror must live as long as the settings are used.
    settings.BeforeCommit = [this](double throughDay) { Commit(throughDay); };
    settings.AfterCommit = [this] { service.BatchStored(); };
}

void TOracleCommitMirror::Commit(double throughDay)
{
    if (days.size() != values.size()) { // the first commit: the values in the order of their days
        std::vector<double> storageDays(values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            std::int32_t time = 0;
            StorageDayAndTime(values[i].Time, storageDays[i], time);
        }
        std::vector<size_t> order(values.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // Stable, so that a deletion and a later write for the same day stay in the order they
        // were added.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return storageDays[a] < storageDays[b]; });
        std::vector<TValue> sorted;
        sorted.reserve(values.size());
        days.clear();
        for (size_t i : order) {
            sorted.push_back(values[i]);
            days.push_back(storageDays[i]);
        }
        values = std::move(sorted);
    }
    const size_t from = kept;
    // With days 10, 10, 11, a commit through 10 hands over two values and leaves kept at 2; the
    // commit through 11 begins with the third.
    while (kept < values.size() && days[kept] <= throughDay)
        ++kept;
    service.WriteValues(workspace, station, sensor, std::span(values).subspan(from, kept - from), report);
    service.KeepBatch();
    // StoreDone calls Commit directly, with no AfterCommit step behind it, so the values are
    // marked stored here.
    if (throughDay == StoreDoneDay)
        service.BatchStored();
}
