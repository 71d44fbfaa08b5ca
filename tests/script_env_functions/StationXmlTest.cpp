// Stations and sensors from XML descriptions: a new station with its observer texts and sensors,
// an existing station whose second sensor cannot be created, formula and time-correction sensors
// with the station's platform and device tags, refused tags, and the UTC offset texts. A sensor's
// definition changed by a description or a script's table leaves the summary row, the tree object,
// the marks of a virtual sensor and its source links the sensor dialog leaves; a description never
// gives stored values another interval; a platform text that does not fit is told in the user's
// language with what was stored.

#include "script/env/functions/StationXml.h"

#include "core/base/ColumnFit.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/ServiceRegistry.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/NewValueServices.h"
#include "core/series/SensorDataStore.h"
#include "core/series/ValueReaders.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationTree.h"
#include "core/stations/WorkspaceLoader.h"
#include "intake/formula/FormulaSeries.h"
#include "intake/virtual/VirtualSensorServices.h"
#include "platform/table/Table.h"
#include "script/env/functions/ScriptTable.h"
#include "shell/dialogs/SensorDialogModel.h"
#include "tests/script_env_functions/FunctionScripts.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <functional>
#include <optional>

namespace {

// Each of the three stations gets the same sensor and then the same change by a different road.
// The numbers are full ten-digit ones because MarksOf compares them with the stored text.
constexpr char DialogStation[] = "0000000010";
constexpr char DescriptionStation[] = "0000000011";
constexpr char ScriptStation[] = "0000000012";

// What a definition change leaves besides the record, with the station number left out so that
// two stations changed by two roads compare.
struct TStoredMarks {
    QStringList Summary;        // the QUICKCFG3 row without its last values
    QStringList InvalidRanges;  // SVX<sensor>
    QStringList SourceLinks;    // SS_TO_VS rows of the sensor
    QString TreeSensor;
    QString ReloadedSensor;     // the tree object a new load builds from the summary
    // A member added here is compared automatically, but PrintTo has to be extended by hand for a
    // failure to show it.
    bool operator==(const TStoredMarks&) const = default;
};

// GoogleTest finds this function through its argument's namespace, so it has to stay beside
// TStoredMarks. Without it a failed comparison would not show which part differs.
void PrintTo(const TStoredMarks& m, std::ostream* os)
{
    *os << "\n summary " << m.Summary.join(" / ").toStdString() << "\n ranges " << m.InvalidRanges.join(" / ").toStdString()
        << "\n links " << m.SourceLinks.join(" / ").toStdString() << "\n tree " << m.TreeSensor.toStdString()
        << "\n reloaded " << m.ReloadedSensor.toStdString();
}

// Returns the rows that keep accepts as text, cells joined by '|' and the columns in skip left
// out. A missing table gives the single row "none", while an existing table without a match gives
// an empty list, so the two cases stay distinguishable. Rows keep the table's order, which makes
// comparisons sensitive to it.
QStringList Rows(const QString& folder, const QString& name, const std::function<bool(TTable&)>& keep,
                 const QStringList& skip = {})
{
    TTable table;
    table.DatabaseName = folder;
    table.TableName = name;
    if (!table.Exists())
        return {"none"};
    table.ReadOnly = true;
    table.Open();
    QStringList rows;
    for (table.First(); !table.Eof(); table.Next()) {
        if (!keep(table))
            continue;
        QStringList cells;
        for (int i = 0; i < table.FieldCount(); ++i)
            if (!skip.contains(table.Fields(i).Def().Name))
                cells << table.Fields(i).AsString().trimmed();  // texts are stored padded
        rows << cells.join('|');
    }
    return rows;
}

// Flattens what the tree holds for a sensor into one comparable text. A missing node and a node
// without sensor data both give "none". The node's text carries the sensor's name and number but
// not its station, so sensors of different stations can compare equal.
QString SensorText(const TTreeNode* node)
{
    const TSensor* s = node ? node->DataAs<TSensor>() : nullptr;
    if (!s)
        return "none";
    // Levels count from 1, and only those up to LevelCount are used, so leftovers in higher slots
    // cannot make two sensors differ.
    QStringList levels;
    for (int k = 1; k <= s->LevelCount; ++k)
        levels << QString("%1:%2").arg(s->Level[k]).arg(s->LevelType[k]);
    return QString("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(node->Text(), s->Unit.trimmed())
        .arg(s->PostDigits)
        .arg(s->VirtType)
        .arg(s->NotifyMode)
        .arg(s->Hide)
        .arg(s->AppType)
        .arg(levels.join(','));
}

// Loads the workspace into a tree of its own and makes that the main tree, so scripts and direct
// calls to AddStationFromXml work on the same nodes.
class StationXmlTest : public FunctionScriptTest {
protected:
    StationXmlTest()
    {
        // The tree is made the main one and loading on demand is switched off before the workspace
        // node is added, so the tests find the sensors already in the tree.
        SetMainStationTree(&tree);
        ProgramOptions.Load_Cfg_On_Demand = false;
        AddWorkspaceNode(&tree, TWorkspaceFixture::Workspace);
    }
    // The body of a destructor runs before its members are destroyed, so the global pointer is
    // cleared while the tree still exists.
    ~StationXmlTest() override { SetMainStationTree(nullptr); }

    // Reads the stored record afresh, so the checks see what was written and not what the tree
    // holds. A failed read is reported without ending the test, and the record is returned anyway.
    // Both numbers are needed in their padded form.
    TSsParameter Sensor(const QString& station, const QString& sensor)
    {
        TSsParameter p;
        EXPECT_TRUE(ReadSensorParams(nullptr, workspace.StationFolder(station), sensor, 1, p));
        return p;
    }

    // Skips the script layer and calls the import directly for workspace 1. The result is "+" on
    // success, or a text starting with "-" that names the refused tag.
    QString Describe(const QString& station, const QString& sensorTags)
    {
        return AddStationFromXml(tree, 1, station, "<STATION><SENSOR>" + sensorTags + "</SENSOR></STATION>");
    }

    // Collects the marks from the stored tables, from the live tree and from a second tree loaded
    // from scratch. The columns with the station number and the last values are dropped, because
    // they would differ between stations whose definitions are equal.
    TStoredMarks MarksOf(const QString& station, const QString& sensor)
    {
        const QString id = SensorId(station, sensor);
        TStoredMarks m;
        m.Summary = Rows(workspace.WorkspaceFolder(), "QUICKCFG3",
                         [&](TTable& t) {
                             return t.FieldByName("MS_NR").AsString() == station &&
                                    t.FieldByName("SS_NR").AsString() == sensor;
                         },
                         {"MS_NR", "LASTVALUE", "LASTTIME", "LASTMOMVALUE", "LASTMOMTIME"});
        // A sensor without such a table yields "none", so two roads agree only if both create the
        // table or neither does.
        m.InvalidRanges = Rows(workspace.StationFolder(station), "SVX" + sensor, [](TTable&) { return true; });
        m.SourceLinks = Rows(workspace.WorkspaceFolder(), "SS_TO_VS",
                             [&](TTable& t) { return t.FieldByName("VIRTUAL").AsString() == id; }, {"VIRTUAL"});
        m.TreeSensor = SensorText(FindSensorNode(tree, 1, station, sensor));
        // The loaded flag is cleared so that the second tree is really filled from the stored
        // summary. The fixture's tree is made the main one again before this local tree is
        // destroyed, or the global pointer would dangle.
        TStationTree reloaded;
        SetMainStationTree(&reloaded);
        WorkspaceLoaded[TWorkspaceFixture::Workspace] = false;
        AddWorkspaceNode(&reloaded, TWorkspaceFixture::Workspace);
        m.ReloadedSensor = SensorText(FindSensorNode(reloaded, 1, station, sensor));
        SetMainStationTree(&tree);
        return m;
    }

    // Direct calls take this tree as an argument, while scripts reach it through the global
    // pointer set in the constructor.
    TStationTree tree;
};

// Without a NUMBER tag the source goes into slot 1, so X1 in a formula means sensor 0001 of
// station 1.
const QString FormulaSource =
    "<SOURCE><SOURCESTATION>1</SOURCESTATION><SOURCESENSOR>1</SOURCESENSOR></SOURCE>";

// Passing extra replaces the default interval instead of adding to it, so a caller has to bring
// its own INTERVAL tag. The formula text goes in unescaped: a '<' or '&' in it would break the
// XML.
QString Formula(const QString& text, const QString& extra = "<INTERVAL>36000</INTERVAL>")
{
    return "<SENSORNAME>Fluss</SENSORNAME><UNIT>m3/s</UNIT>" + extra + "<VIRTUAL><TYPE>FORMULA</TYPE>" +
           FormulaSource + "<FORMULA><TEXT>" + text + "</TEXT></FORMULA></VIRTUAL>";
}

// Takes finished tags, not a mode name, so a case can pass MODE, UTC or both.
QString Correction(const QString& mode)
{
    return "<INTERVAL>36000</INTERVAL><VIRTUAL><TYPE>TIMECORRECTION</TYPE>" + mode + FormulaSource + "</VIRTUAL>";
}

// A sensor without a VIRTUAL tag and with a fixed interval, so two descriptions differ only in the
// name or the digits passed.
QString Measured(const QString& name, int digits)
{
    return QString("<SENSORNAME>%1</SENSORNAME><UNIT>cm</UNIT><INTERVAL>9000</INTERVAL><RIGHTDIGITS>%2</RIGHTDIGITS>")
        .arg(name)
        .arg(digits);
}

// A change written straight by a script's table: the table in the station folder ("%1" the
// sensor), how its row is found, the column and its new value.
struct TScriptEdit {
    const char* Table;
    // Has to leave the cursor on the row to change, because Edit follows directly.
    std::function<void(IScriptTableCursor&, const QString& sensor)> Row;
    const char* Column;
    QString Value;
};

// One kind of definition change, written down once for each road. The three forms must mean the
// same change, since the marks they leave are compared for equality.
struct TKindCase {
    const char* Kind;
    QString Before;  // sensor tags of the description that creates the sensor
    QString After;   // the same sensor with one kind of definition changed
    // The same change made in the sensor dialog's controls, with the marks they set.
    std::function<void(TSensorDialogModel&)> InDialog;
    // The same change by a script's table; none when a script cannot express it by one column.
    std::optional<TScriptEdit> InScriptTable;
};

// ASSERT_TRUE needs a function returning void and leaves only this function when the row is not
// found.
void SensorRow(IScriptTableCursor& t, const QString& sensor)
{
    ASSERT_TRUE(t.Locate({"NR"}, sensor, 0));
}

// The definition table's row of formula 1: the second.
void FirstFormulaRow(IScriptTableCursor& t, const QString&)
{
    t.First();
    t.Next();
}

} // namespace

TEST(UtcOffsetTextTest, HalfHourStepsFromMinusTwelveHours)
{
    // The index is twice the sum of offset and twelve hours: "01:00" gives (1 + 12) * 2 = 26 and
    // "-00:30" gives 11.5 * 2 = 23. An offset off the half-hour grid or an hour of one digit gives
    // -1.
    const std::pair<const char*, int> cases[] = {{"01:00", 26},  {"+01:00", 26}, {"-12:00", 0},
                                                 {"+12:00", 48}, {"+00:00", 24}, {"-00:30", 23},
                                                 {"+05:45", -1}, {"1:00", -1}};
    for (const auto& [text, index] : cases) {
        EXPECT_EQ(UtcOffsetTextToIndex(text), index) << text;
    }
}

TEST_F(StationXmlTest, NewStationWithObserverTextsAndSensors)
{
    // The sensor without a SENSORID is included on purpose: it must not turn the result into an
    // error. YMAX is written with a decimal comma.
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
    // The observer texts are stored in a file in the station folder, one per line with CR LF, in
    // the order of their tags.
    QFile observers(workspace.StationFolder("0000000009") + "ObserverTexts.txt");
    ASSERT_TRUE(observers.open(QIODevice::ReadOnly));
    EXPECT_EQ(observers.readAll(), "Meier\r\nHuber\r\n");
    const TSsParameter first = Sensor("0000000009", "0001");
    EXPECT_EQ(first.Name.trimmed(), "Pegel");
    EXPECT_EQ(first.Unit.trimmed(), "cm");
    EXPECT_FLOAT_EQ(first.YMax, 2.5f);
    // GROUNDWATER is stored as 3; the second sensor, which has no such tag, gets 1.
    EXPECT_EQ(first.UsageType, 3);
    const TSsParameter second = Sensor("0000000009", "0002");
    // A sensor described without a name takes its padded number as its name.
    EXPECT_EQ(second.Name.trimmed(), "0002");
    EXPECT_EQ(second.UsageType, 1);
    EXPECT_EQ(second.StatusChannelCount, 2);
    // Channels count from 1, so CHANNELNAME2 is found at index 2.
    EXPECT_EQ(second.StatusChannels[2].ChannelName.trimmed(), "Pump");
    EXPECT_NE(FindSensorNode(tree, 1, "0000000009", "0002"), nullptr);
    EXPECT_EQ(Run("Print(AddStation('', '<STATION></STATION>'))"), "- STATIONID missing");
    // A station number that could lead out of the workspace folder is refused. Only the beginning
    // of the message is compared.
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
    // Sensors are created one after the other without a rollback: sensor 3 stays in the tree
    // although the call reports an error, and the failed sensor 4 gets no node.
    EXPECT_NE(FindSensorNode(tree, 1, "0000000001", "0003"), nullptr);
    EXPECT_EQ(FindSensorNode(tree, 1, "0000000001", "0004"), nullptr);
}

TEST_F(StationXmlTest, AFormulaAndATimeCorrectionArriveAsVirtualSensors)
{
    // Source 1 carries only its station and sensor, while source 2 also sets value type,
    // interpolation and a time offset, so defaults and explicit settings are checked side by side.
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
    // Platform ID and baud rate share one text column as two lines. They just fit its 30
    // characters: 16 for the ID line, 2 for the line break and 12 for the baud rate.
    EXPECT_EQ(station.CommText2.trimmed(), "PLATFORM ID:AB12\r\nBAUDRATE:300");
    EXPECT_EQ(station.DeviceType, 25);
    EXPECT_EQ(station.CommType, 1);
    EXPECT_EQ(station.ProtocolType, 0);
    EXPECT_EQ(station.SerialSettings, " 192008N1");

    const TSsParameter formula = Sensor("0000000007", "0002");
    ASSERT_EQ(formula.VirtualType, vtFormula);
    const auto* f = formula.VirtualDef.As<TViFormel>();
    ASSERT_NE(f, nullptr);
    // START reads as year, month, day, hour, minute and second without separators. The times are
    // in days, so the tolerance is about a tenth of a second.
    EXPECT_NEAR(f->ValidFrom, EncodeDate(2024, 1, 10) + EncodeTime(6, 30, 0), 1e-6);
    EXPECT_EQ(f->InvalidSourceMode, 1);
    EXPECT_FLOAT_EQ(f->Y0, 1.5f);
    EXPECT_EQ(f->SourceStation[1], "0000000001");
    EXPECT_EQ(f->SourceSensor[2], "0003");
    EXPECT_FALSE(f->SourceInterpolate[1]);
    EXPECT_TRUE(f->SourceInterpolate[2]);
    EXPECT_EQ(f->SourceParam[2], 1);
    // One hour and thirty minutes with a minus sign is -1.5 hours, stored as a fraction of a day:
    // -0.0625.
    EXPECT_NEAR(f->SourceOffset[2], -1.5 / 24, 1e-9);
    // Slot 1 holds the formula without a NUMBER, so numbered ones move up by one: FORMULA and
    // CONDITION with NUMBER 1 both land in slot 2.
    EXPECT_EQ(f->Formula[1].trimmed(), "X1+X2");
    EXPECT_EQ(f->Formula[2].trimmed(), "X1");
    EXPECT_EQ(f->Condition[2].trimmed(), "X2>0");
    // Looked up from the source's side: the link has to exist for source 2 as well as for the
    // first one.
    EXPECT_EQ(GetVirtualSensorOfSource(workspace.WorkspaceFolder(), "0000000001/0003"), "0000000007/0002");
    EXPECT_EQ(FindSensorNode(tree, 1, "0000000007", "0002")->DataAs<TSensor>()->VirtType, vtFormula);

    const TSsParameter correction = Sensor("0000000007", "0003");
    ASSERT_EQ(correction.VirtualType, vtTimeCorrection);
    const auto* c = correction.VirtualDef.As<TViTimeCorrection>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CorrectionUnit, 2);
    EXPECT_EQ(c->CorrectionMode, 1);
    // SUBTRACT is stored as 2; the ADD used further below corresponds to 1.
    EXPECT_EQ(c->CorrectionUTC, 2);
    // This source is the formula sensor described earlier in the same XML, so a description may
    // refer to a sensor it creates itself.
    EXPECT_EQ(c->SourceSensor[2], "0002");
}

