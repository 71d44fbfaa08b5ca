/*
 * Gives scripts classes whose objects wrap the program's statistics, splines and tables. Each
 * class is declared with its method names, parameters and evaluators; its constructor builds a C++
 * object and Hold puts it in the engine's externalObject slot, from which later calls recover it
 * with a type check. Arguments and results pass by name through TProgramInfo, so the declared
 * names must match the ones read and written. Destroy or the clean-up event deletes the object.
 * After that most methods raise a script error, while some table methods do nothing.
 * AddSystemScriptClasses has to be called to hook the declarations into the engine.
 */
#include "script/env/functions/SystemClasses.h"

#include "script/env/functions/FunctionHelpers.h"
#include "script/env/functions/ScriptTable.h"
#include "script/env/functions/YearTable.h"

#include "core/base/StationNumbers.h"
#include "core/stations/StationParams.h"
#include "evaluation/statistics/LongTermStatistic.h"
#include "evaluation/statistics/TidalStatistic.h"
#include "evaluation/statistics/YearStatistic.h"
#include "graph/editor/CurveTools.h"
#include "script/engine/classes/ClassDeclarations.h"
#include "script/engine/runtime/ProgramRun.h"

#include <array>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Bits of a statistic's status word; ScriptStatisticFlag turns them into the small numbers scripts
// see.
constexpr std::uint16_t NoDataBit = 0x4000;
constexpr std::uint16_t IncompleteBit = 0x8000;

// The object of the program a script object holds.
template <class TObject> class THostedObject : public TExternalObject {
public:
    explicit THostedObject(std::unique_ptr<TObject> object) : Object(std::move(object)) {}
    // Owned here, so deleting the host through its TExternalObject base also frees the program
    // object.
    std::unique_ptr<TObject> Object;
};

// Raised as a script exception, so the script's try/except can catch a call on a freed object.
class EObjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The held object, or none when the script object was not created or is destroyed.
template <class TObject> TObject* HeldObject(void* externalObject)
{
    // The dynamic_cast gives null for an empty slot and also for a host of another type, so a
    // wrong object is treated like a missing one.
    auto* host = dynamic_cast<THostedObject<TObject>*>(static_cast<TExternalObject*>(externalObject));
    return host != nullptr ? host->Object.get() : nullptr;
}

template <class TObject> TObject& HostedOf(void* externalObject)
{
    TObject* object = HeldObject<TObject>(externalObject);
    if (object == nullptr) {
        throw EObjectError("The object was not created or is destroyed");
    }
    return *object;
}

template <class TObject> void Hold(void*& externalObject, std::unique_ptr<TObject> object)
{
    // Frees what the slot held before, so running Create again on the same script object does not
    // leak. From here on the slot owns the new host until Destroy or the clean-up event deletes
    // it.
    delete static_cast<TExternalObject*>(externalObject);
    externalObject = new THostedObject<TObject>(std::move(object));
}

int IntArg(const TProgramInfo& info, const char* name)
{
    return info.ReadVar(QString::fromLatin1(name)).ToInt();
}

// A getter's answer: the value and the flag.
void Answer(TProgramInfo& info, double value, std::uint16_t status)
{
    info.WriteVar(QStringLiteral("Result"), value);
    // A method that answers through here must declare a var parameter named "flag".
    info.WriteVar(QStringLiteral("flag"), ScriptStatisticFlag(status));
}

// A time for a DateTime field or var parameter, as a date so that printing shows it as one.
void WriteTime(TProgramInfo& info, const char* name, double time)
{
    info.WriteVar(QString::fromLatin1(name), TVariant::FromDate(time));
}

// Makes the sensor of the constructor's arguments current; a sensor that cannot be opened ends
// the run.
TBinSensorData& SensorOfCall(TProgramInfo& info, const char* className)
{
    TScriptContext& context = ContextOf(info);
    const QString station = ArgText(info, "station");
    const QString sensor = ArgText(info, "sensor");
    QString error;
    // This changes the script's current sensor as a side effect. The series stays with the context
    // and the caller only gets a reference, so it must not delete it.
    context.SelectSensor(station, sensor, -1, error);
    // Success is judged by the open series, not by the error text. RaiseRuntimeError has to leave
    // the function, since the pointer is dereferenced right after.
    if (context.CurrentSensorData == nullptr) {
        // The numbers are padded with zeros to 10 and 4 places: station 123 and sensor 5 appear as
        // 0000000123/0005.
        RaiseRuntimeError(info, QStringLiteral("Failed to create %1. Unknown Sensor: %2/%3")
                                    .arg(QLatin1String(className), station.rightJustified(10, u'0'),
                                         sensor.rightJustified(4, u'0')));
    }
    return *context.CurrentSensorData;
}

