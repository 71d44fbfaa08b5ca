// Script runs: include expansion (nested, quoted, bounded, self-including), template detection,
// runs from text and file, a syntax error, a time-out, the context a program keeps, and the
// registration that happens once.

#include "script/engine/runtime/InternalFunctions.h"
#include "tests/script_env/ContextVarFunction.h"
#include "script/env/ScriptIncludes.h"
#include "script/env/ScriptRegistration.h"
#include "script/env/ScriptRuns.h"
#include "script/env/ScriptScrambler.h"
#include "script/env/ScriptServices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Only Context is set here, so every other run option keeps its default. Callers pass a named
// shared_ptr, which is copied, so the test still holds its context after the run.
TScriptRunOptions InContext(std::shared_ptr<TScriptContext> context)
{
    TScriptRunOptions options;
    options.Context = std::move(context);
    return options;
}

// The fixture is built anew for each test, so every test has its own temporary folder.
// QTemporaryDir removes it afterwards, and no file written by one test can be included by another.
class ScriptRunsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The path from QTemporaryDir has no slash at its end. Expansion puts the folder directly
    // before the file name, as the expected error texts show, so the slash has to be added here.
    QString Folder() const { return dir.path() + '/'; }
    // ASSERT_TRUE needs a function returning void, and on failure it leaves only Write, not the
    // calling test. The file is closed when Write returns, so a later read sees the whole text.
    void Write(const QString& name, const QByteArray& text) const
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Expands text against the folder; the expanded text, or the error line.
    QString Expanded(const QString& text) const
    {
        // ExpandScriptIncludes changes its argument in place, so it works on a copy. On failure
        // the error replaces the text, which lets one EXPECT_EQ check either outcome.
        QString expanded = text;
        QString error;
        return ExpandScriptIncludes(expanded, Folder(), error) ? expanded : error;
    }
};

} // namespace

TEST(IncludeFileNameTest, TakesTheNameBetweenTheFirstAngleBracketsWithoutQuotes)
{
    // Without an opening bracket, or with nothing between the quotes, the name is empty. A
    // backslash in a path is kept as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"#include <a.pas>", "a.pas"}, {"#include <\"a.pas\">", "a.pas"}, {"#include <'a.pas'>", "a.pas"},
        {"#include a.pas>", ""},       {"#include <\"\">", ""},           {"#include <sub\\a.pas>", "sub\\a.pas"},
    };
    for (const auto& [directive, name] : cases) {
        EXPECT_EQ(ExtractIncludeFileName(directive), name) << directive;
    }
}

TEST_F(ScriptRunsTest, IncludesExpandNestedQuotedAndAnywhere)
{
    Write("a.pas", "A1\nA2 #include <b.pas>\n");
    Write("b.pas", "B");
    // Included lines come back ended by CR LF, whatever the file used. B has no line end but
    // becomes "B\r\n"; the end of a.pas's second line follows it, hence two line ends before " y".
    EXPECT_EQ(Expanded("x #include <a.pas> y"), "x A1\r\nA2 B\r\n\r\n y");
    // Expansion works on plain text before any parsing, so directives inside a comment or a string
    // literal are replaced too.
    EXPECT_EQ(Expanded("{ #include <'b.pas'> } '#include <\"b.pas\">'"), "{ B\r\n } 'B\r\n'");
    // Closed by the first ">" after it, also on a later line; the last character may be it.
    EXPECT_EQ(Expanded("#include\n<b.pas>"), Expanded("#include <b.pas>"));
    // The directive is matched in lower case only. Like one that is never closed by ">", an
    // unmatched directive stays in the text and is no error.
    EXPECT_EQ(Expanded("#INCLUDE <b.pas>"), "#INCLUDE <b.pas>");
    EXPECT_EQ(Expanded("#include <b.pas"), "#include <b.pas");
    EXPECT_EQ(Expanded("#include <none.pas>"), "#include Error: File " + Folder() + "none.pas not found!");
    // With no "<" the extracted name is empty, so the message shows the bare folder.
    EXPECT_EQ(Expanded("#include nothing>"), "#include Error: File " + Folder() + " not found!");
}

