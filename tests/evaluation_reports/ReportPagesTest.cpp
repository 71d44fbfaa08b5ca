/*
 * Checks the text formatting of the reports and the page layout of the main table and the duration
 * table. Each table test fills station and sensor records, makes a result by hand or through
 * ComputeMainTable, builds the report from them and records it as a list of placed text items. The
 * checks then look items up by text or by left edge, which serves as the column. Two tests also
 * write the report as a PDF, to show that the same definition passes through the real output.
 */
#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"
#include "evaluation/reports/DurationTableReport.h"
#include "evaluation/reports/MainTableReport.h"
#include "platform/report/ReportOutput.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Station and sensor with the fields the reports print. The data period, March 1999 to June 2005,
// touches the years 1999 to 2005 that the main table test evaluates.
struct TRecords {
    TMsParameter Station;
    TSsParameter Sensor;
    TRecords()
    {
        InitStationParams(QStringLiteral("0000004711"), Station);
        Station.Name = QStringLiteral("Pegel Nord");
        Station.CatchmentArea = QStringLiteral("123.4");
        Station.Note = QStringLiteral("Lattenpegel am Wehr");
        InitSensorParams(QStringLiteral("0001"), Sensor);
        Sensor.Name = QStringLiteral("Wasserstand");
        Sensor.Unit = QStringLiteral("cm");
        Sensor.Decimals = 2;
        Sensor.DataFrom = EncodeDate(1999, 3, 1);
        Sensor.DataTo = EncodeDate(2005, 6, 30);
        Sensor.SiteTexts[2] = QStringLiteral("312.40 ");
    }
};

// Makes one day for each day of the range, with means that climb in steps of 1.25 from 100 to 220
// and start again after 97 days. Day 4, for example, has the mean 105 and a maximum of 108 at six
// in the morning. The lowest mean therefore recurs, and its first occurrence is the first day of
// the range.
TMainTableResult SomeMainValues(const TMainTableRange& range)
{
    std::vector<TMainTableDay> days;
    for (int i = 0; i < range.DayCount(); ++i) {
        TMainTableDay day;
        day.Mean = 100 + (i % 97) * 1.25;
        day.SubMax = float(day.Mean + 3);
        day.SubMaxTime = range.Start + i + 0.25;
        days.push_back(day);
    }
    return ComputeMainTable(range, days);
}

// The result points into page.Items, so the page must outlive it and must not change meanwhile.
// Positions are compared with a tiny tolerance because they are floating-point numbers.
std::vector<const TReportTextItem*> ItemsAt(const TRecordingReportTarget& page, double left)
{
    std::vector<const TReportTextItem*> items;
    for (const TReportTextItem& item : page.Items)
        if (std::abs(item.Left - left) < 1e-9)
            items.push_back(&item);
    return items;
}

// The report as PDF, turned into a PNG by pdftoppm when it is installed; false when a step fails.
bool RendersAsPicture(TReportDefinition& report)
{
    // The directory and the files in it are removed when the function returns, on every path.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    if (!WriteReportPdf(report, pdf))
        return false;
    QFile file(pdf);
    // Only the signature at the start of the file is compared, which tells a PDF from an empty or
    // foreign file.
    if (!file.open(QIODevice::ReadOnly) || !file.read(5).startsWith("%PDF"))
        return false;
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    // Without the tool the check ends with the signature, so the tests also pass on machines that
    // lack it.
    if (pdftoppm.isEmpty())
        return true;
    QProcess process;
    process.start(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("50"), pdf,
                             dir.filePath(QStringLiteral("page"))});
    // A tool that does not start or needs more than a minute makes waitForFinished return false.
    // The tool appends the page number to the given prefix, hence page-1.png for the first page of
    // a short report.
    return process.waitForFinished(60000) && process.exitCode() == 0 &&
           QFile::exists(dir.filePath(QStringLiteral("page-1.png")));
}

} // namespace

