/*
 * Fills a sensor store in a temporary folder in one of two ways. Ordinary rows go to the day
 * writer with all days enabled. A day with chosen momentary extremes is built by hand: header,
 * data block, then the index row that points at the block. The constructor creates the store that
 * both ways and Open rely on.
 */
#include "tests/support/TestSensorStore.h"

#include "core/db/DatabaseSessions.h"
#include "core/db/WorkspaceTables.h"
#include "platform/table/Table.h"

#include <gtest/gtest.h>

namespace seriestest {

namespace {

std::unique_ptr<TTable> OpenIndex(const QString& folder, const QString& sensor = TTestStore::Sensor)
{
    auto table = std::make_unique<TTable>();
    table->DatabaseName = folder;
    table->TableName = DayIndexTableName(sensor);
    table->Open();
    return table;
}

std::int32_t TenthsAfter(double day, double t)
{
    // Rounds rather than cuts, because a time such as day + 1/24 is not exact in binary. Noon
    // gives half of TenthsPerDay.
    return std::int32_t(std::llround((t - day) * TenthsPerDay));
}

} // namespace

// The folder is taken from dir, so dir has to be declared before it in the class.
TTestStore::TTestStore() : folder(dir.path() + "/")
{
    EXPECT_TRUE(CreateSensorDataStore(folder, Sensor, 0));
}

void WriteStoreRows(const QString& folder, const QString& sensor, const std::vector<TValueRow>& rows,
                    std::int32_t interval)
{
    TDayWriterSettings settings;
    settings.StorageInterval = interval;
    settings.AllDays = true;
    WriteRowsToSensor(folder, sensor, rows, settings);
}

void TTestStore::Write(const std::vector<TValueRow>& rows, std::int32_t interval)
{
    WriteStoreRows(folder, Sensor, rows, interval);
}

void TTestStore::WriteDayWithMomentary(double day, const std::vector<TValueRow>& rows, float momMin,
                                       double momMinTime, float momMax, double momMaxTime)
{
    std::vector<TValueRecord> records;
    for (const TValueRow& row : rows)
        records.push_back({std::uint16_t(row.Flags), float(row.Value), TenthsAfter(day, row.Time)});
    const TMomentaryExtremes previous{momMin, TenthsAfter(day, momMinTime), momMax, TenthsAfter(day, momMaxTime),
                                      true};
    const TDayBlockHeader header =
        ComputeDayBlockHeader(day, 36000, records.data(), int(records.size()), false, &previous);
    // Stops before anything is written if the header did not accept the extremes. It leaves only
    // this function, not the calling test.
    ASSERT_EQ(header.Flags & bfMomentaryInvalid, 0);
    TSensorDataFile file(DataFilePath(folder, Sensor), TSensorDataFile::TMode::ReadWrite);
    TDataFileWriteLock lock(file);
    // The offset is known only once the block is appended, and the index row needs it, so the data
    // file is written and flushed first.
    const std::int64_t offset = AppendDayBlock(file, header, records.data(), int(records.size()));
    file.Flush();
    auto index = OpenIndex(folder);
    index->Append();
    index->FieldByName("SSV_DATE").SetAsDateTime(day);
    index->FieldByName("SSV_PTR").SetAsInteger(int(offset));
    index->FieldByName("SSV_UPTR").SetAsInteger(-1);
    index->FieldByName("SSV_PTR2").SetAsInteger(-1);
    index->FieldByName("SSV_INFPTR").SetAsInteger(-1);
    index->FieldByName("SSV_FLAGS").SetAsInteger(0);
    index->Post();
}

std::unique_ptr<TBinSensorData> TTestStore::Open() const
{
    return std::make_unique<TBinSensorData>(folder, Sensor, TDisplayChainParams{});
}

} // namespace seriestest
