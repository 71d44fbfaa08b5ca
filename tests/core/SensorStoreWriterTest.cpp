// The day writer and the store it leaves: byte-exact against the golden data file, index rows,
// originals, gap days, computed saves, the data period, two writers at once, store creation.

#include "tests/core/SensorStoreTestUtil.h"
#include "tests/support/TestSupport.h"

#include "core/base/StationNumbers.h"

#include <QDir>
#include <cstring>
#include <thread>

using namespace storetest;

namespace {

float F32(const QByteArray& b, int offset)
{
    float v;
    std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

std::int32_t I32(const QByteArray& b, int offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + offset;
    return std::int32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24));
}

int U8(const QByteArray& b, int offset)
{
    return static_cast<unsigned char>(b[offset]);
}

} // namespace

TEST(SensorStoreWriter, GoldenStoreIsByteExact)
{
    QTemporaryDir dir;
    WriteGoldenStore(dir.path());
    const QByteArray written = FileBytes(DataFilePath(dir.path(), "0001"));
    ASSERT_EQ(written.size(), GoldenStoreSize);
    if (qEnvironmentVariableIsSet("VANTOR_WRITE_STORE_FIXTURE")) {
        QFile out(TestDataPath("store/SSD0001"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(written);
    }
    const QByteArray golden = FileBytes(TestDataPath("store/SSD0001"));
    EXPECT_EQ(written, golden);

    // An independent decode of the first header and the midnight record.
    EXPECT_EQ(U8(golden, 0), 0x31);
    EXPECT_EQ(I32(golden, 1), 74 + 24 * 9);
    EXPECT_EQ(U8(golden, 5) | (U8(golden, 6) << 8), 0x0010); // periodic, momentary extremes unknown
    double base;
    std::memcpy(&base, golden.constData() + 7, 8);
    EXPECT_EQ(base, 44986.0); // 1 March 2023
    EXPECT_EQ(I32(golden, 15), 36000);
    EXPECT_EQ(U8(golden, 19), 0);
    EXPECT_EQ(I32(golden, 20), 24);
    EXPECT_EQ(I32(golden, 24), 24);
    EXPECT_EQ(F32(golden, 28), 18.75f); // 450 / 24
    EXPECT_EQ(F32(golden, 32), 18.75f);
    // 450 = 1.7578125 * 2^8: exponent 137, fraction 0.7578125 * 2^39 = 0x61 << 32.
    EXPECT_EQ(golden.mid(36, 6), QByteArray::fromHex("890000000061"));
    EXPECT_EQ(F32(golden, 42), 1.5f);
    EXPECT_EQ(I32(golden, 46), 36000);
    EXPECT_EQ(F32(golden, 50), 36.0f);
    EXPECT_EQ(I32(golden, 54), 864000);
    EXPECT_EQ(golden.mid(58, 16), QByteArray(16, '\0'));
    const int midnight = 74 + 23 * 9;
    EXPECT_EQ(golden.mid(midnight, 9), QByteArray::fromHex("0000") + QByteArray::fromHex("00001042") +
                                           QByteArray::fromHex("002f0d")); // flags 0, 36.0f, 864000

    // The day edited twice: the original stays, the current block is the newest.
    const std::vector<TIndexRow> rows = ReadIndexRows(dir.path(), "0001");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].Day, March(1));
    EXPECT_EQ(rows[0].Pointer, BlockMarch1);
    EXPECT_EQ(rows[1].Pointer, BlockMarch2);
    EXPECT_EQ(rows[2].Day, March(3));
    EXPECT_EQ(rows[2].Pointer, BlockMarch3Edit2);
    EXPECT_EQ(rows[2].Original, BlockMarch3Original);
    EXPECT_EQ(rows[2].Flags, ifEditedSave);
    EXPECT_EQ(rows[3].Day, March(5));
    EXPECT_EQ(rows[3].Original, -1);
    EXPECT_EQ(rows[3].Flags, 0);

    // The edits are stored with 0x4000 in place of 0x8000 and flag the block as edited.
    const TDayBlockHeader edited =
        DecodeDayBlockHeader(reinterpret_cast<const unsigned char*>(golden.constData()) + BlockMarch3Edit2);
    EXPECT_EQ(edited.Flags, bfAperiodic | bfEdited | bfMomentaryInvalid);
    const TValueRecord second =
        DecodeValueRecord(reinterpret_cast<const unsigned char*>(golden.constData()) + BlockMarch3Edit2 + 74 + 9);
    EXPECT_EQ(second.Flags, 0x4000);
    EXPECT_EQ(second.Value, 6.5f);
}

