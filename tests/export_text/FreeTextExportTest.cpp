/*
 * Runs ExportFreeAscii on small hand-made series and compares the text file, line ends included,
 * with a literal. Rows go into a temporary store, a cursor opened on it feeds the writer, and the
 * result is read back from a temporary folder. The switches in info, the formats in p and the
 * global ProgramOptions steer the output and carry over from one export to the next inside a test,
 * so later steps build on earlier ones. An empty return string means success.
 */
#include "core/base/DateHelpers.h"
#include "core/base/ProgramOptions.h"
#include "core/stations/StationParams.h"
#include "export/engine/ExportInfo.h"
#include "export/text/FreeTextExport.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// A store, a target folder and the program-wide settings the writer reads, with German formats
// so nothing depends on the machine's locale.
class FreeTextExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied before the first change below, because ProgramOptions is global and TearDown puts
        // this copy back for the tests that follow.
        savedOptions = ProgramOptions;
        ProgramOptions.Date_String = "dd/mm/yyyy";
        ProgramOptions.Time_String = "hh:mm:ss";
        ProgramOptions.User_Header.clear();
        ProgramOptions.Scaling = 1;
        ProgramOptions.RefPoint = 1;
        ProgramOptions.Year_MonthOffset = 0;
        info.StationNumber = "0000012345";
        info.SensorNumber = "0010";
        // SetUp does not create this subfolder, so the first export has to.
        info.ExportPath = out.path() + "/export";
        info.FileName = "pegel.txt";
        info.Overwrite = true;
        info.Separator = ";";
        info.Delimiter = "\"";
        info.WithDate = info.WithTime = info.WithValue = true;
        // Choice 2 writes a decimal comma ("12,50"); choice 1, used further down, writes a point
        // ("-0.001").
        info.DecimalSeparatorChoice = 2;
        p.Decimals = 2;
        p.Unit = " cm ";
        p.Tolerance = 0;
    }
    void TearDown() override { ProgramOptions = savedOptions; }

    // Takes end by value: the writer may lower its end argument, and that change stays in here.
    // Tests that need the lowered end call ExportFreeAscii themselves.
    QString Export(double start, double end)
    {
        auto data = store.Open();
        return ExportFreeAscii(*data, start, end, p, info);
    }
    std::string Lines() const
    {
        // Opened without the text flag, so "\r\n" reaches the comparison untranslated.
        QFile file(info.ExportPath + "/" + info.FileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<missing>";
    }

    TTestStore store;
    QTemporaryDir out;
    TExportInfo info;
    TSsParameter p;
    TProgramOptions savedOptions;
    TGermanFormats formats;
};

} // namespace

TEST_F(FreeTextExport, SingleValuesWithTheChosenFormats)
{
    // Flag 0x1000 turns the value into "---", while a 0x2000 row keeps its number. -0.001 rounds
    // to "0,00" without a minus sign.
    store.Write({{At(2005, 3, 1, 12), 12.5, 0},
                 {At(2005, 3, 1, 18), 7, 0x1000},
                 {At(2005, 3, 2), -0.001, 0x2000},
                 {At(2005, 3, 2, 6), 3.4, 0}},
                0);
    EXPECT_EQ(Export(At(2005, 3, 1), At(2005, 3, 2)), "");
    EXPECT_EQ(Lines(), "01.03.2005;12:00:00;12,50\r\n01.03.2005;18:00:00;---\r\n02.03.2005;00:00:00;0,00\r\n");

    info.MidnightAs24 = true;
    info.WithDate = false;
    info.WithStationNr = info.WithInfo = info.WithUnit = info.NumbersDelimited = true;
    info.DecimalSeparatorChoice = 1;
    p.Decimals = 0;
    // The start is exclusive and the end inclusive: the 12:00 row is left out here, while the
    // export above kept the row exactly at its end.
    EXPECT_EQ(Export(At(2005, 3, 1, 12), At(2005, 3, 3)), "");
    EXPECT_EQ(Lines(), "\"0000012345\";18:00:00;---;;\"cm\"\r\n\"0000012345\";24:00:00;0;/;\"cm\"\r\n"
                       "\"0000012345\";06:00:00;3;;\"cm\"\r\n");

    info.WithStationNr = info.WithInfo = info.WithUnit = info.WithTime = false;
    info.WithDate = info.WithDays = true;
    p.Decimals = 3;
    // Only the midnight row is in range. With MidnightAs24 still set its date is the day that
    // ends, 1 March, but the day number stays that of 2 March, 38413.
    EXPECT_EQ(Export(At(2005, 3, 1, 23), At(2005, 3, 2)), "");
    EXPECT_EQ(Lines(), "01.03.2005;38413.00000;-0.001\r\n");
}

