/*
 * Checks the rules behind unattended measuring with expected values worked out by hand: which
 * parameters are listed and in what order, when a time series or depth profile takes its next
 * sample, when readings count as stable, and how criteria and templates survive as text. Most
 * tests call free functions that get all their input as arguments. The stability check is the
 * exception: it carries its sample history from one step to the next until it is reset. The
 * increment test also touches the program-wide language offset and has to put it back.
 */
#include "core/base/LangTexts.h"
#include "sonde/window/SondeMonitoring.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(SondeMonitoringTest, OnlineListIsSortedAndFollowsTheUnitOptions)
{
    const QList<int> handles = {45, 7, 2, 1, 52, 21, 19, 18, 16, 7, 4};
    // The second 7 is dropped and 16 is not listed at all. The order is not purely numeric: 52
    // stands right after 19, before 21. With the options 1, 2, 2 below, 2, 18 and 21 go as well.
    EXPECT_EQ(OnlineParameterOrder(handles, 0, 0, 0), (QList<int>{1, 2, 4, 7, 18, 19, 52, 21, 45}));
    EXPECT_EQ(OnlineParameterOrder(handles, 1, 2, 2), (QList<int>{1, 4, 7, 19, 52, 45}));
}

TEST(SondeMonitoringTest, TimeSeriesSamplesAlignToTheSecondsOfTheDay)
{
    const TDateTime day = EncodeDate(2024, 5, 1);
    const auto at = [day](int h, int m, int s) { return day + EncodeTime(h, m, s); };
    QList<int> taken;
    TDateTime stamp = 0;
    // The second tick of a due second must not sample again: at 10:00:05 the first tick finds the
    // old stamp and is taken, the second finds its own second in the stamp and is refused.
    for (int s = 2; s <= 16; ++s)
        for (int half = 0; half < 2; ++half)  // two ticks a second
            if (TimeSeriesSampleDue(at(10, 0, s), 5, stamp)) {
                stamp = at(10, 0, s);
                taken << s;
            }
    EXPECT_EQ(taken, (QList<int>{5, 10, 15}));
    // Due times are counted from midnight, not from the start of the series: 35 is a multiple of
    // 7, 36 is not.
    EXPECT_TRUE(TimeSeriesSampleDue(at(0, 0, 35), 7, 0));
    EXPECT_FALSE(TimeSeriesSampleDue(at(0, 0, 36), 7, 0));
}

TEST(SondeMonitoringTest, ProfileTargetsUpAndDown)
{
    struct Case {
        double depth;
        bool up;
        double first;
    };
    // The first target is the next multiple of the increment strictly beyond the depth in the
    // direction of travel. From 1.2 that is 1.5 down and 1.0 up; a depth already on a multiple,
    // such as 1.5, moves a full step to 2.0. Negative depths follow the same grid, so -0.3 goes
    // down to 0.0.
    for (const Case& c : {Case{1.2, false, 1.5}, Case{1.2, true, 1.0}, Case{1.5, false, 2.0}, Case{1.5, true, 1.0},
                          Case{-0.3, false, 0.0}, Case{0.0, true, -0.5}, Case{0.0, false, 0.5}})
        EXPECT_DOUBLE_EQ(FirstProfileTarget(c.depth, 0.5, 1, c.up), c.first) << c.depth << (c.up ? " up" : " down");
    EXPECT_DOUBLE_EQ(NextProfileTarget(1.5, 0.5, 1, false), 2.0);
    EXPECT_DOUBLE_EQ(NextProfileTarget(1.5, 0.5, 1, true), 1.0);
    EXPECT_DOUBLE_EQ(NextProfileTarget(1.46, 0.5, 1, false), 1.5) << "rounded above the depth: that is the next";
    EXPECT_FALSE(ProfileTargetReached(1.4, 1.5, 1, false));
    EXPECT_TRUE(ProfileTargetReached(1.6, 1.5, 1, false)) << "passing the target downwards reaches it";
    EXPECT_FALSE(ProfileTargetReached(1.6, 1.5, 1, true));
    EXPECT_TRUE(ProfileTargetReached(0.9, 1.0, 1, true));
}

TEST(SondeMonitoringTest, DepthIncrementIsRefusedWhenNotPositive)
{
    // The expected messages are the English ones, so the language is switched for this test and
    // given back at its end for the tests that follow in this process.
    const int language = LanguageOffset();
    SetLanguageOffset(EnglishOffset);
    QString error;
    // A decimal comma is accepted, and 0.46 is rounded to one decimal place, giving 0.5. The -1
    // stands in for a refusal and makes the comparison fail.
    EXPECT_DOUBLE_EQ(ParseDepthIncrement("0,46", 1, error).value_or(-1), 0.5);
    for (const auto& [text, message] : {std::pair{"", "Depth increment must be set!"}, std::pair{"x", "No floating point value!"},
                                        std::pair{"0", "Depth increment must be greater than 0!"},
                                        std::pair{"-1", "Depth increment must be greater than 0!"}}) {
        EXPECT_FALSE(ParseDepthIncrement(text, 1, error)) << text;
        EXPECT_EQ(error, message);
    }
    SetLanguageOffset(language);
}

