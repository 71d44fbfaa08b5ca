/*
 * Checks the pages, data listings, XML and pictures that the built-in web pages make from a
 * workspace. Some tests call a Build or Draw function directly; others send a path and query
 * through Ask, which runs the request through AnswerAtOnce, BuildPage and FinishWebPage. The
 * workspace comes from TWorkspaceFixture, and a test adds its own stations, sensors, picture files
 * or stored rows before it asks for a page. A sensor's data store must be created before rows are
 * written to it. Language, web user list and number format are shared by the whole process, so
 * whatever changes them puts them back.
 */
#include "automation/web/WebTreePages.h"

#include "automation/web/FairTurns.h"
#include "automation/web/WebDataPages.h"
#include "automation/web/WebPageService.h"
#include "automation/web/WebSessions.h"
#include "automation/web/WebUsers.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRecords.h"
#include "evaluation/statistics/PeriodStatisticService.h"
#include "graph/draw/PeriodStatistics.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Each test gets a new object of this class, so files added to the workspace by one test are not
// there for the next. The process-wide settings do not follow that rule and need SetUp and
// TearDown.
class WebTreePagesTest : public ::testing::Test {
protected:
    // The expected pages hold English words such as "Stations:" and "Workspace data not found
    // !!!", so the language is fixed before the test body runs.
    void SetUp() override
    {
        // Read before the next line overwrites it; TearDown has no other source for the former
        // value.
        savedLanguage = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
    }
    // Runs after a failed assertion too, so a broken test cannot pass its language or its users on
    // to the next one.
    void TearDown() override
    {
        SetLanguageOffset(savedLanguage);
        SetWebUserList({});
    }
    // Writes a complete station whose only peculiarity is the Hidden flag. With its sensor table
    // in place, its absence from a page comes from the flag and not from a missing table. A
    // failing ASSERT here leaves this helper only; the calling test goes on.
    void AddHiddenStation(const QString& number, const QString& name)
    {
        TMsParameter p;
        // Comes before the two assignments, so that the values it sets cannot replace Name and
        // Hidden.
        InitStationParams(number, p);
        p.Name = name;
        p.Hidden = 1;
        ASSERT_TRUE(WriteStationParams(fixture.WorkspaceFolder(), number, p, TWorkspaceFixture::Workspace));
        CreateSensorTable(fixture.StationFolder(number), TWorkspaceFixture::Workspace);
    }
    // Sends one request the way the tests expect a page to be served and returns the finished
    // reply, or nothing when there is no page to send. Query and body are passed on raw, so
    // percent codes such as %2C reach the pages undecoded. The method stays GET even when a body
    // is given.
    std::optional<TWebPageReply> Ask(const QByteArray& path, const QByteArray& query = {},
                                     const QByteArray& body = {})
    {
        const TWebPageRequest request{"GET", path, query, body, "127.0.0.1"};
        // BuildPage runs only when this gives no reply; the conditional below evaluates just one
        // of its two branches.
        std::optional<TWebPageReply> answered = pages.AnswerAtOnce(request);
        // An empty result from BuildPage passes through FinishWebPage as well, and tests for
        // unknown paths count on it coming out empty.
        return FinishWebPage(answered ? std::move(answered) : pages.BuildPage(request), request, turns);
    }

    int savedLanguage = 0;
    // Declared before the pages, so the workspace exists when they are constructed and outlives
    // them at the end of a test.
    TWorkspaceFixture fixture;
    TBuiltInWebPages pages;
    TWebTurns turns{0, 0, 32};
};

}  // namespace

// Compares one region's page byte for byte, then checks by fragments which stations other regions
// list.
TEST_F(WebTreePagesTest, StationsOfARegionLinkToTheirSensorsPages)
{
    // Hidden, so Delta must show up neither in the exact page nor in the list of all stations
    // below.
    AddHiddenStation("0000000004", "Delta");
    // The whole page is compared, including line ends, the escaped ampersands in links and the
    // order of the stations. The session id ab12 has to appear in every link. The footer's
    // Stations link leads to region 999999999999 instead of back to GBM_01, and its Sensors cell
    // is plain text.
    EXPECT_EQ(BuildStationsPage(1, "GBM_01", "ab12"),
              "<HTML><HEAD><TITLE>VANTOR 3 Stations</TITLE><META charset=\"utf-8\">"
              "<META http-equiv=\"expires\" content=\"0\"></HEAD>\r\n"
              "<BODY><H2 align=\"center\">Workspace : Testnetz</H2>\r\n"
              "<TABLE align=\"center\"><TR><TH>Stations:</TH></TR>\r\n"
              "<TR><TD><A href=\"SENSORS.htm?workspace=1&amp;station=0000000002&amp;sid=ab12\">Bravo</A></TD></TR>\r\n"
              "<TR><TD><A href=\"SENSORS.htm?workspace=1&amp;station=0000000003&amp;sid=ab12\">Charlie</A></TD></TR>\r\n"
              "</TABLE>\r\n"
              "<HR><TABLE width=\"100%\"><TR>"
              "<TH bgcolor=\"#dddddd\"><FONT face=\"Verdana,Arial\" size=\"-1\">"
              "<A href=\"workspaces.htm?sid=ab12\">Workspaces</A></FONT></TH>"
              "<TH bgcolor=\"#dddddd\"><FONT face=\"Verdana,Arial\" size=\"-1\">"
              "<A href=\"regions.htm?workspace=1&amp;sid=ab12\">Regions</A></FONT></TH>"
              "<TH bgcolor=\"#dddddd\"><FONT face=\"Verdana,Arial\" size=\"-1\">"
              "<A href=\"stations.htm?workspace=1&amp;region=999999999999&amp;sid=ab12\">Stations</A></FONT></TH>"
              "<TH bgcolor=\"#dddddd\"><FONT face=\"Verdana,Arial\" size=\"-1\">Sensors</FONT></TH>"
              "</TR></TABLE><HR>\r\n</BODY></HTML>\r\n");
    // Alpha is missing from the GBM_01 page above, so finding it here shows that this region
    // number is not limited to one region's members.
    const QByteArray all = BuildStationsPage(1, AllStationsRegionNumber, "s");
    EXPECT_TRUE(all.contains(">Alpha<") && all.contains(">Charlie<"));
    EXPECT_FALSE(all.contains("Delta"));
    EXPECT_TRUE(all.contains("DBOverview.htm?workspace=1&amp;sid=s"));
    // A region the workspace does not have, and a table name reaching elsewhere, list nothing.
    for (const QString region : {"GBM_99", "../ws1/GBM_00", "MS_DATEI"})
        EXPECT_FALSE(BuildStationsPage(1, region, "s").contains("SENSORS.htm")) << region.toStdString();
}

