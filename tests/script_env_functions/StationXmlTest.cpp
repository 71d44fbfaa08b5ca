// Stations and sensors from XML descriptions: a new station with its observer texts and sensors,
// an existing station whose second sensor cannot be created, formula and time-correction sensors
// with the station's platform and device tags, refused tags, and the UTC offset texts.

#include "script/env/functions/StationXml.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "core/db/WorkspaceRows.h"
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

TEST_F(StationXmlTest, AFormulaAndATimeCorrectionArriveAsVirtualSensors)
{
    const char* script =
        "Print(AddStation('7', '<STATION><STATIONPHONENO1>0711 123</STATIONPHONENO1>"
        "<STATIONPLATFORMID>AB12</STATIONPLATFORMID><STATIONPLATFORMBAUDRATE>300</STATIONPLATFORMBAUDRATE>"
        "<DEVICETYPE>Zuv Tallimar</DEVICETYPE>"
        "<SENSOR><SENSORID>2</SENSORID><VIRTUAL><TYPE>FORMULA</TYPE><START>20240110063000</START>"
        "<INVALIDMODE>LAST</INVALIDMODE><Y0>1,5</Y0>"
        "<SOURCE><SOURCESTATION>1</SOURCESTATION><SOURCESENSOR>1</SOURCESENSOR></SOURCE>"
        "<SOURCE><NUMBER>2</NUMBER><SOURCESTATION>1</SOURCESTATION><SOURCESENSOR>3</SOURCESENSOR>"
        "<VALUETYPE>MEAN</VALUETYPE><INTERPOLATE>TRUE</INTERPOLATE><TIMEOFFSET><HOURS>1</HOURS>"
        "<MINUTES>30</MINUTES><SIGN>-</SIGN></TIMEOFFSET></SOURCE>"
        "<FORMULA><TEXT>X1+X2</TEXT></FORMULA><FORMULA><NUMBER>1</NUMBER><TEXT>X1</TEXT></FORMULA>"
        "<CONDITION><NUMBER>1</NUMBER><TEXT>X2>0</TEXT></CONDITION></VIRTUAL></SENSOR>"
        "<SENSOR><SENSORID>3</SENSORID><VIRTUAL><TYPE>TIMECORRECTION</TYPE><MODE>RELATIVE</MODE>"
        "<UTC>SUBTRACT</UTC><SOURCE><SOURCESTATION>1</SOURCESTATION><SOURCESENSOR>1</SOURCESENSOR></SOURCE>"
        "<SOURCE><NUMBER>2</NUMBER><SOURCESTATION>7</SOURCESTATION><SOURCESENSOR>2</SOURCESENSOR></SOURCE>"
        "</VIRTUAL></SENSOR></STATION>'))";
    EXPECT_EQ(Run(script), "+");

    TMsParameter station;
    ASSERT_TRUE(ReadStationParams(nullptr, workspace.WorkspaceFolder(), "0000000007", 1, station));
    EXPECT_EQ(station.CommText2.trimmed(), "PLATFORM ID:AB12\r\nBAUDRATE:300");
    EXPECT_EQ(station.DeviceType, 25);
    EXPECT_EQ(station.CommType, 1);
    EXPECT_EQ(station.ProtocolType, 0);
    EXPECT_EQ(station.SerialSettings, " 192008N1");

    const TSsParameter formula = Sensor("0000000007", "0002");
    ASSERT_EQ(formula.VirtualType, vtFormula);
    const auto* f = formula.VirtualDef.As<TViFormel>();
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->ValidFrom, EncodeDate(2024, 1, 10) + EncodeTime(6, 30, 0), 1e-6);
    EXPECT_EQ(f->InvalidSourceMode, 1);
    EXPECT_FLOAT_EQ(f->Y0, 1.5f);
    EXPECT_EQ(f->SourceStation[1], "0000000001");
    EXPECT_EQ(f->SourceSensor[2], "0003");
    EXPECT_FALSE(f->SourceInterpolate[1]);
    EXPECT_TRUE(f->SourceInterpolate[2]);
    EXPECT_EQ(f->SourceParam[2], 1);
    EXPECT_NEAR(f->SourceOffset[2], -1.5 / 24, 1e-9);
    EXPECT_EQ(f->Formula[1].trimmed(), "X1+X2");
    EXPECT_EQ(f->Formula[2].trimmed(), "X1");
    EXPECT_EQ(f->Condition[2].trimmed(), "X2>0");
    EXPECT_EQ(GetVirtualSensorOfSource(workspace.WorkspaceFolder(), "0000000001/0003"), "0000000007/0002");
    EXPECT_EQ(FindSensorNode(tree, 1, "0000000007", "0002")->DataAs<TSensor>()->VirtType, vtFormula);

    const TSsParameter correction = Sensor("0000000007", "0003");
    ASSERT_EQ(correction.VirtualType, vtTimeCorrection);
    const auto* c = correction.VirtualDef.As<TViTimeCorrection>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CorrectionUnit, 2);
    EXPECT_EQ(c->CorrectionMode, 1);
    EXPECT_EQ(c->CorrectionUTC, 2);
    EXPECT_EQ(c->SourceSensor[2], "0002");
}

