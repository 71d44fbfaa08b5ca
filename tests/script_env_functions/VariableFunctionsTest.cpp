// Results, variables with their special names, persistent variables and their file, alarm-list
// messages, nested script files and interpolation.

#include "script/env/functions/VariableFunctions.h"

#include "core/base/MessageFit.h"
#include "core/base/Services.h"
#include "script/env/PersistentVars.h"
#include "tests/script_env_functions/FunctionScripts.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <atomic>
#include <thread>
#include <functional>
#include <memory>

namespace {

// Runs short scripts through the fixture and compares what they print, with errors following a
// "|", before checking what they left behind in the context, in files and in the recording
// services below. Scripts reach those services through a global registration that holds a plain
// pointer to a local object. So each test that registers one registers null again before the
// object ends. The graph test also builds its own contexts, because the window belongs to the
// context a script runs in.
void WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // ASSERT_TRUE leaves only this helper, so after a failed open the calling test is marked
    // failed but still goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is closed by the end of the scope, so the text is on disk before a script reads it.
    file.write(text);
}

// Keeps each call as one line of text, so that a test compares whole calls, with their order and
// number, in a single list.
class TRecordingAlarmList : public IAlarmListService {
public:
    // The unnamed arguments, a double and two integers, are not recorded. The three texts go into
    // one arg call, so a "%5" inside a station could not be taken for the sensor's place. Empty
    // texts still leave their separating blanks.
    void AddAlarmListEntry(int alarmType, int subType, double, int workspace, const QString& station,
                           const QString& sensor, const QString& message, int, int, int store) override
    {
        InOtherThreads += QThread::currentThread() != qApp->thread() ? 1 : 0;
        Entries << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(alarmType)
                       .arg(subType)
                       .arg(workspace)
                       .arg(station, sensor, message)
                       .arg(store);
    }
    // The answer carries the index, so index 3 gives "m3" and the script's output shows which
    // entry was asked for. The two flags are recorded as 1 or 0.
    QString ListedMessage(int index, bool withTimestamp, bool remove) override
    {
        InOtherThreads += QThread::currentThread() != qApp->thread() ? 1 : 0;
        Asked << QStringLiteral("%1 %2 %3").arg(index).arg(withTimestamp).arg(remove);
        return QStringLiteral("m%1").arg(index);
    }
    QStringList Entries;
    QStringList Asked;
    int InOtherThreads = 0;  // calls that did not come in the user-interface thread
};

// One graph window whose rulers the scripts move; its view follows them.
class TOneGraphWindow : public IGraphWindowService {
public:
    bool CloseAllGraphWindows() override { return true; }
    // Differs from the 0 that scripts read when no service is registered.
    int GraphWindowCount() override { return 3; }
    // The window is known by its address alone; another object or null gets no view.
    std::optional<TGraphWindowView> GraphWindowView(const QObject* asked) override
    {
        if (asked != &Window)
            return std::nullopt;
        return View;
    }
    // Derives the value from the new time, so a ruler moved to 45301.8 reads 301.8. A script that
    // reads the value after moving the ruler thereby shows that the view was asked for again and
    // not remembered.
    bool MoveGraphRuler(QObject* asked, bool right, double time) override
    {
        if (asked != &Window)
            return false;
        (right ? View.RightRuler : View.LeftRuler) = {time, time - 45000};
        return true;
    }
    QObject Window;
    // The left and right rulers start at different times and values, so a mix-up of the two sides
    // would show in the output.
    TGraphWindowView View{45301, 45302, -1, 5, {45301.25, 2}, {45301.5, 3.5}, {45301.5, 3.5}};
};

} // namespace

