#pragma once

// The rules by which the options dialog shows a stored option in a control and reads it back:
// slider steps, the KVR7000 address forms, the import conversion list and the alarm-level
// colours file. Plain functions, so the dialog only moves values between controls and options.

#include <QString>
#include <QStringList>
#include <array>

// A slider whose positions stand for the values Base + Step * position.
struct TSliderSteps {
    int Base;
    int Step;
    int Position(int value) const { return (value - Base) / Step; }
    int Value(int position) const { return Base + Step * position; }
};
constexpr TSliderSteps PrintTextSizeSteps{210, 40};   // PrintFontHeight, positions 1..4
constexpr TSliderSteps ScreenTextSizeSteps{250, 50};  // GraphicsFontHeight, positions 1..4
constexpr TSliderSteps RulerSizeSteps{3, 2};          // Ctrl_Size, positions 1..5

// Print scales: the slider shows per cent, rounded to the nearest integer.
int ScalePosition(float scale);
float ScaleOfPosition(int position);

// A KVR7000 address in decimal or as "$" with at least three upper-case hexadecimal digits.
QString FormatKvrAddress(int address, bool decimal);
// Reads either form back; 0 when the text is no number.
int ParseKvrAddress(const QString& text);

// The conversion list: entries "EXT=script". The extension is trimmed and upper-cased with one
// leading "." removed; a known extension gets the new script. Empty extension: unchanged.
QString ImportExtensionKey(const QString& typed);
QStringList SetImportScript(QStringList scripts, const QString& typedExtension, const QString& script);
QStringList RemoveImportScript(QStringList scripts, const QString& extension);

// Index of a sonde link speed in the dialog's list (1200 .. 19200); -1 for another rate.
int SondeBaudrateIndex(int rate);
int SondeBaudrateOfIndex(int index);

// Writes "limitcolors.txt" of the program folder (colours of levels 1..6) beside its place and
// renames it into place, then takes the colours as the running alarm-level colours. False, with
// nothing changed, when the file cannot be written.
bool SaveLimitColors(const std::array<int, 6>& colours);
