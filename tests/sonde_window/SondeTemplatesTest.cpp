// Template files of the sonde window: the block format both kinds share, and the log-file
// templates' round trip and defaults.

#include "core/base/DateHelpers.h"
#include "sonde/window/SondeLogFiles.h"
#include "sonde/window/TemplateFiles.h"

#include <gtest/gtest.h>

TEST(SondeTemplates, LogTemplatesRoundTripWithUniqueNames)
{
    TLogSchedule schedule;
    schedule.Start = EncodeDate(2024, 5, 1) + EncodeTime(8, 30, 15);
    // Two and a half hours as a fraction of a day; the template stores it as 9000 seconds.
    schedule.Stop = schedule.Start + 2.5 / 24;
    schedule.Interval = 20;
    schedule.SensorWarmup = 60;
    schedule.CirculatorWarmup = 120;
    schedule.Audio = true;
    // The template keeps the time of day and the duration, not the date, so one template can be
    // applied on a later day.
    TLogTemplate entry = LogTemplateOf(schedule, {7, 1, 45});
    entry.Name = "Harbour";
    QStringList lines;
    ASSERT_TRUE(AppendLogTemplate(lines, entry));
    // The exact text is compared because it is the file format: field order, indentation and -1
    // for a switched-on audio flag are all part of it. Parameters are numbered from 1 in the order
    // given, not sorted by handle.
    EXPECT_EQ(lines.mid(0, 10), (QStringList{"<TEMPLATE>", " <NAME>Harbour</NAME>", " <TYPE>TIME</TYPE>", " <STARTTIME>08:30:15</STARTTIME>",
                                              " <DURATION>9000</DURATION>", " <INTERVAL>20</INTERVAL>", " <WARMUP>60</WARMUP>",
                                              " <CIRCULATOR>120</CIRCULATOR>", " <AUDIO>-1</AUDIO>", " <PARAMETERS>"}));
    EXPECT_EQ(lines.mid(10), (QStringList{"  <1>7</1>", "  <2>1</2>", "  <3>45</3>", " </PARAMETERS>", "</TEMPLATE>"}));

    TLogTemplate other;
    // The trailing blank does not make the name a new one either: names are compared trimmed and
    // without regard to case.
    other.Name = "HARBOUR ";
    EXPECT_FALSE(AppendLogTemplate(lines, other)) << "names differing only in case";
    other.Name = "Lake";
    ASSERT_TRUE(AppendLogTemplate(lines, other));
    const QList<TLogTemplate> back = ReadLogTemplates(lines);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0], entry);
    EXPECT_EQ(back[1], other);

    // Applied to another day, the start becomes 08:30:15 of that day and the stop follows from the
    // duration, at 11:00:15. Times are compared with SameTime because sums of day fractions need
    // not match to the last bit.
    const TLogSchedule applied = LogScheduleOf(back[0], EncodeDate(2026, 12, 15));
    EXPECT_TRUE(SameTime(applied.Start, EncodeDate(2026, 12, 15) + EncodeTime(8, 30, 15)));
    EXPECT_TRUE(SameTime(applied.Stop, applied.Start + 2.5 / 24));
    EXPECT_EQ(applied.Interval, 20);
    EXPECT_TRUE(applied.Audio);
}

TEST(SondeTemplates, MissingOrUnreadableFieldsTakeTheirDefaults)
{
    // Two kinds of default are tried together: fields that are absent (duration and both warm-ups)
    // and fields whose text cannot be read (25:99 as a time, x as a number). Neither makes the
    // reader drop the template.
    const QList<TLogTemplate> read = ReadLogTemplates({"<TEMPLATE>", " <NAME>Bare</NAME>", " <STARTTIME>25:99</STARTTIME>",
                                                       " <INTERVAL>x</INTERVAL>", " <AUDIO>0</AUDIO>", "</TEMPLATE>"});
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].StartTime, 0);
    EXPECT_EQ(read[0].Duration, 1440);
    EXPECT_EQ(read[0].Interval, 30);
    EXPECT_EQ(read[0].SensorWarmup, 30);
    EXPECT_EQ(read[0].CirculatorWarmup, 30);
    EXPECT_FALSE(read[0].Audio);
}

TEST(SondeTemplates, ParametersEndAtAMissingNumberOrHandleZero)
{
    struct Case {
        QStringList parameterLines;
        QList<int> expected;
    };
    // Reading asks for number 1, then 2, and so on, and stops at the first gap or zero. In the
    // second case 2 is missing, so 18 and 1 are not reached; in the last one 1 is missing and the
    // list stays empty.
    const Case cases[] = {
        {{"  <1>7</1>", "  <2>18</2>"}, {7, 18}},
        {{"  <1>7</1>", "  <3>18</3>", "  <4>1</4>"}, {7}},
        {{"  <1>7</1>", "  <2>0</2>", "  <3>1</3>"}, {7}},
        {{"  <2>7</2>"}, {}},
    };
    for (const Case& c : cases) {
        // The line after the closing tag lies outside the block: it must neither add a parameter
        // nor start a second block.
        const QList<TTemplateBlock> blocks =
            ReadTemplateBlocks(QStringList{"<TEMPLATE>", " <NAME>A</NAME>", " <PARAMETERS>"} + c.parameterLines +
                               QStringList{" </PARAMETERS>", "</TEMPLATE>", "  <9>9</9>"});
        ASSERT_EQ(blocks.size(), 1);
        EXPECT_EQ(blocks[0].Parameters, c.expected) << c.parameterLines.join(' ').toStdString();
    }
}
