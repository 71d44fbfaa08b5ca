/*
 * Holds the script functions that work on a run's result, its context's variables and messages,
 * and nested scripts. Each handler reads its arguments by name, works on the run or on the context
 * found through ContextOf, and sets a result if it has one; the table at the end ties script names
 * to handlers. Reading and writing a global variable first tries the special names and falls back
 * to the context's stored variables. The graph window and the alarm list are reached through
 * services in the user-interface thread. A nested script runs in its caller's context, so both see
 * the same variables and settings.
 */
#include "script/env/functions/VariableFunctions.h"

#include "core/base/DateHelpers.h"
#include "core/base/MessageFit.h"
#include "core/base/NumericHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/ProgramOptionsLock.h"
#include "core/base/ProgramState.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/base/TextHelpers.h"
#include "core/stations/WorkspaceLoader.h"
#include "platform/files/FileReplace.h"
#include "script/engine/hostlib/HostPaths.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/tree/ScriptUnits.h"
#include "script/env/PersistentVars.h"
#include "script/env/ScriptIncludes.h"
#include "script/env/ScriptRuns.h"
#include "script/env/functions/FunctionHelpers.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace {

// The content type of a result whose script call gives no second argument.
const QString DefaultContentType = QStringLiteral("text/html");

// Builds a fresh text result and gives its ownership to the run. HasArg counts from 0, so index 1
// is the optional mimetype.
void SetResult(TProgramInfo& info)
{
    auto result = std::make_unique<TStringResult>();
    result->SetResult(ArgText(info, "res"), HasArg(info, 1) ? ArgText(info, "mimetype") : DefaultContentType);
    info.Run().SetResult(std::move(result));
}

// Writes the run's current result text to a file as UTF-8, then gives the run an empty result, so
// the saved text is not returned a second time.
void SaveResultToFile(TProgramInfo& info)
{
    const QString name = ArgText(info, "fileName");
    // A run without a result object counts as having an empty text, so the file is still written.
    const QString text = info.Run().Result() != nullptr ? info.Run().Result()->GetText() : QString();
    // ReplaceFileContents returns an error text, and an empty one means success. The exception
    // leaves before the result is replaced, so a failed save keeps the text.
    if (!ReplaceFileContents(LocalFilePath(name, info.Run().CurrentFolder), text.toUtf8()).isEmpty()) {
        throw std::runtime_error(QStringLiteral("Cannot create file %1").arg(name).toStdString());
    }
    info.Run().SetResult(std::make_unique<TStringResult>());
}

// The import's date order as its date format text; none for an unknown setting.
std::optional<QString> ImportDateFormat(int dateOrder)
{
    switch (dateOrder) {
    case 0:
        return FormatSettings().ShortDateFormat;
    case 1:
        return QStringLiteral("YYYY.MM.DD");
    case 2:
        return QStringLiteral("DD.MM.YYYY");
    case 3:
        return QStringLiteral("MM.DD.YYYY");
    default:
        return std::nullopt;
    }
}

// A text import setting by its special name, none for another name. Script pages run in their
// connection's thread, so the settings are copied under the options' lock.
std::optional<TVariant> ImportOptionValue(const QString& name)
{
    // Most names are ordinary variables; testing the prefix first spares them the lock and the
    // copy of all options.
    if (!name.startsWith(QLatin1String("_IMPORT"))) {
        return std::nullopt;
    }
    const TProgramOptions options = CurrentProgramOptions();
    if (name == QLatin1String("_IMPORTSEPARATOR")) {
        return TVariant(options.ImportSeparator);
    }
    if (name == QLatin1String("_IMPORTDATECOLUMN")) {
        return TVariant(options.Date_Column);
    }
    if (name == QLatin1String("_IMPORTTIMECOLUMN")) {
        return TVariant(options.Time_Column);
    }
    if (name == QLatin1String("_IMPORTVALUECOLUMN")) {
        return TVariant(options.Value_Column);
    }
    if (name == QLatin1String("_IMPORTDATEFORMAT")) {
        const std::optional<QString> format = ImportDateFormat(options.Date_Order);
        // An unknown date order gives an empty variant, not "none": the name stays special and no
        // ordinary variable is read in its place. Order 2 gives "DD.MM.YYYY".
        return format ? TVariant(*format) : TVariant();
    }
    // Another name with the same prefix is treated as an ordinary variable.
    return std::nullopt;
}

