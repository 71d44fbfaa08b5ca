// Helpers of the main menu: the image-map page (golden file), the sonde port menus and the sonde
// parameter list, and the handheld's files through its mount folder.

#include "core/db/DatabaseUtils.h"
#include "core/base/ProgramOptions.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "shell/ShellState.h"
#include "shell/admin/HandheldFiles.h"
#include "shell/admin/ImageMap.h"
#include "shell/admin/MainWindowState.h"
#include "shell/admin/SondeMenus.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MenuHelpersTest, ImageMapPageMatchesTheGoldenFileAndEscapesNames)
{
    // The first name holds characters with a meaning in HTML as well as an umlaut. An x of -3 lies
    // beyond the edge, an x of 0 exactly on it.
    const QList<TImageMapStation> stations = {
        {"Pegel <Nord> & \"Süd\"", "0000000001", 120.7, 45.2},
        {"Außerhalb", "0000000002", -3, 0},  // outside the shown map: left out
        {"Am Rand", "0000000003", 0, 17},
    };
    const QStringList lines = BuildImageMapPage("Netz & Co", 3, "karte.bmp", stations);
    // Opened without the text flag, so line ends are compared as they stand in the file.
    QFile golden(TestDataPath("shell/imagemap.htm"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // The builder returns lines without line ends; they are joined here and the last one is closed
    // too.
    EXPECT_EQ(lines.join("\n") + "\n", QString::fromUtf8(golden.readAll()));
    EXPECT_EQ(ImageMapPageFileName("/tmp/out/karte.bmp"), "/tmp/out/karte.htm");
}

TEST(MenuHelpersTest, SondePortsMatchWholeNames)
{
    const TProgramOptions saved = ProgramOptions;
    ProgramOptions.ScanMode = 1;
    // A range and a single number, separated by a semicolon: ports 1 to 4 and 7.
    ProgramOptions.ScanString = "1-4;7";
    const QStringList ports = SondeMenuPortList();
    QList<int> shown;
    // Asking for each port the menu can show also catches a port that is listed but should not be.
    for (int n = 1; n <= SondeMenuPorts; ++n)
        if (PortNamed(ports, n))
            shown << n;
    EXPECT_EQ(shown, QList<int>({1, 2, 3, 4, 7}));
    ProgramOptions = saved;

    EXPECT_FALSE(PortNamed({"COM12"}, 1));  // COM1 is not inside COM12
    EXPECT_TRUE(PortNamed({"COM12"}, 12));
    EXPECT_EQ(PortOfCaption("COM17"), 17);
    // A caption without digits falls back to port 1.
    EXPECT_EQ(PortOfCaption("&COM"), 1);
}

TEST(MenuHelpersTest, SondeParameterFields)
{
    const QStringList saved = SondeParamList;
    // Each entry reads number=long name;short name;unit;minimum;maximum. Entries 1 and 12 are both
    // present, so a lookup that compared just the beginning of the number would mix them up.
    SondeParamList = {"1=Temperature;Temp;°C;-5;40", "2=Conductivity;Cond;mS/cm;;abc", "3=Depth;Dep;m;x",
                      "12=pH;pH;;0,5;14,5"};
    EXPECT_EQ(GetSondeParamLongName(1), "Temperature");
    EXPECT_EQ(GetSondeParamShortName(12), "pH");
    EXPECT_EQ(GetSondeParamUnit(1), "°C");
    EXPECT_FLOAT_EQ(GetSondeParamScaleMin(1), -5);
    EXPECT_FLOAT_EQ(GetSondeParamScaleMin(3), 0);    // not a number
    // The maximum has two fallbacks: 50 when the field is there but is no number ("abc"), and 1
    // when the field or the whole entry is missing.
    EXPECT_FLOAT_EQ(GetSondeParamScaleMax(2), 50);   // not a number
    EXPECT_FLOAT_EQ(GetSondeParamScaleMax(3), 1);    // four fields
    EXPECT_FLOAT_EQ(GetSondeParamScaleMin(12), 0.5);  // either decimal separator
    EXPECT_FLOAT_EQ(GetSondeParamScaleMax(99), 1);   // unknown
    EXPECT_EQ(GetSondeParamLongName(99), "");
    SondeParamList = saved;
}

TEST(MenuHelpersTest, HandheldFilesStayInsideTheMountFolder)
{
    QTemporaryDir settings;
    QTemporaryDir mount;
    // Redirected before the registry is opened, so the keys written below land in the temporary
    // folder.
    SetSettingsFolder(settings.path());
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(SettingsRootKey + "\\Handheld", true));
        registry.WriteString("MountFolder", mount.path());
        registry.WriteString("Path", "\\Vantor3\\");
        // Flushed, and the object closed by the end of the block, before the helpers read the two
        // values.
        ASSERT_TRUE(registry.Flush());
    }
    QDir().mkpath(mount.filePath("Vantor3/Rawdata"));
    QFile raw(mount.filePath("Vantor3/Rawdata/R0001.RAW"));
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
    raw.write(QByteArray(10000, 'r'));
    raw.close();

    EXPECT_EQ(GetDeviceDataPath(), "\\Vantor3\\");
    // The file list comes from the Rawdata folder below the given path, which may lack its closing
    // backslash.
    EXPECT_EQ(ListDeviceRawDataFiles("\\Vantor3"), QStringList({"R0001.RAW"}));
    QTemporaryDir pc;
    // An empty result means success; a failure returns its text.
    EXPECT_EQ(CopyFileFromDevice("\\Vantor3\\Rawdata\\R0001.RAW", pc.filePath("copy.raw")), "");
    EXPECT_EQ(QFile(pc.filePath("copy.raw")).size(), 10000);
    EXPECT_EQ(CopyFileFromDevice("\\Vantor3\\Rawdata\\none", pc.filePath("x")), "Unable to open source file");
    // A path that climbs out of the mount folder has no local counterpart and yields an empty
    // string.
    EXPECT_EQ(HandheldLocalPath("\\..\\outside"), "");
    EXPECT_TRUE(DeleteDeviceFile("\\Vantor3\\Rawdata\\R0001.RAW"));
    EXPECT_FALSE(QFile::exists(raw.fileName()));
    // The temporary folder vanishes at the end of this test, so later tests must not keep it as
    // their settings folder.
    SetSettingsFolder({});
}

