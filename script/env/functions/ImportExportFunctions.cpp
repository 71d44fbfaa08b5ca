/*
 * Lets scripts import values from a text, export the data of a sensor to a file and build a sensor
 * link table. Each function turns its arguments into the request or description that the import
 * engine, the export writers or the link service takes, and fills in workspace details from the
 * run's context. Optional arguments are recognised by how many the call wrote. ImportValues
 * reports trouble in its result text, ExportData as a run-time error after which the script goes
 * on.
 */
#include "script/env/functions/ImportExportFunctions.h"

#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "export/engine/ExportInfo.h"
#include "export/formats/ExportWriters.h"
#include "intake/import/ImportEngine.h"
#include "intake/import/ImportInfo.h"
#include "intake/import/ImportProblemSummary.h"
#include "script/engine/hostlib/HostPaths.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/env/functions/FunctionHelpers.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Number of the language text that ImportValues returns behind a "-" when the station or sensor
// argument is not a valid number.
constexpr int HeaderNotInterpreted = 623;

// Lines of "date;time;value" imported as free text into the sensor named, or the one the
// text's header lines name.
void ImportValues(TProgramInfo& info)
{
    const TScriptContext& context = ContextOf(info);
    TImportInfo definition;
    // The stored options come first and the fixed layout below replaces part of them; settings not
    // named here stay as the options have them. Columns count from 1: date, time, value.
    definition.LoadFromOptions();
    definition.Number = context.WorkspaceNumber;
    definition.DateColumn = 1;
    definition.TimeColumn = 2;
    definition.ValueColumn = 3;
    definition.FlagColumn = 0;
    definition.Separator = QStringLiteral(";");
    definition.WithDate = true;
    definition.WithTime = true;
    definition.SeparateFlags = false;

    TImportRequest request;
    request.WorkspacePath = WithTrailingSlash(context.WorkspacePath);
    request.ImportType = 0;
    // The request only points to the local definition, which therefore has to outlive the
    // ImportFile call.
    request.Definition = &definition;
    // The pair \r\n stands first in the pattern so that it counts as one line end; with \r tried
    // first, each such break would add an empty line.
    request.Lines = ArgText(info, "valuestring").split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Station and sensor count only together: with a station alone the argument is ignored and the
    // header lines decide.
    if (info.ArgCount() >= 3) {
        QString station;
        QString sensor;
        if (!TryStationNumber(ArgText(info, "station"), station) ||
            !TrySensorNumber(ArgText(info, "sensor"), sensor)) {
            // Leaves before anything is imported.
            info.SetResult(QStringLiteral("-") + LangText(HeaderNotInterpreted));
            return;
        }
        request.StationSensor = station + QLatin1Char('/') + sensor;
        request.MarkEdited = HasArg(info, 3) && ArgBool(info, "markEdited");
    }
    const TImportResult result = ImportFile(request);
    info.SetResult(WithImportProblems(result.Text, result.Problems, QStringLiteral("\r\n")));
}

// The export type of a format name: UVF, ZRXP, and free text for any other.
int ExportTypeOf(const QString& format)
{
    // Case and surrounding blanks do not matter: " zrxp" gives etZrxp, while an unknown name such
    // as "CSV" is no error and gives free text.
    const QString name = format.trimmed().toUpper();
    if (name == QLatin1String("UVF")) {
        return etUvf;
    }
    if (name == QLatin1String("ZRXP")) {
        return etZrxp;
    }
    return etFreeText;
}

void ExportData(TProgramInfo& info)
{
    // A call without file name, start and end does nothing and reports nothing.
    if (info.ArgCount() < 3) {
        return;
    }
    TScriptContext& context = ContextOf(info);
    const double start = ArgFloat(info, "start");
    double end = ArgFloat(info, "end");
    QString error;
    // Station and sensor left out are passed as empty texts. The selection is made in the run's
    // context, and the lines below take the sensor's data, numbers and parameters from there.
    context.SelectSensor(HasArg(info, 3) ? ArgText(info, "station") : QString(),
                         HasArg(info, 4) ? ArgText(info, "sensor") : QString(), start, error);
    const QString fileName = ArgText(info, "filename");
    // The missing data decide, not the error text, which may be empty; the message then says "no
    // sensor".
    if (context.CurrentSensorData == nullptr) {
        AddRuntimeError(
            info, QStringLiteral("ExportData %1: %2").arg(fileName, error.isEmpty() ? "no sensor" : error));
        return;
    }
    TExportInfo description;
    description.SetDefaults();
    description.ExportType = ExportTypeOf(HasArg(info, 5) ? ArgText(info, "format") : QStringLiteral("TEXT"));
    const QFileInfo file(LocalFilePath(fileName, info.Run().CurrentFolder));
    description.ExportPath = file.absolutePath() + QLatin1Char('/');
    description.FileName = file.fileName();
    description.StationNumber = context.CurrentStation;
    description.SensorNumber = context.CurrentSensor;
    description.WorkspacePath = context.WorkspacePath;
    // An existing file is overwritten unless the call passes append as true.
    description.Overwrite = !(HasArg(info, 6) && ArgBool(info, "append"));
    if (const QString failure =
            RunExportWriter(*context.CurrentSensorData, description, context.CurrentSensorParams, start, end);
        !failure.isEmpty()) {
        AddRuntimeError(info, QStringLiteral("ExportData %1: %2").arg(fileName, failure));
    }
}

// The workspace argument read as a number, 0 for anything else; the station padded when it is a
// station number.
void CreateSensorLinkList(TProgramInfo& info)
{
    bool isNumber = false;
    const int workspace = ArgText(info, "workspace").trimmed().toInt(&isNumber);
    QString station = ArgText(info, "station");
    // The outcome is not checked: unlike in ImportValues, a station that is no valid number does
    // not stop the call.
    TryStationNumber(station, station);
    QString table;
    // Without a registered service the script gets an empty table name and no error.
    if (ISensorLinkTableService* links = SensorLinkTableService::Get())
        table = links->BuildSensorLinkTable(ArgText(info, "link"), isNumber ? workspace : 0, station,
                                            ContextOf(info).SessionId);
    info.SetResult(table);
}

// The bodies read arguments by the names given here, and HasArg counts by their order: in
// ExportData station is index 3 and append index 6. Renaming or moving a parameter means changing
// its body too.
const TScriptFunctionEntry Functions[] = {
    {"ImportValues",
     {"valuestring", "String", "station", "String", "sensor", "String", "markEdited", "Boolean"},
     "String",
     ImportValues},
    {"ExportData",
     {"filename", "String", "start", "DateTime", "end", "DateTime", "station", "String", "sensor", "String",
      "format", "String", "append", "Boolean"},
     "",
     ExportData},
    {"CreateSensorLinkList",
     {"link", "String", "workspace", "String", "station", "String"},
     "String",
     CreateSensorLinkList},
};

} // namespace

void RegisterImportExportFunctions()
{
    RegisterFunctionTable(Functions);
}
