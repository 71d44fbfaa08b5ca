// The database overview with its bars, and the multigraph page with its picture, through the
// built-in pages over the fixture workspace.

#include "automation/web/FairTurns.h"
#include "automation/web/WebDataPages.h"
#include "automation/web/WebPageService.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationTree.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/graph_draw/RecordingCanvas.h"
#include "graph/draw/GraphMapping.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// Sends page requests through the built-in pages over a fixture workspace and reads the finished
// replies. The output language is process-wide, so it is set to English for the test and put back
// afterwards.
class WebOverviewPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLanguage = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
    }
    void TearDown() override { SetLanguageOffset(savedLanguage); }

    // Passes the result of BuildPage on to FinishWebPage with the same request and the fixture's
    // turns, so a test sees the final reply. An empty optional means there is no reply, which the
    // picture test expects for bad queries.
    std::optional<TWebPageReply> Ask(const QByteArray& path, const QByteArray& query)
    {
        const TWebPageRequest request{"GET", path, query, {}, "127.0.0.1"};
        return FinishWebPage(pages.BuildPage(request), request, turns);
    }
    // Creates the sensor's store in the station folder and then fills it with one row per time,
    // all with the same value. Times are day numbers, so 0.5 is twelve hours. A failed ASSERT_TRUE
    // leaves this helper only; the calling test runs on.
    void StoreValues(const QString& station, const QString& sensor, const std::vector<double>& times,
                     double value = 1)
    {
        ASSERT_TRUE(CreateSensorDataStore(fixture.StationFolder(station), sensor, TWorkspaceFixture::Workspace));
        std::vector<TValueRow> rows;
        for (const double t : times)
            rows.push_back({t, value, 0});
        seriestest::WriteStoreRows(fixture.StationFolder(station), sensor, rows);
    }

    int savedLanguage = 0;
    TWorkspaceFixture fixture;
    TBuiltInWebPages pages;
    TWebTurns turns{0, 0, 32};
};

}  // namespace

// The two parts always share 98 percent: green is the share of the span up to the last value, held
// within 0 to 98, and red is the rest. 11.999 in 10..12 gives 97.95 and must become 98, so cutting
// off the fraction would fail. 10.5 gives exactly 24.5 and must become 24, so this half does not
// go up.
TEST_F(WebOverviewPagesTest, BarsShowHowFarTheDataReachIntoTheSpan)
{
    const struct {
        double Last;
        int Green, Red;
    } cases[] = {
        {11, 49, 49},      // the middle of a 2-day span
        {10.5, 24, 74},    // a quarter
        {12, 98, 0},       // its end
        {15, 98, 0},       // beyond it
        {10, 0, 98},       // its start
        {0, 0, 98},        // no data
        {10.001, 0, 98},   // rounds to nothing
        {11.999, 98, 0},   // rounds to all
    };
    for (const auto& c : cases) {
        // The span runs from 10 to 12, so a last value of 11 gives (11 - 10) / 2 * 98 = 49.
        const TOverviewBar bar = OverviewBar(c.Last, 10, 12);
        EXPECT_EQ(bar.Green, c.Green) << c.Last;
        EXPECT_EQ(bar.Red, c.Red) << c.Last;
    }
}

TEST_F(WebOverviewPagesTest, DatabaseOverviewListsEachVisibleSensorWithItsBar)
{
    const double today = TodayDate();
    // The 7D span starts at today - 6. The first station has values inside it, while the only
    // value of the second is twenty days old, so one bar has a green part and the other is red
    // over its full width.
    StoreValues("0000000001", "0001", {today - 5, today});
    StoreValues("0000000002", "0010", {today - 20});
    const std::optional<TWebPageReply> page = Ask("/DBOVERVIEW.HTM", "workspace=1&range=7D&sid=s");
    ASSERT_TRUE(page);
    const QByteArray& html = page->Body;
    EXPECT_TRUE(html.contains("<OPTION selected>7D</OPTION>")) << html.toStdString();
    // The range form has to send the session id along, or choosing another range would lose the
    // session.
    EXPECT_TRUE(html.contains("<INPUT type=\"hidden\" name=\"sid\" value=\"s\">"));
    EXPECT_TRUE(html.contains("<B>Testnetz</B>"));
    EXPECT_TRUE(html.contains("<B>Alpha</B>") && html.contains("<B>Bravo</B>"));
    EXPECT_TRUE(html.contains("SENSOR.HTM?workspace=1&amp;station=0000000001&amp;sensor=0001&amp;sid=s\">Pegel"));
    // Data up to today fill six of the seven days; data older than the span fill nothing.
    EXPECT_TRUE(html.contains("greenbar.bmp\" height=\"8\" width=\"85%\"><IMG src=\"redbar.bmp\" height=\"8\" "
                              "width=\"13%\""));
    // The red picture must directly follow the opening of the cell, which also proves that no
    // green picture of zero width stands before it.
    EXPECT_TRUE(html.contains("Niederschlag</A></TD><TD width=\"50%\"><IMG src=\"redbar.bmp\" height=\"8\" "
                              "width=\"98%\""));
    EXPECT_FALSE(html.contains("Intern")) << "a hidden sensor";
    EXPECT_FALSE(html.contains(">Temperatur<")) << "a sensor without a series";

    // One station only; and every workspace of the tree with workspace 0.
    const QByteArray bravo = Ask("/DBOVERVIEW.HTM", "workspace=1&station=0000000002&sid=s")->Body;
    EXPECT_FALSE(bravo.contains("Alpha"));
    // This query names no range, so the page falls back to 1D.
    EXPECT_TRUE(bravo.contains("<OPTION selected>1D</OPTION>"));
    // Has to be asked before the flag below is set: workspace 0 shows only workspaces marked in
    // WorkspaceInTree, whose index is the workspace number.
    EXPECT_FALSE(Ask("/DBOVERVIEW.HTM", "workspace=0")->Body.contains("Testnetz"));
    WorkspaceInTree[1] = true;
    EXPECT_TRUE(Ask("/DBOVERVIEW.HTM", "workspace=0")->Body.contains("<B>Testnetz</B>"));
}