TEST(SondeMonitoringTest, StabilityHoldsOnceTheLastSamplesSettle)
{
    TStabilityCriteria ph;
    ph.Check = true;
    ph.Delta = 0.1;
    ph.Samples = 3;
    TStabilityCheck check({ph, TStabilityCriteria()});
    QList<bool> results;
    // The window is the last three values. After the fourth it holds 7.30, 7.05 and 7.08, a spread
    // of 0.25; after the fifth 7.05, 7.08 and 7.02, a spread of 0.06, within 0.1. The 99.0 belongs
    // to the second criterion, which is not checked.
    for (double value : {7.00, 7.30, 7.05, 7.08, 7.02})
        results << check.Step({value, 99.0}, {0, 0});
    EXPECT_EQ(results, (QList<bool>{false, false, false, false, true})) << "stable on the fifth";

    check.Reset();
    check.Step({7.0, 0}, {0, 0});
    EXPECT_FALSE(check.Step({7.0, 0}, {2, 0})) << "a questionable reading restarts the history";
    EXPECT_EQ(check.Position(), 0);

    TStabilityCriteria percent = ph;
    percent.Percent = true;
    percent.Delta = 1;  // 1 % of 10
    percent.Samples = 2;
    TStabilityCheck relative({percent});
    relative.Step({10.0}, {0});
    EXPECT_TRUE(relative.Step({10.09}, {0}));
    EXPECT_TRUE(TStabilityCheck({TStabilityCriteria()}).Step({1.0}, {0x10})) << "nothing to check: stable at once";
}

TEST(SondeMonitoringTest, StabilityCriteriaAreBounded)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("QVStability.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[7]\nCHECK=1\nDELTA=0,5\nSAMPLES=25\n[9]\nSAMPLES=0\nPERCENT=1\n");
    // Closed before reading, so the buffered text is on disk when the function opens the file by
    // name.
    file.close();
    const QMap<int, TStabilityCriteria> criteria = ReadStabilityCriteria(file.fileName());
    EXPECT_TRUE(criteria.value(7).Check);
    EXPECT_DOUBLE_EQ(criteria.value(7).Delta, 0.5);
    // Sample counts are held between 1 and 10: 25 becomes 10, and 0 in the other section becomes
    // 1. A key left out, such as CHECK under 9, reads as off.
    EXPECT_EQ(criteria.value(7).Samples, 10);
    EXPECT_EQ(criteria.value(9).Samples, 1);
    EXPECT_TRUE(criteria.value(9).Percent);
    EXPECT_FALSE(criteria.value(9).Check);
}

TEST(SondeMonitoringTest, ReadingFlags)
{
    // The low byte is kept and 0x100 is added in each case; the higher bits depend on the value.
    // 0x12 gains 0x3000 and 0x40 gains 0x2000, while 0x70 gains neither.
    EXPECT_EQ(SondeReadingFlags(0x00), 0x100);
    EXPECT_EQ(SondeReadingFlags(0x12), 0x3112);
    EXPECT_EQ(SondeReadingFlags(0x40), 0x2140);
    EXPECT_EQ(SondeReadingFlags(0x70), 0x170);
}

TEST(SondeMonitoringTest, TemplatesRoundTripAndNamesAreUnique)
{
    TMonitoringTemplate profile;
    profile.Name = "River";
    profile.Mode = 1;
    profile.DepthSensor = 18;
    profile.DepthIncrement = "0.5";
    profile.Parameters = {7, 1, 45};
    TMonitoringTemplate series;
    series.Name = "Hourly";
    series.Interval = 3600;
    series.Parameters = {2};
    QStringList lines;
    ASSERT_TRUE(AppendMonitoringTemplate(lines, profile));
    ASSERT_TRUE(AppendMonitoringTemplate(lines, series));
    EXPECT_EQ(lines.value(1), " <NAME>River</NAME>");
    EXPECT_EQ(lines.value(6), "  <1>7</1>");
    const QList<TMonitoringTemplate> back = ReadMonitoringTemplates(lines);
    ASSERT_EQ(back.size(), 2);
    // The reader fills in 5 where the text has no interval, so the expected template is set to
    // that before the whole structures are compared.
    profile.Interval = 5;  // not stored for a profile
    EXPECT_EQ(back[0], profile);
    EXPECT_EQ(back[1], series);
    TMonitoringTemplate other;
    other.Name = "RIVER";
    EXPECT_FALSE(AppendMonitoringTemplate(lines, other)) << "names differing only in case";
    // The refused append left the lines as they were: still two templates.
    EXPECT_EQ(ReadMonitoringTemplates(lines).size(), 2);
}
