// What threads other than the user-interface thread read of the program options while the options
// dialog saves them, again and again: a page's exports and imports and a worker's dates each read
// one whole state of the options, the one before a save or the one after it. Run under
// ThreadSanitizer as well (scripts/tsan.sh).

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptionsLock.h"
#include "script/env/ScriptRuns.h"
#include "tests/script_env_functions/FunctionScripts.h"

#include <QCoreApplication>
#include <QSet>
#include <atomic>
#include <thread>

namespace {

// Two states of the options the threads read; the texts of the second are long, so a text read
// while it is replaced would not pass for either.
void SetState(TProgramOptions& options, bool second)
{
    options.With_Header = true;
    options.With_Date = true;
    options.With_Time = true;
    options.User_Header = second ? QString(300, QLatin1Char('h')) : QStringLiteral("Header");
    options.Date_String = second ? QStringLiteral("yyyy-mm-dd") : QStringLiteral("dd.mm.yyyy");
    options.Time_String = second ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss");
    options.ZRXPNilValue = second ? QString(300, QLatin1Char('9')) : QStringLiteral("-777.0");
    options.DateOrder = second ? 1 : 2;
    options.DateSeparator = second ? 2 : 3;
    options.Overwrite_Days = second;
}

void SaveState(bool second)
{
    ChangeProgramOptions([second](TProgramOptions& options) { SetState(options, second); });
}

// The script's output and its messages after "|", run with a context of its own, as a page runs.
QString RunPage(const TWorkspaceFixture& workspace, const QString& script)
{
    auto own = std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(), nullptr,
                                                workspace.WorkspaceFolder());
    own->Unattended = true;
    QStringList messages;
    TScriptRunResult result;
    TScriptRunOptions options;
    options.Context = own;
    RunScriptText({TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(), nullptr}, script, messages, result,
                  options);
    return messages.isEmpty() ? result.Text : result.Text + QLatin1Char('|') + messages.join(QLatin1Char('|'));
}

// A page's road: a free-text and a ZRXP export of the sensor, then an import into it, each a run
// of its own; what each gave, the files' contents and the import's result.
QStringList PageRoad(const TWorkspaceFixture& workspace)
{
    const QString text = workspace.WorkspaceFolder() + QStringLiteral("page.txt");
    const QString zrxp = workspace.WorkspaceFolder() + QStringLiteral("page.zrx");
    const QString period = QStringLiteral("', EncodeDate(2024, 1, 10) + EncodeTime(2, 0, 0, 0), "
                                          "EncodeDate(2024, 1, 10) + EncodeTime(4, 0, 0, 0), '1', '1'");
    QStringList outcome;
    outcome << RunPage(workspace, "ExportData('" + text + period + ")") << QString::fromLatin1(ReadAll(text));
    outcome << RunPage(workspace, "ExportData('" + zrxp + period + ", 'zrxp')") << QString::fromLatin1(ReadAll(zrxp));
    outcome << RunPage(workspace, QStringLiteral("Print(ImportValues('11.01.2024;01:00:00;7', '1', '1'))"));
    return outcome;
}

// A worker's road: the user's date format.
QString WorkerRoad()
{
    return FormatDateUser(EncodeDate(2024, 1, 10));
}

} // namespace

TEST_F(FunctionScriptTest, OtherThreadsReadOneWholeStateOfTheOptionsWhileTheyAreSaved)
{
    const TProgramOptions saved = ProgramOptions;
    QList<QStringList> pageStates;
    QSet<QString> workerStates;
    // The first import of the value differs from those after it: each state's road is walked once
    // before its outcome is taken.
    for (const bool second : {false, true, false, true}) {
        SaveState(second);
        pageStates << PageRoad(workspace);
        workerStates << WorkerRoad();
    }
    pageStates = pageStates.mid(2);
    ASSERT_NE(pageStates[0], pageStates[1]);
    ASSERT_EQ(workerStates.size(), 2);
    ASSERT_TRUE(pageStates[0][0].isEmpty()) << pageStates[0][0].toStdString();
    ASSERT_TRUE(pageStates[1][1].startsWith(QString(300, QLatin1Char('h')))) << pageStates[1][1].toStdString();

    constexpr int Rounds = 6;
    std::atomic<int> running{2};
    std::atomic<int> wrongPages{0}, wrongDates{0};
    QStringList firstWrongPage;
    std::thread page([&] {
        for (int i = 0; i < Rounds; ++i) {
            const QStringList outcome = PageRoad(workspace);
            for (qsizetype k = 0; k < outcome.size(); ++k)
                if (outcome[k] != pageStates[0][k] && outcome[k] != pageStates[1][k] && wrongPages++ == 0)
                    firstWrongPage = outcome;
        }
        --running;
    });
    std::thread worker([&] {
        for (int i = 0; i < 5000; ++i)
            if (!workerStates.contains(WorkerRoad()))
                ++wrongDates;
        --running;
    });
    // The page's new values are handed to this thread, which serves them between saves.
    for (int round = 0; running > 0; ++round) {
        SaveState(round % 2 != 0);
        QCoreApplication::processEvents();
    }
    page.join();
    worker.join();
    ChangeProgramOptions([&saved](TProgramOptions& options) { options = saved; });
    EXPECT_EQ(wrongPages, 0) << firstWrongPage.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_EQ(wrongDates, 0);
}
