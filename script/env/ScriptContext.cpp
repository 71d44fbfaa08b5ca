/*
 * Holds the state that the host functions of a script run share, and keeps its current sensor
 * consistent. Host functions get the context from their run through Of, then usually select a
 * sensor, which comes from the cache or is opened into it. CurrentSensorData merely points into
 * that cache, so whatever empties the cache must also reset the pointer. Changing the workspace
 * drops all sensors for the same reason.
 */
#include "script/env/ScriptContext.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramState.h"
#include "core/base/StationNumbers.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "script/engine/runtime/ProgramRun.h"

#include <QMetaObject>
#include <typeinfo>

std::atomic<int> ScriptContextCount{0};

TScriptContext::TScriptContext(int workspaceNumber, const QString& workspacePath, QObject* graphWindow,
                               const QString& scriptFolder)
    : WorkspaceNumber(workspaceNumber), WorkspacePath(workspacePath), GraphWindow(graphWindow),
      ScriptFolder(scriptFolder)
{
    // An empty folder stays empty, because adding a slash would turn it into the root directory.
    // "C:/scripts" becomes "C:/scripts/", while a closing backslash is kept as it is.
    if (!ScriptFolder.isEmpty() && !ScriptFolder.endsWith(QLatin1Char('/')) &&
        !ScriptFolder.endsWith(QLatin1Char('\\'))) {
        ScriptFolder += QLatin1Char('/');
    }
    // Dates count in days, so whole numbers are midnights: if today is 45000, the range runs from
    // 44994 to 45001 and includes all of today.
    const double tomorrow = TodayDate() + 1;
    StartTime = tomorrow - 7;
    EndTime = tomorrow;
    if (graphWindow) {
        Drawing.UseGraphWindowPage();
    }
    ++ScriptContextCount;
}

// The body runs before the members are destroyed, so windows and the serial link close while the
// variables and sensors still exist.
TScriptContext::~TScriptContext()
{
    Windows.CloseAll();
    CloseSerialLink();
    --ScriptContextCount;
}

TScriptContext* TScriptContext::Of(const TProgramRun& run)
{
    TProgramContext* context = run.Program().GetContext();
    // Host functions ask on every call: the exact type is a cheap test, the cast a search by names.
    if (context != nullptr && typeid(*context) == typeid(TScriptContext)) {
        return static_cast<TScriptContext*>(context);
    }
    // Reached for null, which stays null, and for other context types, where a class derived from
    // TScriptContext is still found.
    return dynamic_cast<TScriptContext*>(context);
}

void TScriptContext::SelectSensor(const QString& station, const QString& sensor, double time, QString& error)
{
    error.clear();
    if (!station.isEmpty() && !sensor.isEmpty()) {
        QString stationNumber = station;
        QString sensorNumber = sensor;
        if (!TryStationNumber(station, stationNumber) || !TrySensorNumber(sensor, sensorNumber)) {
            CurrentSensorData = nullptr;
            error = QStringLiteral("Cannot open Sensorconfiguration for %1/%2").arg(station, sensor);
        } else if (TScriptSensor* cached = SensorCache.Find(stationNumber, sensorNumber)) {
            CurrentSensorData = cached->Cursor.get();
            CurrentSensorParams = cached->Params;
        } else {
            OpenSensor(stationNumber, sensorNumber, error);
        }
        CurrentStation = stationNumber;
        CurrentSensor = sensorNumber;
    }
    // Also reached when no numbers were given, which moves the current sensor's cursor to a new
    // time. A time of 0 or less leaves the cursor where it stands.
    if (CurrentSensorData != nullptr && time > 0) {
        CurrentSensorData->Locate(time);
    }
}

bool TScriptContext::OpenSensor(const QString& station, const QString& sensor, QString& error)
{
    // Cleared first, so every failing return below leaves no open sensor.
    CurrentSensorData = nullptr;
    const QString openError =
        QStringLiteral("Cannot open Sensorconfiguration for %1/%2").arg(station, sensor);
    QString folder;
    try {
        folder = BuildStationDir(WorkspacePath, station);
        if (!ReadSensorParams(nullptr, folder, sensor, WorkspaceNumber, CurrentSensorParams)) {
            error = openError;
            return false;
        }
    } catch (const std::exception&) {
        error = openError;
        return false;
    }
    std::unique_ptr<TBinSensorData> cursor;
    try {
        // The call gets copies, so the parameters and the cache keys used below stay as they were
        // read.
        TSsParameter params = CurrentSensorParams;
        QString stationArg = station;
        QString sensorArg = sensor;
        cursor = TBinSensorData::CreateFromParams(folder, stationArg, sensorArg, params, WorkspaceNumber);
    } catch (const std::exception& failure) {
        error = QString::fromStdString(failure.what());
        return false;
    }
    // The run's switches "_UseScaling" and "_UseRefPoint" hold over the sensor's own settings.
    if (const TVariant scaling = GetVariable(QStringLiteral("_UseScaling")); !scaling.IsUnassigned()) {
        cursor->Transform = scaling.ToBool();
    }
    if (const TVariant reference = GetVariable(QStringLiteral("_UseRefPoint")); !reference.IsUnassigned()) {
        cursor->UseReference = reference.ToBool();
    }
    // The cache takes over the cursor. The switches above are applied only on opening; a sensor
    // later found in the cache keeps the settings it was opened with.
    CurrentSensorData = SensorCache.Add(station, sensor, std::move(cursor), CurrentSensorParams).Cursor.get();
    CurrentStation = station;
    CurrentSensor = sensor;
    return true;
}

void TScriptContext::ForgetSensors()
{
    CurrentStation.clear();
    CurrentSensor.clear();
    // The pointer goes before the cache frees the cursor it refers to.
    CurrentSensorData = nullptr;
    SensorCache.Clear();
}

bool TScriptContext::SetWorkspace(int index)
{
    // The range test must come first, as it guards the array access.
    if (index < 1 || index > MaxWorkspaces || !WorkspaceInTree[size_t(index)]) {
        return false;
    }
    WorkspaceNumber = index;
    WorkspacePath = WorkspacePaths[size_t(index)];
    if (GraphWindow) {
        // The window belongs to the user-interface thread; it closes there.
        QMetaObject::invokeMethod(GraphWindow, "close", Qt::QueuedConnection);
        GraphWindow = nullptr;
    }
    // Cached sensors are found by station and sensor number alone, so without this the same
    // numbers would return data of the previous workspace.
    ForgetSensors();
    return true;
}

void TScriptContext::CloseSerialLink()
{
    if (SerialLink) {
        SerialLink->Vclose();
        SerialLink.reset();
    }
}
