/*
 * Checks how log files of a sonde are planned, named, followed and changed. Schedules, names and
 * progress are tested as plain functions with fixed times, in English because whole messages are
 * compared. The remaining tests work on the simulated sonde: after login the directory and each
 * file's information are read, then changes are sent and read back. What the reader holds is only
 * as fresh as its last read, so a change is followed by a new read before it is checked.
 */
#include "core/base/LangTexts.h"
#include "sonde/protocol/SondeEncodings.h"
#include "sonde/window/SondeLogFiles.h"
#include "tests/sonde_link/SondeFixture.h"

namespace {

// Switches the texts to English for one test and restores the former language afterwards, so that
// other tests in the same program are not affected.
class EnglishTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        language = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
    }
    void TearDown() override { SetLanguageOffset(language); }
    int language = 0;
};

// Hours are turned into days for the stop time. The warm-ups of 60 s and 120 s are fixed, and the
// progress cases rely on them.
TLogSchedule Schedule(TDateTime start, double hours, int interval)
{
    TLogSchedule schedule;
    schedule.Start = start;
    schedule.Stop = start + hours / 24;
    schedule.Interval = interval;
    schedule.SensorWarmup = 60;
    schedule.CirculatorWarmup = 120;
    return schedule;
}

}  // namespace

using SondeLogScheduleTest = EnglishTexts;

TEST_F(SondeLogScheduleTest, SavingChecksIntervalMinimumAndStop)
{
    const TDateTime start = EncodeDate(2024, 5, 1) + EncodeTime(8, 0, 0);
    struct Case {
        QString files;
        TLogSchedule schedule;
        QString error;
    };
    // The number at the front of the file text decides the shortest interval: 20 s for three files
    // and 30 s for four, while 5 s is accepted for one. A stop equal to the start is already
    // refused.
    for (const Case& c : {Case{"3 files", Schedule(start, 1, 15), "20 seconds is minimum allowed logging interval!"},
                          Case{"3 files", Schedule(start, 1, 20), ""}, Case{"1 file", Schedule(start, 1, 5), ""},
                          Case{"4", Schedule(start, 1, 29), "30 seconds is minimum allowed logging interval!"},
                          Case{"2", Schedule(start, 0, 10), "Stop Time must be after Start Time!"}})
        EXPECT_EQ(LogScheduleError(c.schedule, c.files), c.error) << c.files.toStdString() << " " << c.schedule.Interval;
}

TEST_F(SondeLogScheduleTest, NewNamesAvoidThoseInUse)
{
    EXPECT_EQ(ProposedLogFileName({}), "Log File");
    // Case is ignored, so "log file" occupies the plain name; 1 is taken too, which leaves 2.
    EXPECT_EQ(ProposedLogFileName({"log file", "Log File 1"}), "Log File 2");
    EXPECT_TRUE(LogFileNameUsed({"Harbour"}, " HARBOUR "));
}