bool UseInstValues(const TProgramInfo& info)
{
    // An argument that cannot be read or converted counts as false instead of ending the
    // constructor.
    try {
        return info.ReadVar(QStringLiteral("useInstValues")).ToBool();
    } catch (const std::exception&) {
        return false;
    }
}

// The stored series of a sensor of the context's workspace, opened for the caller alone, so no
// other sensor the script opens can close it; none when the sensor cannot be opened.
std::unique_ptr<TBinSensorData> OpenOwnSeries(const TScriptContext& context, const QString& station,
                                              const QString& sensor)
{
    QString stationNumber;
    QString sensorNumber;
    // The series is opened with the numbers in the form these parsers return, not with the
    // script's own text.
    if (!TryStationNumber(station, stationNumber) || !TrySensorNumber(sensor, sensorNumber)) {
        return nullptr;
    }
    // Exceptions while reading the settings or opening the data become null as well, so the caller
    // has a single case to handle for a sensor it cannot use.
    try {
        QString folder = BuildStationDir(context.WorkspacePath, stationNumber);
        TSsParameter params;
        if (!ReadSensorParams(nullptr, folder, sensorNumber, context.WorkspaceNumber, params)) {
            return nullptr;
        }
        return TBinSensorData::CreateFromParams(folder, stationNumber, sensorNumber, params, context.WorkspaceNumber);
    } catch (const std::exception&) {
        return nullptr;
    }
}

// A series without a single value.
class TNoValues final : public TSensorData {
public:
    void MoveBy(int) override { Past(); }
    void MoveByDays(int) override { Past(); }
    void First() override { Past(); }
    void Last() override { Past(); }
    void FirstOfDay() override { Past(); }
    void LastOfDay() override { Past(); }
    bool Locate(double) override
    {
        Past();
        return false;
    }
    bool DayExists(double) override { return false; }
    int CountBetween(double, double) override { return 0; }
    double InterpolatedValue(double, std::uint16_t& flags) override
    {
        // The returned 0 is no measurement; the flag is what tells the caller that there is no
        // value.
        flags = vfNoValue;
        return 0;
    }
    double TransformValue(double stored, double) override { return stored; }
    double ReTransformValue(double shown, double) override { return shown; }
    bool LoadDayFigures(double) override { return false; }

private:
    void Past()
    {
        // Both ends are set at once, so a loop in either direction that tests them stops without
        // reading a value.
        AtBegin = true;
        AtEnd = true;
        CurFlags = vfNoValue;
    }
};

void AddDestroy(TvsClass& cls)
{
    AddMethod(
        cls, "Destroy", "", {},
        [](TProgramInfo&, void*& externalObject) {
            delete static_cast<TExternalObject*>(externalObject);
            // Emptying the slot makes later calls find no object, and keeps the clean-up event
            // from deleting the same host again when it is handed the slot.
            externalObject = nullptr;
        },
        TMethodKind::mkDestructor);
    // Frees the object of a script that never called Destroy; after Destroy it deletes null, which
    // does nothing.
    cls.OnCleanUp = [](TScriptObj*, void* externalObject) { delete static_cast<TExternalObject*>(externalObject); };
}

// A method of the held object: body works on it with the call's arguments.
template <class TObject, class TBody> TMethodEvalEvent Getter(TBody body)
{
    // body is captured by value because the event is kept and called long after the declaring
    // function has returned. HostedOf raises the script error before body runs, so body can rely
    // on a live object.
    return [body](TProgramInfo& info, void*& externalObject) { body(info, HostedOf<TObject>(externalObject)); };
}

// A method that does nothing on a script object that holds no object.
template <class TObject, class TBody> TMethodEvalEvent Action(TBody body)
{
    return [body](TProgramInfo& info, void*& externalObject) {
        // An empty slot is passed over in silence here, where Getter would raise an error.
        if (TObject* object = HeldObject<TObject>(externalObject)) {
            body(info, *object);
        }
    };
}

// Shared var parameters of the getters. Answer writes "flag" and WriteTime writes "dt", so these
// names and those calls must change together.
const TParamDecl Flag{"flag", "Integer", true};
const TParamDecl Time{"dt", "DateTime", true};

