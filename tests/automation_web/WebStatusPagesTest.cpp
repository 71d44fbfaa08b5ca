/*
 * Tests the status pages: alarms and their archive, alarm levels, the alive check and the
 * navigation bar. The pages read global state, so the fixture puts its own alarm list, station
 * tree and loaded flag in place of the globals and restores them afterwards. Requests go straight
 * to the page builder, and the replies are searched for the expected HTML. Names with markup in
 * them show that texts from the data are escaped.
 */
#include "automation/web/WebLoginPages.h"
#include "automation/web/WebPageService.h"
#include "automation/web/WebStatusPages.h"
#include "automation/web/WebTreePages.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/StationTree.h"
#include "shell/AlarmList.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stands in for the command socket service. Only the peer list matters, which a test fills and the
// pages read; the other calls do nothing and report success where they return a value.
struct TFakeCommands : ICommandSocketService {
    bool OpenServer(int) override { return true; }
    void CloseServer() override {}
    bool OpenAliveQuery(const QString&, int) override { return true; }
    bool CloseAliveQuery() override { return true; }
    void RunAliveScript(const QString&, int) override {}
    QList<TAlivePeerState> AlivePeerStates() override { return peers; }
    QList<TAlivePeerState> peers;
};

class WebStatusPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLanguage = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        // Called with true and with false, which creates both archive tables in the temporary
        // folder before a test adds its first alarm.
        ASSERT_TRUE(CreateAlarmArchiveTable(true, folder.path()));
        ASSERT_TRUE(CreateAlarmArchiveTable(false, folder.path()));
        previousList = AlarmList;
        // The globals now point at members of this fixture, so TearDown must put the old pointers
        // back before those members are destroyed.
        AlarmList = &list;
        previousTree = MainStationTree();
        SetMainStationTree(&tree);
        savedLoaded = WorkspaceLoaded[1];
        WorkspaceLoaded[1] = true;
        BuildTree();
    }
    void TearDown() override
    {
        AlarmList = previousList;
        SetMainStationTree(previousTree);
        WorkspaceLoaded[1] = savedLoaded;
        SetLanguageOffset(savedLanguage);
        TService<ICommandSocketService>::Register(nullptr);
    }
    // Gives the object and its tree node the same name and hands the object over to the node, so
    // the number and name must be set before the move. A null parent makes a top-level node, as
    // for the workspace.
    TTreeNode* Add(TTreeNode* parent, std::shared_ptr<TNamedObject> object, const QString& name, const QString& number)
    {
        object->Name = name;
        object->Number = number;
        TTreeNode* node = tree.AddChild(parent, name);
        node->SetData(std::move(object));
        return node;
    }
    void AddSensor(TTreeNode* station, const QString& number, const QString& name, int level, float value)
    {
        auto sensor = std::make_shared<TSensor>();
        sensor->AlarmLevel = level;
        sensor->LastValue = value;
        // One digit after the point, so a value of 12.34 is shown as 12.3.
        sensor->PostDigits = 1;
        Add(station, sensor, name, number);
    }
    // Builds a workspace with the region of all stations, one station in it and three sensors. The
    // station's name is a script tag, which a page must show as text. The sensors have levels 3, 1
    // and 0, and the one at level 0 must not be listed among the alarms.
    void BuildTree()
    {
        TTreeNode* workspace = Add(nullptr, std::make_shared<TWS>(), "Net", "1");
        auto all = std::make_shared<TGebiet>();
        all->SortIndex = 999;
        TTreeNode* region = Add(workspace, all, "All", AllStationsRegionNumber);
        TTreeNode* station = Add(region, std::make_shared<TMS>(), "<script>alert(1)</script>", "0000000001");
        AddSensor(station, "0001", "Level", 3, 12.34f);
        AddSensor(station, "0002", "Flow", 1, 0.5f);
        AddSensor(station, "0003", "Calm", 0, 1);
    }
    // Replaces a missing reply with a marker text, so a test can tell an unknown path from a page
    // with an empty body.
    QByteArray Ask(const QByteArray& path, const QByteArray& query = {})
    {
        const std::optional<TWebPageReply> reply = pages.BuildPage({"GET", path, query, {}, "127.0.0.1"});
        return reply ? reply->Body : QByteArray("<none>");
    }

    // Declared before the list, which needs its path when it is constructed, and destroyed after
    // it.
    QTemporaryDir folder;
    TAlarmList list{folder.path()};
    TStationTree tree;
    TBuiltInWebPages pages;
    TAlarmList* previousList = nullptr;
    TStationTree* previousTree = nullptr;
    bool savedLoaded = false;
    int savedLanguage = 0;
    const double now = NowDateTime();
};

}  // namespace