// The date order is a global option. The page and the expected texts are therefore both made while
// the changed order holds, and the saved options return before the checks.
TEST_F(WebOverviewPagesTest, DatabaseOverviewNamesItsSpanInTheDateFormatOfItsValues)
{
    const TProgramOptions saved = ProgramOptions;
    ProgramOptions.DateOrder = 1;  // year first, as the options window offers it
    const double today = TodayDate();
    StoreValues("0000000001", "0001", {today - 1});
    const QByteArray html = Ask("/DBOVERVIEW.HTM", "workspace=1&range=3D&sid=s")->Body;
    // 3D covers today and the two days before it, and its end is the start of tomorrow: today - 2
    // to today + 1.
    const QByteArray span = (FormatDateUser(today - 2) + " - " + FormatDateUser(today + 1)).toUtf8();
    // The value's day, today - 1, is neither end of the span, so this text cannot be found in the
    // span line by accident. The trailing space asks for something to follow the date.
    const QByteArray lastValue = (FormatDateUser(today - 1) + ' ').toUtf8();
    ProgramOptions = saved;
    EXPECT_TRUE(html.contains(span)) << html.toStdString();
    EXPECT_TRUE(html.contains(lastValue));
}

TEST_F(WebOverviewPagesTest, MultigraphPageAsksForItsPictureWithTheSessionAndAForm)
{
    // The configuration name decodes to a text with an ampersand and a bold tag. It has to stay
    // percent-encoded inside the picture's address but be decoded and then HTML-escaped in the
    // form field, and the raw tag may appear nowhere.
    const QByteArray query = "workspace=1&width=320&height=200&cfg_name=Nord%20%26%20%3Cb%3E&start=20040101&"
                             "end=20040103&ymin=0.5&ymax=12&sid=s";
    const std::optional<TWebPageReply> page = Ask("/MULTIGRAPH.HTM", query);
    ASSERT_TRUE(page);
    const QByteArray& html = page->Body;
    EXPECT_TRUE(html.contains("<IMG src=\"MULTIGRAPH.GIF?workspace=1&amp;width=320&amp;height=200&amp;ymin=0.5&amp;"
                              "ymax=12&amp;start=20040101&amp;end=20040103&amp;cfg_name=Nord%20%26%20%3Cb%3E&amp;"
                              "sid=s\" width=\"320\" height=\"200\">"))
        << html.toStdString();
    EXPECT_TRUE(html.contains("<INPUT type=\"hidden\" name=\"cfg_name\" value=\"Nord &amp; &lt;b&gt;\">"));
    EXPECT_TRUE(html.contains("<INPUT type=\"hidden\" name=\"sid\" value=\"s\">"));
    EXPECT_TRUE(html.contains("<INPUT type=\"submit\" name=\"submit\" value=\"multigraph\">"));
    EXPECT_FALSE(html.contains("<b>"));
    // The form's submit asks DATA.HTM for the same page; a side beyond the bound is cut to it.
    EXPECT_EQ(Ask("/DATA.HTM", query + "&submit=multigraph")->Body, html);
    EXPECT_TRUE(
        Ask("/MULTIGRAPH.HTM", "workspace=1&width=99999&cfg_name=x")->Body.contains("width=\"2048\""));
}

