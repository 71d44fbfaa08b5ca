#pragma once

// The plain records every communication run passes around (the run record, the communication
// path, the answers kept during a link, the run-time texts of polling and alarm jobs), the
// constant tables of station types, path kinds and protocol families, the CRC-16 of the loggers'
// checked blocks and the "hh:mm" helpers. No state beyond the constant tables.
//
// Records are values: a copy copies its texts, so a record handed to another thread is its own.

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <span>

// ---- Station types

// One row of the station-type table.
struct TMsTyp {
    QString Name;
    std::int32_t Code = 0;
};

constexpr int StationTypeCount = 19;
// The station types in the order the communication window lists them.
std::span<const TMsTyp> StationTypes();
// The row index of a station-type code; -1 for a code the table does not hold (such a code is
// still used as it is).
int StationTypeIndex(std::int32_t code);

// ---- Communication-path kinds and protocol families

constexpr int CommPathKindCount = 15;
// Names of the path kinds; the index is KOMTYP of a communication path.
const QStringList& CommPathKindNames();

constexpr int ProtocolFamilyCount = 6;
// List texts of the protocol families; the index is TKomParameter::Protocol.
const QStringList& ProtocolFamilyNames();

// ---- Records

// One communication path. A record that holds no path has INDEXNR -1, empty texts, numbers 0,
// PARITY the zero character and both flow flags false.
struct TKomPortParameter {
    QString NAME;              // at most 100 characters
    std::int32_t INDEXNR = -1; // 1-9999 user paths, 10001 and up predefined, -1 none
    std::int32_t KOMTYP = 0;   // path kind 0..14
    std::int32_t COMNR = 0;    // serial port number
    std::int32_t BAUDRATE = 0;
    std::int32_t DATENBITS = 0; // 7 or 8
    QChar PARITY;               // "N", "E" or "O"
    std::int32_t STOPBITS = 0;  // 1 or 2
    bool FLOWXONXOFF = false;
    bool FLOWRTSCTS = false;
    QString MDMNAME; // modem or adapter; telephony device name for kind 14
    QString MDMINIT;
    QString MDMTEST;
    QString MDMCMDOK;
    QString MDMCMDERROR;
    QString MDMENDE;
    QString MDMRING;
    QString MDMACCEPT;
    QString MDMANWAHL; // before the number; PBX dial prefix for kind 13
    QString MDMANWAHLPOST;
    QString MDMVERBINDUNGOK; // one answer per line, lines separated by CR LF
    QString MDMVERBINDUNGERROR;
    std::int32_t MDMTIMEOUT = 0; // seconds

    bool operator==(const TKomPortParameter&) const = default;
};

// Answers kept during one link.
struct TOP1Parameter {
    QString IdentBlock; // the station's whole answer to "F0000"; heads every raw file of the link
    QString ValuesText; // result lines of a manual read of last stored or instantaneous values

    bool operator==(const TOP1Parameter&) const = default;
};

// Run-time texts at the head of a polling or alarm configuration record.
struct TKomRuntimeText {
    QString StatusText;
    QString LimitStatusText;
    double NextCallTime = 0; // 0 or less is shown as "---"
    QString StationText;
    QString SensorText;
    QString ValueKindText;
    QString StatusBarText;
    QString ExtraText1;
    QString ExtraText2;

    bool operator==(const TKomRuntimeText&) const = default;
};

// Maximum lengths of the record's short texts.
constexpr int FirmwareVersionLength = 4;
constexpr int StationNameLength = 40;
constexpr int StationCallNumberLength = 30;
constexpr int StationAddressLength = 4;
constexpr int StationSerialLength = 9;

// Read modes of a run.
enum TKomRunMode : std::int32_t {
    rmStoredData = 1,
    rmLastStoredValues = 2,
    rmInstantaneousValues = 3,
    rmRemoteDisplay = 100,
    rmSmallLogger80 = 110,
    rmSmallLogger81 = 111,
    rmSmallLogger82 = 112,
};

constexpr double NoReadDate = -9999999;

// Everything one communication run needs; copied whole into the connection object.
struct TKomParameter {
    QString WorkspaceDir; // ends with "/"; raw files go to its RAWDATA/ sub-folder
    QString StationTypeName;
    std::int32_t StationType = 0; // replaced by the code the station reports (K80)
    QString FirmwareVersion = QStringLiteral("V100");
    QString CallNumber;
    std::int32_t Protocol = 0; // protocol family 0..5
    bool AllSensors = false;
    QString SensorListText; // sensor number, " / ", name, CR LF per sensor
    QString Selection;      // sensor numbers of 4 characters; remote file names each ended by CR
    bool RemoteListFetched = false; // family 3: the station's file list is fetched, Selection names files
    bool AllData = false;
    double DateFrom = 0;
    double DateTo = 0;
    std::int32_t RunMode = rmStoredData;
    QString StationNumber;              // 10
    QString StationName;                // 40
    QString StationCallNumber;          // 30
    QString StationCommText2;           // 30, carried only
    QString StationAddress;             // 4 digits
    QString StationKey;                 // 4; "0000" means none
    std::int32_t StationCommValue1 = 0; // carried only
    std::int32_t StationCommValue2 = 0; // carried only
    std::int32_t CameraImageType = 0;
    std::int32_t StationLinkType = 0; // 7 satellite modem: longer time-outs
    std::int32_t StationRecordType = 0;
    std::int32_t StationProtocol = 0;
    QString StationSerial = QStringLiteral(" 192008N1");
    std::int32_t PathIndex = -1;
    std::int32_t StationSpeed = 19200;
    std::int32_t StationDataBits = 8;
    QChar StationParity = QLatin1Char('N');
    std::int32_t StationStopBits = 1;
    std::int32_t Kvr7000Setting1 = 16;
    std::int32_t Kvr7000Setting2 = 0;
    std::int32_t Kvr7000Setting3 = 0;
    TKomPortParameter Path;
    TOP1Parameter Answers;
    double ReadFrom = NoReadDate;
    double ReadTo = NoReadDate;
    QString ReadStationNumber; // 10
    QString ReadSensorNumber;  // 4 or "INFO"

    bool operator==(const TKomParameter&) const = default;
};

// Speed, data bits, parity and stop bits from a serial-settings text (characters 1-6 speed,
// 7 data bits, 8 parity letter, 9 stop bits); unreadable numbers give 19200, 8 and 1.
struct TSerialSettings {
    std::int32_t Speed = 19200;
    std::int32_t DataBits = 8;
    QChar Parity = QLatin1Char('N');
    std::int32_t StopBits = 1;
};
TSerialSettings ParseStationSerial(const QString& text);
// Sets StationSerial and the four values read from it.
void SetStationSerial(TKomParameter& p, const QString& text);

// ---- CRC-16 (XMODEM: polynomial 0x1021, initial 0, not reflected, no final XOR)

// The CRC of the first length characters (Latin-1 bytes); length is clamped to the text.
std::uint16_t CalcCrc16Text(const QByteArray& text, int length);
// The CRC of count bytes from start (0-based); 0 for count 0. The range is clamped to the array.
std::uint16_t CalcCrc16Bytes(std::span<const std::uint8_t> bytes, int start, int count);

// ---- "hh:mm" times

// "hh:mm" of a number of minutes (hours not wrapped).
QString MinutesToHHMM(int minutes);
// Hours from characters 1-2, minutes from 4-5; an unreadable hour counts 29 and an unreadable
// minute 59, so an empty text gives 1799, the unset time of a polling configuration.
int HHMMToMinutes(const QString& text);