TEST_F(StationXmlTest, AnExistingSensorDescribedAsFormulaBecomesOne)
{
    ASSERT_EQ(Run("Print(AddStation('7', '<STATION><SENSOR><SENSORID>2</SENSORID></SENSOR></STATION>'))"), "+");
    ASSERT_EQ(Sensor("0000000007", "0002").VirtualType, vtNone);
    EXPECT_EQ(Run("Print(AddStation('7', '<STATION><SENSOR><SENSORID>2</SENSORID><VIRTUAL><TYPE>FORMULA</TYPE>"
                  "<SOURCE><SOURCESTATION>1</SOURCESTATION><SOURCESENSOR>1</SOURCESENSOR></SOURCE>"
                  "<FORMULA><TEXT>X1*2</TEXT></FORMULA></VIRTUAL></SENSOR></STATION>'))"),
              "+");
    const TSsParameter p = Sensor("0000000007", "0002");
    ASSERT_EQ(p.VirtualType, vtFormula);
    EXPECT_EQ(p.VirtualDef.As<TViFormel>()->Formula[1].trimmed(), "X1*2");
    EXPECT_EQ(GetVirtualSensorOfSource(workspace.WorkspaceFolder(), "0000000001/0001"), "0000000007/0002");
    EXPECT_EQ(FindSensorNode(tree, 1, "0000000007", "0002")->DataAs<TSensor>()->VirtType, vtFormula);
}

// A tag that cannot be taken is named in the result; its sensor is not stored as something else.
TEST_F(StationXmlTest, ATagThatCannotBeTakenIsNamedAndItsSensorNotStored)
{
    const QString longText(201, QLatin1Char('X'));
    const std::pair<QString, const char*> cases[] = {
        {"<VIRTUAL><TYPE>ETA</TYPE></VIRTUAL>", "-Tag TYPE"},
        {"<VIRTUAL><TYPE>FORMULA</TYPE><SOURCE><NUMBER>7</NUMBER></SOURCE></VIRTUAL>", "-Tag SOURCE/NUMBER"},
        {"<VIRTUAL><TYPE>TIMECORRECTION</TYPE><SOURCE><NUMBER>3</NUMBER></SOURCE></VIRTUAL>", "-Tag SOURCE/NUMBER"},
        {"<VIRTUAL><TYPE>FORMULA</TYPE><SOURCE><SOURCESTATION>../x</SOURCESTATION></SOURCE></VIRTUAL>",
         "-Tag SOURCE/SOURCESTATION"},
        {"<VIRTUAL><TYPE>FORMULA</TYPE><FORMULA><TEXT>" + longText + "</TEXT></FORMULA></VIRTUAL>",
         "-Tag FORMULA/TEXT"},
        {"<VIRTUAL><TYPE>FORMULA</TYPE><CONDITION><TEXT>X1>0</TEXT></CONDITION></VIRTUAL>", "-Tag CONDITION/NUMBER"},
        {"<VIRTUAL><TYPE>FORMULA</TYPE><START>2024</START></VIRTUAL>", "-Tag START"},
        {"<VIRTUAL><TYPE>FORMULA</TYPE><INVALIDMODE>SOMETIMES</INVALIDMODE></VIRTUAL>", "-Tag INVALIDMODE"},
        {"<INTERVAL>often</INTERVAL>", "-Tag INTERVAL"},
    };
    for (const auto& [tags, expected] : cases) {
        const std::string result =
            Run("Print(AddStation('8', '<STATION><SENSOR><SENSORID>5</SENSORID>" + tags + "</SENSOR></STATION>'))");
        EXPECT_EQ(result.rfind(expected, 0), 0u) << result;
        EXPECT_EQ(FindSensorNode(tree, 1, "0000000008", "0005"), nullptr) << expected;
    }
    const std::string result = Run("Print(AddStation('8', '<STATION><STATIONPLATFORMID>0123456789ABCDEF0123"
                                   "</STATIONPLATFORMID><SENSOR><SENSORID>6</SENSORID></SENSOR></STATION>'))");
    EXPECT_EQ(result.rfind("-Tag STATIONPLATFORMID", 0), 0u) << result;
    EXPECT_NE(FindSensorNode(tree, 1, "0000000008", "0006"), nullptr);
}