TEST(ReportTexts, ValuesKeepTheSignAtTheDigitsAndCoordinatesAllTheirDigits)
{
    TGermanFormats formats;
    // Values are right-aligned in ten characters with the sign directly before the digits. -0.004
    // rounds to 0,00 and loses its minus, 123456.789 with one decimal becomes 123456,8, and the
    // missing value gives an empty text without padding.
    const struct {
        double Value;
        int Decimals;
        const char* Text;
    } values[] = {{-12560.75, 2, " -12560,75"}, {-0.004, 2, "      0,00"}, {-5, 0, "        -5"},
                  {123456.789, 1, "  123456,8"}, {ReportMissingValue, 2, ""}};
    for (const auto& v : values)
        EXPECT_EQ(FormatReportValue(v.Value, v.Decimals), QString::fromLatin1(v.Text)) << v.Value;
    // Eight significant digits must survive. Both coordinates fit a float exactly, as floats below
    // 2^23 = 8388608 still have steps of 0.5 or finer.
    EXPECT_EQ(FormatGeneralFloat(3512345.5f), QStringLiteral("3512345,5"));
    EXPECT_EQ(FormatGeneralFloat(5612345.5f), QStringLiteral("5612345,5"));
    EXPECT_EQ(FormatGeneralFloat(0.25f), QStringLiteral("0,25"));
    EXPECT_EQ(FormatGeneralFloat(0), QStringLiteral("0"));
}

