#include "core/base/Services.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/DayBlockWriter.h"
#include "intake/raw/RawOracleExport.h"
#include "platform/table/Table.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

using namespace rawtest;

namespace {

double Day(int d)
{
    return EncodeDate(2026, 12, d);
}

QByteArray QuarterHourDay(const char* date, int count, int base)
{
    QByteArray out = QByteArray("K30 ") + date + "\r\n";
    for (int i = 0; i < count; ++i)
        out += QByteArray::number(base + i, 16).rightJustified(4, '0').toUpper();
    return out + "\r\n";
}

const QByteArray Head = "K01100000012K012      00\r\nK80020  V105\r\nK85 0001    K06 12340001\r\n"
                        "K100110 0 00K18 00:15:00K20        2\r\n";
const QByteArray Separator = "K23      0 0\r\n";
const QByteArray End = "K23      0 1\r\n";

// Writes rows for sensor 0001 straight through the day writer, as an editor would.
void StoreRows(const TWorkspaceFixture& ws, const std::vector<TValueRow>& rows, bool editSave)
{
    const QString folder = ws.StationFolder(Station);
    if (!QFile::exists(DataFilePath(folder, "0001")))
        CreateSensorDataStore(folder, "0001", 1);
    TDayWriterSettings settings;
    settings.StorageInterval = 9000;
    settings.AllDays = !editSave;
    WriteRowsToSensor(folder, "0001", rows, settings);
}

class RecordingOracle : public IRawOracleExportService {
public:
    explicit RecordingOracle(const TWorkspaceFixture& ws) : ws(ws) {}
    bool ExportEnabled() override { return true; }
    bool IsExcluded(int, const QString&, const QString&) override { return false; }
    QString WriteValue(int, const QString&, const QString&, int, int, double, double time) override
    {
        days.insert(std::floor(time - 1e-9));
        ++calls;
        return calls == 1 ? QString("remote refused") : QString();
    }
    // Kept before the day stands in the store; a process ending now loses none of it.
    void KeepBatch() override
    {
        keptBeforeStored = keptBeforeStored && !days.empty() && !StoredDays().contains(*days.rbegin());
    }
    // Handed over (to the database) only once every day stands in the local store.
    QString EndBatch() override
    {
        storedFirst = StoredDays() == days;
        return {};
    }
    std::set<double> StoredDays() const
    {
        std::set<double> stored;
        for (const TStoredRow& row : ReadStore(ws, "0001"))
            stored.insert(row.Day);
        return stored;
    }
    const TWorkspaceFixture& ws;
    int calls = 0;
    std::set<double> days;
    bool keptBeforeStored = true;
    bool storedFirst = false;
};

class RawMerge : public ::testing::Test {
protected:
    void SetUp() override { AddTransferStation(ws); }
    TWorkspaceFixture ws;
    TMessageCapture messages;
};

} // namespace

TEST_F(RawMerge, DayWithoutItsLastValueIsKeptAndTheNextStored)
{
    const QByteArray text =
        Head + QuarterHourDay("13.12.26", 95, 100) + Separator + QuarterHourDay("14.12.26", 96, 100) + End;
    const TRawTransferResult r = Transfer(ws, text, QString(), true);
    EXPECT_EQ(r.Code, "P4");
    EXPECT_EQ(r.WarningTime, Day(13));
    EXPECT_EQ(r.KeptFrom, Day(13));
    EXPECT_EQ(r.KeptTo, Day(13));
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].Day, Day(14));
    EXPECT_TRUE(FileBytes(RawFilePath(ws)).contains("K30 13.12.26"));
}

TEST_F(RawMerge, KeptFileIsBuiltFromItemsBlockByBlock)
{
    AddSensor(ws, "0002", 9000);
    // 13 December lacks its last value and carries a stray CR inside its values; 14 December
    // changes the decimals and is stored; 15 December lacks a value as well. A second sensor block,
    // stored whole, follows the end marker.
    QByteArray day13 = QuarterHourDay("13.12.26", 95, 100);
    day13.insert(day13.indexOf("\r\n") + 2 + 40, '\r');
    const QByteArray decimals = "K20        1\r\n";
    const QByteArray text = Head + day13 + Separator + decimals + QuarterHourDay("14.12.26", 96, 100) +
                            Separator + QuarterHourDay("15.12.26", 95, 100) + End +
                            "K85 0001    K06 12340002\r\n" + QuarterHourDay("13.12.26", 96, 100) + End;
    const TRawTransferResult r = Transfer(ws, text, QString(), true);
    EXPECT_EQ(r.Code, "P4");
    EXPECT_EQ(r.KeptFrom, Day(13));
    EXPECT_EQ(r.KeptTo, Day(15));

    auto values = [](const QByteArray& day) {
        QByteArray items = day;
        items.replace("\r", "").replace("\n", "");
        return items;
    };
    const QByteArray leading = "K01100000012K012      00K80020  V105K85 0001    K06 12340001"
                               "K100110 0 00K18 00:15:00K20        2";
    // Before every kept day the format items in effect when it began that the file does not hold
    // yet; an item read after a day's values stays behind them, and is not repeated.
    const QByteArray expected = leading + values(day13) + Separator + "K20        1" + Separator +
                                values(QuarterHourDay("15.12.26", 95, 100)) + Separator + End +
                                "K85 0001    K06 12340002" + End;
    EXPECT_EQ(FileBytes(RawFilePath(ws)).toStdString(), expected.toStdString());
    EXPECT_EQ(ReadStore(ws, "0002").size(), 1u);

    // Completed, the kept days read back with the decimals they were written with: 13 December
    // with 2, although the item giving 1 follows its values; 15 December with 1.
    QByteArray completed = FileBytes(RawFilePath(ws));
    completed.replace("00C2K23", "00C200C3K23");
    EXPECT_EQ(Transfer(ws, completed, QString(), true).Code, "");
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 3u);
    EXPECT_EQ(days[0].Day, Day(13));
    EXPECT_FLOAT_EQ(days[0].Block.Records[0].Value, 1.00f);
    EXPECT_EQ(days[2].Day, Day(15));
    EXPECT_FLOAT_EQ(days[2].Block.Records[0].Value, 10.0f);
}

