#pragma once

// What the digitising window keeps between runs under the user's "Digitize" settings key: its
// position, the capture mode and the two limit texts.

#include <QString>
#include <optional>

struct TDigitizeSettings {
    std::optional<int> Left; // empty when not kept
    std::optional<int> Top;
    int Mode = 2; // mixed unless a readable mode was kept
    std::optional<QString> LowerText;
    std::optional<QString> UpperText;
};

// A kept position beyond 3000 (a screen that is gone) becomes 100; a mode that is no list index
// becomes mixed.
TDigitizeSettings ReadDigitizeSettings();
// Creates the key when missing; failures are ignored. The limit texts are stored trimmed.
void WriteDigitizeSettings(int left, int top, int mode, const QString& lowerText, const QString& upperText);
