// The sensor functions of scripts against Lua 5.4 and plain C++ on one sensor with a year of
// one-minute values: a walk with SetSensor, Value, Next and EOF that sums the values, the same
// walk in Lua calling the same cursor through C functions, and in C++ straight on the cursor as
// the floor; then Mean over the year against the C++ sum. Prints values per second and the
// ratios (the aim: the script walk at least half of Lua's speed, Mean within 2 times the C++ sum).
//
// Every side does the same work from nothing to its figure: it reads the sensor's record, opens
// the store through it and reads every value of the year; the script side compiles its script
// too, the Lua side makes its state. Each is timed warm (after one untimed round) in processor
// time, as the best of several rounds, the two sides of a comparison taken in turn, so a file
// cache, a first allocation, the other work of a shared machine or what ran just before counts
// against no one (whatever follows the long script walk runs slower for a while).
// Run by hand: sensor_function_bench [--quick] (--quick: 30 days, fewer rounds).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "script/env/ScriptRuns.h"
#include "script/env/functions/SystemScriptFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

int Days = 365;
int Rounds = 7;

// The sensor as a script opens it: its record read from the station, the store opened through it.
std::unique_ptr<TBinSensorData> OpenSensor(const QString& workspace)
{
    QString folder = BuildStationDir(workspace, QStringLiteral("1"));
    QString station = QStringLiteral("1");
    QString sensor = QStringLiteral("0001");
    TSsParameter p;
    if (!ReadSensorParams(nullptr, folder, sensor, 0, p))
        throw std::runtime_error("the sensor record cannot be read");
    return TBinSensorData::CreateFromParams(folder, station, sensor, p, 0);
}

TBinSensorData* LuaCursor(lua_State* lua)
{
    return static_cast<TBinSensorData*>(lua_touserdata(lua, lua_upvalueindex(1)));
}

int LuaValue(lua_State* lua)
{
    lua_pushnumber(lua, LuaCursor(lua)->CurValue);
    return 1;
}

int LuaNext(lua_State* lua)
{
    LuaCursor(lua)->MoveBy(1);
    return 0;
}

int LuaEof(lua_State* lua)
{
    lua_pushboolean(lua, LuaCursor(lua)->AtEnd);
    return 1;
}

double LuaWalk(const QString& workspace)
{
    const std::unique_ptr<TBinSensorData> cursor = OpenSensor(workspace);
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"value", LuaValue}, {"next", LuaNext}, {"eof", LuaEof}};
    for (const auto& [name, function] : functions) {
        lua_pushlightuserdata(lua, cursor.get());
        lua_pushcclosure(lua, function, 1);
        lua_setglobal(lua, name);
    }
    cursor->First();
    luaL_dostring(lua, "local s = 0.0 while not eof() do s = s + value() next() end return s");
    const double sum = lua_tonumber(lua, -1);
    lua_close(lua);
    return sum;
}

double CppSum(const QString& workspace)
{
    const std::unique_ptr<TBinSensorData> cursor = OpenSensor(workspace);
    double sum = 0;
    for (cursor->First(); !cursor->AtEnd; cursor->MoveBy(1))
        sum += cursor->CurValue;
    return sum;
}

// The script's printed result followed by any messages.
QString ScriptRun(const QString& workspace, const QString& script)
{
    QStringList messages;
    TScriptRunResult result;
    RunScriptText({0, workspace, nullptr}, script, messages, result);
    return result.Text + messages.join(QLatin1Char(' '));
}

// One side of the comparison: what it does, its result from the untimed round and its best time.
struct TSide {
    explicit TSide(std::function<QString()> run) : Run(std::move(run)) {}
    std::function<QString()> Run;
    QString Result;
    double Seconds = 1e9;
};

// The processor time of the process: what a side costs, without the time other work of a shared
// machine takes the processor away (which hits the longer runs more often).
double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One untimed round that warms the sides and keeps their results, then the timed rounds in turn.
void MeasureInTurn(std::vector<TSide*> sides)
{
    for (TSide* side : sides)
        side->Result = side->Run();
    for (int round = 0; round < Rounds; ++round) {
        for (TSide* side : sides) {
            const double before = ProcessSeconds();
            side->Run();
            side->Seconds = std::min(side->Seconds, ProcessSeconds() - before);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv)) {
        Days = 30;
        Rounds = 3;
    }
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: sensor_function_bench [--quick]\n"
                    "Walks a year of one-minute values as a script, in Lua 5.4 and in C++ and prints values\n"
                    "per second with the ratios, then Mean over the year against the C++ sum; each the best\n"
                    "of 7 warm rounds in processor time. --quick: 30 days, 3 rounds.\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    AddSystemScriptFunctions();
    QTemporaryDir dir;
    const QString workspace = dir.path() + QLatin1Char('/');
    const double start = EncodeDate(2023, 1, 1);
    std::vector<TValueRow> rows;
    bench::StoreOneMinuteSensor(workspace, start, Days, rows);
    const double count = double(rows.size());
    const QString from = QString::number(start, 'f', 6);

    TSide cpp{[&] { return QString::number(CppSum(workspace), 'f', 3); }};
    TSide lua{[&] { return QString::number(LuaWalk(workspace), 'f', 3); }};
    TSide walk{[&] {
        return ScriptRun(workspace,
                         QStringLiteral("var s: Float; SetSensor('1', '1', %1); while not EOF do begin "
                                        "s := s + Value; Next; end; Print(FormatFloat('0.000', s))")
                             .arg(from));
    }};
    TSide mean{[&] {
        return ScriptRun(workspace, QStringLiteral("Print(FormatFloat('0.000000', Mean(%1, %2, '1', '1')))")
                                        .arg(from, QString::number(start + Days + 1, 'f', 6)));
    }};
    try {
        MeasureInTurn({&lua, &walk});
        MeasureInTurn({&cpp, &mean});
    } catch (const std::exception& error) {
        return bench::MeasurementFailed(error.what());
    }

    std::printf("walk of %.0f values (sums: script %s, Lua %s, C++ %s)\n", count, qPrintable(walk.Result),
                qPrintable(lua.Result), qPrintable(cpp.Result));
    std::printf("  script %12.0f values/s\n  Lua    %12.0f values/s\n  C++    %12.0f values/s\n",
                count / walk.Seconds, count / lua.Seconds, count / cpp.Seconds);
    std::printf("  C++ speed / script speed: %.1f\n", walk.Seconds / cpp.Seconds);
    std::printf("Mean over the days %s: %.4f s, C++ sum %.4f s (processor time, best of %d)\n",
                qPrintable(mean.Result), mean.Seconds, cpp.Seconds, Rounds);
    // Every side must have read the same values: the sums agree to the printed digits, the mean is
    // the C++ sum over the count.
    const double cppSum = cpp.Result.toDouble();
    bool read = false;
    const double scriptSum = walk.Result.toDouble(&read);
    if (!read || std::fabs(scriptSum - cppSum) > 0.01 || lua.Result != cpp.Result)
        return bench::MeasurementFailed("the walks' sums differ");
    const double scriptMean = mean.Result.toDouble(&read);
    if (!read || std::fabs(scriptMean - cppSum / count) > 1e-5)
        return bench::MeasurementFailed("the script's Mean differs from the C++ sum over the count");
    bench::PrintRatio("script walk speed / Lua", lua.Seconds / walk.Seconds, "aim >= 0.5");
    bench::PrintRatio("Mean / C++ sum", mean.Seconds / cpp.Seconds, "aim <= 2");
    return 0;
}
