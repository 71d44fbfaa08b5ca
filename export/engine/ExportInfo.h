#pragma once

// The description of one export of one sensor: which sensor, where the file goes, the format
// (export type), which values (single values or daily, monthly, yearly aggregates) and the
// options of the free-text format. Every caller of a format writer fills one; automatic-export
// configurations store one row per sensor in EXPO<INDEX>.

#include <QString>

class TTable;

// Export type codes (column EXPOTYPE).
enum TExportType : int {
    etFreeText = 0,
    etUvf = 1,
    etGw1 = 2,
    etLgd = 3,
    etRawRecords = 4,
    etFbs = 5,
    etHzb = 6,
    etDvwk123 = 7,
    etCodeau = 8,
    etZrxp = 9,
    etLabdus2 = 10,
    etSandre = 11,
    etSandreBrgm = 12,
    etLuwg = 13,
    etDBase3 = 14,
    etFbsAllSensors = 1000,
};

// Values exported (column VALTYPE).
enum TExportValueType : int { evSingleValues = 0, evDailyValues = 1, evMonthlyValues = 2, evYearlyValues = 3 };

// Aggregate of a day, month or year (column SRCTYPE).
enum TExportSourceType : int { esMean = 0, esWeightedMean = 1, esSum = 2 };

constexpr int ExportParamsLength = 80;

struct TExportInfo {
    double ExportedUntil = 0;
    QString RegionNumber;
    QString RegionName;
    QString StationNumber; // 10 characters
    QString StationName;
    QString SensorNumber; // 4 characters
    QString SensorName;
    QString WorkspacePath;
    QString ExportPath;
    QString FileName;
    int ValueType = evSingleValues;
    int SourceType = esMean;
    bool Overwrite = false;
    int ExportType = etFreeText;
    // Free text, value line
    bool WithHeader = false;
    bool WithStationNr = false;
    bool WithSensorNr = false;
    bool WithDate = false;
    bool WithTime = false;
    bool WithDays = false;
    bool WithValue = false;
    bool WithInfo = false;
    bool WithUnit = false;
    // Free text, day line
    bool DayWithStationNr = false;
    bool DayWithSensorNr = false;
    bool DayWithDate = false;
    bool DayWithMean = false;
    bool DayWithSum = false;
    bool DayWithExtremes = false;
    bool DayWithMomExtremes = false;
    bool DayWithExtremeTimes = false;
    bool DayWithMomExtremeTimes = false;
    bool DayWithUnit = false;
    QString Separator; // at most one character
    QString Delimiter; // at most one character; empty: none
    int DecimalSeparatorChoice = 0; // 0 the system's, 1 ".", 2 ","
    int TimeFormatChoice = 0;       // 0 system long, 1 system short, 2 "23:59:59", 3 "23:59"
    bool DateTimeDelimited = false;
    bool NumbersDelimited = false;
    bool MidnightAs24 = false;
    // Other formats
    bool RawWithIndexFile = false;
    bool FirstIsPrecipitation = false;
    QString SandrePrefix;
    bool ZrxpUnedited = false;

    // Type, values and the free-text options from the program-wide export settings; names,
    // numbers, paths and the other formats' options stay as they are.
    void SetDefaults();
    // Appends and posts a row of EXPO<INDEX> (EXTRA only with withExportedUntil). False, with
    // the database's message in errorText and no row written, when the table refuses it.
    bool WriteToTable(TTable& table, bool withExportedUntil, QString& errorText) const;
    // Reads the table's current row; names and the workspace path are the caller's. False, with
    // the message in errorText, on a database error (the fields not read yet stay as they were).
    bool ReadFromTable(TTable& table, QString& errorText);
};

// The PARAMS text of a description: 80 characters, used positions by export type.
QString EncodeExportParams(const TExportInfo& info);
// Reads a PARAMS text (shorter texts count as blank-padded) into the fields of info's type.
void DecodeExportParams(const QString& params, TExportInfo& info);
