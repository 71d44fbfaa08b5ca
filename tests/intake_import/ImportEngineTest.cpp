/*
 * Imports single files and lists of lines into a temporary workspace and reads the stored values
 * back, first for free text and then for the fixed formats selected by a type number. ImportLines
 * hands over lines directly and ImportFileOfType names a file; the result's text, error code and
 * problem list are checked beside the values. Within a test the workspace keeps what earlier
 * imports stored, so later counts may include it, while tests driven by a case table build a new
 * workspace for each case. The alarm service and the program options are global, so a test that
 * changes them puts them back itself.
 */
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "core/base/ProgramOptions.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/TmpSensorData.h"
#include "intake/import/ImportLineFormats.h"
#include "intake/import/ImportProblemSummary.h"
#include "tests/core/VirtualSensorLinks.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace importtest;

namespace {

// Times are counted in days, with the time of day as the fraction: 12:00 adds 0.5 and a quarter of
// an hour adds 1/96.
double At(int y, int m, int d, int h, int n)
{
    return EncodeDate(y, m, d) + EncodeTime(h, n, 0);
}

class ImportEngineTest : public ::testing::Test {
protected:
    void SetUp() override { AddImportStation(ws); }
    TGermanFormats formats;
    TWorkspaceFixture ws;
};

// Times may differ by 1e-7 day, which is under a hundredth of a second, and values by 1e-4, which
// leaves room for rounding in storage. Flags must match exactly.
MATCHER_P3(IsValue, time, value, flags, "")
{
    return std::abs(arg.Time - time) < 1e-7 && std::abs(arg.Value - value) < 1e-4 && arg.Flags == flags;
}

TEST_F(ImportEngineTest, FreeTextFileWithHeaderMarkersAndBadLines)
{
    TImportInfo d = FreeTextDefinition();
    const TImportResult r = ImportFileOfType(ws, "", 0, TestDataPath("intake/import/freetext.txt"), &d);
    ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
    // The last value lies at 00:00 on 13 March, yet the reported range ends on 12 March: midnight
    // closes the day before it.
    EXPECT_EQ(r.Text, "+" + LangText2(627, "12.03.2021", "12.03.2021 [7/6]"));
    const auto v = StoredValues(ws, "0003");
    ASSERT_EQ(v.size(), 6u);
    EXPECT_THAT(v[0], IsValue(At(2021, 3, 12, 14, 30), 12.5, 0));
    EXPECT_THAT(v[1], IsValue(At(2021, 3, 12, 14, 45), 17.3, 0x4005));
    EXPECT_THAT(v[2], IsValue(At(2021, 3, 12, 15, 0), 0, 0x3000));
    EXPECT_THAT(v[3], IsValue(At(2021, 3, 12, 15, 15), 31, 0));
    // An unreadable value is stored as missing, not as the line before's value.
    EXPECT_THAT(v[4], IsValue(At(2021, 3, 12, 15, 30), 0, 0x1000));
    EXPECT_THAT(v[5], IsValue(At(2021, 3, 13, 0, 0), 7, 0));
    ASSERT_EQ(r.Problems.Count(), 2);
    // Guards the comparison below. If this text were missing, both sides could be empty and agree
    // without proving anything.
    ASSERT_FALSE(LangText(8103).isEmpty());
    EXPECT_EQ(r.Problems.First(), QStringList({LangText2(8103, "7", "abc"), LangText2(8100, "8", "xx.03.2021")}));
    EXPECT_EQ(d.Separator, ";"); // the caller's definition comes back unchanged
}

// Lines with too few fields for the definition's date, time and value columns are not read: each
// is counted among the problems and named. A blank line, and the header line of a file whose
// sensor the caller names, stay silent.
TEST_F(ImportEngineTest, LinesWithTooFewFieldsAreCountedAndNamed)
{
    TImportInfo d = FreeTextDefinition();
    const TImportResult r =
        ImportLines(ws, "0003",
                    {"<STATION>12</STATION><SENSOR>3</SENSOR>", "12.03.2021;14:30;12,5", "01/03/2024", "x;y", ";;", "",
                     "12.03.2021;14:45;3", "12,5", "12.03.2021;14:60"},
                    d);
    ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
    EXPECT_TRUE(r.Text.endsWith("[8/2]")) << r.Text.toStdString();
    EXPECT_EQ(StoredValues(ws, "0003").size(), 2u);
    EXPECT_EQ(r.Problems.Count(), 5);
    EXPECT_EQ(r.Problems.First(),
              QStringList({LangText2(8190, "3", "01/03/2024"), LangText2(8190, "4", "x;y"), LangText2(8190, "5", ";;"),
                           LangText2(8190, "8", "12,5"), LangText2(8190, "9", "12.03.2021;14:60")}));

    // A value line of a tag-line file without its date and time fields is named too.
    QTemporaryDir folder;
    const QString file = folder.path() + "/tags.txt";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("<SMESSWERTX\"4,5\";;;;\"12.03.2021\";\"10:15:00\">\r\n<SMESSWERTX\"5\";;;;\"12.03.2021\">\r\n");
    // Closing writes the buffered text out; the import opens the file by its name and would
    // otherwise find it incomplete.
    out.close();
    const TImportResult tags = ImportFileOfType(ws, "0003", 2, file);
    ASSERT_TRUE(tags.Ok()) << tags.Text.toStdString();
    // The second line has a date but no time. The problem quotes the line from behind its tag
    // name.
    EXPECT_EQ(tags.Problems.First(), QStringList{LangText2(8104, "2", "\"5\";;;;\"12.03.2021\">")});
}

TEST_F(ImportEngineTest, ValuesBeyondTheStoredRangeAreStoredAsMissingAndReported)
{
    TImportInfo d = FreeTextDefinition();
    const TImportResult r = ImportFileOfType(ws, "", 0, TestDataPath("intake/import/freetext_beyond_float.txt"), &d);
    ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
    const auto v = StoredValues(ws, "0003");
    ASSERT_EQ(v.size(), 3u);
    // A float ends near 3.4e38, so 1e39 cannot be stored while 3e38 can. The value that does not
    // fit becomes a missing one at its own time, as unreadable text does.
    EXPECT_THAT(v[0], IsValue(At(2021, 3, 12, 14, 30), 0, 0x1000));
    // Floats near 3e38 lie about 2e31 apart, so the tolerance has to be this coarse.
    EXPECT_NEAR(v[1].Value, 3e38, 1e32);
    EXPECT_EQ(v[1].Flags, 0);
    EXPECT_THAT(v[2], IsValue(At(2021, 3, 12, 15, 0), 0, 0x1000));
    EXPECT_EQ(r.Problems.First(), QStringList({LangText2(8103, "2", "1e39"), LangText2(8103, "4", "-1e39")}));
}

TEST_F(ImportEngineTest, UvfValuesBeyondTheStoredRangeAreSkippedAndReported)
{
    // The fixed columns of a UVF file skip such a line, as any other unreadable value.
    const TImportResult uvf = ImportFileOfType(ws, "0003", 1, TestDataPath("intake/import/uvf_beyond_float.txt"));
    ASSERT_TRUE(uvf.Ok()) << uvf.Text.toStdString();
    EXPECT_EQ(uvf.Problems.First(), QStringList{LangText2(8102, "6", "1e39")});
    EXPECT_THAT(StoredValues(ws, "0003"), ::testing::Contains(IsValue(At(1999, 3, 4, 12, 0), 2, 0)));
}

TEST_F(ImportEngineTest, SeparatorGuessTimeOnlyFilesAndSondeFlags)
{
    // The definition asks for ";" but the line is separated by blanks, so the separator must be
    // found from the line itself. The date puts the year first, the time has no colon, and the
    // decimal point is accepted although the German formats are in force.
    TImportInfo d = FreeTextDefinition();
    d.DateOrder = 1;
    ASSERT_TRUE(ImportLines(ws, "0003", {"2021-03-12 1430 7.1"}, d).Ok());
    EXPECT_THAT(StoredValues(ws, "0003").at(0), IsValue(At(2021, 3, 12, 14, 30), 7.1, 0));

    TImportInfo timeOnly = FreeTextDefinition();
    // Without a date column the first line falls on UseDate. When the time runs back, here from
    // 23:00 to 00:00, the date moves on by one day, so the last two values belong to 2 April.
    timeOnly.WithDate = false;
    timeOnly.UseDate = EncodeDate(2021, 4, 1);
    timeOnly.TimeColumn = 1;
    timeOnly.ValueColumn = 2;
    ASSERT_TRUE(ImportLines(ws, "0003", {"22:00;1", "23:00;2", "00:00;3", "01:00;4"}, timeOnly).Ok());
    const auto v = StoredValues(ws, "0003");
    // One value from the import above and four from this one, ordered by time; v[3] is therefore
    // the line with 00:00.
    ASSERT_EQ(v.size(), 5u);
    EXPECT_THAT(v[3], IsValue(At(2021, 4, 2, 0, 0), 3, 0));
    EXPECT_THAT(v[4], IsValue(At(2021, 4, 2, 1, 0), 4, 0));

    TImportInfo sonde = FreeTextDefinition();
    sonde.SondeFlags = true;
    // The "?" behind the number is turned into flags and does not make the value unreadable. The
    // new value is the latest in the sensor, so it is found at the end.
    ASSERT_TRUE(ImportLines(ws, "0003", {"01.05.2021;10:00;12.1?"}, sonde).Ok());
    EXPECT_THAT(StoredValues(ws, "0003").back(), IsValue(At(2021, 5, 1, 10, 0), 12.1, 0x2130));
}

TEST_F(ImportEngineTest, MergeOverwriteAndRepeatedImports)
{
    QStringList day, part;
    for (int q = 1; q <= 96; ++q)
        day << QString("12.03.2021;%1;1").arg(FormatTimeUser(q / 96.0));
    // The loop's last step gives 96/96, a whole day, whose time part is midnight again. It is
    // written as 24:00 so that the value closes 12 March instead of falling at its start.
    day.last() = "12.03.2021;24:00;1";
    // Quarter hours from 12:00 to 18:00 with both ends, which makes 25 lines. For q = 49 the hour
    // is 49 / 4 = 12 and the minute 1 * 15.
    for (int q = 48; q <= 72; ++q)
        part << QString("12.03.2021;%1:%2;2").arg(q / 4, 2, 10, QChar('0')).arg(q % 4 * 15, 2, 10, QChar('0'));
    TImportInfo d = FreeTextDefinition();
    ASSERT_TRUE(ImportLines(ws, "0001", day, d).Ok());
    ASSERT_TRUE(ImportLines(ws, "0001", part, d).Ok());
    auto v = StoredValues(ws, "0001");
    // The second import replaces the values at its own times and leaves the others. The day begins
    // at 00:15, so quarter hour q is at index q - 1: 12:00 is q = 48 and therefore v[47].
    ASSERT_EQ(v.size(), 96u);
    EXPECT_FLOAT_EQ(v[46].Value, 1);
    EXPECT_FLOAT_EQ(v[47].Value, 2); // 12:00
    EXPECT_FLOAT_EQ(v[71].Value, 2); // 18:00
    EXPECT_FLOAT_EQ(v[72].Value, 1);

    ASSERT_TRUE(ImportLines(ws, "0001", part, d).Ok());
    EXPECT_EQ(StoredValues(ws, "0001").size(), 96u); // the same import twice changes nothing

    // With Overwrite the stored values outside the imported lines go as well: 25 of the 96 remain,
    // beginning at 12:00.
    d.Overwrite = true;
    ASSERT_TRUE(ImportLines(ws, "0001", part, d).Ok());
    v = StoredValues(ws, "0001");
    ASSERT_EQ(v.size(), 25u);
    EXPECT_FLOAT_EQ(v.front().Value, 2);
}

// A sensor computed from the imported one must recompute the imported days: their source
// values changed under it.
TEST_F(ImportEngineTest, DependentVirtualSensorIsMarkedForTheImportedDays)
{
    LinkFormulaSensor(ws, Station, "0020", "0001");
    TImportInfo d = FreeTextDefinition();
    ASSERT_TRUE(ImportLines(ws, "0001", {"10.03.2021;12:00;5", "12.03.2021;06:00;7"}, d).Ok());
    // The update computes whole days up to the end's midnight, so the end is the 13th.
    using TPeriods = std::vector<std::pair<double, double>>;
    // Both imported days give a single period. It also covers 11 March, for which no value came
    // in.
    EXPECT_EQ(MarkedPeriods(ws, Station, "0020"), (TPeriods{{EncodeDate(2021, 3, 10), EncodeDate(2021, 3, 13)}}));
}

TEST_F(ImportEngineTest, NewDayOfAPeriodicSensorGetsPlaceholders)
{
    TImportInfo d = FreeTextDefinition();
    // Sensor 1 expects a value every quarter of an hour, so one value on an empty day brings in
    // the other 95 times as placeholders, which are recognised by their flags.
    ASSERT_TRUE(ImportLines(ws, "0001", {"12.03.2021;12:00;5"}, d).Ok());
    const auto v = StoredValues(ws, "0001");
    ASSERT_EQ(v.size(), 96u);
    EXPECT_EQ(v[0].Flags, 0x300A);
    // 12:00 is the 48th quarter hour of the day, hence index 47; the imported value takes that
    // place without placeholder flags.
    EXPECT_THAT(v[47], IsValue(At(2021, 3, 12, 12, 0), 5, 0));
}

TEST_F(ImportEngineTest, FailuresGiveTheirCodesAndStoreNothing)
{
    TImportInfo d = FreeTextDefinition();
    // 12:07 does not fall on the sensor's quarter-hour grid. The line is not rounded to 12:00 or
    // 12:15; the import is refused and no placeholders are left behind either.
    TImportResult r = ImportLines(ws, "0001", {"12.03.2021;12:07;5"}, d);
    EXPECT_EQ(r.ErrorCode, ieOffInterval);
    EXPECT_EQ(r.Text, "-" + LangText(431));
    EXPECT_TRUE(StoredValues(ws, "0001").empty());

    r = ImportLines(ws, "0009", {"12.03.2021;12:00;5"}, d);
    EXPECT_EQ(r.ErrorCode, ieNoSensor);
    // The text reads as no value at all, which is an error of its own and not a success with zero
    // values.
    r = ImportLines(ws, "0003", {"nothing here"}, d);
    EXPECT_EQ(r.ErrorCode, ieNothingStored);
    r = ImportFileOfType(ws, "0003", 0, ws.WorkspaceFolder() + "absent.txt", &d);
    EXPECT_EQ(r.ErrorCode, ieFileNotFound);
    EXPECT_EQ(r.Text, "-" + LangText1(145, ws.WorkspaceFolder() + "absent.txt"));
    r = ImportLines(ws, "", {"<STATION>../x</STATION><SENSOR>1</SENSOR>", "12.03.2021;12:00;5"}, d);
    EXPECT_EQ(r.ErrorCode, ieBadHeader);

    {
        // While the editor lives, sensor 3 is locked against the import. The same line is accepted
        // after the braces, which shows that the refused attempt left no lock of its own.
        TTmpSensorData editor(ws.StationFolder(Station), "0003", 0, {}, TWorkspaceFixture::Workspace);
        r = ImportLines(ws, "0003", {"12.03.2021;12:00;5"}, d);
        EXPECT_EQ(r.ErrorCode, ieTableInUse);
        EXPECT_EQ(r.Text, "-" + LangText(163));
    }
    EXPECT_TRUE(ImportLines(ws, "0003", {"12.03.2021;12:00;5"}, d).Ok());
}

TEST_F(ImportEngineTest, UvfCenturyRollMissingValueAndInterpolatedDays)
{
    ASSERT_TRUE(ImportFileOfType(ws, "0003", 1, TestDataPath("intake/import/uvf.txt")).Ok());
    const auto v = StoredValues(ws, "0003");
    ASSERT_EQ(v.size(), 6u);
    // The file's years have two digits. Going from 99 back to 00 moves the century on, so the
    // second value falls in 2000 and not in 1900.
    EXPECT_THAT(v[0], IsValue(At(1999, 12, 31, 12, 0), 5, 0));
    EXPECT_THAT(v[1], IsValue(At(2000, 1, 1, 12, 0), 0, 0x3000));
    // Six values in all means that the gap from 1 January to 3 March stays empty, while 3 to 6
    // March has one value for each day.
    EXPECT_THAT(v[2], IsValue(At(2000, 3, 3, 12, 0), 1, 0));
    EXPECT_THAT(v[3], IsValue(At(2000, 3, 4, 12, 0), 2, 0));
    EXPECT_THAT(v[4], IsValue(At(2000, 3, 5, 12, 0), 3, 0));
    EXPECT_THAT(v[5], IsValue(At(2000, 3, 6, 12, 0), 4, 0));
}

// A line to be placed between the good lines of 2 and 3 March, with what it may add to the stored
// times.
struct TDamagedUvfCase {
    const char* name;
    const char* damagedLine;
    bool interpolate;          // missing days
    std::vector<double> times; // of the values stored before those of the good lines
};

TEST_F(ImportEngineTest, UvfFileWithOneDamagedLineStoresItsGoodLines)
{
    // Daily values of March 2024 in a file whose header gives 2000 as the century of both ends;
    // the damaged line's years run back, as the first years of a new century would.
    const TDamagedUvfCase cases[] = {
        {"a line that does not read", "05#3031200       9.0", true, {}},
        {"an unreadable value", "0503031200       9x0", true, {}},
        // Read as it stands, the line keeps the header's century and so do the lines after it.
        {"a line that reads", "0503031200       9.0", false, {At(2005, 3, 3, 12, 0)}},
    };
    // The option is global, so its value is kept here and put back after each case's import.
    const bool interpolating = ProgramOptions.UVF_Interpolate_Missing_Days;
    for (const TDamagedUvfCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramOptions.UVF_Interpolate_Missing_Days = c.interpolate;
        TWorkspaceFixture fresh;
        AddImportStation(fresh);
        const QString path = fresh.ProgramFolder() + "/damaged.uvf";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A data line starts with ten digits, two each for year, month, day, hour and minute:
        // 2403011200 is 1 March 2024 at 12:00. The fourth line joins the first and last stamp of
        // the series in the same form.
        file.write("*Z\r\nPegel          cm             2000 2000\r\n12345\r\n24030112002403041200\r\n"
                   "2403011200       1.0\r\n2403021200       2.0\r\n" +
                   QByteArray(c.damagedLine) + "\r\n2403031200       3.0\r\n2403041200       4.0\r\n");
        file.close();
        const bool imported = ImportFileOfType(fresh, "0003", 1, path).Ok();
        // Put back before the result is asserted, because a failing ASSERT leaves the test at once
        // and later tests would run with the changed option.
        ProgramOptions.UVF_Interpolate_Missing_Days = interpolating;
        ASSERT_TRUE(imported);
        // A skipped line must not touch the century. If the 05 of a damaged line counted as a step
        // back from 24, the good lines after it would land a century late. The line that reads
        // gives a value in 2005, which sorts before the four of 2024.
        std::vector<double> expected = c.times;
        for (int day = 1; day <= 4; ++day)
            expected.push_back(At(2024, 3, day, 12, 0));
        std::vector<double> stored;
        for (const TValue& v : StoredValues(fresh, "0003"))
            stored.push_back(v.Time);
        // The sizes must agree before the loop, which indexes both lists with the same counter.
        ASSERT_EQ(stored.size(), expected.size());
        for (size_t i = 0; i < stored.size(); ++i)
            EXPECT_NEAR(stored[i], expected[i], 1e-7) << i;
    }
}

TEST_F(ImportEngineTest, UvfLineWithHourOrMinuteOutOfRangeIsSkippedAndReported)
{
    // Each damaged stamp, read by adding its fields, lands on 2 March 01:00, the next good line.
    const char* const damaged[] = {"2403012500", "2403020060", "2403010099"};
    // Hour 25 on 1 March, simply added up, would be 2 March at 01:00, where the good value 2
    // stands. A 9 stored there would show that the stamp had been accepted.
    for (const char* stamp : damaged) {
        SCOPED_TRACE(stamp);
        TWorkspaceFixture fresh;
        AddImportStation(fresh);
        const QString path = fresh.ProgramFolder() + "/hours.uvf";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("*Z\r\nPegel          cm             2000 2000\r\n12345\r\n24030112002403031200\r\n"
                   "2403011200       1.0\r\n2403020100       2.0\r\n" +
                   QByteArray(stamp) + "       9.0\r\n2403031200       3.0\r\n");
        file.close();
        const TImportResult r = ImportFileOfType(fresh, "0003", 1, path);
        ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
        EXPECT_EQ(r.Problems.First(), QStringList{LangText2(8101, "7", stamp)});
        EXPECT_THAT(StoredValues(fresh, "0003"),
                    ::testing::ElementsAre(IsValue(At(2024, 3, 1, 12, 0), 1, 0),
                                           IsValue(At(2024, 3, 2, 1, 0), 2, 0),
                                           IsValue(At(2024, 3, 3, 12, 0), 3, 0)));
    }
}

TEST(ImportProblemSummary, NamesTheFirstLinesThenHowManyMore)
{
    EXPECT_TRUE(ImportProblemSummary({}).isEmpty());
    // Without problems the text comes back as it was, with no separator added.
    EXPECT_EQ(WithImportProblems("+done", {}, "\n"), "+done");
    QStringList problems;
    TImportProblems two;
    TImportProblems eight;
    for (int line = 1; line <= 8; ++line) {
        problems << LangText2(8101, QString::number(line), "2403012500");
        (line <= 2 ? two : eight).Add(problems.last());
    }
    // When all problems can be shown, the summary is the count and the problems, with no closing
    // line about further ones.
    EXPECT_EQ(ImportProblemSummary(two), (QStringList{LangText1(8120, "2"), problems[0], problems[1]}));
    // The blocks of one file: one summary over both, in their order.
    TImportProblems many = two;
    // Appending an empty list must change neither the count nor the texts.
    many.Append(TImportProblems());
    many.Append(eight);
    const QStringList summary = ImportProblemSummary(many);
    // Eight problems give the count, the first five texts and a line for the other 3.
    ASSERT_EQ(summary.size(), 2 + ImportProblemsShown);
    EXPECT_EQ(summary.first(), LangText1(8120, "8"));
    EXPECT_EQ(summary.mid(1, ImportProblemsShown), problems.mid(0, ImportProblemsShown));
    EXPECT_EQ(summary.last(), LangText1(8121, "3"));
    // The eighth problem is not among the five texts shown, so the latest one has to be kept
    // separately from them.
    EXPECT_EQ(many.Last(), problems.last());
    // A problem quoting a long line is cut short.
    TImportProblems longLine;
    longLine.Add(LangText2(8104, "9", QString(5000, 'x')));
    // Entry 0 is the count, so the problem itself is entry 1. The line after this one shows that
    // the text is already cut in the list and not just in the summary.
    EXPECT_EQ(ImportProblemSummary(longLine)[1].size(), ImportProblemLength);
    EXPECT_EQ(longLine.Last().size(), ImportProblemLength);
    TImportProblems one;
    one.Add(problems[0]);
    // The separator stands between the text and each summary line, but not at the end.
    EXPECT_EQ(WithImportProblems("+done", one, "\r\n"), "+done\r\n" + LangText1(8120, "1") + "\r\n" + problems[0]);
}

TEST_F(ImportEngineTest, AFileOfManyBadLinesIsCountedWholeAndKeepsOnlyTheLinesItNames)
{
    // A good line, 100,000 lines whose dates do not read (some far longer than a problem shows), a
    // good line.
    constexpr int badLines = 100000;
    QByteArray text = "<STATION>12</STATION><SENSOR>3</SENSOR>\r\n12.03.2021;14:30;12,5\r\n";
    for (int i = 0; i < badLines; ++i)
        text += (i % 1000 == 0 ? QByteArray(10000, 'x') : QByteArray("xx.03.2021")) + ";14:45;1\r\n";
    text += "12.03.2021;15:00;3\r\n";
    const QString path = ws.WorkspaceFolder() + "manybad.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    TImportInfo d = FreeTextDefinition();
    const TImportResult r = ImportFileOfType(ws, "", 0, path, &d);
    ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
    EXPECT_EQ(StoredValues(ws, "0003").size(), 2u);
    EXPECT_EQ(r.Problems.Count(), badLines);
    // All 100,000 lines are counted but only five texts are kept, so the memory used for problems
    // does not grow with the number of bad lines.
    ASSERT_EQ(r.Problems.First().size(), ImportProblemsShown);
    EXPECT_EQ(r.Problems.First()[1], LangText2(8100, "4", "xx.03.2021"));
    EXPECT_EQ(r.Problems.First()[0].size(), ImportProblemLength);
    const QStringList summary = ImportProblemSummary(r.Problems);
    EXPECT_EQ(summary.first(), LangText1(8120, QString::number(badLines)));
    EXPECT_EQ(summary.last(), LangText1(8121, QString::number(badLines - ImportProblemsShown)));
}

TEST_F(ImportEngineTest, DayBlocksTagLinesAndBlankSeparatedLines)
{
    ASSERT_TRUE(ImportFileOfType(ws, "0003", 7, TestDataPath("intake/import/dvwk.txt")).Ok());
    auto v = StoredValues(ws, "0003");
    ASSERT_EQ(v.size(), 2u);
    // The first value, a zero at 07:31, stands ahead of the 08:00 reading and marks where the
    // block begins.
    EXPECT_THAT(v[0], IsValue(At(2021, 3, 12, 7, 31), 0, 0));
    EXPECT_THAT(v[1], IsValue(At(2021, 3, 12, 8, 0), 1.25, 0));

    const TImportResult tags = ImportFileOfType(ws, "", 2, TestDataPath("intake/import/taglines.txt"));
    ASSERT_TRUE(tags.Ok()) << tags.Text.toStdString();
    v = StoredValues(ws, "0003");
    // The two values of the day block file are still stored, so the tag-line file has added just
    // one.
    ASSERT_EQ(v.size(), 3u); // the second measuring point ends the reading
    EXPECT_THAT(v[2], IsValue(At(2021, 3, 12, 10, 15), 4.5, 0));
}

TEST_F(ImportEngineTest, ACutLastDayBlockGroupIsReportedAndTrailingBlanksAreNot)
{
    const QString file = ws.WorkspaceFolder() + "cut.dvwk";
    // After 16 columns and the date come groups of a four-digit time and a four-digit value in
    // hundredths: 08000125 is 1.25 at 08:00. The second line ends with 083001, a group that lacks
    // two digits; the third ends with blanks, which are no group.
    ASSERT_EQ(WriteTextLines({"              01", "                2021031208000125083001",
                              "                202103120900020009300003   "},
                             file),
              "");
    const TImportResult r = ImportFileOfType(ws, "0003", 7, file);
    ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
    // The cut group is dropped and reported under its line, while the complete groups before and
    // after it are stored.
    EXPECT_EQ(r.Problems.First(), QStringList{LangText2(8102, "2", "083001")});
    const auto v = StoredValues(ws, "0003");
    ASSERT_EQ(v.size(), 4u); // 07:31 before the block, then 08:00, 09:00 and 09:30
    EXPECT_THAT(v[1], IsValue(At(2021, 3, 12, 8, 0), 1.25, 0));
    EXPECT_THAT(v[3], IsValue(At(2021, 3, 12, 9, 30), 0.03, 0));
}

// One file and its outcome: either two stored values or the number of the line that made the
// import fail.
struct TBlankSeparatedCase {
    const char* name;
    int type;
    QStringList lines;
    int errorCode;
    std::vector<double> values; // at 10:15 of 12 March and at 00:00 of 13 March
    // Counted from 1, and 0 where the import succeeds.
    int failedLine;
};

TEST_F(ImportEngineTest, BlankSeparatedLinesStoreOneOfTwoValuesAndEndAtAnUnreadableLine)
{
    // After the name come day, month, year, hour, minute, second and two values. Type 11 stores
    // the second value, here 8.5, and type 12 the first, here 1.25.
    const QString first = "P7 12 03 21 10 15 00 1,25 8.5";
    // The two blanks after the name count as one separator; otherwise the fields would shift by
    // one.
    const QString second = "P7  13 03 21 00 00 00 2 9";
    const TBlankSeparatedCase cases[] = {
        {"level", 11, {first, "", second}, ieNone, {8.5, 9}, 0},
        {"temperature", 12, {first, second}, ieNone, {1.25, 2}, 0},
        {"value not a number", 11, {first, "P7 12 03 21 10 30 00 1 x", second}, ieNothingStored, {}, 2},
        {"other value not a number", 11, {first, "P7 12 03 21 10 30 00 x 1", second}, ieNothingStored, {}, 2},
        {"value missing", 12, {first, "P7 12 03 21 10 30 00 1", second}, ieNothingStored, {}, 2},
        {"time not a number", 12, {"P7 12 03 21 1O 15 00 1 2", second}, ieNothingStored, {}, 1},
        {"no such date", 11, {first, second, "P7 31 02 21 10 15 00 1 2"}, ieNothingStored, {}, 3},
    };
    for (const TBlankSeparatedCase& c : cases) {
        SCOPED_TRACE(c.name);
        TWorkspaceFixture fresh;
        AddImportStation(fresh);
        const QString file = fresh.WorkspaceFolder() + "deltair.txt";
        ASSERT_EQ(WriteTextLines(c.lines, file), "");
        // This format is stricter than free text: one unreadable line refuses the whole file, even
        // with good lines on both sides. The value that the type does not store must be a number
        // too, as the case with x before 1 shows. A blank line does no harm.
        const TImportResult r = ImportFileOfType(fresh, "0003", c.type, file);
        EXPECT_EQ(r.ErrorCode, c.errorCode) << r.Text.toStdString();
        const auto v = StoredValues(fresh, "0003");
        ASSERT_EQ(v.size(), c.values.size());
        if (c.errorCode == ieNone) {
            EXPECT_THAT(v[0], IsValue(At(2021, 3, 12, 10, 15), c.values[0], 0));
            EXPECT_THAT(v[1], IsValue(At(2021, 3, 13, 0, 0), c.values[1], 0));
        } else {
            // The quoted line is the whole line as written, and the same problem also closes the
            // error text.
            const QString problem = LangText2(8104, QString::number(c.failedLine), c.lines[c.failedLine - 1]);
            EXPECT_EQ(r.Problems.First(), QStringList{problem});
            EXPECT_EQ(r.Text, "-" + LangText(429) + ' ' + problem);
        }
    }
}

TEST(TagLineHeaderTest, VonAndAnLinesNameStationAndSensor)
{
    struct Case {
        const char* name;
        QStringList lines;
        QString station;
        QString sensor;
    };
    const Case cases[] = {
        {"own lines", {"<VON \"X/12\">", "<AN \"Y/3\">"}, "0000000012", "0003"},
        {"lower case", {"<von \"x/ 12 \">", "<an \"y/3\">"}, "0000000012", "0003"},
        // Both tags on one line: each takes the text after the line's first "/".
        {"one line", {"<VON \"X/12\"><AN \"Y/3\">"}, "0000000012", "0012"},
        {"first lines win", {"<VON \"X/12\">", "<AN \"Y/3\">", "<VON \"X/99\">"}, "0000000012", "0003"},
        {"sensor missing", {"<VON \"X/12\">", "<SMESSWERTX\"1\">"}, "0000000012", ""},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case starts with empty strings; a sensor left from
        // the case before would spoil the one where none is named.
        QString station, sensor;
        // The number is what follows the "/", with blanks removed and zeros put in front: " 12 "
        // becomes a station of ten digits and "3" a sensor of four.
        ReadTagLineHeader(c.lines, station, sensor);
        EXPECT_EQ(station, c.station) << c.name;
        EXPECT_EQ(sensor, c.sensor) << c.name;
    }
}

} // namespace

