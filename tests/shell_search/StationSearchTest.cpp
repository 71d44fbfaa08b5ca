// Stations and sensors of the fixture workspace found through the tree and through the tables,
// the result keys, and the saved search list read back.

#include "shell/search/StationSearch.h"
#include "shell/search/WildcardMatch.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationParams.h"
#include "shell/search/SearchList.h"
#include "tests/shell_admin/AdminFixture.h"

namespace {

// Runs the search as its callers would and flattens the results to names, so each test compares
// plain string lists. Stations keeps the order CollectStations returns, so those expectations
// check the order too; Sensors sorts its list.
class StationSearchTest : public AdminFixture {
protected:
    QStringList Stations(const TSearchCriteria& c)
    {
        QStringList names;
        for (const TFoundStation& s : CollectStations(tree, TWorkspaceFixture::Workspace, c))
            names << s.Name;
        return names;
    }
    // The search takes two steps with the same criteria: the stations are collected first and
    // handed to CollectSensors together with c. Names come out as "station/sensor", so equal
    // sensor names at two stations stay apart.
    QStringList Sensors(const TSearchCriteria& c)
    {
        QStringList names;
        const auto stations = CollectStations(tree, TWorkspaceFixture::Workspace, c);
        for (const TFoundSensor& s : CollectSensors(tree, TWorkspaceFixture::Workspace, stations, c))
            names << s.StationName + "/" + s.Name;
        names.sort();
        return names;
    }
    // Reads the whole record first, so the write puts the fields not named here back as they were.
    // An ASSERT that fails returns from this helper alone; the calling test carries on.
    void SetStationDetails(const QString& number, const QString& phone, const QString& note)
    {
        TMsParameter p;
        ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), number, 1, p));
        p.PhoneNumber = phone;
        p.Note = note;
        ASSERT_TRUE(WriteStationParams(ws.WorkspaceFolder(), number, p, 1));
    }
};

} // namespace

TEST_F(StationSearchTest, StationsFromTheTreeAndFromTheTable)
{
    TSearchCriteria c;
    EXPECT_EQ(Stations(c), QStringList({"Alpha", "Bravo", "Charlie"}));
    c.RegionSortIndex = 1;
    c.RegionName = "Sued";
    EXPECT_EQ(Stations(c), QStringList({"Bravo", "Charlie"}));
    // Alpha contains a lower-case "a" too, but the region Sued set above still applies and keeps
    // it out, so the list does not change.
    c.StationName = "*a*";
    c.CaseSensitive = true;
    EXPECT_EQ(Stations(c), QStringList({"Bravo", "Charlie"}));
    c.StationName = "C*";
    EXPECT_EQ(Stations(c), QStringList({"Charlie"}));

    // A dial number is only in MS_DATEI: the table is read, the region through its membership table.
    SetStationDetails("0000000002", "0049 30 1234", "am Bodensee");
    SetStationDetails("0000000003", "0049 89 1234", "");
    // Drops the region, the name pattern and the case flag left from the tree searches, so the
    // dial number alone decides.
    c = {};
    c.DialNumber = "0049 30*";
    EXPECT_EQ(Stations(c), QStringList({"Bravo"}));
    c.DialNumber.clear();
    // Matches inside "am Bodensee"; Charlie's note was stored empty and cannot match.
    c.StationNote = "*see*";
    EXPECT_EQ(Stations(c), QStringList({"Bravo"}));
    // "*" accepts an empty note as well, so the note rules nobody out while the pattern is still
    // set and the table is read.
    c.StationNote = "*";
    c.RegionSortIndex = 0;
    // A region name counts together with its sort index: Bravo is in Sued under index 1 and in
    // Nord under index 0.
    c.RegionName = "Nord";
    EXPECT_EQ(Stations(c), QStringList({"Alpha", "Bravo"}));
    // Nothing may have been reported so far, or the count of one message below would prove
    // nothing.
    EXPECT_TRUE(messages.Messages().isEmpty());

    // A missing membership table is reported and yields nothing; the tree is untouched.
    c.RegionSortIndex = 7;
    EXPECT_TRUE(Stations(c).isEmpty());
    // One message for the whole search, not one for each station.
    EXPECT_EQ(messages.Messages().size(), 1);
    EXPECT_EQ(Children(AllStations()).size(), 3);
}

