#pragma once

// Station and sensor parameter records as the program holds them. A station's settings are one
// row of MS_DATEI.DB in its workspace folder, a sensor's one row of SS_DATEI.DB in its station
// folder (core/stations/StationParams.h reads and writes them).

#include "core/stations/VirtualSensorDefs.h"

#include <QString>
#include <array>

// ---- Station record (MS_DATEI)

struct TMsParameter {
    QString Nr;    // up to 10 characters, upper case
    QString Name;  // 40
    int MapSymbol = 1;
    float Easting = 0;
    float Northing = 0;
    TOneBasedArray<float, 5> MapX;
    TOneBasedArray<float, 5> MapY;
    int MapExtra1 = 0;
    int MapExtra2 = 0;
    QString PhoneNumber;  // 30
    QString CommText2;    // 30
    QString Address;      // 4, "0000"
    QString Key;          // 4, logger access key; stored protected
    // The stored protected key when this installation cannot open it (its key file lost or
    // damaged): written back as it stands while Key stays blank, so a save never erases it.
    QString UnopenedKey;
    int AlarmType = 0;
    int OutputType = 0;
    int ImageType = 0;
    int CommType = 0;
    int DeviceType = 25;
    int ProtocolType = 0;
    QString SerialSettings;  // 9, " 192008N1"
    int CommExtra = -1;
    int KVR7000CountryCode = 16;
    int KVR7000Commune = 0;
    int KVR7000Receiver = 0;
    int TimeZone = -1;  // index, 24 = UTC, half-hour steps; -1 none
    int Hidden = 0;
    QString Location;  // 100
    QString Note;      // 250
    int UsageType = 0;  // 0 unspecific, 1 surface water, 2 groundwater, 3 meteorology, 4 quality
    QString MainSensor;              // 4, "0010"
    QString WaterName;               // 40
    QString WaterSequence;           // 80
    QString RiverKm;                 // 7
    QString TopoMapNr;               // 5
    QString MunicipalityCode;        // 8
    QString CatchmentArea;           // 9
    QString CatchmentText;           // 50
    QString Nr2;                     // 13
    QString Upstream;                // 13
    QString Downstream;              // 13
    QString Operator;                // 60
    QString DischargeInterventions;  // 40
    QString IniText;                 // 250

    bool operator==(const TMsParameter&) const = default;
};

// ---- Sensor record (SS_DATEI)

struct TStatusChannel {
    QString ChannelName;   // 20
    QString ChannelText1;  // 5
    QString ChannelText0;  // 5
    bool operator==(const TStatusChannel&) const = default;
};

struct TRefRecord {
    double RefDate = 0;  // day from which the record applies
    float RefValue = 100;
    int RefAux = 0;
    int RefOp = 0;  // 1 reference + value, 2 reference - value
    QString RefNote;  // 70
    bool operator==(const TRefRecord&) const = default;
};

constexpr int MaxLimitLevels = 6;
constexpr int MaxStatusChannels = 16;
constexpr int RefRecordCount = 5;
constexpr int SiteTextCount = 13;

// The widths of a sensor's NAME and UNIT columns.
constexpr int SensorNameWidth = 40;
constexpr int SensorUnitWidth = 10;