// In a graph window's context its period, axis and rulers are read as the window shows them now,
// and the left and right ruler times move its rulers; elsewhere the names are ordinary variables.
TEST_F(FunctionScriptTest, GraphWindowNamesAreReadAndMovedLive)
{
    TOneGraphWindow graphs;
    TService<IGraphWindowService>::Register(&graphs);
    // The window is given to a context when it is built, so the fixture's own context is replaced
    // here.
    context = std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(),
                                               &graphs.Window, workspace.WorkspaceFolder());
    // The first two values come from the initial view. After the moves the left time is 45301.2
    // and the right value 45301.8 - 45000 = 301.8. Names work in either case, and GlobalVarExists
    // answers False because a ruler name is read from the window and is not a stored variable.
    EXPECT_EQ(Run("Print(FloatToStr(GetGlobalVar('_LEFTRULERTIME')) + ' ');"
                  "Print(FloatToStr(GetGlobalVar('_RIGHTRULERVALUE')) + ' ');"
                  "SetGlobalVar('_LEFTRULERTIME', 45301.2); SetGlobalVar('_rightrulertime', 45301.8);"
                  "Print(FloatToStr(GetGlobalVar('_LEFTRULERTIME')) + ' ');"
                  "Print(FloatToStr(GetGlobalVar('_RIGHTRULERVALUE')) + ' ');"
                  "Print(FloatToStr(GetGlobalVar('_YMAX')) + ' '); Print(GlobalVarExists('_LEFTRULERTIME'));"
                  "Print(' ' + IntToStr(GetGlobalVar('_GRAPHWINDOWCOUNT')))"),
              "45301,25 3,50 45301,20 301,80 5,00 False 3");
    EXPECT_EQ(graphs.View.LeftRuler.Time, 45301.2);
    EXPECT_EQ(graphs.View.RightRuler.Time, 45301.8);

    // Without a graph window, or once its window is gone, they are variables again.
    auto runWithWindow = [&](QObject* window, const std::function<void()>& before) {
        context = std::make_shared<TScriptContext>(TWorkspaceFixture::Workspace, workspace.WorkspaceFolder(), window,
                                                   workspace.WorkspaceFolder());
        // Runs between building the context and starting the script, so a window can be destroyed
        // while the context already refers to it.
        before();
        // The ruler name now stores and returns a plain 7, and _YMAX, which nobody has set, reads
        // as an empty text.
        return Run("SetGlobalVar('_LEFTRULERTIME', 7); Print(GetGlobalVar('_LEFTRULERTIME'));"
                   "Print('[' + GetGlobalVar('_YMAX') + ']')");
    };
    EXPECT_EQ(runWithWindow(nullptr, [] {}), "7[]");
    auto gone = std::make_unique<QObject>();
    // The address is taken before the call and the object is deleted inside it, so the context
    // must notice the deletion by itself.
    EXPECT_EQ(runWithWindow(gone.get(), [&gone] { gone.reset(); }), "7[]");
    // The service is still registered here, so the unchanged ruler proves that neither 7 was
    // passed on to the window.
    EXPECT_EQ(graphs.View.LeftRuler.Time, 45301.2);
    TService<IGraphWindowService>::Register(nullptr);
    EXPECT_EQ(Run("Print(GetGlobalVar('_GRAPHWINDOWCOUNT'))"), "0");
}

TEST_F(FunctionScriptTest, ResultsAndVariables)
{
    // A later SetResult replaces the earlier text, which makes the first row "b!" and not "ab!".
    // In the last row 15 lies halfway between 10 and 20 and gives 2, halfway between 1 and 3. With
    // both ends at 2 there is no span to divide by, and the first value, 4, is the answer.
    RunTable({
        {"SetResult('a', 'text/plain'); SetResult('b'); SetGlobalVar('r', GetGlobalVar('_result'));"
         "SetResult(GetGlobalVar('R') + '!')",
         "b!"},
        {"SetGlobalVar('x', 1); SetGlobalVar('Y', 'b'); DeleteGlobalVar('X'); SetGlobalVar('x', 3);"
         "Print(GetGlobalVar('X')); Print(GetGlobalVar('y')); Print(GlobalVarExists('z'))",
         "3bFalse"},
        // Settings are no variables.
        {"SetGlobalVar('_GRAPHTYPE', 'BARS'); Print('[' + GetGlobalVar('_GRAPHTYPE') + ']')", "[]"},
        {"SetGlobalVar('_decimalseparator', '.'); Print(FormatFloat('0.0', 1.5)); "
         "Print(GetGlobalVar('_DECIMALSEPARATOR'))",
         "1.5."},
        {"SetGlobalVar('_STARTTIME', 5); Print(GetGlobalVar('_STARTTIME'))", "5"},
        {"Print(GetGlobalVar('_WORKSPACENAME'))", "Testnetz"},
        {"Print(FormatFloat('0.0', Interpolate(1, 3, 10, 20, 15))); Print(Interpolate(4, 9, 2, 2, 7))",
         "2,04,00"},
    });
}