TEST_F(StationXmlTest, AnExistingSensorDescribedAsFormulaBecomesOne)
{
    // The sensor is first created as a plain one, and that is asserted, so the second call has to
    // convert an existing sensor instead of creating a formula.
    ASSERT_EQ(Run("Print(AddStation('7', '<STATION><SENSOR><SENSORID>2</SENSORID></SENSOR></STATION>'))"), "+");
    ASSERT_EQ(Sensor("0000000007", "0002").VirtualType, vtNone);
    EXPECT_EQ(Run("Print(AddStation('7', '<STATION><SENSOR><SENSORID>2</SENSORID><VIRTUAL><TYPE>FORMULA</TYPE>"
                  "<SOURCE><SOURCESTATION>1</SOURCESTATION><SOURCESENSOR>1</SOURCESENSOR></SOURCE>"
                  "<FORMULA><TEXT>X1*2</TEXT></FORMULA></VIRTUAL></SENSOR></STATION>'))"),
              "+");
    const TSsParameter p = Sensor("0000000007", "0002");
    ASSERT_EQ(p.VirtualType, vtFormula);
    EXPECT_EQ(p.VirtualDef.As<TViFormel>()->Formula[1].trimmed(), "X1*2");
    // The source link is checked too, because converting a sensor has to register its source just
    // as creating one does.
    EXPECT_EQ(GetVirtualSensorOfSource(workspace.WorkspaceFolder(), "0000000001/0001"), "0000000007/0002");
    EXPECT_EQ(FindSensorNode(tree, 1, "0000000007", "0002")->DataAs<TSensor>()->VirtType, vtFormula);
}

