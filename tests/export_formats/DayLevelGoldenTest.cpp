// The LGD daily level file and the Oracle load text, byte for byte against files written by hand
// from the formats' descriptions.

#include "core/base/ProgramFolder.h"
#include "export/formats/CityOfficeWellExport.h"
#include "export/formats/LgdExport.h"
#include "export/formats/MdPrecipitationExport.h"
#include "export/formats/MspHourlyExport.h"
#include "export/formats/OaDstExport.h"
#include "export/formats/OracleTextExport.h"
#include "export/formats/WafisReport.h"
#include "tests/export_formats/FormatTestFixture.h"

using namespace seriestest;

// A field has six characters for the number and a seventh that is blank for a value or 3 for no
// data. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 1234567 needs seven
// places and becomes no data.
TEST(LgdValueField, RoundsHalvesToEvenAndNeverCutsANumber)
{
    struct TCase {
        bool complete;
        double centimetres;
        std::string field;
        bool fits;
    } cases[] = {{true, 123.4, "   123 ", true},    {true, 2.5, "     2 ", true},
                 {true, 3.5, "     4 ", true},      {true, -2.5, "    -2 ", true},
                 {true, -12345, "-12345 ", true},   {true, 999999.4, "999999 ", true},
                 {true, 1234567, "      3", false}, {true, -123456, "      3", false},
                 {false, 12, "      3", true}};
    for (const TCase& c : cases) {
        // Starts out wrong, so the function has to set the flag in each case.
        bool fits = !c.fits;
        EXPECT_EQ(LgdValueField(c.complete, c.centimetres, fits), c.field) << c.centimetres;
        EXPECT_EQ(fits, c.fits) << c.centimetres;
    }
}

// Four days in March 2005: two equal values on the 1st, none on the 2nd, one on the 3rd whose
// 1234567 cm are too long for the field, and one on the 4th.
class LgdTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        info.FileName = "01234.lgd";
        p.Unit = " m ";
        p.Tolerance = 2; // a day with any value is complete
        store.Write({{At(2005, 3, 1, 10), 1.234, 0},
                     {At(2005, 3, 1, 12), 1.234, 0},
                     {At(2005, 3, 3, 12), 12345.67, 0},
                     {At(2005, 3, 4, 12), 2, 0}});
    }
};

TEST_F(LgdTest, DayMeansInCentimetresWithMissingAndOverlongDaysAsNoData)
{
    auto data = store.Open();
    data->Factor = 10; // the day means are those of the stored values
    data->Transform = true;
    // The day that does not fit is named in the returned text, yet the file is written with no
    // data for it.
    EXPECT_EQ(ExportLgd(*data, info, p, At(2005, 3, 1), At(2005, 3, 4, 12)), LangText1(9960, "03.03.2005"));
    EXPECT_EQ(Written(), Golden("lgd.lgd"));
    // The export has to work on the stored values and still hand the series back as it was.
    EXPECT_TRUE(data->Transform);
}

TEST_F(LgdTest, TheRangeCoversTheDaysBeforeTheEndsDay)
{
    auto data = store.Open();
    // A start after midnight leaves out its own day and the end leaves out the 3rd, so no day
    // remains.
    EXPECT_EQ(ExportLgd(*data, info, p, At(2005, 3, 2, 10), At(2005, 3, 3)), "");
    EXPECT_EQ(Written(), "");
    EXPECT_EQ(ExportLgd(*data, info, p, At(2005, 3, 1), At(2005, 3, 3)), "");
    // Each line has 31 bytes including the line end, so two lines stand for the 1st and the 2nd.
    EXPECT_EQ(Written(), Golden("lgd.lgd").left(2 * 31));

    info.Overwrite = false; // appended
    EXPECT_EQ(ExportLgd(*data, info, p, At(2005, 3, 2), At(2005, 3, 3, 12)), "");
    EXPECT_EQ(Written(), Golden("lgd.lgd").left(2 * 31) + Golden("lgd.lgd").mid(31, 31));
}

