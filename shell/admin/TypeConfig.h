#pragma once

// Station and sensor map symbol types: program-wide tables indexed by type number 1..255, read
// once at start from MS_TYP.DB and SENS_TYP.DB of the program data folder. The program only
// reads them; the symbol editor writes them.

#include <QChar>
#include <QList>
#include <QString>
#include <array>
#include <optional>

constexpr int MaxSymbolTypes = 255;

struct TSymbolType {
    QString Name;
    QChar Symbol;  // a character of the map symbol font "ZUV_SYMBOLS"; null: none
    int Color = 0;  // Windows colour value (red in the low byte)
};

struct TSymbolTypeTable {
    std::array<TSymbolType, MaxSymbolTypes + 1> Types;  // index 0 unused
    int Count = 0;  // the highest type number read

    // The type of a number; an empty type for a number outside 1..255.
    const TSymbolType& Type(int number) const;
};

extern TSymbolTypeTable StationTypes;
extern TSymbolTypeTable SensorTypes;

// One type table: the file's rows when it exists (rows numbered outside 1..255 are skipped with
// a program-log line; a table that cannot be opened gives no types), else defaultType as type 1.
TSymbolTypeTable ReadSymbolTypeTable(const QString& folder, const QString& tableName,
                                     const TSymbolType& defaultType);

// Reads MS_TYP and SENS_TYP of the program data folder into StationTypes and SensorTypes.
void ReadTypConfig();

// One entry of the map configuration's type check lists.
struct TTypeListEntry {
    QString Text;
    bool Checked = true;
};

// Names of types 1..Count, all checked; the first entry is named by text 318 "Unspecific"
// whatever the table calls it, checked as showFirst says (a missing value leaves it checked).
QList<TTypeListEntry> TypeListEntries(const TSymbolTypeTable& table, std::optional<bool> showFirst);
// The name the lists give type 1, in the current language.
QString FirstTypeListName();

// ShowStation1 / ShowSensor1 of the map settings; empty when missing or unreadable.
std::optional<bool> ReadShowFirstType(const QString& valueName);