// Follows the tree downwards: the regions of a workspace, then the sensors of one station, each
// with a case where nothing is found.
TEST_F(WebTreePagesTest, RegionsAndSensorsPagesListWhatTheWorkspaceShows)
{
    const QByteArray regions = BuildRegionsPage(1, "s");
    EXPECT_TRUE(regions.contains("STATIONS.htm?workspace=1&amp;region=999999999999&amp;sid=s"));
    EXPECT_TRUE(regions.contains("STATIONS.htm?workspace=1&amp;region=GBM_00&amp;sid=s\">Nord</A>"));
    // No workspace 5 is set up here; the page is still built and carries a message instead of
    // links.
    EXPECT_TRUE(BuildRegionsPage(5, "s").contains("Workspace data not found !!!"));

    // An empty file is enough, because the page only links the map and does not need to decode it.
    // The link reads STATIONMAP.JPG although the stored file is a BMP.
    QFile map(fixture.StationFolder("0000000003") + "map.bmp");
    ASSERT_TRUE(map.open(QIODevice::WriteOnly));
    map.close();
    const QByteArray sensors = BuildSensorsPage(1, "0000000003", "s");
    EXPECT_TRUE(sensors.contains("<H3 align=\"center\">Station: Charlie [0000000003]</H3>"));
    EXPECT_TRUE(sensors.contains("SENSOR.htm?workspace=1&amp;station=0000000003&amp;sensor=0001&amp;sid=s\">"
                                 "Grundwasser</A>"));
    // Intern is the hidden sensor 0005 of this station.
    EXPECT_FALSE(sensors.contains("Intern"));
    // A single picture takes the full width of the row; with both pictures present each cell gets
    // 50%, as a later test shows.
    EXPECT_TRUE(sensors.contains("<TD width=\"100%\" align=\"center\"><A href=\"STATIONMAP.JPG?workspace=1&amp;"
                                 "station=0000000003&amp;sid=s\">"));
    EXPECT_FALSE(sensors.contains("STATION.JPG"));
    // An unknown station gives a page headed by its bare number, where a known one shows its name
    // followed by the number in brackets.
    const QByteArray missing = BuildSensorsPage(1, "0000000077", "s");
    EXPECT_TRUE(missing.contains("Station: 0000000077"));
    EXPECT_FALSE(missing.contains("SENSOR.htm"));
}

// With no real region to choose from, the regions page would offer one link only, so the stations
// page is returned in its place.
TEST_F(WebTreePagesTest, AWorkspaceWithOnlyTheAllStationsRegionGoesStraightToItsStations)
{
    QDir(fixture.WorkspaceFolder()).remove("GB_DATEI.DB");
    // Removes any other file whose name starts with GB_DATEI, so that nothing of the former region
    // table is left beside the new one.
    for (const QString& file : QDir(fixture.WorkspaceFolder()).entryList({"GB_DATEI*"}))
        QDir(fixture.WorkspaceFolder()).remove(file);
    // Puts back a region table without entries. The station table keeps its contents, which is why
    // Alpha is still listed below.
    CreateWorkspaceTables(fixture.WorkspaceFolder(), TWorkspaceFixture::Workspace);
    const QByteArray page = BuildRegionsPage(1, "s");
    EXPECT_TRUE(page.contains("<TITLE>VANTOR 3 Stations</TITLE>")) << page.toStdString();
    EXPECT_TRUE(page.contains(">Alpha<"));
}

