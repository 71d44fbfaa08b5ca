// Import scripts through the service the automatic import calls: their variables, their result,
// and failures as "-" results that never count as success.

#include "script/env/ImportScripts.h"
#include "script/env/ScriptScrambler.h"
#include "tests/script_env/ContextVarFunction.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets its own temporary folder and a fresh service. SetUp registers the ContextVar
// functions first, because the scripts below read their variables through them.
class ImportScriptsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TImportScriptService service;
    void SetUp() override { AddContextVarFamily(); }
    // Every call writes the same import.pas and truncates it, so a path returned earlier runs the
    // newest text. The file closes as this method returns, so the bytes are on disk before the
    // service opens it.
    QString Script(const QByteArray& text) const
    {
        QFile file(dir.filePath("import.pas"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }
};

} // namespace

TEST_F(ImportScriptsTest, AnImportScriptSeesItsFileAndReturnsItsResult)
{
    QString result;
    EXPECT_TRUE(service.RunImportScript("/in/a.txt",
                                        Script("if ContextVar('_AUTOIMPORT') then "
                                               "Print(ContextVar('_IMPORTFILE') + ' ' + ContextVar('_IMPORTSENSOR'))"),
                                        1, true, "0002", result));
    EXPECT_EQ(result, "/in/a.txt 0002");
}

TEST_F(ImportScriptsTest, FailedImportScriptsGiveAMinusResultAndNoSuccess)
{
    // The second script has already printed "half" when it fails. The result must still begin with
    // the minus and the message, so earlier output may not stand in front of it.
    const std::pair<const char*, const char*> cases[] = {
        {"x := 1", "-Syntax Error: Unknown name \"x\""},
        {"Print('half'); LoadStringFromFile('/none/none')", "-Runtime Error: Cannot open file /none/none"},
    };
    for (const auto& [text, start] : cases) {
        QString result;
        EXPECT_FALSE(service.RunImportScript("/in/a.txt", Script(text), 1, true, {}, result)) << text;
        EXPECT_TRUE(result.startsWith(start)) << result.toStdString();
    }
    QString result;
    EXPECT_FALSE(service.RunImportScript("/in/a.txt", dir.filePath("none.pas"), 1, true, {}, result));
    EXPECT_EQ(result, "-Cannot open file " + dir.filePath("none.pas"));
    // The result still holds the "-Cannot open file" text of the call before. It must be replaced,
    // not appended to, and a scrambled script must run as its plain text.
    EXPECT_TRUE(service.RunImportScript("/in/a.txt", Script(ScrambleScriptText("Print('plain')", 9, 9).toUtf8()), 1,
                                        true, {}, result));
    EXPECT_EQ(result, "plain");
}

TEST_F(ImportScriptsTest, TheImportedSensorsScriptGetsEveryKey)
{
    QString result;
    // Each key splits at its slashes into workspace, station and sensor. The second key gives
    // "02", "0000004712" and "0003", which follow the count "2" without separators.
    service.RunImportedSensorsScript(Script("Print(ContextVar('_SENSORCOUNT')); Print(ContextVar('_WORKSPACE2'));"
                                            "Print(ContextVar('_STATION2')); Print(ContextVar('_SENSOR2'))"),
                                     1, {"01/0000004711/0001", "02/0000004712/0003"}, result);
    EXPECT_EQ(result, "20200000047120003");
    service.RunImportedSensorsScript(Script("y := 1; z := 2"), 1, {}, result);
    EXPECT_TRUE(result.startsWith("- Syntax Error")) << result.toStdString();
}
