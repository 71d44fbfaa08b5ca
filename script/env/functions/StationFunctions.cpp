/*
 * Answers script questions about stations and sensors and lets a script create or update a station
 * from XML. The table near the end ties each script name to a handler, which reads its arguments
 * from the call and hands its answer back with SetResult. Stored settings come from the station
 * record, sensor record and sensor cursor kept in the script context, so naming another station or
 * sensor in one call can change what later calls without one refer to. Last values and alarm
 * levels come from the main station tree, which is touched only inside InUserInterfaceThread.
 * Unknown keys, and a sensor whose status is asked but not found, raise an exception.
 */
#include "script/env/functions/StationFunctions.h"

#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "core/stations/StationLists.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "platform/table/Table.h"
#include "script/env/functions/FunctionHelpers.h"
#include "script/env/functions/StationXml.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

// An unknown key or sensor of the lookups: the script may handle it with try/except; unhandled, it
// ends the run.
[[noreturn]] void RaiseLookupError(const QString& text)
{
    throw std::runtime_error(text.toStdString());
}

// Trimmed and upper-cased because the handlers compare against upper-case literals: " ymin "
// matches "YMIN". Error texts therefore show the key in upper case too.
QString Key(const TProgramInfo& info, const char* name)
{
    return ArgText(info, name).trimmed().toUpper();
}

// The station record of the context, read again when another station is named.
const TMsParameter& StationRecord(TProgramInfo& info)
{
    TScriptContext& context = ContextOf(info);
    // The station has to be the caller's second parameter, since its presence is tested by index 1
    // but its text is read by name. A missing or empty station keeps the record the context
    // already holds.
    if (HasArg(info, 1) && !ArgText(info, "station").isEmpty()) {
        const QString station = CheckedStationNumber(ArgText(info, "station"));
        if (station != context.CurrentStationParams.Nr) {
            TMsParameter record;
            if (!ReadStationParams(nullptr, context.WorkspacePath, station, context.WorkspaceNumber,
                                   record)) {
                // A station that cannot be read gets an initialised record instead of an error, so
                // the caller answers with those settings.
                InitStationParams(station, record);
            }
            context.CurrentStationParams = record;
            // Set after the copy so that the comparison above matches next time, whatever number
            // the record itself carried. PATH also builds its directory from this field.
            context.CurrentStationParams.Nr = station;
        }
    }
    // The reference points into the context, so a later call naming another station overwrites
    // what it shows.
    return context.CurrentStationParams;
}

void SensorExists(TProgramInfo& info)
{
    const TScriptContext& context = ContextOf(info);
    QString station;
    QString sensor;
    // The argument count is tested first so that neither text is read from a call that is too
    // short. A malformed number answers false; it raises nothing.
    if (info.ArgCount() < 2 || !TryStationNumber(ArgText(info, "station"), station) ||
        !TrySensorNumber(ArgText(info, "sensor"), sensor)) {
        info.SetResult(false);
        return;
    }
    const int workspace = context.WorkspaceNumber;
    bool exists = false;
    // A loaded workspace is answered from the tree, any other from its table. The range test must
    // stay ahead of the index into WorkspaceLoaded; a number outside the range goes the table way.
    if (workspace >= 1 && workspace <= MaxWorkspaces && WorkspaceLoaded[size_t(workspace)]) {
        InUserInterfaceThread([&] {
            const TStationTree* tree = MainStationTree();
            exists = tree != nullptr && FindSensorNode(*tree, workspace, station, sensor) != nullptr;
        });
    } else {
        try {
            std::unique_ptr<TTable> table = OpenWorkspaceTable(
                context.WorkspacePath, QStringLiteral("QUICKCFG3"), workspace, TOpenMode::ReadOnly, false);
            // Both columns must match in the same row, since the sensor number is looked up
            // together with its station. No table means no sensor.
            exists = table && table->Locate({QStringLiteral("MS_NR"), QStringLiteral("SS_NR")},
                                            {station, sensor}, loCaseInsensitive);
        } catch (const std::exception&) {
            exists = false; // a table that cannot be read knows no sensor
        }
    }
    info.SetResult(exists);
}