TEST_F(RawMerge, EndWithoutFinalMarkerKeepsTheLastDay)
{
    const QByteArray text =
        Head + QuarterHourDay("13.12.26", 96, 100) + Separator + QuarterHourDay("14.12.26", 96, 100);
    const TRawTransferResult r = Transfer(ws, text, QString(), true);
    EXPECT_EQ(r.Code, "P4");
    EXPECT_EQ(ReadStore(ws, "0001").size(), 1u);
    const QByteArray kept = FileBytes(RawFilePath(ws));
    EXPECT_TRUE(kept.contains("K30 14.12.26"));
    EXPECT_TRUE(kept.endsWith(End));
    // Completed, the kept file transfers its last day.
    EXPECT_EQ(Transfer(ws, kept, QString(), true).Code, "");
    EXPECT_EQ(ReadStore(ws, "0001").size(), 2u);
}

TEST_F(RawMerge, StoredDayOfAnotherCountIsNotReplaced)
{
    std::vector<TValueRow> rows;
    for (int i = 1; i <= 100; ++i)
        rows.push_back({Day(13) + i * 800 / 86400.0, 7.0, 0});
    StoreRows(ws, rows, false);
    const QByteArray before = FileBytes(DataFilePath(ws.StationFolder(Station), "0001"));
    const TRawTransferResult r = Transfer(ws, Head + QuarterHourDay("13.12.26", 96, 100) + End);
    EXPECT_EQ(r.Code, "P3");
    EXPECT_EQ(r.KeptFrom, Day(13));
    EXPECT_EQ(FileBytes(DataFilePath(ws.StationFolder(Station), "0001")), before);
}

TEST_F(RawMerge, NoQuestionAboutEditedValuesForADayThatCannotReplaceThem)
{
    std::vector<TValueRow> rows;
    for (int i = 1; i <= 100; ++i)
        rows.push_back({Day(13) + i * 800 / 86400.0, 7.0, i == 5 ? vfEditMark : 0});
    StoreRows(ws, rows, true);
    ASSERT_EQ(ReadStore(ws, "0001")[0].Block.Header.Flags & bfEdited, bfEdited);
    TRawTransferRequest request;
    request.Workspace = 1;
    request.Interactive = true;
    request.Text = Head + QuarterHourDay("13.12.26", 96, 100) + End;
    int asked = 0;
    request.Confirm = [&](const TQuestion&) {
        ++asked;
        return true;
    };
    EXPECT_EQ(TransferRawFile(request).Code, "P3");
    EXPECT_EQ(asked, 0);
}

TEST_F(RawMerge, EditedValuesSurviveUnlessTheUserAllowsOverwriting)
{
    const QByteArray text = Head + QuarterHourDay("13.12.26", 96, 100) + End;
    ASSERT_EQ(Transfer(ws, text).Code, "");
    // An editor changes the fifth value.
    std::vector<TValueRow> rows;
    const auto stored = ReadStore(ws, "0001");
    for (const TValueRecord& r : stored[0].Block.Records)
        rows.push_back({Day(13) + r.Time / 864000.0, r.Value, r.Flags});
    rows[4].Value = 42.0;
    rows[4].Flags = vfEditMark;
    StoreRows(ws, rows, true);
    ASSERT_EQ(ReadStore(ws, "0001")[0].Block.Records[4].Flags, vfChanged);

    // Without interaction the edited record stays.
    EXPECT_EQ(Transfer(ws, text).Code, "");
    auto day = ReadStore(ws, "0001")[0].Block;
    EXPECT_EQ(day.Records[4].Value, 42.0f);
    EXPECT_EQ(day.Records[4].Flags, vfChanged);
    EXPECT_EQ(day.Header.Flags & bfEdited, bfEdited);

    // Asked once, Yes replaces it with the logger's value.
    TRawTransferRequest request;
    request.Workspace = 1;
    request.Interactive = true;
    request.Text =
        Head + QuarterHourDay("13.12.26", 96, 100) + Separator + QuarterHourDay("14.12.26", 96, 100) + End;
    int asked = 0;
    bool noByDefault = false;
    request.Confirm = [&](const TQuestion& q) {
        ++asked;
        noByDefault = q.NoByDefault;
        return true;
    };
    EXPECT_EQ(TransferRawFile(request).Code, "");
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(noByDefault); // Yes overwrites edited values: No is the default answer
    day = ReadStore(ws, "0001")[0].Block;
    EXPECT_FLOAT_EQ(day.Records[4].Value, 1.04f);
    EXPECT_EQ(day.Records[4].Flags, 0);
    EXPECT_EQ(day.Header.Flags & bfEdited, 0);
}