TEST_F(WebStatusPagesTest, AnAcknowledgedAlarmLeavesTheCurrentPageAndStaysInTheArchive)
{
    // 0.01 of a day is about 14 minutes, so this alarm is clearly the older one and must come
    // second on the page.
    list.AddAlarmListEntry(200, 0, now - 0.01, 1, "0000000001", "0001", "first <b>", 0, 0, 1);
    list.AddAlarmListEntry(200, 0, now, 1, "0000000001", "0002", "second", 0, 0, 1);
    const QByteArray alarms = Ask("/ALARMS.HTM", "sid=S1");
    EXPECT_LT(alarms.indexOf("second"), alarms.indexOf("first &lt;b&gt;"));  // newest first, escaped
    EXPECT_TRUE(alarms.contains("content=\"30; URL=ALARMS.HTM?sid=S1\""));
    // The older alarm is the last entry of the list, which is why its id is taken from the back.
    const int firstId = list.Entries().back().Id;
    EXPECT_TRUE(alarms.contains("MSGACK.htm?id=" + QByteArray::number(firstId) + "&amp;sid=S1"));

    // The acknowledging request answers with the list of alarms still open, so one request both
    // changes the state and shows the result.
    const QByteArray after = Ask("/MSGACK.HTM", "id=" + QByteArray::number(firstId) + "&sid=S1");
    EXPECT_FALSE(after.contains("first"));
    EXPECT_TRUE(after.contains("second"));
    const QByteArray archive = Ask("/ALARMSARCHIVE.HTM", "range=7D&sid=S1");
    EXPECT_TRUE(archive.contains("first &lt;b&gt;"));
    EXPECT_TRUE(archive.contains("<OPTION selected>7D</OPTION>"));

    // Acknowledging the rest empties the page.
    Ask("/MSGACK.HTM", "id=" + QByteArray::number(list.Entries().front().Id));
    EXPECT_TRUE(Ask("/ALARMS.HTM").contains(Html(LangText(892))));
}

// A span of n days includes today, so 7D starts at today - 6 and ends at today + 1, seven days in
// all. An empty or unknown name, such as 5D, becomes 1D. Today is passed in, so the test does not
// depend on the clock.
TEST_F(WebStatusPagesTest, SpansEndAtTheStartOfTomorrow)
{
    const double today = EncodeDate(2026, 12, 15);
    struct TCase {
        QString name;
        QString expected;
        double start;
    } cases[] = {{"1D", "1D", today}, {"7D", "7D", today - 6}, {"90D", "90D", today - 89}, {"", "1D", today},
                 {"5D", "1D", today}};
    for (const TCase& c : cases) {
        const TWebSpan span = WebSpanOfName(c.name, today);
        EXPECT_EQ(span.Name, c.expected) << c.name.toStdString();
        EXPECT_EQ(span.Start, c.start) << c.name.toStdString();
        EXPECT_EQ(span.End, today + 1);
    }
}

