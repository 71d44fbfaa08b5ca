// The system's script classes: statistics of the fixture sensor through TYearStatistic and
// TLongTermStatistic with their flags, and the errors of sensors that do not exist.

#include "tests/script_env_functions/FunctionScripts.h"

#include "script/env/ScriptCompletion.h"
#include "script/env/functions/SystemClasses.h"

#include <QTemporaryDir>

namespace {

TEST(ScriptStatisticFlagTest, StatusBitsBecomeTheScriptsFlag)
{
    const std::pair<std::uint16_t, int> cases[] = {{0, 0}, {0x8000, 2}, {0x4000, 1}, {0xC000, 3}, {0x0001, 0}};
    for (const auto& [status, flag] : cases) {
        EXPECT_EQ(ScriptStatisticFlag(status), flag) << status;
    }
}

TEST_F(FunctionScriptTest, YearStatisticAnswersDaysMonthsAndTheYear)
{
    RunTable({
        // An impossible date, a complete day, a day without data, the month with its extreme.
        {"var s: TYearStatistic; var f: Integer; var v: Float; var d: DateTime; begin "
         "s := TYearStatistic.Create('1', '1', 2024, False); "
         "v := s.GetMeanOfDay(2, 30, f); Print(FloatToStr(v) + ' ' + IntToStr(f) + ';'); "
         "v := s.GetSumOfDay(1, 11, f); Print(IntToStr(f) + ';'); "
         "v := s.GetMaxOfMonth(1, d, f); Print(FloatToStr(v) + ' ' + FormatDateTime('dd.mm. hh:nn', d) + ';'); "
         "v := s.GetMeanOfMonth(3, f); Print(IntToStr(f)); s.Destroy; end",
         "0,00 1;3;23,00 10.01. 23:00;1"},
        // Without instantaneous values the stored extremes stand in; a year outside has no data.
        {"var s: TLongTermStatistic; var f: Integer; var d: DateTime; begin "
         "s := TLongTermStatistic.Create('1', '1', 2023, 2024, False); "
         "Print(FloatToStr(s.maximum) + ' ' + FloatToStr(s.GetLongTermInstMax(d)) + ' ' + "
         "FormatDateTime('dd.mm.yyyy hh:nn', d)); s.GetMeanOfYear(2022, f); Print(' ' + IntToStr(f)); s.Destroy; end",
         "23,00 23,00 10.01.2024 23:00 1"},
        {"var s: TLongTermStatistic; begin s := TLongTermStatistic.Create('1', '99', 2023, 2024); Print('on'); end",
         "|Error: Failed to create TLongTermStatistic. Unknown Sensor: 0000000001/0099"},
        {"var s: TTidalStatistic; begin s := TTidalStatistic.Create('1', '98', '99', 2024); Print('on'); end",
         "on|Error: TTidalStatistic: Unknown Sensor: 1/98"},
    });
}

} // namespace

namespace {

TEST_F(FunctionScriptTest, SplineKeepsItsControlPointsAndInterpolatesBetweenThem)
{
    RunTable({
        // A repeated x changes nothing; points outside 1..Count read as 0, 0; outside the points the
        // value is 0.
        {"var s: TSpline; var x, y: Float; begin s := TSpline.Create; s.AddControlPoint(0, 0); "
         "s.AddControlPoint(1, 1); s.AddControlPoint(2, 0); s.AddControlPoint(1, 5); Print(s.Count); "
         "s.GetControlPoint(2, x, y); Print(' ' + FloatToStr(x) + '/' + FloatToStr(y)); "
         "x := 7; s.GetControlPoint(0, x, y); Print(' ' + FloatToStr(x) + '/' + FloatToStr(y)); "
         "Print(' ' + FloatToStr(s.GetValue(1)) + ' ' + FloatToStr(s.GetValue(3))); "
         "if s.GetValue(0.5) > 0.5 then Print(' True'); "
         "s.DeleteControlPoint(1); s.DeleteControlPoint(9); Print(' ' + IntToStr(s.Count)); s.Destroy; end",
         "3 1,00/1,00 0,00/0,00 1,00 0,00 True 2"},
    });
}

TEST_F(FunctionScriptTest, TableIsCreatedFilledLocatedAndReadBack)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("GAUGES.DB");
    const std::string out = Run(QString(
        "var t: TTable; begin t := TTable.Create; "
        "if not t.Open('%1') then Print('closed '); "
        "t.AddFieldDef('Name', 'String', 20, True); t.AddFieldDef('Level', 'Float', 0, False); "
        "t.AddFieldDef('Note', 'Memo', 30, False); t.AddIndexDef('', 'Name', 'primary;unique'); "
        "t.CreateTable('%1', 'PARADOX', 7); "
        "if t.Open('%1') then Print('open '); "
        "t.Append; t.SetFieldValueByName('Name', 'Rhine'); t.SetFieldValueByName('Level', 2.5); "
        "t.SetFieldValueByName('Note', 'high'); t.Post; "
        "t.Append; t.SetFieldValueByName('Name', 'Main'); t.SetFieldValueByName('Level', 1); t.Post; "
        "if t.Locate('Name', 'rhi', 'caseinsensitive;partialkey') then "
        "Print(t.GetFieldValueByName('Name') + ' ' + FloatToStr(t.GetFieldValueByName('Level')) + ' ' + "
        "t.GetFieldValueByName('Note')); "
        "if not t.Locate('Name', 'rhi', '') then Print(' exact'); "
        "t.First; Print(' ' + t.GetFieldValueByName('Name')); "
        "try t.SetFieldValueByName('Missing', 1); except Print(' refused'); end; "
        "t.Close; t.Destroy; end")
                                    .arg(file));
    EXPECT_EQ(out, "closed open Rhine 2,50 high exact Main refused");
}

TEST_F(FunctionScriptTest, CompletionListsTheMethodsOfTheClassesWithTheirSignatures)
{
    const TClassMethods methods = ScriptClassMethods();
    EXPECT_EQ(methods.Names("TSTRINGLIST", "AD"), QStringList({"Add", "AddStrings", "AddObject"}));
    EXPECT_EQ(methods.Names("TYEARSTATISTIC", "GETMEANOF"),
              QStringList({"GetMeanOfDay", "GetMeanOfMonth", "GetMeanOfYear"}));
    EXPECT_EQ(methods.Signature("TYEARSTATISTIC", "GetMeanOfDay"),
              "GetMeanOfDay( month Integer, day Integer, flag Integer):Float");
    EXPECT_EQ(methods.Signature("TSTRINGLIST", "Create"), "Create()");
    EXPECT_TRUE(methods.Names("TNOSUCHCLASS", "").isEmpty());
    EXPECT_EQ(methods.Signature("TNOSUCHCLASS", "Create"), "");
}

} // namespace