TEST_F(RawMerge, PlausibilityFlagsAndOneAlarmEntry)
{
    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(Station), "0001", 1, p));
    p.PlausiMax = 1.9f;
    p.PlausiGradient = 0.5f;
    WriteSensorParams(ws.StationFolder(Station), "0001", p, 1);
    RecordingAlarms alarms;
    TService<IAlarmListService>::Register(&alarms);
    QByteArray day = QuarterHourDay("13.12.26", 96, 100);
    day.replace(day.indexOf("\r\n") + 2 + 40 * 4, 4, "0100"); // the 41st value jumps from 1.40 to 2.56
    const TRawTransferResult r = Transfer(ws, Head + day + End);
    TService<IAlarmListService>::Register(nullptr);
    EXPECT_EQ(r.Code, "");
    const auto rec = ReadStore(ws, "0001")[0].Block.Records;
    EXPECT_EQ(rec[40].Flags, 0x200B); // above the upper limit
    EXPECT_EQ(rec[41].Flags, 0x000B); // the step back down exceeds the largest step
    EXPECT_EQ(rec[95].Flags, 0x200B); // 1.95
    EXPECT_EQ(rec[94].Flags, 0x200B); // 1.94, one message only
    ASSERT_EQ(alarms.entries.size(), 1);
    EXPECT_TRUE(alarms.entries[0].startsWith("300:"));
    EXPECT_TRUE(alarms.entries[0].contains("2.56"));
    EXPECT_TRUE(alarms.entries[0].contains("1.9"));
}

TEST_F(RawMerge, StepEqualToTheLargestStepIsPlausible)
{
    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(Station), "0001", 1, p));
    p.PlausiMax = 600;
    p.PlausiMin = -1;
    p.PlausiGradient = 0.3f;
    WriteSensorParams(ws.StationFolder(Station), "0001", p, 1);
    // 4.90, 5.20 (a step of exactly 0.30), 5.51, 100.00, 100.30 (again 0.30), then 100.30 on.
    QByteArray values = "01EA020802272710272E";
    values += QByteArray("272E").repeated(91);
    const TRawTransferResult r = Transfer(ws, Head + "K30 13.12.26\r\n" + values + "\r\n" + End);
    EXPECT_EQ(r.Code, "");
    const auto rec = ReadStore(ws, "0001")[0].Block.Records;
    const std::uint16_t expected[] = {0, 0, 0x000B, 0x000B, 0, 0};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(rec[i].Flags, expected[i]) << i;
}

TEST_F(RawMerge, RemoteCopyFollowsTheLocalStore)
{
    RecordingOracle oracle(ws);
    RecordingAlarms alarms;
    TService<IRawOracleExportService>::Register(&oracle);
    TService<IAlarmListService>::Register(&alarms);
    const TRawTransferResult r = Transfer(ws, Head + QuarterHourDay("13.12.26", 96, 100) + End);
    TService<IRawOracleExportService>::Register(nullptr);
    TService<IAlarmListService>::Register(nullptr);
    EXPECT_EQ(r.Code, "");
    EXPECT_EQ(oracle.calls, 96); // a refused value is listed and the rest of the day still goes
    EXPECT_TRUE(oracle.keptBeforeStored);
    EXPECT_TRUE(oracle.storedFirst);
    ASSERT_EQ(alarms.entries.size(), 1);
    EXPECT_EQ(alarms.entries[0], "0:remote refused");
}

TEST_F(RawMerge, ItemsOutsideTheSensorBlockAndEmptyDays)
{
    // An end marker and a day item before the sensor block change nothing; a day without values
    // is kept silently.
    const QByteArray head = "K01100000012K012      00\r\nK23      0 1\r\nK30 01.12.26\r\n" + Head.mid(26);
    const QByteArray text = head + "K30 12.12.26\r\n" + Separator + QuarterHourDay("13.12.26", 96, 100) + End;
    const TRawTransferResult r = Transfer(ws, text, QString(), true);
    EXPECT_EQ(r.Code, "");
    EXPECT_EQ(r.WarningTime, -9999999);
    EXPECT_EQ(r.KeptFrom, Day(12));
    EXPECT_EQ(r.KeptTo, Day(12));
    const auto days = ReadStore(ws, "0001");
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].Day, Day(13));
}