TEST_F(SondeLogScheduleTest, ProgressFollowsTheSondeTime)
{
    const TDateTime start = EncodeDate(2024, 5, 1) + EncodeTime(8, 0, 0);
    const TLogSchedule schedule = Schedule(start, 10, 60);
    const double second = 1.0 / 86400;
    struct Case {
        TDateTime t;
        bool disabled, empty;
        TLogFileProgress::TKind kind;
        QString text;
    };
    // 90 s before the start lies within the circulator's 120 s, and 30 s before within the
    // sensor's 60 s. A disabled file is idle even then. After the stop only a file with data is
    // complete; an empty one is idle.
    for (const Case& c : {Case{start - 2.5, false, true, TLogFileProgress::Waiting, "2 Days, 12:00:00 until start"},
                          Case{start - 300 * second, false, true, TLogFileProgress::Waiting, "00:05:00 until start"},
                          Case{start - 90 * second, false, true, TLogFileProgress::CirculatorWarmup, "Circulator"},
                          Case{start - 30 * second, false, true, TLogFileProgress::SensorWarmup, "SENSOR WARMUP"},
                          Case{start - 30 * second, true, true, TLogFileProgress::Idle, ""},
                          Case{start + 5.0 / 24, false, false, TLogFileProgress::Logging, "LOGGING"},
                          Case{start + 11.0 / 24, false, false, TLogFileProgress::Complete, "COMPLETE"},
                          Case{start + 11.0 / 24, false, true, TLogFileProgress::Idle, ""}}) {
        const TLogFileProgress progress = LogFileProgressAt(c.t, schedule, c.disabled, c.empty);
        EXPECT_EQ(progress.Kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(progress.Text, c.text);
    }
    // Five of the ten hours have passed.
    EXPECT_EQ(LogFileProgressAt(start + 5.0 / 24, schedule, false, false).Percent, 50);
}

class SondeLogFileOperationsTest : public SondeFixture {
protected:
    void LogIn()
    {
        sonde.Start();
        int level = 0;
        ASSERT_FALSE(reader.Login(level, "4162-0").isEmpty());
        // Number 0 stands for the directory, read before the single files.
        ASSERT_TRUE(reader.ReadLogFileInfo(0));
        for (int n = 1; n <= reader.LogFileCount; ++n)
            ASSERT_TRUE(reader.ReadLogFileInfo(n));
    }
    TQuorvaneSonde reader{SondeTestPort, {}, {}};
};

TEST_F(SondeLogFileOperationsTest, ScheduleRoundTripsThroughTheSetupRows)
{
    TSimLogFile file;
    file.Id = 4;
    const std::uint32_t start = 1714550400;  // 2024-05-01 08:00:00
    // Only these four rows exist, so the schedule groups without a row take the other branch in
    // the loop below.
    file.SetupRows = {{"Start DT", TSimulatedSonde::Bytes(start)}, {"Stop DT", TSimulatedSonde::Bytes(LogNoEndTime)},
                      {"Interval", TSimulatedSonde::Bytes(std::uint32_t(30))}, {"Audio", QByteArray(1, '\1')}};
    sonde.LogFiles = {file};
    LogIn();
    ASSERT_TRUE(reader.ReadLogFileSetup(1));
    TLogSchedule schedule = ReadLogSchedule(reader, 1);
    EXPECT_NEAR(schedule.Start, SondeTimeToDateTime(std::int32_t(start)), 1e-9);
    EXPECT_NEAR(schedule.Stop - schedule.Start, 1.0 / 24, 1e-9) << "no end shows one hour after the start";
    EXPECT_EQ(schedule.Interval, 30);
    EXPECT_TRUE(schedule.Audio);
    schedule.Interval = 45;
    schedule.Audio = false;
    for (const auto& [group, value] : LogScheduleRows(schedule)) {
        const int row = reader.FindLogSetupRow(1, group);
        if (row > 0) {
            // The value has to be set first, because the write is given only the group and sends
            // what the reader holds.
            reader.SetLogSetupValue(1, row, value);
            EXPECT_TRUE(reader.WriteLogSetupRow(1, group)) << group.toStdString();
        } else {
            EXPECT_FALSE(reader.WriteLogSetupRow(1, group)) << "no such row: nothing sent";
        }
    }
    ASSERT_TRUE(reader.ReadLogFileSetup(1));
    const TLogSchedule back = ReadLogSchedule(reader, 1);
    EXPECT_EQ(back.Interval, 45);
    EXPECT_FALSE(back.Audio);
    EXPECT_NEAR(back.Stop - back.Start, 1.0 / 24, 1e-9);
    // One write for each of the four rows; the missing groups sent none.
    EXPECT_EQ(sonde.Writes(80).size(), 4);
}

TEST_F(SondeLogFileOperationsTest, CreateEnableAndParameters)
{
    LogIn();
    ASSERT_TRUE(reader.CreateLogFile(4, " Log File "));
    EXPECT_FALSE(reader.DirectoryRead) << "the directory is read again after a create";
    // A zero byte, the 4 passed in, then the name without its outer spaces, padded to 33
    // characters.
    EXPECT_EQ(sonde.Writes(80).value(0), QByteArray(1, '\0') + char(4) + PadField("Log File", 33));
    ASSERT_TRUE(reader.ReadLogFileInfo(0));
    ASSERT_TRUE(reader.ReadLogFileInfo(1));
    EXPECT_EQ(reader.LogFileName(1), "Log File");
    // Bit 0x80 is set in a newly created file and cleared once the file is enabled. The files
    // count from 1 in the calls but from 0 in LogFiles.
    EXPECT_TRUE(ReplyByte(reader.LogFiles[0].Info, 5) & 0x80);
    ASSERT_TRUE(reader.AddLogParameter(1, 7));
    ASSERT_TRUE(reader.AddLogParameter(1, 300));
    ASSERT_TRUE(reader.RemoveLogParameter(1, 7));
    // The parameter number takes two bytes, low byte first, which 300 needs.
    EXPECT_EQ(sonde.Writes(80).last(), QByteArray("\x05\x01\x07\x00", 4));
    ASSERT_TRUE(reader.EnableLogFile(1));
    ASSERT_TRUE(reader.ReadLogFileInfo(1));
    EXPECT_FALSE(ReplyByte(reader.LogFiles[0].Info, 5) & 0x80);
    // Two parameters were added and one removed.
    EXPECT_EQ(reader.LogFiles[0].Info[51], 1) << "one parameter left";
}