// A tag that cannot be taken is named in the result; its sensor is not stored as something else.
TEST_F(StationXmlTest, ATagThatCannotBeTakenIsNamedAndItsSensorNotStored)
{
    const QString longText(201, QLatin1Char('X'));
    // Pairs of sensor tags and the beginning of the expected result; a nested tag is named with
    // its parent. The highest source number depends on the type: a time correction takes source 2,
    // as shown above, but not 3.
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
    // The cases share sensor 5 of station 8, so a sensor stored by mistake also fails the node
    // check of the cases after it.
    for (const auto& [tags, expected] : cases) {
        const std::string result =
            Run("Print(AddStation('8', '<STATION><SENSOR><SENSORID>5</SENSORID>" + tags + "</SENSOR></STATION>'))");
        EXPECT_EQ(result.rfind(expected, 0), 0u) << result;
        EXPECT_EQ(FindSensorNode(tree, 1, "0000000008", "0005"), nullptr) << expected;
    }
    // A refused station tag does not stop the sensors. With its 12-character label the
    // 20-character ID needs 32 characters, two more than the column holds.
    const std::string result = Run("Print(AddStation('8', '<STATION><STATIONPLATFORMID>0123456789ABCDEF0123"
                                   "</STATIONPLATFORMID><SENSOR><SENSORID>6</SENSORID></SENSOR></STATION>'))");
    EXPECT_EQ(result.rfind("-Tag STATIONPLATFORMID", 0), 0u) << result;
    EXPECT_NE(FindSensorNode(tree, 1, "0000000008", "0006"), nullptr);
}