// The view of the context's graph window, read live in the user-interface thread that owns it;
// none without a window.
std::optional<IGraphWindowService::TGraphWindowView> GraphWindowView(const TScriptContext& context)
{
    // The lambda fills this local by reference, so the work must be finished when
    // InUserInterfaceThread returns. Without a service or window it stays empty.
    std::optional<IGraphWindowService::TGraphWindowView> view;
    InUserInterfaceThread([&] {
        IGraphWindowService* graphs = TService<IGraphWindowService>::Get();
        if (graphs != nullptr && context.GraphWindow)
            view = graphs->GraphWindowView(context.GraphWindow);
    });
    return view;
}

using TGraphView = IGraphWindowService::TGraphWindowView;
using TGraphViewReader = TVariant (*)(const TGraphView&);

// The names GetGlobalVar reads live from the context's graph window.
const std::pair<const char*, TGraphViewReader> GraphWindowNames[] = {
    {"_LEFTRULERTIME", +[](const TGraphView& v) { return TVariant::FromDate(v.LeftRuler.Time); }},
    {"_RIGHTRULERTIME", +[](const TGraphView& v) { return TVariant::FromDate(v.RightRuler.Time); }},
    {"_CURRENTRULERTIME", +[](const TGraphView& v) { return TVariant::FromDate(v.CurrentRuler.Time); }},
    {"_LEFTRULERVALUE", +[](const TGraphView& v) { return TVariant(v.LeftRuler.Value); }},
    {"_RIGHTRULERVALUE", +[](const TGraphView& v) { return TVariant(v.RightRuler.Value); }},
    {"_CURRENTRULERVALUE", +[](const TGraphView& v) { return TVariant(v.CurrentRuler.Value); }},
    {"_STARTTIME", +[](const TGraphView& v) { return TVariant::FromDate(v.Start); }},
    {"_ENDTIME", +[](const TGraphView& v) { return TVariant::FromDate(v.End); }},
    {"_YMIN", +[](const TGraphView& v) { return TVariant(v.YMin); }},
    {"_YMAX", +[](const TGraphView& v) { return TVariant(v.YMax); }},
};

// A name of the graph window read live; none for another name or without a window, when the
// name is an ordinary variable.
std::optional<TVariant> GraphWindowValue(const TScriptContext& context, const QString& name)
{
    // The names are compared exactly, so the caller passes upper case. The window is asked only
    // after a name has matched, which keeps ordinary reads out of the user-interface thread.
    for (const auto& [key, read] : GraphWindowNames) {
        if (name == QLatin1String(key)) {
            const std::optional<TGraphView> view = GraphWindowView(context);
            // Having no window gives the same "none" as an unknown name. GetGlobalVar then reads
            // the stored variable, which is where SetGlobalVar puts a ruler time it could not
            // apply.
            return view ? std::optional<TVariant>(read(*view)) : std::nullopt;
        }
    }
    return std::nullopt;
}

// The live value of a special name GetGlobalVar reads, none for an ordinary variable.
std::optional<TVariant> SpecialValue(const TProgramInfo& info, const QString& name)
{
    const TScriptContext& context = ContextOf(info);
    if (std::optional<TVariant> shown = GraphWindowValue(context, name)) {
        return shown;
    }
    if (name == QLatin1String("_GRAPHWINDOWCOUNT")) {
        // Stays 0 when the program has no graph window service.
        int count = 0;
        InUserInterfaceThread([&count] {
            if (IGraphWindowService* graphs = TService<IGraphWindowService>::Get())
                count = graphs->GraphWindowCount();
        });
        return TVariant(count);
    }
    if (name == QLatin1String("_APPLICATIONPATH")) {
        return TVariant(WithTrailingSlash(ProgramDir()));
    }
    if (name == QLatin1String("_WORKSPACEPATH")) {
        return TVariant(context.WorkspacePath);
    }
    if (name == QLatin1String("_WORKSPACENAME")) {
        return TVariant(WorkspaceName(context.WorkspaceNumber));
    }
    if (name == QLatin1String("_DECIMALSEPARATOR")) {
        return TVariant(context.Formats.DecimalSeparator);
    }
    if (name == QLatin1String("_RESULT")) {
        // Reads the text as it stands at this moment; a run without a result object gives an empty
        // text.
        return TVariant(info.Run().Result() != nullptr ? info.Run().Result()->GetText() : QString());
    }
    return ImportOptionValue(name);
}

