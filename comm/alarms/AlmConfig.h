#pragma once

// Alarm-acceptance configurations: configuration n (0-99) is the table KALMC<nnn> in the program
// data folder, a header row (name, autostart, communication path) followed by one row per
// station/sensor entry whose alarm calls are expected, with its outputs, message address and
// trigger groups packed into the fixed columns of SFIELD2.

#include "comm/records/CommRecords.h"
#include "core/base/DateHelpers.h"

#include <QString>
#include <vector>

constexpr int AlmConfigCount = 100;
constexpr int AlmDefaultPathNumber = 1;

struct TAlmParamAllg {
    QString Name;
    QString ProtocolFile;
    int Number = -1;
    int PathNumber = AlmDefaultPathNumber;
    bool AutoStart = false;

    bool operator==(const TAlmParamAllg&) const = default;
};

struct TAlmEntry {
    int Index = 0;
    QString Workspace;  // 2 characters, left-padded with blanks
    QString StationNumber;
    QString StationName;
    QString SensorNumber;
    QString SensorName;
    int MessageAddress = 0;   // address-book entry or group, 0 none
    int TriggerGroups = 0;    // bit 1 group A .. bit 16 group E
    bool VisualAcoustic = true;
    bool ProtocolFile = true;
    bool ProtocolPrinter = false;
    int PrinterNumber = 1;

    bool operator==(const TAlmEntry&) const = default;
};

struct TAlmObj {
    TKomRuntimeText RunTexts;
    TAlmParamAllg Params;
    int TriggerBits = 0;  // collected during a call
    std::vector<TAlmEntry> Entries;
};

// "KALMC" + three digits, and its protocol file "KALML" + three digits + ".TXT".
QString AlmConfigTableName(int number);
QString AlmProtocolFileName(int number);

// Packed SFIELD2 of an entry row (250 characters); unpacking pads first, so an empty text reads
// as no outputs, printer 1, no message address and no groups.
QString PackAlmEntry(const TAlmEntry& entry);
void UnpackAlmEntry(const QString& packed, TAlmEntry& entry);
// WsMsSsNr: workspace (2, left-padded), station (10), sensor (4), upper case.
QString AlmEntryKey(const TAlmEntry& entry);

// Creates the empty table with its 12 columns (replacing an old one).
void CreateAlarmConfigTable(const QString& folder, const QString& tableName);
// Reads configuration n from the program data folder; EDatabaseError when it cannot be read.
void ReadAlarmConfig(TAlmObj& config, int number);
// Replaces configuration n's content (header and entries) in one transaction, creating the
// table when needed.
void WriteAlarmConfig(const TAlmObj& config, int number);

// Whether alarm configuration n exists in the program data folder.
bool AlmConfigExists(int number);
// The name in the header row of configuration n; empty when it cannot be read.
QString AlmConfigName(int number);
// The number of another configuration (not except) with this name (case-insensitive), -1 none.
int FindAlmConfigByName(const QString& name, int except);
// The first unused configuration number, -1 when all 100 are used.
int FirstFreeAlmConfigNumber();
