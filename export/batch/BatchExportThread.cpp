/*
 * Exports the sensors of a plan one after another in a detached worker thread and reports to the
 * user interface through queued calls. Create builds the object suspended, Resume starts Execute,
 * and RunItems does the work: for each sensor it settles start and end, opens the series, expands
 * the file name, runs the writer and moves the exported-until mark. An exception raised for one
 * sensor becomes a failure line and the loop goes on with the next one. The plan is not changed
 * during the run; items are copied before they are worked on.
 */
#include "export/batch/BatchExportThread.h"

#include "core/base/DateHelpers.h"
#include "core/base/DisplayDates.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataUnit.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "export/formats/ExportWriters.h"
#include "export/formats/FbsExport.h"
#include "platform/table/Table.h"

#include <QCoreApplication>
#include <QHash>
#include <QMetaObject>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

constexpr int SensorNotExportedText = 9590;
constexpr int ParametersMissingText = 9591;

QString TwoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// For these types "#N" in a file name takes the code listed in FichierSandre.txt instead of the
// station number.
bool IsSandreType(int exportType)
{
    return exportType == etSandre || exportType == etSandreBrgm;
}

// What one sensor needs beyond its description: its parameters and an open cursor.
struct TOpenSensor {
    TSsParameter Params;
    std::unique_ptr<TBinSensorData> Cursor;
    ~TOpenSensor() { FreeVirtualDefinition(Params); }
};

// Raises on a sensor whose parameters or series cannot be opened.
void OpenSensor(const TBatchExportPlan& plan, const TExportInfo& item, TOpenSensor& open)
{
    QString folder = StationFolderPath(plan.WorkspacePath, item.StationNumber);
    if (!ReadSensorParams(nullptr, folder, item.SensorNumber, plan.Workspace, open.Params))
        throw std::runtime_error(LangText(ParametersMissingText).toStdString());
    // A linked sensor reads its source: the copies of the numbers may change, the item's stay.
    QString station = item.StationNumber;
    QString sensor = item.SensorNumber;
    open.Cursor = TBinSensorData::CreateFromParams(folder, station, sensor, open.Params, plan.Workspace);
    // The service may hand back a new cursor on the updated series, which replaces the one just
    // opened. A null result, or no registered service, keeps the first cursor.
    if (open.Params.VirtualType > 0) {
        if (IVirtualSensorUpdateService* update = TService<IVirtualSensorUpdateService>::Get())
            if (auto fresh = update->EnsureVirtualSensorCurrent(plan.WorkspacePath, station, sensor, open.Params,
                                                                 plan.Workspace))
                open.Cursor = std::move(fresh);
    }
}

// Adds an alarm-list entry for a sensor cut off at its lock time. It is called before the writer
// runs, so the entry is made whether or not the export then succeeds; without an alarm service
// nothing happens.
void ReportLockStop(const TBatchExportPlan& plan, const TExportInfo& item, double lockTime)
{
    IAlarmListService* alarms = TService<IAlarmListService>::Get();
    if (!alarms)
        return;
    const QString message = QStringLiteral("Export for locked Sensor %1/%2 stopped at locktime (%3)")
                                .arg(item.StationNumber, item.SensorNumber, DisplayDateTimeText(lockTime));
    // Taken only once the message is ready, so the lock is held just for adding the entry.
    std::lock_guard lock(AlarmListLock);
    alarms->AddAlarmListEntry(0, 0, NowDateTime(), plan.Workspace, item.StationNumber, item.SensorNumber, message,
                              0, 0, 0);
}

// The first source that is not 0 wins: the given start, the sensor's own mark, the job's last run,
// and at last today at 00:00. With a plan start of 0 and a mark of 45000.25 the export begins at
// 45000.25, whatever the job's last run was.
double StartOf(const TBatchExportPlan& plan, const TExportInfo& item)
{
    if (plan.Start != 0)
        return plan.Start;
    if (item.ExportedUntil != 0)
        return item.ExportedUntil;
    if (plan.JobLastRun != 0)
        return plan.JobLastRun;
    return std::floor(NowDateTime());
}

// Adds a slash only where one is missing: "C:/out" and "a.txt" give "C:/out/a.txt", while an empty
// folder gives just "a.txt" and not a path from the root.
QString Joined(const QString& folder, const QString& fileName)
{
    return folder.isEmpty() || folder.endsWith(u'/') ? folder + fileName : folder + u'/' + fileName;
}

