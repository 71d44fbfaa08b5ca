/*
 * Runs the sensor, station and region loops of the script language against a fixture workspace and
 * compares the printed ids and names.
 */
#include "script/engine/runtime/ScriptEngine.h"
#include "tests/core/WorkspaceFixture.h"

#include <gtest/gtest.h>

namespace {

QString RunInWorkspace(const TWorkspaceFixture& ws, const QString& text)
{
    TScriptEngine engine;
    auto run = engine.Compile(text);
    // Set between Compile and Execute, so the loops take their workspace from the run, not from
    // the compiled text.
    run->WorkspacePath = ws.WorkspaceFolder();
    run->WorkspaceNumber = TWorkspaceFixture::Workspace;
    run->Execute();
    // Messages are appended, so an unexpected error fails the comparison too.
    return run->Result()->GetText() + run->Msgs().DisplayLines().join(QLatin1Char('|'));
}

} // namespace

TEST(StationLoopTest, LoopsOverSensorsStationsAndRegionsOfTheWorkspace)
{
    TWorkspaceFixture ws;
    // Station ids match with or without leading zeros, as text or number: 2 and '0000000002' both
    // give 0002 and 0010. An id without sensors gives no passes and no message.
    const struct {
        const char* Script;
        const char* Expected;
    } cases[] = {
        {"var s, n: String; FORSENSORS s, n OF '0000000002' DO Print(s + '=' + n + ' ')",
         "0002=Wind 0010=Niederschlag "},
        {"var s: String; FORSENSORS s OF 2 DO Print(s + ' ')", "0002 0010 "},
        {"var s: String; FORSENSORS s OF '3' DO Print(s + ' ')", "0001 "},
        {"var s: String; FORSENSORS s OF '0000000009' DO Print(s)", ""},
        {"var s: String; FORSENSORS s OF '1' DO begin if s = '0002' then break; Print(s) end", "0001"},
        {"var st, s: String; FORSTATIONS st DO begin Print(st + ':'); FORSENSORS s OF st DO Print(s + ' ') "
         "end",
         "0000000001:0001 0002 0000000002:0002 0010 0000000003:0001 "},
        {"var st, n: String; FORSTATIONS st, n OF '000000000002' DO Print(n + ' ')", "Bravo Charlie "},
        {"var r, n: String; FORREGIONS r, n DO Print(n + ' ')", "Nord Sued "},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(RunInWorkspace(ws, item.Script).toStdString(), item.Expected) << item.Script;
    }
}
