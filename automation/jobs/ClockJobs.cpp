/*
 * Provides two jobs that work out their own due times: the SYNOP export from an interval schedule,
 * the GPS synchronisation from a fixed time of day. The export does its work inside Start and
 * marks itself done there, while the GPS job hands its work to a worker thread and Start returns
 * at once. In both, Stop sets jsDone, and Finish sets the next run and makes the job ready again.
 * Finish may free the job, so RemoveAndFree is its last action on it.
 */
#include "automation/jobs/ClockJobs.h"

#include "automation/jobs/JobServices.h"
#include "automation/jobs/JobThread.h"
#include "core/db/DatabaseUtils.h"
#include "core/base/ProgramState.h"

#include <cmath>

namespace {

bool TagFlag(const QString& text, const QString& tag)
{
    return GetTagValue(tag, text, true).compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
}

// Gives missing when the tag's text does not parse as an integer.
int TagInteger(const QString& text, const QString& tag, int missing)
{
    int value = 0;
    return TryStrToInt(GetTagValue(tag, text, true), value) ? value : missing;
}

const TDateTime GpsTimeOfDay = 11.0 / 24 + 59.0 / 1440;

}  // namespace

// ---- SYNOP

void TSynopExportJob::ReadSettings(const QString& text)
{
    Schedule = {};
    Schedule.CYC_TYPE = ScheduleInterval;
    Schedule.CYC_TIME = TagInteger(text, QStringLiteral("CYCLE"), 3600);
    // The offset is in seconds and becomes a fraction of a day, with whole days dropped: 90000
    // leaves 3600, which is 3600 / 86400, or 01:00.
    Schedule.CYC_OFF = (TagInteger(text, QStringLiteral("OFFSET"), 0) % 86400) / 86400.0;
    AppendFiles = TagFlag(text, QStringLiteral("APPEND"));
    OneFile = TagFlag(text, QStringLiteral("ONE_FILE"));
    DebugHeader = TagFlag(text, QStringLiteral("DEBUG"));
    FilePath = GetTagValue(QStringLiteral("FILEPATH"), text, true);
    FileName = GetTagValue(QStringLiteral("FILENAME"), text, true);
}

// The whole part of a TDateTime is the date and the fraction the time: 45000.52 is 12:28:48, gives
// 12 full hours and returns 45000.5.
TDateTime SynopBulletinTime(TDateTime due)
{
    const double day = std::floor(due);
    // The due time's full hour; the grid tolerance keeps 12:00:00.0 from reading as 11:59.
    const double hours = std::floor((due - day) * 24 + 1e-7);
    return day + hours / 24;
}

bool TSynopExportJob::Start()
{
    // Without the service or the workspace the export is skipped, yet the run still ends normally
    // and the next one is scheduled.
    IExportRunService* exports = TService<IExportRunService>::Get();
    if (exports && JobWorkspaceAvailable(Workspace))
        exports->RunSynopExport(FilePath, FileName, Workspace, DebugHeader, OneFile, AppendFiles,
                                SynopBulletinTime(NextRun));
    Stop(StopNormal);
    return true;
}

bool TSynopExportJob::Finish()
{
    // Reference 0 keeps the runs on the grid counted from midnight instead of from the last run:
    // with a cycle of 3600 s and an offset of 300 s, a run that ends at 12:07 is followed by one
    // at 13:05.
    SetNextRun(NextRunOfSchedule(Schedule, 0, NowDateTime()));
    SetState(jsReady);
    if (FreeWhenDone)
        RemoveAndFree();
    return true;
}

void TSynopExportJob::Stop(int) { SetState(jsDone); }

// ---- GPS

TDateTime FirstGpsRun(TDateTime now)
{
    const double day = std::floor(now);
    const bool notAfter1158 = TimeNotAfter(now, day + 11.0 / 24 + 58.0 / 1440);
    return (notAfter1158 ? day : day + 1) + GpsTimeOfDay;
}

TGPSJob::TGPSJob(int port) : TJob(jkGps, false), Port(port)
{
    Name = QStringLiteral("GPS Time Sync via COM%1").arg(port);
    NextRun = FirstGpsRun(NowDateTime());
}

bool TGPSJob::Start()
{
    IGpsClockService* gps = TService<IGpsClockService>::Get();
    if (!gps) {
        ErrorText = QStringLiteral("The GPS clock is not available");
        return false;
    }
    // The receiver is listened to for seconds: not in the user-interface thread.
    ThreadHandle = std::make_shared<TJobThread>(*this, [gps, port = Port] { gps->SyncClockFromGps(port); });
    return ThreadHandle->Resume();
}

bool TGPSJob::Finish()
{
    SetState(jsReady);
    // Counts from today's date, whatever the hour at which the run ended, so the job does not come
    // due twice in one day.
    SetNextRun(std::floor(NowDateTime()) + 1 + GpsTimeOfDay);
    if (FreeWhenDone)
        RemoveAndFree();
    return true;
}

void TGPSJob::Stop(int reason)
{
    if (reason == StopNormal)
        SetStatusText(QStringLiteral("Done"));
    SetState(jsDone);
    ThreadHandle.reset();
}
