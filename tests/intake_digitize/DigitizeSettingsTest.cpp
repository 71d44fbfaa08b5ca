/*
 * Checks that digitizing settings survive being written and read back, and that two ruler
 * positions become the initial range only when they fit the shown one. The settings tests share a
 * fixture that points the settings store at a fresh temporary folder, so each of them begins
 * without a stored key. The range test is a plain table and touches no storage.
 */
#include "intake/digitize/DigitizeSettings.h"
#include "intake/digitize/Digitizer.h"

#include "platform/settings/Registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DigitizeSettingsTest : public testing::Test {
protected:
    void SetUp() override { SetSettingsFolder(folder.path()); }
    // Runs before the folder member is destroyed and its directory removed, so the store never
    // points at a deleted folder.
    void TearDown() override { SetSettingsFolder({}); }
    static void Keep(const QString& name, int value)
    {
        TRegistry registry;
        // A failed ASSERT leaves only Keep, which must therefore return void; the calling test
        // goes on.
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Software\\Zuv-Caldrix\\Vantor3\\Digitize"), true));
        registry.WriteInteger(name, value);
        registry.Flush();
    }
    QTemporaryDir folder;
};

} // namespace

TEST_F(DigitizeSettingsTest, WithoutTheKeyTheModeIsMixedAndNothingElseIsKept)
{
    const TDigitizeSettings settings = ReadDigitizeSettings();
    EXPECT_EQ(settings.Mode, 2);
    EXPECT_FALSE(settings.Left || settings.Top || settings.LowerText || settings.UpperText);
}

TEST_F(DigitizeSettingsTest, RoundTripWithTrimmedLimitsAndFarPositionsPulledBack)
{
    WriteDigitizeSettings(3500, 40, 0, " 5,5 ", "x");
    TDigitizeSettings settings = ReadDigitizeSettings();
    // The stored 3500 comes back as 100, while 40 is near enough to stay as written.
    EXPECT_EQ(settings.Left, 100);
    EXPECT_EQ(settings.Top, 40);
    EXPECT_EQ(settings.Mode, 0);
    EXPECT_EQ(settings.LowerText, "5,5");
    EXPECT_EQ(settings.UpperText, "x");
    // A mode that names no list entry is not taken.
    Keep(QStringLiteral("DigiType"), 7);
    EXPECT_EQ(ReadDigitizeSettings().Mode, 2);
}

TEST(DigitizeRangeTest, TheRulersGiveTheRangeOnlyInsideTheShownOneAndApart)
{
    const struct {
        double Left, Right;
        TDigiRange Expected;
    } cases[] = {
        {12, 14, {12, 14}}, // inside
        {10, 20, {10, 20}}, // on the ends
        {9, 14, {10, 20}},  // before the start
        {12, 21, {10, 20}}, // after the end
        {13, 13, {10, 20}}, // not apart
    };
    for (const auto& c : cases) {
        // The shown range is 10 to 20 in each row; a refused ruler pair yields this whole range,
        // not a clipped one.
        const TDigiRange range = InitialDigitizeRange(10, 20, c.Left, c.Right);
        EXPECT_EQ(range.Start, c.Expected.Start) << c.Left << " " << c.Right;
        EXPECT_EQ(range.End, c.Expected.End) << c.Left << " " << c.Right;
    }
}
