/*
 * Passes values changed in the graph editor on to the Oracle export's mirror and to the station's
 * value table. The two ways are independent: the mirror object is filled with the changes, joined
 * to the day writer's settings and returned to the caller, while the table is written directly
 * within its call. Mirror errors end in the alarm list, table errors in a message to the user.
 */
#include "app/wiring/GraphEditApply.h"

#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageIcons.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "export/formats/StationValueTable.h"
#include "export/oracle/OracleExportService.h"
#include "graph/editor/EditApplyService.h"
#include "intake/import/ImportByExtension.h"

#include <QDir>
#include <exception>
#include <mutex>

namespace {

constexpr int ValueTableFailedText = 7762;

struct TEditCommitMirror : IEditMirror {
    TEditCommitMirror(IRawOracleExportService& service, const TEditedSensor& sensor,
                      std::function<void(const QString&)> report)
        : Values(service, sensor.Workspace, sensor.Station, sensor.Sensor, std::move(report))
    {
    }
    void StoreDone() override { Values.StoreDone(); }
    TOracleCommitMirror Values;
};

class TGraphEditApply : public IEditApplyService {
public:
    // False without an export service, with the export switched off or for an excluded sensor.
    // MirrorEditedValues checks only that the service exists, so a caller has to ask here first.
    bool MirrorsSensor(const TEditedSensor& sensor) override
    {
        TOracleExportService* oracle = OracleExportService();
        return oracle && oracle->ExportEnabled() && !oracle->IsExcluded(sensor.Workspace, sensor.Station, sensor.Sensor);
    }

    // In the user-interface thread: the store's commits keep the changes in the journal, the
    // service's worker writes them (errors reach the alarm list from there).
    std::unique_ptr<IEditMirror> MirrorEditedValues(const TEditedSensor& sensor, const TMirrorChanges& changes,
                                                    TDayWriterSettings& save) override
    {
        TOracleExportService* oracle = OracleExportService();
        if (!oracle)
            return nullptr;
        // The sensor is captured by value because the mirror that receives this function outlives
        // the call.
        const auto list = [sensor](const QString& error) {
            IAlarmListService* alarms = TService<IAlarmListService>::Get();
            if (error.isEmpty() || !alarms)
                return;
            // Reports can come from the service's worker, so the list is changed only under its
            // lock.
            std::lock_guard lock(AlarmListLock);
            alarms->AddAlarmListEntry(0, 0, NowDateTime(), sensor.Workspace, sensor.Station, sensor.Sensor, error, 0,
                                      0, 1);
        };
        auto mirror = std::make_unique<TEditCommitMirror>(*oracle, sensor, list);
        // A deletion is a time with zero value and flags and the last field true. Deletions are
        // added before the written rows, so a time that is in both lists ends with its new value.
        for (double t : changes.DeletedTimes)
            mirror->Values.Add({t, 0, 0, true});
        for (const TValueRow& row : changes.WrittenRows)
            mirror->Values.Add({row.Time, row.Value, row.Flags, false});
        // Joined once the mirror holds all changes, so the writer settings never meet a
        // half-filled one.
        mirror->Values.JoinTo(save);
        return mirror;
    }

    void WriteStationValueTable(const TEditedSensor& sensor, TSensorData& stored) override
    {
        const QString folder = StationTableFolder(WorkspaceFolder(sensor.Workspace));
        if (folder.isEmpty())
            return;
        try {
            WriteEditedValuesToStationTable(folder, sensor.Station, sensor.Sensor, stored);
        } catch (const std::exception& error) {
            // The edited values are stored; the user learns which table did not take them.
            ShowError(LangText2(ValueTableFailedText,
                                QDir(folder).filePath(sensor.Station.trimmed() + QStringLiteral(".DB")),
                                QString::fromLocal8Bit(error.what())));
        }
    }
};

} // namespace

void RegisterGraphEditApply()
{
    static TGraphEditApply service;
    EditApplyService::Register(&service);
}
