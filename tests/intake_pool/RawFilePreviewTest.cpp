/*
 * Checks three ways of looking at a raw file before it is converted: status bits as short marks,
 * the whole file as a text listing, and its values as a temporary series backed by a table on
 * disk. The listing reads a path directly, while the series needs a pool folder and an entry
 * naming a file in it.
 */
#include "intake/pool/RawFilePreview.h"

#include "core/base/LangTexts.h"
#include "core/series/TmpSensorData.h"
#include "intake/raw/RawFileIndex.h"
#include "tests/intake_raw/RawTransferTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace rawtest;

TEST(RawStatusMarks, DependOnTheStationType)
{
    // For station type "022" bit 0 gives "/" and bit 1 gives "!", so 3 shows both. The other types
    // tested show eight binary digits: 3 becomes 00000011 and 0x80 becomes 10000000.
    EXPECT_EQ(RawStatusMarks("022", 3), "/!");
    EXPECT_EQ(RawStatusMarks("022", 2), "!");
    EXPECT_EQ(RawStatusMarks("022", 0), "");
    EXPECT_EQ(RawStatusMarks("001", 3), " (00000011)");
    EXPECT_EQ(RawStatusMarks("", 0x80), " (10000000)");
}

TEST(RawFileListing, ListsEveryItemAsTheGoldenFileShows)
{
    const TGermanFormats formats;
    std::vector<std::pair<double, int>> told;
    const double first = EncodeDate(2026, 12, 13);
    const QString listing = RawFileListing(TestDataPath("intake/raw/periodic15.raw"), first, first,
                                           [&](double day, int percent) { told.emplace_back(day, percent); });
    const QString golden = QString::fromUtf8(FileBytes(TestDataPath("intake/raw/periodic15.listing.txt")));
    EXPECT_EQ(listing, golden) << listing.toStdString();
    // First and last day equal: a span of one day.
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].second, 0);
    EXPECT_EQ(told[1].second, 100);
    EXPECT_EQ(RawFileListing(TestDataPath("intake/raw/none.raw"), 0, 0, nullptr), "");
}

TEST(RawFileSeries, HoldsTheValuesAndRefusesAMissingFile)
{
    TWorkspaceFixture ws;
    const QString pool = DefaultRawFolder(ws.WorkspaceFolder());
    const QString file = StoreRawDataFile(pool, {Station, "0001", EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 14),
                                                 RawFixture("periodic15.raw"), QString(), TRawFileMark::None});
    TRawPoolEntry entry{EncodeDate(2026, 12, 13), EncodeDate(2026, 12, 14), Station, "0001", "", "", file};
    QString error;
    std::unique_ptr<TTmpSensorData> series =
        RawFileSeries(pool, entry, TWorkspaceFixture::Workspace, nullptr, error);
    ASSERT_TRUE(series) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    // The path is taken now because the series is gone after the reset below.
    const QString table = series->FilePath();
    EXPECT_TRUE(QFile::exists(table));
    EXPECT_GT(series->GetLastTime(), EncodeDate(2026, 12, 14));
    series.reset();
    EXPECT_FALSE(QFile::exists(table)); // freeing the series deletes its table

    // Only the file name changes, so the refusal can come from nothing else in the entry.
    entry.File = "ED999";
    EXPECT_FALSE(RawFileSeries(pool, entry, TWorkspaceFixture::Workspace, nullptr, error));
    EXPECT_EQ(error, RawFileMissingText("ED999"));
}