TEST_F(LgdTest, CentimetresFromDecimetresAndMillimetres)
{
    auto data = store.Open();
    // The stored 2 is read as 2 mm, which is 0.2 cm and rounds to 0; as 2 dm it is 20 cm.
    p.Unit = "mm";
    EXPECT_EQ(ExportLgd(*data, info, p, At(2005, 3, 4), At(2005, 3, 5, 12)), "");
    EXPECT_EQ(Written(), "00000123404032005      0     \r\n");
    p.Unit = "dm";
    EXPECT_EQ(ExportLgd(*data, info, p, At(2005, 3, 4), At(2005, 3, 5, 12)), "");
    EXPECT_EQ(Written(), "00000123404032005     20     \r\n");
}

TEST_F(FormatTest, OracleTextLeavesOutValuesKeptFromStatisticsAndAppends)
{
    // The range takes in its end but not its start: the value at 10:00 is left out, as the single
    // line for 10:15 further down shows.
    store.Write({{At(2005, 3, 1, 10), 9, 0},
                 {At(2005, 3, 1, 10, 15), 1.5, 0},
                 {At(2005, 3, 1, 10, 30), 7, 0x1000},
                 {At(2005, 3, 1, 10, 45), 8, 0x2000},
                 {At(2005, 3, 2), -0.004, 0},
                 {At(2005, 3, 2, 0, 15), 4, 0}},
                9000);
    p.Nr = "0003";
    auto data = store.Open();
    const QString target = info.ExportPath + "/ora/values.txt";
    for (int run = 1; run <= 2; ++run)
        EXPECT_EQ(ExportOracleText(*data, "0000012345", target, p, At(2005, 3, 1, 10), At(2005, 3, 2)), "");
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), Golden("oracle.txt") + Golden("oracle.txt"));
    file.close();

    p.Decimals = 0;
    QFile::remove(target);
    EXPECT_EQ(ExportOracleText(*data, "0000012345", target, p, At(2005, 3, 1, 10), At(2005, 3, 1, 10, 15)),
              "");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "00012345,0003,01032005,101500,2\r\n");
}

TEST(OaNumberText, TwoIntegerDigitsFiveDecimalsCutToEightCharacters)
{
    EXPECT_EQ(OaNumberText(1.5), "01.50000");
    EXPECT_EQ(OaNumberText(123.456789), "123.4567");
    EXPECT_EQ(OaNumberText(-2.25), "-02.2500");
    EXPECT_EQ(OaNumberText(0), "00.00000");
    EXPECT_EQ(OaNumberText(12.000004), "12.00000");
}