void GetGlobalVar(TProgramInfo& info)
{
    // Upper case, because the special names are compared exactly and SetGlobalVar stores its
    // variables under upper-case names.
    const QString name = ArgText(info, "varName").toUpper();
    const std::optional<TVariant> special = SpecialValue(info, name);
    // A special value hides a stored variable of the same name. The variable is read only when
    // SpecialValue has nothing to offer.
    info.SetResult(special ? *special : ContextOf(info).GetVariable(name));
}

void DeleteGlobalVar(TProgramInfo& info)
{
    ContextOf(info).DeleteVariable(ArgText(info, "varName"));
}

// Looks only among the stored variables, so a special name that GetGlobalVar can read does not
// count by itself. Without an argument no result is set.
void GlobalVarExists(TProgramInfo& info)
{
    if (HasArg(info, 0)) {
        info.SetResult(ContextOf(info).IndexOfVariable(ArgText(info, "varName")) >= 0);
    }
}

// Turns a graph type given as a name or a number into its number. " bars " is trimmed and raised
// to "BARS" and gives 2; the number 1.9 is cut to 1; a value that is neither a known name nor
// numeric gives 0.
int GraphTypeFromValue(const TVariant& value)
{
    const QString name = value.ToString().trimmed().toUpper();
    if (name == QLatin1String("POLYGON")) {
        return 0;
    }
    if (name == QLatin1String("STEPS")) {
        return 1;
    }
    if (name == QLatin1String("BARS")) {
        return 2;
    }
    return value.IsNumeric() ? int(value.ToFloat()) : 0;
}

// A curve colour: a colour name of the drawing functions or a number 0x00BBGGRR.
unsigned ColorFromValue(const TVariant& value)
{
    // Red goes into the lowest byte: red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023,
    // which is 0x0080FF. A string takes this path even when it consists of digits.
    if (value.Kind() == TVarKind::String) {
        const QColor color = ScriptColorFromName(value.ToString());
        return unsigned(color.red()) | unsigned(color.green()) << 8 | unsigned(color.blue()) << 16;
    }
    // The step through long long matters for negative numbers: converting a negative float
    // straight to unsigned is undefined, while this way -1 becomes 0xFFFFFFFF.
    return value.IsNumeric() ? unsigned(static_cast<long long>(value.ToFloat())) : 0;
}

// Applies a setting SetGlobalVar knows by name; false for an ordinary variable.
bool ApplySetting(TScriptContext& context, const QString& name, const TVariant& value)
{
    TScriptCurveSettings& curves = context.Curves;
    // These tables hold addresses inside the context passed in, so they are built anew on each
    // call and cannot be static. The first match converts the value, stores it and ends the
    // search.
    const std::pair<const char*, bool*> switches[] = {
        {"_VERTICALGRID", &curves.VerticalGrid},
        {"_HORIZONTALGRID", &curves.HorizontalGrid},
        {"_VALUEAXIS", &curves.ShowValueAxis},
        {"_TIMEAXIS", &curves.ShowTimeAxis},
        {"_GRAPHINCLUDINGLEGEND", &curves.IncludeLegend},
        {"_GRAPHFILL", &curves.GraphFill},
        {"_YUP", &curves.YUp},
        {"_BORDERSPACE", &curves.BorderSpace},
    };
    for (const auto& [key, flag] : switches) {
        if (name == QLatin1String(key)) {
            *flag = value.ToBool();
            return true;
        }
    }
    const std::pair<const char*, int*> numbers[] = {{"_GRAPHWIDTH", &curves.GraphWidth},
                                                    {"_VALTYPE", &curves.ValueType},
                                                    {"_SRCTYPE", &curves.SourceType}};
    for (const auto& [key, number] : numbers) {
        if (name == QLatin1String(key)) {
            *number = value.ToInt();
            return true;
        }
    }
    const std::pair<const char*, QString*> texts[] = {
        {"_DECIMALSEPARATOR", &context.Formats.DecimalSeparator},
        {"_VALUEFORMAT", &context.Formats.ValueFormat},
        {"_DATEFORMAT", &context.Formats.DateFormat},
        {"_TIMEFORMAT", &context.Formats.TimeFormat}};
    for (const auto& [key, text] : texts) {
        if (name == QLatin1String(key)) {
            *text = value.ToString();
            return true;
        }
    }
    if (name == QLatin1String("_GRAPHTYPE")) {
        curves.GraphType = GraphTypeFromValue(value);
    } else if (name == QLatin1String("_GRAPHCOLOR")) {
        curves.GraphColor = ColorFromValue(value);
    } else if (name == QLatin1String("_EXECUTEONEPAGE")) {
        // The block count starts again at 0 with every assignment, also when the mode is switched
        // off.
        context.Pages.PreviewMode = value.ToBool();
        context.Pages.BlockCounter = 0;
    } else {
        // Tells SetGlobalVar that the name is no setting, so it goes on to the rulers and then to
        // the variables.
        return false;
    }
    return true;
}

