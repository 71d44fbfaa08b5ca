/*
 * Takes single runs of a polling job through their stages without a logger: Init loads
 * configuration 3, StartRun decides what is due and claims the port, FinishRun fixes the next call
 * or a redial. Between the last two the tests set DueBits and LimitTriggered themselves, in place
 * of the worker. Each run is a new object, so state passes from one to the next through the table,
 * and time stands still until a test moves it. Other tests check protocol texts and the comparison
 * of values with limits.
 */
#include "comm/polling/AzaRunObj.h"
#include "core/base/LangTexts.h"
#include "shell/ShellState.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TDateTime At(int y, int mo, int d, int h, int mi, int s = 0)
{
    return EncodeDate(y, mo, d) + EncodeTime(h, mi, s);
}

// The expected times below follow from configuration 3 as stored here: one sensor, a standard
// cycle of an hour, a limit cycle of ten minutes, and three dial attempts five minutes apart.
class AzaRunObjTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        savedDataDir = ProgramDataDir;
        ProgramDataDir = folder.path();
        TAZAObj c;
        c.Params.Name = "Test";
        c.Params.Workspace = 1;
        c.Params.DialAttempts = 3;
        c.Params.DialPauseMinutes = 5;
        c.Params.StandardCycle = 3600;
        c.Params.LimitCycle = 600;
        TAZAEntry e;
        e.StationNumber = "MS01      ";
        e.SensorNumber = "0001";
        e.LimitCycle = true;
        c.Entries = {e};
        WriteAzaConfig(c, 3);
    }
    void TearDown() override
    {
        ProgramDataDir = savedDataDir;
    }
    // With reset the job is scheduled anew; without it the run goes on from the state in the
    // table. The port opener opens no device: it notes the owner code and answers with portFree.
    // It holds a pointer to the fixture, so a run must not outlive the test.
    std::unique_ptr<TAzaRunObj> NewRun(bool reset, bool portFree = true)
    {
        auto run = std::make_unique<TAzaRunObj>(1);
        run->SetPortOpener([portFree, this](TKomObj&, int, int ownerCode) {
            lastOwner = ownerCode;
            return portFree;
        });
        run->Init(3, reset);
        return run;
    }

    QTemporaryDir folder;
    QString savedDataDir;
    // The function reads the member at each call, so assigning to now is enough to move the time
    // for all runs.
    TClockScope clock{[this] { return now; }};
    TDateTime now = At(2024, 3, 5, 10, 0);
    int lastOwner = 0;
};

}  // namespace

TEST_F(AzaRunObjTest, ResetSchedulesAndKeepsRecentStoredDate)
{
    auto run = NewRun(true);
    EXPECT_EQ(run->Config().Status, 0);
    // The entry has no read mark yet, so the reset sets it to midnight three days back: from 5
    // March to 2 March.
    EXPECT_DOUBLE_EQ(run->Config().Entries[0].StoredReadOkUntil, EncodeDate(2024, 3, 2));
    EXPECT_NEAR(run->NextRunTime(), At(2024, 3, 5, 11, 0), 1e-7);
    TAZAObj stored;
    ReadAzaConfig(stored, 3);
    EXPECT_NEAR(stored.NextStandard, At(2024, 3, 5, 11, 0), 1e-7);
}

TEST_F(AzaRunObjTest, NothingDueWaitsForTheNextCall)
{
    // The first run exists only to put the 11:00 call into the table, where the second one finds
    // it.
    NewRun(true)->NextRunTime();
    auto run = NewRun(false);
    // StartRun returns the time of the next call when there is nothing to do, and -1 when the run
    // has begun and the worker should read.
    EXPECT_NEAR(run->StartRun(0), At(2024, 3, 5, 11, 0), 1e-7);
    EXPECT_EQ(run->Config().RunTexts.StatusText, LangText(5582));
    EXPECT_EQ(lastOwner, 0);  // no port claimed
}