// A text one character longer than its column refuses its tag and is named in the result: a
// sensor is then not stored, a station is stored without it. Exactly the width is stored whole.
TEST_F(StationXmlTest, ATextLongerThanItsColumnIsRefusedNotStoredCut)
{
    struct TCase {
        const char* Tag;
        // The expected width is written out here, so a change to a column's width has to be
        // repeated in this list.
        int Width;
        std::function<QString(const TSsParameter&)> Stored;
    };
    const std::vector<TCase> cases = {
        {"SENSORNAME", 40, [](const TSsParameter& p) { return p.Name; }},
        {"UNIT", 10, [](const TSsParameter& p) { return p.Unit; }},
        {"HEADLINE", 80, [](const TSsParameter& p) { return p.PrintHeader; }},
        {"AXISLABEL", 30, [](const TSsParameter& p) { return p.YAxisText; }},
        {"CHANNELNAME1", 20, [](const TSsParameter& p) { return p.StatusChannels[1].ChannelName; }},
        {"ON1", 5, [](const TSsParameter& p) { return p.StatusChannels[1].ChannelText1; }},
        {"OFF1", 5, [](const TSsParameter& p) { return p.StatusChannels[1].ChannelText0; }},
    };
    int sensor = 0;
    for (const TCase& c : cases) {
        // A trailing '1' marks the channel tags, which count only inside STATUS with a channel
        // count. A new case whose tag ends in '1' would be wrapped the same way.
        const bool status = QByteArray(c.Tag).endsWith('1');
        const auto tags = [&](const QString& text) {
            const QString tag = QStringLiteral("<%1>%2</%1>").arg(c.Tag, text);
            return status ? "<STATUS><CHANNELS>1</CHANNELS>" + tag + "</STATUS>" : tag;
        };
        const QString whole(c.Width, QLatin1Char('w'));
        // Every case uses two fresh sensors, 1 and 2 for the first, 3 and 4 for the next, so no
        // earlier record can satisfy a check.
        const QString fits = QString::number(++sensor);
        EXPECT_EQ(Describe("9", "<SENSORID>" + fits + "</SENSORID>" + tags(whole)), "+") << c.Tag;
        EXPECT_EQ(c.Stored(Sensor("0000000009", fits.rightJustified(4, '0'))).trimmed(), whole) << c.Tag;

        const QString over = QString::number(++sensor);
        const QString result = Describe("9", "<SENSORID>" + over + "</SENSORID>" + tags(whole + 'w'));
        EXPECT_TRUE(result.startsWith(QStringLiteral("-Tag %1: ").arg(c.Tag) +
                                      ColumnFitRefusal(c.Tag, whole + 'w', c.Width)))
            << result.toStdString();
        // The refused text must keep the whole sensor out, not merely leave its field empty.
        EXPECT_EQ(FindSensorNode(tree, 1, "0000000009", over.rightJustified(4, '0')), nullptr) << c.Tag;
    }

    const QString name(40, QLatin1Char('n'));
    EXPECT_EQ(AddStationFromXml(tree, 1, "21", "<STATION><STATIONNAME>" + name + "</STATIONNAME></STATION>"), "+");
    TMsParameter station;
    ASSERT_TRUE(ReadStationParams(nullptr, workspace.WorkspaceFolder(), "0000000021", 1, station));
    EXPECT_EQ(station.Name.trimmed(), name);
    const QString result = AddStationFromXml(
        tree, 1, "22",
        "<STATION><STATIONNAME>" + name + "n</STATIONNAME><STATIONPHONENO1>0301234</STATIONPHONENO1>"
        "<SENSOR><SENSORID>1</SENSORID></SENSOR></STATION>");
    EXPECT_TRUE(result.startsWith("-Tag STATIONNAME: " + ColumnFitRefusal("STATIONNAME", name + 'n', 40)))
        << result.toStdString();
    ASSERT_TRUE(ReadStationParams(nullptr, workspace.WorkspaceFolder(), "0000000022", 1, station));
    // The refused name is replaced by the station number, while the phone number and the sensor
    // from the same description are stored.
    EXPECT_EQ(station.Name.trimmed(), "0000000022");
    EXPECT_EQ(station.PhoneNumber.trimmed(), "0301234");
    EXPECT_NE(FindSensorNode(tree, 1, "0000000022", "0001"), nullptr);
}