// Runs the writer of the item's type; an error text, empty on success. end comes back lowered to
// the last value written where the writer left later values out.
QString WriteItem(TSensorData& cursor, const TExportInfo& item, const TSsParameter& p, double start,
                  double& end)
{
    if (item.ExportType == etFbs) {
        // The changed station code goes into a copy, because the caller still needs the real
        // station number to find the sensor's row for the mark.
        TExportInfo fbs = item;
        fbs.FirstIsPrecipitation = false;
        fbs.StationNumber = FbsStationCode(item.StationNumber);
        return ExportFbsSingle(cursor, fbs, p, start, end);
    }
    return RunExportWriter(cursor, item, p, start, end);
}

// Stores end as the sensor's mark in EXTRA, as text: 5 March 2024, 14:30:00 becomes
// "20240305143000". A null table or a missing row is passed over quietly, and the sensor still
// counts as exported.
void SetExportedUntil(TTable* sensors, const TExportInfo& item, double end)
{
    if (!sensors)
        return;
    // Sensor rows are keyed by station and sensor number with a slash between them.
    const QString key = item.StationNumber + u'/' + item.SensorNumber;
    if (!sensors->Locate({QStringLiteral("SENSOR")}, {key}, loCaseInsensitive))
        return;
    sensors->Edit();
    sensors->FieldByName(QStringLiteral("EXTRA")).SetAsString(FormatYYYYMMDDHHNNSS(end));
    sensors->Post();
}

} // namespace

// Index counts from 0, so the first of five sensors shows "[1/5]".
QString TBatchExportProgress::CounterText() const
{
    return QStringLiteral("[%1/%2]").arg(Index + 1).arg(Count);
}

// Empty when no sensor failed; a cancelled run is not mentioned here and has to be read from
// Cancelled.
QString TBatchExportOutcome::ResultText() const
{
    return Failures.join(QStringLiteral("; "));
}

// The date placeholders come from time and "#T" from now, so the two may show different days. With
// a time on 5 March 2024, "a_#Y#M#D.txt" becomes "a_20240305.txt"; the year is padded to four
// digits and month and day to two, which keeps the names sortable.
QString ExpandBatchFileName(const QString& text, double time, double now, const QString& stationCode,
                            const QString& sensor)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(time, year, month, day);
    QString result = ReplaceAll(text, QStringLiteral("#Y"), QString::number(year).rightJustified(4, u'0'));
    result = ReplaceAll(result, QStringLiteral("#M"), TwoDigits(month));
    result = ReplaceAll(result, QStringLiteral("#D"), TwoDigits(day));
    result = ReplaceAll(result, QStringLiteral("#T"), FormatYYYYMMDDHHNNSS(now));
    result = ReplaceAll(result, QStringLiteral("#S"), sensor);
    result = ReplaceAll(result, QStringLiteral("#N"), stationCode);
    return result;
}

std::shared_ptr<TBatchExportThread> TBatchExportThread::Create(TBatchExportPlan plan, TBatchExportCallbacks callbacks)
{
    // The constructor is private, so std::make_shared cannot be used. The object must be owned by
    // a shared_ptr because Resume and Execute call shared_from_this.
    return std::shared_ptr<TBatchExportThread>(new TBatchExportThread(std::move(plan), std::move(callbacks)));
}

TBatchExportThread::TBatchExportThread(TBatchExportPlan plan, TBatchExportCallbacks callbacks)
    : plan(std::move(plan)), callbacks(std::move(callbacks))
{
}

bool TBatchExportThread::Resume()
{
    // exchange returns the old value, so exactly one call gets past this line, even when two
    // arrive together.
    if (started.exchange(true))
        return false;
    alive = true;
    // The thread is detached and never joined; the captured reference is what keeps the object
    // alive while Execute runs.
    std::thread([self = shared_from_this()] { self->Execute(); }).detach();
    return true;
}