TEST_F(FunctionScriptTest, CurveSettingsGoToTheContext)
{
    EXPECT_EQ(Run("SetGlobalVar('_GRAPHTYPE', 'steps'); SetGlobalVar('_GRAPHCOLOR', 'red');"
                  "SetGlobalVar('_GRAPHWIDTH', 3); SetGlobalVar('_TIMEAXIS', False); "
                  "SetGlobalVar('_EXECUTEONEPAGE', True)"),
              "");
    EXPECT_EQ(context->Curves.GraphType, 1);
    // Red sits in the lowest byte of the colour number, not in the highest as in a web colour.
    EXPECT_EQ(context->Curves.GraphColor, 0x0000FFu);
    EXPECT_EQ(context->Curves.GraphWidth, 3);
    EXPECT_FALSE(context->Curves.ShowTimeAxis);
    EXPECT_TRUE(context->Pages.PreviewMode);
    // Names the drawing functions do not know give 0 instead of an error.
    EXPECT_EQ(Run("SetGlobalVar('_GRAPHTYPE', 'wavy'); SetGlobalVar('_GRAPHCOLOR', 'purple')"), "");
    // The first run left steps and red here, so the zeros show that an unknown name overwrites the
    // old setting and does not leave it in place.
    EXPECT_EQ(context->Curves.GraphType, 0);
    EXPECT_EQ(context->Curves.GraphColor, 0u);
}

TEST_F(FunctionScriptTest, SaveResultToFileEmptiesTheResult)
{
    const QString file = workspace.WorkspaceFolder() + "result.txt";
    // Printed text collects in the result. Saving writes it out and empties it, so _RESULT reads
    // as nothing and "saved" is missing from the run's output.
    EXPECT_EQ(
        Run("Print('saved'); SaveResultToFile('" + file + "'); Print('[' + GetGlobalVar('_RESULT') + ']')"),
        "[]");
    EXPECT_EQ(ReadAll(file), "saved");
}

TEST_F(FunctionScriptTest, PersistentVariablesRoundTrip)
{
    const QString file = workspace.WorkspaceFolder() + "PersistentVars.txt";
    EXPECT_EQ(Run("var v: Variant; SetPersistentVar('text', 'a=b'); SetPersistentVar('f', 2.5); "
                  "SetPersistentVar('b', True);"
                  "SetPersistentVar('d', EncodeDate(2024, 1, 10) + EncodeTime(13, 14, 15, 0)); "
                  "SetPersistentVar('i', 7);"
                  "SetPersistentVar('none', v); SavePersistentVars('workspace')"),
              "");
    // Each line holds the upper-case name, "=", a letter for the type and the value: a decimal
    // comma in floats, -1 for True, and dates as year to second without separators. A variable
    // without a value is written as its bare name.
    EXPECT_EQ(ReadAll(file), "TEXT=sa=b\r\nF=f2,5\r\nB=b-1\r\nD=d20240110131415\r\nI=i7\r\nNONE\r\n");
    EXPECT_EQ(Run("var f: Float; SetPersistentVar('gone', 1); LoadPersistentVars('Workspace'); "
                  "Print(GetPersistentVar('text'));"
                  "f := GetPersistentVar('F'); Print(f * 2); Print(GetPersistentVar('b')); Print(' ');"
                  "Print(DateTimeToStr(GetPersistentVar('d'))); Print(' '); Print(GetPersistentVar('i') + 1);"
                  "Print(PersistentVarExists('none')); Print(PersistentVarExists('gone'))"),
              "a=b5,00True 10.01.2024 13:14:15 8FalseFalse");
}

