// Script compile time: a generated script of 5,000 lines (a class, routines with locals, calls,
// branches and loops) compiled the way the editor checks it while the user types, against the
// 100 ms budget users rely on, with the tokenizer's pass over the same text as the lower bound.
// Run by hand: script_compile_bench [--quick] [lines] (--quick: 1,000 lines).

#include "bench/BenchRun.h"
#include "script/engine/base/Msgs.h"
#include "script/engine/compiler/Compiler.h"
#include "script/engine/compiler/Tokenizer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Divisor of the final ratio and also printed in the help text, so a change here shows up in both;
// a median compile of 80 ms gives 0.80.
constexpr double BudgetMs = 100.0;
constexpr int Rounds = 10;

// Builds the script from a fixed head of three lines and as many blocks of five lines as it takes
// to reach the wanted count. Blocks are added whole, so the text can run over: 5000 asks for 1000
// blocks and gives 5003 lines, while 3 or fewer gives the head alone.
QString GeneratedScript(int lines)
{
    QString text =
        QStringLiteral("type TCounter = class Count: Integer; procedure Add(n: Integer); virtual; end;\n"
                       "procedure TCounter.Add(n: Integer); begin Count := Count + n end;\n"
                       "var counter: TCounter; counter := TCounter.Create;\n");
    for (int i = 0; text.count(QLatin1Char('\n')) < lines; ++i) {
        // The block's number goes into every %1, which keeps the function and variable names
        // distinct; each block also calls its own function and the shared counter.
        text += QStringLiteral("function F%1(a: Integer; b: Float): Float;\n"
                               "var t: Integer;\n"
                               "begin t := a * 2 + %1; if t > 3 then Result := b / t else Result := b - t;\n"
                               "  while t > 0 do begin t := t - 1; counter.Add(t) end end;\n"
                               "var v%1: Float = F%1(%1, 1.5); v%1 := v%1 + 1;\n")
                    .arg(i);
    }
    return text;
}

// Times each round separately, so a single slow one hardly moves the result. Rounds must stay at
// least 1 for the index below to be valid.
double MedianMs(const std::function<void()>& work)
{
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With ten rounds this is index 5, the sixth smallest time: the upper of the two middle
    // values, not their mean.
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = bench::TakeQuickFlag(argc, argv);
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: script_compile_bench [--quick] [lines]\n"
                    "Compiles a generated script (5000 lines by default) %d times and prints the median\n"
                    "compile time, the %.0f ms budget for checking a script while typing, their ratio, and\n"
                    "the tokenizer's pass alone. --quick: 1000 lines.\n",
                    Rounds, BudgetMs);
        return 0;
    }
    QCoreApplication app(argc, argv);
    // A given number wins over the quick default. Text that is no number reads as 0 and is raised
    // to 1.
    const int lines = argc > 1 ? std::max(1, std::atoi(argv[1])) : quick ? 1000 : 5000;
    const QString text = GeneratedScript(lines);
    TConfiguration config;
    TvsCompiler compiler;
    // An untimed compile first: any message at all ends the run, so the figures only ever describe
    // a script that compiles without messages.
    const auto check = compiler.Compile(text, config);
    if (check->Msgs().Count() != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(check->Msgs().DisplayLines().join(QLatin1Char('\n'))));
        return bench::MeasurementFailed("the generated script does not compile");
    }
    const double compileMs = MedianMs([&] { compiler.Compile(text, config); });
    // Each round needs a new tokenizer, because the loop runs it to the end of the text.
    const double tokenizeMs = MedianMs([&] {
        TMsgs msgs;
        TTokenizer tokenizer(text, msgs, MainModuleName);
        while (tokenizer.HasMore()) {
            tokenizer.Advance();
        }
    });
    // Counts the lines really generated, which can exceed the number asked for.
    std::printf("script lines:          %lld\n", static_cast<long long>(text.count(QLatin1Char('\n'))));
    std::printf("compile (ours):        %8.2f ms\n", compileMs);
    std::printf("budget while typing:   %8.2f ms\n", BudgetMs);
    std::printf("tokenizer pass alone:  %8.2f ms\n", tokenizeMs);
    // A ratio above 1 is only printed; the exit code stays 0.
    bench::PrintRatio("compile ours / budget", compileMs / BudgetMs, "target <= 1");
    return 0;
}
