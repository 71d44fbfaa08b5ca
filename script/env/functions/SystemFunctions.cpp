/*
 * Gives scripts a set of general functions: deleting files, splitting text, rounding axis limits,
 * pausing, converting dates, playing sounds and raising alarm messages. Each handler reads its
 * arguments by name from the TProgramInfo it is passed and answers through SetResult, through
 * WriteVar for changed parameters, or by its effect alone. The table at the end ties script names
 * and signatures to the handlers, and nothing is reachable from scripts until
 * RegisterSystemFunctions hands it over. Handlers keep no state between calls; the running program
 * supplies the current folder and the context supplies variables and the workspace number.
 */
#include "script/env/functions/SystemFunctions.h"

#include "core/base/DateHelpers.h"
#include "core/base/DateTexts.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "graph/draw/AxisRange.h"
#include "script/engine/hostlib/HostPaths.h"
#include "script/engine/runtime/ProgramRun.h"
#include "platform/sound/WaveSound.h"
#include "script/env/functions/FunctionHelpers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

namespace {

// Deletes the files directly in the folder that match the template, hidden and system ones
// included; subfolders are not entered. The result is True only if every match was deleted, so it
// is also True when nothing matches.
void DeleteMultipleFiles(TProgramInfo& info)
{
    QString path = ArgText(info, "path");
    if (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    const QDir folder(LocalFilePath(path, info.Run().CurrentFolder));
    bool allDeleted = true;
    const QStringList names =
        folder.entryList({ArgText(info, "fileTemplate")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        // Unlinking ignores the file's own mode here, so a read-only file is kept by this check.
        const QString file = folder.filePath(name);
        const bool readOnly = !(QFile::permissions(file) & QFileDevice::WriteOwner);
        // The order of the operands matters: with allDeleted first, one failure would
        // short-circuit the rest and leave the later files undeleted.
        allDeleted = !readOnly && QFile::remove(file) && allDeleted;
    }
    info.SetResult(allDeleted);
}

// Only the first character of the separator counts. An empty one yields empty text, because
// front() needs at least one character.
void GetFieldByIndex(TProgramInfo& info)
{
    const QString separator = ArgText(info, "separator");
    info.SetResult(separator.isEmpty()
                       ? QString()
                       : GetSeparatedField(ArgText(info, "s"), separator.front(), ArgInt(info, "index")));
}

// Axis limits round the range: the defaults come from the context's variables when it has them.
void CalcAxisRange(TProgramInfo& info)
{
    const TScriptContext& context = ContextOf(info);
    // Looks for a value in three steps: the script's argument, then the context's variable, then
    // the fallback. The index must be the parameter's position in the function table, counted from
    // 0.
    auto setting = [&](const char* name, int index, const char* variable, double fallback) {
        if (HasArg(info, index)) {
            return ArgFloat(info, name);
        }
        const TVariant value = context.GetVariable(QString::fromLatin1(variable));
        return value.IsUnassigned() ? fallback : value.ToFloat();
    };
    const int padding = int(setting("padding", 2, "_AXISPADDING", 10));
    const float minRange = float(setting("minRange", 3, "_AXISMINRANGE", 0));
    const float absoluteMin = float(setting("absoluteMin", 4, "_AXISMIN", -1e14));
    const float absoluteMax = float(setting("absoluteMax", 5, "_AXISMAX", 1e14));
    float minimum = HasArg(info, 0) ? float(ArgFloat(info, "yMin")) : 0.0f;
    // A missing yMax is placed 1 above yMin, so a call without arguments starts from the range 0
    // to 1.
    float maximum = HasArg(info, 1) ? float(ArgFloat(info, "yMax")) : minimum + 1;
    RoundAxisRange(minimum, maximum, padding, minRange, absoluteMin, absoluteMax);
    info.WriteVar(QStringLiteral("yMin"), double(minimum));
    info.WriteVar(QStringLiteral("yMax"), double(maximum));
}

// Waits one second when called without an argument; zero or a negative number returns at once.
void Sleep(TProgramInfo& info)
{
    const int milliseconds = HasArg(info, 0) ? ArgInt(info, "milliseconds") : 1000;
    if (milliseconds > 0) {
        info.Run().Sleep(std::chrono::milliseconds(milliseconds));
    }
}

// The result is at least 0 and below 1, typed as a date, so 0.5 reads as noon.
void Random(TProgramInfo& info)
{
    info.SetResult(TVariant::FromDate(QRandomGenerator::global()->generateDouble()));
}

void DateTimeToANSIDateTime(TProgramInfo& info)
{
    info.SetResult(FormatYYYYMMDDHHNNSS(ArgFloat(info, "dt")));
}

// Splits the trimmed text after eight characters: "20240315123000" gives the date "20240315" and
// the time "123000". A date of 0 makes the whole result 0, whatever the time part says.
void ANSIDateTimeToDateTime(TProgramInfo& info)
{
    const QString text = ArgText(info, "str").trimmed();
    const double date = ParseYYYYMMDD(text.left(8));
    double time = 0;
    try {
        time = ParseHHNNSS(text.mid(8));
    } catch (const std::exception&) {
        time = 0; // unreadable time parts count 0
    }
    info.SetResult(TVariant::FromDate(date != 0 ? date + time : 0.0));
}

// Text that can't be read gives def, or 0 if the script left def out.
void StrToDateTimeDef(TProgramInfo& info)
{
    double value = 0;
    const bool ok = TryStrToDateTimeSystem(ArgText(info, "str"), value);
    const double fallback = HasArg(info, 1) ? ArgFloat(info, "def") : 0.0;
    info.SetResult(TVariant::FromDate(ok ? value : fallback));
}

// Minutes to add to local time to get UTC, as the system's time zone says now.
void GetUTCOffset(TProgramInfo& info)
{
    const QDateTime now = QDateTime::currentDateTime();
    // Qt counts seconds east of UTC, hence the change of sign: a zone two hours ahead has 7200 and
    // gives -120. Daylight saving in force now is included.
    info.SetResult(-QTimeZone::systemTimeZone().offsetFromUtc(now) / 60);
}

void IsDaylightSaving(TProgramInfo& info)
{
    info.SetResult(QTimeZone::systemTimeZone().isDaylightTime(QDateTime::currentDateTime()));
}

void PlaySound(TProgramInfo& info)
{
    const QString file = HasArg(info, 0) ? LocalFilePath(ArgText(info, "filename"), info.Run().CurrentFolder) : QString();
    // The check runs in the script's thread, so a file that fails it queues nothing. The path is
    // captured by value because the queued call can run after this function has returned.
    if (IsWaveFile(file)) {
        // The player lives in the user-interface thread; the script does not wait for it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [file] { PlayWaveFile(file); }, Qt::QueuedConnection);
    }
}

// Collects the arguments into a request and passes it to the alarm message service. Omitted texts
// and numbers leave the request's own defaults in place, while omitted flags become false. Without
// a registered service the call does nothing.
void ShowAlarmMessage(TProgramInfo& info)
{
    TAlarmMessageRequest request;
    auto text = [&](int index, const char* name, QString& field) {
        if (HasArg(info, index)) {
            field = ArgText(info, name);
        }
    };
    auto number = [&](int index, const char* name, int& field) {
        if (HasArg(info, index)) {
            field = ArgInt(info, name);
        }
    };
    text(0, "alarmText", request.Text);
    text(1, "caption", request.Caption);
    request.Flash = HasArg(info, 2) && ArgBool(info, "flash");
    text(3, "soundFile", request.SoundFile);
    // Only a given sound file is resolved against the current folder; an empty name stays empty.
    if (!request.SoundFile.isEmpty()) {
        request.SoundFile = LocalFilePath(request.SoundFile, info.Run().CurrentFolder);
    }
    number(4, "soundInterval", request.SoundInterval);
    number(5, "repeatSound", request.RepeatSound);
    number(6, "displayTime", request.DisplayTime);
    text(7, "station", request.Station);
    text(8, "sensor", request.Sensor);
    request.LogAck = HasArg(info, 9) && ArgBool(info, "logAck");
    request.Workspace = ContextOf(info).WorkspaceNumber;
    if (auto* popups = TService<IAlarmMessageService>::Get()) {
        popups->ShowAlarmMessage(request);
    }
}

// Each entry holds the script name, pairs of parameter name and type, the result type (empty for
// none) and the handler. Handlers fetch values by these names and test for omitted ones by
// position, so renaming or reordering a parameter means changing its handler too: "padding" is
// third here and is tested as 2 in CalcAxisRange. The parameters marked @ are the ones written
// back with WriteVar.
const TScriptFunctionEntry Functions[] = {
    {"DeleteMultipleFiles", {"path", "String", "fileTemplate", "String"}, "Boolean", DeleteMultipleFiles},
    {"GetFieldByIndex",
     {"s", "String", "index", "Integer", "separator", "String"},
     "String",
     GetFieldByIndex},
    {"CalcAxisRange",
     {"@yMin", "Float", "@yMax", "Float", "padding", "Integer", "minRange", "Float", "absoluteMin", "Float",
      "absoluteMax", "Float"},
     "",
     CalcAxisRange},
    {"Sleep", {"milliseconds", "Integer"}, "", Sleep},
    {"Random", {}, "DateTime", Random},
    {"DateTimeToANSIDateTime", {"dt", "DateTime"}, "String", DateTimeToANSIDateTime},
    {"ANSIDateTimeToDateTime", {"str", "String"}, "DateTime", ANSIDateTimeToDateTime},
    {"StrToDateTimeDef", {"str", "String", "def", "DateTime"}, "DateTime", StrToDateTimeDef},
    {"GetUTCOffset", {}, "Integer", GetUTCOffset},
    {"IsDaylightSaving", {}, "Boolean", IsDaylightSaving},
    {"PlaySound", {"filename", "String"}, "", PlaySound},
    {"ShowAlarmMessage",
     {"alarmText", "String", "caption", "String", "flash", "Boolean", "soundFile", "String", "soundInterval",
      "Integer", "repeatSound", "Integer", "displayTime", "Integer", "station", "String", "sensor", "String",
      "logAck", "Boolean"},
     "",
     ShowAlarmMessage},
};

} // namespace

void RegisterSystemFunctions()
{
    RegisterFunctionTable(Functions);
}
