/*
 * Runs the main table and the duration table from the question for the year to the finished
 * report, with the user replaced by a script. The fixture stores two years of hourly values and
 * fills a host whose callbacks log questions and progress, hand out prepared answers and record
 * the report shown. Depending on the arguments a run asks for the years or takes the year given,
 * and it returns a result or nothing. The tests compare the result, the logs and the captured
 * messages.
 */
#include "core/stations/StationRecords.h"
#include "evaluation/reports/ReportRuns.h"
#include "platform/report/ReportOutput.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace seriestest;

namespace {

// Hourly values through 2004 and 2005: every value of a day is its day number within its year.
class ReportRunsTest : public ::testing::Test {
protected:
    TGermanFormats formats;
    void SetUp() override
    {
        std::vector<TValueRow> rows;
        for (double day = At(2004, 1, 1); day <= At(2005, 12, 31); day += 1) {
            // The value tells the date: 1 January is 1, and 31 December is 366 in 2004 but 365 in
            // 2005.
            const double value = DayOfYearOf(day);
            for (const TValueRow& row : HourlyDay(day, [value](int) { return value; }))
                rows.push_back(row);
        }
        store.Write(rows);
        data = store.Open();
        InitStationParams(QStringLiteral("0000000001"), station);
        station.Name = QStringLiteral("Pegel Nord");
        // The record must carry the number under which the store keeps its series.
        InitSensorParams(TTestStore::Sensor, sensor);
        sensor.Name = QStringLiteral("Wasserstand");
        sensor.Unit = QStringLiteral("cm");
        sensor.Decimals = 1;
        sensor.Tolerance = 0;
        sensor.DataFrom = At(2004, 1, 1, 1);
        sensor.DataTo = At(2005, 12, 31, 23);
        // Logs caption, prompt and proposed text before answering, so a cancelled question is
        // logged too. An empty answer list acts as Cancel, which also ends a run that asks more
        // often than the test expects.
        host.AskText = [this](const QString& caption, const QString& prompt, QString& text) {
            asked << caption + QLatin1Char('|') + prompt + QLatin1Char('|') + text;
            if (answers.isEmpty())
                return false;
            text = answers.takeFirst();
            return true;
        };
        host.ShowProgress = [this](const QString& text) { progress << text; };
        // A run that shows no report leaves page without items, which the yearbook test relies on.
        host.ShowReport = [this](TReportDefinition& report) { page = RecordReport(report); };
    }

    // Built afresh for each run, so a change a test makes to the sensor record counts from the
    // next call on.
    TReportSensor Sensor() { return {*data, station, sensor, QStringLiteral("1234")}; }

    TTestStore store;
    std::unique_ptr<TBinSensorData> data;
    TMsParameter station;
    TSsParameter sensor;
    TReportRunHost host;
    QStringList answers;
    QStringList asked;
    QStringList progress;
    TRecordingReportTarget page;
    TMessageCapture messages;
};

} // namespace

TEST(ReportYearInput, RulesCheckedInOrderTheLastThatAppliesSpeaks)
{
    // The first number is the year that replaces unusable input. 10000 lies above the lower limit
    // 2004, so "Ungültige Eingabe" stays; with 0, as in the start rules, the check against the
    // lower limit applies afterwards and its message wins.
    const TYearInputRules endRules{10000, 2004, QStringLiteral("End-Jahr kleiner Datenbeginn"), std::nullopt, {}};
    const TYearInputRules startRules{0, 2004, QStringLiteral("Start-Jahr kleiner Datenbeginn"), 2005,
                                     QStringLiteral("Start-Jahr grösser End-Jahr")};
    // Year is what the call must leave behind, also when the input is refused: 1999 is handed back
    // along with its message.
    struct TCase {
        const char* Text;
        const TYearInputRules& Rules;
        int Year;
        const char* Message;
    } cases[] = {
        {"2005", endRules, 2005, ""},
        {"abc", endRules, 10000, "Ungültige Eingabe"},
        {"1999", endRules, 1999, "End-Jahr kleiner Datenbeginn"},
        {"12000", endRules, 10000, "Ungültige Eingabe"}, // no dates after 9999
        {"2004", startRules, 2004, ""},
        {"abc", startRules, 0, "Start-Jahr kleiner Datenbeginn"},
        {"2003", startRules, 2003, "Start-Jahr kleiner Datenbeginn"},
        {"2006", startRules, 2006, "Start-Jahr grösser End-Jahr"},
    };
    for (const TCase& c : cases) {
        // A value no case expects, so a call that leaves the year untouched is noticed.
        int year = -1;
        EXPECT_EQ(CheckYearInput(QString::fromUtf8(c.Text), c.Rules, year), QString::fromUtf8(c.Message)) << c.Text;
        EXPECT_EQ(year, c.Year) << c.Text;
    }
}