TEST_F(FunctionScriptTest, PersistentVariableFilesThatCannotBeUsed)
{
    const QString folder = workspace.WorkspaceFolder();
    // A is read; B has an unknown letter, the third line no name and C no value, so these three
    // are passed over. D promises an integer but holds "z", which stops the loading before E.
    WriteFile(folder + "bad.txt", "A=i1\r\nB=x9\r\n=s1\r\nC=\r\nD=iz\r\nE=i5\r\n");
    // The old variables are dropped even though the file is missing, and the script goes on after
    // the error: it still prints False.
    EXPECT_EQ(Run("SetPersistentVar('old', 1); LoadPersistentVars('" + folder +
                  "none.txt');"
                  "Print(PersistentVarExists('old'))"),
              "False|Runtime Error: File " + (folder + "none.txt").toStdString() +
                  " not found [line: 1, column: 29, pos: 29]");
    // Lines of another letter or without name or value are skipped; a value that cannot be read
    // ends the loading, keeping what was read before it.
    EXPECT_EQ(Run("LoadPersistentVars('" + folder +
                  "bad.txt'); Print(GetPersistentVar('A'));"
                  "Print(PersistentVarExists('B')); Print(PersistentVarExists('E'))"),
              "1FalseFalse|Runtime Error: File " + (folder + "bad.txt").toStdString() +
                  ": Cannot read variable D [line: 1, column: 1, pos: 1]");
    // A text with a line break cannot be held by the file: refused, the old file stays.
    WriteFile(folder + "keep.txt", "K=i1\r\n");
    EXPECT_EQ(Run("SetPersistentVar('t', 'a' + #13#10 + 'b'); SavePersistentVars('" + folder + "keep.txt')"),
              "|Runtime Error: File " + (folder + "keep.txt").toStdString() +
                  ": Cannot save variable T (text with line break) [line: 1, column: 44, pos: 44]");
    // The refusal must come before the file is opened for writing, or the old content would be
    // lost.
    EXPECT_EQ(ReadAll(folder + "keep.txt"), "K=i1\r\n");
}

TEST(PersistentVarsPathTest, ScopesNameTheirFolders)
{
    // Sets the program folder for the duration of this test, so the expected paths do not depend
    // on where the tests run.
    TProgramDirScope program("/prog");
    EXPECT_EQ(PersistentVarsPath("", "/ws/", "/cur"), "/prog/PersistentVars.txt");
    EXPECT_EQ(PersistentVarsPath("application", "/ws/", "/cur"), "/prog/PersistentVars.txt");
    EXPECT_EQ(PersistentVarsPath("WORKSPACE", "/ws/", "/cur"), "/ws/PersistentVars.txt");
    // Without a workspace folder there is no path at all, rather than a file name in the root or
    // the current folder.
    EXPECT_EQ(PersistentVarsPath("WORKSPACE", "", "/cur"), "");
    // Any other text is a file name as it stands, relative ones taken from the run's folder.
    EXPECT_EQ(PersistentVarsPath("My.txt", "/ws/", "/cur"), "/cur/My.txt");
    // Backslashes become slashes and the drive letter is dropped. What remains is absolute, so the
    // run's folder is not put in front.
    EXPECT_EQ(PersistentVarsPath("C:\\data\\Vars.txt", "/ws/", "/cur"), "/data/Vars.txt");
}

TEST_F(FunctionScriptTest, SetMessageAddsAnAlarmListEntry)
{
    TRecordingAlarmList alarms;
    TService<IAlarmListService>::Register(&alarms);
    // The station is filled up with zeros to ten characters and the sensor to four, and the texts
    // become upper case. The second call has no arguments: its texts stay empty and are not padded
    // to zeros.
    EXPECT_EQ(Run("SetMessage('pump off', '12', 'a1'); SetMessage"), "");
    TService<IAlarmListService>::Register(nullptr);
    EXPECT_EQ(alarms.Entries, QStringList({"0 0 1 0000000012 00A1 PUMP OFF 0", "0 0 1    0"}));
}