TEST_F(AzaRunObjTest, StationThatNeverAnswersIsRedialledThenGivenUp)
{
    NewRun(true)->NextRunTime();
    now = At(2024, 3, 5, 11, 0);
    QStringList texts;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        auto run = NewRun(false);
        ASSERT_EQ(run->StartRun(0), -1) << attempt;
        EXPECT_EQ(lastOwner, 1003);
        // The worker leaves the entry due: the station did not answer.
        const TAzaRunObj::TFinishResult r = run->FinishRun(false, false);
        texts << run->Config().RunTexts.StatusText;
        if (attempt < 3) {
            EXPECT_TRUE(r.RedialPending);
            EXPECT_NEAR(r.NextRun, now + 5 / 1440.0, 1e-7);
            // Status 2 marks a pending redial. The attempts fall at 11:00, 11:05 and 11:10; after
            // the third the status is 1 and the next regular call at 12:00 takes over.
            EXPECT_EQ(run->Config().Status, 2);
            now = r.NextRun;
        } else {
            EXPECT_FALSE(r.RedialPending);
            EXPECT_EQ(run->Config().Status, 1);
            // Giving up clears the due bits, so the failed read is not carried into the next call.
            EXPECT_EQ(run->Config().Entries[0].DueBits, 0);
            EXPECT_NEAR(r.NextRun, At(2024, 3, 5, 12, 0), 1e-7);
        }
    }
    EXPECT_EQ(texts, QStringList({LangText(5583) + " (1/3)", LangText(5583) + " (2/3)", LangText(5582)}));
}

TEST_F(AzaRunObjTest, RedialAfterTheRegularTimeIsNotMade)
{
    NewRun(true)->NextRunTime();
    // A redial after five minutes would come at 12:02, later than the regular call at 12:00, so it
    // is dropped although two attempts are left.
    now = At(2024, 3, 5, 11, 57);
    auto run = NewRun(false);
    run->Config().NextStandard = At(2024, 3, 5, 11, 0);
    ASSERT_EQ(run->StartRun(0), -1);
    const auto r = run->FinishRun(false, false);
    EXPECT_FALSE(r.RedialPending);
    EXPECT_NEAR(r.NextRun, At(2024, 3, 5, 12, 0), 1e-7);
    EXPECT_EQ(run->Config().Status, 1);
}

TEST_F(AzaRunObjTest, StopRequestAndOneOffRunsNeverRedial)
{
    for (const bool oneOff : {false, true}) {
        auto run = NewRun(true);
        // A nonzero argument starts the run at once, although the regular call is not due before
        // 11:00.
        ASSERT_EQ(run->StartRun(1), -1);
        // Each pass sets exactly one of the two flags: first the stop request, then the one-off
        // run.
        const auto r = run->FinishRun(!oneOff, oneOff);
        EXPECT_FALSE(r.RedialPending) << oneOff;
        EXPECT_EQ(run->Config().Entries[0].DueBits, 0) << oneOff;
    }
}

TEST_F(AzaRunObjTest, BusyPortRetriesInAMinuteWhateverTheSchedule)
{
    auto run = NewRun(true, false);
    // The retry comes 60 seconds from now and not at 11:00, since the station has not been called
    // yet.
    EXPECT_NEAR(run->StartRun(1), now + 60 / 86400.0, 1e-9);
    EXPECT_EQ(run->Config().Status, 3);
    EXPECT_EQ(run->Config().RunTexts.StatusText, LangText(5581));
    // Status 3 runs again even with nothing newly due; the counter continues.
    auto next = NewRun(false);
    next->Config().DialCounter = 1;
    EXPECT_EQ(next->StartRun(0), -1);
    EXPECT_EQ(next->Config().DialCounter, 1);
}

TEST_F(AzaRunObjTest, LimitModeLastsWhileLimitsAreCrossed)
{
    auto run = NewRun(true);
    ASSERT_EQ(run->StartRun(1), -1);
    run->Config().Entries[0].DueBits = 0;
    run->Config().Entries[0].LimitTriggered = 1;
    // FinishRun carries the entry's crossed limit up to the configuration, which brings in the
    // ten-minute limit cycle: 10:10 instead of 11:00.
    EXPECT_NEAR(run->FinishRun(false, false).NextRun, At(2024, 3, 5, 10, 10), 1e-7);
    EXPECT_EQ(run->Config().LimitTriggered, 1);

    now = At(2024, 3, 5, 10, 10);
    auto second = NewRun(false);
    ASSERT_EQ(second->StartRun(0), -1);
    // Only the limit cycle is due at 10:10. The entry takes part because SetUp turned its
    // LimitCycle on.
    EXPECT_EQ(second->Config().Entries[0].DueBits, adLimitCycle);
    second->Config().Entries[0].DueBits = 0;
    second->Config().Entries[0].LimitTriggered = 0;
    EXPECT_NEAR(second->FinishRun(false, false).NextRun, At(2024, 3, 5, 11, 0), 1e-7);
    EXPECT_EQ(second->Config().LimitTriggered, 0);
}

