// Which import road a dropped file takes, the files of a dropped folder, the saved picture names
// and what a print job sets for its duration.

#include "core/base/ProgramOptions.h"
#include "graph/window/GraphFiles.h"
#include "graph/window/GraphPrinting.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes an empty file, closed again when the QFile goes out of scope. The parent folder has to
// exist already, so callers use mkpath first. A failed ASSERT_TRUE leaves this helper only, and
// the calling test goes on.
void Touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

} // namespace

TEST(GraphFiles, DroppedFileRoadsByExtensionSensorKindAndTextOptions)
{
    using R = TDroppedFileRoad;
    // One time column is enough for Text, while an aperiodic sensor with neither column takes
    // TextValuesOnly. Extensions match in either case, and only the last one counts, so
    // "archive.txt.gz" is skipped. The dvwk road needs an aperiodic sensor, and a name without
    // extension is a raw file like ".zuv".
    const struct {
        const char* Name;
        bool Aperiodic, WithDate, WithTime;
        R Road;
    } cases[] = {
        {"data.txt", false, true, true, R::Text},
        {"data.TXT", false, true, false, R::Text},
        {"data.txt", false, false, true, R::Text},
        {"data.txt", true, false, false, R::TextValuesOnly},
        {"values.uvf", false, true, true, R::Uvf},
        {"gw1.Exp", true, true, true, R::Gw1Text},
        {"series.dvwk", true, true, true, R::Dvwk},
        {"series.DVWK", false, true, true, R::Skip},
        {"0000001001", false, true, true, R::RawFile},
        {"/logger/dump.zuv", true, true, true, R::RawFile},
        {"picture.png", false, true, true, R::Skip},
        {"archive.txt.gz", false, true, true, R::Skip},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DroppedFileRoad(QString::fromLatin1(c.Name), c.Aperiodic, c.WithDate, c.WithTime), c.Road)
            << c.Name;
}

