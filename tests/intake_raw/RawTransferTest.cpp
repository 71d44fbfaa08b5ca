/*
 * Feeds raw logger files to the transfer, through Transfer or a hand-filled TRawTransferRequest,
 * and checks the result code, the days in the sensor's store and, where days could not be stored,
 * the raw file that keeps them. An empty code means success; other codes name the reason for a
 * refusal or a warning. The fixture catches program log lines, timed messages and alarm entries,
 * so the tests can also tell which way a failure was reported. Tests that look at the raw file
 * afterwards pass true as the last argument of Transfer.
 */
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "tests/core/VirtualSensorLinks.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace rawtest;

namespace {

double Day(int d)
{
    return EncodeDate(2026, 12, d);
}

// Gives each test its own workspace with the transfer station, and diverts the global log, message
// and alarm outputs into members.
class RawTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddTransferStation(ws);
        // The previous sinks are kept because they are global to the program, and TearDown has to
        // put them back.
        previousLog = SetProgramLogSink([this](const QString& line) { logLines << line; });
        previousTimed = SetTimedMessageSink([this](const QString& caption, const QString& text, int seconds) {
            timed << caption + "|" + text + "|" + QString::number(seconds);
        });
        TService<IAlarmListService>::Register(&alarms);
    }
    // The sinks capture this and the service points to a member, so they must be detached before
    // the fixture is destroyed; otherwise a later test would write into dead objects.
    void TearDown() override
    {
        TService<IAlarmListService>::Register(nullptr);
        SetTimedMessageSink(previousTimed);
        SetProgramLogSink(previousLog);
    }
    TWorkspaceFixture ws;
    TMessageCapture messages;
    RecordingAlarms alarms;
    TProgramLogSink previousLog;
    TTimedMessageSink previousTimed;
    QStringList logLines;
    QStringList timed;
};

} // namespace

TEST_F(RawTransfer, PeriodicQuarterHourDays)
{
    const TRawTransferResult r = Transfer(ws, RawFixture("periodic15.raw"));
    EXPECT_EQ(r.Code, "");
    EXPECT_EQ(r.DaysStored, 2);
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].Day, Day(13));
    const TDayBlockHeader& h = days[0].Block.Header;
    EXPECT_EQ(h.Count, 96);
    EXPECT_EQ(h.ValidCount, 96);
    // Times and intervals count tenths of a second: 15 minutes are 900 s, so 9000, and a full day
    // is 96 * 9000 = 864000.
    EXPECT_EQ(h.Interval, 9000);
    EXPECT_EQ(h.Flags, bfMomentaryInvalid);
    EXPECT_FLOAT_EQ(h.Min, 1.00f);
    EXPECT_EQ(h.MinTime, 9000);
    EXPECT_FLOAT_EQ(h.Max, 1.95f);
    EXPECT_EQ(h.MaxTime, 864000); // the 96th value stands at 24:00
    // The values rise by 0.01 from 1.00 to 1.95, so the mean is (1.00 + 1.95) / 2 = 1.475.
    EXPECT_FLOAT_EQ(h.Mean, 1.475f);
    const auto& rec = days[0].Block.Records;
    EXPECT_EQ(rec.front().Time, 9000);
    EXPECT_EQ(rec.back().Time, 864000);
    EXPECT_FLOAT_EQ(rec[1].Value, 1.01f);
    EXPECT_EQ(rec[1].Flags, 0);
    EXPECT_FLOAT_EQ(days[1].Block.Records.front().Value, 2.00f);

    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(Station), "0001", 1, p));
    // The transfer also updates the sensor's parameters: the data range covers both days, and
    // DataNew stands at the first of them.
    EXPECT_EQ(p.DataFrom, Day(13));
    EXPECT_EQ(p.DataTo, Day(14));
    EXPECT_EQ(p.DataNew, Day(13));
    EXPECT_EQ(p.AuxText[2], "00:15:00");
}

