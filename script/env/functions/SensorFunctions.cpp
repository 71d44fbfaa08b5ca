/*
 * Lets scripts read, test and total the values of sensors through one current cursor that lives in
 * the script context. Most handlers get it from SelectFrom, which selects a sensor when the call
 * names one and otherwise carries on with the current one, so a script can select once and then
 * walk with Next until EOF. The position is shared: a call that moves the cursor decides what the
 * next call without a time reads. Without a cursor the reading functions answer 0, false or the
 * zero date. UpdateVirtualSensor can exchange the cursor itself.
 */
#include "script/env/functions/SensorFunctions.h"

#include "core/base/DateHelpers.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/StationNumbers.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "evaluation/statistics/RangeStatistics.h"
#include "graph/draw/SeriesPainter.h"
#include "script/engine/runtime/ScriptFormats.h"
#include "script/env/functions/FunctionHelpers.h"

namespace {

// Bits of a value's flag word. AttributeCode and the TestFlag rows of the table must pair them
// with the same code bits: 0x8000 with 1, 0x1000 with 2, 0x2000 with 4 and 0x4000 with 8.
constexpr unsigned MissingFlag = 0x8000;
constexpr unsigned InvalidFlag = 0x1000;
constexpr unsigned NotForStatisticsFlag = 0x2000;
constexpr unsigned EditedFlag = 0x4000;

// The parameter lists fix the indexes used below: station is parameter 0 in the first list, 1 in
// the second and 2 in the third. They must stay above the function table, which is initialised
// from them.
const QStringList StationSensor = {"station", "String", "sensor", "String"};
const QStringList AtStationSensor = {"datetime", "DateTime", "station", "String", "sensor", "String"};
const QStringList PeriodStationSensor = {"start",   "DateTime", "end",    "DateTime",
                                         "station", "String",   "sensor", "String"};

// Selects the sensor of the parameters station and sensor, when the call gave them (from
// parameter index first on); the current cursor afterwards, null when there is none.
TBinSensorData* SelectFrom(TProgramInfo& info, int first, QString* error = nullptr)
{
    // first is the position of station in the caller's list, 0 for Next, 1 for Value and 2 for
    // Sum, and sensor follows directly after it.
    TScriptContext& context = ContextOf(info);
    // Without both numbers nothing is selected: a walk's Value, Next and EOF come here on every value.
    if (!HasArg(info, first + 1)) {
        // No selection was tried, so none failed; the caller must not find an old text here.
        if (error != nullptr) {
            error->clear();
        }
        return context.CurrentSensorData;
    }
    const QString station = ArgText(info, "station");
    const QString sensor = ArgText(info, "sensor");
    QString text;
    // -1 stands for "no time given", as in SetSensor.
    context.SelectSensor(station, sensor, -1, text);
    if (error != nullptr) {
        *error = text;
    }
    // Read again from the context, because the selection may have put another cursor there. A
    // caller that needs to know whether the selection worked must look at the error text.
    return context.CurrentSensorData;
}

// The current cursor without a new selection.
TBinSensorData* Current(const TProgramInfo& info)
{
    return ContextOf(info).CurrentSensorData;
}

// The attribute code scripts see for a flag word: 1 missing, 2 invalid, 4 not for statistics,
// 8 edited, added together.
int AttributeCode(unsigned flags)
{
    // Flags of 0x9000, missing and invalid together, give 1 + 2 = 3. Other bits of the word are
    // dropped.
    return ((flags & MissingFlag) != 0 ? 1 : 0) + ((flags & InvalidFlag) != 0 ? 2 : 0) +
           ((flags & NotForStatisticsFlag) != 0 ? 4 : 0) + ((flags & EditedFlag) != 0 ? 8 : 0);
}

void SetWorkspace(TProgramInfo& info)
{
    const int index = ArgInt(info, "index");
    // The range is tested first, so the context is never asked for a workspace outside 1 to 99;
    // such a number simply gives false.
    info.SetResult(index >= 1 && index <= 99 && ContextOf(info).SetWorkspace(index));
}

void FormatFloat(TProgramInfo& info)
{
    // With fewer than two arguments no result is set at all.
    if (info.ArgCount() < 2) {
        return;
    }
    info.SetResult(
        FormatScriptFloat(ArgText(info, "formatStr"), ScriptFormatsOf(info.Run()), ArgFloat(info, "v")));
}

void ToStr(TProgramInfo& info)
{
    if (info.ArgCount() < 1) {
        return;
    }
    // Read as a variant and not through ArgText, because the kind of the value decides how it is
    // written: dates and floats follow the script's own formats, integers and texts do not.
    const TVariant value = info.ReadVar(QStringLiteral("v"));
    const TScriptFormats formats = ScriptFormatsOf(info.Run());
    switch (value.Kind()) {
    case TVarKind::Date:
        info.SetResult(FormatScriptDateTime(formats, value.ToFloat()));
        break;
    case TVarKind::Integer:
        info.SetResult(QString::number(value.ToInt()));
        break;
    case TVarKind::Float:
        info.SetResult(FormatScriptFloat(QString(), formats, value.ToFloat()));
        break;
    case TVarKind::String:
        info.SetResult(value.ToString());
        break;
    // Values of other kinds set no result.
    default:
        break;
    }
}

void UpdateVirtualSensor(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    // An omitted number becomes all zeros, as a padded empty text would.
    const QString station = HasArg(info, 0) ? ArgText(info, "station") : QStringLiteral("0");
    // Both numbers get a default, so this function always makes a selection, whereas SelectFrom
    // keeps the current sensor when they are left out.
    const QString sensor = HasArg(info, 1) ? ArgText(info, "sensor") : QStringLiteral("0");
    QString error;
    context.SelectSensor(station, sensor, -1, error);
    IVirtualSensorUpdateService* service = TService<IVirtualSensorUpdateService>::Get();
    // Must come after the selection, which sets the station and sensor used as the key here.
    TScriptSensor* cached = context.SensorCache.Find(context.CurrentStation, context.CurrentSensor);
    // Nothing is done without an open sensor, its cache entry or the service, nor for a sensor
    // that is not virtual, which has a VirtualType of 0 or less.
    if (context.CurrentSensorData == nullptr || cached == nullptr || service == nullptr ||
        cached->Params.VirtualType <= 0) {
        return;
    }
    // The service works with a copy, so the cached record changes only when the parameters are
    // read again below.
    TSsParameter params = cached->Params;
    if (auto fresh =
            service->EnsureVirtualSensorCurrent(context.WorkspacePath, context.CurrentStation,
                                                context.CurrentSensor, params, context.WorkspaceNumber)) {
        // This gives up the old cursor, which CurrentSensorData may still point to, so the pointer
        // must be renewed right after it. When the service returns no cursor, the old one stays in
        // use.
        cached->Cursor = std::move(fresh);
        context.CurrentSensorData = cached->Cursor.get();
    }
    try {
        ReadSensorParams(nullptr, BuildStationDir(context.WorkspacePath, context.CurrentStation),
                         context.CurrentSensor, context.WorkspaceNumber, cached->Params);
    } catch (const std::exception&) {
        return; // the record stays as it was read when the sensor was opened
    }
    // The context keeps its own copy of the parameters, which has to follow the cached record.
    context.CurrentSensorParams = cached->Params;
}

void Value(TProgramInfo& info)
{
    TBinSensorData* cursor = SelectFrom(info, 1);
    if (cursor == nullptr) {
        info.SetResult(0.0);
        return;
    }
    // The cursor stays where Locate puts it, and later calls go on from there. Whether the time
    // was found is not checked, so the result is the value at which the cursor came to stand;
    // ValueAvailable answers that question.
    if (HasArg(info, 0)) {
        cursor->Locate(ArgFloat(info, "datetime"));
    }
    info.SetResult(double(cursor->CurValue));
}

void InterpolatedValue(TProgramInfo& info)
{
    TBinSensorData* cursor = SelectFrom(info, 1);
    if (cursor == nullptr) {
        info.SetResult(0.0);
        return;
    }
    // Without a time there is nothing to interpolate, and the current value is returned as it is.
    if (!HasArg(info, 0)) {
        info.SetResult(double(cursor->CurValue));
        return;
    }
    // The call needs a place for the flags of the result; scripts do not get to see them.
    std::uint16_t flags = 0;
    info.SetResult(cursor->InterpolatedValue(ArgFloat(info, "datetime"), flags));
}

void ValueAvailable(TProgramInfo& info)
{
    TBinSensorData* cursor = SelectFrom(info, 1);
    if (cursor == nullptr || !HasArg(info, 0)) {
        info.SetResult(false);
        return;
    }
    // Only a question, so the cursor goes back to its former time; otherwise a test in the middle
    // of a walk would move the walk.
    const double previous = cursor->CurTime;
    const bool found = cursor->Locate(ArgFloat(info, "datetime"));
    cursor->Locate(previous);
    info.SetResult(found);
}

void Attributes(TProgramInfo& info)
{
    TBinSensorData* cursor = SelectFrom(info, 1);
    if (cursor == nullptr) {
        info.SetResult(0);
        return;
    }
    unsigned flags = cursor->CurFlags;
    // A time of 0 or less counts as not given, and the flags of the current value are used.
    if (HasArg(info, 0) && ArgFloat(info, "datetime") > 0) {
        const double time = ArgFloat(info, "datetime");
        cursor->Locate(time);
        // If the cursor comes to stand at another time, there is no value for the time asked:
        // asked for 10:05 and standing at 10:00, the answer is code 1, missing. The cursor is not
        // moved back, unlike in ValueAvailable.
        flags = SameTime(cursor->CurTime, time) ? cursor->CurFlags : MissingFlag;
    }
    info.SetResult(AttributeCode(flags));
}

// IsMissing and its kin: a bit of the code given, or the flag of the current value.
template <int CodeBit, unsigned Flag> void TestFlag(TProgramInfo& info)
{
    // A given code is tested without touching a sensor: for code 3, IsMissing has 3 & 1 and is
    // true, IsEdited has 3 & 8 = 0 and is false.
    if (HasArg(info, 0)) {
        info.SetResult((ArgInt(info, "flag") & CodeBit) != 0);
        return;
    }
    const TBinSensorData* cursor = Current(info);
    info.SetResult(cursor != nullptr && (cursor->CurFlags & Flag) != 0);
}

// Reads what the cursor keeps about its last valid value, so the position of a walk does not
// change. LastTime gives the matching time.
void LastValue(TProgramInfo& info)
{
    const TBinSensorData* cursor = SelectFrom(info, 0);
    info.SetResult(cursor != nullptr ? double(cursor->LastValidValue) : 0.0);
}

void LastTime(TProgramInfo& info)
{
    const TBinSensorData* cursor = SelectFrom(info, 0);
    info.SetResult(TVariant::FromDate(cursor != nullptr ? cursor->LastValidTime : 0.0));
}

// Step is 1 for Next and -1 for Previous. Without a cursor the call does nothing.
template <int Step> void MoveCursor(TProgramInfo& info)
{
    if (TBinSensorData* cursor = SelectFrom(info, 0)) {
        cursor->MoveBy(Step);
    }
}

void AtEnd(TProgramInfo& info)
{
    const TBinSensorData* cursor = SelectFrom(info, 0);
    info.SetResult(cursor != nullptr && cursor->AtEnd);
}

void AtBegin(TProgramInfo& info)
{
    const TBinSensorData* cursor = SelectFrom(info, 0);
    info.SetResult(cursor != nullptr && cursor->AtBegin);
}

// TransformValue and ReTransformValue: the sensor is selected only when the call names one.
template <bool Back> void Transform(TProgramInfo& info)
{
    TBinSensorData* cursor = info.ArgCount() > 2 ? SelectFrom(info, 2) : Current(info);
    if (cursor == nullptr) {
        info.SetResult(0.0);
        return;
    }
    // A left-out value counts as 0 and a left-out time as now; the cursor's transformation takes a
    // time as well as a value.
    const float value = HasArg(info, 0) ? float(ArgFloat(info, "value")) : 0.0f;
    const double time = HasArg(info, 1) ? ArgFloat(info, "datetime") : NowDateTime();
    info.SetResult(Back ? cursor->ReTransformValue(value, time) : cursor->TransformValue(value, time));
}

void SensorTime(TProgramInfo& info)
{
    const TBinSensorData* cursor = SelectFrom(info, 0);
    info.SetResult(TVariant::FromDate(cursor != nullptr ? cursor->CurTime : 0.0));
}

// Together with PeriodEnd this makes today the default period, from TodayDate() to one day later.
// Each end is filled in by itself, so a call with only a start runs from there to the end of
// today.
double PeriodStart(const TProgramInfo& info)
{
    return HasArg(info, 0) ? ArgFloat(info, "start") : TodayDate();
}

double PeriodEnd(const TProgramInfo& info)
{
    return HasArg(info, 1) ? ArgFloat(info, "end") : TodayDate() + 1;
}

// Sum and Mean: a sensor that cannot be opened is reported and gives 0.
template <bool Average> void PeriodFigure(TProgramInfo& info)
{
    QString error;
    TBinSensorData* cursor = SelectFrom(info, 2, &error);
    if (!error.isEmpty()) {
        AddRuntimeError(info, error);
    }
    // Both conditions are needed: after a failed selection SelectFrom still returns whatever
    // cursor the context holds, and its figures must not be given out as those of the sensor asked
    // for.
    if (cursor == nullptr || !error.isEmpty()) {
        info.SetResult(0.0);
        return;
    }
    const double start = PeriodStart(info);
    const double end = PeriodEnd(info);
    info.SetResult(Average ? CalcRangeMean(*cursor, start, end)
                           : CalcRangeSum(*cursor, rmSum, 1, start, end));
}

// Always makes a selection, with empty texts for numbers left out, and returns the error text
// instead of raising a run-time error. An empty result means success.
void SetSensor(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    const QString station = HasArg(info, 0) ? ArgText(info, "station") : QString();
    const QString sensor = HasArg(info, 1) ? ArgText(info, "sensor") : QString();
    const double time = HasArg(info, 2) ? ArgFloat(info, "datetime") : -1;
    QString error;
    context.SelectSensor(station, sensor, time, error);
    info.SetResult(error);
}

void GetValueRange(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    const double start = PeriodStart(info);
    const double end = PeriodEnd(info);
    TBinSensorData* cursor = context.CurrentSensorData;
    // Only a call with more than the two times can choose a sensor, and its cursor is then moved
    // to the start of the period. Otherwise the current cursor is used without a Locate here.
    if (info.ArgCount() > 2) {
        cursor = SelectFrom(info, 2);
        if (cursor != nullptr) {
            cursor->Locate(start);
        }
    }
    float minimum = 0;
    float maximum = 0;
    // The range goes to the script variables _YMinAuto and _YMaxAuto, since the function has no
    // result of its own.
    if (cursor != nullptr && GetSeriesValueRange(*cursor, minimum, maximum, start, end)) {
        context.SetVariable(QStringLiteral("_YMinAuto"), double(minimum));
        context.SetVariable(QStringLiteral("_YMaxAuto"), double(maximum));
    } else {
        // Both are set to 0 when there is no range, so the figures of an earlier call do not
        // remain.
        context.SetVariable(QStringLiteral("_YMinAuto"), 0);
        context.SetVariable(QStringLiteral("_YMaxAuto"), 0);
    }
}

void RefreshDatabase(TProgramInfo& info)
{
    if (TBinSensorData* cursor = SelectFrom(info, 0)) {
        cursor->Refresh();
    }
}

const QStringList Flag = {"flag", "Integer"};
// Here station is parameter 2, the index Transform passes to SelectFrom.
const QStringList Transforms = {"value",   "Float",  "datetime", "DateTime",
                                "station", "String", "sensor",   "String"};

// Handlers that share a body differ only in their template arguments: the step of MoveCursor, the
// direction of Transform, the choice between sum and mean, and the code bit and flag of TestFlag.
const TScriptFunctionEntry Functions[] = {
    {"SetWorkspace", {"index", "Integer"}, "Boolean", SetWorkspace},
    {"FormatFloat", {"formatStr", "String", "v", "Float"}, "String", FormatFloat},
    {"ToStr", {"v", "Variant"}, "String", ToStr},
    {"UpdateVirtualSensor", StationSensor, "", UpdateVirtualSensor},
    {"Value", AtStationSensor, "Float", Value},
    {"InterpolatedValue", AtStationSensor, "Float", InterpolatedValue},
    {"ValueAvailable", AtStationSensor, "Boolean", ValueAvailable},
    {"Attributes", AtStationSensor, "Integer", Attributes},
    {"IsMissing", Flag, "Boolean", TestFlag<1, MissingFlag>},
    {"IsInvalid", Flag, "Boolean", TestFlag<2, InvalidFlag>},
    {"IsNotForStatistics", Flag, "Boolean", TestFlag<4, NotForStatisticsFlag>},
    {"IsEdited", Flag, "Boolean", TestFlag<8, EditedFlag>},
    {"LastValue", StationSensor, "Float", LastValue},
    {"LastTime", StationSensor, "DateTime", LastTime},
    {"Next", StationSensor, "", MoveCursor<1>},
    {"Previous", StationSensor, "", MoveCursor<-1>},
    {"EOF", StationSensor, "Boolean", AtEnd},
    {"BOF", StationSensor, "Boolean", AtBegin},
    {"TransformValue", Transforms, "Float", Transform<false>},
    {"ReTransformValue", Transforms, "Float", Transform<true>},
    {"SensorTime", StationSensor, "DateTime", SensorTime},
    {"Sum", PeriodStationSensor, "Float", PeriodFigure<false>},
    {"Mean", PeriodStationSensor, "Float", PeriodFigure<true>},
    {"SetSensor", {"station", "String", "sensor", "String", "datetime", "DateTime"}, "String", SetSensor},
    {"GetValueRange", PeriodStationSensor, "", GetValueRange},
    {"RefreshDatabase", StationSensor, "", RefreshDatabase},
};

} // namespace

void RegisterSensorFunctions()
{
    RegisterFunctionTable(Functions);
}