namespace {

// Puts the entry's type in front of its message, so one comparison covers both.
class CountingAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int type, int, double, int, const QString&, const QString&, const QString& message, int,
                           int, int) override
    {
        Entries << QString::number(type) + ':' + message;
    }
    QStringList Entries;
};

TEST_F(ImportEngineTest, RawTestFlagsEveryViolationAndPostsOnce)
{
    CountingAlarms alarms;
    TService<IAlarmListService>::Register(&alarms);
    TImportInfo d = FreeTextDefinition();
    d.RawTest = true;
    const TImportResult r =
        ImportLines(ws, "0003", {"12.03.2021;10:00;120", "12.03.2021;10:15;130", "12.03.2021;10:30;50"}, d);
    // Withdrawn before the assertions, because a failing ASSERT returns at once and the service
    // would keep pointing to a local object.
    TService<IAlarmListService>::Register(nullptr);
    ASSERT_TRUE(r.Ok());
    const auto v = StoredValues(ws, "0003");
    ASSERT_EQ(v.size(), 3u);
    // The limit is 100, so 120 and 130 both get the flags and 50 does not.
    EXPECT_EQ(v[0].Flags, 0x200B);
    EXPECT_EQ(v[1].Flags, 0x200B);
    EXPECT_EQ(v[2].Flags, 0);
    // Two values break the limit but a single alarm is posted, naming the first with its value,
    // the limit and the time.
    ASSERT_EQ(alarms.Entries.size(), 1);
    EXPECT_EQ(alarms.Entries[0], "300:" + LangText3(1227, "120", "100", "12.03.2021 10:00:00"));
}

