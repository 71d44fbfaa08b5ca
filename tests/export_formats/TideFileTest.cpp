// The tide program's binary minute file, byte for byte, and its default name.

#include "export/formats/TideFileExport.h"
#include "tests/export_formats/FormatTestFixture.h"

using namespace seriestest;

namespace {

class TideFile : public FormatTest {
protected:
    void SetUp() override
    {
        // Runs first because it sets FileName to out.txt and would overwrite the name given below.
        FormatTest::SetUp();
        info.FileName = "000/00005060.BOG";
        store.Write({{At(2005, 3, 1), 1.234, 0},
                     {At(2005, 3, 1, 0, 15), 0.5, 0},
                     {At(2005, 3, 1, 0, 30), 7, 0x1000},
                     {At(2005, 3, 1, 0, 45), -1, 0}},
                    9000);
    }
};

} // namespace

TEST_F(TideFile, HeaderThenEveryMinuteFilledByTheValueThatEndsIt)
{
    auto data = store.Open();
    std::vector<double> shown;
    EXPECT_EQ(WriteTideFile(*data, Target(), At(2005, 3, 1), At(2005, 3, 1, 0, 40), true,
                            [&](double t) { shown.push_back(t); }),
              "");
    EXPECT_EQ(Written(), Golden("tide.bog"));
    // Three calls for a range of forty minutes: the callback does not run once per minute.
    EXPECT_EQ(shown.size(), 3u);

    // Without "x 100" the stored values rounded: 1.234 gives 1.
    EXPECT_EQ(WriteTideFile(*data, Target(), At(2005, 3, 1), At(2005, 3, 1, 0, 40), false), "");
    // The explicit length keeps the zero bytes; a QByteArray made from the literal alone would end
    // before the first of them.
    EXPECT_EQ(Written().mid(20, 4), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_EQ(Written().size(), Golden("tide.bog").size());
}

TEST_F(TideFile, AValueBeyondSixteenBitsStopsTheExportAndKeepsTheOldFile)
{
    store.Write({{At(2005, 3, 1, 0, 15), 400, 0}}, 9000);
    auto data = store.Open();
    // This range ends before the value at 00:15, so the export succeeds and leaves a file for the
    // next one to preserve.
    EXPECT_EQ(WriteTideFile(*data, Target(), At(2005, 3, 1), At(2005, 3, 1, 0, 10), true), "");
    const QByteArray old = Written();
    // 400 x 100 is 40000, above the signed 16-bit limit of 32767. The message names the time of
    // that value.
    EXPECT_EQ(WriteTideFile(*data, Target(), At(2005, 3, 1), At(2005, 3, 1, 1), true),
              LangText1(9102, "01.03.2005 00:15:00"));
    EXPECT_EQ(Written(), old);
    // Hidden files are counted too, so a leftover temporary file would show.
    EXPECT_EQ(QDir(QFileInfo(Target()).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// After 000 come two digits of the year and three of the day: 1 March 2005 is day 60, and 13:00
// rounds it up to 061, while 08:00 on 2 January stays 002.
TEST(TideDefaultFileName, PrefixYearAndRoundedDayOfTheEnd)
{
    EXPECT_EQ(TideDefaultFileName("0000001234", At(2005, 3, 1, 13), "/home/u"), "/home/u/PEGEL/000/00005061.BOG");
    EXPECT_EQ(TideDefaultFileName(" 12 ", At(2010, 1, 2, 8), "/h"), "/h/PEGEL/000/00010002.BOG");
    EXPECT_EQ(TideDefaultFileName("../..", At(2010, 1, 2), "/h"), "");
}
