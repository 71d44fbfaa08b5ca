#pragma once

// Runs a script through the engine as the script tests check it: its printed output, then the
// display lines of its messages. Header-only, so only suites that link the engine pull it in.

#include "script/engine/runtime/ScriptEngine.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

struct TScriptCase {
    const char* Script;
    const char* Expected; // printed output, then the messages after a "|"
};

// Compiles and runs a script; its output, and the display lines of its messages after "|".
inline std::string RunScript(const QString& text, TCompilerOptions options = 0, std::int64_t maxDataSize = 0)
{
    TScriptEngine engine;
    engine.Config().CompilerOptions = options;
    engine.Config().MaxDataSize = maxDataSize;
    auto run = engine.Compile(text);
    run->Execute();
    QString out = run->Result() != nullptr ? run->Result()->GetText() : QString();
    const QStringList messages = run->Msgs().DisplayLines();
    if (!messages.isEmpty())
        out += QLatin1Char('|') + messages.join(QLatin1Char('|'));
    return out.toStdString();
}

// Every script runs unoptimised and with the compiler's folding and direct nodes; both must agree.
inline void RunScriptTable(const std::vector<TScriptCase>& cases)
{
    for (const TScriptCase& item : cases) {
        EXPECT_EQ(RunScript(QString::fromUtf8(item.Script)), item.Expected) << item.Script;
        EXPECT_EQ(RunScript(QString::fromUtf8(item.Script), coOptimize), item.Expected)
            << "optimised: " << item.Script;
    }
}