TEST(SensorStoreWriter, UnchangedDaysAreNotWrittenAndComputedSavesSpareHandEditedDays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    // Without edit marks and without the all-days switch a new day is not written.
    EXPECT_EQ(WriteRows(dir.path(), "1", {{March(1, 12), 1, 0}}, EditSave(0)).DaysWritten, 0);

    TDayWriterSettings computed;
    computed.Computed = true;
    computed.VirtualSensor = true;
    computed.StorageInterval = 6000;
    EXPECT_EQ(WriteRows(dir.path(), "1", {{March(1, 12), 1, 0}, {March(2, 12), 2, 0}}, computed).DaysWritten, 2);
    // The user edits 2 March; a later recomputation leaves it alone but rewrites 1 March.
    TDayWriterSettings edit = EditSave(6000);
    edit.VirtualSensor = true;
    EXPECT_EQ(WriteRows(dir.path(), "1", {{March(2, 12), 5, 0x8000}}, edit).DaysWritten, 1);
    EXPECT_EQ(WriteRows(dir.path(), "1", {{March(1, 12), 3, 0}, {March(2, 12), 4, 0}}, computed).DaysWritten, 1);

    const std::vector<TIndexRow> rows = ReadIndexRows(dir.path(), "1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Original, -1); // a virtual sensor keeps no originals
    EXPECT_EQ(rows[1].Original, -1);
    const QByteArray bytes = FileBytes(DataFilePath(dir.path(), "1"));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    EXPECT_EQ(DecodeValueRecord(data + rows[0].Pointer + 74).Value, 3.0f);
    EXPECT_EQ(DecodeDayBlockHeader(data + rows[0].Pointer).Flags & bfComputed, bfComputed);
    EXPECT_EQ(DecodeValueRecord(data + rows[1].Pointer + 74).Value, 5.0f);
    EXPECT_EQ(DecodeValueRecord(data + rows[1].Pointer + 74).Flags, 0x4000);
}

TEST(SensorStoreWriter, StoredDaysMissingFromTheTableAreOfferedForDeletionOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    WriteRows(dir.path(), "1",
              {{March(1, 12), 1, 0}, {March(2, 12), 2, 0}, {March(3, 12), 3, 0}, {March(4, 12), 4, 0},
               {March(5, 12), 5, 0}},
              AllDays(0));
    const QByteArray before = FileBytes(DataFilePath(dir.path(), "1"));

    std::vector<double> asked;
    TDayWriterSettings edit = EditSave(0);
    edit.ConfirmDeleteDay = [&](double day) {
        asked.push_back(day);
        return true;
    };
    WriteRows(dir.path(), "1", {{March(1, 12), 1, 0}, {March(2, 12), 2, 0}, {March(4, 12), 4, 0}, {March(5, 12), 5, 0}},
              edit);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], March(3));
    EXPECT_TRUE(DeleteDayQuestion(March(3)).contains("2023")) << DeleteDayQuestion(March(3)).toStdString();
    const std::vector<TIndexRow> rows = ReadIndexRows(dir.path(), "1");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[2].Day, March(4));
    // Deleting a day removes only its index row; no day was changed, nothing was written.
    EXPECT_EQ(FileBytes(DataFilePath(dir.path(), "1")), before);

    // A cancel before the first day writes nothing.
    TDayWriterSettings cancelled = AllDays(0);
    cancelled.CancelRequested = [] { return true; };
    const TDayWriterResult result = WriteRows(dir.path(), "1", {{March(9, 12), 9, 0}}, cancelled);
    EXPECT_TRUE(result.Cancelled);
    EXPECT_EQ(result.DaysWritten, 0);
    EXPECT_EQ(ReadIndexRows(dir.path(), "1").size(), 4u);

    // Rows out of time order are refused before the day they would split is written.
    const QByteArray stored = FileBytes(DataFilePath(dir.path(), "1"));
    EXPECT_THROW(WriteRows(dir.path(), "1", {{March(2, 12), 2, 0}, {March(1, 12), 1, 0}}, AllDays(0)),
                 ESensorStoreError);
    EXPECT_THROW(WriteRows(dir.path(), "1", {{March(2, 12), 2, 0}, {March(2, 11), 1, 0}}, AllDays(0)),
                 ESensorStoreError);
    // 2 March went into the space the deleted 3 March left; nothing was written after it.
    EXPECT_EQ(FileBytes(DataFilePath(dir.path(), "1")).size(), stored.size());
}