// Moves a ruler of the context's graph window for "_LEFTRULERTIME" and "_RIGHTRULERTIME"; false
// for another name, without a window or in a run nobody watches, when the name is an ordinary
// variable.
bool MoveGraphWindowRuler(TProgramInfo& info, const QString& name, const TVariant& value)
{
    // One flag serves both names: after the next test, "not left" can only mean the right ruler,
    // and it is passed on in that sense.
    const bool left = name == QLatin1String("_LEFTRULERTIME");
    if (!left && name != QLatin1String("_RIGHTRULERTIME")) {
        return false;
    }
    // Stays false if OnWindows does not run the action, so the caller then stores the value as a
    // variable.
    bool moved = false;
    OnWindows(info, [&](TScriptContext& context) {
        IGraphWindowService* graphs = TService<IGraphWindowService>::Get();
        moved = graphs != nullptr && context.GraphWindow &&
                graphs->MoveGraphRuler(context.GraphWindow, !left, value.ToFloat());
    });
    return moved;
}

void SetGlobalVar(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    const QString name = ArgText(info, "varName").toUpper();
    const TVariant value = info.ReadVar(QStringLiteral("value"));
    // The order decides where a value ends up: settings first, then rulers, then storage.
    // "_graphtype" with "Bars" sets the curve setting to 2 and stores no variable, while
    // "_LEFTRULERTIME" without a graph window is stored and GetGlobalVar reads it back.
    if (!ApplySetting(context, name, value) && !MoveGraphWindowRuler(info, name, value)) {
        context.SetVariable(name, value);
    }
}

// Persistent variables are kept in a store of their own in the context, apart from the global
// ones, and have no special names.
void GetPersistentVar(TProgramInfo& info)
{
    info.SetResult(ContextOf(info).Persistent.Get(ArgText(info, "varName")));
}

void SetPersistentVar(TProgramInfo& info)
{
    ContextOf(info).Persistent.Set(ArgText(info, "varName"), info.ReadVar(QStringLiteral("value")));
}

// As with GlobalVarExists, no result is set when the name is left out.
void PersistentVarExists(TProgramInfo& info)
{
    if (HasArg(info, 0)) {
        info.SetResult(ContextOf(info).Persistent.Exists(ArgText(info, "varName")));
    }
}

// Loading and saving both take their path from here, so the same argument leads both to the same
// file. A missing argument becomes an empty scope, and PersistentVarsPath then chooses.
QString PersistentPath(const TProgramInfo& info)
{
    const QString scope = HasArg(info, 0) ? ArgText(info, "fileName") : QString();
    return PersistentVarsPath(scope, ContextOf(info).WorkspacePath, info.Run().CurrentFolder);
}

void LoadPersistent(TProgramInfo& info)
{
    // An error text that is not empty means failure. It is reported as a runtime error of the
    // script instead of being thrown.
    if (const QString error = LoadPersistentVars(ContextOf(info).Persistent, PersistentPath(info));
        !error.isEmpty()) {
        AddRuntimeError(info, error);
    }
}

void SavePersistent(TProgramInfo& info)
{
    if (const QString error = SavePersistentVars(ContextOf(info).Persistent, PersistentPath(info));
        !error.isEmpty()) {
        AddRuntimeError(info, error);
    }
}

