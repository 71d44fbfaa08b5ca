// The sensor functions over the fixture's hourly series: selection, values between stored
// values, flags, the cursor's steps, sums and means, value ranges and the sensor cache.

#include "core/base/ServiceRegistry.h"
#include "core/series/SensorDataStore.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationRecords.h"
#include "tests/script_env_functions/FunctionScripts.h"

namespace {

// 10 January 2024 at h:mm.
#define AT(h, m) "EncodeDate(2024, 1, 10) + EncodeTime(" #h ", " #m ", 0, 0)"

} // namespace

TEST_F(FunctionScriptTest, ValuesFlagsAndSteps)
{
    RunTable({
        // Selection pads the numbers; Value without arguments reads where SetSensor placed the cursor.
        {"Print(SetSensor('1', '1', " AT(2, 30) ")); Print(Value)", "3,00"},
        {"Print(Value(" AT(2, 30) ", '1', '1')); Print(' '); Print(ValueAvailable(" AT(
             2, 30) "));"
                    "Print(' '); Print(ValueAvailable(" AT(3, 0) "))",
         "3,00 False True"},
        {"Print(FormatFloat('0.000', InterpolatedValue(" AT(2, 30) ", '0000000001', '0001')))", "2,500"},
        // Between stored values the time counts as missing, while the cursor stands on the next value.
        {"var a: Integer; a := Attributes(" AT(2, 30) ", '1', '1'); Print(a); Print(IsMissing(a));"
                                                      "Print(IsMissing)",
         "1TrueFalse"},
        {"Print(Attributes(" AT(23, 59) " + EncodeTime(0, 1, 0, 0), '1', '1')); Print(IsNotForStatistics)",
         "4True"},
        {"Print(IsInvalid(2)); Print(IsEdited(7)); Print(IsEdited(8))", "TrueFalseTrue"},
        // The last value not flagged 0x2000.
        {"Print(LastValue('1', '1')); Print(' '); Print(DateTimeToStr(LastTime))", "23,00 10.01.2024 23:00:00"},
        {"SetSensor('1', '1', " AT(5, 0) "); Next; Print(Value); Previous; Previous; Print(Value);"
                                         "Print(DateTimeToStr(SensorTime))",
         "6,004,0010.01.2024 04:00:00"},
        {"var n: Integer; SetSensor('1', '1', " AT(1, 0) "); while not EOF do begin n := n + 1; Next; end;"
                                                         "Print(n); Print(BOF)",
         "24False"},
        // No sensor: the reading functions give their empty results.
        {"Print(Value); Print(EOF); Print(LastValue); Print(Attributes(" AT(1, 0) "))", "0,00False0,000"},
        {"Print(SetSensor('1', '99'))", "Cannot open Sensorconfiguration for 0000000001/0099"},
        {"Print(SetSensor('../x', '1'))", "Cannot open Sensorconfiguration for ../x/1"},
    });
}

TEST_F(FunctionScriptTest, SumsMeansAndRanges)
{
    RunTable({
        {"Print(Sum(EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), '1', '1'))", "276,00"},
        {"Print(Mean(EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), '1', '1'))", "12,00"},
        {"Print(Sum(EncodeDate(2024, 1, 12), EncodeDate(2024, 1, 13), '1', '1'))", "0,00"},
        {"Print(Mean(" AT(23, 30) ", EncodeDate(2024, 1, 11), '1', '1'))", "0,00"},
        {"Print(Sum(EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), '1', '7'))",
         "0,00|Runtime Error: Cannot open Sensorconfiguration for 0000000001/0007 [line: 1, column: 7, pos: "
         "7]"},
        {"GetValueRange(" AT(3, 0) ", " AT(6, 0) ", '1', '1'); Print(GetGlobalVar('_YMinAuto'));"
                                                 "Print(' '); Print(GetGlobalVar('_YMaxAuto'))",
         "3,00 6,00"},
        {"GetValueRange(EncodeDate(2024, 2, 1), EncodeDate(2024, 2, 2), '1', '1');"
         "Print(GetGlobalVar('_YMinAuto') + GetGlobalVar('_YMaxAuto'))",
         "0"},
    });
}

