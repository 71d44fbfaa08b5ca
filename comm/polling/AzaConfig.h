#pragma once

// Automatic-polling configurations: configuration n (0-299) is the table KAZAC<nnn> in the
// program data folder, a header row with the general parameters and run state followed by one
// row per station/sensor entry. The general parameters and each entry's settings are packed into
// the fixed columns of SFIELD2; the run state lives in the typed columns.

#include "comm/records/CommRecords.h"
#include "core/base/DateHelpers.h"

#include <QString>
#include <vector>

class TTable;

constexpr int AzaConfigCount = 300;
constexpr int AzaFixedTimeCount = 8;
constexpr int AzaTimeNotSet = 1799;  // "29:59"

// Due bits of an entry.
enum TAzaDueBit : int { adStandardCycle = 1, adLimitCycle = 2, adFixedTime = 4, adDateValue = 8 };

struct TAZAParamAllg {
    QString Name;
    QString ProtocolFile;
    int Number = -1;
    int Workspace = 0;
    int PathNumber = 1;
    int DialAttempts = 3;
    int DialPauseMinutes = 3;
    bool AutoStart = false;
    bool HideRunWindow = false;
    bool SyncStationClock = false;
    bool DstCorrection = false;
    bool DetailedProtocol = false;
    int StandardCycle = 86400;
    int LimitCycle = 3600;
    int StandardOffset = 0;
    int LimitOffset = 0;
    int FixedTimes[AzaFixedTimeCount] = {AzaTimeNotSet, AzaTimeNotSet, AzaTimeNotSet, AzaTimeNotSet,
                                         AzaTimeNotSet, AzaTimeNotSet, AzaTimeNotSet, AzaTimeNotSet};
    int DateValueKind = 0;
    int DateValueTime = 360;
    int DateValueCount = 1;

    bool operator==(const TAZAParamAllg&) const = default;
};

struct TAZAEntry {
    int Index = 0;
    QString StationNumber;
    QString StationName;
    QString SensorNumber;
    QString SensorName;
    QString Unit;
    int ReadModeDigit = 0;
    bool StandardCycle = true;
    bool LimitCycle = false;
    bool FixedTimes = true;
    bool DateValue = false;
    bool ProtocolFile = true;
    bool ProtocolPrinter = false;
    int PrinterNumber = 1;
    bool ReadStoredData = true;
    bool ReadLastStoredValue = false;
    bool ReadInstantaneousValue = false;
    int LimitKind = 0;  // 0 none, 1 value >= threshold, 2 value <= threshold
    float LimitThreshold = 0;
    bool LimitAlarm = false;
    int DueBits = 0;
    TDateTime LastCall = 0;
    TDateTime StoredReadOkUntil = 0;
    float StoredValue = 0;
    TDateTime StoredValueTime = 0;
    float InstantValue = 0;
    TDateTime InstantValueTime = 0;
    float DateValue_ = 0;
    TDateTime DateValueTime = 0;
    int LimitTriggered = 0;

    bool operator==(const TAZAEntry&) const = default;
};

struct TAZAObj {
    TKomRuntimeText RunTexts;
    TAZAParamAllg Params;
    int StillDue = 0;
    bool RawDataStored = false;
    int Status = 0;
    int DialCounter = 0;
    TDateTime LastCall = -1;
    TDateTime NextStandard = -1;
    TDateTime NextLimit = -1;
    TDateTime NextFixed = -1;
    TDateTime NextDateValue = -1;
    int LimitTriggered = 0;
    int Connections = 0;
    int ConnectionErrors = 0;
    int BlockRepeats = 0;
    std::vector<TAZAEntry> Entries;
};

// "KAZAC" + three digits, and the protocol file's name "KAZAL" + three digits + ".TXT".
QString AzaConfigTableName(int number);
QString AzaProtocolFileName(int number);

// Packed SFIELD2 of the header row and of an entry row (250 characters). Unpacking pads the
// text first; fields that are not numbers take their defaults; numbers too wide read as "9"s.
QString PackAzaParams(const TAZAParamAllg& params);
void UnpackAzaParams(const QString& packed, TAZAParamAllg& params);
QString PackAzaEntry(const TAZAEntry& entry);
void UnpackAzaEntry(const QString& packed, TAZAEntry& entry);

// Creates the empty configuration table with its 28 columns (replacing an old one).
void CreateAzaConfigTable(const QString& folder, const QString& tableName);

// Reads configuration n from the program data folder; raises EDatabaseError when the table is
// missing or unreadable.
void ReadAzaConfig(TAZAObj& config, int number);
// Writes configuration n in full (header and entries) in one transaction, creating the table
// when needed; run state is written as it stands in the record.
void WriteAzaConfig(const TAZAObj& config, int number);

// The run state only: the header row, one entry row, or both (see TAzaRunObj::SaveState).
void SaveAzaHeaderRow(TTable& table, const TAZAObj& config);
// False when row k + 2 no longer belongs to entry k (changed behind the system's back).
bool SaveAzaEntryRow(TTable& table, const TAZAObj& config, int k);

// Cycle accessors used by the scripts: nothing happens when both are <= 0; -1 is read for a
// field that is not a number.
void SetAzaReadingCycle(int number, int standardSeconds, int limitSeconds);
bool GetAzaReadingCycle(int number, int& standardSeconds, int& limitSeconds, int& limitTriggered);

// The 34 items of the cycle combo boxes: text and seconds.
struct TAzaCycleItem {
    QString Text;
    int Seconds;
};
std::vector<TAzaCycleItem> AzaCycleList();
