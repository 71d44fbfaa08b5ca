#include "export/oracle/OracleExportService.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"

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

void ListMirrorError(const TMirrorWrite& write, const QString& error)
{
    IAlarmListService* alarms = TService<IAlarmListService>::Get();
    if (error.isEmpty() || alarms == nullptr)
        return;
    std::lock_guard lock(AlarmListLock);
    alarms->AddAlarmListEntry(0, 0, NowDateTime(), write.Workspace, write.Station, write.Sensor, error, 0, 0, 1);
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
      enabled(configuration.Enabled)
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

void TOracleExportService::WriteHandedOver(const TMirrorBatch& batch)
{
    ListMirrorError(batch.front(), ConnectBatch());
    for (const TMirrorWrite& write : batch) {
        const QString error = write.Delete ? DeleteValue(write.Workspace, write.Station, write.Sensor, write.Time)
                                           : WriteValue(write.Workspace, write.Station, write.Sensor, 1, write.Flags,
                                                        write.Value, write.Time);
        if (!error.isEmpty()) {
            // The rest stays in the store; one line, not one per value of a lost connection.
            ListMirrorError(write, error);
            break;
        }
    }
    ListMirrorError(batch.back(), CloseBatch());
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

void RegisterOracleExportService(bool on)
{
    TService<IRawOracleExportService>::Register(nullptr);
    ProgramService().reset();
    if (!on)
        return;
    ProgramService() = std::make_unique<TOracleExportService>(ProgramDir());
    TService<IRawOracleExportService>::Register(ProgramService().get());
}
