// Stations and sensors from XML descriptions: a new station with its observer texts and sensors,
// an existing station whose second sensor cannot be created, and the UTC offset texts.

#include "script/env/functions/StationXml.h"

#include "core/base/ProgramOptions.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "tests/script_env_functions/FunctionScripts.h"

#include <QDir>
#include <QFile>

namespace {

class StationXmlTest : public FunctionScriptTest {
protected:
    StationXmlTest()
    {
        SetMainStationTree(&tree);
        ProgramOptions.Load_Cfg_On_Demand = false;
        AddWorkspaceNode(&tree, TWorkspaceFixture::Workspace);
    }
    ~StationXmlTest() override { SetMainStationTree(nullptr); }

    TSsParameter Sensor(const QString& station, const QString& sensor)
    {
        TSsParameter p;
        EXPECT_TRUE(ReadSensorParams(nullptr, workspace.StationFolder(station), sensor, 1, p));
        return p;
    }

    TStationTree tree;
};

} // namespace

TEST(UtcOffsetTextTest, HalfHourStepsFromMinusTwelveHours)
{
    const std::pair<const char*, int> cases[] = {{"01:00", 26},  {"+01:00", 26}, {"-12:00", 0},
                                                 {"+12:00", 48}, {"+00:00", 24}, {"-00:30", 23},
                                                 {"+05:45", -1}, {"1:00", -1}};
    for (const auto& [text, index] : cases) {
        EXPECT_EQ(UtcOffsetTextToIndex(text), index) << text;
    }
}

TEST_F(StationXmlTest, NewStationWithObserverTextsAndSensors)
{
    const char* script =
        "Print(AddStation('9', '<STATION><STATIONNAME>Delta</STATIONNAME><STATIONUTC>01:00</STATIONUTC>"
        "<STATIONOBSERVER><OBSERVERTEXT>Meier</OBSERVERTEXT><OBSERVERTEXT>Huber</OBSERVERTEXT></"
        "STATIONOBSERVER>"
        "<SENSOR><SENSORID>1</SENSORID><SENSORNAME>Pegel</SENSORNAME><UNIT>cm</UNIT><YMAX>2,5</YMAX>"
        "<APPLICATIONTYPE>GROUNDWATER</APPLICATIONTYPE></SENSOR>"
        "<SENSOR><SENSORNAME>no number</SENSORNAME></SENSOR>"
        "<SENSOR><SENSORID>2</SENSORID><STATUS><CHANNELS>2</CHANNELS><CHANNELNAME2>Pump</CHANNELNAME2>"
        "<ON2>on</ON2></STATUS></SENSOR></STATION>'))";
    EXPECT_EQ(Run(script), "+");
    TMsParameter station;
    ASSERT_TRUE(ReadStationParams(nullptr, workspace.WorkspaceFolder(), "0000000009", 1, station));
    EXPECT_EQ(station.Name.trimmed(), "Delta");
    EXPECT_EQ(station.TimeZone, 26);
    QFile observers(workspace.StationFolder("0000000009") + "ObserverTexts.txt");
    ASSERT_TRUE(observers.open(QIODevice::ReadOnly));
    EXPECT_EQ(observers.readAll(), "Meier\r\nHuber\r\n");
    const TSsParameter first = Sensor("0000000009", "0001");
    EXPECT_EQ(first.Name.trimmed(), "Pegel");
    EXPECT_EQ(first.Unit.trimmed(), "cm");
    EXPECT_FLOAT_EQ(first.YMax, 2.5f);
    EXPECT_EQ(first.UsageType, 3);
    const TSsParameter second = Sensor("0000000009", "0002");
    EXPECT_EQ(second.Name.trimmed(), "0002");
    EXPECT_EQ(second.UsageType, 1);
    EXPECT_EQ(second.StatusChannelCount, 2);
    EXPECT_EQ(second.StatusChannels[2].ChannelName.trimmed(), "Pump");
    EXPECT_NE(FindSensorNode(tree, 1, "0000000009", "0002"), nullptr);
    EXPECT_EQ(Run("Print(AddStation('', '<STATION></STATION>'))"), "- STATIONID missing");
    EXPECT_EQ(Run("Print(AddStation('../x', '<STATION></STATION>'))").rfind("-Invalid station number", 0),
              0u);
}

TEST_F(StationXmlTest, FailingSecondSensorLeavesTheFirst)
{
    // A folder where the second sensor's data file belongs keeps it from being created.
    QDir().mkpath(workspace.StationFolder("0000000001") + DataFileName("0004"));
    const std::string result =
        Run("Print(AddStation('1', '<STATION><STATIONID>1</STATIONID><STATIONNAME>Alpha</STATIONNAME>"
            "<SENSOR><SENSORID>3</SENSORID></SENSOR><SENSOR><SENSORID>4</SENSORID></SENSOR></STATION>'))");
    EXPECT_EQ(result.rfind("-", 0), 0u) << result;
    EXPECT_NE(FindSensorNode(tree, 1, "0000000001", "0003"), nullptr);
    EXPECT_EQ(FindSensorNode(tree, 1, "0000000001", "0004"), nullptr);
}