TEST_F(StationXmlTest, EveryRoadLeavesTheMarksAndSummaryTheDialogLeaves)
{
    const std::vector<TKindCase> cases = {
        {"formula", Formula("X1*2"), Formula("X1*3"),
         [](TSensorDialogModel& m) {
             m.Record.VirtualDef.As<TViFormel>()->Formula[1] = "X1*3";
             m.DefinitionChanged = true;
         },
         TScriptEdit{"SCV1%1.DB", FirstFormulaRow, "FORMEL", "X1*3"}},
        {"time correction", Correction("<MODE>RELATIVE</MODE>"), Correction("<UTC>ADD</UTC>"),
         [](TSensorDialogModel& m) {
             // The changed description leaves out MODE, so the mode falls back to 0 instead of
             // staying RELATIVE: a description replaces the definition and does not merge with it.
             // The dialog has to set both fields to match.
             auto* c = m.Record.VirtualDef.As<TViTimeCorrection>();
             c->CorrectionMode = 0;
             c->CorrectionUTC = 1;
             m.DefinitionChanged = true;
         },
         std::nullopt},
        {"interval", Formula("X1*2", "<INTERVAL>9000</INTERVAL>"), Formula("X1*2"),
         [](TSensorDialogModel& m) {
             // Same value as the default interval in Formula, which the changed description uses.
             m.Record.Interval = 36000;
             m.DefinitionChanged = true;
         },
         std::nullopt},
        {"decimals", Measured("Pegel", 2), Measured("Pegel", 4),
         [](TSensorDialogModel& m) {
             m.Record.Decimals = 4;
             // Name and decimals set the summary mark, whereas the cases above set the definition
             // mark.
             m.SummaryChanged = true;
         },
         std::nullopt},
        {"name", Measured("Pegel", 2), Measured("Pegel Nord", 2),
         [](TSensorDialogModel& m) {
             // The name is changed through the text of its control and not in the record.
             m.NameText = "Pegel Nord";
             m.SummaryChanged = true;
         },
         TScriptEdit{"SS_DATEI.DB", SensorRow, "NAME", "Pegel Nord"}},
    };
    int number = 0;
    for (const TKindCase& c : cases) {
        // Each kind of change gets its own sensor number in the three stations, so the marks of
        // one case do not mix with those of another.
        const QString sensor = QString::number(++number).rightJustified(4, '0');
        const QString tags = "<SENSORID>" + sensor + "</SENSORID>";
        // The starting point is made by the same description in all three stations, so a later
        // difference can only come from the road of the change.
        for (const char* station : {DialogStation, DescriptionStation, ScriptStation})
            ASSERT_EQ(Describe(station, tags + c.Before), "+") << c.Kind;

        TSensorDialogModel model;
        model.Load(1, DialogStation, sensor);
        c.InDialog(model);
        model.Modified = true;
        QString error;
        ASSERT_TRUE(SaveSensor(tree, 1, model, error)) << c.Kind << error.toStdString();
        // The dialog's result is the reference that the other two roads are compared with.
        const TStoredMarks dialog = MarksOf(DialogStation, sensor);

        EXPECT_EQ(Describe(DescriptionStation, tags + c.After), "+") << c.Kind;
        EXPECT_EQ(MarksOf(DescriptionStation, sensor), dialog) << c.Kind << " by a station description";

        if (const std::optional<TScriptEdit>& edit = c.InScriptTable) {
            TScriptTable table;
            // For the formula table the sensor number completes the name: sensor 0001 gives
            // SCV10001.DB. A name without the place marker stays as it is.
            ASSERT_TRUE(table.Open(workspace.StationFolder(ScriptStation) + QString(edit->Table).arg(sensor)));
            edit->Row(table.Cursor(), sensor);
            table.Cursor().Edit();
            table.Cursor().SetValue(edit->Column, edit->Value);
            table.Cursor().Post();
            // The table is closed before the marks are collected, since MarksOf opens the stored
            // tables itself.
            table.Close();
            EXPECT_EQ(MarksOf(ScriptStation, sensor), dialog) << c.Kind << " by a script's table";
        }
    }
}

