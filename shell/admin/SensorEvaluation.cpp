/*
 * Opens a sensor's graph after checking that its files exist. EvaluateSensor first needs the graph
 * window service, then asks MissingSensorFile, then has a virtual sensor computed up to now unless
 * the request is direct, and hands the request to the service last. It is reached through the
 * shell window registry, which RegisterSensorEvaluation fills.
 */
#include "shell/admin/SensorEvaluation.h"

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"

#include <exception>

namespace {

constexpr int FileNotFoundText = 145;

bool IsVirtualKind(int virtualType)
{
    return virtualType >= 1 && virtualType <= 4;
}

// Tree and popup show a virtual sensor as computed up to now; its update keeps the stored series
// when another window holds the sensor's temporary table.
void BringVirtualSensorUpToDate(int workspace, const QString& station, const QString& sensor)
{
    IVirtualSensorUpdateService* update = TService<IVirtualSensorUpdateService>::Get();
    // Without the update service the graph still opens, with the series as stored.
    if (!update)
        return;
    TSsParameter params;
    // A record that cannot be read, or a measured sensor, needs no update and is not reported
    // here.
    if (!ReadSensorParams(nullptr, GetStationDir(workspace, station), sensor, workspace, params) ||
        !IsVirtualKind(params.VirtualType))
        return;
    update->EnsureVirtualSensorCurrent(WorkspaceFolder(workspace), station, sensor, params, workspace);
}

}  // namespace

QString MissingSensorFile(int workspace, const QString& station, const QString& sensor)
{
    QString folder;
    QString number;
    try {
        folder = GetStationDir(workspace, station);
        number = CheckedSensorNumber(sensor);
    } catch (const std::exception&) {
        // A bad station or sensor number is reported as a missing station table, so the caller
        // always gets a name to show. If GetStationDir threw, folder is still empty and the bare
        // file name is returned.
        return folder + QStringLiteral("SS_DATEI.DB");
    }
    // Checked in this order, and the first gap is returned; later ones show only once it is
    // filled.
    for (const QString& file : {QStringLiteral("SS_DATEI.DB"), DayIndexTableName(number) + QStringLiteral(".DB"),
                                QStringLiteral("SSD") + number})
        if (!StoredFileExists(folder, file))
            return folder + file;
    return {};
}

bool EvaluateSensor(const TShellWindowRequest& request)
{
    IGraphWindowService* graphs = TService<IGraphWindowService>::Get();
    if (!graphs)
        return false;
    // Checked before the update, so no computation starts for a sensor whose graph cannot open.
    if (const QString missing = MissingSensorFile(request.Workspace, request.Station, request.Sensor);
        !missing.isEmpty()) {
        ShowMessage(LangText1(FileNotFoundText, missing));
        return false;
    }
    if (!request.Direct)
        BringVirtualSensorUpToDate(request.Workspace, request.Station, request.Sensor);
    return graphs->OpenSensorGraph(request.Workspace, request.Station, request.Sensor, request.Shift, request.Direct,
                                   request.Start, request.End);
}

void RegisterSensorEvaluation()
{
    RegisterShellWindow(TShellWindow::EvaluateSensor, EvaluateSensor);
}