struct TSsParameter {
    QString Nr;    // up to 4 characters, upper case
    QString Name;  // SensorNameWidth
    QString Unit;  // SensorUnitWidth
    int Hidden = 0;
    int MapSymbol = 1;
    float Easting = 0;
    float Northing = 0;
    float Height1 = 0;
    float Height2 = 0;
    TOneBasedArray<float, 5> MapX;
    TOneBasedArray<float, 5> MapY;
    int MapExtra1 = 0;
    int MapExtra2 = 0;
    int Aperiodic = 0;
    int Interval = 9000;  // 0.1 s
    int AuxInt1 = 0;
    int AuxInt2 = 0;
    bool Average = true;
    bool Summate = false;
    bool Manual = false;
    int TimeOutput = 0;
    int ExtraInfo = 0;
    int ValueWidth = 10;
    int Decimals = 3;
    int Tolerance = 1;
    bool ShowChanged = true;
    bool ShowNotForStatistics = true;
    QString PrintHeader;  // 80
    int GraphType = 0;
    QString YAxisText;  // 30
    int AuxInt3 = 0;
    float YMax = 50;
    float YMin = 0;
    float DaySumYMax = 100;
    float DaySumYMin = 0;
    float MonthSumYMax = 1000;
    float MonthSumYMin = 0;
    float YearSumYMax = 5000;
    float YearSumYMin = 0;
    bool OutputCalc = false;
    float OutputFactor = 1;
    float OutputOffset = 0;
    QString OutputUnit;  // 10
    double DataFrom = 0;
    double DataTo = 0;
    double DataNew = 0;
    bool RawTransfer = true;
    bool RawTransferAuto = true;
    float RawFactorA = 1;
    float RawOffsetB = 0;
    bool Plausibility = true;
    float PlausiMax = 9999999;
    float PlausiMin = -9999999;
    float PlausiGradient = 9999999;
    int OutOfRangeNotify = 0;
    int StatusOptions = 0;
    bool BinPackedUnipolar = false;
    int BinPackedDecimals = 0;
    TOneBasedArray<QString, 4> AuxText;  // 8 each
    QString Note;                        // 250
    int VirtualType = 0;                 // TVirtualType
    TVirtualDefPtr VirtualDef;           // owned; null for a measured sensor
    int UsageType = 0;  // 0 unspecific, 1 status, 2 gauge, 3 groundwater, 4 meteorology, 5 quality
    unsigned char WeatherCode = 0;
    int StatusChannelCount = 16;
    TOneBasedArray<TStatusChannel, MaxStatusChannels> StatusChannels;
    bool RefActive = false;
    TOneBasedArray<TRefRecord, RefRecordCount> RefRecords;
    TOneBasedArray<QString, SiteTextCount> SiteTexts;
    int RedundantMode = 0;
    double RedLastCheck = 0;
    double RedLockTime = 0;
    int RedDataFrom = 0;
    bool RedCheckOff = false;
    bool RedLockOff = false;
    QString RedStation;  // 10
    QString RedSensor;   // 4
    float RedFactorA = 1;
    float RedOffsetB = 0;
    float RedDiff1 = 0;
    int RedTimeWin1 = 0;
    float RedDiff2 = 0;
    int RedTimeWin2 = 0;
    float RedDiffValue1 = 0;
    float RedDiffValue2 = 0;
    int LimitCount = 0;
    TOneBasedArray<int, MaxLimitLevels> LimitKind;  // 0 upper, 1 lower
    TOneBasedArray<float, MaxLimitLevels> LimitValue;
    TOneBasedArray<int, MaxLimitLevels> LimitNotifyUp;
    TOneBasedArray<int, MaxLimitLevels> LimitNotifyDown;
    TOneBasedArray<QString, MaxLimitLevels> LimitText;
    int NotifyAllLimits = 0;
    int LimitExtra = 0;
};

// Widths of the site texts 1..13.
constexpr std::array<int, SiteTextCount> SiteTextWidths = {3, 7, 7, 7, 12, 3, 5, 60, 80, 20, 20, 20, 10};

// -1 for a negative index, else (index - 24) half-hours in days.
double TimeZoneIndexToDays(int index);

// The records of a new station or sensor: defaults, texts blank-padded to their widths.
void InitStationParams(const QString& number, TMsParameter& p);
void InitSensorParams(const QString& number, TSsParameter& p);
void FreeVirtualDefinition(TSsParameter& p);

// The reference operation and value in force: with RefActive, the last of the five records (from
// the fifth down) whose date and operation are both non-zero; otherwise 0 and 0.
void GetActiveReference(const TSsParameter& p, int& refOp, float& refValue);