TEST_F(RawTransfer, DependentVirtualSensorIsMarkedForEveryDayStored)
{
    LinkFormulaSensor(ws, Station, "0020", "0001");
    ASSERT_EQ(Transfer(ws, RawFixture("periodic15.raw")).Code, "");  // 13 and 14 December
    // The update computes whole days up to the end's midnight, so the end is the 15th.
    using TPeriods = std::vector<std::pair<double, double>>;
    // Two adjacent days give one joined period, not one period for each day.
    EXPECT_EQ(MarkedPeriods(ws, Station, "0020"), (TPeriods{{Day(13), Day(15)}}));
}

TEST_F(RawTransfer, SameFileTwiceChangesNothing)
{
    // The delta file goes to the same sensor as the periodic one, so its first transfer may meet
    // days already stored. Only the state before and after the second transfer is compared, byte
    // by byte, which also shows that no day was written again with equal values.
    for (const char* name : {"periodic15.raw", "aperiodic.raw", "delta.raw"}) {
        const QString sensor = QString(name) == "aperiodic.raw" ? "0003" : "0001";
        Transfer(ws, RawFixture(name), sensor);
        const QString data = DataFilePath(ws.StationFolder(Station), sensor);
        const QByteArray before = FileBytes(data);
        const auto rowsBefore = ReadStore(ws, sensor);
        const TRawTransferResult second = Transfer(ws, RawFixture(name), sensor);
        EXPECT_EQ(second.Code, "") << name;
        EXPECT_EQ(second.DaysStored, 0) << name;
        EXPECT_EQ(FileBytes(data), before) << name;
        EXPECT_EQ(ReadStore(ws, sensor).size(), rowsBefore.size()) << name;
    }
}

TEST_F(RawTransfer, MinuteValuesAndSignedNegatives)
{
    AddSensor(ws, "0004", 600);
    EXPECT_EQ(Transfer(ws, RawFixture("minute.raw"), "0004").Code, "");
    const auto days = ReadStore(ws, "0004");
    ASSERT_EQ(days.size(), 1u);
    const auto& rec = days[0].Block.Records;
    // One value a minute, rising by 0.1: the last is -72.0 + 1439 * 0.1 = 71.9 and stands at
    // 24:00.
    ASSERT_EQ(rec.size(), 1440u);
    EXPECT_FLOAT_EQ(rec[0].Value, -72.0f);
    EXPECT_EQ(rec[0].Time, 600);
    EXPECT_EQ(rec[1439].Time, 864000);
    EXPECT_FLOAT_EQ(rec[1439].Value, 71.9f);
}

TEST_F(RawTransfer, AperiodicValuesWithTimes)
{
    EXPECT_EQ(Transfer(ws, RawFixture("aperiodic.raw"), "0003").Code, "");
    const auto days = ReadStore(ws, "0003");
    ASSERT_EQ(days.size(), 1u);
    const TDayBlockHeader& h = days[0].Block.Header;
    EXPECT_EQ(h.Flags & bfAperiodic, bfAperiodic);
    EXPECT_EQ(h.Interval, 0);
    ASSERT_EQ(h.Count, 4);
    // 10:30 is 37800 s, so 378000. In the weighted mean below, each value counts for the time
    // since the one before it: the value at 10:30 for 4.5 h, the first for the 6 h from midnight.
    // The sum is 108, and 108 / 23 / 100 is about 0.04696.
    EXPECT_EQ(days[0].Block.Records[1].Time, (10 * 3600 + 30 * 60) * 10);
    // Weighted from midnight: 5*6h + 7*4.5h + 9*1.5h + 3*11h over 23 h.
    EXPECT_NEAR(h.WeightedMean, (5 * 6 + 7 * 4.5 + 9 * 1.5 + 3 * 11) / 23.0 / 100.0, 1e-6);
    // Aperiodic data for a periodic sensor is refused.
    EXPECT_EQ(Transfer(ws, RawFixture("aperiodic.raw"), "0001").Code, "U7");
}

