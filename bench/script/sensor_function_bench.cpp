// The sensor functions of scripts against Lua 5.4 and plain C++ on one sensor with a year of
// one-minute values: a walk with SetSensor, Value, Next and EOF that sums the values, the same
// walk in Lua calling the same cursor through C functions, and in C++ straight on the cursor as
// the floor; then Mean over the year against the C++ sum. Prints values per second and the
// ratios (the aim: the script walk at least half of Lua's speed, Mean within 2 times the C++ sum).
// Run by hand: sensor_function_bench [--quick] (--quick: 30 days).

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
#include <cmath>
#include <cstdio>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

int Days = 365;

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

double LuaWalk(TBinSensorData& cursor, double& sum)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const std::pair<const char*, lua_CFunction> functions[] = {
        {"value", LuaValue}, {"next", LuaNext}, {"eof", LuaEof}};
    for (const auto& [name, function] : functions) {
        lua_pushlightuserdata(lua, &cursor);
        lua_pushcclosure(lua, function, 1);
        lua_setglobal(lua, name);
    }
    cursor.First();
    QElapsedTimer timer;
    timer.start();
    luaL_dostring(lua, "local s = 0.0 while not eof() do s = s + value() next() end return s");
    const double seconds = bench::Seconds(timer);
    sum = lua_tonumber(lua, -1);
    lua_close(lua);
    return seconds;
}

double CppWalk(TBinSensorData& cursor, double& sum)
{
    cursor.First();
    QElapsedTimer timer;
    timer.start();
    sum = 0;
    while (!cursor.AtEnd) {
        sum += cursor.CurValue;
        cursor.MoveBy(1);
    }
    return bench::Seconds(timer);
}

double ScriptRun(const QString& workspace, const QString& script, QString& output)
{
    QStringList messages;
    TScriptRunResult result;
    QElapsedTimer timer;
    timer.start();
    RunScriptText({0, workspace, nullptr}, script, messages, result);
    const double seconds = bench::Seconds(timer);
    output = result.Text + messages.join(QLatin1Char(' '));
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (bench::TakeQuickFlag(argc, argv))
        Days = 30;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf(
            "usage: sensor_function_bench [--quick]\n"
            "Walks a year of one-minute values as a script, in Lua 5.4 and in C++ and prints values\n"
            "per second with the ratios, then Mean over the year against the C++ sum. --quick: 30 days.\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    AddSystemScriptFunctions();
    QTemporaryDir dir;
    const QString workspace = dir.path() + QLatin1Char('/');
    const double start = EncodeDate(2023, 1, 1);
    std::vector<TValueRow> rows;
    const QString station = bench::StoreOneMinuteSensor(workspace, start, Days, rows);
    TSsParameter p;
    InitSensorParams(QStringLiteral("0001"), p);
    const double count = double(rows.size());

    TBinSensorData cursor(station, QStringLiteral("0001"), DisplayChainOf(p), 0);
    double cppSum = 0;
    double luaSum = 0;
    const double cpp = CppWalk(cursor, cppSum);
    const double lua = LuaWalk(cursor, luaSum);
    QString walkOutput;
    const double script =
        ScriptRun(workspace,
                  QStringLiteral("var s: Float; SetSensor('1', '1', %1); while not EOF do begin "
                                 "s := s + Value; Next; end; Print(FormatFloat('0', s))")
                      .arg(start, 0, 'f', 6),
                  walkOutput);
    std::printf("walk of %.0f values (sums: script %s, Lua %.0f, C++ %.0f)\n", count, qPrintable(walkOutput),
                luaSum, cppSum);
    std::printf("  script %12.0f values/s\n  Lua    %12.0f values/s\n  C++    %12.0f values/s\n",
                count / script, count / lua, count / cpp);
    std::printf("  C++ speed / script speed: %.1f\n", script / cpp);

    QString meanOutput;
    const double mean = ScriptRun(workspace,
                                  QStringLiteral("Print(FormatFloat('0.000', Mean(%1, %2, '1', '1')))")
                                      .arg(start, 0, 'f', 6)
                                      .arg(start + Days + 1, 0, 'f', 6),
                                  meanOutput);
    std::printf("Mean over the days %s: %.3f s, C++ sum %.3f s\n", qPrintable(meanOutput), mean, cpp);
    // The walks must have read the same values: the script prints its sum rounded to a whole number.
    bool scriptSumRead = false;
    const double scriptSum = walkOutput.toDouble(&scriptSumRead);
    if (!scriptSumRead || std::fabs(scriptSum - cppSum) > 1 || luaSum != cppSum)
        return bench::MeasurementFailed("the walks' sums differ");
    bool meanRead = false;
    meanOutput.toDouble(&meanRead);
    if (!meanRead)
        return bench::MeasurementFailed("the script's Mean failed");
    bench::PrintRatio("script walk speed / Lua", lua / script, "aim >= 0.5");
    bench::PrintRatio("Mean / C++ sum", mean / cpp, "aim <= 2");
    return 0;
}