// A getter that hands the named integer arguments to the statistic's method, then the time
// (WithTime) and the status, and answers the value with the script's flag (and dt).
template <class S, bool WithTime, size_t N, class TMethod>
void AddGetter(TvsClass& cls, const char* name, std::array<const char*, N> names, TMethod method)
{
    // Builds the script signature in a fixed order: integer arguments, then dt, then flag.
    // AddGetter<S, true> with the name "year" on GetMinOfYear declares GetMinOfYear(year, var dt,
    // var flag) and calls s.GetMinOfYear(year, time, status).
    std::vector<TParamDecl> params;
    for (const char* argument : names) {
        params.push_back({argument, "Integer"});
    }
    if (WithTime) {
        params.push_back(Time);
    }
    params.push_back(Flag);
    AddMethod(cls, name, "Float", params, Getter<S>([names, method](TProgramInfo& info, S& s) {
                  std::uint16_t status = 0;
                  double time = 0;
                  // Adds the trailing reference arguments in one place, whatever the count of
                  // numbers before them. WithTime must fit the method's own signature, otherwise
                  // this does not compile.
                  const auto call = [&](auto... numbers) {
                      if constexpr (WithTime) {
                          return (s.*method)(numbers..., time, status);
                      } else {
                          return (s.*method)(numbers..., status);
                      }
                  };
                  double value = 0;
                  // Chosen at compile time, because a call with the wrong count of numbers would
                  // not compile for the given method. The last branch passes exactly two, so a
                  // getter with three integers needs a branch of its own.
                  if constexpr (N == 0) {
                      value = call();
                  } else if constexpr (N == 1) {
                      value = call(IntArg(info, names[0]));
                  } else {
                      value = call(IntArg(info, names[0]), IntArg(info, names[1]));
                  }
                  // Written only after the method has returned, so a method that throws leaves the
                  // script's variables untouched.
                  Answer(info, value, status);
                  if constexpr (WithTime) {
                      WriteTime(info, "dt", time);
                  }
              }));
}

using TNoNames = std::array<const char*, 0>;
using TOneName = std::array<const char*, 1>;
using TTwoNames = std::array<const char*, 2>;

