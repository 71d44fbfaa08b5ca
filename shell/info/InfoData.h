#pragma once

// Dated information entries of a station (table MSINFO) or a sensor ("INFO" + sensor) in the
// station folder: an observer's note with optional observer, second and official values. A
// TInfoData reads the entries of a period for a graph window; its values are shown in the
// graph's display units.

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TSensorData;
class TTable;

constexpr float MissingInfoValue = -9999999.0f;

enum TInfoKind { ikText = 0, ikSound = 1, ikImage = 2 };

// Which kinds LoadRange keeps.
enum TInfoKindFilter { ifNone = 0, ifAll = 1, ifTexts = 2, ifImages = 3, ifSounds = 4 };

// One loaded entry; values in display units, MissingInfoValue when missing.
struct TV3Info {
    double Time = 0;
    int Kind = ikText;
    int Subtype = 0;
    float Value = MissingInfoValue;
    float Value2 = MissingInfoValue;
    float NewValue = MissingInfoValue;
    // NewValue when present, else Value (which may be missing itself).
    float ShownValue = MissingInfoValue;
    QString Note;
};

// What the editor writes into one row. Values in display units; a column left unset (nullopt)
// keeps what the row holds.
struct TInfoDraft {
    double Time = 0;
    int Kind = ikText;
    int Subtype = 0;
    float Value = MissingInfoValue;
    float Value2 = MissingInfoValue;
    float NewValue = MissingInfoValue;
    QString Note;
    std::optional<QByteArray> Data;
    std::optional<QByteArray> NewData;
    std::optional<QString> Extra;
};

// The stored content of one row that the loaded entries leave out; null columns read empty.
struct TInfoContent {
    QByteArray Data;
    QByteArray NewData;
    QString Extra;
};

class TInfoData {
public:
    // Opens the station's entries (sensor empty) or the sensor's. cursor is the graph window's
    // cursor that converts stored values to display units; none keeps them as stored. Raises
    // EInvalidNumber for a sensor number that cannot name a table and the table engine's error
    // when the table cannot be opened.
    TInfoData(const QString& stationFolder, const QString& sensor, TSensorData* cursor);
    ~TInfoData();
    TInfoData(const TInfoData&) = delete;
    TInfoData& operator=(const TInfoData&) = delete;

    void Clear();
    // Appends the entries after from up to and including to (0.1-second grid); callers clear
    // first.
    void LoadRange(double from, double to);
    bool CoversRange(double from, double to) const;
    // Deletes the row at exactly time, when there is one.
    void DeleteEntry(double time);
    bool HasEntryAt(double time) const;
    // The row at exactly time; none when there is no such row.
    std::optional<TInfoContent> ContentAt(double time) const;
    // Writes the draft into the row at originalTime (moving it to the draft's time) or, without
    // one, into a new row. Callers check for a clash first.
    void WriteEntry(const TInfoDraft& draft, std::optional<double> originalTime);
    // Whether values are converted through a graph window's cursor.
    bool HasCursor() const { return cursor != nullptr; }

    const std::vector<TV3Info>& Entries() const { return entries; }
    double LoadedFrom() const { return loadedFrom; }
    double LoadedTo() const { return loadedTo; }
    int KindFilter = ifAll;

private:
    bool KeepsKind(int kind) const;
    float DisplayValue(float stored, double time) const;
    float StoredValue(float shown, double time) const;

    std::unique_ptr<TTable> table;
    TSensorData* cursor;
    std::vector<TV3Info> entries;
    double loadedFrom = 0;
    double loadedTo = 0;
};

// The table name of a station's (sensor empty) or a sensor's entries. Raises EInvalidNumber.
QString InfoTableName(const QString& sensor);