TEST_F(FunctionScriptTest, GetMessageAsksTheListWithItsDefaults)
{
    TRecordingAlarmList alarms;
    TService<IAlarmListService>::Register(&alarms);
    // Left-out arguments mean entry 1, without time stamp and without removing it, as the recorded
    // calls below show.
    EXPECT_EQ(Run("Print(GetMessage); Print(GetMessage(3, True)); Print(GetMessage(2, False, True))"), "m1m3m2");
    TService<IAlarmListService>::Register(nullptr);
    EXPECT_EQ(alarms.Asked, QStringList({"1 0 0", "3 1 0", "2 0 1"}));
    EXPECT_EQ(Run("Print(GetMessage + '-')"), "-"); // no list
}

TEST_F(FunctionScriptTest, ExecuteScriptRunsFilesOfTheScriptFolder)
{
    const QString folder = workspace.WorkspaceFolder();
    QDir().mkpath(folder + "sub");
    WriteFile(folder + "sub/inner.pas", "SetGlobalVar('fromInner', GetCurrentPath); Print('inner')");
    WriteFile(folder + "outer.pas", "Print(ExecuteScript('sub\\inner.pas'))");
    WriteFile(folder + "self.pas", "ExecuteScript('self.pas')");
    WriteFile(folder + "broken.pas", "Print(1 +)");
    // What a nested script prints is the return value of ExecuteScript, so "inner" passes up
    // through outer.pas. Variables are shared with the callers, while the current path is the
    // running file's folder and returns to the caller's folder afterwards.
    EXPECT_EQ(Run("Print(ExecuteScript('outer.pas')); Print(' ' + GetGlobalVar('fromInner') + ' ' + "
                  "GetCurrentPath)"),
              ("inner " + folder + "sub/ " + folder).toStdString());
    EXPECT_EQ(Run("Print(ExecuteScript('none.pas'))"),
              "|Runtime Error: Script not found: none.pas [line: 1, column: 7, pos: 7]");
    const std::string broken = Run("ExecuteScript('broken.pas')");
    // Finding the text at position 0 means that the output starts with it; the rest of the syntax
    // error is left open.
    EXPECT_EQ(broken.rfind("|Error: Script broken.pas : Syntax Error:", 0), 0u) << broken;
    // A script that runs itself ends with an error once the nesting is too deep.
    const std::string self = Run("ExecuteScript('self.pas')");
    EXPECT_NE(self.find("scripts nested deeper than 16 levels"), std::string::npos) << self;
    // The depth must be counted down on the error path too, or later scripts in this context would
    // have fewer levels left.
    EXPECT_EQ(context->NestedScriptDepth, 0);
}

namespace {

class TRecordingMessages : public IScriptMessageService {
public:
    // Records the message before judging the destination, so refused ones are seen as well. Only
    // the upper-case name is known, which makes the test depend on the function converting "duty".
    bool QueueForName(const QString& destination, const QString& subject, const QString& text) override
    {
        Queued << destination + "|" + subject + "|" + text;
        return destination == "DUTY";
    }
    QStringList Queued;
};

} // namespace

// A script run by a worker reads and adds messages through the user-interface thread that owns
// the list, while that thread goes on serving its events.
TEST_F(FunctionScriptTest, MessagesOfAWorkersScriptReachTheListInTheUserInterfaceThread)
{
    TRecordingAlarmList alarms;
    TService<IAlarmListService>::Register(&alarms);
    // Written by the worker while this thread polls it, hence atomic. The output needs no such
    // care, as it is read only after the join.
    std::atomic<bool> done{false};
    std::string output;
    std::thread worker([&] {
        output = Run("SetMessage('from worker', '5'); Print(GetMessage(2, True))");
        done = true;
    });
    // Serves events while waiting. Joining straight away would block this thread, and the worker,
    // whose calls need it, would never finish.
    const bool finished = PumpUntil([&] { return done.load(); });
    // The join and the unregistering come before the ASSERT, which may leave the test: destroying
    // a thread that is not joined ends the whole program.
    worker.join();
    TService<IAlarmListService>::Register(nullptr);
    ASSERT_TRUE(finished);
    EXPECT_EQ(output, "m2");
    EXPECT_EQ(alarms.Entries, QStringList({"0 0 1 0000000005  FROM WORKER 0"}));
    EXPECT_EQ(alarms.Asked, QStringList({"2 1 0"}));
    EXPECT_EQ(alarms.InOtherThreads, 0);
}

