// Scripts running at once in several threads, each with its own context: their sensors and
// variables never mix.

#include "script/env/ScriptRuns.h"
#include "tests/script_env_functions/FunctionScripts.h"

#include <atomic>
#include <thread>

TEST_F(FunctionScriptTest, ScriptsOfSeveralThreadsKeepTheirOwnContexts)
{
    std::atomic<int> wrong{0};
    auto runs = [&](int hour) {
        for (int i = 0; i < 10; ++i) {
            auto own = std::make_shared<TScriptContext>(1, workspace.WorkspaceFolder(), nullptr, QString());
            QStringList messages;
            TScriptRunResult result;
            TScriptRunOptions options;
            options.Context = own;
            RunScriptText(
                {1, workspace.WorkspaceFolder(), nullptr},
                QStringLiteral("SetGlobalVar('h', %1); SetSensor('1', '1', EncodeDate(2024, 1, 10) + "
                               "EncodeTime(%1, 0, 0, 0)); Print(Value); Print(GetGlobalVar('h'))")
                    .arg(hour),
                messages, result, options);
            if (result.Text != QString::number(hour) + QString::number(hour) || !messages.isEmpty())
                ++wrong;
        }
    };
    std::thread first(runs, 3);
    std::thread second(runs, 7);
    runs(11);
    first.join();
    second.join();
    EXPECT_EQ(wrong, 0);
}
