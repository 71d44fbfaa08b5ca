#pragma once

// Plays wave files without waiting for them: the alarm pop-ups' and scripts' sounds.

#include <QString>

// Whether the file exists and is named ".wav" in any case.
bool IsWaveFile(const QString& path);

// Starts playing the wave file and returns at once; the player goes when the sound ends. Nothing
// happens for a file that IsWaveFile rejects. User-interface thread.
void PlayWaveFile(const QString& path);
