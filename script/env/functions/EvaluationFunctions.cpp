/*
 * Gives scripts functions that evaluate sensor series: fitting one sensor against another or
 * against time, reading and storing how far a series has been exported, opening graph windows and
 * running the redundancy check. Each handler takes its arguments by name from the call and answers
 * through WriteVar or SetResult. The fits work on cursors got by making a sensor current in the
 * script context, so they change the selection the script sees. The graph and redundancy handlers
 * pass their work to the user interface instead. The table at the end ties script names and
 * parameter lists to the handlers.
 */
#include "script/env/functions/EvaluationFunctions.h"

#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/stations/StationTree.h"
#include "script/env/functions/ExportMarks.h"
#include "script/env/functions/FunctionHelpers.h"
#include "script/env/functions/SeriesFits.h"
#include "shell/admin/RedundantSensorCheck.h"

namespace {

// The cursor of a sensor made current; null when it cannot be opened.
TBinSensorData* Selected(TScriptContext& context, const QString& station, const QString& sensor)
{
    // The error text is dropped here, so callers learn of a failure only through the null pointer.
    QString error;
    context.SelectSensor(station, sensor, -1, error);
    return error.isEmpty() ? context.CurrentSensorData : nullptr;
}

void Regression(TProgramInfo& info)
{
    // The eight arguments up to c1 are required; with fewer, no output variable is written.
    if (info.ArgCount() < 8) {
        return;
    }
    TScriptContext& context = ContextOf(info);
    const QString station1 = ArgText(info, "station1");
    const QString sensor1 = ArgText(info, "sensor1");
    const QString station2 = ArgText(info, "station2");
    const QString sensor2 = ArgText(info, "sensor2");
    // Selecting the second again keeps both in the cache whichever of them was opened first.
    Selected(context, station2, sensor2);
    Selected(context, station1, sensor1);
    // Only the pointers of these last two calls are used, and station1 with sensor1 is the last
    // one selected.
    TBinSensorData* cursor2 = Selected(context, station2, sensor2);
    TBinSensorData* cursor1 = Selected(context, station1, sensor1);
    TRegressionFit fit;
    if (cursor1 != nullptr && cursor2 != nullptr) {
        // If either sensor fails to open, the default-constructed fit is written out below, so c0
        // and c1 are set in that case too.
        fit = FitRegression(*cursor1, *cursor2, ArgFloat(info, "start"), ArgFloat(info, "end"));
    }
    info.WriteVar(QStringLiteral("c0"), fit.C0);
    info.WriteVar(QStringLiteral("c1"), fit.C1);
    // Positions count from zero in the parameter list: mean is 8 and r2 is 9, so a script may
    // leave out both or just r2.
    if (HasArg(info, 8)) {
        info.WriteVar(QStringLiteral("mean"), fit.Mean);
    }
    if (HasArg(info, 9)) {
        info.WriteVar(QStringLiteral("r2"), fit.R2);
    }
}

void Trend(TProgramInfo& info)
{
    // Here c0 and c1 are optional too, so the four inputs are enough.
    if (info.ArgCount() < 4) {
        return;
    }
    TBinSensorData* cursor = Selected(ContextOf(info), ArgText(info, "station"), ArgText(info, "sensor"));
    const TTrendFit fit =
        cursor != nullptr ? FitTrend(*cursor, ArgFloat(info, "start"), ArgFloat(info, "end")) : TTrendFit();
    if (HasArg(info, 4)) {
        info.WriteVar(QStringLiteral("c0"), fit.C0);
    }
    if (HasArg(info, 5)) {
        info.WriteVar(QStringLiteral("c1"), fit.C1);
    }
}

void GetExportedUntil(TProgramInfo& info)
{
    const TScriptContext& context = ContextOf(info);
    info.SetResult(TVariant::FromDate(ReadExportedUntil(context.WorkspacePath, context.WorkspaceNumber,
                                                        ArgText(info, "configname"), ArgText(info, "station"),
                                                        ArgText(info, "sensor"))));
}

void SetExportedUntil(TProgramInfo& info)
{
    // The script gets back what WriteExportedUntil returns, not simply the datetime it passed in.
    const TScriptContext& context = ContextOf(info);
    info.SetResult(TVariant::FromDate(
        WriteExportedUntil(context.WorkspacePath, context.WorkspaceNumber, ArgText(info, "configname"),
                           ArgText(info, "station"), ArgText(info, "sensor"), ArgFloat(info, "datetime"))));
}

// The pairs of station and sensor a graph shows: the first, and each further pair the call gives.
QList<std::pair<QString, QString>> GraphSensors(const TProgramInfo& info)
{
    QList<std::pair<QString, QString>> sensors{{ArgText(info, "station1"), ArgText(info, "sensor1")}};
    // Start, end and the first pair take four arguments, so pair k needs 2k + 2: six for the
    // second, fourteen for the sixth. With seven arguments the lone station3 is ignored.
    for (int k = 2; k <= 6 && info.ArgCount() >= 2 * k + 2; ++k) {
        const QByteArray station = "station" + QByteArray::number(k);
        const QByteArray sensor = "sensor" + QByteArray::number(k);
        sensors.append({ArgText(info, station.constData()), ArgText(info, sensor.constData())});
    }
    return sensors;
}

// A graph window of up to six sensors; nothing opens when one of them is not in the tree, nor
// in a run nobody watches.
void OpenGraphWindow(TProgramInfo& info)
{
    if (info.ArgCount() < 4) {
        return;
    }
    const int workspace = ContextOf(info).WorkspaceNumber;
    QList<std::pair<QString, QString>> sensors = GraphSensors(info);
    const double start = ArgFloat(info, "start");
    const double end = ArgFloat(info, "end");
    // Every sensor is checked before the first window opens, so a bad one late in the list leaves
    // no partial graph.
    OnWindows(info, [&](TScriptContext&) {
        const TStationTree* tree = MainStationTree();
        for (auto& [station, sensor] : sensors) {
            // The text is kept before the number checks below, which write their result back into
            // the same strings, so that the error shows what the script passed.
            const QString given = station + QLatin1Char('/') + sensor;
            if (tree == nullptr || !TryStationNumber(station, station) || !TrySensorNumber(sensor, sensor) ||
                FindSensorNode(*tree, workspace, station, sensor) == nullptr) {
                AddRuntimeError(info, QStringLiteral("OpenGraphWindow: Sensor %1 not found!").arg(given));
                return;
            }
        }
        IGraphWindowService* graphs = TService<IGraphWindowService>::Get();
        for (qsizetype i = 0; graphs != nullptr && i < sensors.size(); ++i) {
            // The flag i > 0 is false for the first sensor and true for each further one.
            graphs->OpenSensorGraph(workspace, sensors[i].first, sensors[i].second, i > 0, false, start, end);
        }
    });
}

void CheckRedundantSensor(TProgramInfo& info)
{
    if (info.ArgCount() < 2) {
        return;
    }
    const int workspace = ContextOf(info).WorkspaceNumber;
    QString station;
    QString sensor;
    bool locked = false;
    // A station or sensor that does not parse skips the check and gives false.
    if (TryStationNumber(ArgText(info, "station"), station) &&
        TrySensorNumber(ArgText(info, "sensor"), sensor)) {
        // The three-argument call is the check itself, not this handler again. The lambda writes
        // to a local by reference, so it has to finish before SetResult reads locked.
        InUserInterfaceThread([&] { locked = CheckRedundantSensor(workspace, station, sensor); });
    }
    info.SetResult(locked);
}

// Parameters are listed as name and type in turn. The names must match those the handlers ask for,
// and the order must fit their argument counts and HasArg positions. Names with @ are the ones
// handlers fill through WriteVar, without the @.
const TScriptFunctionEntry Functions[] = {
    {"OpenGraphWindow",
     {"start",   "DateTime", "end",      "DateTime", "station1", "String",   "sensor1",
      "String",  "station2", "String",   "sensor2",  "String",   "station3", "String",
      "sensor3", "String",   "station4", "String",   "sensor4",  "String",   "station5",
      "String",  "sensor5",  "String",   "station6", "String",   "sensor6",  "String"},
     "",
     OpenGraphWindow},
    {"CheckRedundantSensor", {"station", "String", "sensor", "String"}, "Boolean", CheckRedundantSensor},
    {"Regression",
     {"station1", "String", "sensor1",  "String", "station2", "String", "sensor2",
      "String",   "start",  "DateTime", "end",    "DateTime", "@c0",    "Float",
      "@c1",      "Float",  "@mean",    "Float",  "@r2",      "Float"},
     "",
     Regression},
    {"Trend",
     {"station", "String", "sensor", "String", "start", "DateTime", "end", "DateTime", "@c0", "Float", "@c1",
      "Float"},
     "",
     Trend},
    {"GetExportedUntil",
     {"configname", "String", "station", "String", "sensor", "String"},
     "DateTime",
     GetExportedUntil},
    {"SetExportedUntil",
     {"configname", "String", "datetime", "DateTime", "station", "String", "sensor", "String"},
     "DateTime",
     SetExportedUntil},
};

} // namespace

void RegisterEvaluationFunctions()
{
    RegisterFunctionTable(Functions);
}