void GetStationConfig(TProgramInfo& info)
{
    // Without arguments the handler returns before setting a result.
    if (info.ArgCount() < 1) {
        return;
    }
    // Fetched before the key is looked at, so the named station becomes the context's station even
    // if the key then turns out to be unknown.
    const TMsParameter& record = StationRecord(info);
    const QString key = Key(info, "config");
    if (key == QLatin1String("PATH")) {
        info.SetResult(BuildStationDir(ContextOf(info).WorkspacePath, record.Nr));
    } else if (key == QLatin1String("NAME")) {
        info.SetResult(record.Name.trimmed());
    } else if (key == QLatin1String("NOTE")) {
        info.SetResult(record.Note.trimmed());
    } else if (key == QLatin1String("LOCATION")) {
        info.SetResult(record.Location.trimmed());
    } else if (key == QLatin1String("RIVER")) {
        info.SetResult(record.WaterName.trimmed());
    } else if (key == QLatin1String("MAPRIGHT")) {
        info.SetResult(double(record.Easting));
    } else if (key == QLatin1String("MAPUP")) {
        info.SetResult(double(record.Northing));
    } else if (key == QLatin1String("MAPX")) {
        info.SetResult(double(record.MapX[1]));
    } else if (key == QLatin1String("MAPY")) {
        info.SetResult(double(record.MapY[1]));
    } else if (key == QLatin1String("TIMEZONE")) {
        info.SetResult(TimeZoneIndexToDays(record.TimeZone));
    } else if (key == QLatin1String("HIDDEN")) {
        info.SetResult(record.Hidden);
    } else {
        RaiseLookupError(QStringLiteral("Unknown Config ") + key);
    }
}

void GetSensorCount(TProgramInfo& info)
{
    if (info.ArgCount() < 1) {
        return;
    }
    const TScriptContext& context = ContextOf(info);
    QStringList sensors;
    const QString station = CheckedStationNumber(ArgText(info, "station"));
    // A listing that fails counts as 0, which the script cannot tell from a station without
    // sensors. The context's current station record is left alone, because this does not go
    // through StationRecord.
    info.SetResult(ListStationSensors(context.WorkspacePath, station, sensors, context.WorkspaceNumber)
                       ? int(sensors.size())
                       : 0);
}

void GetStationVar(TProgramInfo& info)
{
    if (info.ArgCount() < 1) {
        return;
    }
    const QString name = ArgText(info, "varname").trimmed();
    QString value;
    // Splitting on runs of line breaks keeps a CR LF pair from producing an empty line in between.
    for (const QString& line :
         StationRecord(info).IniText.split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Requiring the sign past position 0 skips lines without "=" and lines without a name.
        // Only the first "=" divides: for the name "level", the line "Level = 3=4" gives "3=4".
        // The first matching line wins, and no match leaves an empty string.
        if (equals > 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            value = line.mid(equals + 1).trimmed();
            break;
        }
    }
    info.SetResult(value);
}

// ---- Alarm levels of a sensor record: upper levels first, lower level n is level s + n.

struct TLimitKey {
    int Kind = 0; // 0 any level, 1 upper, 2 lower
    QString Part; // "COUNT", "TEXT", "COLOR" or "" for the value
    int Number = 0;
};