TEST_F(StationXmlTest, AFormulaDescribedAgainIsComputedWithTheNewFormula)
{
    // The script computes values through these services. They are registered globally, so the
    // guard below removes them again even when an assertion ends the test early.
    RegisterVirtualSensorServices();
    const auto unregister = qScopeGuard([] {
        TService<IVirtualSensorUpdateService>::Register(nullptr);
        TService<ILiveVirtualSensorService>::Register(nullptr);
        TService<IFormulaSeriesService>::Register(nullptr);
    });
    // The update runs before the value is read. The source value at 10:00 is 10, so X1*2 gives
    // 20,00 and X1*3 gives 30,00.
    const QString at10 = "UpdateVirtualSensor('1', '9'); "
                         "Print(Value(EncodeDate(2024, 1, 10) + EncodeTime(10, 0, 0, 0), '1', '9'))";
    const auto describe = [&](const QString& formula) {
        return Run("Print(AddStation('1', '<STATION><SENSOR><SENSORID>9</SENSORID>" + Formula(formula) +
                   "</SENSOR></STATION>'))");
    };
    ASSERT_EQ(describe("X1*2"), "+");
    EXPECT_EQ(Run(at10), "20,00");
    ASSERT_EQ(describe("X1*3"), "+");
    // Getting 30,00 shows that the values computed with the first formula do not survive the new
    // description.
    EXPECT_EQ(Run(at10), "30,00");
}

