// The day writer on a thread of its own: what it stores, its failures, and an end without Finish.

#include "core/series/StoreWriterThread.h"

#include "core/stations/StationParams.h"
#include "tests/core/SensorStoreTestUtil.h"

#include <QDir>
#include <stdexcept>

using namespace storetest;

namespace {

class StoreWriterThreadTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString Station(const QString& name) { return MakeSensorStation(dir.filePath(name)); }

    static TDayWriterSettings Computed()
    {
        TDayWriterSettings settings;
        settings.StorageInterval = 600;
        settings.Computed = true;
        return settings;
    }
};

// Forty days of one-minute values: several hand-overs, days split between them.
std::vector<TValueRow> MinuteRows()
{
    std::vector<TValueRow> rows;
    for (int minute = 1; minute <= 40 * 1440; ++minute)
        rows.push_back({March(1) + minute / 1440.0, (minute % 777) * 0.5, minute % 101 == 0 ? vfNoValue : 0});
    return rows;
}

TEST_F(StoreWriterThreadTest, StoresWhatTheWriterOnTheCallersThreadStores)
{
    const std::vector<TValueRow> rows = MinuteRows();
    const QString threaded = Station("threaded");
    const QString direct = Station("direct");
    TDayWriterResult result;
    {
        TStoreWriterThread writer(threaded, "0001", Computed());
        for (const TValueRow& row : rows)
            writer.Add(row);
        result = writer.Finish();
    }
    TSensorStoreWriter writer(direct, "0001", Computed());
    for (const TValueRow& row : rows)
        writer.Add(row);
    const TDayWriterResult expected = writer.Finish();
    EXPECT_EQ(result.DaysWritten, 40);
    EXPECT_EQ(result.FirstDayWritten, expected.FirstDayWritten);
    EXPECT_EQ(result.LastDayWritten, expected.LastDayWritten);
    EXPECT_EQ(FileBytes(DataFilePath(threaded, "0001")), FileBytes(DataFilePath(direct, "0001")));
    EXPECT_EQ(ReadIndexRows(threaded, "0001").size(), 40u);
}

TEST_F(StoreWriterThreadTest, AFailureOfTheWriterReachesTheCaller)
{
    const QString station = Station("failing");
    std::vector<TValueRow> rows = MinuteRows();
    rows[2000].Time = March(1, 6); // out of time order in the second day
    TStoreWriterThread writer(station, "0001", Computed());
    EXPECT_THROW(
        {
            for (const TValueRow& row : rows)
                writer.Add(row);
            writer.Finish();
        },
        ESensorStoreError);
}

TEST_F(StoreWriterThreadTest, EndedWithoutFinishFreesTheStoreForTheNextWriter)
{
    const QString station = Station("abandoned");
    const std::vector<TValueRow> rows = MinuteRows();
    {
        TStoreWriterThread writer(station, "0001", Computed());
        for (size_t i = 0; i < rows.size() / 2; ++i)
            writer.Add(rows[i]);
    }
    // The stopped thread let go of the store's writer lock: the next writer stores the whole series.
    TStoreWriterThread writer(station, "0001", Computed());
    for (const TValueRow& row : rows)
        writer.Add(row);
    EXPECT_EQ(writer.Finish().DaysWritten, 40);
    EXPECT_EQ(ReadIndexRows(station, "0001").size(), 40u);
}

} // namespace