// Builds the bar twice, first without a login but with plugins, then the other way round, so each
// part is seen both present and absent.
TEST_F(WebTreePagesTest, NavigationBarShowsLogoutOnlyWithALoginAndListsPlugins)
{
    QTemporaryDir plugins;
    // Three cases in one folder: a plain plugin, one with a leading dot and an upper-case
    // extension, and a file of another type. The dot file counts as hidden on Unix, so a plain
    // folder listing would pass over it.
    for (const char* name : {"b.v3s", ".a.V3S", "c.txt"}) {
        QFile file(plugins.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TNavigationBarOptions options{false, plugins.path(), "host<1>"};
    const QByteArray open = BuildNavigationBar("s", options);
    EXPECT_FALSE(open.contains("LOGOUT.htm"));
    EXPECT_TRUE(open.contains(">.a</A>"));
    EXPECT_TRUE(open.contains("/Plugins/Navigation/b.v3s?sid=s"));
    // The text file must not turn up under a plugin extension either, as it would if links were
    // put together from base names.
    EXPECT_FALSE(open.contains("c.v3s"));
    // The host name is put in upper case before it is escaped. In the opposite order the entities
    // themselves would become upper case.
    EXPECT_TRUE(open.contains("PC: HOST&lt;1&gt;"));
    options.LoginRequired = true;
    // An empty path in QDir means the current folder, so the bar must treat it as having no
    // plugins at all.
    options.PluginFolder.clear();
    const QByteArray guarded = BuildNavigationBar("s", options);
    EXPECT_TRUE(guarded.contains("<A href=\"LOGOUT.htm?sid=s\" target=\"_parent\">Logout</A>"));
    EXPECT_FALSE(guarded.contains("Plugins"));
}

TEST_F(WebTreePagesTest, APluginPageStoredInUpperCaseIsLinkedByItsOwnName)
{
    QTemporaryDir plugins;
    QFile file(plugins.filePath("Levels.V3S"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The label drops the extension whatever its case, while the link keeps the file name
    // unchanged.
    const QByteArray bar = BuildNavigationBar("s", {false, plugins.path(), "host"});
    // The link's path names the file as a case-sensitive folder holds it.
    EXPECT_TRUE(bar.contains("<A href=\"/Plugins/Navigation/Levels.V3S?sid=s\" target=\"RIGHT_\">Levels</A>"))
        << bar.toStdString();
}

// Picture and image map are made by separate functions and have to agree on rows, order and which
// station is open.
TEST_F(WebTreePagesTest, TreePictureAndMapUnfoldTheGivenStation)
{
    AddHiddenStation("0000000004", "Delta");
    // Height of one tree row in pixels.
    const int h = 13;
    // Five rows: Alpha, Bravo, the two sensors of Bravo, and Charlie, so 5 * 13 = 65 pixels. The
    // hidden Delta adds none.
    EXPECT_EQ(DrawStationTreePicture(1, "0000000002").size(), QSize(400, 5 * h));
    // With no station open only the three station rows remain, 39 pixels.
    EXPECT_EQ(DrawStationTreePicture(1, {}).height(), 3 * h);
    // Row n starts at y = 13 * n and its areas end 10 pixels lower, so Charlie in row 4 gets 52 to
    // 62. A closed station's box links to the tree with that station open. The box of the open
    // Bravo carries no station, so a click folds it again. Sensor rows have no box and start
    // further right, at x = 30.
    EXPECT_EQ(BuildStationTreeMap(1, "0000000002", "s"),
              "<MAP name=\"TREEMAP\">\r\n"
              "<AREA shape=\"rect\" coords=\"1,0,10,10\" href=\"TREEVIEW.HTM?workspace=1&amp;station=0000000001&amp;sid=s\">\r\n"
              "<AREA shape=\"rect\" coords=\"15,0,80,10\" href=\"SENSORS.HTM?workspace=1&amp;station=0000000001&amp;sid=s\">\r\n"
              "<AREA shape=\"rect\" coords=\"1,13,10,23\" href=\"TREEVIEW.HTM?workspace=1&amp;sid=s\">\r\n"
              "<AREA shape=\"rect\" coords=\"15,13,80,23\" href=\"SENSORS.HTM?workspace=1&amp;station=0000000002&amp;sid=s\">\r\n"
              "<AREA shape=\"rect\" coords=\"30,26,100,36\" href=\"SENSOR.HTM?workspace=1&amp;station=0000000002&amp;sensor=0002&amp;sid=s\">\r\n"
              "<AREA shape=\"rect\" coords=\"30,39,100,49\" href=\"SENSOR.HTM?workspace=1&amp;station=0000000002&amp;sensor=0010&amp;sid=s\">\r\n"
              "<AREA shape=\"rect\" coords=\"1,52,10,62\" href=\"TREEVIEW.HTM?workspace=1&amp;station=0000000003&amp;sid=s\">\r\n"
              "<AREA shape=\"rect\" coords=\"15,52,80,62\" href=\"SENSORS.HTM?workspace=1&amp;station=0000000003&amp;sid=s\">\r\n"
              "</MAP>\r\n");
    // The short number 2 has to reach station 0000000002.
    const std::optional<TWebPageReply> gif = Ask("/TreeView.gif", "workspace=1&station=2");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif->ContentType, "image/gif");
    // Both GIF87a and GIF89a start with these four characters.
    EXPECT_TRUE(gif->Body.startsWith("GIF8"));
}

// A browser finds the clicked row by the image map: each station's box rectangle lies on the box
// the picture draws, row by row, and the last row lies within the picture.
TEST_F(WebTreePagesTest, TreeMapRowsFallOnThePictureRows)
{
    const QImage picture = DrawStationTreePicture(1, "0000000002");
    const QByteArray map = BuildStationTreeMap(1, "0000000002", "s");
    static const QRegularExpression area(QStringLiteral("coords=\"(\\d+),(\\d+),(\\d+),(\\d+)\""));
    // Counts the boxes checked, since a pattern that matched nothing would otherwise let the loop
    // pass without a single comparison.
    int boxes = 0;
    for (auto match = area.globalMatch(QString::fromLatin1(map)); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        const int x1 = m.captured(1).toInt(), y1 = m.captured(2).toInt(), y2 = m.captured(4).toInt();
        // For the last row this is 62 against a height of 65.
        EXPECT_LT(y2, picture.height()) << m.captured(0).toStdString();
        // Only the fold boxes start at x = 1. The name areas at 15 and the sensor areas at 30 have
        // no drawn frame to test.
        if (x1 != 1)
            continue;
        ++boxes;
        // The box's top edge runs from (1, y + 1) to (9, y + 1).
        EXPECT_EQ(picture.pixelColor(5, y1 + 1), QColor(Qt::black)) << m.captured(0).toStdString();
        // The pixel above the edge must be white; otherwise a filled area or a shifted row could
        // pass as the edge. For Bravo, with y1 = 13, row 13 is white and row 14 black at x = 5.
        EXPECT_EQ(picture.pixelColor(5, y1), QColor(Qt::white)) << m.captured(0).toStdString();
    }
    // One box each for Alpha, Bravo and Charlie.
    EXPECT_EQ(boxes, 3);
}

// The sensor's unit is stored padded to its field; the XML reply carries the unit alone.
TEST_F(WebTreePagesTest, XmlDataCarriesTheUnitWithoutItsPadding)
{
    using seriestest::At;
    TSsParameter p;
    InitSensorParams("0005", p);
    p.Unit = "cm";
    fixture.AddSensor("0000000001", p);
    // The store has to exist before WriteStoreRows can fill it.
    ASSERT_TRUE(
        CreateSensorDataStore(fixture.StationFolder("0000000001"), "0005", TWorkspaceFixture::Workspace));
    // One row inside the requested year, so that the reply has data to report.
    seriestest::WriteStoreRows(fixture.StationFolder("0000000001"), "0005",
                               {{At(2004, 1, 10, 12), 1.25f, 0}});
    // Station 1 and sensor 5 are widened to 0000000001 and 0005, the numbers under which the
    // sensor was added.
    const std::optional<TWebPageReply> reply =
        Ask("/DATA.HTM", "workspace=1&station=1&sensor=5&start=20040101&end=20041231&submit=XML");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->Body.contains("<unit>cm</unit>")) << reply->Body.toStdString();
}

// Covers both ways a foreign text reaches a page: names stored in the workspace, and values sent
// with the request.
TEST_F(WebTreePagesTest, StoredAndSentTextsCannotInjectMarkup)
{
    // Holds angle brackets, double quotes and an apostrophe, so one string tests the escapes for
    // element text and for attributes.
    const QString evil = QStringLiteral("<script>alert(\"x\")</script>'");
    fixture.AddStation("0000000009", evil);
    fixture.AddSensor("0000000009", "0001", evil);
    const QByteArray escaped = "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&#39;";
    // The stations page shows the station's name, the sensors page also that of the sensor.
    // Checking for the escaped form proves that the name was written out and not merely dropped.
    for (const QByteArray& page : {BuildStationsPage(1, AllStationsRegionNumber, "s"), BuildSensorsPage(1, "0000000009", "s")}) {
        EXPECT_FALSE(page.contains("<script>"));
        EXPECT_TRUE(page.contains(escaped));
    }
    // The leading quote and bracket would close an attribute if the session id were copied into a
    // link unescaped.
    const QByteArray sid = "\"><script>x</script>";
    const std::optional<TWebPageReply> frame = Ask("/VANTOR3.HTM", "sid=" + sid);
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->Body.contains("<script>"));
    // The user name is percent-encoded and decodes to a script tag. No such user exists, so the
    // reply is a refusal.
    const std::optional<TWebPageReply> refused =
        Ask("/CHECKLOG.HTM", {}, "user=%3Cscript%3E&pwd=x");
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->Body.contains("<script>"));
    EXPECT_TRUE(refused->Body.contains("Unknown username or password"));
}

