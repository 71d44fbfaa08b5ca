// Station and sensor settings by key, the alarm levels' numbering, a station's free entries, and
// the sensors of the station tree.

#include "core/base/ProgramOptions.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "tests/script_env_functions/FunctionScripts.h"

namespace {

// Stores the settings the table tests read back: station 1 gets an INI text and a time zone,
// station 3 gets a sensor 0007 with three alarm levels. GoogleTest builds the fixture anew for
// each test, so these rows are written before every test body runs.
class StationFunctionTest : public FunctionScriptTest {
protected:
    StationFunctionTest()
    {
        // The record is read before it is written, because the write takes a whole record: fields
        // not set below go back as they were read.
        TMsParameter station;
        ReadStationParams(nullptr, workspace.WorkspaceFolder(), "0000000001", TWorkspaceFixture::Workspace,
                          station);
        // One entry is written without and one with blanks around the equals sign. The test looks
        // them up as 'pump' and 'VALVE', so neither the blanks nor the letter case may matter.
        station.IniText = "Pump=On\r\nValve = Off";
        // The index counts half hours from minus twelve hours: 26 / 2 - 12 = +1 hour. Scripts get
        // it as a fraction of a day, hence zone * 24 gives 1,00.
        station.TimeZone = 26;
        WriteStationParams(workspace.WorkspaceFolder(), "0000000001", station, TWorkspaceFixture::Workspace);

        TSsParameter p;
        InitSensorParams("0007", p);
        p.Name = "Pegel";
        p.Decimals = 2;
        p.LimitCount = 3;
        // Kind 0 is an upper level and 1 a lower one, so the three used slots are upper 10, upper
        // 20 and lower 5.
        p.LimitKind = {{0, 0, 1, 0, 0, 0}};
        p.LimitValue = {{10, 20, 5, 0, 0, 0}};
        p.LimitText = {{"High", "Higher", "Low", "", "", ""}};
        workspace.AddSensor("0000000003", p);
    }
};

} // namespace

TEST_F(StationFunctionTest, StationSettingsByKey)
{
    // A call that names a station makes it current for later calls without one, which is why
    // 'name' alone gives Bravo again. Unknown entries read as empty, unknown keys raise an error
    // at the position of the call: "Print(" takes six columns, so column 7.
    RunTable({
        {"Print(GetStationConfig('path', '1'))",
         (workspace.WorkspaceFolder() + "00000000.01/").toUtf8().constData()},
        {"Print(GetStationConfig('NAME', '2') + ' ' + GetStationConfig('name'))", "Bravo Bravo"},
        {"var zone: Float; zone := GetStationConfig('TIMEZONE', '1'); Print(zone * 24)", "1,00"},
        {"Print(GetStationVar('pump', '1') + GetStationVar('VALVE') + GetStationVar('none'))", "OnOff"},
        {"Print(GetSensorCount('3'))", "2"},
        {"Print(GetStationConfig('COLOUR', '1'))",
         "|Runtime Error: Unknown Config COLOUR [line: 1, column: 7, pos: 7]"},
    });
}