TEST(AzaDetailedValues, TenValuesToALineEachBeginningWithItsDay)
{
    // Hourly hexadecimal values from 01:00 on.
    QByteArray raw = "K100110 0 00K18 01:00:00K20        2K30 14.03.26";
    for (int hour = 1; hour <= 23; ++hour)
        raw += QByteArray::number(hour, 16).rightJustified(4, '0');
    const TDateTime day = EncodeDate(2026, 3, 14);
    // A read mark of 0 and a present two days later let all 23 values through.
    const QStringList lines = AzaDetailedValues(raw, 0, day + 2).split("\r\n");
    ASSERT_EQ(lines.size(), 3);
    const QString dayText = FormatDateUser(day).leftJustified(12);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(dayText)) << line.toStdString();
    // The 23 values fill lines of 10, 10 and 3, each value taking 19 characters after the 12 of
    // the day.
    EXPECT_EQ(lines[0].size(), 12 + 10 * 19);
    EXPECT_EQ(lines[2].size(), 12 + 3 * 19);
    // Values before the read mark and after now are left out.
    const QString one = AzaDetailedValues(raw, day + 20.5 / 24, day + 21.5 / 24);
    EXPECT_EQ(one, dayText + "    0.21  21:00:00 ");
}

TEST_F(AzaRunObjTest, StoredReadRangeOfWholeDaysLeavesMidnightOut)
{
    TGermanFormats formats;
    auto run = NewRun(true);
    run->Config().Entries[0].StoredReadOkUntil = At(2024, 3, 2, 0, 0);
    run->LogStoredData(0, 0, QString(), At(2024, 3, 5, 0, 0), At(2024, 3, 2, 0, 0), At(2024, 3, 5, 0, 0),
                       At(2024, 3, 2, 0, 0));
    QFile file(run->Config().Params.ProtocolFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(file.readAll());
    // The line runs from the read mark to the present. The mark falls on midnight and prints
    // without a time, the present prints with 10:00:00, and the line break must follow directly.
    EXPECT_TRUE(line.contains(LangText(5573) + QStringLiteral(": 02.03.2024 - 05.03.2024 10:00:00\r\n")))
        << qPrintable(line);
}

TEST_F(AzaRunObjTest, StoredReadWithoutRecordsPrintsNoDateForTheMissingOnes)
{
    TGermanFormats formats;
    auto run = NewRun(true);
    run->Config().Entries[0].StoredReadOkUntil = 0;  // no stored-data read yet
    run->LogStoredData(0, 0, QString(), At(2024, 3, 5, 0, 0), At(2024, 3, 2, 0, 0), NoReadDate, NoReadDate);
    QFile file(run->Config().Params.ProtocolFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(file.readAll());
    // A read mark of 0 leaves the place before the dash empty; printed as a date it would be 30
    // December 1899. The brackets hold the range that was asked for.
    EXPECT_TRUE(line.contains(LangText(5573) + QStringLiteral(":  - 05.03.2024 10:00:00 (02.03.2024 - 05.03.2024)")))
        << qPrintable(line);
}

// Limits are typed and stored as floats that cannot hold 4.9, 0.3 or 12.7: the value the logger
// sends equal to the typed limit reaches it, from either side.
TEST_F(AzaRunObjTest, AValueEqualToItsTypedLimitReachesIt)
{
    struct TCase {
        const char* Typed;
        // Kind 1 triggers at or above the limit, kind 2 at or below it: 12.6 does not reach 12.7
        // with kind 1, and 12.8 does not with kind 2.
        int Kind;
        double Value;
        int Triggered;
    };
    const TCase cases[] = {
        {"4.9", 1, 4.9, 1}, {"4.9", 2, 4.9, 1}, {"0.3", 1, 0.3, 1}, {"0.3", 2, 0.3, 1}, {"12.7", 1, 12.7, 1},
        {"12.7", 2, 12.7, 1}, {"12.7", 1, 12.6, 0}, {"12.7", 2, 12.8, 0}, {"5.0", 2, 4.9, 1}, {"5.0", 2, 5.1, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " kind " + std::to_string(c.Kind) + " value " + std::to_string(c.Value));
        TAZAObj config;
        ReadAzaConfig(config, 3);
        config.Entries[0].ReadLastStoredValue = true;
        config.Entries[0].LimitKind = c.Kind;
        // As a float 4.9 becomes about 4.9000001 and 12.7 about 12.6999998. Compared as doubles,
        // the equal value would miss the first from below and the second from above.
        config.Entries[0].LimitThreshold = float(QString(c.Typed).toDouble());
        WriteAzaConfig(config, 3);
        auto run = NewRun(false);
        run->SetNewValueSink([](int, const QString&, const QString&, float, double, bool) {});
        run->LogCurrentValue(0, QString::number(c.Value), c.Value, now, false);
        EXPECT_EQ(run->Config().Entries[0].LimitTriggered, c.Triggered);
    }
}
