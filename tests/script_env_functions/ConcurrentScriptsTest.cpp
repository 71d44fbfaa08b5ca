// Scripts running at once in several threads, each with its own context: their sensors and
// variables never mix, and what they read of the program's settings is read whole.

#include "core/base/ProgramOptionsLock.h"
#include "core/stations/WorkspaceLoader.h"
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
            if (result.Text != QStringLiteral("%1,00%1").arg(hour) || !messages.isEmpty())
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

// A script page runs in its connection's thread and reads the import settings and the workspace's
// name while the options dialog saves the options and the workspace is renamed: every read gives
// one whole text, the old or the new.
TEST_F(FunctionScriptTest, PageReadsSettingsWhileTheOptionsAreSaved)
{
    const QString name = WorkspaceName(TWorkspaceFixture::Workspace);
    const QString longSeparator(300, QLatin1Char(','));
    const QString longName = name + QString(300, QLatin1Char('x'));
    std::atomic<bool> pageDone{false};
    QString pageResult;
    QStringList pageMessages;
    std::thread page([&] {
        auto own = std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(),
                                                    nullptr, QString());
        own->Unattended = true;
        TScriptRunResult result;
        TScriptRunOptions options;
        options.Context = own;
        RunScriptText({TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(), nullptr},
                      QStringLiteral("var i, wrong: Integer; var s, n: String; wrong := 0;"
                                     "for i := 1 to 5000 do begin s := GetGlobalVar('_IMPORTSEPARATOR');"
                                     "n := GetGlobalVar('_WORKSPACENAME');"
                                     "if (s <> ';') and (Length(s) <> 300) then wrong := wrong + 1;"
                                     "if (n <> '%1') and (Length(n) <> %2) then wrong := wrong + 1; end;"
                                     "Print(wrong);")
                          .arg(name)
                          .arg(longName.size()),
                      pageMessages, result, options);
        pageResult = result.Text;
        pageDone = true;
    });
    for (int round = 0; !pageDone; ++round) {
        const bool odd = round % 2 != 0;
        ChangeProgramOptions([&](TProgramOptions& options) {
            options.ImportSeparator = odd ? longSeparator : QStringLiteral(";");
        });
        SetWorkspaceName(TWorkspaceFixture::Workspace, odd ? longName : name);
    }
    page.join();
    ChangeProgramOptions([](TProgramOptions& options) { options.ImportSeparator = QStringLiteral(";"); });
    SetWorkspaceName(TWorkspaceFixture::Workspace, name);
    EXPECT_EQ(pageResult, "0");
    EXPECT_TRUE(pageMessages.isEmpty()) << pageMessages.join(' ').toStdString();
}