TEST_F(WebOverviewPagesTest, MultigraphPictureDrawsAStoredConfiguration)
{
    using seriestest::At;
    StoreValues("0000000001", "0001", {At(2004, 1, 1, 6), At(2004, 1, 2), At(2004, 1, 2, 18)});
    StoreValues("0000000002", "0010", {At(2004, 1, 1, 12), At(2004, 1, 2, 12)});
    QList<TMultiGraphCurve> curves(2);
    curves[0].Station = "0000000001";
    curves[0].Sensor = "0001";
    curves[1].Station = "0000000002";
    curves[1].Sensor = "0010";
    ASSERT_TRUE(WriteMultiGraphConfig(fixture.WorkspaceFolder(), "Nord", curves, 1, 10, 0, 2, 1, 0, 1, 2));
    // This configuration is stored successfully too, so the refusal further down comes from the
    // sensor it holds and not from an unknown name.
    QList<TMultiGraphCurve> hidden(1);
    hidden[0].Station = "0000000003";
    hidden[0].Sensor = "0005";
    ASSERT_TRUE(WriteMultiGraphConfig(fixture.WorkspaceFolder(), "Intern", hidden, 1, 10, 0, 2, 1, 0, 1, 1));

    const std::optional<TWebPageReply> picture =
        Ask("/MULTIGRAPH.GIF", "workspace=1&width=320&height=200&cfg_name=Nord&start=20040101&end=20040103&sid=s");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->ContentType, "image/gif");
    // Both GIF signatures, GIF87a and GIF89a, begin with these four characters.
    EXPECT_TRUE(picture->Body.startsWith("GIF8"));
    // An unknown name, a configuration with a hidden sensor, and a known name asked for in
    // workspace 0 must each give no reply instead of an empty picture.
    for (const QByteArray& bad : {QByteArray("workspace=1&cfg_name=Missing"), QByteArray("workspace=1&cfg_name=Intern"),
                                  QByteArray("workspace=0&cfg_name=Nord")})
        EXPECT_FALSE(Ask("/MULTIGRAPH.GIF", bad)) << bad.toStdString();
}

// As in the graph window, a further curve stands on its own stored value range, moved by its time
// shift, with its value axis on the right in its colour.
TEST_F(WebOverviewPagesTest, MultigraphPictureGivesEachCurveItsRangeAndTimeShift)
{
    using seriestest::At;
    // One value per quarter of an hour, 96 a day over two days. Counting from 1 puts the first at
    // 00:15 and the last at midnight on the end of the period.
    std::vector<double> period, fourDaysLater;
    for (int quarter = 1; quarter <= 2 * 96; ++quarter) {
        period.push_back(At(2004, 1, 1) + quarter / 96.0);
        fourDaysLater.push_back(At(2004, 1, 5) + quarter / 96.0);
    }
    StoreValues("0000000001", "0001", period, 5);
    StoreValues("0000000002", "0010", fourDaysLater, 75); // nothing in the period itself
    QList<TMultiGraphCurve> curves(2);
    curves[0].Station = "0000000001";
    curves[0].Sensor = "0001";
    curves[1].Station = "0000000002";
    curves[1].Sensor = "0010";
    // Colours keep red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    curves[1].Color = 0x0000FF; // red
    // Four days bring the values of 5 and 6 January onto 1 and 2 January. Without the shift this
    // curve would have nothing to draw in the period.
    curves[1].TimeShift = 4;
    // The curve's value is 75. On the 0..10 scale given in the query it would lie far above the
    // plot, so a red line at three quarters of the height proves that this range is used.
    curves[1].YMin = 0;
    curves[1].YMax = 100;
    ASSERT_TRUE(WriteMultiGraphConfig(fixture.WorkspaceFolder(), "Nord", curves, 1, 10, 0, 2, 1, 2, 1, 2));
    const std::optional<TWebPageReply> picture = Ask(
        "/MULTIGRAPH.GIF", "workspace=1&width=320&height=200&cfg_name=Nord&start=20040101&end=20040103&ymin=0&ymax=10");
    ASSERT_TRUE(picture);
    QImage image;
    ASSERT_TRUE(image.loadFromData(picture->Body, "GIF"));

    // Nothing is drawn on this canvas. It only receives the graph mapping for the picture's size
    // and two curves, so that plot units can be turned into pixels.
    TRecordingCanvas canvas(TTargetKind::Bitmap, image.size());
    SetGraphMappingForAxes(image.width(), image.height(), 2, canvas, false, ProgramOptions.Multi_All_Axes,
                           ProgramOptions.Multi_Dynamic_Axes);
    // The plot covers 0..6000 units both ways with y growing upwards, so its top left corner is
    // (0, 6000).
    const QPoint plotLeftTop = canvas.Mapping().ToDevice({0, 6000});
    const QPoint plotRightBottom = canvas.Mapping().ToDevice({6000, 0});
    const int level = canvas.Mapping().ToDevice({0, 4500}).y(); // 75 of 0..100
    // Compares for exact equality, so a pixel blended with its neighbours does not count as red.
    const auto red = [&](int x, int y) { return image.pixelColor(x, y) == QColor(Qt::red); };
    int redInPlot = 0, redOffLevel = 0, redRightOfPlot = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!red(x, y))
                continue;
            // Red at or beyond the right edge belongs to the axis. Inside the plot a narrow margin
            // at the sides is left out, and a red pixel counts for the curve if it lies within two
            // rows of the expected level, else as stray. Red elsewhere is not counted.
            if (x >= plotRightBottom.x())
                ++redRightOfPlot;
            else if (x > plotLeftTop.x() + 1 && x < plotRightBottom.x() - 1 && y > plotLeftTop.y() &&
                     y < plotRightBottom.y())
                (std::abs(y - level) <= 2 ? redInPlot : redOffLevel) += 1;
        }
    EXPECT_GT(redInPlot, (plotRightBottom.x() - plotLeftTop.x()) / 2); // the line across the plot
    EXPECT_EQ(redOffLevel, 0);
    EXPECT_GT(redRightOfPlot, 20); // the axis line with its labels
}