// Splits an alarm level key into side, part and number: "UPPERLIMITTEXT2" becomes kind 1, "TEXT",
// 2; "LIMITCOUNT" becomes kind 0, "COUNT", 1; "LOWERLIMIT" becomes kind 2, no part, 1.
std::optional<TLimitKey> ParseLimitKey(const QString& key)
{
    TLimitKey limit;
    QString rest = key;
    if (rest.startsWith(QLatin1String("UPPER"))) {
        limit.Kind = 1;
        rest = rest.mid(5);
    } else if (rest.startsWith(QLatin1String("LOWER"))) {
        limit.Kind = 2;
        rest = rest.mid(5);
    } else if (!rest.startsWith(QLatin1String("LIMIT"))) {
        // No limit key at all, which lets RecordSetting go on to its other tables.
        return std::nullopt;
    }
    if (!rest.startsWith(QLatin1String("LIMIT"))) {
        // Number is still 0 here, so LimitSetting finds it out of range and answers 0. A key
        // beginning with UPPER or LOWER thus never reaches the unknown key error.
        return limit; // a level number that cannot be valid
    }
    rest = rest.mid(5);
    // The part is cut off before the number is read, because the digit follows it. When none
    // matches, Part stays empty and the key asks for the level's value.
    for (const char* part : {"COUNT", "TEXT", "COLOR"}) {
        if (rest.startsWith(QLatin1String(part))) {
            limit.Part = QString::fromLatin1(part);
            rest = rest.mid(limit.Part.size());
            break;
        }
    }
    // One digit is read and the rest of the key is ignored. Without a digit the first level is
    // meant; a 0 is out of range for LimitSetting.
    limit.Number = !rest.isEmpty() && rest.front().isDigit() ? rest.front().digitValue() : 1;
    return limit;
}

int UpperLevelCount(const TSsParameter& p)
{
    int count = 0;
    // Levels count from 1, and the cap keeps the index within the record's arrays even if the
    // stored count is larger.
    for (int level = 1; level <= std::min(p.LimitCount, MaxLimitLevels); ++level) {
        count += p.LimitKind[level] == 0 ? 1 : 0;
    }
    return count;
}

// Example with 5 levels, 3 of them upper: the counts are 5, 3 and 2, so lower level 2 is level 3 +
// 2 = 5, while lower level 3 is out of range. This holds only while the record stores its upper
// levels before the lower ones.
TVariant LimitSetting(const TSsParameter& p, const TLimitKey& limit)
{
    const int all = std::min(p.LimitCount, MaxLimitLevels);
    const int upper = UpperLevelCount(p);
    // Indexed by TLimitKey::Kind, so the order has to stay any, upper, lower.
    const int counts[] = {all, upper, all - upper};
    const int count = counts[limit.Kind];
    if (limit.Part == QLatin1String("COUNT")) {
        return count;
    }
    // Out of range is no error: the text is then empty, and the colour and the value are 0.
    const bool inRange = limit.Number >= 1 && limit.Number <= count;
    const int level = limit.Kind == 2 ? upper + limit.Number : limit.Number;
    if (limit.Part == QLatin1String("TEXT")) {
        return inRange ? p.LimitText[level].trimmed() : QString();
    }
    if (limit.Part == QLatin1String("COLOR")) {
        // The colour goes by the level's position in a shared table, not by anything in the
        // sensor's record.
        return inRange ? AlarmLevelColors[size_t(level)] : 0;
    }
    return inRange ? TVariant(double(p.LimitValue[level])) : TVariant(0);
}

const char* VirtualTypeName(int type)
{
    static const char* const names[] = {"", "FORMULA", "ETA", "TABLE", "TIMECORRECTION"};
    // The range test keeps the index inside the array; other types give an empty name.
    return type >= 1 && type <= 4 ? names[type] : "";
}

// The settings read from the sensor's cursor; none when the key is not one of them.
std::optional<TVariant> CursorSetting(const TBinSensorData* cursor, const QString& key)
{
    if (key == QLatin1String("REFPOINT")) {
        return cursor != nullptr ? TVariant(double(cursor->SelRefValue)) : TVariant(QStringLiteral("0"));
    }
    if (key == QLatin1String("REFMETHOD")) {
        // An empty variant is still an answer: the optional holds it, so GetSensorConfig neither
        // turns to the record nor raises. The other keys here likewise have their own answer for a
        // missing cursor.
        if (cursor == nullptr) {
            return TVariant();
        }
        return TVariant(cursor->SelRefOp == 1   ? QStringLiteral("ADD")
                        : cursor->SelRefOp == 2 ? QStringLiteral("SUBTRACT")
                                                : QStringLiteral("IGNORE"));
    }
    if (key == QLatin1String("TRANSFORMACTIVE")) {
        return TVariant(cursor != nullptr && cursor->Transform);
    }
    if (key == QLatin1String("TRANSFORMFACTOR")) {
        return cursor != nullptr ? TVariant(double(cursor->Factor)) : TVariant(false);
    }
    if (key == QLatin1String("TRANSFORMOFFSET")) {
        return cursor != nullptr ? TVariant(double(cursor->Offset)) : TVariant(false);
    }
    return std::nullopt;
}