TEST_F(FunctionScriptTest, FormatsFollowTheContext)
{
    context->Formats.DecimalSeparator = QStringLiteral(",");
    EXPECT_EQ(Run("Print(FormatFloat('0.000', 2.5)); Print(' '); Print(ToStr(3.5)); Print(' ');"
                  "Print(ToStr(7)); Print(ToStr(True)); Print(' '); Print(ToStr(EncodeDate(2024, 1, 10)))"),
              "2,500 3,50 7 10.01.2024");
}

TEST_F(FunctionScriptTest, SeventhSensorFreesTheFirst)
{
    for (const char* sensor : {"0002", "0003", "0004", "0005", "0006", "0007"}) {
        workspace.AddSensor("0000000001", sensor, "S");
        CreateSensorDataStore(workspace.StationFolder("0000000001"), sensor, 0);
    }
    EXPECT_EQ(Run("SetSensor('1', '1', EncodeDate(2024, 1, 10) + EncodeTime(5, 0, 0, 0));"
                  "SetSensor('1', '2'); SetSensor('1', '3'); SetSensor('1', '4'); SetSensor('1', '5');"
                  "SetSensor('1', '6'); SetSensor('1', '1'); Print(Value)"),
              "5,00");
    EXPECT_EQ(context->SensorCache.Count(), 6);
    // The seventh frees the first; selecting it again reopens it at the series' start.
    EXPECT_EQ(Run("SetSensor('1', '7'); SetSensor('1', '1'); Print(Value)"), "1,00");
    EXPECT_EQ(context->SensorCache.Count(), 6);
}

TEST_F(FunctionScriptTest, SetWorkspaceKeepsEverythingForAnIndexOutside)
{
    EXPECT_EQ(Run("SetSensor('1', '1'); Print(SetWorkspace(0)); Print(SetWorkspace(100)); Print(LastValue)"),
              "FalseFalse23,00");
    EXPECT_EQ(context->WorkspaceNumber, 1);
}

namespace {

// Brings "virtual" sensors up to date by handing out a cursor of another store.
class TFakeVirtualUpdate : public IVirtualSensorUpdateService {
public:
    explicit TFakeVirtualUpdate(QString folder) : folder(std::move(folder)) {}
    std::unique_ptr<TBinSensorData> EnsureVirtualSensorCurrent(const QString&, const QString& station,
                                                               const QString& sensor, TSsParameter& p,
                                                               int) override
    {
        Calls << station + "/" + sensor;
        return std::make_unique<TBinSensorData>(folder, "0001", DisplayChainOf(p), 1);
    }
    QStringList Calls;

private:
    QString folder;
};

} // namespace

TEST_F(FunctionScriptTest, UpdateVirtualSensorTakesTheRecomputedCursor)
{
    TSsParameter p;
    InitSensorParams("0008", p);
    p.VirtualType = 1;
    workspace.AddSensor("0000000002", p);
    CreateSensorDataStore(workspace.StationFolder("0000000002"), "0008", 0);
    TFakeVirtualUpdate update(workspace.StationFolder("0000000001"));
    TService<IVirtualSensorUpdateService>::Register(&update);
    // A measured sensor is left as it is; the virtual one reads the recomputed series.
    EXPECT_EQ(Run("UpdateVirtualSensor('1', '1'); Print(LastValue); UpdateVirtualSensor('2', '8'); "
                  "Print(LastValue('2', '8'))"),
              "23,0023,00");
    TService<IVirtualSensorUpdateService>::Register(nullptr);
    EXPECT_EQ(update.Calls, QStringList({"0000000002/0008"}));
}
