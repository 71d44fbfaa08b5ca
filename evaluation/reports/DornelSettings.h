#pragma once

// The customer page's settings file DornelJBS.ini in the workspace folder: per sensor and year
// (section "0010/2003") the graph limits and the page note, per sensor (section "0010") the
// device symbol. Numbers use "." as decimal separator; the note is one line with "~" for each
// carriage return and "$" for each line feed. Read and written as plain INI text, since a "/" in
// a section name is part of the name.

#include <QString>
#include <vector>

struct TSsParameter;

struct TDornelSettings {
    float YMin = 0;
    float YMax = 0;
    float YMin2 = 0;
    float YMax2 = 0;
    QString Note;
    QString Symbol; // "" for none
};

extern const QString DornelSettingsFileName;

// The settings of sensor and year, the sensor's graph limits where the file has none.
TDornelSettings ReadDornelSettings(const QString& workspaceFolder, const TSsParameter& sensor, int year);
// Writes them; "" or the reason the file could not be written.
QString WriteDornelSettings(const QString& workspaceFolder, const QString& sensorNr, int year,
                            const TDornelSettings& settings);

QString EncodeDornelNote(const QString& note);
QString DecodeDornelNote(const QString& text);

// The device symbols of the page's menu.
struct TDornelSymbol {
    const char* ItemName;
    const char* Name;
    const char* SecondLine; // "" for none
};
const std::vector<TDornelSymbol>& DornelSymbols();
// "[Kein Symbol]": the menu item that chooses no symbol.
extern const QString NoDornelSymbol;
// The symbol of a clicked item's caption: its "&" removed, "" for no symbol.
QString DornelSymbolOfCaption(const QString& caption);
// The menu entry of a symbol name; null for a name that is none of the menu's names.
const TDornelSymbol* FindDornelSymbol(const QString& name);
// The picture file of a known symbol ("_" + name + ".bmp" in the program folder), "" otherwise.
QString DornelSymbolPicturePath(const QString& programDir, const QString& name);
