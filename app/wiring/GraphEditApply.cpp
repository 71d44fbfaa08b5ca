#include "app/wiring/GraphEditApply.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "export/formats/StationValueTable.h"
#include "export/oracle/OracleExportService.h"
#include "graph/editor/EditApplyService.h"
#include "intake/import/ImportByExtension.h"

#include <exception>
#include <mutex>

namespace {

class TGraphEditApply : public IEditApplyService {
public:
    bool MirrorsSensor(const TEditedSensor& sensor) override
    {
        TOracleExportService* oracle = OracleExportService();
        return oracle && oracle->ExportEnabled() && !oracle->IsExcluded(sensor.Workspace, sensor.Station, sensor.Sensor);
    }

    // In the user-interface thread the service hands the batch to its worker (errors reach the
    // alarm list from there): the store already holds the values, the database may be slow.
    void MirrorEditedValues(const TEditedSensor& sensor, const TMirrorChanges& changes) override
    {
        TOracleExportService* oracle = OracleExportService();
        if (!oracle)
            return;
        const auto list = [&](const QString& error, bool named) {
            IAlarmListService* alarms = TService<IAlarmListService>::Get();
            if (error.isEmpty() || !alarms)
                return;
            std::lock_guard lock(AlarmListLock);
            alarms->AddAlarmListEntry(0, 0, NowDateTime(), sensor.Workspace, named ? sensor.Station : QString(),
                                      named ? sensor.Sensor : QString(), error, 0, 0, 1);
        };
        const TOracleBatchScope batch(*oracle, [&](const QString& error) { list(error, false); });
        for (double t : changes.DeletedTimes)
            list(oracle->DeleteValue(sensor.Workspace, sensor.Station, sensor.Sensor, t), true);
        for (const TValueRow& row : changes.WrittenRows)
            list(oracle->WriteValue(sensor.Workspace, sensor.Station, sensor.Sensor, 1, row.Flags, row.Value,
                                    row.Time),
                 true);
    }

    void WriteStationValueTable(const TEditedSensor& sensor, TSensorData& stored) override
    {
        const QString folder = StationTableFolder(WorkspaceFolder(sensor.Workspace));
        if (folder.isEmpty())
            return;
        try {
            WriteEditedValuesToStationTable(folder, sensor.Station, sensor.Sensor, stored);
        } catch (const std::exception& error) {
            ShowMessage(QString::fromLocal8Bit(error.what()));
        }
    }
};

} // namespace

void RegisterGraphEditApply()
{
    static TGraphEditApply service;
    EditApplyService::Register(&service);
}