TEST_F(ScriptRunsTest, IncludeExpansionIsBounded)
{
    Write("self.pas", "#include <self.pas>");
    Write("ping.pas", "#include <pong.pas>");
    Write("pong.pas", "#include <ping.pas>");
    EXPECT_EQ(Expanded("#include <self.pas>"), "#include Error: File " + Folder() + "self.pas includes itself!");
    // The cycle is found through the other file as well: ping includes pong, pong includes ping
    // again, and the message names the file that is met a second time.
    EXPECT_EQ(Expanded("#include <ping.pas>"), "#include Error: File " + Folder() + "ping.pas includes itself!");
    // With a bound of 16 this writes n0 to n16, each including the next, and n17 ends the chain.
    // Starting from n1, n16 is the sixteenth level and n17 the seventeenth, which is refused. The
    // 16 in the message and the n17 below are literals and must follow a change of
    // MaxIncludeDepth.
    for (int i = 0; i <= MaxIncludeDepth; ++i) {
        Write(QStringLiteral("n%1.pas").arg(i), QStringLiteral("#include <n%1.pas>").arg(i + 1).toUtf8());
    }
    Write(QStringLiteral("n%1.pas").arg(MaxIncludeDepth + 1), "end");
    EXPECT_EQ(Expanded("#include <n1.pas>"), "#include Error: File " + Folder() +
                                                  QStringLiteral("n%1.pas is nested deeper than 16 levels!")
                                                      .arg(MaxIncludeDepth + 1));
    // The same file included twice side by side is no cycle.
    EXPECT_EQ(Expanded("#include <n17.pas>#include <n17.pas>"), "end\r\nend\r\n");
}

TEST_F(ScriptRunsTest, TextRunsWithIncludesTemplatesAndTheirResults)
{
    Write("lib.pas", "function Twice(x: Integer): Integer; begin Result := 2 * x end;");
    QStringList messages;
    TScriptRunResult result;
    auto context = std::make_shared<TScriptContext>(1, "/ws/", nullptr, dir.path());
    EXPECT_TRUE(
        RunScriptText({}, "#include <lib.pas>\nPrint(Twice(21))", messages, result, InContext(context)));
    EXPECT_EQ(result.Text, "42");
    // The script sets no content type, so this is the default.
    EXPECT_EQ(result.ContentType, "text/html");
    EXPECT_TRUE(messages.isEmpty());
    // "<%" anywhere, even in a comment, makes a template; the next text on the engine is a script.
    auto engine = CreateScriptEngine();
    auto page = CompileScript({}, "<b><%= 1 + 2 %></b><% SendLn('!') %>", &messages, *engine);
    QString text;
    EXPECT_TRUE(ExecuteScriptProgram(*page, &messages, false, 0, text)) << messages.join('|').toStdString();
    EXPECT_EQ(text, "<b>3</b>!\r\n");
    auto commented = CompileScript({}, "{ <% } Print('x')", &messages, *engine);
    EXPECT_TRUE(commented->Msgs().HasSyntaxErrors());
    messages.clear();
    // A "<" without "%" after it does not make a template. The text variable still holds the
    // page's output, so the check below also shows that a run replaces it instead of appending.
    auto plain = CompileScript({}, "Print('<b>')", &messages, *engine);
    EXPECT_TRUE(ExecuteScriptProgram(*plain, &messages, false, 0, text));
    EXPECT_EQ(text, "<b>");
}

// A template page writes through Send and SendLn: Print is not known there, while the next plain
// script on the same engine has it again.
TEST_F(ScriptRunsTest, ATemplatePageHasNoPrint)
{
    QStringList messages;
    auto engine = CreateScriptEngine();
    auto page = CompileScript({}, "<b><% Print('x') %></b>", &messages, *engine);
    // CompileScript returns a program even when the text has syntax errors, so its messages can be
    // asked for. Callers have to check them before running it.
    EXPECT_TRUE(page->Msgs().HasSyntaxErrors());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages[0].contains("Print")) << messages[0].toStdString();
    messages.clear();
    auto plain = CompileScript({}, "Print('y')", &messages, *engine);
    QString text;
    EXPECT_TRUE(ExecuteScriptProgram(*plain, &messages, false, 0, text)) << messages.join('|').toStdString();
    EXPECT_EQ(text, "y");
}