void DeclareLongTermStatistic(TvsUnit& unit)
{
    using S = TLongTermStatistic;
    TvsClass& cls = AddClass(unit, "TLongTermStatistic", "");
    // These fields are filled once by Create. They are copies for the script, while the methods
    // below ask the held object.
    for (const char* field : {"mean", "maximum", "minimum"}) {
        AddField(cls, field, "Float");
    }
    AddField(cls, "maximumtime", "DateTime");
    AddField(cls, "minimumtime", "DateTime");
    AddMethod(
        cls, "Create", "",
        {{"station", "String"}, {"sensor", "String"}, {"startyear", "Integer"}, {"endyear", "Integer"},
         {"useInstValues", "Boolean"}},
        [](TProgramInfo& info, void*& externalObject) {
            TBinSensorData& data = SensorOfCall(info, "TLongTermStatistic");
            // Has to follow SensorOfCall, which makes the sensor current; read earlier, the
            // tolerance would be that of the sensor selected before.
            const int rule = ContextOf(info).CurrentSensorParams.Tolerance;
            // Declared outside the try block because the fields below still need it. If the
            // statistic throws, RaiseRuntimeError must not return, since the pointer would then be
            // null.
            std::unique_ptr<S> statistic;
            try {
                statistic = std::make_unique<S>(data, IntArg(info, "startyear"), IntArg(info, "endyear"), rule,
                                                TStatisticProgress(), UseInstValues(info));
            } catch (const std::exception& error) {
                RaiseRuntimeError(info, QString::fromUtf8(error.what()));
            }
            // The fields are written before Hold, because the move leaves statistic empty.
            info.WriteVar(QStringLiteral("mean"), statistic->LongTermMean);
            info.WriteVar(QStringLiteral("maximum"), double(statistic->LongTermMax));
            WriteTime(info, "maximumtime", statistic->LongTermMaxTime);
            info.WriteVar(QStringLiteral("minimum"), double(statistic->LongTermMin));
            WriteTime(info, "minimumtime", statistic->LongTermMinTime);
            Hold(externalObject, std::move(statistic));
        },
        TMethodKind::mkConstructor);
    AddDestroy(cls);
    // The template flag says whether the method reports a time: means have none, while the
    // extremes of a year or month also answer when they occurred.
    AddGetter<S, false>(cls, "GetMeanOfYear", TOneName{"year"}, &S::GetMeanOfYear);
    AddGetter<S, true>(cls, "GetMinOfYear", TOneName{"year"}, &S::GetMinOfYear);
    AddGetter<S, true>(cls, "GetMaxOfYear", TOneName{"year"}, &S::GetMaxOfYear);
    AddGetter<S, false>(cls, "GetMeanOfSameMonths", TOneName{"month"}, &S::GetMeanOfSameMonths);
    AddGetter<S, true>(cls, "GetMaxOfSameMonths", TOneName{"month"}, &S::GetMaxOfSameMonths);
    AddGetter<S, true>(cls, "GetMinOfSameMonths", TOneName{"month"}, &S::GetMinOfSameMonths);
    // Written out by hand because its extra var parameter is a year as an integer, which AddGetter
    // does not provide.
    AddMethod(cls, "GetMaxAmplitudeOfSameMonths", "Float", {{"month", "Integer"}, {"year", "Integer", true}, Flag},
              Getter<S>([](TProgramInfo& info, S& s) {
                  std::uint16_t status = 0;
                  int year = 0;
                  const double value = s.GetMaxAmplitudeOfSameMonths(IntArg(info, "month"), year, status);
                  Answer(info, value, status);
                  info.WriteVar(QStringLiteral("year"), year);
              }));
    AddGetter<S, false>(cls, "GetMeanOfMonth", TTwoNames{"year", "month"}, &S::GetMeanOfMonth);
    AddMethod(cls, "GetLongTermMean", "Float", {}, Getter<S>([](TProgramInfo& info, S& s) {
                  info.WriteVar(QStringLiteral("Result"), s.LongTermMean);
              }));
    // The instantaneous extremes fall back to the stored values' when there are none.
    struct TLongTermExtreme {
        const char* Name;
        float S::*Value;
        double S::*Time;
        // The pair answered when Time is 0 in the object.
        float S::*Stored;
        double S::*StoredTime;
    };
    // The first two rows name the same members twice, so the fallback changes nothing for them; it
    // matters for the two instantaneous extremes.
    for (const TLongTermExtreme& extreme :
         {TLongTermExtreme{"GetLongTermMax", &S::LongTermMax, &S::LongTermMaxTime, &S::LongTermMax, &S::LongTermMaxTime},
          TLongTermExtreme{"GetLongTermMin", &S::LongTermMin, &S::LongTermMinTime, &S::LongTermMin, &S::LongTermMinTime},
          TLongTermExtreme{"GetLongTermInstMax", &S::LongTermInstMax, &S::LongTermInstMaxTime, &S::LongTermMax,
                           &S::LongTermMaxTime},
          TLongTermExtreme{"GetLongTermInstMin", &S::LongTermInstMin, &S::LongTermInstMinTime, &S::LongTermMin,
                           &S::LongTermMinTime}}) {
        AddMethod(cls, extreme.Name, "Float", {Time}, Getter<S>([extreme](TProgramInfo& info, S& s) {
                      // A time of 0 means there is no such extreme. With LongTermInstMaxTime at 0,
                      // GetLongTermInstMax answers LongTermMax and its time, so value and time
                      // come from the same pair.
                      const bool own = s.*extreme.Time != 0;
                      info.WriteVar(QStringLiteral("Result"), double(own ? s.*extreme.Value : s.*extreme.Stored));
                      WriteTime(info, "dt", own ? s.*extreme.Time : s.*extreme.StoredTime);
                  }));
    }
}

// A year statistic with the day-number columns of its table.
struct TScriptYearStatistic : TYearStatistic {
    using TYearStatistic::TYearStatistic;
    // Set by SetProperty and read by DrawYearTable, so a script has to set the labels before it
    // draws.
    TYearTableLabels Labels;
};

// The rectangle of a drawing method.
QRect YearAreaOf(const TProgramInfo& info)
{
    // dx and dy are width and height, not a second corner: x = 10 with dx = 100 covers the columns
    // 10 to 109.
    return QRect(IntArg(info, "x"), IntArg(info, "y"), IntArg(info, "dx"), IntArg(info, "dy"));
}

