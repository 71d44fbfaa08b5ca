#pragma once

// One water-quality sonde on a COM port: the application protocol on the link. Replies are kept
// as received (address byte and CRC included) so fields are read at fixed offsets; every count
// the sonde reports is bounded before it is used. Used by one thread at a time.

#include "sonde/link/ModBusKomObj.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <optional>

constexpr int SondeMaxLogFiles = 9;
constexpr int SondeMaxSetupRows = 9;
constexpr int SondeMaxParameterRows = 40;
constexpr std::uint32_t SondeMaxLogRecords = 1u << 24;  // what a record index can address

struct TSondeLogFile {
    QByteArray Info;  // function 78 record of the file (55 bytes), empty until read
    bool SetupLoaded = false;
    QList<QByteArray> SetupRows;      // function 79 rows (256 bytes)
    QList<QByteArray> ParameterRows;  // function 79 rows (112 bytes)
};

constexpr int SondeMaxSettings = 20;
constexpr int SondeMaxParameters = 100;
constexpr int SondeMaxSdi12Codes = 14;

// One parameter of the sonde (function 72 record) with the counts of its variables and
// calibration values (-1 when the sonde did not answer).
struct TParameterSetup {
    QByteArray Record;
    int VariableCount = 0;
    int CalibValueCount = -1;
    int Handle() const { return ReplyByte(Record, 4) | ReplyByte(Record, 5) << 8; }
    QString FullName() const { return ReplyText(Record, 6, 33); }
    QString Units() const { return OemReplyText(Record, 48, 9); }
    QString PrecisionFormat() const { return ReplyText(Record, 89, 9); }
    QString DisplayFormat() const { return ReplyText(Record, 98, 9); }
    // The last reading (function 77): its status byte and its 16-byte value, the float first.
    std::uint8_t ReadingStatus = 0;
    QByteArray Reading;
    // The variable and calibration-value records (functions 73, 75; 256 bytes), once read.
    bool VariablesRead = false;
    QList<QByteArray> Variables;
    bool CalibValuesRead = false;
    QList<QByteArray> CalibValues;
};

// The fields of a variable or calibration-value record at their fixed offsets.
QString ValueRecordName(const QByteArray& record);
QByteArray ValueRecordAbbreviation(const QByteArray& record);  // 9 bytes as stored
QString ValueRecordUnits(const QByteArray& record);
QString ValueRecordFormat(const QByteArray& record);
QByteArray ValueRecordValue(const QByteArray& record);
// The choices text, up to the CRC, cut at a zero byte.
QString ValueRecordChoices(const QByteArray& record);
void SetValueRecordValue(QByteArray& record, const QByteArray& value);

// The sensor records of one slot (function 96; 237 bytes, an empty one when it could not be read).
struct TSensorSetup {
    int Slot = 0;
    QList<QByteArray> Records;
};
QString SensorRecordName(const QByteArray& record);
QString SensorRecordLabel(const QByteArray& record);
float SensorRecordValue(const QByteArray& record);
void SetSensorRecordValue(QByteArray& record, float value);

// The fields of a setting record (function 70) at their fixed offsets.
QString SettingGroup(const QByteArray& record);
QString SettingItem(const QByteArray& record);
QString SettingFormat(const QByteArray& record);
QByteArray SettingValue(const QByteArray& record);
// The choices text, one option per line, from offset 123 up to the CRC, cut at a zero byte.
QString SettingChoices(const QByteArray& record);
// The record with its 16-byte value replaced (a shorter value is padded with zero bytes).
void SetSettingValue(QByteArray& record, const QByteArray& value);

class TQuorvaneSonde {
public:
    // port 1..255 replaces 1, a non-empty frame (3 characters) "8E1", a speed (6) "19200".
    TQuorvaneSonde(int port, const QString& frame, const QString& speed, TSondeProgress progress = {});

    TModBusKomObj Link;
    QStringList LevelPasswords;  // levels 1..3, after a login
    bool DirectoryRead = false;
    QByteArray Directory;
    int LogFileCount = 0;
    std::array<TSondeLogFile, SondeMaxLogFiles> LogFiles;

    // The link's login with the password (at most 8 characters); then the level passwords.
    QString Login(int& level, const QString& password);
    void Logout();
    // Model + " / " + serial number.
    QString SondeText() const;

    QList<QByteArray> Settings;  // function 70 records, at most 20
    QList<TParameterSetup> Parameters;
    int ReportedParameterCount = 0;

