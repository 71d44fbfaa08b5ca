// What the script editor computes without its window: message places, the preset-variables
// script and its file, dropped tree nodes, template error places, protected saves and the
// debugger's pause requests and watch values.

#include "core/stations/StationTree.h"
#include "script/env/ScriptDebugSteps.h"
#include "script/env/ScriptEditorLogic.h"
#include "script/env/ScriptScrambler.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ScriptEditorLogicTest, MessagePositionReadsTheDigitsAfterEachTag)
{
    struct TCase {
        const char* Message;
        int Line, Column, Pos;
    };
    // Each tag is looked up on its own: a missing one gives 0, and so does one without digits,
    // which does not keep the column behind it from being read. The digits end at the first other
    // character, so a file name may follow.
    const TCase cases[] = {
        {"Syntax Error: x [line: 12, column: 3, pos: 140]", 12, 3, 140},
        {"Syntax Error: x [line: 2, column: 5, pos: 9, file: a.pas]", 2, 5, 9},
        {"Error: no place", 0, 0, 0},
        {"Error [line: , column: 7]", 0, 7, 0},
    };
    for (const TCase& c : cases) {
        const TMessagePosition at = MessagePosition(QString::fromLatin1(c.Message));
        EXPECT_EQ(at.Line, c.Line) << c.Message;
        EXPECT_EQ(at.Column, c.Column) << c.Message;
        EXPECT_EQ(at.Pos, c.Pos) << c.Message;
    }
}

TEST(ScriptEditorLogicTest, PresetScriptSkipsNamelessRowsAndKeepsValuesAsTyped)
{
    EXPECT_EQ(PresetVariablesScript({}), QString());
    // A list with only nameless rows gives an empty script, just like an empty list. Values go in
    // unquoted, so 1+2 stays an expression and a text must bring its own quotes.
    EXPECT_EQ(PresetVariablesScript({{"", "'x'"}}), QString());
    EXPECT_EQ(PresetVariablesScript({{"_STATION1", "'0000000001'"}, {"", "1"}, {"N", "1+2"}}),
              QStringLiteral("SetGlobalVar('_STATION1','0000000001');\r\nSetGlobalVar('N',1+2);\r\n"));
}

TEST(ScriptEditorLogicTest, VariablesFileRoundTripsAndReplacesByName)
{
    // The first value holds a "=" itself, so a line may be split only at its first one. Empty
    // lines are skipped, but a name with an empty value is kept.
    TPresetVariables rows{{"A", "'x=y'"}, {"B", ""}};
    EXPECT_EQ(PresetVariableLines(rows), QStringList({"A='x=y'", "B="}));
    EXPECT_EQ(ParsePresetVariableLines({"A='x=y'", "", "B="}), rows);
    // Names are compared without regard to case. "a" finds the row "A", which keeps its spelling
    // and place, and an unknown name is added at the end.
    SetPresetVariable(rows, "a", "2");
    SetPresetVariable(rows, "C", "3");
    EXPECT_EQ(rows, (TPresetVariables{{"A", "2"}, {"B", ""}, {"C", "3"}}));
}

TEST(ScriptEditorLogicTest, DroppedSensorSetsItsPathInQuotesWithQuotesDoubled)
{
    TStationTree tree;
    TTreeNode* workspace = tree.AddChild(nullptr, "WS");
    TTreeNode* region = tree.AddChild(workspace, "Nord");
    TTreeNode* station = tree.AddChild(region, "Alpha");
    TTreeNode* sensor = tree.AddChild(station, "Pegel");
    // The numbers belong to the nodes of the same position in the next array. The depth in the
    // tree decides which variable a number is given to.
    const char* numbers[] = {"1", "000000000001", "O'Brien", "0001"};
    TTreeNode* nodes[] = {workspace, region, station, sensor};
    for (int i = 0; i < 4; ++i) {
        auto data = std::make_shared<TNamedObject>();
        data->Number = QString::fromLatin1(numbers[i]);
        nodes[i]->SetData(data);
    }
    // The dropped node's parents are included, outermost first. The quote in O'Brien is doubled so
    // that the value stays one string in the script.
    EXPECT_EQ(DroppedNodeVariables(*sensor), (TPresetVariables{{"_WORKSPACE", "'1'"},
                                                               {"_REGION", "'000000000001'"},
                                                               {"_STATION1", "'O''Brien'"},
                                                               {"_SENSOR1", "'0001'"}}));
    EXPECT_EQ(DroppedNodeVariables(*workspace), (TPresetVariables{{"_WORKSPACE", "'1'"}}));
}

TEST(ScriptEditorLogicTest, TemplateErrorFragmentIsFoundInThePageAndTwiceIsAmbiguous)
{
    const QString code = QStringLiteral("Send('a');\r\nx := 1 + ;\r\n");
    // The first statement with its line break takes 12 characters, so position 13 is the "x" of
    // the second line. The fragment runs from there up to the ";". Start counts from 0 in the
    // page, where "a<% " takes the first four places, and -1 means not found.
    const TTemplateErrorPlace once = LocateTemplateError(QStringLiteral("a<% x := 1 + ; %>"), code, 13);
    EXPECT_EQ(once.Fragment, QStringLiteral("x := 1 + "));
    EXPECT_EQ(once.Start, 4);
    EXPECT_FALSE(once.Ambiguous);
    // The fragment "x := 1 + " also fits the correct statement in front. The first match is
    // returned, and the flag warns that it may be the wrong one.
    const TTemplateErrorPlace twice =
        LocateTemplateError(QStringLiteral("<% x := 1 + 2; %> b <% x := 1 + ; %>"), code, 13);
    EXPECT_EQ(twice.Start, 3);
    EXPECT_TRUE(twice.Ambiguous);
    // Positions outside the code, before its first character or behind its last, give no place at
    // all.
    EXPECT_EQ(LocateTemplateError("page", code, 0).Start, -1);
    EXPECT_EQ(LocateTemplateError("page", code, 999).Start, -1);
}