TEST(MainTableReport, PageShowsSectionsYearRowsSummariesAndFootLines)
{
    TGermanFormats formats;
    TRecords records;
    const TMainTableRange range = MainTableRange(true, 1999, 2005);
    TMainTableReport report(records.Station, records.Sensor, QStringLiteral("2468"), range, SomeMainValues(range));
    const TRecordingReportTarget page = RecordReport(report);
    EXPECT_EQ(page.PageCount(), 1);
    const TReportTextItem* heading = page.Find(QStringLiteral("HAUPTTABELLE"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->Left, 111.7);
    EXPECT_EQ(heading->Top, 0);
    EXPECT_TRUE(page.Find(QStringLiteral("Nov.")));
    EXPECT_TRUE(page.Find(QStringLiteral("W-Halbjahr")));
    // 46 detail rows: 5 section rules, 30 year rows, 10 summary rows and the closing rule; the
    // three sections of year rows label the years of the range, 1999 to 2005.
    const auto labels = ItemsAt(page, 5.1);
    QStringList texts;
    for (const TReportTextItem* item : labels)
        texts << item->Text;
    // The count compares whole texts, so summary labels such as "1999     MN" do not add to the
    // three.
    EXPECT_EQ(texts.count(QStringLiteral("1999")), 3);
    EXPECT_EQ(texts.count(QStringLiteral("2005")), 3);
    EXPECT_TRUE(texts.contains(QStringLiteral("1999     MN")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2005     MH")));
    EXPECT_TRUE(texts.contains(QStringLiteral("bis         M")));
    const TReportTextItem* foot = page.Find(QStringLiteral("der Jahre :"));
    ASSERT_TRUE(foot);
    EXPECT_EQ(foot->Left, 204.0);
    EXPECT_TRUE(page.Find(QStringLiteral("1999 bis 2005")));
    // The lowest mean, 100, returns every 97 days; the foot line names the first day it occurred,
    // which is the start of the range on 1 November 1998.
    EXPECT_TRUE(page.Find(QStringLiteral("NNW  am 01.11.1998       100,00 cm")));
    const TReportTextItem* note = page.Find(QStringLiteral("Lattenpegel am Wehr"));
    ASSERT_TRUE(note);
    // The note must end on the page: its top plus a line height of 4.5 may pass the page height by
    // no more than the rounding allowance of 0.1.
    EXPECT_LE(note->Top + 4.5, ReportPageHeight(report.PageSetup()) + 0.1);
    EXPECT_TRUE(RendersAsPicture(report));
}

TEST(MainTableReport, EmptyRangePrintsEmptyCellsAndFootLinesWithoutTheMissingValue)
{
    TRecords records;
    const TMainTableRange range = MainTableRange(false, 2003, 2004);
    // Every day of the range is present but marked 0x8000, so the table is computed over days that
    // contribute nothing.
    const TMainTableResult empty = ComputeMainTable(range, std::vector<TMainTableDay>(
                                                               size_t(range.DayCount()), TMainTableDay{0x8000}));
    TMainTableReport report(records.Station, records.Sensor, QString(), range, empty);
    const TRecordingReportTarget page = RecordReport(report);
    for (const TReportTextItem& item : page.Items)
        EXPECT_FALSE(item.Text.contains(QStringLiteral("9999999"))) << item.Text.toStdString();
    // The foot lines keep their label and unit and leave date and value blank.
    EXPECT_TRUE(page.Find(QStringLiteral("NNW  am     cm")));
    EXPECT_TRUE(page.Find(QStringLiteral("HHW  am     cm")));
}

TEST(DurationTableReport, FortySevenRowsFrom365DaysDownTo0)
{
    TGermanFormats formats;
    TRecords records;
    TDurationResult result;
    // Each class gets its own value, 100 for the first, 101 for the next, while the hydrological
    // column stays missing throughout to test its empty cells.
    for (size_t k = 0; k < DurationClasses.size(); ++k) {
        result.Block.Classes[k] = DurationClasses[k];
        result.Block.Calendar[k] = result.Block.Upper[k] = result.Block.Mean[k] = 100 + double(k);
        result.Block.Hydrological[k] = ReportMissingValue;
    }
    // One negative value, to see the sign at the digits in a table cell: "  -1234,50".
    result.Block.Lower[0] = -1234.5;
    records.Sensor.Easting = 3512345.5f;
    TDurationTableReport report(records.Station, records.Sensor, QStringLiteral("2468"), 2005, result);
    const TRecordingReportTarget page = RecordReport(report);
    EXPECT_EQ(page.PageCount(), 1);
    const auto durations = ItemsAt(page, 10.1);
    // Must hold before the first, second and last entries are read below.
    ASSERT_EQ(durations.size(), 45u);
    EXPECT_EQ(durations.front()->Text, QStringLiteral("(365)"));
    EXPECT_EQ(durations[1]->Text, QStringLiteral(" 364"));
    EXPECT_EQ(durations.back()->Text, QStringLiteral("   0"));
    const double firstRowTop = durations.front()->Top;
    // 45 rows have 44 gaps of 4.2 between them.
    EXPECT_NEAR(durations.back()->Top - firstRowTop, 44 * 4.2, 1e-9);
    EXPECT_EQ(ItemsAt(page, 104.8).size(), 44u); // every row but 365 days
    // One text besides the 45 values starts at the same left edge.
    EXPECT_EQ(ItemsAt(page, 72.5).size(), 1u + 45u);
    // The ten calendar years follow the caption they belong to, on its line.
    const TReportTextItem* years = page.Find(
        QStringLiteral("  dauer in Tagen                                                                      "
                       "der letzten (10) Kalenderjahre : 1999 - 2005"));
    ASSERT_TRUE(years);
    EXPECT_EQ(years->Top, page.Find(QStringLiteral("Unterschrittene Wasserstände"))->Top + 10.5);
    EXPECT_TRUE(page.Find(QStringLiteral("3512345,5")));
    EXPECT_TRUE(page.Find(QStringLiteral("  -1234,50")));
    // Counts the items that are exactly 350 hyphens; each match adds 1.
    int rules = 0;
    for (const TReportTextItem& item : page.Items)
        rules += item.Text == QString(350, QLatin1Char('-'));
    EXPECT_EQ(rules, 2);
    EXPECT_TRUE(page.Find(QStringLiteral("    100,00")));
    for (const TReportTextItem& item : page.Items)
        EXPECT_FALSE(item.Text.contains(QStringLiteral("9999999")));
    // In a leap year the class of 365 days is printed without the brackets it has in a year of 365
    // days.
    result.EvaluationYearLength = 366;
    TDurationTableReport leap(records.Station, records.Sensor, QString(), 2004, result);
    // The recorded page is a temporary that lives until the comparison is done, so the pointer
    // taken from it is still valid.
    EXPECT_EQ(ItemsAt(RecordReport(leap), 10.1).front()->Text, QStringLiteral(" 365"));
    EXPECT_TRUE(RendersAsPicture(report));
}