TEST_F(RawTransfer, LoggerErrorValues)
{
    AddSensor(ws, "0005", 9000);
    EXPECT_EQ(Transfer(ws, RawFixture("errors_unsigned.raw"), "0005").Code, "");
    auto days = ReadStore(ws, "0005");
    ASSERT_EQ(days.size(), 1u);
    // In the unsigned file the third value is an error: it is stored as 0 with a flag and left out
    // of ValidCount, which drops to 95. In the signed file the third value is an ordinary -11
    // without a flag.
    EXPECT_EQ(days[0].Block.Records[2].Flags, 0x3005);
    EXPECT_EQ(days[0].Block.Records[2].Value, 0.0f);
    EXPECT_EQ(days[0].Block.Header.Flags & (bfErrorValues | bfIncomplete), bfErrorValues | bfIncomplete);
    EXPECT_EQ(days[0].Block.Header.ValidCount, 95);

    AddSensor(ws, "0006", 9000);
    EXPECT_EQ(Transfer(ws, RawFixture("errors_signed.raw"), "0006").Code, "");
    days = ReadStore(ws, "0006");
    EXPECT_EQ(days[0].Block.Records[2].Flags, 0);
    EXPECT_EQ(days[0].Block.Records[2].Value, -11.0f);
}

TEST_F(RawTransfer, StorageDeltaFillsTheDay)
{
    EXPECT_EQ(Transfer(ws, RawFixture("delta.raw")).Code, "");
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 1u);
    const auto& rec = days[0].Block.Records;
    ASSERT_EQ(rec.size(), 96u);
    // Record i stands at (i + 1) * 15 minutes, so the first value of the file, at 03:00, is record
    // 11. The slots before it have nothing to repeat and are flagged as missing, which leaves 96 -
    // 11 = 85 valid values.
    for (int i = 0; i < 11; ++i) { // 00:15 .. 02:45
        EXPECT_EQ(rec[size_t(i)].Flags, 0x300A) << i;
        EXPECT_EQ(rec[size_t(i)].Value, 0.0f);
    }
    EXPECT_EQ(rec[11].Time, 108000);
    EXPECT_FLOAT_EQ(rec[11].Value, 5.0f);
    EXPECT_FLOAT_EQ(rec[12].Value, 5.0f); // 03:15 repeats the last value
    EXPECT_EQ(rec[12].Flags, 0);
    EXPECT_FLOAT_EQ(rec[95].Value, 6.0f);
    EXPECT_EQ(rec[95].Time, 864000);
    EXPECT_EQ(days[0].Block.Header.ValidCount, 85);
}

TEST_F(RawTransfer, BlockKindsAndSensorCodes)
{
    const QByteArray head = "K01100000012K012      00";
    // Each text breaks one rule and is otherwise as short as possible. The U3 case has no K18
    // interval, for example, and the first U8 case has a value, 0064, before any K30 day.
    struct {
        QByteArray text;
        const char* code;
    } cases[] = {
        {head + "K06 12340001K85 0001    K10 110 0 00K18 00:15:00K30 13.12.26", "U1"}, // K06 before K85
        {head + "K85 0002    ", "U0"},
        {head + "K85 0001    K06112340001", "UA"},
        {head + "K85 0001    K06 12340001K10 110 0 00K30 13.12.26", "U3"},
        {head + "K85 0001    K06 12340001K10 110 0 01K18 00:15:00K30 13.12.26", "U4"},
        {head + "K85 0001    K06 12340001K10 110 0 00K18 00:15:000064", "U8"},
        {head + "K85 0001    K06 97000001K10 110 0 00K18 00:15:00K30 13.12.26", "US"},
        {head + "K85 0001    K06 12340009K10 110 0 00K18 00:15:00K30 13.12.26", "U6"},
        {"K01100000099K012      00K85 0001    K06 12340001K10 110 0 00K18 00:15:00K30 13.12.26", "U5"},
        {head + "K85 0001    K13      001K13 1    001", "UB"},
        {head + "K85 0001    K13 10   005", "UC"},
        {head + "K85 0001    K53    xxxxx", "U8"},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so that the last line is known to come from this transfer.
        logLines.clear();
        EXPECT_EQ(Transfer(ws, c.text).Code, c.code) << c.text.toStdString();
        ASSERT_FALSE(logLines.isEmpty()) << c.text.toStdString();
        EXPECT_TRUE(logLines.last().contains(c.code));
    }
    // These transfers run unattended: a refusal goes to the log and shows no message of either
    // kind. None of the refused texts leaves a day in the store.
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_TRUE(timed.isEmpty());
    EXPECT_TRUE(ReadStore(ws, "0001").empty());
}