// The errors a function adds while the script goes on name the line and column of its call, so
// the editor can show where the script went wrong.
TEST_F(FunctionScriptTest, AnErrorAFunctionAddsNamesTheLineOfItsCall)
{
    // The position counts both characters of a line break: 11 for the first line, 2 for its break
    // and 2 blanks put the call at 16.
    EXPECT_EQ(Run("Print('a');\r\n  ExecuteScript('none.pas');\r\nPrint(ExecuteScript('gone.pas'))"),
              "a|Runtime Error: Script not found: none.pas [line: 2, column: 3, pos: 16]"
              "|Runtime Error: Script not found: gone.pas [line: 3, column: 7, pos: 50]");
}

TEST_F(FunctionScriptTest, SendMessageQueuesForKnownDestinations)
{
    TRecordingMessages messages;
    ScriptMessageService::Register(&messages);
    // The message comes before the subject in the call, but the recorder writes the subject first.
    // A left-out subject arrives as an empty text.
    EXPECT_EQ(Run("SendMessage('duty', 'Level high', 'alarm'); SendMessage('nobody', 'x')"),
              "|Runtime Error: Unknown destination: NOBODY [line: 1, column: 45, pos: 45]");
    ScriptMessageService::Register(nullptr);
    EXPECT_EQ(messages.Queued, QStringList({"DUTY|ALARM|LEVEL HIGH", "NOBODY||X"}));
}

// A subject or message longer than the queue's column is refused whole with an error the script
// catches; one that fits is queued whole. Upper case counts: "ß" becomes "SS".
TEST_F(FunctionScriptTest, AMessageLongerThanItsColumnIsRefusedWithAnErrorTheScriptCatches)
{
    TRecordingMessages messages;
    ScriptMessageService::Register(&messages);
    const QString subject(MessageSubjectWidth, 'S');
    const QString text(MessageTextWidth, 'M');
    // Half the width in "ß" doubles in upper case and just fits. One more adds two characters and
    // goes over the limit, whether the width is even or odd.
    const QString sharpS = QString(MessageSubjectWidth / 2, QChar(0xDF));
    struct TCase {
        QString Subject;
        QString Text;
        bool Queued;
    };
    const std::vector<TCase> cases = {
        {subject, text, true},
        {subject + 'S', text, false},
        {subject, text + 'M', false},
        {sharpS, "m", true},
        {sharpS + QChar(0xDF), "m", false},
    };
    for (const TCase& c : cases) {
        // The recorder serves all cases, so an entry left from the case before would hide a
        // message that was not queued.
        messages.Queued.clear();
        const std::string output =
            Run("try SendMessage('duty', '" + c.Text + "', '" + c.Subject + "'); Print('queued'); except Print('refused'); end");
        EXPECT_EQ(output, c.Queued ? "queued" : "refused") << c.Subject.size() << " " << c.Text.size();
        const QStringList queued = {"DUTY|" + c.Subject.toUpper() + "|" + c.Text.toUpper()};
        EXPECT_EQ(messages.Queued, c.Queued ? queued : QStringList());
    }
    // Unhandled, the refusal ends the run and says which column and how long.
    messages.Queued.clear();
    // Taking the expected wording from the shared function keeps the test valid when the text
    // changes; the search allows for the error prefix and position around it.
    const QString refusal = MessageFitRefusal(subject + 'S', "m");
    EXPECT_NE(QString::fromStdString(Run("SendMessage('duty', 'm', '" + subject + "S'); Print('on')")).indexOf(refusal), -1);
    // The refusal comes before the service is called, unlike an unknown destination, which the
    // service itself turns down.
    EXPECT_TRUE(messages.Queued.isEmpty());
    ScriptMessageService::Register(nullptr);
}