TEST_F(ReportRunsTest, YearbookModeHandsTheTenYearValuesBack)
{
    // With the year given and the last argument true the run neither asks nor shows a report; it
    // only returns the values.
    const auto result = RunMainTable(Sensor(), host, false, 2005, true);
    ASSERT_TRUE(result);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(page.Items.size(), 0u);
    const TMainValues& v = result->TenYears;
    // The value 1 occurs on 1 January of both years, and the earlier date is kept.
    EXPECT_EQ(v.Records[msLowest].Value[0], 1);
    EXPECT_EQ(v.Records[msLowest].LowDate[0], At(2004, 1, 1));
    EXPECT_EQ(v.Records[msHighest].YearValue, 366);
    EXPECT_EQ(v.Records[msMean].Count[1], 2);
    // The February means are 46 for 2004 and 45.5 for 2005, and the summary is the mean of the
    // two, 45.75.
    EXPECT_NEAR(SummaryCellValue(v.Records[msMean], 2), (46.0 + 45.5) / 2, 1e-9); // February: days 32..60 and 32..59
    EXPECT_EQ(result->Low[7][0], At(2003, 12, 31)); // the ten years before the year, without data
    EXPECT_EQ(result->Low[7][1], ReportMissingValue);
    // The ten years up to 2005 start on 1 January 1996, and the first progress text comes ten days
    // later. The empty last text clears the display.
    EXPECT_EQ(progress.first().toStdString(), " Hauptwerte  -   Kalenderjahr(e)  -  11.01.1996");
    EXPECT_TRUE(progress.last().isEmpty());
}

TEST_F(ReportRunsTest, YearOutsideTheDataOrNoDataEndsWithTheMessage)
{
    // The data cover 2004 and 2005, so 2007 lies behind them and 2003 before them.
    EXPECT_FALSE(RunMainTable(Sensor(), host, true, 2007, true));
    EXPECT_FALSE(RunDurationTable(Sensor(), host, 2003, true));
    // A start date of 0 stands for a sensor without data, which gets its own message.
    sensor.DataFrom = 0;
    EXPECT_FALSE(RunMainTable(Sensor(), host, true, 2005, false));
    EXPECT_EQ(messages.Messages(),
              QStringList({QStringLiteral("Das Auswertejahr ist ausserhalb des vorhandenen Datenzeitraums!"),
                           QStringLiteral("Das Auswertejahr ist ausserhalb des vorhandenen Datenzeitraums!"),
                           QStringLiteral("Es sind keine Daten in diesem Sensor !")}));
}

TEST_F(ReportRunsTest, AYearbookYearOutsideTheDataIsRefusedInAnErrorBox)
{
    const TMessageIconCapture boxes;
    EXPECT_FALSE(RunMainTable(Sensor(), host, false, 2007, true));
    EXPECT_FALSE(RunDurationTable(Sensor(), host, 1990, true));
    EXPECT_EQ(boxes.Icons(), QList<TMessageIcon>({TMessageIcon::Error, TMessageIcon::Error}));
}

TEST_F(ReportRunsTest, InteractiveMainTableAsksUntilTheYearsPassAndShowsTheReport)
{
    const TQuestionSink previous = SetQuestionSink([](const QString&) { return true; }); // calendar years
    // The end year comes first: "x" is refused and 2005 accepted. Then 2006 is refused as a start
    // after that end, and 2004 accepted.
    answers = {"x", "2005", "2006", "2004"};
    int repaints = 0;
    host.Repaint = [&repaints] { ++repaints; };
    const auto result = RunMainTable(Sensor(), host, true, 0, false);
    // Restored before the first assertion that can leave the test, so that the replacement cannot
    // reach other tests.
    SetQuestionSink(previous);
    ASSERT_TRUE(result);
    // The last part of each entry is the proposed text: the data's last or first year at first,
    // then the refused input again.
    EXPECT_EQ(asked.join(u'\n').toStdString(), "Haupttabelle|Auswerten bis Jahr: |2005\n"
                                                "Haupttabelle|Auswerten bis Jahr: |x\n"
                                                "Haupttabelle|Auswerten ab Jahr: |2004\n"
                                                "Haupttabelle|Auswerten ab Jahr: |2006");
    EXPECT_EQ(messages.Messages().join(u'\n'), QStringLiteral("Ungültige Eingabe\nStart-Jahr grösser End-Jahr"));
    EXPECT_EQ(repaints, 2);
    ASSERT_TRUE(page.Find(QStringLiteral("HAUPTTABELLE")));
    EXPECT_TRUE(page.Find(QStringLiteral("Jan.")));
    EXPECT_TRUE(page.Find(QStringLiteral("2005")));
    // Cancelling the first box ends the run before anything is computed.
    answers.clear();
    // Without answers the first question counts as cancelled.
    EXPECT_FALSE(RunMainTable(Sensor(), host, true, 0, false));
}

TEST_F(ReportRunsTest, InteractiveDurationTableShowsTheReport)
{
    answers = {"2005"};
    const auto result = RunDurationTable(Sensor(), host, 0, false);
    ASSERT_TRUE(result);
    EXPECT_EQ(asked.join(u'\n'), QStringLiteral("Dauertabelle|Auswerten für Jahr: |2005"));
    // In 2005 the daily values rise from 1 to 365, so the two lowest classes hold 1 and 2.
    EXPECT_EQ(result->Block.Calendar[0], 1);
    EXPECT_EQ(result->Block.Calendar[1], 2);
    // The hydrological year begins on 1 November 2004 with the value 306, so its lowest value is
    // only reached in January.
    EXPECT_EQ(result->Block.Hydrological[0], 1); // 1 January 2005
    EXPECT_EQ(result->Block.Upper[44], 366); // the complete leap year 2004
    EXPECT_EQ(result->Block.Calendar[44], ReportMissingValue);
    EXPECT_TRUE(page.Find(QStringLiteral("DAUERTABELLE")));
    EXPECT_TRUE(progress.first().startsWith(QStringLiteral(" Dauertabelle  -  ")));
}