TEST(ScriptEditorLogicTest, ProtectedSaveLoadsAsPlainTextAndFailuresSayWhy)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("p.pas");
    // The digits are the last ones of minute and second: 47 gives 7 and 38 gives 8.
    const TProtectionKey key = ProtectionKeyAt(QTime(10, 47, 38));
    EXPECT_EQ(key.Digit1, 7);
    EXPECT_EQ(key.Digit2, 8);
    const QString plain = QStringLiteral("PrintLn('Grüße');\r\nx := 1;\r\n");
    QString error;
    ASSERT_TRUE(SaveScriptFile(name, ScrambleScriptText(plain, key.Digit1, key.Digit2), error));
    QString loaded;
    ASSERT_TRUE(LoadScriptFile(name, loaded, error));
    EXPECT_EQ(loaded, plain);
    // Saving does not create a missing folder, it fails and says why.
    EXPECT_FALSE(SaveScriptFile(dir.filePath("missing/q.pas"), plain, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(LoadScriptFile(dir.filePath("none.pas"), loaded, error));
    // A failed load leaves the text from before untouched, so an editor would not lose its
    // content.
    EXPECT_EQ(loaded, plain);
}

// An accent before a line break scrambles into bytes that also read as UTF-8 (0xE9 0xB0 0xB1):
// the saved file must still load as what was saved, protected or plain.
TEST(ScriptEditorLogicTest, AProtectedScriptWithAnAccentAtALineEndLoadsWhole)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("p.pas");
    // The second text is the plain counterpart: as single bytes its two accented characters are
    // 0xC3 0xB1, which also read as one UTF-8 character. Both texts go through the same file,
    // protected first and then plain.
    for (const QString& plain : {QStringLiteral("// caf\u00e9\r\nPrint(1)\r\n"), QStringLiteral("x := '\u00c3\u00b1';\r\n")}) {
        QString error;
        QString loaded;
        ASSERT_TRUE(SaveScriptFile(name, ScrambleScriptText(plain, 1, 3), error));
        ASSERT_TRUE(LoadScriptFile(name, loaded, error));
        EXPECT_EQ(loaded, plain);
        ASSERT_TRUE(SaveScriptFile(name, plain, error));
        ASSERT_TRUE(LoadScriptFile(name, loaded, error));
        EXPECT_EQ(loaded, plain);
    }
}

TEST(ScriptDebugStepsTest, RequestsPauseOnceAndBreakpointsAlways)
{
    TDebugStepRequests steps;
    EXPECT_FALSE(steps.Pauses(3, false));
    EXPECT_TRUE(steps.Pauses(3, true));
    steps.SingleStep = true;
    EXPECT_TRUE(steps.Pauses(4, false));
    EXPECT_FALSE(steps.Pauses(5, false));
    steps.RunToLine = 7;
    EXPECT_FALSE(steps.Pauses(6, false));
    EXPECT_TRUE(steps.Pauses(9, false));
    EXPECT_EQ(steps.RunToLine, 0);
}

TEST(ScriptDebugStepsTest, WatchValuesConvertByTheVariablesKind)
{
    // The numbers and dates below are written the German way, with a decimal comma and the day
    // first, so this object has to live until the last conversion.
    TGermanFormats formats;
    struct TCase {
        const char* Text;
        TVarKind Kind;
        bool Converts;
        TVariant Expected;
    };
    // Day 0 of the date count is 30.12.1899, so the next day is 1 and noon adds a half. "yes" does
    // convert for a Boolean, but to 0, and a variable without a kind takes no value.
    const TCase cases[] = {
        {"42", TVarKind::Integer, true, TVariant(std::int32_t(42))},
        {"abc", TVarKind::Integer, false, {}},
        {"1,5", TVarKind::Float, true, TVariant(1.5)},
        {"x", TVarKind::Float, false, {}},
        {"abc", TVarKind::String, true, TVariant(QStringLiteral("abc"))},
        {"31.12.1899", TVarKind::Date, true, TVariant::FromDate(1)},
        {"31.12.1899 12:00:00", TVarKind::Date, true, TVariant::FromDate(1.5)},
        {"gestern", TVarKind::Date, false, {}},
        {"yes", TVarKind::Boolean, true, TVariant(std::int32_t(0))},
        {"5", TVarKind::Unassigned, false, {}},
    };
    for (const TCase& c : cases) {
        // The -1 occurs in none of the expected values, so it shows that a failed conversion
        // leaves the variable as it was.
        TVariant value(std::int32_t(-1));
        EXPECT_EQ(ConvertWatchValue(QString::fromLatin1(c.Text), c.Kind, value), c.Converts) << c.Text;
        EXPECT_TRUE(value == (c.Converts ? c.Expected : TVariant(std::int32_t(-1)))) << c.Text;
    }
}