// Midnight written as 24:00 takes its separators, widths and texts from the time format itself.
TEST_F(FreeTextExport, MidnightAs24FollowsEveryTimeFormat)
{
    store.Write({{At(2005, 3, 1, 23, 45), 1, 0}, {At(2005, 3, 2), 2, 0}, {At(2005, 3, 2, 0, 15), 3, 0}}, 0);
    info.MidnightAs24 = true;
    info.WithDate = false;
    p.Decimals = 0;
    const struct {
        const char* Format;
        const char* Expected;
    } cases[] = {
        {"hh.mm", "23.45;1\r\n24.00;2\r\n00.15;3\r\n"},
        {"hh:mm:ss", "23:45:00;1\r\n24:00:00;2\r\n00:15:00;3\r\n"},
        {"HHmm", "2345;1\r\n2400;2\r\n0015;3\r\n"},
        {"h-nn", "23-45;1\r\n24-00;2\r\n0-15;3\r\n"},
        {"hh 'Uhr' mm", "23 Uhr 45;1\r\n24 Uhr 00;2\r\n00 Uhr 15;3\r\n"},
    };
    for (const auto& c : cases) {
        // The rows stay the same, so only the time text may differ: "h-nn" gives an unpadded
        // "0-15" yet "24-00" at midnight.
        ProgramOptions.Time_String = c.Format;
        EXPECT_EQ(Export(At(2005, 3, 1, 12), At(2005, 3, 3)), "");
        EXPECT_EQ(Lines(), c.Expected) << c.Format;
    }
}

TEST_F(FreeTextExport, DayLinesPrecedeEachDaysValues)
{
    const double day = At(2005, 3, 1);
    // The momentary minimum is -1 at 06:00 and the maximum 30 at 12:00; the day line puts the
    // maximum first.
    store.WriteDayWithMomentary(day, HourlyDay(day, [](int h) { return double(h); }), -1, day + 0.25, 30,
                                day + 0.5);
    store.Write(HourlyDay(At(2005, 3, 2), [](int h) { return 100.0 + h; }));
    info.WithDate = info.WithTime = false;
    info.DayWithDate = info.DayWithSum = info.DayWithMomExtremes = info.DayWithMomExtremeTimes = true;
    p.Decimals = 0;
    double end = At(2005, 3, 2, 2);
    auto data = store.Open();
    // Day sums cover the whole day, not just the exported part: 1 + ... + 24 = 300 although only
    // 23 and 24 follow. The second day has no momentary extremes, hence its four empty fields.
    EXPECT_EQ(ExportFreeAscii(*data, At(2005, 3, 1, 22), end, p, info), "");
    EXPECT_EQ(Lines(), "01.03.2005;300;30;12:00:00;-1;06:00:00\r\n23\r\n24\r\n"
                       "02.03.2005;2700;;;;\r\n101\r\n102\r\n");
}

TEST_F(FreeTextExport, AggregatesOfDaysMonthsAndYears)
{
    std::vector<TValueRow> rows = HourlyDay(At(2005, 1, 1), [](int) { return 2.0; });
    for (const TValueRow& row : HourlyDay(At(2005, 1, 2), [](int h) { return double(h); }))
        rows.push_back(row);
    rows.back().Flags = 0x2000; // 2 January is incomplete under rule 0
    for (const TValueRow& row : HourlyDay(At(2005, 1, 4), [](int) { return 4.0; }))
        rows.push_back(row);
    store.Write(rows);
    info.WithTime = true; // ignored for aggregates
    info.ValueType = evDailyValues;
    info.SourceType = esSum;
    EXPECT_EQ(Export(At(2005, 1, 1), At(2005, 1, 3)), "");
    EXPECT_EQ(Lines(), "01.01.2005;48,00\r\n02.01.2005;---\r\n");

    EXPECT_EQ(Export(At(2005, 1, 1), At(2005, 1, 6)), "");
    EXPECT_EQ(Lines(), "01.01.2005;48,00\r\n02.01.2005;---\r\n04.01.2005;96,00\r\n"); // 3 January has no data

    p.Tolerance = 2;
    info.ValueType = evMonthlyValues;
    info.SourceType = esMean;
    // Starting on 20 January still writes January from its first day. The result is the mean of
    // the daily means, (2 + 12 + 4) / 3 = 6; February has no data and gets no line.
    EXPECT_EQ(Export(At(2005, 1, 20), At(2005, 3, 1)), "");
    EXPECT_EQ(Lines(), "01.01.2005;6,00\r\n"); // the means 2, 12 (23 valid values) and 4
    info.ValueType = evYearlyValues;
    info.SourceType = esSum;
    // 48 + 276 + 96 = 420, where 276 is 1 + ... + 23 without the flagged last value.
    EXPECT_EQ(Export(At(2005, 6, 1), At(2006, 1, 1)), "");
    EXPECT_EQ(Lines(), "01.01.2005;420,00\r\n");
}