// Bad numbers in the listing pages still give a page, only without links, whereas a missing
// picture or an unknown path gives no reply.
TEST_F(WebTreePagesTest, BadParametersGiveEmptyPages)
{
    // In order: a workspace number that does not exist, one that is no number, a station that
    // tries to leave the folder, and workspace 0.
    const std::pair<const char*, const char*> cases[] = {
        {"/STATIONS.HTM", "workspace=100&region=999999999999"},
        {"/STATIONS.HTM", "workspace=abc&region=999999999999"},
        {"/SENSORS.HTM", "workspace=1&station=../../x"},
        {"/SENSORS.HTM", "workspace=0&station=1"},
    };
    for (const auto& [path, query] : cases) {
        const std::optional<TWebPageReply> page = Ask(path, query);
        ASSERT_TRUE(page) << path;
        // The search respects case, so the English heading "Sensors" does not match; only a link
        // in the form SENSOR or SENSORS does.
        EXPECT_FALSE(page->Body.contains("SENSOR")) << query;
        EXPECT_FALSE(page->Body.contains("SENSORS.htm?")) << query;
    }
    // The short parameter name ws is accepted in place of workspace.
    EXPECT_TRUE(Ask("/SENSORS.HTM", "ws=1&station=1")->Body.contains("Alpha"));
    // Station 1 has no picture in this test.
    EXPECT_FALSE(Ask("/STATION.JPG", "workspace=1&station=1"));
    EXPECT_FALSE(Ask("/NOSUCHPAGE.HTM"));
}

