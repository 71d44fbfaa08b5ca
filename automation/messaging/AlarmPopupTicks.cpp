/*
 * Counts a tick on each call and returns the step for the caller to carry out; a close step
 * carries no colour or sound.
 */
#include "automation/messaging/AlarmPopupTicks.h"

TAlarmPopupStep TAlarmPopupTicker::Tick()
{
    TAlarmPopupStep step;
    const int n = ++ticks;
    const int d = settings.DisplayTicks;
    if (d == 0 || n < d) {
        if (settings.Blink)
            step.Colour = n % 2 == 1 ? TAlarmPopupStep::TColour::Alarm : TAlarmPopupStep::TColour::Normal;
        const bool due = settings.SoundInterval == 0 || n % settings.SoundInterval == 0;
        if (!settings.SoundFile.isEmpty() && due) {
            step.PlaySound = settings.SoundFile;
            ++sounds;
            // Clearing the name silences later ticks: with MaxRepetitions 2 and SoundInterval 5,
            // tick 10 plays last.
            if (settings.MaxRepetitions != 0 && sounds >= settings.MaxRepetitions)
                settings.SoundFile.clear();
        }
    } else if (d > 0) {
        step.Close = true;
    }
    return step;
}