// The file's first line repeats its own path, which changes with the output folder, so the test
// builds that line from Target and keeps it out of the golden file.
class OaDstTest : public FormatTest {
protected:
    QByteArray Target() const { return QFile::encodeName(out.path() + "/dst/STAT2004.DST"); }
    QByteArray WrittenDst() const
    {
        QFile file(QFile::decodeName(Target()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(OaDstTest, HeaderAndDayLinesWithIncompleteDaysMarked)
{
    store.Write({{At(2004, 12, 30, 10), 1.5, 0},
                 {At(2004, 12, 30, 11), 123.456789, 0},
                 {At(2004, 12, 30, 12), -2.25, 0}});
    p.Unit = "Meter über NN und noch mehr";
    p.Tolerance = 2;
    // A fixed clock makes the output repeatable. It is global and is taken back before the checks,
    // so that it does not reach later tests.
    SetNowSource([] { return At(2024, 5, 6, 7, 8, 9); });
    auto data = store.Open();
    const QString error =
        ExportOaDst(*data, QFile::decodeName(Target()), p, At(2004, 12, 30, 10), At(2005, 1, 1));
    SetNowSource({});
    EXPECT_EQ(error, "");
    EXPECT_EQ(WrittenDst(), "Filename (Jahres-DST-File):" + Target() + "\r\n" + Golden("oa.dst"));
}

TEST_F(OaDstTest, AYearGivesALineForEachOfItsDays)
{
    auto data = store.Open();
    for (int year : {2004, 2005}) {
        EXPECT_EQ(ExportOaDst(*data, QFile::decodeName(Target()), p, At(year, 1, 1), At(year + 1, 1, 1)), "");
        const QList<QByteArray> lines = WrittenDst().split('\n');
        // Nine lines come before the days, and splitting leaves an empty piece after the last line
        // end: 376 pieces for 2004, 375 for 2005.
        ASSERT_EQ(lines.size(), 9 + (QDate::isLeapYear(year) ? 366 : 365) + 1) << year;
        EXPECT_EQ(lines[7], "Ausgabe bis               :31.12." + QByteArray::number(year) + " 24:00:00\r");
        EXPECT_EQ(lines[9], "01.01." + QByteArray::number(year) + "   1 ---\r");
    }
}

TEST_F(FormatTest, MdPrecipitationHoursOfFiveMinuteSumsDryHoursAndMissingDays)
{
    store.Write({{At(2005, 3, 1, 10, 5), 0.1, 0},
                 {At(2005, 3, 1, 10, 15), 0.125, 0},
                 {At(2005, 3, 1, 10, 30), 9, 0x2000},
                 {At(2005, 3, 1, 11), 0.5, 0}},
                3000);
    auto data = store.Open();
    const QString target = info.ExportPath + "/md.txt";
    // The whole days from the start's day up to the day the end closes.
    EXPECT_EQ(
        ExportMdPrecipitation(*data, "0000001234", "Pegel Nord", target, At(2005, 3, 1, 8), At(2005, 3, 3)),
        "");
    info.FileName = "md.txt";
    EXPECT_EQ(Written(), Golden("md.txt"));
}

TEST_F(FormatTest, WafisReportListsTheValidValuesOfTheWholeSeries)
{
    store.Write({{At(2005, 3, 1, 10, 15), 12.6, 0},
                 {At(2005, 3, 1, 10, 30), 7, 0x1000},
                 {At(2005, 3, 1, 10, 45), 8, 0x2000},
                 {At(2005, 3, 2), -2.4, 0}},
                9000);
    auto data = store.Open();
    info.FileName = "wafis.txt";
    SetNowSource([] { return At(2024, 5, 6, 7, 8, 9); });
    const QString error = ExportWafisReport(*data, info.StationNumber, info.SensorNumber, Target(), "mm");
    EXPECT_EQ(error, "");
    EXPECT_EQ(Written(), Golden("wafis.txt")) << Written().toStdString();

    // Other units with two decimals and the system's separator.
    EXPECT_EQ(ExportWafisReport(*data, info.StationNumber, info.SensorNumber, Target(), " m "), "");
    SetNowSource({});
    // Both flagged values are missing between the two lines. The unit is written with its blanks,
    // after a separating blank, and the station without leading zeros.
    EXPECT_TRUE(
        Written().endsWith("1234 01.03.2005 10:15:00 12,60  m \r\n1234 02.03.2005 00:00:00 -2,40  m \r\n"))
        << Written().toStdString();
}

TEST_F(FormatTest, CityOfficeNoonRecordsFirstMondayAndMonthExtremes)
{
    // The 2nd has a value at 11:00 but none at noon. The 6th is the first Monday of March 2006.
    // 9.5 on the 15th lies after the export's end but inside the month.
    store.Write({{At(2006, 3, 1, 12), -0.25, 0},
                 {At(2006, 3, 2, 11), 1, 0},
                 {At(2006, 3, 3, 12), 1.5, 0},
                 {At(2006, 3, 4, 12), 2, 0},
                 {At(2006, 3, 5, 12), 2, 0},
                 {At(2006, 3, 6, 12), 3.25, 0},
                 {At(2006, 3, 7, 12), 5, 0x2000},
                 {At(2006, 3, 15, 12), 9.5, 0}});
    p.Tolerance = 2;
    info.FileName = "wells.txt";
    auto data = store.Open();
    // The month's extremes come from the whole month, whatever day the export starts on.
    EXPECT_EQ(ExportAmtTavorn(*data, "0000123456", Target(), p, At(2006, 3, 1), At(2006, 3, 8),
                              [] { return true; }),
              "");
    // A month without a usable day writes no extreme records; the file is appended to.
    EXPECT_EQ(ExportAmtTavorn(*data, "0000123456", Target(), p, At(2006, 4, 1), At(2006, 4, 3),
                              [] { return false; }),
              "");
    EXPECT_EQ(Written(), Golden("cityoffice.txt")) << Written().toStdString();
}

// No note gives D; otherwise the first letter after PARAMETER= counts, in upper case. An empty
// result means that no name can be formed, as with a slash in the note or the station.
TEST(MspFileName, KindLetterFromTheNoteAndTheStationsLastDigits)
{
    EXPECT_EQ(MspFileName("0000001234", ""), "D1234.msp");
    EXPECT_EQ(MspFileName("0000001234", "PARAMETER=H"), "H1234.msp");
    EXPECT_EQ(MspFileName("0000001234", "PARAMETER=wind"), "W1234.msp");
    EXPECT_EQ(MspFileName("0000001234", "PARAMETER=/x"), ""); // never part of a path
    EXPECT_EQ(MspFileName("0000001234", "PARAMETER="), "");
    EXPECT_EQ(MspFileName("../1234", ""), "");
}

class MspTest : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        savedProgramDir = ProgramDir();
        // The export takes no target path but writes below the program folder, so that folder is
        // moved into the test's output and set back in TearDown.
        SetProgramDir(out.path());
    }
    void TearDown() override
    {
        SetProgramDir(savedProgramDir);
        FormatTest::TearDown();
    }
    // Callers pass the interval the series was written with, as p carries it separately. By
    // default the question is answered yes, so a run replaces the file of the one before.
    QByteArray Export(
        TTestStore& series, int interval, const TReplaceQuestion& replace = [] { return true; })
    {
        p.Interval = interval;
        auto data = series.Open();
        EXPECT_EQ(ExportMspHourly(*data, p, info.StationNumber, At(2005, 3, 1, 10), At(2005, 3, 2), replace),
                  "");
        QFile file(out.path() + "/tran_qmv/D1234.msp");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString savedProgramDir;
};

TEST_F(MspTest, MissingHoursFilledAsTheStorageIntervalAllows)
{
    std::vector<TValueRow> quarter;
    // The value is the minute of the day divided by 100: 10:15 is minute 615 and holds 6.15. 10:00
    // is missing and 12:00 carries a flag. Fractions like 615/1440 are not exact in binary, hence
    // the rounding.
    for (int m = 15; m <= 1440; m += 15)
        if (m != 600)
            quarter.push_back(
                {RoundToMilliseconds(At(2005, 3, 1) + m / 1440.0), m / 100.0, m == 720 ? 0x2000 : 0});
    store.Write(quarter, 9000);
    EXPECT_EQ(Export(store, 9000), Golden("msp1.msp"));

    TTestStore hourly;
    std::vector<TValueRow> hours;
    // Hours from 23:00 of the day before to 02:00 of the day after, with the square of k as value.
    // 10:00, 23:00 and 01:00 of the next day are missing.
    for (int k = -1; k <= 26; ++k)
        if (k != 10 && k != 23 && k != 25)
            hours.push_back({RoundToMilliseconds(At(2005, 3, 1) + k / 24.0), double(k * k), 0});
    hourly.Write(hours, 36000);
    EXPECT_EQ(Export(hourly, 36000), Golden("msp2.msp"));

    TTestStore twoHourly;
    std::vector<TValueRow> even;
    // Only even hours have a value, so every other hour of the range has none.
    for (int k = 0; k <= 24; k += 2)
        even.push_back({RoundToMilliseconds(At(2005, 3, 1) + k / 24.0), double(k), 0});
    twoHourly.Write(even, 72000);
    EXPECT_EQ(Export(twoHourly, 72000), Golden("msp3.msp"));

    // The existing file is kept when the question is answered no.
    EXPECT_EQ(Export(store, 9000, [] { return false; }), Golden("msp3.msp"));
}
