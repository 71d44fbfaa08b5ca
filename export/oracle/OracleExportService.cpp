#include "export/oracle/OracleExportService.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "export/oracle/OracleUnwritten.h"

#include <QCoreApplication>
#include <QThread>
#include <memory>

namespace {

std::unique_ptr<TOracleExportService>& ProgramService()
{
    static std::unique_ptr<TOracleExportService> service;
    return service;
}

bool InUserInterfaceThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

TOracleConfiguration LoadedSettings(const QString& folder)
{
    TOracleConfiguration settings = TOracleConfiguration::Create(folder);
    settings.Load(folder);
    return settings;
}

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
    if (!InUserInterfaceThread())
        return ConnectBatch();
    ++collectingDepth;
    return {};
}

QString TOracleExportService::EndBatch()
{
    if (!InUserInterfaceThread())
        return CloseBatch();
    if (collectingDepth > 0 && --collectingDepth == 0)
        mirrors.Add(std::exchange(collected, {}));
    return {};
}

QString TOracleExportService::WriteValue(int workspace, const QString& station, const QString& sensor, int,
                                         int flags, double value, double time)
{
    if (InUserInterfaceThread()) {
        Hand({workspace, station, sensor, time, false, flags, value});
        return {};
    }
    // A batch whose connection failed has listed that once; its values are skipped.
    if (!connection.IsConnected())
        return {};
    return connection.WriteValue(workspace, station, time, sensor, float(value), flags);
}

QString TOracleExportService::DeleteValue(int workspace, const QString& station, const QString& sensor,
                                          double time)
{
    if (InUserInterfaceThread()) {
        Hand({workspace, station, sensor, time, true});
        return {};
    }
    if (!connection.IsConnected())
        return {};
    return connection.DeleteValue(workspace, station, time, sensor);
}

void TOracleExportService::Hand(TMirrorWrite write)
{
    if (collectingDepth > 0)
        collected.push_back(std::move(write));
    else
        mirrors.Add({std::move(write)});
}

QString TOracleExportService::Apply(const TMirrorWrite& write)
{
    return write.Delete ? connection.DeleteValue(write.Workspace, write.Station, write.Time, write.Sensor)
                        : connection.WriteValue(write.Workspace, write.Station, write.Time, write.Sensor,
                                                float(write.Value), write.Flags);
}

void TOracleExportService::WriteHandedOver(TMirrorTurn& turn)
{
    const TMirrorBatch& writes = turn.Writes;
    const QString connectError = ConnectBatch();
    TUnwrittenValues unwritten;
    size_t next = 0;
    for (; next < writes.size() && !turn.Abandoned(); ++next) {
        QString error = Apply(writes[next]);
        TSqlConnection::TFailure failure = connection.LastFailure();
        // A server that stopped answering for longer than the time limit answers again: once more.
        if (!error.isEmpty() && failure == TSqlConnection::TFailure::TimedOut) {
            error = Apply(writes[next]);
            failure = connection.LastFailure();
        }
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
    ListExportLine(0, QString(), QString(), CloseBatch());
    unwritten.List();
    turn.Done(next);
}

QString TOracleExportService::ConnectBatch()
{
    std::lock_guard guard(batchLock);
    // Once an attempt failed, the batches inside the open ones (each file of a pool run) do not
    // try again: a database that is down costs one attempt and one alarm line per run.
    if (openBatches++ > 0 && batchConnectFailed)
        return {};
    const QString error = connection.Connect(true);
    batchConnectFailed = !error.isEmpty();
    return error;
}

QString TOracleExportService::CloseBatch()
{
    std::lock_guard guard(batchLock);
    if (openBatches > 0)
        --openBatches;
    if (openBatches == 0)
        batchConnectFailed = false;
    return openBatches == 0 && connection.IsConnected() ? connection.Disconnect() : QString();
}

TOracleExportService* OracleExportService()
{
    return ProgramService().get();
}

bool TOracleExportService::Finish(std::chrono::milliseconds limit)
{
    const bool ended = mirrors.Finish(limit);
    if (const long long kept = mirrors.Kept(); kept > 0) {
        const QString message = LangText1(9736, QString::number(kept));
        LogProgramLine(message);
        if (TService<IAlarmListService>::Get() != nullptr)
            ListExportLine(0, QString(), QString(), message);
    }
    return ended;
}

void RegisterOracleExportService(bool on)
{
    TService<IRawOracleExportService>::Register(nullptr);
    if (ProgramService() && !ProgramService()->Finish(MirrorExitWait)) {
        // Its worker still waits for the database and uses the service until the process ends.
        LogProgramLine(QStringLiteral("The central database did not answer within %1 s as the program ended")
                           .arg(MirrorExitWait.count()));
        (void)ProgramService().release();
    }
    ProgramService().reset();
    if (!on)
        return;
    ProgramService() = std::make_unique<TOracleExportService>(ProgramDir());
    TService<IRawOracleExportService>::Register(ProgramService().get());
}