TEST_F(FreeTextExport, HeaderLinesAndAppending)
{
    store.Write({{At(2005, 3, 1, 12), 1, 0}}, 0);
    info.WithHeader = true;
    // STATION(6,5) takes five characters from the sixth on, counted from one: "0000012345" gives
    // "12345".
    ProgramOptions.User_Header = "Station <STATION(6,5)> <PERIODIC(periodic,aperiodic)>";
    EXPECT_EQ(Export(At(2005, 3, 1), At(2005, 3, 2)), "");
    // Appending repeats the header in front of the new values.
    info.Overwrite = false;
    EXPECT_EQ(Export(At(2005, 3, 1), At(2005, 3, 2)), "");
    EXPECT_EQ(Lines(), "Station 12345 PERIODIC\r\n01.03.2005;12:00:00;1,00\r\n"
                       "Station 12345 PERIODIC\r\n01.03.2005;12:00:00;1,00\r\n");

    ProgramOptions.User_Header.clear();
    // Intervals count tenths of a second: 9000 is 900 seconds, shown as 00:15:00. With the user
    // header empty the built-in header line is written.
    p.Interval = 9000;
    info.RegionName = "Nord";
    info.StationName = "Pegel";
    info.Overwrite = true;
    info.WithValue = info.WithDate = info.WithTime = false;
    // A fixed clock makes the date and time in the header predictable. It is removed right after
    // the export, as TearDown restores only ProgramOptions.
    SetNowSource([] { return EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9); });
    EXPECT_EQ(Export(At(2005, 3, 1), At(2005, 3, 2)), "");
    SetNowSource({});
    EXPECT_EQ(Lines(), "06.05.2024;07:08:09;\"Nord\";;\"Pegel\";0000012345;\"\";0010;\"cm\";\"P\";00:15:00;00:00\r\n");
}

TEST_F(FreeTextExport, EndIsLoweredToTheLastValidValue)
{
    // The flagged 14:00 row does not count as valid, so the end drops to 13:00 and that row is not
    // written.
    store.Write({{At(2005, 3, 1, 12), 1, 0}, {At(2005, 3, 1, 13), 2, 0}, {At(2005, 3, 1, 14), 3, 0x2000}}, 0);
    auto data = store.Open();
    double end = At(2005, 3, 5);
    EXPECT_EQ(ExportFreeAscii(*data, At(2005, 3, 1), end, p, info), "");
    EXPECT_TRUE(SameTime(end, At(2005, 3, 1, 13)));
    EXPECT_EQ(Lines(), "01.03.2005;12:00:00;1,00\r\n01.03.2005;13:00:00;2,00\r\n");
}

TEST_F(FreeTextExport, CursorSwitchesComeBackAndAFailedExportLeavesTheFile)
{
    store.Write({{At(2005, 3, 1, 12), 1, 0}}, 0);
    auto data = store.Open();
    data->Factor = 10;
    // With this scaling the cursor's Factor applies: 1 * 10 = 10,00. The writer must switch
    // Transform back off, since the caller goes on using the cursor.
    ProgramOptions.Scaling = 2;
    double end = At(2005, 3, 2);
    EXPECT_EQ(ExportFreeAscii(*data, At(2005, 3, 1), end, p, info), "");
    EXPECT_EQ(Lines(), "01.03.2005;12:00:00;10,00\r\n");
    EXPECT_FALSE(data->Transform);

    info.WithHeader = true;
    // "x" is no position, so the header cannot be built. Overwrite is still set, yet the old file
    // has to survive.
    ProgramOptions.User_Header = "<STATION(x,2)>";
    EXPECT_FALSE(ExportFreeAscii(*data, At(2005, 3, 1), end, p, info).isEmpty());
    EXPECT_FALSE(data->Transform);
    EXPECT_EQ(Lines(), "01.03.2005;12:00:00;10,00\r\n");

    info.FileName = "../outside.txt";
    EXPECT_FALSE(ExportFreeAscii(*data, At(2005, 3, 1), end, p, info).isEmpty());
    EXPECT_FALSE(QFile::exists(out.path() + "/outside.txt"));
}
