#pragma once

// What an alarm pop-up does on each tick of the shared one-second timer: blink red on odd ticks,
// play its sound every interval ticks up to a number of repetitions, close after its display
// ticks. Kept apart from the window so the rules run without a screen or a sound device.

#include <QString>

struct TAlarmPopupSettings {
    bool Blink = false;
    QString SoundFile;       // empty: silent
    int SoundInterval = 0;   // play on ticks that are multiples of it; 0 every tick
    int MaxRepetitions = 0;  // 0 unlimited
    int DisplayTicks = 0;    // close after so many ticks; 0 stays open (a negative count too, still)
};

struct TAlarmPopupStep {
    enum class TColour { Unchanged, Alarm, Normal };
    TColour Colour = TColour::Unchanged;
    QString PlaySound;  // the file to start playing now, or empty
    bool Close = false;
};

class TAlarmPopupTicker {
public:
    explicit TAlarmPopupTicker(TAlarmPopupSettings settings) : settings(std::move(settings)) {}

    TAlarmPopupStep Tick();

    int TickCount() const { return ticks; }
    int SoundCount() const { return sounds; }

private:
    TAlarmPopupSettings settings;
    int ticks = 0;
    int sounds = 0;
};