TEST_F(StationXmlTest, ADescriptionCannotGiveStoredValuesAnotherIntervalOrDataType)
{
    // 0000000001/0001 holds hourly values.
    const TSsParameter stored = Sensor("0000000001", "0001");
    // Taken before the attempts, so each refusal can be checked to have left no trace in the
    // summary, the links or the tree.
    const TStoredMarks marks = MarksOf("0000000001", "0001");
    ASSERT_EQ(stored.Aperiodic, 0);
    // Picks whichever of the two intervals is not stored, so the description asks for a real
    // change.
    const QString interval = stored.Interval == 36000 ? "9000" : "36000";
    // The first set has no INTERVAL tag at all and is refused as well: leaving the tag out does
    // not mean keeping the stored interval.
    for (const QString& tags : {QString("<SENSORNAME>Neu</SENSORNAME>"),
                                "<SENSORNAME>Neu</SENSORNAME><INTERVAL>" + interval + "</INTERVAL>"}) {
        const QString result = Describe("1", "<SENSORID>1</SENSORID>" + tags);
        EXPECT_TRUE(result.startsWith("-Tag INTERVAL: ")) << result.toStdString();
        EXPECT_TRUE(result.endsWith(LangText1(9223, "0001"))) << result.toStdString();
        const TSsParameter after = Sensor("0000000001", "0001");
        EXPECT_EQ(after.Interval, stored.Interval);
        EXPECT_EQ(after.Aperiodic, 0);
        // The refusal covers the whole sensor, so the new name from the same description is not
        // stored either.
        EXPECT_EQ(after.Name, stored.Name);
        EXPECT_EQ(MarksOf("0000000001", "0001"), marks);
    }
    // The same interval is taken with the rest of the description.
    EXPECT_EQ(Describe("1", QString("<SENSORID>1</SENSORID><SENSORNAME>Neu</SENSORNAME><INTERVAL>%1</INTERVAL>")
                                .arg(stored.Interval)),
              "+");
    EXPECT_EQ(Sensor("0000000001", "0001").Name.trimmed(), "Neu");
    EXPECT_TRUE(MarksOf("0000000001", "0001").ReloadedSensor.startsWith("Neu / 0001"));
}

