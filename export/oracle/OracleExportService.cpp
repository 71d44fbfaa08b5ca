#include "export/oracle/OracleExportService.h"

#include "core/base/ProgramFolder.h"

#include <memory>

namespace {

std::unique_ptr<TOracleExportService>& ProgramService()
{
    static std::unique_ptr<TOracleExportService> service;
    return service;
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
    configuration.Load(folder);
    connection.SetSettings(configuration);
    enabled = configuration.Enabled;
}

bool TOracleExportService::ExportEnabled()
{
    return enabled;
}

bool TOracleExportService::IsExcluded(int, const QString& station, const QString& sensor)
{
    return connection.Settings().IsExcluded(station, sensor);
}

QString TOracleExportService::BeginBatch()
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

QString TOracleExportService::EndBatch()
{
    std::lock_guard guard(batchLock);
    if (openBatches > 0)
        --openBatches;
    if (openBatches == 0)
        batchConnectFailed = false;
    return openBatches == 0 && connection.IsConnected() ? connection.Disconnect() : QString();
}

QString TOracleExportService::WriteValue(int workspace, const QString& station, const QString& sensor, int,
                                         int flags, double value, double time)
{
    // A batch whose connection failed has listed that once; its values are skipped.
    if (!connection.IsConnected())
        return {};
    return connection.WriteValue(workspace, station, time, sensor, float(value), flags);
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
