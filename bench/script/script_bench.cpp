// Script run time against Lua 5.4 on the same programs in the same process: recursive fib(27),
// ten million float additions and building a text of one million short pieces. Prints both
// processor times of the running thread (the median of five alternating runs each), steadier than
// the clock on a shared machine, and our time divided by Lua's; the aim is at most 2 on each.
// Run by hand: script_bench [--quick] [NAME] (--quick: one run each).

#include "bench/BenchRun.h"
#include "bench/BenchSeries.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ScriptEngine.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace {

struct TBenchCase {
    const char* Name;
    const char* Script;
    const char* Lua;
    const char* Expected;
};

const TBenchCase Cases[] = {
    {"fib(27)",
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n "
     "else Result := Fib(n - 1) + Fib(n - 2) end; Print(Fib(27))",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
     "return tostring(fib(27))",
     "196418"},
    {"10M float additions", "var i: Integer; var s: Float; for i := 1 to 10000000 do s := s + 1.5; Print(s)",
     "local s = 0.0 for i = 1, 10000000 do s = s + 1.5 end return string.format('%.2f', s)", "15000000.00"},
    // Lua builds long texts through a table, its own idiom; repeated .. would be quadratic.
    {"1M string pieces",
     "var i: Integer; var s: String; for i := 1 to 1000000 do s := s + 'ab'; Print(Length(s))",
     "local t = {} for i = 1, 1000000 do t[#t + 1] = 'ab' end return tostring(#table.concat(t))", "2000000"},
};

// The processor time this thread has used, in ms.
double ThreadProcessorMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double RunOurs(const TBenchCase& item, QString& output)
{
    TScriptEngine engine;
    engine.Config().CompilerOptions = coOptimize;
    auto run = engine.Compile(QString::fromUtf8(item.Script));
    const double start = ThreadProcessorMs();
    run->Execute();
    const double ms = ThreadProcessorMs() - start;
    output = run->Result()->GetText() + run->Msgs().DisplayLines().join(QLatin1Char(' '));
    return ms;
}

double RunLua(const TBenchCase& item, QString& output)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    const double start = ThreadProcessorMs();
    if (luaL_dostring(lua, item.Lua) != LUA_OK) {
        output = QString::fromUtf8(lua_tostring(lua, -1));
    } else {
        output = QString::fromUtf8(lua_tostring(lua, -1));
    }
    const double ms = ThreadProcessorMs() - start;
    lua_close(lua);
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = bench::TakeQuickFlag(argc, argv) ? 1 : 5;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: script_bench [--quick] [NAME]\n"
                    "Runs three programs as scripts of our engine and as Lua 5.4 in the same process\n"
                    "and prints both processor times in ms (median of five runs) and their ratio (target: at "
                    "most 2).\n"
                    "NAME runs only the programs whose name begins with it (fib, 10M, 1M), for a profile.\n"
                    "--quick: one run each.\n");
        return 0;
    }
    // Length is a library function of the environment; the bench brings its own.
    RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo& info) {
                                 info.SetResult(
                                     static_cast<std::int32_t>(info.ReadVar("s").ToString().size()));
                             }),
                             "Length", {"s", "String"}, "Integer");
    std::printf("%-22s %10s %10s\n", "program", "ours ms", "Lua ms");
    int failures = 0;
    std::vector<std::pair<const char*, double>> ratios;
    const char* only = argc > 1 ? argv[1] : "";
    for (const TBenchCase& item : Cases) {
        if (std::strncmp(item.Name, only, std::strlen(only)) != 0) {
            continue;
        }
        QString ours;
        QString theirs;
        std::vector<double> ourRuns;
        std::vector<double> luaRuns;
        for (int run = 0; run < runs; ++run) {
            ourRuns.push_back(RunOurs(item, ours));
            luaRuns.push_back(RunLua(item, theirs));
        }
        const double ourMs = bench::Median(ourRuns);
        const double luaMs = bench::Median(luaRuns);
        if (ours != QLatin1String(item.Expected) || theirs != QLatin1String(item.Expected)) {
            std::printf("%s: wrong output: ours \"%s\", Lua \"%s\"\n", item.Name, qPrintable(ours),
                        qPrintable(theirs));
            ++failures;
        }
        std::printf("%-22s %10.1f %10.1f\n", item.Name, ourMs, luaMs);
        ratios.emplace_back(item.Name, ourMs / luaMs);
    }
    if (failures > 0)
        return bench::MeasurementFailed("a program printed a wrong result");
    for (const auto& [name, ratio] : ratios)
        bench::PrintRatio(qPrintable(QStringLiteral("%1 ours / Lua").arg(QLatin1String(name))), ratio,
                          "aim <= 2");
    return 0;
}
