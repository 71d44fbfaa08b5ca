/*
 * Checks how info entries are edited: reading typed values and times, saving drafts and moving
 * entries, and encoding their pictures. The fixture creates an empty table and a TInfoData whose
 * cursor shows stored values as 2 * x + 1. Tests save drafts with SaveInfoEntry and then load the
 * table again to see what was really stored. The value, time and picture tests need no table and
 * call the functions directly.
 */
#include "core/db/WorkspaceTables.h"
#include "core/picture/GifWriter.h"
#include "shell/info/InfoEditing.h"
#include "shell/info/InfoRtf.h"
#include "tests/support/TestSensorStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using seriestest::At;

class InfoEditingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    const double day = At(2026, 4, 1);
    seriestest::TTestStore store;
    // The info data works with a plain pointer to this cursor, so the cursor is declared before it
    // and destroyed after it.
    std::unique_ptr<TBinSensorData> cursor;
    std::unique_ptr<TInfoData> data;

    void SetUp() override
    {
        ASSERT_TRUE(CreateInfoDataTable(dir.path(), "INFO0001"));
        TDisplayChainParams chain;
        chain.Transform = true;
        chain.Factor = 2;
        chain.Offset = 1;
        cursor = std::make_unique<TBinSensorData>(store.Folder(), seriestest::TTestStore::Sensor, chain);
        data = std::make_unique<TInfoData>(dir.path(), "0001", cursor.get());
    }

    // Puts the same number into both value fields, so a test can see whether a save keeps or drops
    // the second one.
    TInfoDraft Draft(double time, const QString& note, float value = MissingInfoValue) const
    {
        TInfoDraft draft;
        draft.Time = time;
        draft.Note = note;
        draft.Value = value;
        draft.Value2 = value;
        return draft;
    }

    QStringList Notes()
    {
        // Clears and loads again, so the result comes from the table and not from entries still in
        // memory. This also refreshes the entries that tests read right after the call.
        data->Clear();
        data->LoadRange(day - 1, day + 1);
        QStringList notes;
        // Each note is prefixed with its hours after the day's start, so an entry at day + 1/24
        // reads "1:first" and a move shows in the text.
        for (const TV3Info& info : data->Entries())
            notes << QString::number((info.Time - day) * 24, 'f', 0) + ":" + info.Note;
        return notes;
    }
};

}  // namespace

TEST(InfoValueTest, ReadsEitherSeparatorAndMarksTheRestMissing)
{
    const std::vector<std::pair<const char*, float>> cases = {
        {"", MissingInfoValue}, {"   ", MissingInfoValue}, {" 1.5 ", 1.5f}, {"1,5", 1.5f},
        {"-2", -2.0f},          {"abc", MissingInfoValue}, {"1.5x", MissingInfoValue}};
    for (const auto& [text, expected] : cases) {
        EXPECT_FLOAT_EQ(ParseInfoValue(text), expected) << text;
        // Blank text is a valid way to enter no value, while "abc" and "1.5x" give the same
        // missing mark but are not valid input.
        EXPECT_EQ(IsInfoValueText(text), expected != MissingInfoValue || QString(text).trimmed().isEmpty()) << text;
    }
}

TEST(InfoValueTest, EntryTimeKeepsWholeSeconds)
{
    const double day = At(2026, 4, 1);
    const double timeOfDay = (10 * 3600 + 20 * 60 + 30.7) / 86400.0;
    // The 0.9 of the date is dropped and the time of day supplies the rest; 30.7 seconds are cut
    // to 30, not rounded to 31.
    EXPECT_DOUBLE_EQ(InfoEntryTime(day + 0.9, timeOfDay), RoundToMilliseconds(day + (10 * 3600 + 20 * 60 + 30) / 86400.0));
}

TEST_F(InfoEditingTest, SavesNewEntriesInStoredUnitsAndRefusesATakenTime)
{
    const double t = day + 1 / 24.0;
    // The typed 5 is in display units and is stored as (5 - 1) / 2 = 2. The note loses its outer
    // blanks.
    EXPECT_EQ(SaveInfoEntry(*data, Draft(t, "  first  ", 5), std::nullopt, true), TInfoSaveResult::Saved);
    EXPECT_EQ(SaveInfoEntry(*data, Draft(t, "second"), std::nullopt, true), TInfoSaveResult::Clash);
    // The time is free, so only the missing right can stop this save.
    EXPECT_EQ(SaveInfoEntry(*data, Draft(t + 1 / 24.0, "no right"), std::nullopt, false), TInfoSaveResult::NoRight);
    EXPECT_EQ(Notes(), QStringList({"1:first"}));
    const TV3Info& entry = data->Entries()[0];
    EXPECT_FLOAT_EQ(entry.Value, 5);  // stored as 2, shown again through the cursor
    EXPECT_FLOAT_EQ(entry.Value2, MissingInfoValue);  // a new entry has no second value

    TInfoData withoutGraph(dir.path(), "0001", nullptr);
    ASSERT_EQ(SaveInfoEntry(withoutGraph, Draft(t + 2 / 24.0, "camera", 5), std::nullopt, true), TInfoSaveResult::Saved);
    // The start of a range is exclusive, so the entry at t stays out and the camera entry is the
    // first one.
    withoutGraph.LoadRange(t, day + 1);
    // Without a cursor the typed 5 cannot be turned into stored units, so the value is saved as
    // missing.
    EXPECT_FLOAT_EQ(withoutGraph.Entries()[0].Value, MissingInfoValue);
}