// The content type has to follow the data in the file, since the name can be misleading.
TEST_F(WebTreePagesTest, StationPicturesGoOutWithTheTypeOfTheirFormat)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The explicit format overrides the extension, so a file named jpg holds BMP data.
    ASSERT_TRUE(picture.save(fixture.StationFolder("0000000001") + "station.jpg", "BMP"));
    ASSERT_TRUE(picture.save(fixture.StationFolder("0000000001") + "map.jpg", "JPEG"));
    EXPECT_EQ(Ask("/STATION.JPG", "workspace=1&station=1")->ContentType, "image/bmp");
    EXPECT_EQ(Ask("/STATIONMAP.JPG", "workspace=1&station=1")->ContentType, "image/jpeg");
}

// On a file system that respects case, a search for fixed lower-case names would miss these files.
TEST_F(WebTreePagesTest, StationPicturesNamedInUpperCaseAreShownAndSent)
{
    // As a station folder copied from a system that ignores case may hold them.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(fixture.StationFolder("0000000001") + "STATION.BMP", "BMP"));
    ASSERT_TRUE(picture.save(fixture.StationFolder("0000000001") + "Map.Jpg", "JPEG"));
    const QByteArray sensors = BuildSensorsPage(1, "0000000001", "s");
    // Both pictures are found, so they share the row at 50% each.
    EXPECT_TRUE(sensors.contains("<TD width=\"50%\" align=\"center\"><A href=\"STATION.JPG?")) << sensors.toStdString();
    EXPECT_TRUE(sensors.contains("<TD width=\"50%\" align=\"center\"><A href=\"STATIONMAP.JPG?"));
    // The request path is the same for any stored format; the BMP is found behind it and sent
    // under its own type.
    const std::optional<TWebPageReply> station = Ask("/STATION.JPG", "workspace=1&station=1");
    ASSERT_TRUE(station);
    EXPECT_EQ(station->ContentType, "image/bmp");
    const std::optional<TWebPageReply> map = Ask("/STATIONMAP.JPG", "workspace=1&station=1");
    ASSERT_TRUE(map);
    EXPECT_EQ(map->ContentType, "image/jpeg");
}

// The period excludes its start and includes its end. Text and table list the same rows but format
// numbers differently.
TEST_F(WebTreePagesTest, DataPagesListThePeriodAfterItsStartUpToItsEnd)
{
    using seriestest::At;
    ASSERT_TRUE(CreateSensorDataStore(fixture.StationFolder("0000000001"), "0001", TWorkspaceFixture::Workspace));
    // The four rows probe the limits. Midnight of 1 January equals the start and drops out, 3
    // January 00:00 equals the end and stays, and one hour later is out again. The row between
    // them carries a no-value flag with code 5 and prints as ---[5] instead of its stored 0.
    seriestest::WriteStoreRows(fixture.StationFolder("0000000001"), "0001",
                               {{At(2004, 1, 1), 1, 0},
                                {At(2004, 1, 2, 12), 0, std::uint16_t(vfNoValue | 5)},
                                {At(2004, 1, 3), 12.5f, 0},
                                {At(2004, 1, 3, 1), 3, 0}});
    // A decimal comma tells the two outputs apart: the text listing keeps the point (12.500),
    // while the table follows the setting (12,500).
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = ',';
    const TFormatSettings saved = SetFormatSettings(comma);
    const std::optional<TWebPageReply> text =
        Ask("/DATA.HTM", "workspace=1&station=1&sensor=1&start=20040101&end=20040103&submit=text");
    const std::optional<TWebPageReply> table =
        Ask("/DATA.HTM", "workspace=1&station=1&sensor=1&start=20040101&end=20040103&submit=Table");
    // Restored before the first assertion, because a failing ASSERT would leave the test with the
    // comma still set for later ones.
    SetFormatSettings(saved);
    ASSERT_TRUE(text && table);
    EXPECT_EQ(text->ContentType, "text/plain");
    // Compared as a whole, so a row too many at either end of the period would fail here.
    EXPECT_EQ(text->Body, "20040102120000;---[5]\r\n20040103000000;12.500\r\n");
    EXPECT_TRUE(table->Body.contains("<TD>20040102</TD><TD>12:00:00</TD><TD>---[5]</TD>")) << table->Body.toStdString();
    EXPECT_TRUE(table->Body.contains("<TD>12,500</TD>"));
    EXPECT_FALSE(table->Body.contains("20040101</TD>"));
    // A hidden sensor and an unknown submit value give nothing.
    EXPECT_EQ(BuildDataTextListing(1, "0000000003", "0005", "20040101", "20040103"), QByteArray());
    // The submit value selects the kind of output; an unknown one is not replaced by a default.
    EXPECT_FALSE(Ask("/DATA.HTM", "workspace=1&station=1&sensor=1&submit=other"));
}