TEST(SensorStoreWriter, ValueTableAndSensorRowThroughTheTableEngine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "A1", 0));
    TTable values;
    values.DatabaseName = dir.path();
    values.TableName = "TDBVALUES";
    values.FieldDefs = {{"DATETIME", TFieldType::DateTime, 0, true},
                        {"VALUE00A1", TFieldType::Float, 0, false},
                        {"FLAGS00A1", TFieldType::Word, 0, false}};
    values.IndexDefs = {{QString(), {"DATETIME"}, ixPrimary | ixUnique}};
    values.CreateTable();
    values.Open();
    for (const TValueRow& row : std::vector<TValueRow>{{March(3, 12), 7, 0x8000}, {March(1, 12), 5, 0x8000}}) {
        values.Append();
        values.FieldByName("DATETIME").SetAsDateTime(row.Time);
        values.FieldByName("VALUE00A1").SetAsFloat(row.Value);
        values.FieldByName("FLAGS00A1").SetAsInteger(row.Flags);
        values.Post();
    }

    TTable sensors;
    sensors.DatabaseName = dir.path();
    sensors.TableName = "SS_DATEI";
    sensors.FieldDefs = {{"NR", TFieldType::String, 4, true},
                         {"TYP_VIRTUELL", TFieldType::Smallint, 0, false},
                         {"DATEN_VON", TFieldType::DateTime, 0, false},
                         {"DATEN_BIS", TFieldType::DateTime, 0, false},
                         {"DATEN_NEU", TFieldType::DateTime, 0, false}};
    sensors.IndexDefs = {{QString(), {"NR"}, ixPrimary | ixUnique}};
    sensors.CreateTable();
    sensors.Open();
    sensors.Append();
    sensors.FieldByName("NR").SetAsString("00A1");
    sensors.FieldByName("DATEN_VON").SetAsDateTime(March(2));
    sensors.FieldByName("DATEN_BIS").SetAsDateTime(March(2));
    sensors.Post();

    auto index = OpenDayIndex(dir.path(), "A1");
    TSensorDataFile file(DataFilePath(dir.path(), "a1"), TSensorDataFile::TMode::ReadWrite);
    const TDayWriterResult result =
        StoreTempTableDays(dir.path(), "a1", sensors, *index, file, values, EditSave(0), true);
    EXPECT_EQ(result.DaysWritten, 2);
    EXPECT_EQ(result.FirstDayWritten, March(1));
    EXPECT_EQ(sensors.FieldByName("DATEN_VON").AsDateTime(), March(1));
    EXPECT_EQ(sensors.FieldByName("DATEN_BIS").AsDateTime(), March(3));
    EXPECT_EQ(sensors.FieldByName("DATEN_NEU").AsDateTime(), March(1));
    EXPECT_EQ(ReadIndexRows(dir.path(), "A1").size(), 2u);
    EXPECT_THROW(StoreTempTableDays(dir.path(), "../x", sensors, *index, file, values, EditSave(0), true),
                 EInvalidNumber);
}

TEST(SensorStoreWriter, RowByRowWriterWritesEachDayAndRollsBackWithoutFinish)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    WriteRows(dir.path(), "1", {{March(1, 12), 1, 0}}, AllDays(6000));
    const auto blockValue = [&](const TIndexRow& row) {
        TSensorDataFile file(DataFilePath(dir.path(), "1"), TSensorDataFile::TMode::Read);
        unsigned char record[ValueRecordSize];
        file.ReadAt(row.Pointer + DayBlockHeaderSize, record, ValueRecordSize);
        return DecodeValueRecord(record).Value;
    };
    const TDayWriterSettings settings = AllDays(6000);
    {
        // Ended without Finish (an error in the caller): the store keeps its state and its lock
        // is free again.
        auto index = OpenDayIndex(dir.path(), "1");
        TSensorDataFile file(DataFilePath(dir.path(), "1"), TSensorDataFile::TMode::ReadWrite);
        TDayWriter writer(*index, file, nullptr, settings);
        writer.Add({March(1, 12), 2, 0});
        writer.Add({March(2, 12), 3, 0}); // 1 March is written now, uncommitted
    }
    std::vector<TIndexRow> rows = ReadIndexRows(dir.path(), "1");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(blockValue(rows[0]), 1.0f);

    auto index = OpenDayIndex(dir.path(), "1");
    TSensorDataFile file(DataFilePath(dir.path(), "1"), TSensorDataFile::TMode::ReadWrite);
    TDayWriter writer(*index, file, nullptr, settings);
    // 24:00 belongs to the day before: three rows, two days.
    for (const TValueRow& row : std::vector<TValueRow>{{March(1, 12), 4, 0}, {March(2), 5, 0}, {March(2, 12), 6, 0}})
        writer.Add(row);
    const TDayWriterResult result = writer.Finish();
    EXPECT_EQ(result.DaysWritten, 2);
    EXPECT_EQ(result.LastDayWritten, March(2));
    rows = ReadIndexRows(dir.path(), "1");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(blockValue(rows[0]), 4.0f);
    EXPECT_EQ(blockValue(rows[1]), 6.0f);
}

