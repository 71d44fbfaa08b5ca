/*
 * Runs the pop-up ticker without any window and records, tick by tick, the colour, sound and close
 * requests it returns. Each case feeds one set of settings through RunTicks and compares the whole
 * trace.
 */
#include "automation/messaging/AlarmPopupTicks.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// ---- Pop-up ticks

struct TTickTrace {
    QString Colours;  // per tick: R red, N normal, - unchanged
    QList<int> Sounds;
    // Stays 0 if no tick asked for closing; ticks count from 1.
    int ClosedAt = 0;
};

TTickTrace RunTicks(const TAlarmPopupSettings& settings, int ticks)
{
    TAlarmPopupTicker ticker(settings);
    TTickTrace trace;
    // Ends early at the first close request, so 20 requested ticks yield ten colours when the
    // limit is 10.
    for (int n = 1; n <= ticks && trace.ClosedAt == 0; ++n) {
        const TAlarmPopupStep step = ticker.Tick();
        trace.Colours += step.Colour == TAlarmPopupStep::TColour::Alarm    ? 'R'
                         : step.Colour == TAlarmPopupStep::TColour::Normal ? 'N'
                                                                            : '-';
        if (!step.PlaySound.isEmpty())
            trace.Sounds << n;
        if (step.Close)
            trace.ClosedAt = n;
    }
    return trace;
}

TEST(AlarmPopupTicks, BlinkSoundAndCloseFollowTheTicks)
{
    const TTickTrace blink = RunTicks({true, {}, 0, 0, 10}, 20);
    EXPECT_EQ(blink.Colours, "RNRNRNRNR-");
    EXPECT_EQ(blink.ClosedAt, 10);

    // Two repeats at an interval of 5 give ticks 5 and 10, then silence.
    const TTickTrace everyFifth = RunTicks({false, "alarm.wav", 5, 2, 0}, 30);
    EXPECT_EQ(everyFifth.Sounds, QList<int>({5, 10}));
    EXPECT_EQ(everyFifth.ClosedAt, 0);

    EXPECT_EQ(RunTicks({false, "alarm.wav", 0, 3, 0}, 10).Sounds, QList<int>({1, 2, 3}));

    const TTickTrace negative = RunTicks({true, "alarm.wav", 0, 0, -5}, 10);
    EXPECT_EQ(negative.Colours, "----------");
    EXPECT_TRUE(negative.Sounds.isEmpty());
    EXPECT_EQ(negative.ClosedAt, 0);
}

}  // namespace