TEST_F(RawTransfer, DamagedFileStoresWhatCanBeReadAndKeepsTheRest)
{
    const TRawTransferResult r = Transfer(ws, RawFixture("damaged.raw"), QString(), true);
    EXPECT_EQ(r.Code, "P7");
    // The kept range runs from the first to the last day not stored. It may enclose stored days,
    // as the 15th here.
    EXPECT_EQ(r.KeptFrom, Day(14));
    EXPECT_EQ(r.KeptTo, Day(16));
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].Day, Day(13));
    EXPECT_EQ(days[1].Day, Day(15));
    ASSERT_EQ(logLines.size(), 2);
    const QByteArray raw = RawFixture("damaged.raw");
    // Positions in the log count from 1, hence indexOf + 1. The second line points just behind the
    // last byte, where the file breaks off.
    EXPECT_TRUE(logLines[0].endsWith(LangText2(7200, "ZZ!Z", QString::number(raw.indexOf("ZZ!Z") + 1))));
    EXPECT_TRUE(logLines[1].endsWith(LangText1(7201, QString::number(raw.size() + 1))));

    // The rewritten raw file holds the two days that were not stored, and transfers cleanly
    // once nothing is garbled.
    QByteArray kept = FileBytes(RawFilePath(ws));
    // The items of the block's head are written again in front of the first kept day; without them
    // the kept file could not be read on its own.
    EXPECT_TRUE(
        kept.startsWith("K01100000012K012      00K80020  V105K85 0001    K06 12340001K100110 0 00K18 00:15:00"
                        "K20        2K30 14.12.26"));
    EXPECT_TRUE(kept.contains("K30 14.12.26"));
    EXPECT_TRUE(kept.contains("K30 16.12.26"));
    EXPECT_FALSE(kept.contains("K30 13.12.26"));
    EXPECT_TRUE(kept.endsWith("K23      0 1\r\n"));
    // Four valid digits replace the four garbled characters, so the 14th is complete and becomes
    // the third stored day. Only the 16th is still kept.
    kept.replace("ZZ!Z", "0100");
    const TRawTransferResult again = Transfer(ws, kept, QString(), true);
    EXPECT_EQ(again.Code, "P4"); // the cut day still lacks its values
    EXPECT_EQ(again.KeptFrom, Day(16));
    EXPECT_EQ(ReadStore(ws, "0001").size(), 3u);
}

// A raw file whose days fail is kept and converted again at every run of the pool or the import:
// what is kept must read back as it was, format items included, and no more.
TEST_F(RawTransfer, KeptFileConvertedAgainAndAgainStaysTheSame)
{
    QByteArray text = RawFixture("damaged.raw");
    // A format item at the end of a stored day: the kept day after it is read with it.
    text.replace("K23      0 0\r\nK30 14.12.26", "K20        1K23      0 0\r\nK30 14.12.26");
    Transfer(ws, text, QString(), true);
    const QByteArray kept = FileBytes(RawFilePath(ws));
    // Every format item must appear exactly once. If each conversion wrote its items again in
    // front of the kept days, the file would grow with every run.
    for (const char* item : {"K100110 0 00", "K18 00:15:00", "K20        2", "K20        1"})
        EXPECT_EQ(kept.count(item), 1) << item << '\n' << kept.toStdString();
    // The item stood in the stored 13th, which is dropped from the file, so it has to move in
    // front of the 14th to keep that day's decimals.
    EXPECT_LT(kept.indexOf("K20        1"), kept.indexOf("K30 14.12.26"));
    // Both runs start from the first kept text, and each must write the same bytes again.
    for (int run = 0; run < 2; ++run) {
        Transfer(ws, kept, QString(), true);
        EXPECT_EQ(FileBytes(RawFilePath(ws)).toStdString(), kept.toStdString()) << run;
    }
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
}