TEST_F(StationFunctionTest, SensorSettingsAndAlarmLevels)
{
    // The long row splits into counts 3, 2 and 1, then 20,00 for upper level 2, 0 for the upper
    // level 3 that does not exist, 5,00 for the lower level and 10,00 for LIMIT. The missing upper
    // text 3 prints as nothing.
    RunTable({
        {"Print(GetSensorConfig('formatstring', '3', '7') + ' ' + GetSensorConfig('NAME'))", "0.00 Pegel"},
        // Upper levels first: lower level 1 is level 3.
        {"GetSensorConfig('NAME', '3', '7'); Print(GetSensorConfig('LIMITCOUNT')); "
         "Print(GetSensorConfig('UPPERLIMITCOUNT'));"
         "Print(GetSensorConfig('LOWERLIMITCOUNT')); Print(' '); Print(GetSensorConfig('UPPERLIMIT2'));"
         "Print(GetSensorConfig('UPPERLIMIT3')); Print(GetSensorConfig('LOWERLIMIT1')); "
         "Print(GetSensorConfig('LIMIT'));"
         "Print(' ' + GetSensorConfig('LOWERLIMITTEXT1') + GetSensorConfig('UPPERLIMITTEXT3') + ' ');"
         "Print(GetSensorConfig('LOWERLIMITCOLOR1') = GetSensorConfig('LIMITCOLOR3')); "
         "Print(GetSensorConfig('UPPERX'))",
         "321 20,0005,0010,00 Low True0"},
        // A station alone leaves the current sensor.
        {"SetSensor('3', '7'); Print(GetSensorConfig('NAME', '1'))", "Pegel"},
        {"SetSensor('3', '7'); Print(GetSensorConfig('size'))",
         "|Runtime Error: Unknown Config SIZE [line: 1, column: 28, pos: 28]"},
        // Keys of the limit rows always read as limits: a malformed level number gives 0, LIMIT
        // without a digit level 1.
        {"GetSensorConfig('NAME', '3', '7'); Print(GetSensorConfig('UPPERX')); "
         "Print(GetSensorConfig('LOWERFOO'));"
         "Print(' '); Print(GetSensorConfig('LIMITFOO') = GetSensorConfig('LIMIT1'));"
         "Print(' ' + GetSensorConfig('LIMITTEXTX') + '|' + GetSensorConfig('LOWERLIMITTEXT9') + '|')",
         "00 True High||"},
        // Without a current sensor the cursor's settings are false.
        {"Print(GetSensorConfig('TRANSFORMFACTOR')); Print(GetSensorConfig('TRANSFORMOFFSET'));"
         "Print(GetSensorConfig('TRANSFORMACTIVE')); Print('[' + GetSensorConfig('REFPOINT') + ']')",
         "FalseFalseFalse[0]"},
    });
}

TEST_F(StationFunctionTest, SensorsOfTheTree)
{
    // The tree is local while the main tree is a global pointer, so the pointer has to be taken
    // back before this test ends.
    TStationTree tree;
    SetMainStationTree(&tree);
    // With loading on demand off, adding the node loads the workspace at once, which the assertion
    // below depends on.
    ProgramOptions.Load_Cfg_On_Demand = false;
    AddWorkspaceNode(&tree, TWorkspaceFixture::Workspace);
    ASSERT_TRUE(WorkspaceLoaded[1]);
    // Set only in the tree object, so the 4,50 printed below shows that the status comes from the
    // tree and not from stored rows.
    FindSensorNode(tree, 1, "0000000001", "0001")->DataAs<TSensor>()->LastValue = 4.5;
    EXPECT_EQ(
        Run("Print(SensorExists('1', '2')); Print(SensorExists('1', '9')); Print(SensorExists('1', ''));"
            "Print(' '); Print(GetSensorStatus('name', '1', '1')); SetSensor('1', '1'); "
            "Print(GetSensorStatus('LASTVALUE'))"),
        "TrueFalseFalse Pegel4,50");
    EXPECT_EQ(Run("Print(GetSensorStatus('Depth', '1', '1'))"),
              "|Runtime Error: Unknown Status DEPTH [line: 1, column: 7, pos: 7]");
    // Without the loaded workspace the sensor list the loading left answers, and the tree knows
    // no sensor state.
    SetMainStationTree(nullptr);
    WorkspaceLoaded[1] = false;
    EXPECT_EQ(Run("Print(SensorExists('1', '2')); Print(SensorExists('1', '9'))"), "TrueFalse");
    // The message shows the numbers padded to ten and four digits, although the script passed '1'
    // and '1'.
    EXPECT_EQ(Run("Print(GetSensorStatus('NAME', '1', '1'))"),
              "|Runtime Error: Unknown Sensor 0000000001/0001 [line: 1, column: 7, pos: 7]");
}

// The lookups' errors reach the script's try/except, which goes on after them.
TEST_F(StationFunctionTest, AnUnknownKeyOrSensorCanBeHandledByTheScript)
{
    // The trailing '!' is printed after the handler, so it shows the script went on. The last row
    // uses a valid key: there the sensor lookup fails, because this test loads no tree.
    RunTable({
        {"try Print(GetStationConfig('COLOUR', '1')); except Print('station'); end; Print('!')", "station!"},
        {"try Print(GetSensorConfig('SIZE', '3', '7')); except Print('sensor'); end; Print('!')", "sensor!"},
        {"try Print(GetSensorStatus('NAME', '1', '1')); except Print('status'); end; Print('!')", "status!"},
    });
}