void DeclareYearStatistic(TvsUnit& unit)
{
    using S = TScriptYearStatistic;
    TvsClass& cls = AddClass(unit, "TYearStatistic", "");
    AddMethod(
        cls, "Create", "",
        {{"station", "String"}, {"sensor", "String"}, {"year", "Integer"}, {"useInstValues", "Boolean"}},
        [](TProgramInfo& info, void*& externalObject) {
            TBinSensorData& data = SensorOfCall(info, "TYearStatistic");
            // Read after SensorOfCall for the same reason as in the long-term statistic: only now
            // do the current settings belong to this sensor.
            const int rule = ContextOf(info).CurrentSensorParams.Tolerance;
            auto statistic = std::make_unique<S>(data, IntArg(info, "year"), rule, UseInstValues(info));
            Hold(externalObject, std::move(statistic));
        },
        TMethodKind::mkConstructor);
    AddDestroy(cls);
    // The script passes month before day, and the names are handed to the method in this order;
    // swapping them here would still compile.
    AddGetter<S, false>(cls, "GetMeanOfDay", TTwoNames{"month", "day"}, &S::GetMeanOfDay);
    AddGetter<S, false>(cls, "GetSumOfDay", TTwoNames{"month", "day"}, &S::GetSumOfDay);
    AddGetter<S, false>(cls, "GetMeanOfMonth", TOneName{"month"}, &S::GetMeanOfMonth);
    AddGetter<S, false>(cls, "GetSumOfMonth", TOneName{"month"}, &S::GetSumOfMonth);
    AddGetter<S, true>(cls, "GetMaxOfMonth", TOneName{"month"}, &S::GetMaxOfMonth);
    AddGetter<S, true>(cls, "GetMinOfMonth", TOneName{"month"}, &S::GetMinOfMonth);
    // Without names the getters take just the var parameters, as the year is fixed when the object
    // is created.
    AddGetter<S, false>(cls, "GetMeanOfYear", TNoNames{}, &S::GetMeanOfYear);
    AddGetter<S, true>(cls, "GetMaxOfYear", TNoNames{}, &S::GetMaxOfYear);
    AddGetter<S, true>(cls, "GetMinOfYear", TNoNames{}, &S::GetMinOfYear);
    AddGetter<S, true>(cls, "GetInstMaxOfYear", TNoNames{}, &S::GetInstMaxOfYear);
    AddGetter<S, true>(cls, "GetInstMinOfYear", TNoNames{}, &S::GetInstMinOfYear);
    AddMethod(cls, "SetProperty", "", {{"name", "String"}, {"value", "Variant"}}, Getter<S>([](TProgramInfo& info, S& s) {
                  const QString name = ArgText(info, "name").toUpper();
                  // Points at the label to change; an unknown property name gives null and is
                  // ignored without an error, and its value is not even read.
                  bool* label = name == QLatin1String("LABELLEFT")    ? &s.Labels.Left
                                : name == QLatin1String("LABELRIGHT") ? &s.Labels.Right
                                                                      : nullptr;
                  if (label != nullptr) {
                      *label = info.ReadVar(QStringLiteral("value")).ToBool();
                  }
              }));
    // Shared by both drawing methods; the names have to stay those that YearAreaOf reads.
    const std::vector<TParamDecl> area = {{"x", "Integer"}, {"y", "Integer"}, {"dx", "Integer"}, {"dy", "Integer"}};
    AddMethod(cls, "DrawYearTable", "", area,
              Getter<S>([](TProgramInfo& info, S& s) {
                  TScriptContext& context = ContextOf(info);
                  DrawYearTable(DrawingOf(info), s, YearAreaOf(info), s.Labels, context.Formats);
              }));
    AddMethod(cls, "DrawYearDiagram", "", area,
              Getter<S>([](TProgramInfo& info, S& s) {
                  TScriptContext& context = ContextOf(info);
                  const TScriptCurveSettings& curves = context.Curves;
                  const auto range = DrawYearDiagram(DrawingOf(info), s, YearAreaOf(info),
                                                     {curves.VerticalGrid, curves.HorizontalGrid, curves.GraphWidth});
                  // The drawing reports a value range only in some cases. Then the script can read
                  // its bounds from these two variables; otherwise they keep what an earlier
                  // drawing left there.
                  if (range) {
                      context.SetVariable(QStringLiteral("_YMinAuto"), double(range->Min));
                      context.SetVariable(QStringLiteral("_YMaxAuto"), double(range->Max));
                  }
              }));
}

