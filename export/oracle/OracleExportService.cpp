#include "export/oracle/OracleExportService.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "export/oracle/OracleUnwritten.h"

namespace {

// The services the program made, never freed: a closed one stays, as a writer may still hold it.
struct TProgramServices {
    TOracleExportService* Latest = nullptr;
    bool Open = false;
};
TProgramServices& ProgramServices()
{
    static TProgramServices services;
    return services;
}

TOracleConfiguration LoadedSettings(const QString& folder)
{
    TOracleConfiguration settings = TOracleConfiguration::Create(folder);
    settings.Load(folder);
    return settings;
}

constexpr int UnwrittenClosingText = 9739;

} // namespace

TOracleExportService::TOracleExportService(const QString& folder)
    : folder(folder), configuration(LoadedSettings(folder)), connection(configuration),
      enabled(configuration.Enabled),
      mirrors(folder + QStringLiteral("/OraclePending.sqlite"), [this](TMirrorTurn& turn) { WriteHandedOver(turn); })
{
}

void TOracleExportService::Reload()
{
    {
        std::lock_guard guard(settingsLock);
        configuration.Load(folder);
    }
    connection.SetSettings(configuration);
    enabled = configuration.Enabled;
}

bool TOracleExportService::ExportEnabled()
{
    return enabled;
}

bool TOracleExportService::IsExcluded(int, const QString& station, const QString& sensor)
{
    std::lock_guard guard(settingsLock);
    return configuration.IsExcluded(station, sensor);
}

QString TOracleExportService::BeginBatch()
{
    std::lock_guard guard(batchLock);
    ++openBatches[std::this_thread::get_id()].Depth;
    return {};
}

QString TOracleExportService::EndBatch()
{
    TMirrorBatch ended;
    {
        std::lock_guard guard(batchLock);
        const auto open = openBatches.find(std::this_thread::get_id());
        if (open == openBatches.end() || --open->second.Depth > 0)
            return {};
        ended = std::move(open->second.Writes);
        openBatches.erase(open);
    }
    HandOver(std::move(ended));
    return {};
}

QString TOracleExportService::WriteValue(int workspace, const QString& station, const QString& sensor, int,
                                         int flags, double value, double time)
{
    Collect({workspace, station, sensor, time, false, flags, value});
    return {};
}

QString TOracleExportService::DeleteValue(int workspace, const QString& station, const QString& sensor,
                                          double time)
{
    Collect({workspace, station, sensor, time, true});
    return {};
}

void TOracleExportService::Collect(TMirrorWrite write)
{
    TMirrorBatch part;
    {
        std::lock_guard guard(batchLock);
        const auto open = openBatches.find(std::this_thread::get_id());
        if (open == openBatches.end()) {
            part.push_back(std::move(write));
        } else {
            open->second.Writes.push_back(std::move(write));
            if (open->second.Writes.size() >= MirrorHandOverPart)
                part = std::exchange(open->second.Writes, {});
        }
    }
    HandOver(std::move(part));
}

void TOracleExportService::HandOver(TMirrorBatch batch)
{
    const size_t count = batch.size();
    switch (mirrors.Add(batch)) { // takes the writes only when it queues them
    case TOracleMirrorQueue::THandOver::Queued:
        return;
    case TOracleMirrorQueue::THandOver::Kept: {
        // A writer that outlasted the end of the program.
        const QString message = LangText1(9736, QString::number(count));
        LogProgramLine(message);
        ListExportLine(0, QString(), QString(), message);
        return;
    }
    case TOracleMirrorQueue::THandOver::Unkept: {
        TUnwrittenValues unkept;
        for (const TMirrorWrite& write : batch)
            unkept.Add(write, LangText(UnwrittenClosingText));
        unkept.List();
        return;
    }
    }
}

QString TOracleExportService::Apply(const TMirrorWrite& write, TSqlConnection::TFailure& failure)
{
    return write.Delete
               ? connection.DeleteValue(write.Workspace, write.Station, write.Time, write.Sensor, &failure)
               : connection.WriteValue(write.Workspace, write.Station, write.Time, write.Sensor,
                                       float(write.Value), write.Flags, &failure);
}

void TOracleExportService::WriteHandedOver(TMirrorTurn& turn)
{
    const TMirrorBatch& writes = turn.Writes;
    const QString connectError = connection.Connect(true);
    TUnwrittenValues unwritten;
    size_t next = 0;
    for (; next < writes.size() && !turn.Abandoned(); ++next) {
        TSqlConnection::TFailure failure = TSqlConnection::TFailure::None;
        QString error = Apply(writes[next], failure);
        // A server that stopped answering for longer than the time limit answers again: once more.
        if (!error.isEmpty() && failure == TSqlConnection::TFailure::TimedOut)
            error = Apply(writes[next], failure);
        if (error.isEmpty())
            continue;
        if (failure == TSqlConnection::TFailure::Statement) {
            unwritten.Add(writes[next], error); // its own fault: the next value follows
            continue;
        }
        // The connection is gone, or the server still does not answer in time: the attempt ends
        // here, and the next one connects anew. Ending the program, the rest waits for the next
        // start; otherwise it is listed.
        connection.Disconnect();
        if (turn.Ending())
            break;
        for (size_t rest = next; rest < writes.size(); ++rest)
            unwritten.Add(writes[rest], connectError.isEmpty() ? error : connectError);
        next = writes.size();
        break;
    }
    if (turn.Abandoned())
        return; // the program ended without this worker: nothing more is touched
    if (connection.IsConnected())
        ListExportLine(0, QString(), QString(), connection.Disconnect());
    unwritten.List();
    ListJournalNotices();
    turn.Done(next);
}

void TOracleExportService::ListJournalNotices()
{
    // Failures found at start wait for the main window's alarm list; they are in the log already.
    if (TService<IAlarmListService>::Get() == nullptr)
        return;
    for (const QString& notice : mirrors.TakeNotices())
        ListExportLine(0, QString(), QString(), notice);
}

TOracleExportService* OracleExportService()
{
    return ProgramServices().Latest;
}

bool TOracleExportService::Finish(std::chrono::milliseconds limit)
{
    const bool ended = mirrors.Finish(limit);
    ListJournalNotices(); // those of a run that handed nothing over
    if (const long long kept = mirrors.Kept(); kept > 0) {
        const QString message = LangText1(9736, QString::number(kept));
        LogProgramLine(message);
        if (TService<IAlarmListService>::Get() != nullptr)
            ListExportLine(0, QString(), QString(), message);
    }
    // A later program (or service) of the folder takes up what is kept.
    mirrors.ReleaseJournal();
    return ended;
}

void CloseOracleExportService(std::chrono::milliseconds limit)
{
    TProgramServices& services = ProgramServices();
    if (std::exchange(services.Open, false) && !services.Latest->Finish(limit))
        LogProgramLine(QStringLiteral("The central database did not answer within %1 s as the program ended")
                           .arg(double(limit.count()) / 1000));
}

void RegisterOracleExportService(bool on)
{
    CloseOracleExportService(MirrorExitWait);
    if (!on)
        return;
    TProgramServices& services = ProgramServices();
    services.Latest = new TOracleExportService(ProgramDir());
    services.Open = true;
    TService<IRawOracleExportService>::Register(services.Latest);
}