// Limits are typed and stored as floats that cannot hold 0.3 or 12.7: a value equal to the limit
// typed stays within it, one step beyond it does not.
TEST_F(ImportEngineTest, AValueEqualToATypedPlausibilityLimitStaysWithinIt)
{
    CountingAlarms alarms;
    TService<IAlarmListService>::Register(&alarms);
    TSsParameter p;
    InitSensorParams("0005", p);
    // An aperiodic sensor gets no placeholders, so exactly the four imported values are found
    // below.
    p.Aperiodic = 1;
    // As floats the limits become about 0.30000001 and 12.6999998. Compared in double precision,
    // 0.3 would lie below the minimum and 12.7 above the maximum, and both would be flagged
    // wrongly.
    p.PlausiMin = float(0.3);
    p.PlausiMax = float(12.7);
    ws.AddSensor(Station, p);
    TImportInfo d = FreeTextDefinition();
    d.RawTest = true;
    const TImportResult r = ImportLines(ws, "0005",
                                        {"12.03.2021;10:00;0.3", "12.03.2021;10:15;12.7", "12.03.2021;10:30;12.8",
                                         "12.03.2021;10:45;0.2"},
                                        d);
    TService<IAlarmListService>::Register(nullptr);
    ASSERT_TRUE(r.Ok());
    const auto v = StoredValues(ws, "0005");
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].Flags, 0);
    EXPECT_EQ(v[1].Flags, 0);
    EXPECT_EQ(v[2].Flags, 0x200B);
    EXPECT_EQ(v[3].Flags, 0x200B);
}

} // namespace