// The settings read from the sensor's record; none for an unknown key.
std::optional<TVariant> RecordSetting(const TSsParameter& p, const QString& key)
{
    if (const std::optional<TLimitKey> limit = ParseLimitKey(key)) {
        return LimitSetting(p, *limit);
    }
    // FORMATSTRING gets one zero per decimal, at most 10: 3 decimals give "0.000" and none give
    // "0.". REDUNDANTSENSOR is the station and sensor number joined without a separator.
    const std::pair<const char*, QString> texts[] = {
        {"UNIT", p.Unit.trimmed()},
        {"NAME", p.Name.trimmed()},
        {"TRANSFORMEDUNIT", p.OutputUnit.trimmed()},
        {"AXISLABEL", p.YAxisText.trimmed()},
        {"HEADLINE", p.PrintHeader.trimmed()},
        {"NOTE", p.Note.trimmed()},
        {"REDUNDANTSENSOR", p.RedStation + p.RedSensor},
        {"FORMATSTRING", QStringLiteral("0.") + QString(std::clamp(p.Decimals, 0, 10), QLatin1Char('0'))},
        {"VIRTUALTYPE", QString::fromLatin1(VirtualTypeName(p.VirtualType))},
    };
    for (const auto& [name, text] : texts) {
        if (key == QLatin1String(name)) {
            return TVariant(text);
        }
    }
    const std::pair<const char*, double> numbers[] = {
        {"YMIN", p.YMin},
        {"YMAX", p.YMax},
        {"PLAUSIBILITYMIN", p.PlausiMin},
        {"PLAUSIBILITYMAX", p.PlausiMax},
        {"PLAUSIBILITYGRADIENT", p.PlausiGradient},
        {"HEIGHT1", p.Height1},
        {"HEIGHT2", p.Height2},
        {"MAPRIGHT", p.Easting},
        {"MAPUP", p.Northing},
        {"MAPX", p.MapX[1]},
        {"MAPY", p.MapY[1]},
    };
    for (const auto& [name, number] : numbers) {
        if (key == QLatin1String(name)) {
            return TVariant(number);
        }
    }
    // These reach the script as integers, HIDDEN included, because the pair's second type is int.
    const std::pair<const char*, int> integers[] = {{"INTERVAL", p.Interval},
                                                    {"RIGHTDIGITS", p.Decimals},
                                                    {"GRAPHTYPE", p.GraphType},
                                                    {"HIDDEN", p.Hidden}};
    for (const auto& [name, number] : integers) {
        if (key == QLatin1String(name)) {
            return TVariant(number);
        }
    }
    // Kept apart from the plain numbers so that the script receives them as dates.
    const std::pair<const char*, double> times[] = {{"LOCKTIME", p.RedLockTime},
                                                    {"DATASTART", p.DataFrom},
                                                    {"DATAEND", p.DataTo},
                                                    {"DATANEW", p.DataNew}};
    for (const auto& [name, time] : times) {
        if (key == QLatin1String(name)) {
            return TVariant::FromDate(time);
        }
    }
    if (key == QLatin1String("PLAUSIBILITYCHECK")) {
        return TVariant(p.Plausibility);
    }
    return std::nullopt;
}

void GetSensorConfig(TProgramInfo& info)
{
    if (info.ArgCount() < 1) {
        return;
    }
    TScriptContext& context = ContextOf(info);
    // Another sensor is selected only when station and sensor are both given; with fewer arguments
    // the current one answers. The selection has to come before the cursor and the record are read
    // from the context below.
    if (info.ArgCount() >= 3) {
        QString error;
        context.SelectSensor(ArgText(info, "station"), ArgText(info, "sensor"), -1, error);
    }
    const QString key = Key(info, "config");
    std::optional<TVariant> value = CursorSetting(context.CurrentSensorData, key);
    if (!value) {
        value = RecordSetting(context.CurrentSensorParams, key);
    }
    if (!value) {
        RaiseLookupError(QStringLiteral("Unknown Config ") + key);
    }
    info.SetResult(*value);
}