// Each further curve is read against an axis of its own, as in the graph window with one axis per
// curve: the third curve's axis stands 1000 units left of the plot, in its colour.
TEST_F(WebOverviewPagesTest, MultigraphPictureGivesEveryCurveItsOwnAxis)
{
    using seriestest::At;
    // The axis options are global and must be set before the picture is asked for, since they
    // decide where the axes stand.
    const TProgramOptions savedOptions = ProgramOptions;
    ProgramOptions.Multi_All_Axes = true;
    ProgramOptions.Multi_Dynamic_Axes = false;
    std::vector<double> period;
    for (int quarter = 1; quarter <= 2 * 96; ++quarter)
        period.push_back(At(2004, 1, 1) + quarter / 96.0);
    // The values 120, 5 and 150 belong to the ranges 0..300, 0..10 and 100..200, so no single one
    // of these scales would suit all three curves.
    StoreValues("0000000001", "0001", period, 120);
    StoreValues("0000000002", "0010", period, 5);
    StoreValues("0000000003", "0001", period, 150);
    QList<TMultiGraphCurve> curves(3);
    const char* const stations[] = {"0000000001", "0000000002", "0000000003"};
    const char* const sensors[] = {"0001", "0010", "0001"};
    for (int i = 0; i < 3; ++i) {
        curves[i].Station = stations[i];
        curves[i].Sensor = sensors[i];
    }
    curves[1].Color = 0x0000FF; // red
    curves[1].YMin = 0;
    curves[1].YMax = 10;
    curves[2].Color = 0xFF0000; // blue
    curves[2].YMin = 100;
    curves[2].YMax = 200;
    ASSERT_TRUE(WriteMultiGraphConfig(fixture.WorkspaceFolder(), "Drei", curves, 1, 300, 0, 2, 1, 2, 1, 3));
    const std::optional<TWebPageReply> picture = Ask(
        "/MULTIGRAPH.GIF", "workspace=1&width=640&height=400&cfg_name=Drei&start=20040101&end=20040103&ymin=0&ymax=300");
    // Restored before the next checks, because a failed ASSERT_TRUE leaves the test at once.
    ProgramOptions = savedOptions;
    ASSERT_TRUE(picture);
    QImage image;
    ASSERT_TRUE(image.loadFromData(picture->Body, "GIF"));

    TRecordingCanvas canvas(TTargetKind::Bitmap, image.size());
    // The options already have their old values again, so the axis flags are passed as the
    // literals that held while the picture was drawn.
    SetGraphMappingForAxes(image.width(), image.height(), 3, canvas, false, true, false);
    const QPoint top = canvas.Mapping().ToDevice({-1000, 6000});
    const QPoint bottom = canvas.Mapping().ToDevice({-1000, 0});
    // The axis line: a column of blue over the plot's height, near its place.
    int longest = 0;
    // Seven columns are tried, as rounding may move the line by a few pixels. The best column
    // counts; its blue pixels need not be adjacent.
    for (int x = top.x() - 3; x <= top.x() + 3; ++x) {
        int blue = 0;
        for (int y = top.y(); y <= bottom.y(); ++y)
            blue += image.pixelColor(x, y) == QColor(Qt::blue);
        longest = std::max(longest, blue);
    }
    EXPECT_GT(longest, (bottom.y() - top.y()) * 9 / 10);
}
