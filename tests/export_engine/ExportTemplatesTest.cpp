/*
 * Expands placeholders in export texts and checks that file names stay within the export folder.
 * Expand calls the engine with a fixed station, sensor and time, so only the template, the
 * interval and the lookup list vary. Inner placeholders are replaced before the outer one reads
 * its arguments, and a text found by lookup is expanded again.
 */
#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "export/engine/ExportTemplates.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ExportTemplates : public ::testing::Test {
protected:
    // Intervals count tenths of a second: the default 9000 is 900 seconds or 15 minutes. Without a
    // list, lookup placeholders are left in the text.
    static QString Expand(const QString& text, int interval = 9000, QStringList* lookup = nullptr)
    {
        const double time = EncodeDate(2005, 3, 2) + EncodeTime(13, 45, 10);
        return ExpandExportTemplate(text, "0000012345", "0010", "EXPORT_TEXT_LOOKUP.TXT", lookup, time, interval);
    }

    TGermanFormats formats;
};

} // namespace

TEST_F(ExportTemplates, Examples)
{
    // An entry without a text, like EMPTY, gives the key back, just as a key that is not listed.
    QStringList lookup = {"0000012345=Pegel Nord", "EMPTY="};
    struct TCase {
        const char* Template;
        int Interval;
        const char* Expected;
    } cases[] = {
        {"<STATION(3,8)>", 9000, "00012345"},
        {"<STATION(1,10)><SENSOR(1,4)>", 9000, "00000123450010"},
        {"<station( 9 , 5 )>", 9000, "45"},
        {"<PERIODIC(yes,no)>", 9000, "YES"},
        {"<PERIODIC(yes,no)>", 0, "NO"},
        {"<PERIODIC(<STATION(9,2)>,x)>-<SENSOR(3,2)>", 600, "45-10"},
        {"<INTERVAL(MIN,3)>", 9000, "015"},
        {"<INTERVAL(minutes,2)>", 9000, "15"},
        {"<INTERVAL(HOUR,1)>", 9000, "0"},
        {"<INTERVAL(SEC,2)>", 9000, "900"},
        {"<INTERVAL(days,3)>", 9000, "000"},
        {"<INTERVAL(STRING)>", 9000, "00:15:00"},
        {"<INTERVAL(STRING,5)>", 9000, "00:15"},
        {"<DATETIME(yyyymmddhhnnss)>", 0, "20050302134510"},
        {"Stand <DATETIME(dd/mm/yyyy hh:mm)> Uhr", 0, "Stand 02.03.2005 13:45 Uhr"},
        {"<LOOKUP(<STATION(1,10)>)>", 9000, "Pegel Nord"},
        {"<LOOKUP(<STATION(1,8)>)>", 9000, "00000123"},
        {"<lookup(abc)>", 9000, "ABC"},
        {"<LOOKUP(empty)>", 9000, "EMPTY"},
        {"Pegel <b>Nord</b>, without placeholders", 9000, "Pegel <b>Nord</b>, without placeholders"},
    };
    // The INTERVAL width pads with zeros but does not cut numbers: 900 seconds at width 2 stay
    // 900. Units are whole, so 15 minutes give 0 hours.
    for (const TCase& c : cases)
        EXPECT_EQ(Expand(c.Template, c.Interval, &lookup), c.Expected) << c.Template;
    // Without a lookup list the placeholder stays.
    EXPECT_EQ(Expand("<LOOKUP(<SENSOR(1,4)>)>"), "<LOOKUP(0010)>");
}

TEST_F(ExportTemplates, LookupListComesFromTheProgramFolderOnFirstUse)
{
    QTemporaryDir dir;
    const TProgramDirScope programDir(dir.path());
    // The file is found although its name is lower case here and upper case in Expand.
    QFile file(dir.path() + "/export_text_lookup.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("0010=Wasserstand\r\n");
    file.close();
    QStringList lookup;
    EXPECT_EQ(Expand("<LOOKUP(<SENSOR(1,4)>)>", 9000, &lookup), "Wasserstand");
    EXPECT_EQ(lookup, QStringList{"0010=Wasserstand"});
    // The first list now holds the entry, so the missing folder is tried with an empty one.
    QStringList none;
    SetProgramDir(dir.path() + "/missing");
    EXPECT_EQ(Expand("<LOOKUP(<SENSOR(1,4)>)>", 9000, &none), "0010");
}

TEST_F(ExportTemplates, BadNumbersAndEndlessLookupsAreErrors)
{
    // Each entry leads to the other, so expansion would never end by itself.
    QStringList loop = {"A=<LOOKUP(B)>", "B=<LOOKUP(A)>"};
    for (const char* bad : {"<STATION(a,2)>", "<SENSOR(1)>", "<INTERVAL(MIN)>", "<INTERVAL(SEC,x)>"})
        EXPECT_THROW(Expand(bad), EExportTemplateError) << bad;
    EXPECT_THROW(Expand("<LOOKUP(A)>", 9000, &loop), EExportTemplateError);
}

TEST_F(ExportTemplates, AnIntervalPaddedToAHugeLengthIsAnErrorNotGigabytesOfZeros)
{
    EXPECT_EQ(Expand("<INTERVAL(MIN,255)>").size(), 255);
    for (const char* huge : {"<INTERVAL(MIN,256)>", "<INTERVAL(SEC,100000000)>"})
        EXPECT_THROW(Expand(huge), EExportTemplateError) << huge;
}

TEST(ExportFolder, NamesFromTemplatesStayInsideTheExportFolder)
{
    struct TCase {
        const char* Name;
        bool Inside;
    } cases[] = {{"pegel.txt", true},      {"2005/03/pegel.txt", true}, {"a/../b.txt", true},
                 {"../pegel.txt", false},  {"a/../../b.txt", false},    {"/etc/passwd", false},
                 {"/export/x.txt", true},  {"", false},                 {".", false}};
    // A name may step up with .. as long as the result stays below the folder: a/../b.txt becomes
    // b.txt, while a/../../b.txt leaves it. An empty name and a dot mean the folder itself and are
    // refused.
    for (const TCase& c : cases) {
        QString path;
        EXPECT_EQ(ExportPathInsideFolder("/export", c.Name, path), c.Inside) << c.Name;
        if (c.Inside) {
            EXPECT_TRUE(path.startsWith("/export/")) << c.Name;
        }
    }
}