// "K85 0" ends a sensor block just as an end marker does; the next block's days follow it.
TEST_F(RawTransfer, BlocksSeparatedByBlockKindZeroAreAllStored)
{
    AddSensor(ws, "0002", 9000);
    QByteArray text = RawFixture("two_blocks.raw");
    ASSERT_EQ(text.count("K23      0 1\r\n"), 2);
    // Replaces by position, so only the first end marker changes; the second still ends the file.
    // The marker is 14 bytes long with its line break.
    text.replace(text.indexOf("K23      0 1\r\n"), 14, "K85 0000    \r\n");
    const TRawTransferResult r = Transfer(ws, text, QString(), true);
    EXPECT_EQ(r.Code, "");
    EXPECT_EQ(r.DaysStored, 2);
    EXPECT_EQ(ReadStore(ws, "0001").size(), 1u);
    EXPECT_EQ(ReadStore(ws, "0002").size(), 1u);
    EXPECT_EQ(FileBytes(RawFilePath(ws)), text) << "nothing kept, nothing rewritten";
}

TEST_F(RawTransfer, SecondSensorBlockOfAFileIsStoredInItsOwnSensor)
{
    AddSensor(ws, "0002", 9000);
    AddSensor(ws, "0004", 9000);
    const QByteArray twoBlocks = RawFixture("two_blocks.raw");
    TRawTransferResult r = Transfer(ws, twoBlocks, QString(), true);
    EXPECT_EQ(r.Code, "");
    EXPECT_EQ(r.DaysStored, 2);
    ASSERT_EQ(ReadStore(ws, "0001").size(), 1u);
    ASSERT_EQ(ReadStore(ws, "0002").size(), 1u);
    EXPECT_FLOAT_EQ(ReadStore(ws, "0001")[0].Block.Records[0].Value, 1.00f);
    EXPECT_FLOAT_EQ(ReadStore(ws, "0002")[0].Block.Records[0].Value, 2.00f);
    // Every day of both blocks is stored: the file is not rewritten.
    EXPECT_EQ(FileBytes(RawFilePath(ws)), twoBlocks);

    // A target sensor names the first block; the second keeps its own.
    r = Transfer(ws, twoBlocks, "0004", true);
    EXPECT_EQ(r.Code, "");
    // Only the first block's day is new, in sensor 0004. The second block goes to 0002 again,
    // which already holds the same day, so it is not counted.
    EXPECT_EQ(r.DaysStored, 1);
    EXPECT_EQ(ReadStore(ws, "0004").size(), 1u);

    // A block whose sensor is missing stops the transfer; the file stays whole for a later try.
    QByteArray third = twoBlocks;
    third.replace("K06 12340002", "K06 12340042");
    // Moves the day of both blocks, so the first block brings a new day for sensor 0001. That day
    // is stored before the second block fails, and yet the file keeps both blocks.
    third.replace("K30 13.12.26", "K30 14.12.26");
    r = Transfer(ws, third, QString(), true);
    EXPECT_EQ(r.Code, "U6");
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
    EXPECT_EQ(FileBytes(RawFilePath(ws)), third);

    // A new sensor block inside one whose days have begun is no structure to guess at.
    third = twoBlocks;
    // Without the end marker the second K85 follows directly on the first block's values.
    third.replace("K23      0 1\r\nK85", "K85");
    EXPECT_EQ(Transfer(ws, third, QString(), true).Code, "U8");
    EXPECT_EQ(FileBytes(RawFilePath(ws)), third);
}

