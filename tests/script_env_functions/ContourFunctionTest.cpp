// Contour maps drawn by scripts: a stored configuration of two sensors whose day means 0 and 20
// lie at x 10 and 90 of the range 0..100, so the level 10 runs down the middle of the range.

#include "tests/script_env_functions/FunctionScripts.h"

#include "core/base/LangTexts.h"
#include "core/stations/StationRecords.h"
#include "evaluation/contour/ContourConfig.h"
#include "tests/support/TestSensorStore.h"

namespace {

class ContourFunctionTest : public FunctionScriptTest {
protected:
    ContourFunctionTest()
    {
        AddSensor("0040", 10, 0);
        AddSensor("0041", 90, 20);
        TContourConfig config;
        config.Name = "Middle";
        config.DateTime = seriestest::At(2024, 5, 17);
        config.XMin = 0;
        config.XMax = 100;
        config.YMin = 0;
        config.YMax = 100;
        config.Sensors = {station + "/0040", station + "/0041"};
        config.Levels = {{10, false, 0}};
        EXPECT_EQ(SaveContourConfig(workspace.WorkspaceFolder(), TWorkspaceFixture::Workspace, config),
                  TContourConfigResult::Done);
    }

    void AddSensor(const QString& number, float easting, double value)
    {
        TSsParameter p;
        p.Nr = number;
        p.Name = "Level " + number;
        p.Easting = easting;
        p.Northing = 50;
        workspace.AddSensor(station, p);
        CreateSensorDataStore(workspace.StationFolder(station), number, 0);
        seriestest::WriteStoreRows(workspace.StationFolder(station), number,
                                   seriestest::HourlyDay(seriestest::At(2024, 5, 17), [value](int) { return value; }));
    }

    // The map drawn in red by the call into a 200 × 200 picture of a 1000 × 1000 page.
    QImage Draw(const QString& call, std::string* out = nullptr)
    {
        const std::string printed =
            Run("BeginGraphic('PNG', 1000, 1000, 0, 0, 200, 200); PenColor('RED'); " + call +
                "; SetGlobalVar('picture', EndGraphic)");
        if (out != nullptr) {
            *out = printed;
        }
        return QImage::fromData(ScriptTextBytes(context->GetVariable("PICTURE").ToString()), "PNG");
    }

    const QString station = "0000000002";
};

// The pixels of image in the columns left..right that pass the test.
template <typename Test>
int PixelsIn(const QImage& image, int left, int right, Test test)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = std::max(left, 0); x <= std::min(right, image.width() - 1); ++x) {
            count += test(image.pixelColor(x, y)) ? 1 : 0;
        }
    }
    return count;
}

bool IsRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 80 && c.blue() < 80;
}

bool IsGrey(const QColor& c)
{
    return c.red() == c.green() && c.green() == c.blue() && c.red() > 20 && c.red() < 235;
}

TEST_F(ContourFunctionTest, LevelLineRunsWhereTheValuesCrossItInsideTheRectangle)
{
    struct TCase {
        const char* Call;
        int Column; // device pixel of the line
    };
    for (const TCase& c : {TCase{"Contour('middle', 0, 0, 1000, 1000)", 100},
                           TCase{"Contour('Middle', 500, 0, 500, 1000)", 150}}) {
        std::string out;
        const QImage image = Draw(c.Call, &out);
        ASSERT_FALSE(image.isNull()) << c.Call;
        EXPECT_EQ(out, "") << c.Call;
        EXPECT_GT(PixelsIn(image, c.Column - 2, c.Column + 2, IsRed), 150) << c.Call;
        EXPECT_EQ(PixelsIn(image, 0, c.Column - 6, IsRed) + PixelsIn(image, c.Column + 6, 199, IsRed), 0) << c.Call;
    }
}

TEST_F(ContourFunctionTest, GridShadingAndArrowsAreDrawnWhenAsked)
{
    std::string out;
    const QImage linesOnly = Draw("Contour('Middle', 0, 0, 1000, 1000)", &out);
    EXPECT_EQ(PixelsIn(linesOnly, 0, 199, IsGrey), 0);

    // The script's pen is red again after the grey cells: the line at the page's y 100 (y-up).
    const QImage shaded =
        Draw("Contour('Middle', 0, 0, 1000, 1000, -1.0, True, False, True); Line(0, 100, 1000, 100)", &out);
    EXPECT_EQ(out, "");
    EXPECT_GT(PixelsIn(shaded, 0, 199, IsGrey), 100 * 200);
    EXPECT_GT(PixelsIn(shaded, 98, 102, IsRed), 150);
    EXPECT_GT(PixelsIn(shaded.copy(0, 179, 200, 3), 0, 199, IsRed), 180);

    // Arrows without lines: red all over the map, away from the middle too.
    const QImage arrows = Draw("Contour('Middle', 0, 0, 1000, 1000, -1.0, False, True)", &out);
    EXPECT_EQ(out, "");
    EXPECT_GT(PixelsIn(arrows, 10, 80, IsRed), 200);
}

TEST_F(ContourFunctionTest, WithoutANameRandomValuesAreContouredInColouredTurns)
{
    std::string out;
    const QImage image = Draw("Contour('', 0, 0, 1000, 1000)", &out);
    EXPECT_EQ(out, "");
    const auto isBlue = [](const QColor& c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; };
    const auto isGreen = [](const QColor& c) { return c.green() > 90 && c.red() < 80 && c.blue() < 80; };
    EXPECT_GT(PixelsIn(image, 0, 199, IsRed), 0);
    EXPECT_GT(PixelsIn(image, 0, 199, isBlue), 0);
    EXPECT_GT(PixelsIn(image, 0, 199, isGreen), 0);
}

TEST_F(ContourFunctionTest, WhatCannotBeDrawnIsReportedAndTheScriptGoesOn)
{
    const auto error = [](const QString& text) {
        return "|Runtime Error: " + text.toStdString() + " [line: 1, column: 67, pos: 67]";
    };
    std::string out;
    Draw("Contour('Nowhere', 0, 0, 1000, 1000); Print('on')", &out);
    EXPECT_EQ(out, "on" + error(LangText1(9792, "Nowhere")));
    // No day means on the given day.
    const QImage before = Draw("Contour('Middle', 0, 0, 1000, 1000, EncodeDate(2020, 1, 1))", &out);
    EXPECT_EQ(out, error(LangText(9790)));
    EXPECT_EQ(PixelsIn(before, 0, 199, IsRed), 0);
    // Fewer than five arguments and a script without a picture draw nothing, silently.
    EXPECT_EQ(PixelsIn(Draw("Contour('Middle', 0, 0, 1000)", &out), 0, 199, IsRed), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(Run("Contour('Middle', 0, 0, 1000, 1000)"), "");
}

} // namespace
