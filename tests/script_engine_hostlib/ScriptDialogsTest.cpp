// The dialog functions through a fake service: answers come back to the script, a call from a
// worker thread is answered in the user-interface thread, and without anybody to answer the
// functions give their default answers and log a line.

#include "core/base/MessageService.h"
#include "script/engine/hostlib/ScriptDialogs.h"
#include "tests/script_engine_hostlib/HostLibTestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Answers every box with the answer set and records what it was asked, and in which thread.
class TFakeDialogs : public IScriptDialogService {
public:
    bool ShowDialog(TScriptDialogKind kind, const QString& text) override
    {
        Asked << QStringLiteral("%1:%2").arg(static_cast<int>(kind)).arg(text);
        InUserInterfaceThread = QThread::currentThread() == qApp->thread();
        return Answer;
    }
    QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) override
    {
        Asked << caption + '/' + prompt + '/' + defaultText;
        InUserInterfaceThread = QThread::currentThread() == qApp->thread();
        return Answer ? Typed : defaultText;
    }
    bool Answer = true;
    QString Typed;
    QStringList Asked;
    bool InUserInterfaceThread = false;
};

class ScriptDialogsTest : public ::testing::Test {
protected:
    TFakeDialogs dialogs;
    QStringList logged;
    TProgramLogSink previousLog;
    void SetUp() override
    {
        ScriptDialogService::Register(&dialogs);
        previousLog = SetProgramLogSink([this](const QString& line) { logged << line; });
    }
    void TearDown() override
    {
        ScriptDialogService::Register(nullptr);
        SetProgramLogSink(previousLog);
    }
};

const char* const AllDialogs =
    "ShowMessage(''); ErrorDlg('e'); InformationDlg('i'); Print(QuestionDlg('q'));"
    "Print(OkCancelDlg('o')); Print(InputBox('Title', 'Name?', 'anna'))";

} // namespace

TEST_F(ScriptDialogsTest, AnswersOfTheBoxesReachTheScript)
{
    dialogs.Typed = "bert";
    EXPECT_EQ(RunScript(AllDialogs).Output, "TrueTruebert");
    EXPECT_EQ(dialogs.Asked, QStringList({"0:", "1:e", "2:i", "3:q", "4:o", "Title/Name?/anna"}));
    dialogs.Answer = false; // No, Cancel, and a cancelled input keeps the default
    EXPECT_EQ(RunScript(AllDialogs).Output, "FalseFalseanna");
    EXPECT_TRUE(logged.isEmpty());
}

TEST_F(ScriptDialogsTest, AWorkerThreadsDialogIsShownInTheUserInterfaceThread)
{
    dialogs.Typed = "bert";
    std::atomic<bool> done{false};
    TScriptOutcome outcome;
    std::thread worker([&] {
        outcome = RunScript("Print(QuestionDlg('q')); Print(InputBox('T', 'P', 'd'))");
        done = true;
    });
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    worker.join();
    EXPECT_EQ(outcome.Output, "Truebert");
    EXPECT_TRUE(dialogs.InUserInterfaceThread);
}

TEST_F(ScriptDialogsTest, WithoutAnybodyToAnswerTheDefaultsComeBackAndALineIsLogged)
{
    // An unattended run (a web request, a job) asks nobody, even with the service there.
    EXPECT_EQ(RunScript(AllDialogs, {}, true).Output, "FalseFalseanna");
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    ASSERT_EQ(logged.size(), 6);
    EXPECT_EQ(logged[3], "Script dialog QuestionDlg without a user: \"q\", answered No");
    EXPECT_EQ(logged[5], "Script dialog InputBox without a user: \"Name?\", answered \"anna\"");
    logged.clear();
    ScriptDialogService::Register(nullptr);
    EXPECT_EQ(RunScript(AllDialogs).Output, "FalseFalseanna");
    EXPECT_EQ(logged.size(), 6);
}