TEST_F(InfoEditingTest, MovesAnEntryToAFreeTimeButNeverOntoAnother)
{
    const double a = day + 1 / 24.0, b = day + 2 / 24.0, c = day + 3 / 24.0;
    ASSERT_EQ(SaveInfoEntry(*data, Draft(a, "a"), std::nullopt, true), TInfoSaveResult::Saved);
    ASSERT_EQ(SaveInfoEntry(*data, Draft(b, "b"), std::nullopt, true), TInfoSaveResult::Saved);

    // The third argument is the time the entry had before the edit; nullopt stands for a new
    // entry. An entry may keep its own time but not take that of another.
    EXPECT_EQ(SaveInfoEntry(*data, Draft(b, "a on b"), a, true), TInfoSaveResult::Clash);
    EXPECT_EQ(SaveInfoEntry(*data, Draft(a, "a again"), a, true), TInfoSaveResult::Saved);  // same time
    EXPECT_EQ(SaveInfoEntry(*data, Draft(c, "a moved", 3), a, true), TInfoSaveResult::Saved);
    // The row at the old time is gone, so a move leaves no copy behind.
    EXPECT_EQ(Notes(), QStringList({"2:b", "3:a moved"}));
    EXPECT_FLOAT_EQ(data->Entries()[1].Value2, 3);  // an existing entry keeps its second value

    data->DeleteEntry(b);
    EXPECT_EQ(Notes(), QStringList({"3:a moved"}));
}

TEST_F(InfoEditingTest, KeepsDataColumnsTheDraftLeavesUnset)
{
    const double t = day + 1 / 24.0;
    TInfoDraft draft = Draft(t, "text");
    draft.Data = WriteInfoRtf("first record");
    draft.NewData = WriteInfoRtf("edited");
    ASSERT_EQ(SaveInfoEntry(*data, draft, std::nullopt, true), TInfoSaveResult::Saved);

    TInfoDraft untouched = Draft(t, "text");
    // Data stays unset in this draft, which means "leave the column alone" and not "empty it".
    untouched.NewData = WriteInfoRtf("edited again");
    ASSERT_EQ(SaveInfoEntry(*data, untouched, t, true), TInfoSaveResult::Saved);
    const std::optional<TInfoContent> content = data->ContentAt(t);
    ASSERT_TRUE(content);
    EXPECT_EQ(ReadInfoText(content->Data), "first record");
    EXPECT_EQ(ReadInfoText(content->NewData), "edited again");
    EXPECT_FALSE(data->ContentAt(t + 1));
}

TEST(InfoPictureTest, StoresThePictureInTheFormatItsSubtypeNames)
{
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int format : {pfJpeg, pfGif, pfBitmap, pfNone}) {
        // The format is passed by reference and comes back as the one really used; pfNone becomes
        // pfJpeg. Decoding must use this returned value.
        int stored = format;
        const std::optional<QByteArray> bytes = EncodeInfoPicture(picture, stored);
        ASSERT_TRUE(bytes) << format;
        EXPECT_EQ(stored, format == pfNone ? pfJpeg : format);
        const QImage read = DecodeInfoPicture(*bytes, stored);
        // Only the size is compared, because JPEG does not keep pixel values exactly.
        EXPECT_EQ(read.size(), picture.size()) << format;
    }
    EXPECT_TRUE(DecodeInfoPicture("not a picture", pfJpeg).isNull());
    EXPECT_EQ(InfoPictureFormatOfFile("/x/Camera1.JPEG"), pfJpeg);
    EXPECT_EQ(InfoPictureFormatOfFile("a.gif"), pfGif);
    EXPECT_EQ(InfoPictureFormatOfFile("a.Bmp"), pfBitmap);
    EXPECT_EQ(InfoPictureFormatOfFile("a.png"), pfNone);
}

// JPEG holds at most 65500 pixels a side, GIF 65535: a wider picture gives no bytes, never cut ones.
TEST(InfoPictureTest, APictureItsFormatCannotHoldGivesNoBytes)
{
    // One pixel high, so the picture passes both width limits with little memory.
    QImage wide(70000, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // pfNone is stored as JPEG and so shares its limit. Bitmap is left out, as neither limit
    // applies to it.
    for (int format : {pfJpeg, pfNone, pfGif}) {
        int stored = format;
        EXPECT_FALSE(EncodeInfoPicture(wide, stored)) << format;
    }
}