// A header naming a definition that the definitions file holds no readable block for refuses the
// file with the reason, instead of letting the reading error escape the import.
TEST_F(ImportEngineTest, AHeaderNamingAnUnreadableDefinitionRefusesTheFile)
{
    // The program folder is redirected to an empty one for this test, so the definitions file
    // holds only what is saved here.
    QTemporaryDir programDir;
    TProgramDirScope scope{programDir.path()};
    TImportInfo other = FreeTextDefinition();
    other.Name = "Other";
    // Saving another definition first makes sure that the file exists, so the import fails on the
    // missing block and not on a missing file.
    ASSERT_EQ(other.SaveToMappings(), "");
    TImportInfo d = FreeTextDefinition();
    TImportResult r;
    ASSERT_NO_THROW(r = ImportLines(ws, "", {"<STATION>12</STATION><SENSOR>3</SENSOR><SETTING>Absent</SETTING>",
                                             "20.03.2021;10:00;1"},
                                    d));
    EXPECT_EQ(r.ErrorCode, ieBadHeader);
    // The general message comes first and the reason follows in brackets.
    EXPECT_TRUE(r.Text.startsWith('-' + LangText(623) + " (")) << r.Text.toStdString();
    EXPECT_TRUE(StoredValues(ws, "0003").empty());
    // The header failed while its definition was being fetched; the caller's own definition must
    // still be as it was.
    EXPECT_EQ(d.Separator, ";");
}