    bool ReadPasswords();
    // Writes the stored password of level 1..3 (at most 8 characters).
    bool WritePassword(int level);
    // The count of settings (at most 20); -1 without a reply.
    int ReadSettingCount();
    // Setting n (1-based) read again; false leaves the stored record as it was.
    bool ReadSetting(int n);
    // Writes group, item and value of stored setting n.
    bool WriteSetting(int n);
    // The settings 1..count; a setting that cannot be read keeps its place empty. False when the
    // count could not be read.
    bool ReadSettings();
    // The 1-based setting whose group (and item, when given) matches exactly; 0 when none.
    int FindSetting(const QString& group, const QString& item = {}) const;
    // The count of parameters (0 when above 100); -1 without a reply.
    int ReadParameterCount();
    // The parameters with their variable and calibration-value counts; failed reads are skipped.
    void ReadParameters();
    // Parameter record n (1-based) read again, without its counts; nothing without a reply.
    std::optional<TParameterSetup> ReadParameter(int n);
    // The variables (calibration values) of parameter position p (0-based), unless read already;
    // records that cannot be read are left out. False when none could be read.
    bool ReadVariables(int p);
    bool ReadCalibValues(int p);
    // Writes variable i of parameter position p (abbreviation, units, value).
    bool WriteVariable(int p, int i);
    // Writes all calibration values of parameter position p; the sonde calibrates it.
    bool WriteCalibValues(int p);
    // The slots with sensor records (at most 15 each); false when the sonde did not answer.
    QList<TSensorSetup> Sensors;
    bool ReadSensors();
    // Writes the setup values of sensor setup s (1-based position in Sensors) to its slot.
    bool WriteSensorSetup(int s);
    // Driver name and version of slots FirstSlot..6 (function 99); true when a slot answered.
    struct TSlotInfo {
        QString Name, Version;
    };
    std::array<TSlotInfo, 7> SlotInfo;
    bool SlotInfoRead = false;
    bool ReadSlotInfo();
    std::uint8_t ActiveSlots = 0;  // bit s: slot s active
    bool ReadActiveSlots();
    bool WriteActiveSlots();
    // kind 0 the main software (slot 0), 1 a driver, 2 a driver with a sonde reset, 3 removes a
    // driver (no file).
    bool UpdateSoftware(int kind, int slot, const QString& file);
    // Resets a slot's driver; 255 the whole sonde.
    bool ResetSlot(int slot);
    // Resets parameter n (1-based position).
    bool ResetParameter(int n);
    const TParameterSetup* ParameterByHandle(int handle) const;
    // The 1-based position of the last parameter with the handle; -1 when none.
    int ParameterIndexOfHandle(int handle) const;
    // The date of manufacture, read once; 0 when the sonde's digits do not make a date.
    TDateTime ReadManufactureDate();
    // The readings of the parameters held (function 77); not sent without parameters.
    bool ReadCurrentValues();
    QByteArray Sdi12Order;  // one order code a byte
    bool ReadSdi12Order();
    // Writes the stored order (at most 14 codes).
    bool WriteSdi12Order();
    std::uint8_t DateOrder = 0;  // 0 MMDDYY, 1 DDMMYY, 2 YYMMDD
    std::uint8_t DateDelimiter = 0;
    bool ReadDateFormat();
    bool WriteDateFormat(int order, bool delimiter);
    // The sonde leaves framed mode for its terminal mode.
    bool EnterTerminalMode();
    // type 0 internal, 1 external.
    bool WriteBatterySettings(int type, float ampereHours, float startVolts, float endVolts);
    // n 0: the directory; 1..9 (above 9 counts 9): the information of log file n.
    bool ReadLogFileInfo(int n);
    // The setup and parameter rows of log file n (from its information); true also when single
    // rows failed.
    bool ReadLogFileSetup(int n);
    int LogFileId(int n) const;
    int LogFileById(int id) const;
    QString LogFileName(int n) const;
    TDateTime LogFileCreated(int n) const;
    // The record count of log file n, bounded by what the index addresses and the memory holds.
    int LogFileScans(int n) const;
    // The parameter rows held for log file n.
    int LogParameterCount(int n) const;
    // The 1-based setup row of log file n with group (and item, when given); 0 when none.
    int FindLogSetupRow(int n, const QString& group, const QString& item = {}) const;
    // The record index at a time; -1 when the sonde found none.
    int FindLogRecordByTime(int n, TDateTime t);
    // One record of the file with identifier id (data or annotation), or empty.
    QByteArray ReadLogRecord(int id, int index);
    // ReadLogRecord in two halves (see TModBusKomObj::SendRequest): the request, then its record.
    void RequestLogRecord(int id, int index);
    QByteArray AwaitLogRecord();
    // Adds an annotation (at most 80 characters, trimmed) to log file n.
    bool WriteAnnotation(int n, const QString& text);
    bool DeleteLogFileById(int id);
    // Deletes log file n; clears the log-file state.
    bool DeleteLogFile(int n);
    // Creates a log file of the type with the name; clears the log-file state.
    bool CreateLogFile(int type, const QString& name);
    bool EnableLogFile(int n);
    bool DisableLogFile(int n);
    // Writes the setup row of log file n with the group (and item) from the rows held; false
    // without sending when none matches.
    bool WriteLogSetupRow(int n, const QString& group, const QString& item = {});
    // The value of a setup row held (16 bytes), replaced in place.
    void SetLogSetupValue(int n, int row, const QByteArray& value);
    bool AddLogParameter(int n, int handle);
    bool RemoveLogParameter(int n, int handle);

private:
    const TSondeLogFile* LogFile(int n) const;
    void ClearLogFileState();
    TSondeProgress progress;
};

// The request data of a record read: 0, id, the index in three bytes low first, 0x80.
QByteArray LogRecordRequest(int id, int index);