// Upper case, cut to width and left-padded with "0"; empty stays empty.
QString PaddedNumber(const QString& text, int width)
{
    // With width 4, "7a" becomes "007A" and "12345" becomes "1234". An empty text must stay empty,
    // or a message without a station would seem to come from station "0000".
    return text.isEmpty() ? QString() : PadLeft(text.toUpper().left(width), width, QLatin1Char('0'));
}

// Adds an entry to the alarm list under the context's workspace. Each argument may be left out and
// is then empty; without an alarm list service the message is dropped silently.
void SetMessage(TProgramInfo& info)
{
    const TScriptContext& context = ContextOf(info);
    const QString message = HasArg(info, 0) ? ArgText(info, "message").toUpper() : QString();
    const QString station =
        HasArg(info, 1) ? PaddedNumber(ArgText(info, "station"), StationNumberLength) : QString();
    const QString sensor =
        HasArg(info, 2) ? PaddedNumber(ArgText(info, "sensor"), SensorNumberLength) : QString();
    const int workspace = context.WorkspaceNumber;
    // Taken before the switch to the user-interface thread, so the entry carries the time of the
    // call and not that of a delayed insertion.
    const double time = NowDateTime();
    InUserInterfaceThread([&] {
        if (IAlarmListService* alarms = TService<IAlarmListService>::Get()) {
            // Locked only inside the user-interface thread. If the calling thread held it while
            // waiting for that thread, and that thread wanted it too, both would wait forever.
            const std::lock_guard lock(AlarmListLock);
            alarms->AddAlarmListEntry(0, 0, time, workspace, station, sensor, message, 0, 0, 0);
        }
    });
}

void GetMessage(TProgramInfo& info)
{
    // Left-out arguments mean index 1, no timestamp and no deletion. The result is an empty text
    // when there is no alarm list service.
    const int index = HasArg(info, 0) ? ArgInt(info, "index") : 1;
    const bool withTimestamp = HasArg(info, 1) && ArgBool(info, "withTimestamp");
    const bool remove = HasArg(info, 2) && ArgBool(info, "delete");
    QString text;
    InUserInterfaceThread([&] {
        if (IAlarmListService* alarms = TService<IAlarmListService>::Get())
            text = alarms->ListedMessage(index, withTimestamp, remove);
    });
    info.SetResult(text);
}

// A text that does not fit is refused by an exception before anything is queued. An unknown
// destination is only recorded as a runtime error.
void SendMessage(TProgramInfo& info)
{
    const QString destination = HasArg(info, 0) ? ArgText(info, "destination").toUpper() : QString();
    const QString message = HasArg(info, 1) ? ArgText(info, "message").toUpper() : QString();
    const QString subject = HasArg(info, 2) ? ArgText(info, "subject").toUpper() : QString();
    // Measured as queued: upper case may lengthen a text ("ß" becomes "SS").
    if (const QString refusal = MessageFitRefusal(subject, message); !refusal.isEmpty())
        throw std::runtime_error(refusal.toStdString());
    IScriptMessageService* messages = ScriptMessageService::Get();
    // A program without a message service reports the same error as an unknown name.
    if (messages == nullptr || !messages->QueueForName(destination, subject, message)) {
        AddRuntimeError(info, QStringLiteral("Unknown destination: ") + destination);
    }
}

