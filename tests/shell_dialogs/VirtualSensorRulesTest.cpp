// The rules of the virtual-sensor and redundancy sheets without widgets: which sources a formula
// uses, the check of each kind, cyclic sources, validity lists, curve files and the editor's
// arguments, time offsets and units, and the redundancy check with its time windows.

#include "core/base/LangTexts.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "core/stations/VirtualSensorDefs.h"
#include "shell/dialogs/SensorSheetRules.h"
#include "shell/dialogs/VirtualSensorRules.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Builds a definition of the given kind with only the listed source slots filled; the others stay
// as created. Slot k is the source a formula calls Xk. The sensor number is four digits long only
// while k has a single digit.
std::unique_ptr<TViSs> Definition(int kind, std::initializer_list<int> setSources)
{
    std::unique_ptr<TViSs> def = CreateVirtualDefinition(kind);
    for (int k : setSources) {
        def->SourceStation[k] = "0000000001";
        def->SourceSensor[k] = QStringLiteral("000%1").arg(k);
    }
    return def;
}

}  // namespace

TEST(VirtualSensorRules, FormulaSourcesAreWholeNames)
{
    // The false cases hide the name inside a longer one: X1 in X12 and in MAX1, X4 in X41.
    // Functions such as SUM and INTEGRATE name their source by a bare number, which must count as
    // well.
    const struct {
        const char* text;
        int source;
        bool used;
    } cases[] = {
        {"X1+X3", 1, true},       {"X1+X3", 3, true},       {"X1+X3", 2, false},
        {"X12*2", 1, false},      {"MAX1+3", 1, false},     {"SUM(2)", 2, true},
        {"INTEGRATE(6;1)", 6, true}, {"(X4)", 4, true},     {"X_4+X41", 4, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormulaUsesSource(QString::fromLatin1(c.text), c.source), c.used) << c.text << " " << c.source;
}

TEST(VirtualSensorRules, EachKindNamesWhatIsMissing)
{
    auto formula = Definition(vtFormula, {1});
    auto* f = static_cast<TViFormel*>(formula.get());
    // Only slot 1 is filled, so X3 is the missing one; the lower-case letters still count as
    // source names.
    f->Formula[1] = "x1 + x3";
    EXPECT_EQ(VirtualSensorProblem(formula.get(), vtFormula, 0, 0), "X3" + LangText(408));
    f->Formula[1] = "SUM(2)";
    EXPECT_EQ(VirtualSensorProblem(formula.get(), vtFormula, 0, 0), "X2" + LangText(408));
    // A formula that uses no source gets its own message, although slot 1 is filled.
    f->Formula[1] = "5";
    EXPECT_EQ(VirtualSensorProblem(formula.get(), vtFormula, 0, 0), LangText(407));
    f->Formula[1] = "X1*2";
    EXPECT_EQ(VirtualSensorProblem(formula.get(), vtFormula, 0, 0), "");

    // The last failing check wins.
    EXPECT_EQ(VirtualSensorProblem(Definition(vtEta, {}).get(), vtEta, 0, 0), LangText(412));
    // The case before lacked both sources as well and still gave 412. With the third argument at 1
    // that message goes away, and the missing second source shows as 411, the missing first one as
    // 410.
    EXPECT_EQ(VirtualSensorProblem(Definition(vtEta, {1}).get(), vtEta, 1, 0), LangText(411));
    EXPECT_EQ(VirtualSensorProblem(Definition(vtEta, {2}).get(), vtEta, 1, 0), LangText(410));
    EXPECT_EQ(VirtualSensorProblem(Definition(vtTable, {}).get(), vtTable, 0, 1), LangText(409));
    // For a table it is the fourth argument that must not be 0; the filled source leaves this as
    // the only problem.
    EXPECT_EQ(VirtualSensorProblem(Definition(vtTable, {1}).get(), vtTable, 0, 0), LangText(413));
    EXPECT_EQ(VirtualSensorProblem(Definition(vtTimeCorrection, {}).get(), vtTimeCorrection, 0, 0),
              LangText(1222));
    // With both sources missing, the message for the second one won above. Here only the first is
    // missing, so its own message appears.
    EXPECT_EQ(VirtualSensorProblem(Definition(vtTimeCorrection, {2}).get(), vtTimeCorrection, 0, 0),
              LangText(409));
    EXPECT_EQ(VirtualSensorProblem(Definition(vtTimeCorrection, {1, 2}).get(), vtTimeCorrection, 0, 0), "");
}

TEST(VirtualSensorRules, CyclicSourcesAreFoundThroughOtherSensors)
{
    // B is computed from A, C from B; D and E feed each other.
    const TSourceLinks links = {{"A", "B"}, {"B", "C"}, {"D", "E"}, {"E", "D"}};
    // Asks whether the first sensor would end up depending on itself if it took the second as a
    // source. A link reads from source to user, so B already needs A.
    EXPECT_TRUE(IsCyclicSourceReference(links, "A", "B"));
    // Found in two steps: C needs B, and B needs A.
    EXPECT_TRUE(IsCyclicSourceReference(links, "A", "C"));
    // A has no sources of its own, so the search from it ends at once.
    EXPECT_FALSE(IsCyclicSourceReference(links, "C", "A"));
    EXPECT_FALSE(IsCyclicSourceReference(links, "A", "D"));  // a cycle elsewhere ends the search
    EXPECT_TRUE(IsCyclicSourceReference(links, "A", "A"));
}

TEST(VirtualSensorRules, FormulaFieldsAreCheckedThroughTheFormulaLanguage)
{
    // Has to run before the fake is registered, as it covers the case without a service.
    EXPECT_TRUE(FormulaTextValid("anything", false));  // nobody to ask: not refused
    class TFake : public IFormulaCheckService {
    public:
        bool CheckFormulaSyntax(const QString& text, int& type) override
        {
            // The fake gives type 3 to the one comparison and 1 to all other text, which is enough
            // to tell a condition from a number.
            type = text == "X1>2" ? 3 : 1;
            return text != "X1+";
        }
    } fake;
    TService<IFormulaCheckService>::Register(&fake);
    EXPECT_TRUE(FormulaTextValid("X1*2", false));
    EXPECT_FALSE(FormulaTextValid("X1+", false));
    EXPECT_FALSE(FormulaTextValid("X1*2", true));  // a number is no condition
    EXPECT_TRUE(FormulaTextValid("X1>2", true));
    // The kind is checked in both directions: a condition is no number either.
    EXPECT_FALSE(FormulaTextValid("X1>2", false));
    // The service holds a pointer to a local object, so it must be taken out before the fake goes
    // out of scope. The checks above are EXPECTs, which do not return early, so this line is
    // reached after a failed one too.
    TService<IFormulaCheckService>::Register(nullptr);
}

TEST(VirtualSensorRules, ValidityListsKeepDayOrderAndRefuseATakenDay)
{
    TObjectItemList list;
    // The time of day is dropped: 38000.5 is kept as 38000, and that is why the later entry for
    // 38000 is refused as a taken day.
    EXPECT_TRUE(AddValidityEntry(list, "[002] b", 38000.5));
    // Added after a later day, yet it must end up first in the list.
    EXPECT_TRUE(AddValidityEntry(list, "[001] a", 37000));
    EXPECT_TRUE(AddValidityEntry(list, "[003] c", 39000));
    EXPECT_FALSE(AddValidityEntry(list, "[004] d", 38000));
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].Text, "[001] a");
    EXPECT_EQ(list[1].Object.toDouble(), 38000);
    EXPECT_EQ(list[2].Text, "[003] c");
    // The number is padded to three digits; only the prefix is compared, not the date text behind
    // it.
    EXPECT_TRUE(ValidityEntryText("5", 38108).startsWith("[005] "));
}