TEST_F(RawTransfer, TargetsReplaceNumbersOnlyAtFullLength)
{
    TRawTransferRequest request;
    request.Workspace = 1;
    request.Text = RawFixture("periodic15.raw");
    request.TargetStation = Station;
    request.TargetSensor = "004"; // too short: the file's numbers stay
    EXPECT_EQ(TransferRawFile(request).Code, "");
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
    // The text is still set from above, so the unknown workspace is the only thing wrong with this
    // request.
    request.Workspace = 7; // no such workspace
    EXPECT_EQ(TransferRawFile(request).Code, "UX");
    request.Workspace = 1;
    request.FileName = "../../etc/passwd";
    request.RawFolder = ws.WorkspaceFolder();
    request.Text.reset();
    EXPECT_EQ(TransferRawFile(request).Code, "??");
}

TEST_F(RawTransfer, MissingStationCreatedOnRequest)
{
    TRawTransferRequest request;
    request.Workspace = 1;
    request.Interactive = true;
    // Station 77 does not exist yet. The file supplies what its creation needs: K80025 gives
    // device type 25, and the K10 item describes an aperiodic sensor, which is why no K18 interval
    // is present and Interval becomes 0.
    request.Text = "K01100000077K012      00K80025  V105K85 0001    K06 12340001K10 110 1 01K20        0"
                   "K30 13.12.2600050600K23      0 1";
    QStringList asked;
    request.Confirm = [&](const TQuestion& q) {
        asked << q.Text;
        return true;
    };
    EXPECT_EQ(TransferRawFile(request).Code, "");
    // Exactly two questions are asked; once both are answered with yes, the station and its sensor
    // exist.
    ASSERT_EQ(asked.size(), 2);
    TMsParameter station;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000077", 1, station));
    EXPECT_EQ(station.DeviceType, 25);
    EXPECT_EQ(station.SerialSettings, " 192008N1");
    TSsParameter sensor;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000077"), "0001", 1, sensor));
    EXPECT_EQ(sensor.Aperiodic, 1);
    EXPECT_EQ(sensor.Interval, 0);
}

TEST_F(RawTransfer, MessagesCloseThemselvesAndUnattendedTransfersNeverShowOne)
{
    const QByteArray text =
        "K01100000012K012      00K85 0001    K10 110 0 00K18 00:15:00K30 13.12.26"; // no K06
    const QString caption = LangText(5076) + ": U1";
    struct {
        bool interactive, quiet;
        int timedCount, logCount, alarmCount;
    } cases[] = {
        {true, false, 1, 0, 0},  // interactive: a message that closes itself after 5 s
        {false, false, 0, 1, 1}, // unattended (jobs, import by extension): log and alarm list only
        {false, true, 0, 0, 0},  // quiet: nothing at all
    };
    for (const auto& c : cases) {
        // The three recorders collect over the whole test, so they are emptied to count each case
        // alone.
        timed.clear();
        logLines.clear();
        alarms.entries.clear();
        TRawTransferRequest request;
        request.Workspace = 1;
        request.Text = text;
        request.Interactive = c.interactive;
        request.Quiet = c.quiet;
        EXPECT_EQ(TransferRawFile(request).Code, "U1");
        ASSERT_EQ(timed.size(), c.timedCount) << c.interactive << c.quiet;
        ASSERT_EQ(logLines.size(), c.logCount) << c.interactive << c.quiet;
        ASSERT_EQ(alarms.entries.size(), c.alarmCount) << c.interactive << c.quiet;
        if (c.timedCount) {
            // The sink joins caption, text and seconds with bars; the final 5 is the time after
            // which the message closes.
            EXPECT_EQ(timed[0], caption + "|" + LangText(5315) + "|5");
        }
        if (c.logCount) {
            EXPECT_TRUE(logLines[0].contains(caption));
            EXPECT_EQ(alarms.entries[0], "0:" + caption + "\n" + LangText(5315));
        }
    }
    EXPECT_TRUE(messages.Messages().isEmpty()); // never a box that waits for a click
}