TEST(GraphFiles, FolderWalkTakesDoneButSkipsDotFoldersAndLinkedFolders)
{
    QTemporaryDir dir;
    QDir root(dir.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("Done")));
    ASSERT_TRUE(root.mkpath(QStringLiteral(".hidden")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("deep/a/b")));
    Touch(root.filePath(QStringLiteral("b.txt")));
    Touch(root.filePath(QStringLiteral("a.uvf")));
    Touch(root.filePath(QStringLiteral(".dotfile.txt")));
    Touch(root.filePath(QStringLiteral("Done/old.txt")));
    Touch(root.filePath(QStringLiteral(".hidden/secret.txt")));
    Touch(root.filePath(QStringLiteral("deep/a/b/bottom.txt")));
    // A link back to the dropped folder would walk forever if it were followed.
    ASSERT_TRUE(QFile::link(dir.path(), root.filePath(QStringLiteral("Done/loop"))));

    // The walk returns full paths. They are made relative here so that the expected list doesn't
    // depend on the temporary folder's name.
    QStringList found = DroppedFolderFiles(dir.path());
    for (QString& f : found)
        f = root.relativeFilePath(f);
    // The order is part of the check: a folder's own files come before those of its subfolders,
    // and "Done" stands before "deep", which a case-blind sort would turn round. A leading dot
    // rules out folders but not files.
    EXPECT_EQ(found, (QStringList{".dotfile.txt", "a.uvf", "b.txt", "Done/old.txt", "deep/a/b/bottom.txt"}));

    // The depth limit ends the walk below the dropped folder.
    found = DroppedFolderFiles(dir.path(), 1);
    // With a limit of 1, files one folder down are still found, but "bottom.txt" lies three
    // folders down.
    EXPECT_FALSE(found.contains(root.filePath(QStringLiteral("deep/a/b/bottom.txt"))));
    EXPECT_TRUE(found.contains(root.filePath(QStringLiteral("Done/old.txt"))));
    EXPECT_TRUE(DroppedFolderFiles(root.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(GraphFiles, PictureNamesTakeTheFilterExtensionOnlyWhenTheyHaveNone)
{
    EXPECT_EQ(PictureFileName(QStringLiteral("/p/graph"), 1), QStringLiteral("/p/graph.bmp"));
    EXPECT_EQ(PictureFileName(QStringLiteral("/p/graph"), 2), QStringLiteral("/p/graph.gif"));
    EXPECT_EQ(PictureFileName(QStringLiteral("/p/graph"), 3), QStringLiteral("/p/graph.png"));
    // An extension already typed wins even when it disagrees with the chosen filter.
    EXPECT_EQ(PictureFileName(QStringLiteral("/p/graph.jpg"), 3), QStringLiteral("/p/graph.jpg"));
    EXPECT_EQ(PictureFormatOf(QStringLiteral("a.PNG")), TPictureFormat::Png);
    EXPECT_EQ(PictureFormatOf(QStringLiteral("a.Gif")), TPictureFormat::Gif);
    EXPECT_EQ(PictureFormatOf(QStringLiteral("a.jpg")), TPictureFormat::None);
    EXPECT_EQ(PictureFilterIndexOf(QStringLiteral("a.gif")), 2);
    // A name without extension falls back to index 1, the bmp filter.
    EXPECT_EQ(PictureFilterIndexOf(QStringLiteral("a")), 1);
}

TEST(GraphPrinting, ScaledPrintsStandCentredAndFontsFollowThePage)
{
    TGraphDrawOptions options;
    options.XScale = 0.8f;
    options.YScale = 1.0f;
    TPrintLayout layout = PrintLayout(options, 190, 277, 290);
    // A print scaled to 0.8 leaves 0.2 of the width free, and half of that goes on each side.
    EXPECT_FLOAT_EQ(layout.Options.PrintOffsetX, 0.1f);
    EXPECT_FLOAT_EQ(layout.Options.PrintOffsetY, 0.0f);
    // Here 190 / 277 * 0.4 is about 0.274, so the height is (79.6 + 290) / 2 = 184.8, cut to 184.
    EXPECT_EQ(layout.FontHeight, int((290 * (190.0 / 277 * 0.4) + 290) / 2));
    // A full-size portrait page takes three quarters of that.
    options.FullSize = true;
    EXPECT_EQ(PrintLayout(options, 190, 277, 290).FontHeight, int(layout.FontHeight * 0.75));
    // FullSize is still set, but the page is now wider than high, so the three-quarter cut doesn't
    // apply: the result is 229.
    EXPECT_EQ(PrintLayout(options, 277, 190, 290).FontHeight, int((290 * (277.0 / 190 * 0.4) + 290) / 2));
}

TEST(GraphPrinting, PenWidthOptionSetsThePrintedCurvesWidth)
{
    // Only options 2 and 3 widen the pen. Values outside the known range, such as 4 and -1, give
    // width 1 like the default.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 8}, {3, 16}, {4, 1}, {-1, 1}};
    for (auto [option, width] : cases)
        EXPECT_EQ(PrinterPenWidth(option), width) << option;
}

TEST(GraphPrinting, MonochromeJobsDrawBlackAndGiveTheColoursBack)
{
    // ProgramOptions is global, so the test works on fresh defaults and puts the saved copy back
    // at its end.
    const TProgramOptions saved = ProgramOptions;
    TProgramOptions& options = ProgramOptions;
    options = TProgramOptions();
    options.Modified_Color = 0x0000FF;
    options.Sumline_Color = 0x808000;
    {
        // The colours turn black when this object is built and return when it is destroyed, so the
        // inner block sets how long they stay black. Sumline_Color is left out of the change.
        TMonochromeColours black;
        EXPECT_EQ(options.Modified_Color, 0);
        EXPECT_EQ(options.MinMax_Color, 0);
        EXPECT_EQ(options.Trend_Color, 0);
        EXPECT_EQ(options.Filter_Color, 0);
        EXPECT_EQ(options.Sumline_Color, 0x808000);
    }
    const TProgramOptions defaults;
    EXPECT_EQ(options.Modified_Color, 0x0000FF);
    EXPECT_EQ(options.MinMax_Color, defaults.MinMax_Color);
    EXPECT_EQ(options.Trend_Color, defaults.Trend_Color);
    EXPECT_EQ(options.Filter_Color, defaults.Filter_Color);
    ProgramOptions = saved;
}

TEST(GraphFiles, BareValuesStartOnTheSensorsGridAndStepByItsInterval)
{
    const double day = 45000;
    // Times are fractions of a day, so 607 minutes is 10:07 and 615 is 10:15.
    const double minute = 1.0 / 1440;
    // A 15-minute sensor refuses 10:07 and takes 10:15 with its interval as the step.
    EXPECT_FALSE(ValuesOnlyTimes(day, 607 * minute, 0, 9000));
    // The 0.3 in the date is dropped before the time of day is added, and the requested one-minute
    // step gives way to the sensor's 15 minutes.
    const auto onGrid = ValuesOnlyTimes(day + 0.3, 615 * minute, 1 * minute, 9000);
    ASSERT_TRUE(onGrid);
    EXPECT_NEAR(onGrid->Start, day + 615 * minute, 1e-9);
    EXPECT_NEAR(onGrid->Step, 15 * minute, 1e-9);
    // An aperiodic sensor takes any start and the chosen step, both in whole seconds.
    const auto free = ValuesOnlyTimes(day, 607 * minute + 0.4 / 86400, 90.4 / 86400, 0);
    ASSERT_TRUE(free);
    EXPECT_NEAR(free->Start, day + 607 * minute, 1e-9);
    EXPECT_NEAR(free->Step, 90.0 / 86400, 1e-9);
}