TEST_F(WebTreePagesTest, SensorPageOffersTheLastWeekOfData)
{
    TSsParameter p;
    const QString folder = fixture.StationFolder("0000000001");
    // Reads the stored parameters first, so that writing them back changes only the fields set
    // here and the name Pegel survives.
    ASSERT_TRUE(ReadSensorParams(nullptr, folder, "0001", 1, p));
    p.DataTo = seriestest::At(2004, 1, 10);
    p.YMin = -1.5f;
    p.YMax = 100;
    ASSERT_TRUE(WriteSensorParams(folder, "0001", p, 1));
    const QByteArray page = BuildSensorPage(1, "0000000001", "0001", "s");
    // The start is seven days before the last data: 10 January gives 3 January.
    EXPECT_TRUE(page.contains("<INPUT type=\"text\" name=\"start\" value=\"20040103\">"));
    EXPECT_TRUE(page.contains("<INPUT type=\"text\" name=\"end\" value=\"20040110\">"));
    EXPECT_TRUE(page.contains("name=\"ymin\" value=\"-1.5\"") && page.contains("name=\"ymax\" value=\"100\""));
    // The preselected size is the one ParseResolution falls back to for unreadable text.
    EXPECT_TRUE(page.contains("<INPUT type=\"radio\" name=\"res\" value=\"640x480\" checked>"));
    EXPECT_TRUE(page.contains("<INPUT type=\"hidden\" name=\"sid\" value=\"s\">"));
    EXPECT_TRUE(page.contains("Name : Pegel"));
    EXPECT_FALSE(BuildSensorPage(1, "0000000003", "0005", "s").contains("Intern"));
    // The range shows as typed, never with the stored single's binary digits ("518910.31").
    p.YMax = 518910.3f;
    // A single of this size has steps of 0.03125, so 518910.3 is held as 518910.3125. Seven
    // significant digits give back what was typed.
    ASSERT_TRUE(WriteSensorParams(folder, "0001", p, 1));
    EXPECT_TRUE(BuildSensorPage(1, "0000000001", "0001", "s").contains("name=\"ymax\" value=\"518910.3\""));
}

// A value range sent with a decimal comma (as the sensor form sends what a user typed, the comma
// encoded or not) draws what the point form draws; "nan", an infinity or a number beyond a single
// is no range, so the picture keeps its automatic one.
TEST_F(WebTreePagesTest, GraphPictureReadsItsValueRangeWithEitherSeparatorAndRefusesNan)
{
    using seriestest::At;
    ASSERT_TRUE(CreateSensorDataStore(fixture.StationFolder("0000000001"), "0001", TWorkspaceFixture::Workspace));
    // Values from 10 to 40 make the automatic scale differ from 0 to 100.5, which the comparisons
    // below depend on.
    seriestest::WriteStoreRows(fixture.StationFolder("0000000001"), "0001",
                               {{At(2004, 1, 1, 6), 10, 0}, {At(2004, 1, 2), 40, 0}, {At(2004, 1, 2, 18), 20, 0}});
    // Draws the same sensor, size and period with another range and returns the picture's bytes,
    // or an empty array when there is no reply. Equal bytes therefore mean that the ranges were
    // read alike.
    const auto picture = [this](const char* range) {
        const std::optional<TWebPageReply> reply =
            Ask("/GRAPH.HTM", QByteArray("workspace=1&station=1&sensor=1&width=320&height=200&start=20040101&"
                                         "end=20040103&") + range);
        return reply ? reply->Body : QByteArray();
    };
    const QByteArray point = picture("ymin=0&ymax=100.5");
    // Two equal limits of 0 ask for the automatic range.
    const QByteArray automatic = picture("ymin=0&ymax=0");
    // These two checks give the later ones their meaning: two missing pictures would compare
    // equal, and so would two ranges that draw alike.
    ASSERT_FALSE(point.isEmpty());
    ASSERT_NE(point, automatic);
    EXPECT_EQ(picture("ymin=0&ymax=100,5"), point);
    EXPECT_EQ(picture("ymin=0&ymax=100%2C5"), point);
    // 1e39 exceeds the largest single, about 3.4e38. In the last case the upper limit is good, yet
    // the automatic picture is expected, so one bad limit discards the pair.
    for (const char* range : {"ymin=0&ymax=nan", "ymin=0&ymax=inf", "ymin=0&ymax=1e39", "ymin=nan&ymax=100.5"})
        EXPECT_EQ(picture(range), automatic) << range;
}