TEST_F(StationSearchTest, SensorsFromTheTreeSummaryTableAndSensorTables)
{
    TSearchCriteria c;
    c.SensorName = "*e*";
    const QStringList expected = {"Alpha/Pegel", "Alpha/Temperatur", "Bravo/Niederschlag",
                                  "Charlie/Grundwasser", "Charlie/Intern"};
    EXPECT_EQ(Sensors(c), expected);
    // The name pattern stays set beside the number; Temperatur satisfies both.
    c.SensorNumber = "0002";
    EXPECT_EQ(Sensors(c), QStringList({"Alpha/Temperatur"}));

    // Not loaded: the summary table gives the same sensors.
    WorkspaceLoaded[TWorkspaceFixture::Workspace] = false;
    // With the loaded flag off, the sensors cannot come from the tree. The flag is shared state
    // outside the fixture object, so it is switched back on before the next step.
    EXPECT_EQ(Sensors(c), QStringList({"Alpha/Temperatur"}));
    WorkspaceLoaded[TWorkspaceFixture::Workspace] = true;

    // A note is only in SS_DATEI.
    TSsParameter p;
    // The record is read in full before the note changes, so the write keeps the sensor's other
    // columns.
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000002"), "0010", 1, p));
    p.Note = "Wippe defekt";
    ASSERT_TRUE(WriteSensorParams(ws.StationFolder("0000000002"), "0010", p, 1));
    FreeVirtualDefinition(p);
    c = {};
    // The reset above also put CaseSensitive back to its default, so the upper-case pattern finds
    // "Wippe defekt"; the leading "*" takes up "Wippe ".
    c.SensorNote = "*DEFEKT";
    EXPECT_EQ(Sensors(c), QStringList({"Bravo/Niederschlag"}));
    EXPECT_TRUE(messages.Messages().isEmpty());
}

TEST_F(StationSearchTest, TooLongPatternsAreRefused)
{
    TSearchCriteria c;
    // A pattern of exactly MaxPatternLength characters is still accepted; one more gives a problem
    // text that names the limit, 255.
    c.SensorNote = QString(MaxPatternLength, 'x');
    EXPECT_TRUE(CriteriaProblem(c).isEmpty());
    c.SensorNote += 'x';
    EXPECT_EQ(CriteriaProblem(c), LangText1(9401, "255"));
}

TEST_F(StationSearchTest, SavedListReadsBackToTheSameNodes)
{
    const QString path = ws.ProgramFolder() + "/SearchList.txt";
    const QStringList keys = {ResultKey(1, "0000000002", "0010"), ResultKey(1, "1", "2"),
                              ResultKey(1, "0000000009", "0001")};
    // Short numbers are padded with zeros: workspace 1 to "01", station 1 to "0000000001", sensor
    // 2 to "0002", joined without separators into 16 characters.
    EXPECT_EQ(keys[1], "0100000000010002");
    ASSERT_TRUE(SaveSearchList(path, TResultMode::Sensor, keys));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The first line records the mode, which ReadSearchList gives back as list.Mode. The file is
    // opened without text translation, so the line end is checked as the plain byte "\n".
    EXPECT_EQ(file.readLine(), "<LISTTYPE>SENSOR</LISTTYPE>\n");
    file.close();

    // Bad lines are skipped: no workspace, a path in the number, a workspace that is not loaded.
    QFile append(path);
    ASSERT_TRUE(append.open(QIODevice::Append));
    append.write("xx00000000010001\n01../../etc0001\n0200000000010001\n");
    append.close();
    const TSearchList list = ReadSearchList(path);
    EXPECT_EQ(list.Mode, TResultMode::Sensor);
    // Three saved keys and the line for workspace 2 make four: reading drops the two malformed
    // lines, while a well-formed key without a node drops out later, in FindSearchListNodes. The
    // sizes are asserted because the indexing below relies on them.
    ASSERT_EQ(list.Entries.size(), 4);
    const QList<TTreeNode*> nodes = FindSearchListNodes(tree, list);
    ASSERT_EQ(nodes.size(), 2); // 0000000009 no longer exists
    // The nodes come in the order of the saved keys, not in tree order: station 2 was saved before
    // station 1.
    EXPECT_EQ(nodes[0], Sensor("0000000002", "0010"));
    EXPECT_EQ(nodes[1], Sensor("0000000001", "0002"));

    // Saving to the same path replaces the sensor list, extra lines included. A station key is
    // made without a sensor number.
    ASSERT_TRUE(SaveSearchList(path, TResultMode::Station, {ResultKey(1, "0000000003")}));
    const TSearchList stations = ReadSearchList(path);
    EXPECT_EQ(stations.Mode, TResultMode::Station);
    const QList<TTreeNode*> found = FindSearchListNodes(tree, stations);
    ASSERT_EQ(found.size(), 1);
    // Compares the station object behind the node, not the node itself.
    EXPECT_EQ(found[0]->Data(), Station("0000000003")->Data());
    // A file that does not exist reads as an empty list, while saving into a folder that does not
    // exist fails and does not create it.
    EXPECT_TRUE(ReadSearchList(path + ".absent").Entries.isEmpty());
    EXPECT_FALSE(SaveSearchList(ws.ProgramFolder() + "/absent/SearchList.txt", TResultMode::Station, keys));
}