TEST(SensorStoreWriter, TwoWritersNeverInterleaveBlocks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(CreateSensorDataStore(dir.path(), "1", 0));
    auto writer = [&](int firstDay, float value) {
        std::vector<TValueRow> rows;
        for (int day = firstDay; day < firstDay + 60; day += 2)
            for (int minute = 10; minute < 1440; minute += 10)
                rows.push_back({EncodeDate(2023, 1, 1) + day + minute / 1440.0, value, 0});
        for (int round = 0; round < 3; ++round)
            WriteRows(dir.path(), "1", rows, AllDays(6000));
    };
    std::thread a(writer, 0, 1.0f);
    std::thread b(writer, 1, 2.0f);
    a.join();
    b.join();

    const std::vector<TIndexRow> rows = ReadIndexRows(dir.path(), "1");
    ASSERT_EQ(rows.size(), 60u);
    TSensorDataFile file(DataFilePath(dir.path(), "1"), TSensorDataFile::TMode::Read);
    // Each day keeps its first block as the original and its newest as the current one; the
    // third round's blocks need new space only while the second round's are still current, and
    // the writer that comes second reuses the space the first one released.
    EXPECT_EQ(file.Size(), 150 * (74 + 143 * 9));
    for (const TIndexRow& row : rows) {
        const TBlockHeaderInfo info = ReadDayBlockHeader(file, row.Pointer, TodayDate());
        ASSERT_FALSE(info.Rejected);
        EXPECT_EQ(info.Header.BaseDate, row.Day);
        EXPECT_EQ(info.Header.Count, 143);
        EXPECT_EQ(info.Header.Mean, (int(row.Day - EncodeDate(2023, 1, 1)) % 2) ? 2.0f : 1.0f);
    }
}

TEST(SensorStoreWriter, CreatingAStoreKeepsOneThatHoldsData)
{
    QTemporaryDir dir;
    EXPECT_TRUE(CreateSensorDataStore(dir.path(), "7", 0));
    EXPECT_EQ(QFileInfo(dir.filePath("SSD0007")).size(), 0);
    EXPECT_TRUE(ReadIndexRows(dir.path(), "7").empty());
    EXPECT_TRUE(CreateSensorDataStore(dir.path(), "7", 0)); // an empty store may be made anew

    WriteRows(dir.path(), "7", {{March(1, 12), 1, 0}}, AllDays(0));
    const QByteArray data = FileBytes(dir.filePath("SSD0007"));
    EXPECT_FALSE(CreateSensorDataStore(dir.path(), "7", 0));
    EXPECT_EQ(FileBytes(dir.filePath("SSD0007")), data);
    EXPECT_EQ(ReadIndexRows(dir.path(), "7").size(), 1u);

    // A data file with blocks but a lost index: the bytes are kept, an empty index is made.
    QDir(dir.path()).remove("SSV0007.DB");
    EXPECT_FALSE(CreateSensorDataStore(dir.path(), "7", 0));
    EXPECT_EQ(FileBytes(dir.filePath("SSD0007")), data);
    EXPECT_TRUE(ReadIndexRows(dir.path(), "7").empty());

    // An index with rows but a lost data file: no empty data file is made under the old rows,
    // where new blocks would land at the offsets those rows name.
    WriteRows(dir.path(), "7", {{March(2, 12), 2, 0}}, AllDays(0));
    ASSERT_TRUE(QDir(dir.path()).remove("SSD0007"));
    EXPECT_FALSE(CreateSensorDataStore(dir.path(), "7", 0));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("SSD0007")));
    EXPECT_EQ(ReadIndexRows(dir.path(), "7").size(), 1u);
    EXPECT_THROW(TSensorDataFile(DataFilePath(dir.path(), "7"), TSensorDataFile::TMode::ReadWrite),
                 ESensorStoreError);

    EXPECT_THROW(CreateSensorDataStore(dir.path(), "../../x", 0), EInvalidNumber);
}