// Values without time stamps need a step forward: with none every value would fall on the time of
// the one before. The import is refused whole with the reason, and nothing is stored.
TEST_F(ImportEngineTest, ValuesWithoutTimeStampsAndWithoutAStepAreRefusedWhole)
{
    // Zero would put all values on one time, and minus a quarter of an hour would let them run
    // backwards.
    for (const double step : {0.0, -1.0 / 96}) {
        TImportInfo d = FreeTextDefinition();
        d.WithDate = false;
        d.WithTime = false;
        d.ValueColumn = 1;
        // The request is filled by hand because the start and the step have to be set in it.
        TImportRequest request;
        request.WorkspacePath = ws.WorkspaceFolder();
        request.StationSensor = Station + "/0003";
        request.Lines = QStringList{"1", "2", "3"};
        request.Definition = &d;
        request.ValuesStart = At(2021, 3, 20, 12, 0);
        request.ValuesStep = step;
        TImportResult r;
        ASSERT_NO_THROW(r = ImportFile(request));
        EXPECT_EQ(r.ErrorCode, ieOffInterval);
        // The code is the one also used for a value off the sensor's interval; the text tells the
        // two cases apart.
        EXPECT_EQ(r.Text, '-' + LangText(427));
        EXPECT_TRUE(StoredValues(ws, "0003").empty());
    }
}