TEST(VirtualSensorRules, CurveFilesMustLieInTheStationFolder)
{
    QTemporaryDir dir;
    const QString station = dir.filePath("00000001.01");
    QDir().mkpath(station);
    QDir().mkpath(dir.filePath("other"));
    // None of the curve files is created, so the check goes by path and name alone. The lower-case
    // name shows that letter case does not matter.
    EXPECT_EQ(CurveFileProblem(station, station + "/setat005.db", true), "");
    EXPECT_EQ(CurveFileIndex(station + "/setat005.db"), "005");
    // The name is right here and only the folder is wrong.
    EXPECT_EQ(CurveFileProblem(station, dir.filePath("other/SETAT005.DB"), true), LangText(420));
    EXPECT_EQ(CurveFileProblem(station, station + "/CURVE005.DB", true), LangText(421));
    EXPECT_EQ(CurveFileProblem(station, station + "/STABT012.DB", false), "");
    EXPECT_EQ(CurveFileProblem(station, station + "/STABTx12.DB", false), LangText(423));
    // The flag decides which prefix is expected: SETAT for true, STABT for false. A well-formed
    // name of the other kind is refused.
    EXPECT_EQ(CurveFileProblem(station, station + "/SETAT012.DB", false), LangText(423));
}

TEST(VirtualSensorRules, TheEditorIsStartedByItsPathWithPlainArguments)
{
    // Without an entry the arguments carry f:n and no file name; with one they carry f:e and a
    // name built from the number in brackets. The folder gets its closing slash only when it lacks
    // one.
    EXPECT_EQ(CurveEditorArguments(true, "/ws/00000001.01", ""),
              QStringList({"p:/ws/00000001.01/", "t:eta", "f:n"}));
    EXPECT_EQ(CurveEditorArguments(false, "/ws/it's here/", "[012] 1.5.2004"),
              QStringList({"p:/ws/it's here/", "t:tab", "f:e", "n:STABT012.DB"}));
    // A missing editor is reported with its path, nothing else is run.
    QTemporaryDir dir;
    // The program folder now is an empty temporary one, so the editor cannot be found there.
    const TProgramDirScope programDir(dir.path());
    QString error;
    EXPECT_FALSE(StartCurveEditor({"f:n"}, error));
    EXPECT_TRUE(error.contains(dir.path() + "/Vantor3_ETA")) << error.toStdString();
}