void DeclareSpline(TvsUnit& unit)
{
    using S = TSpline;
    TvsClass& cls = AddClass(unit, "TSpline", "");
    AddMethod(
        cls, "Create", "", {},
        [](TProgramInfo&, void*& externalObject) { Hold(externalObject, std::make_unique<S>()); },
        TMethodKind::mkConstructor);
    AddDestroy(cls);
    AddMethod(cls, "AddControlPoint", "", {{"x", "Float"}, {"y", "Float"}}, Getter<S>([](TProgramInfo& info, S& s) {
                  s.AddControlPoint(info.ReadVar(QStringLiteral("x")).ToFloat(), info.ReadVar(QStringLiteral("y")).ToFloat());
              }));
    AddMethod(cls, "GetValue", "Float", {{"x", "Float"}}, Getter<S>([](TProgramInfo& info, S& s) {
                  info.WriteVar(QStringLiteral("Result"), s.GetValue(info.ReadVar(QStringLiteral("x")).ToFloat()));
              }));
    AddMethod(cls, "Count", "Integer", {}, Getter<S>([](TProgramInfo& info, S& s) {
                  info.WriteVar(QStringLiteral("Result"), s.Count());
              }));
    AddMethod(cls, "GetControlPoint", "", {{"index", "Integer"}, {"x", "Float", true}, {"y", "Float", true}},
              Getter<S>([](TProgramInfo& info, S& s) {
                  // The spline fills floats by reference, while script values are doubles, hence
                  // the locals and the conversion. Starting at 0 gives the script a defined answer
                  // even if the call sets nothing.
                  float x = 0;
                  float y = 0;
                  s.GetControlPoint(IntArg(info, "index"), x, y);
                  info.WriteVar(QStringLiteral("x"), double(x));
                  info.WriteVar(QStringLiteral("y"), double(y));
              }));
    AddMethod(cls, "DeleteControlPoint", "", {{"index", "Integer"}}, Getter<S>([](TProgramInfo& info, S& s) {
                  s.DeleteControlPoint(IntArg(info, "index"));
              }));
}

// The type of a field definition by the script's name; text for any other name.
TFieldType FieldTypeByName(const QString& name)
{
    static const std::pair<const char*, TFieldType> types[] = {{"FLOAT", TFieldType::Float},
                                                               {"INTEGER", TFieldType::Integer},
                                                               {"BOOLEAN", TFieldType::Boolean},
                                                               {"DATETIME", TFieldType::DateTime}};
    // Blanks and case do not matter: " float " gives Float. A name outside the table, such as
    // "MEMO", gives String without an error.
    const QString upper = name.trimmed().toUpper();
    for (const auto& [key, type] : types) {
        if (upper == QLatin1String(key)) {
            return type;
        }
    }
    return TFieldType::String;
}

// The options a text names, each word anywhere in it in any case.
int OptionsByWords(const QString& text, std::initializer_list<std::pair<const char*, int>> words)
{
    // Separators do not matter, because each word is searched for in the whole text:
    // "Primary;Unique" gives ixPrimary | ixUnique. The words of the table must be in capitals, and
    // a text without any of them gives 0.
    const QString upper = text.toUpper();
    int options = 0;
    for (const auto& [word, option] : words) {
        if (upper.contains(QLatin1String(word))) {
            options |= option;
        }
    }
    return options;
}