TEST_F(WebStatusPagesTest, AlarmLevelsListTheAskedLevelInItsColourAndEscapeNames)
{
    const QByteArray all = Ask("/ALARMLEVELS.HTM", "sid=S1");
    EXPECT_TRUE(all.contains("Level")) << all.constData();
    EXPECT_TRUE(all.contains(">Flow</A>"));
    EXPECT_FALSE(all.contains(">Calm</A>"));
    EXPECT_FALSE(all.contains("<script>"));
    EXPECT_TRUE(all.contains("&lt;script&gt;"));
    EXPECT_TRUE(all.contains("SENSOR.HTM?workspace=1&amp;station=0000000001&amp;sensor=0001&amp;sid=S1"));
    EXPECT_TRUE(all.contains("<H3 align=\"center\">Net</H3>")) << "the workspace's heading is centred";

    const QByteArray three = Ask("/ALARMLEVELS.HTM", "level=3&sid=S1");
    EXPECT_TRUE(three.contains(">Level</A>"));
    EXPECT_FALSE(three.contains(">Flow</A>"));
    // The colour has red in its lowest byte while HTML writes red first, so the bytes are taken
    // from low to high: 0x0000FF becomes #ff0000. Each byte is padded to two digits, or a small
    // one would shift the rest.
    const int colour = AlarmLevelColors[3];
    const QByteArray html = "#" + QByteArray::number(colour & 0xFF, 16).rightJustified(2, '0') +
                            QByteArray::number((colour >> 8) & 0xFF, 16).rightJustified(2, '0') +
                            QByteArray::number((colour >> 16) & 0xFF, 16).rightJustified(2, '0');
    EXPECT_TRUE(three.contains("bgcolor=\"" + html + "\"><FONT color=\"" +
                               (IsDarkColor(colour) ? "#ffffff" : "#000000") + "\">12.3</FONT>"))
        << three.constData();
    EXPECT_TRUE(Ask("/ALARMLEVELS.HTM", "level=x1").contains(">Flow</A>"));  // not a number: every level
}

// Sensors have levels 1 to 6: a level beyond them asks for every level, as no level does, and
// the heading names no level that was not asked for.
TEST_F(WebStatusPagesTest, AlarmLevelsBeyondSixListEveryLevel)
{
    const QByteArray all = Ask("/ALARMLEVELS.HTM", "sid=S1");
    // The last number does not fit into 64 bits, so a failed conversion is covered as well as a
    // level that is merely too high.
    for (const QByteArray level : {"7", "9", "99999999999999999999"}) {
        const QByteArray page = Ask("/ALARMLEVELS.HTM", "level=" + level + "&sid=S1");
        EXPECT_EQ(page, all) << level.constData();
        EXPECT_FALSE(page.contains(" 7)")) << level.constData();
    }
}

TEST_F(WebStatusPagesTest, AliveCheckShowsEachPeerAndTheNavigationBarLinksItOnlyThen)
{
    TFakeCommands commands;
    TService<ICommandSocketService>::Register(&commands);
    // A registered service alone is not enough for the link; at least one peer must be known.
    EXPECT_FALSE(Ask("/NAVBAR.HTM").contains("ALIVECHECK"));
    // The first peer is alive. The second is dead with a time of 0, and the quote in its name
    // would end an HTML attribute early if it were written unescaped.
    commands.peers = {{"10.0.0.5", 1, true, now}, {"host\"2", 2, false, 0}};
    EXPECT_TRUE(Ask("/NAVBAR.HTM").contains("ALIVECHECK.htm"));
    const QByteArray page = Ask("/ALIVECHECK.HTM");
    EXPECT_TRUE(page.contains("<A href=\"http://10.0.0.5/vantor3.htm\" target=\"_top\">10.0.0.5</A>"));
    EXPECT_TRUE(page.contains("bgcolor=\"#00ff00\">ALIVE"));
    EXPECT_TRUE(page.contains("bgcolor=\"#ff0000\">DEAD"));
    EXPECT_TRUE(page.contains(Html(LangText(1030))));
    EXPECT_FALSE(page.contains("host\"2"));
}

TEST_F(WebStatusPagesTest, JobPathsMatchNothingWithoutTheJobSide)
{
    // The pages are built here without anything that serves jobs, so the path is treated as
    // unknown and Ask returns its marker.
    EXPECT_EQ(Ask("/JOBS.HTM"), "<none>");
    EXPECT_TRUE(BuildErrorPage("Job not found!").contains("<H2 align=\"center\">ERROR</H2>"));
}