TEST_F(ScriptRunsTest, FailuresComeBackToTheCallerWithTheirMessages)
{
    QStringList messages;
    TScriptRunResult result;
    EXPECT_FALSE(RunScriptText({}, "Print('a'); x := 1", messages, result));
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages[0].startsWith("Syntax Error: Unknown name \"x\"")) << messages[0].toStdString();
    // The whole text is compiled before anything runs, so the valid Print before the error
    // produces no output.
    EXPECT_EQ(result.Text, "");
    messages.clear();
    // A run-time error keeps what was produced up to it.
    EXPECT_FALSE(RunScriptText({}, "Print('a'); LoadStringFromFile('/none/none')", messages, result));
    EXPECT_EQ(result.Text, "a");
    EXPECT_TRUE(messages.join('|').contains("Cannot open file /none/none")) << messages.join('|').toStdString();
    // A list that is not empty on entry compiles but does not run.
    messages = QStringList{"earlier"};
    // The script would create the file "ran", so its absence proves that nothing was executed.
    EXPECT_FALSE(RunScriptText({}, "SaveStringToFile('" + dir.filePath("ran") + "', '')", messages, result));
    EXPECT_FALSE(QFile::exists(dir.filePath("ran")));
    messages.clear();
    EXPECT_FALSE(RunScriptText({}, "#include <none.pas>", messages, result));
    // No context was given, so there is no include folder and the message shows the name alone.
    // The failed expansion is the only entry: no syntax errors are added for the unexpanded text.
    EXPECT_EQ(messages, QStringList{"#include Error: File none.pas not found!"});
}

TEST_F(ScriptRunsTest, TheSyntaxCheckListsEveryMessageOfAFailedCompile)
{
    Write("lib.pas", "procedure Helper; begin end;");
    QStringList messages;
    CheckScriptSyntax({}, "#include <lib.pas>\nHelper;", messages, dir.path());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    CheckScriptSyntax({}, "Helper;\ny := 2", messages, dir.path());
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.join('|').contains("[line: 1,")) << messages.join('|').toStdString();
}

// A warning does not stop a run, whose list stays empty; the syntax check shows it.
TEST_F(ScriptRunsTest, TheSyntaxCheckShowsTheWarningsOfACompileWithoutErrors)
{
    const QString text = "type TA = class procedure M; virtual; end; type TB = class(TA) procedure M; end;\n"
                         "procedure TA.M; begin end; procedure TB.M; begin end; Print('ran')";
    // The position is that of the name M in TB, counted from one: 73 characters stand before it.
    // On the first line column and pos are equal. Any edit of the text before that name moves both
    // numbers.
    const QString warning = "Warning: Method \"M\" overlaps a virtual method [line: 1, column: 74, pos: 74]";
    QStringList messages;
    CheckScriptSyntax({}, text, messages, dir.path());
    EXPECT_EQ(messages.join('|').toStdString(), warning.toStdString());
    messages.clear();
    CheckScriptSyntax({}, text + ";\nx := 1", messages, dir.path());
    EXPECT_EQ(messages.size(), 2) << messages.join('|').toStdString();
    // The warning keeps its place before the error. value(0) gives an empty string for an empty
    // list, where an index would go out of range.
    EXPECT_EQ(messages.value(0).toStdString(), warning.toStdString());
    messages.clear();
    TScriptRunResult result;
    EXPECT_TRUE(RunScriptText({}, text, messages, result));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(result.Text, "ran");
}

TEST_F(ScriptRunsTest, FileRunsAndUnreadableFilesFail)
{
    Write("run.pas", "Print('from file')\r\n");
    QStringList messages;
    TScriptRunResult result;
    EXPECT_TRUE(RunScriptFile({}, dir.filePath("run.pas"), messages, result));
    EXPECT_EQ(result.Text, "from file");
    // The second name is a folder: it exists but cannot be opened as a file, and it gets the same
    // message as a missing one.
    for (const QString& name : {dir.filePath("none.pas"), dir.path()}) {
        messages.clear();
        EXPECT_FALSE(RunScriptFile({}, name, messages, result));
        EXPECT_EQ(messages, QStringList{"Cannot open file " + name});
    }
    // Protected files run as their plain text; one with a broken header fails with its reason.
    Write("protected.pas", ScrambleScriptText("Print('from protected file')", 5, 0).toUtf8());
    messages.clear();
    EXPECT_TRUE(RunScriptFile({}, dir.filePath("protected.pas"), messages, result));
    EXPECT_EQ(result.Text, "from protected file");
    Write("broken.pas", "?%&#@a0\r\nPrint('x')");
    // The list is not cleared first: the successful run above left it empty, and the comparison
    // below expects exactly one entry.
    EXPECT_FALSE(RunScriptFile({}, dir.filePath("broken.pas"), messages, result));
    EXPECT_EQ(messages, QStringList{"'a' is not a valid integer value"});
}