void DeclareTable(TvsUnit& unit)
{
    using S = TScriptTable;
    TvsClass& cls = AddClass(unit, "TTable", "");
    AddMethod(
        cls, "Create", "", {}, [](TProgramInfo&, void*& externalObject) { Hold(externalObject, std::make_unique<S>()); },
        TMethodKind::mkConstructor);
    AddDestroy(cls);
    AddMethod(cls, "Open", "Boolean", {{"filename", "String"}}, [](TProgramInfo& info, void*& externalObject) {
        // Uses neither Getter nor Action, because a missing object has to answer False here
        // instead of raising an error or leaving Result unset.
        S* table = HeldObject<S>(externalObject);
        info.WriteVar(QStringLiteral("Result"), table != nullptr && table->Open(ArgText(info, "filename")));
    });
    AddMethod(cls, "Close", "", {}, Action<S>([](TProgramInfo&, S& table) { table.Close(); }));
    // Without a table object the steps to a neighbour are errors; the other moves do nothing.
    struct TMove {
        const char* Name;
        void (IScriptTableCursor::*Move)();
        // Chooses the wrapper: true takes Getter and its error, false takes Action and its
        // silence.
        bool ToNeighbour;
    };
    for (const TMove& move : {TMove{"First", &IScriptTableCursor::First, false}, {"Last", &IScriptTableCursor::Last, false},
                              {"Next", &IScriptTableCursor::Next, true}, {"Prior", &IScriptTableCursor::Prior, true},
                              {"Edit", &IScriptTableCursor::Edit, false}, {"Append", &IScriptTableCursor::Append, false},
                              {"Post", &IScriptTableCursor::Post, false}}) {
        // The member pointer is copied into the lambda, since the loop variable is gone when the
        // script calls the method. The cursor is asked for anew on each call, so the move works on
        // the one the table has at that moment.
        const auto body = [step = move.Move](TProgramInfo&, S& table) { (table.Cursor().*step)(); };
        AddMethod(cls, move.Name, "", {}, move.ToNeighbour ? Getter<S>(body) : Action<S>(body));
    }
    AddMethod(cls, "EOF", "Boolean", {}, Getter<S>([](TProgramInfo& info, S& table) {
                  info.WriteVar(QStringLiteral("Result"), table.Cursor().Eof());
              }));
    AddMethod(cls, "BOF", "Boolean", {}, Getter<S>([](TProgramInfo& info, S& table) {
                  info.WriteVar(QStringLiteral("Result"), table.Cursor().Bof());
              }));
    AddMethod(cls, "GetFieldValueByName", "Variant", {{"fieldname", "String"}}, Getter<S>([](TProgramInfo& info, S& table) {
                  // Result is left unwritten both for an unassigned value and for a failed read,
                  // so a script cannot tell the two apart.
                  try {
                      if (const TVariant value = table.Cursor().Value(ArgText(info, "fieldname")); !value.IsUnassigned()) {
                          info.WriteVar(QStringLiteral("Result"), value);
                      }
                  } catch (const std::exception&) {
                      // a value that cannot be read is no value
                  }
              }));
    AddMethod(cls, "SetFieldValueByName", "", {{"FieldName", "String"}, {"FieldValue", "Variant"}},
              Action<S>([](TProgramInfo& info, S& table) {
                  table.Cursor().SetValue(ArgText(info, "FieldName"), info.ReadVar(QStringLiteral("FieldValue")));
              }));
    // Field definitions gather in the table object across calls, so a script that creates a second
    // table with the same object has to clear them first. The same holds for the index
    // definitions.
    AddMethod(cls, "ClearFieldDefs", "", {}, Action<S>([](TProgramInfo&, S& table) { table.FieldDefs.clear(); }));
    AddMethod(cls, "AddFieldDef", "",
              {{"FieldName", "String"}, {"FieldType", "String"}, {"Size", "Integer"}, {"Required", "Boolean"}},
              Action<S>([](TProgramInfo& info, S& table) {
                  table.FieldDefs.push_back({ArgText(info, "FieldName"), FieldTypeByName(ArgText(info, "FieldType")),
                                             IntArg(info, "Size"), info.ReadVar(QStringLiteral("Required")).ToBool()});
              }));
    AddMethod(cls, "ClearIndexDefs", "", {}, Action<S>([](TProgramInfo&, S& table) { table.IndexDefs.clear(); }));
    AddMethod(cls, "AddIndexDef", "", {{"IndexName", "String"}, {"Fields", "String"}, {"Options", "String"}},
              Action<S>([](TProgramInfo& info, S& table) {
                  // The engine's own index kinds beyond these (expressions, unmaintained) have no
                  // meaning for the stand-in's tables.
                  const int options = OptionsByWords(ArgText(info, "Options"), {{"PRIMARY", ixPrimary},
                                                                                {"UNIQUE", ixUnique},
                                                                                {"DESCENDING", ixDescending},
                                                                                {"CASEINSENSITIVE", ixCaseInsensitive}});
                  // A primary index gets no name, whatever IndexName says.
                  const QString name = options & ixPrimary ? QString() : ArgText(info, "IndexName");
                  // "A;B" gives the two fields A and B; empty parts, as from a closing semicolon,
                  // are dropped.
                  table.IndexDefs.push_back({name, ArgText(info, "Fields").split(u';', Qt::SkipEmptyParts), options});
              }));
    AddMethod(cls, "CreateTable", "", {{"FileName", "String"}, {"TableType", "String"}, {"TableLevel", "Integer"}},
              Action<S>([](TProgramInfo& info, S& table) {
                  // Only the file name and type are passed; the definitions have to be in the
                  // table object before this call.
                  table.CreateTable(ArgText(info, "FileName"), ArgText(info, "TableType"));
              }));
    AddMethod(cls, "Locate", "Boolean", {{"KeyField", "String"}, {"KeyValue", "Variant"}, {"Options", "String"}},
              Getter<S>([](TProgramInfo& info, S& table) {
                  const int options = OptionsByWords(ArgText(info, "Options"),
                                                     {{"CASEINSENSITIVE", loCaseInsensitive}, {"PARTIALKEY", loPartialKey}});
                  // Several key fields come separated by semicolons, while KeyValue is handed on
                  // as the one variant the script gave.
                  const bool found = table.Cursor().Locate(ArgText(info, "KeyField").split(u';', Qt::SkipEmptyParts),
                                                           info.ReadVar(QStringLiteral("KeyValue")), options);
                  info.WriteVar(QStringLiteral("Result"), found);
              }));
}