TEST(MenuHelpersTest, ArrangementPlacesTwoToFourWindows)
{
    // Two and three windows are stacked over the full width, 600 / 2 = 300 and 600 / 3 = 200 high.
    // Four form a 2 by 2 grid, whose last place starts at (500, 300). Five get no places.
    const QRect screen(0, 0, 1000, 600);
    EXPECT_EQ(ArrangedWindowPlaces(2, screen), QList<QRect>({{0, 0, 1000, 300}, {0, 300, 1000, 300}}));
    EXPECT_EQ(ArrangedWindowPlaces(3, screen)[2], QRect(0, 400, 1000, 200));
    EXPECT_EQ(ArrangedWindowPlaces(4, screen)[3], QRect(500, 300, 500, 300));
    EXPECT_TRUE(ArrangedWindowPlaces(5, screen).isEmpty());
}

// Windows that cannot be as small as the places: tiled in as few columns as hold them, else cascaded
// with the first window, which goes to the front, last.
TEST(MenuHelpersTest, ArrangementOfWindowsLargerThanThePlacesTilesOrCascades)
{
    const QSize graph(736, 380); // a graph window's smallest size with its frame
    // Three windows on 1600 x 1000 would be 333 high in one column, below 380, so two columns of
    // 800 are filled from the top down and the last window takes the rest of its column. On 1280 x
    // 680 two columns of 640 are too narrow for 736, so they cascade in steps of 32, each 1280 -
    // 64 = 1216 wide. On 800 x 500 the width leaves 64 to spare, so the three side steps shrink to
    // 21.
    const struct {
        int count;
        QRect screen;
        QList<QRect> places;
    } cases[] = {
        {3, {0, 0, 1600, 1000}, {{0, 0, 800, 500}, {0, 500, 800, 500}, {800, 0, 800, 1000}}},
        {4,
         {0, 0, 1600, 1000},
         {{0, 0, 800, 500}, {0, 500, 800, 500}, {800, 0, 800, 500}, {800, 500, 800, 500}}},
        {2, {0, 0, 1600, 1000}, {{0, 0, 1600, 500}, {0, 500, 1600, 500}}},
        {3, {0, 20, 1280, 680}, {{64, 84, 1216, 616}, {32, 52, 1216, 616}, {0, 20, 1216, 616}}},
        {2, {0, 0, 1280, 700}, {{32, 32, 1248, 668}, {0, 0, 1248, 668}}},
        {4, {0, 0, 800, 500}, {{63, 96, 736, 404}, {42, 64, 736, 404}, {21, 32, 736, 404}, {0, 0, 736, 404}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArrangedWindowPlaces(c.count, c.screen, graph), c.places)
            << c.count << " on " << c.screen.width();
}