void GetSensorStatus(TProgramInfo& info)
{
    const TScriptContext& context = ContextOf(info);
    QString station = context.CurrentStation;
    QString sensor = context.CurrentSensor;
    if (info.ArgCount() > 1) {
        station = ArgText(info, "station");
        // A station without a sensor leaves the sensor empty; it is not filled up from the current
        // one.
        sensor = HasArg(info, 2) ? ArgText(info, "sensor") : QString();
        TryStationNumber(station, station);
        TrySensorNumber(sensor, sensor);
    }
    const QString key = Key(info, "info");
    const int workspace = context.WorkspaceNumber;
    std::optional<TVariant> value;
    bool found = false;
    // The outcome leaves the lambda through found and value, and the errors are raised only after
    // it, in the script's own call. The node's state is read inside only, as it belongs to the
    // tree.
    InUserInterfaceThread([&] {
        const TStationTree* tree = MainStationTree();
        const TTreeNode* node = tree != nullptr ? FindSensorNode(*tree, workspace, station, sensor) : nullptr;
        const TSensor* state = node != nullptr ? node->DataAs<TSensor>() : nullptr;
        found = state != nullptr;
        if (!found) {
            return;
        }
        if (key == QLatin1String("LASTVALUE")) {
            value = double(state->LastValue);
        } else if (key == QLatin1String("LASTTIME")) {
            value = TVariant::FromDate(state->LastTime);
        } else if (key == QLatin1String("NAME")) {
            value = state->Name.trimmed();
        } else if (key == QLatin1String("UNIT")) {
            value = state->Unit.trimmed();
        } else if (key == QLatin1String("ALARMLEVEL")) {
            value = state->AlarmLevel;
        }
    });
    // Tested before the value, which is also empty when the sensor was not found; the other order
    // would report an unknown status instead.
    if (!found) {
        RaiseLookupError(QStringLiteral("Unknown Sensor %1/%2").arg(station, sensor));
    }
    if (!value) {
        RaiseLookupError(QStringLiteral("Unknown Status ") + key);
    }
    info.SetResult(*value);
}

// Creates or updates the station from its XML description; the result text goes back to the script.
void AddStation(TProgramInfo& info)
{
    if (info.ArgCount() < 1) {
        return;
    }
    const int workspace = ContextOf(info).WorkspaceNumber;
    const QString number = ArgText(info, "stationid");
    const QString description = HasArg(info, 1) ? ArgText(info, "template") : QString();
    // Remains the answer when there is no main station tree, so that case reaches the script as
    // text and not as an exception.
    QString result = QStringLiteral("-No station tree");
    InUserInterfaceThread([&] {
        if (TStationTree* tree = MainStationTree()) {
            result = AddStationFromXml(*tree, workspace, number, description);
        }
    });
    // Records and cursors read before may no longer be the sensors' definitions.
    ContextOf(info).ForgetSensors();
    info.SetResult(result);
}

// Each entry gives the script name, the parameters as name and type pairs, the result type and the
// handler. Handlers fetch arguments by these names but test their presence by position, so
// renaming or reordering parameters here means changing the handlers, and StationRecord, as well.
const TScriptFunctionEntry Functions[] = {
    {"AddStation", {"stationid", "String", "template", "String"}, "String", AddStation},
    {"SensorExists", {"station", "String", "sensor", "String"}, "Boolean", SensorExists},
    {"GetStationConfig", {"config", "String", "station", "String"}, "Variant", GetStationConfig},
    {"GetSensorCount", {"station", "String"}, "Integer", GetSensorCount},
    {"GetStationVar", {"varname", "String", "station", "String"}, "String", GetStationVar},
    {"GetSensorConfig",
     {"config", "String", "station", "String", "sensor", "String"},
     "Variant",
     GetSensorConfig},
    {"GetSensorStatus",
     {"info", "String", "station", "String", "sensor", "String"},
     "Variant",
     GetSensorStatus},
};

} // namespace

void RegisterStationFunctions()
{
    RegisterFunctionTable(Functions);
}