TEST_F(StationXmlTest, APlatformTextThatDoesNotFitIsToldInTheUsersLanguageWithWhatWasStored)
{
    SetLanguageOffset(FrenchOffset);
    // The language offset is global, so the guard sets it back to 0 even if an assertion ends the
    // test early.
    const auto german = qScopeGuard([] { SetLanguageOffset(0); });
    const QString result = AddStationFromXml(
        tree, 1, "42",
        "<STATION><STATIONPLATFORMID>PLAT42</STATIONPLATFORMID><STATIONPLATFORMBAUDRATE>9600"
        "</STATIONPLATFORMBAUDRATE><SENSOR><SENSORID>1</SENSORID></SENSOR><SENSOR><SENSORID>2</SENSORID></SENSOR>"
        "</STATION>");
    // The ID line takes 18 characters, the line break 2 and the baud rate 13, together 33 against
    // a width of 30. The first text names what did not fit, the second the station, the text
    // stored instead and the number of sensors.
    EXPECT_EQ(result, "-Tag STATIONPLATFORMBAUDRATE: " + LangText2(9220, "BAUDRATE:9600", "30") + "; " +
                          LangText3(9221, "0000000042", "PLATFORM ID:PLAT42", "2"));
    // Both sides of the comparison above come from the same language tables, so this checks
    // separately that the text is really French.
    EXPECT_TRUE(result.contains("ne tient pas")) << result.toStdString();
    TMsParameter station;
    ASSERT_TRUE(ReadStationParams(nullptr, workspace.WorkspaceFolder(), "0000000042", 1, station));
    // Only the baud rate is dropped; the ID that fits on its own is kept.
    EXPECT_EQ(station.CommText2.trimmed(), "PLATFORM ID:PLAT42");
    EXPECT_NE(FindSensorNode(tree, 1, "0000000042", "0002"), nullptr);
}

TEST_F(StationXmlTest, AStationChangedByADescriptionOrAScriptsTableShowsSoInTheTree)
{
    ASSERT_EQ(AddStationFromXml(tree, 1, "20", "<STATION><STATIONNAME>Nord</STATIONNAME></STATION>"), "+");
    // The second description meets an existing station, so its node has to be updated and not
    // created.
    ASSERT_EQ(AddStationFromXml(tree, 1, "20",
                                "<STATION><STATIONNAME>Nordhafen</STATIONNAME><STATIONPHONENO1>0711 9"
                                "</STATIONPHONENO1><DEVICETYPE>ZUV TALLIMAR</DEVICETYPE></STATION>"),
              "+");
    // The node is looked up anew for every check, so no pointer is kept across a change that might
    // replace it.
    const auto station = [&] { return FindStationNode(tree, 1, "0000000020"); };
    ASSERT_TRUE(station());
    EXPECT_EQ(station()->Text(), "Nordhafen / 0000000020");
    // The device name is in capitals here and in mixed case in the earlier test; both give 25.
    EXPECT_EQ(station()->DataAs<TMS>()->StationType, 25);
    EXPECT_EQ(station()->DataAs<TMS>()->PhoneNumber, "0711 9");

    TScriptTable table;
    ASSERT_TRUE(table.Open(workspace.WorkspaceFolder() + "MS_DATEI.DB"));
    ASSERT_TRUE(table.Cursor().Locate({"NR"}, QString("0000000020"), 0));
    table.Cursor().Edit();
    table.Cursor().SetValue("NAME", QString("Hafen"));
    table.Cursor().Post();
    // Checked right after Post, with the table still open and nothing reloaded, so posting the row
    // is what has to update the node.
    EXPECT_EQ(station()->Text(), "Hafen / 0000000020");
}