TEST_F(WebTreePagesTest, GraphPageLinksOneSpanBackAndForthAndItsPictureIsAGif)
{
    using seriestest::At;
    ASSERT_TRUE(CreateSensorDataStore(fixture.StationFolder("0000000001"), "0001", TWorkspaceFixture::Workspace));
    seriestest::WriteStoreRows(fixture.StationFolder("0000000001"), "0001",
                               {{At(2004, 1, 1, 6), 1, 0}, {At(2004, 1, 2), 4, 0}, {At(2004, 1, 2, 18), 2, 0}});
    // Without a submit value this path gives the graph page. The period from 1 to 3 January spans
    // two days, so the links lead to 30 December to 1 January and to 3 to 5 January. The
    // resolution 320x200 turns up as width and height in the picture's address.
    const std::optional<TWebPageReply> page =
        Ask("/DATA.HTM",
            "workspace=1&station=1&sensor=1&start=20040101&end=20040103&ymin=-1.5&ymax=12&res=320x200&sid=s");
    ASSERT_TRUE(page);
    // The links and the picture keep the value range the sensor's form asked for.
    EXPECT_TRUE(page->Body.contains("start=20031230&amp;end=20040101&amp;ymin=-1.5&amp;ymax=12&amp;sid=s"))
        << page->Body.toStdString();
    EXPECT_TRUE(page->Body.contains("start=20040103&amp;end=20040105&amp;ymin=-1.5&amp;ymax=12&amp;sid=s"));
    EXPECT_TRUE(
        page->Body.contains("GRAPH.HTM?workspace=1&amp;station=0000000001&amp;sensor=0001&amp;width=320&amp;"
                            "height=200&amp;start=20040101&amp;end=20040103&amp;ymin=-1.5&amp;ymax=12&amp;"
                            "sid=s"));
    const std::optional<TWebPageReply> picture =
        Ask("/GRAPH.HTM", "workspace=1&station=1&sensor=1&width=320&height=200&start=20040101&end=20040103");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->ContentType, "image/gif");
    EXPECT_TRUE(picture->Body.startsWith("GIF8"));
    // A side beyond the bound is cut to it (the GIF's screen size, little-endian, follows its signature).
    const std::optional<TWebPageReply> large = Ask(
        "/GRAPH.HTM", "workspace=1&station=1&sensor=1&width=4096&height=99999&start=20040101&end=20040103");
    ASSERT_TRUE(large);
    // The bytes 00 08 read as 0x0800 = 2048, so both 4096 and 99999 are cut to 2048. They start at
    // offset 6, after the six-character signature.
    EXPECT_EQ(large->Body.mid(6, 4), QByteArray::fromHex("00080008"));
    // A hidden sensor draws nothing.
    EXPECT_FALSE(Ask("/GRAPH.HTM", "workspace=1&station=3&sensor=5&start=20040101&end=20040103"));

    // A text lacking either number falls back to 640x480 as a pair, never to half of it. Of a long
    // height only the first five digits count, so 2001234 becomes 20012. The bound of 2048 is not
    // applied here.
    struct TCase {
        const char* text;
        int width;
        int height;
    } cases[] = {{"800x600", 800, 600}, {"x", 640, 480}, {"axb", 640, 480}, {"1024", 640, 480}, {"320x2001234", 320, 20012}};
    for (const TCase& c : cases) {
        // Zero is no expected result, so a value ParseResolution leaves unset fails the
        // comparison.
        int width = 0, height = 0;
        ParseResolution(c.text, width, height);
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
    }
}

TEST_F(WebTreePagesTest, XmlDataClosesMonthAndYearBeforeANewYearAndKeepsTheDecimalPoint)
{
    using seriestest::At;
    ASSERT_TRUE(CreateSensorDataStore(fixture.StationFolder("0000000001"), "0001", TWorkspaceFixture::Workspace));
    // One value in 2004 and two in 2005, the first of those exactly at midnight, so the change of
    // year and the midnight rule meet in one listing.
    seriestest::WriteStoreRows(fixture.StationFolder("0000000001"), "0001",
                               {{At(2004, 1, 10, 12), 1.25f, 0}, {At(2005, 1, 10), 2.5f, 0}, {At(2005, 1, 10, 6), 3, 0}});
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = ',';
    const TFormatSettings saved = SetFormatSettings(comma);
    const std::optional<TWebPageReply> reply = Ask(
        "/DATA.HTM", "workspace=1&station=1&sensor=1&start=20040101&end=20051231&submit=XML&stylesheet=look");
    // Put back ahead of the assertions, as a failing one would end the test here.
    SetFormatSettings(saved);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->ContentType, "text/xml; charset=utf-8");
    const QByteArray xml = reply->Body;
    // The stylesheet parameter is a bare name; the page adds the xsl extension.
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\"?>\r\n<?xml-stylesheet href=\"look.xsl\" type=\"text/xsl\"?><data>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("<station_id>0000000001</station_id>\r\n<sensor_id>0001</sensor_id>"));
    EXPECT_TRUE(xml.contains("     <Value time=\"12:00:00\">1.25</Value>\r\n"));
    // The value at midnight belongs to the day before: 9 January 2005.
    const int first = xml.indexOf("1.25</Value>");
    // Day, month and year have to close in this order before the next year opens. The search
    // begins at the 2004 value.
    const int closing = xml.indexOf("   </day>\r\n  </month>\r\n </year>\r\n <year date=\"20050101\">", first);
    // indexOf gives -1 when the sequence is missing, which fails this check as well.
    EXPECT_GT(closing, first);
    // The value keeps its time of 00:00:00 under 9 January, and the 06:00 value then opens a new
    // day.
    EXPECT_TRUE(xml.contains("   <day date=\"20050109\">\r\n     <Value time=\"00:00:00\">2.5</Value>\r\n   </day>\r\n"
                             "   <day date=\"20050110\">"));
    EXPECT_TRUE(xml.endsWith("   </day>\r\n  </month>\r\n </year>\r\n</data>\r\n"));
    // The decimal comma set above must not reach the XML, whose numbers keep the point.
    EXPECT_FALSE(xml.contains("2,5"));
}