// Queues work for the application's thread and returns at once, so the worker does not wait for
// the user interface. Calls arrive in the order they were posted, which puts the progress reports
// ahead of the closing call.
void TBatchExportThread::Post(std::function<void()> work)
{
    // A run that outlives the program has nobody left to tell.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

void TBatchExportThread::Execute()
{
    TBatchExportOutcome outcome;
    // An exception must not leave the thread function, since that would terminate the program.
    // What RunItems throws outside its per-sensor handling becomes a single failure line, and the
    // end is still posted below.
    try {
        const TOperationOptions options;
        outcome = RunItems();
    } catch (const std::exception& e) {
        outcome.Failures << QString::fromUtf8(e.what());
        LogProgramLine(QStringLiteral("Batch export %1 ended: %2").arg(plan.ConfigIndex, QString::fromUtf8(e.what())));
    }
    // The reference keeps the thread object until its end has been told.
    Post([self = shared_from_this(), outcome] {
        // Cleared before the callback, so a Finished handler that asks Alive() already gets false.
        self->alive = false;
        if (self->callbacks.Finished)
            self->callbacks.Finished(outcome);
    });
}

TBatchExportOutcome TBatchExportThread::RunItems()
{
    TBatchExportOutcome outcome;
    const QHash<QString, QString> sandreCodes =
        ReadKeyValueFile(StoredFilePath(ProgramDir(), QStringLiteral("FichierSandre.txt")));
    // Without the table the run goes on; no mark is written then.
    std::unique_ptr<TTable> sensors = OpenWorkspaceTable(plan.WorkspacePath, QStringLiteral("EXPO") + plan.ConfigIndex,
                                                         plan.Workspace, TOpenMode::Shared, false);
    const int count = int(plan.Items.size());
    for (int index = 0; index < count; ++index) {
        // Asked between sensors only: a sensor already being written is finished, and those
        // exported before keep their files and marks.
        if (callbacks.CancelRequested && callbacks.CancelRequested()) {
            outcome.Cancelled = true;
            break;
        }
        // A copy, because folder and file name are overwritten with their expanded texts below.
        TExportInfo item = plan.Items[size_t(index)];
        const QString sensorId = item.StationNumber + u'/' + item.SensorNumber;
        try {
            const double start = StartOf(plan, item);
            // Declared before OpenSensor is called, so the destructor releases the parameters even
            // when opening fails halfway.
            TOpenSensor open;
            OpenSensor(plan, item, open);
            double end = plan.End != 0 ? plan.End : open.Cursor->LastTime;
            const TSsParameter& p = open.Params;
            // The lock time caps a given end as well as the data end. With an end of 45010 and a
            // lock at 45005 the export stops at 45005, and so the mark cannot pass the lock
            // either.
            if (p.RedundantMode > 0 && p.RedLockTime > 0 && end > p.RedLockTime) {
                end = p.RedLockTime;
                ReportLockStop(plan, item, p.RedLockTime);
            }
            const QString stationCode = IsSandreType(item.ExportType) && !sandreCodes.isEmpty()
                                            ? sandreCodes.value(item.StationNumber.toUpper(), item.StationNumber)
                                            : item.StationNumber;
            // Read once per sensor, so "#T" has the same value in the folder and in the file name.
            const double now = NowDateTime();
            item.ExportPath = ExpandBatchFileName(item.ExportPath, start, now, stationCode, item.SensorNumber);
            item.FileName = ExpandBatchFileName(item.FileName, start, now, stationCode, item.SensorNumber);
            // Made before the writer runs, so End is the planned end and not yet the possibly
            // lower one that the writer returns.
            TBatchExportProgress progress{index, count, item.StationNumber, item.SensorNumber, start, end,
                                          Joined(item.ExportPath, item.FileName)};
            if (callbacks.Progress)
                Post([progress, report = callbacks.Progress] { report(progress); });
            const QString error = WriteItem(*open.Cursor, item, p, start, end);
            // Closes the series before the error is raised or the mark is written, on both
            // outcomes.
            open.Cursor.reset();
            if (!error.isEmpty())
                throw std::runtime_error(error.toStdString());
            // The mark moves only past what was written, so values left out come with the next run;
            // a start after the data end leaves it at the data end, so late values are not skipped.
            SetExportedUntil(sensors.get(), item, end);
            ++outcome.Exported;
        } catch (const std::exception& e) {
            const QString line = LangText2(SensorNotExportedText, sensorId, QString::fromStdString(e.what()));
            outcome.Failures << line;
            LogProgramLine(QStringLiteral("Batch export %1: %2").arg(plan.ConfigIndex, line));
        }
    }
    return outcome;
}