TEST(VirtualSensorRules, OffsetsAndTimeUnits)
{
    const TSourceOffset offset = SplitSourceOffset(-1.25);
    EXPECT_TRUE(offset.Negative);
    EXPECT_EQ(offset.Days, 1);
    // The sign is split off first, so 1.25 leaves one day and 0.25 * 86400 = 21600 seconds, which
    // is six hours.
    EXPECT_EQ(offset.Seconds, 6 * 3600);
    EXPECT_DOUBLE_EQ(JoinSourceOffset(offset), -1.25);
    EXPECT_FALSE(SplitSourceOffset(0).Negative);
    EXPECT_EQ(TimeUnitIndex(10), 3);
    // A value that is not in the list falls back to the first unit, index 0.
    EXPECT_EQ(TimeUnitIndex(7), 0);
    EXPECT_EQ(TimeUnitSeconds(" 1 sec "), 1);
    EXPECT_EQ(TimeUnitSeconds("60 sec"), 60);
    // Text without a number gives one second, not zero.
    EXPECT_EQ(TimeUnitSeconds("abc"), 1);
}

TEST(SensorSheetRules, TimeWindowsAndTheRedundancyCheck)
{
    // Each part needs exactly two digits. Hours may go up to 99, as this is a span and not a time
    // of day, while minutes and seconds stop at 59.
    for (const char* good : {"99:59:59", "00:00:00", "12:30:05"})
        EXPECT_TRUE(ValidTimeWindow(good)) << good;
    for (const char* bad : {"12:60:00", "1:00:00", "12:00:60", "12-00-00", "100:00:00", "ab:cd:ef"})
        EXPECT_FALSE(ValidTimeWindow(bad)) << bad;

    TRedundancyTexts texts{"0000000001/0002", 1, 0, "0", "00:10:00", "00:00:00"};
    EXPECT_EQ(RedundancyProblem(texts), "");  // difference 2 typed as 0 leaves its window unused
    // "0.0" has the same value as "0" but is not the same text, so the second difference counts as
    // entered and its zero window is refused.
    texts.Diff2Text = "0.0";
    EXPECT_EQ(RedundancyProblem(texts), LangText(764));
    texts.Window2 = "00:05:00";
    texts.Diff1 = 0;
    // Both windows are valid now, so the message comes from the first difference being 0.
    EXPECT_EQ(RedundancyProblem(texts), LangText(763));
    texts.Diff1 = 1;
    texts.Window1 = "00:00:00";
    EXPECT_EQ(RedundancyProblem(texts), LangText(764));
    // A window its field refuses never reaches the record, whichever window it is.
    for (const auto window : {&TRedundancyTexts::Window1, &TRedundancyTexts::Window2}) {
        TRedundancyTexts refused = texts;
        // Both windows are made valid first, so the one set next is the only cause of the refusal.
        refused.Window1 = refused.Window2 = "00:01:00";
        refused.*window = "12:60:00";
        EXPECT_EQ(RedundancyProblem(refused), LangText(705));
    }
    // Repairs the first window, so that the empty partner is the only problem left.
    texts.Window1 = "00:01:00";
    texts.Partner = "";
    EXPECT_EQ(RedundancyProblem(texts), LangText(761));
}

TEST(SensorSheetRules, DestinationsStatusOptionsAndValueFormat)
{
    const TObjectItemList addresses = {{"Addresses", 0}, {"Meier", 4}, {"Groups", 0}, {"Bereitschaft", 7}};
    EXPECT_EQ(DestinationIndex(addresses, 7), 3);
    // Header lines carry 0 as their object, so a search for 0 must not stop at one of them.
    EXPECT_EQ(DestinationIndex(addresses, 0), -1);
    EXPECT_EQ(DestinationIndex(addresses, 9), -1);
    EXPECT_EQ(DestinationOfEntry(addresses, 1), 4);
    EXPECT_EQ(DestinationOfEntry(addresses, 2), 0);  // a header line
    EXPECT_EQ(DestinationOfEntry(addresses, -1), 0);
    // The first option adds 1 and the second 2, but the second counts only together with the
    // first.
    EXPECT_EQ(StatusOptionsOf(false, true), 0);
    EXPECT_EQ(StatusOptionsOf(true, false), 1);
    EXPECT_EQ(StatusOptionsOf(true, true), 3);
    // The second argument is the largest number of decimals, not a fixed one, so no trailing zeros
    // appear.
    EXPECT_EQ(FormatSensorValue(50, 3), "50");
    EXPECT_EQ(FormatSensorValue(-0.126, 2), "-0.13");
    // 1.75 is exact in binary, so this is a true half and it must round up.
    EXPECT_EQ(FormatSensorValue(1.75, 1), "1.8");
}
