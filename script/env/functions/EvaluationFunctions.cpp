#include "script/env/functions/EvaluationFunctions.h"

#include "script/env/functions/ExportMarks.h"
#include "script/env/functions/FunctionHelpers.h"
#include "script/env/functions/SeriesFits.h"

namespace {

// The cursor of a sensor made current; null when it cannot be opened.
TBinSensorData* Selected(TScriptContext& context, const QString& station, const QString& sensor)
{
    QString error;
    context.SelectSensor(station, sensor, -1, error);
    return error.isEmpty() ? context.CurrentSensorData : nullptr;
}

void Regression(TProgramInfo& info)
{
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
    TBinSensorData* cursor2 = Selected(context, station2, sensor2);
    TBinSensorData* cursor1 = Selected(context, station1, sensor1);
    TRegressionFit fit;
    if (cursor1 != nullptr && cursor2 != nullptr) {
        fit = FitRegression(*cursor1, *cursor2, ArgFloat(info, "start"), ArgFloat(info, "end"));
    }
    info.WriteVar(QStringLiteral("c0"), fit.C0);
    info.WriteVar(QStringLiteral("c1"), fit.C1);
    if (HasArg(info, 8)) {
        info.WriteVar(QStringLiteral("mean"), fit.Mean);
    }
    if (HasArg(info, 9)) {
        info.WriteVar(QStringLiteral("r2"), fit.R2);
    }
}

void Trend(TProgramInfo& info)
{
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
    const TScriptContext& context = ContextOf(info);
    info.SetResult(TVariant::FromDate(WriteExportedUntil(context.WorkspacePath, context.WorkspaceNumber,
                                                         ArgText(info, "configname"), ArgText(info, "station"),
                                                         ArgText(info, "sensor"), ArgFloat(info, "datetime"))));
}

const TScriptFunctionEntry Functions[] = {
    {"Regression",
     {"station1", "String", "sensor1", "String", "station2", "String", "sensor2", "String", "start", "DateTime", "end",
      "DateTime", "@c0", "Float", "@c1", "Float", "@mean", "Float", "@r2", "Float"},
     "",
     Regression},
    {"Trend",
     {"station", "String", "sensor", "String", "start", "DateTime", "end", "DateTime", "@c0", "Float", "@c1", "Float"},
     "",
     Trend},
    {"GetExportedUntil", {"configname", "String", "station", "String", "sensor", "String"}, "DateTime",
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