// Runs another script file in this context and returns its result text. The refusals ahead of the
// run report an error and set no result.
void ExecuteScript(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    const QString name = ArgText(info, "scriptName");
    // The count lives in the shared context, so it covers the whole chain of calls. Starting from
    // 0 with a limit of 16, a script that calls itself gets sixteen nested runs, and the
    // seventeenth call is refused here.
    if (context.NestedScriptDepth >= MaxNestedScripts) {
        AddRuntimeError(info, QStringLiteral("Script %1 : scripts nested deeper than %2 levels")
                                  .arg(name)
                                  .arg(MaxNestedScripts));
        return;
    }
    const QString path = LocalFilePath(name, context.ScriptFolder);
    if (!QFileInfo(path).isFile()) {
        AddRuntimeError(info, QStringLiteral("Script not found: %1").arg(name));
        return;
    }
    QString text;
    if (!ReadScriptLines(path, text)) {
        info.Run().Msgs().AddError(QStringLiteral("Can't open file %1").arg(name));
        return;
    }
    // The nested script gets its own folder, so the files it names are found beside it: a script
    // in /a/ that runs "sub/b" has the folder /a/sub/ in effect for that run.
    const QString callerFolder = context.ScriptFolder;
    context.ScriptFolder = QFileInfo(path).absolutePath() + QLatin1Char('/');
    ++context.NestedScriptDepth;
    QStringList messages;
    TScriptRunResult result;
    TScriptRunOptions options;
    // The same context is handed over, so variables and settings the nested script changes stay
    // changed for the caller.
    options.Context = context.shared_from_this();
    options.KeepOutputOpen = true;
    options.FileName = path;
    options.CallingProgram = &info.Run();
    RunScriptText({context.WorkspaceNumber, context.WorkspacePath, context.GraphWindow}, text, messages,
                  result, options);
    // Depth and folder go back to the caller's values, so the rest of its script finds its own
    // files and further calls from it count from the same depth.
    --context.NestedScriptDepth;
    context.ScriptFolder = callerFolder;
    // The nested lines carry their own positions, in the nested script.
    for (const QString& line : messages) {
        info.Run().Msgs().AddError(QStringLiteral("Script %1 : %2").arg(name, line));
    }
    // The text is returned even when the nested run left messages.
    info.SetResult(result.Text);
}

// Inside a nested script this is that script's own folder, because ExecuteScript changes it for
// the length of the run.
void GetCurrentPath(TProgramInfo& info)
{
    info.SetResult(ContextOf(info).ScriptFolder);
}

void Interpolate(TProgramInfo& info)
{
    // With fewer than five arguments no result is set. Otherwise the line through (t1, v1) and
    // (t2, v2) is read at t: values 10 and 20 at times 0 and 4 give 12.5 at time 1.
    if (info.ArgCount() < 5) {
        return;
    }
    info.SetResult(InterpolateLinear(ArgFloat(info, "v1"), ArgFloat(info, "v2"), ArgFloat(info, "t1"),
                                     ArgFloat(info, "t2"), ArgFloat(info, "t")));
}

// Parameter lists alternate name and type. They stand ahead of the table because objects of one
// file are initialised in order, and the table copies them.
const QStringList VarName = {"varName", "String"};
const QStringList NameAndValue = {"varName", "String", "value", "Variant"};
const QStringList FileName = {"fileName", "String"};

// Each entry holds the script name, the parameters, the result type (empty for none) and the
// handler. Handlers fetch arguments by these parameter names and test them by position, so a
// change here needs the same change in the handler.
const TScriptFunctionEntry Functions[] = {
    {"SetResult", {"res", "String", "mimetype", "String"}, "", SetResult},
    {"SaveResultToFile", FileName, "", SaveResultToFile},
    {"GetGlobalVar", VarName, "Variant", GetGlobalVar},
    {"DeleteGlobalVar", VarName, "", DeleteGlobalVar},
    {"GlobalVarExists", VarName, "Boolean", GlobalVarExists},
    {"SetGlobalVar", NameAndValue, "", SetGlobalVar},
    {"GetPersistentVar", VarName, "Variant", GetPersistentVar},
    {"SetPersistentVar", NameAndValue, "", SetPersistentVar},
    {"PersistentVarExists", VarName, "Boolean", PersistentVarExists},
    {"LoadPersistentVars", FileName, "", LoadPersistent},
    {"SavePersistentVars", FileName, "", SavePersistent},
    {"SetMessage", {"message", "String", "station", "String", "sensor", "String"}, "", SetMessage},
    {"GetMessage", {"index", "Integer", "withTimestamp", "Boolean", "delete", "Boolean"}, "String", GetMessage},
    {"SendMessage", {"destination", "String", "message", "String", "subject", "String"}, "", SendMessage},
    {"ExecuteScript", {"scriptName", "String"}, "String", ExecuteScript},
    {"GetCurrentPath", {}, "String", GetCurrentPath},
    {"Interpolate",
     {"v1", "Float", "v2", "Float", "t1", "Float", "t2", "Float", "t", "Float"},
     "Float",
     Interpolate},
};

} // namespace

void RegisterVariableFunctions()
{
    RegisterFunctionTable(Functions);
}