TEST_F(ScriptRunsTest, ATimeOutStopsTheRunAsAFailure)
{
    auto engine = CreateScriptEngine();
    QStringList messages;
    auto program = CompileScript({}, "while True do ;", &messages, *engine);
    QString text;
    // The endless loop ending at all shows the time-out stopped it.
    EXPECT_FALSE(ExecuteScriptProgram(*program, &messages, false, 1, text));
    EXPECT_TRUE(messages.join('|').contains("Script was stopped.")) << messages.join('|').toStdString();
}

TEST_F(ScriptRunsTest, TheProgramKeepsItsContextUntilItIsDestroyed)
{
    auto engine = CreateScriptEngine();
    QStringList messages;
    auto context = std::make_shared<TScriptContext>(3, "/ws3/", nullptr, QString());
    // A weak pointer watches the context without keeping it alive. After context.reset() the
    // program must be the owner, and once the program is gone the pointer expires only if the
    // engine holds no reference either.
    std::weak_ptr<TScriptContext> watch = context;
    auto program = CompileScript({}, "Print(1)", &messages, *engine, context);
    context.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(TScriptContext::Of(*program), watch.lock().get());
    // The site passed to CompileScript was empty, so number and path come from the context.
    EXPECT_EQ(program->WorkspaceNumber, 3);
    EXPECT_EQ(program->WorkspacePath, "/ws3/");
    program.reset();
    EXPECT_TRUE(watch.expired());
    // Without a context the site's workspace and the include folder make one.
    program = CompileScript({7, "/ws7/", nullptr}, "Print(1)", &messages, *engine, {}, dir.path());
    ASSERT_NE(TScriptContext::Of(*program), nullptr);
    EXPECT_EQ(TScriptContext::Of(*program)->WorkspaceNumber, 7);
    // The folder was passed without a slash at its end; the context holds it with one.
    EXPECT_EQ(TScriptContext::Of(*program)->ScriptFolder, Folder());
}


TEST(ScriptRegistrationTest, FunctionsAreRegisteredOnceAcrossThreads)
{
    AddContextVarFamily();
    std::vector<std::thread> compilers;
    for (int i = 0; i < 4; ++i) {
        // Each thread has its own engine and message list, so the function registration is what
        // they compete for.
        compilers.emplace_back([] {
            QStringList messages;
            auto engine = CreateScriptEngine();
            CompileScript({}, "Print(1)", &messages, *engine);
        });
    }
    for (std::thread& compiler : compilers) {
        // The counters may be read only after all threads have finished. Destroying a std::thread
        // that was not joined would also end the process.
        compiler.join();
    }
    EXPECT_TRUE(ScriptFunctionsRegistered());
    EXPECT_EQ(ContextVarFamilyCalls, 1);
    const qsizetype registered = InternalFunctionSignatures().size();
    QStringList messages;
    auto context = std::make_shared<TScriptContext>(0, QString(), nullptr, QString());
    context->SetVariable("_Workspace", QStringLiteral("4"));
    TScriptRunResult result;
    // The variable was set as "_Workspace" and is read as "_WORKSPACE", so the lookup ignores
    // case.
    EXPECT_TRUE(RunScriptText({}, "Print(ContextVar('_WORKSPACE'))", messages, result, InContext(context)));
    EXPECT_EQ(result.Text, "4");
    EXPECT_EQ(InternalFunctionSignatures().size(), registered);
    EXPECT_EQ(ContextVarFamilyCalls, 1);
}

TEST_F(ScriptRunsTest, SystemRunsKnowTheEngineLibrariesTheClassesAndTheContextFormats)
{
    QStringList messages;
    TScriptRunResult result;
    auto context = std::make_shared<TScriptContext>(1, "/ws/", nullptr, dir.path());
    context->Formats.DecimalSeparator = ",";
    RegisterScriptServices(true);
    const QString script = "var l: TStringList; l := TStringList.Create; l.CommaText := 'b,a';"
                           "l.Sorted := True; Print(l.CommaText + ' ' + IntToStr(Round(2.5)) + ' ' +"
                           "FloatToStr(1.5)); l.Free;";
    EXPECT_TRUE(RunScriptText({}, script, messages, result, InContext(context)))
        << messages.join('|').toStdString();
    // The services are registered for the whole process, so they are taken back here. The check
    // above is an EXPECT, not an ASSERT, so this line is reached even when the run fails.
    RegisterScriptServices(false);
    // Sorting turns "b,a" into "a,b". Round takes the half to the even neighbour, so 2.5 gives 2
    // and not 3. FloatToStr writes 1.5 with two decimals and the comma set in the context's
    // formats.
    EXPECT_EQ(result.Text, "a,b 2 1,50");
}