void DeclareTidalStatistic(TvsUnit& unit)
{
    using S = TTidalStatistic;
    TvsClass& cls = AddClass(unit, "TTidalStatistic", "");
    AddMethod(
        cls, "Create", "",
        {{"Station", "String"}, {"LowTideSensor", "String"}, {"HighTideSensor", "String"}, {"Year", "Integer"}},
        [](TProgramInfo& info, void*& externalObject) {
            const TScriptContext& context = ContextOf(info);
            const QString station = ArgText(info, "Station");
            // Two series are needed at the same time, so the context's single current sensor
            // cannot serve here, and the script's own selection stays as it was.
            const std::unique_ptr<TBinSensorData> lowWater =
                OpenOwnSeries(context, station, ArgText(info, "LowTideSensor"));
            const std::unique_ptr<TBinSensorData> highWater =
                OpenOwnSeries(context, station, ArgText(info, "HighTideSensor"));
            // A sensor that does not exist is a series without values: the statistic answers
            // what it answers for a year without data.
            TNoValues none;
            // Both series and none are locals that end with this function, so the statistic must
            // be done with them when its constructor returns. The casts give both branches the
            // common base type, which the two sibling classes lack by themselves.
            Hold(externalObject, std::make_unique<S>(lowWater ? *lowWater : static_cast<TSensorData&>(none),
                                                     highWater ? *highWater : static_cast<TSensorData&>(none),
                                                     IntArg(info, "Year")));
        },
        TMethodKind::mkConstructor);
    AddDestroy(cls);
    // The leading text parameters shared by the value methods; GetDurationValue leaves out the
    // first because it asks for no value type.
    const TParamDecl keys[] = {{"ValueType", "String"}, {"SourceType", "String"}, {"RepresentedRange", "String"}};
    AddMethod(cls, "GetValue", "Float", {keys[0], keys[1], keys[2], {"CalcRange", "String"}, Time},
              Getter<S>([](TProgramInfo& info, S& s) {
                  double time = 0;
                  // The texts go to the statistic as the script wrote them; nothing here checks
                  // whether it knows the words.
                  const float value = s.GetValue(ArgText(info, "ValueType"), ArgText(info, "SourceType"),
                                                 ArgText(info, "RepresentedRange"), ArgText(info, "CalcRange"), time);
                  info.WriteVar(QStringLiteral("Result"), double(value));
                  WriteTime(info, "dt", time);
              }));
    AddMethod(cls, "GetExtremeValue", "Float", {keys[0], keys[1], keys[2], {"Index", "Integer"}, Time},
              Getter<S>([](TProgramInfo& info, S& s) {
                  double time = 0;
                  const float value = s.GetExtremeValue(ArgText(info, "ValueType"), ArgText(info, "SourceType"),
                                                        ArgText(info, "RepresentedRange"), IntArg(info, "Index"), time);
                  info.WriteVar(QStringLiteral("Result"), double(value));
                  WriteTime(info, "dt", time);
              }));
    AddMethod(cls, "GetDurationValue", "Float", {keys[1], keys[2], {"Index", "Integer"}},
              Getter<S>([](TProgramInfo& info, S& s) {
                  info.WriteVar(QStringLiteral("Result"),
                                double(s.GetDurationValue(ArgText(info, "SourceType"), ArgText(info, "RepresentedRange"),
                                                          IntArg(info, "Index"))));
              }));
}

} // namespace

int ScriptStatisticFlag(std::uint16_t status)
{
    // 0x4000 gives 1, 0x8000 gives 2 and both together, 0xC000, give 3; other bits of the status
    // are ignored, so a status without these two reads as 0.
    return ((status & NoDataBit) != 0 ? 1 : 0) + ((status & IncompleteBit) != 0 ? 2 : 0);
}

void AddSystemScriptClasses()
{
    static std::once_flag once;
    // Makes repeated calls harmless, also from several threads: the extension is added once, so
    // the classes are not declared twice in one unit.
    std::call_once(once, [] {
        // Only hands over the function; the classes are declared when the engine calls it with a
        // unit.
        AddClassesExtension([](TvsUnit& unit) {
            DeclareLongTermStatistic(unit);
            DeclareYearStatistic(unit);
            DeclareTidalStatistic(unit);
            DeclareSpline(unit);
            DeclareTable(unit);
        });
    });
}