TEST_F(WebTreePagesTest, XmlLeavesTheFiguresOfAPeriodWithoutAUsableDayEmpty)
{
    // 2004 holds one day whose values are all flagged 0x2000; 2005 one good day, so no complete
    // month but a usable day.
    using seriestest::At;
    ASSERT_TRUE(CreateSensorDataStore(fixture.StationFolder("0000000001"), "0001", TWorkspaceFixture::Workspace));
    seriestest::WriteStoreRows(fixture.StationFolder("0000000001"), "0001",
                               {{At(2004, 1, 10, 6), 4, vfNotForStatistics},
                                {At(2004, 1, 10, 12), 6, vfNotForStatistics},
                                {At(2005, 1, 10, 6), 2.5f, 0},
                                {At(2005, 1, 10, 12), 3, 0}});
    // Registered for this one call and withdrawn right after it, ahead of the assertions, so that
    // no later test finds it still in place.
    RegisterPeriodStatisticService();
    const std::optional<QByteArray> xml = BuildDataXml(1, "0000000001", "0001", {}, At(2004, 1, 1), At(2005, 12, 31));
    PeriodStatisticService::Register(nullptr);
    ASSERT_TRUE(xml);
    // With no usable value the elements stay in place but are empty and lose their date and time
    // attributes, in the year as well as in the month.
    EXPECT_TRUE(xml->contains(" <year date=\"20040101\">\r\n <mean></mean>\r\n <daymin></daymin>\r\n"
                              " <daymax></daymax>\r\n  <month date=\"20040101\">\r\n  <mean></mean>\r\n"
                              "  <daymin></daymin>\r\n  <daymax></daymax>\r\n  <min></min>\r\n  <max></max>\r\n"
                              "   <day date=\"20040110\">"))
        << xml->toStdString();
    // The only day holds 2.5 and 3, so its mean is 2.75, and that is also the mean and the lowest
    // and highest daily mean of month and year. The min and max elements refer to single values
    // instead and so carry the times 06:00 and 12:00.
    EXPECT_TRUE(xml->contains(" <year date=\"20050101\">\r\n <mean>2.75</mean>\r\n"
                              " <daymin date=\"20050110\">2.75</daymin>\r\n <daymax date=\"20050110\">2.75</daymax>\r\n"
                              "  <month date=\"20050101\">\r\n  <mean>2.75</mean>\r\n"
                              "  <daymin date=\"20050110\">2.75</daymin>\r\n  <daymax date=\"20050110\">2.75</daymax>\r\n"
                              "  <min date=\"20050110\" time=\"06:00:00\">2.5</min>\r\n"
                              "  <max date=\"20050110\" time=\"12:00:00\">3</max>\r\n"))
        << xml->toStdString();
    // A date of zero in the TDateTime count falls on 30 December 1899; that year in the output
    // would mean an unset date had been printed.
    EXPECT_FALSE(xml->contains("1899"));
}

TEST_F(WebTreePagesTest, ASensorLinkTableListsTheStationsSensorsWithTheSession)
{
    // The station's hidden sensor 0005 is left out, so the table has a single row and no
    // separator.
    EXPECT_EQ(BuildSensorLinkTable("SENSOR.v3s", 1, "0000000003", "abc"),
              "<Table><TR><TD><A href=\"SENSOR.v3s?workspace=1&amp;station=0000000003&amp;sensor=0001&amp;sid=abc\">"
              "Grundwasser</A></TD></TR></Table>");
    // The link is escaped for its attribute; rows are separated by CR LF.
    fixture.AddSensor("0000000003", "0007", "Pegel <B>");
    // The quote in the page name would end the href attribute if it were not escaped.
    const QByteArray two = BuildSensorLinkTable("a\"b.v3s", 1, "0000000003", "abc");
    EXPECT_TRUE(two.contains("</TR>\r\n<TR>")) << two.constData();
    EXPECT_TRUE(two.contains("href=\"a&quot;b.v3s?")) << two.constData();
    EXPECT_TRUE(two.contains(">Pegel &lt;B&gt;</A>")) << two.constData();
    // A station or workspace that cannot be listed gives nothing.
    EXPECT_EQ(BuildSensorLinkTable("S.v3s", 1, "0000000077", "abc"), "");
    // The path ends in a station that exists, so it is refused for its form and not because
    // nothing was found.
    EXPECT_EQ(BuildSensorLinkTable("S.v3s", 1, "../0000000003", "abc"), "");
    EXPECT_EQ(BuildSensorLinkTable("S.v3s", 0, "0000000003", "abc"), "");
}
