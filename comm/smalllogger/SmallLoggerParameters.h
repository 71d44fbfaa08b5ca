#pragma once

// The small loggers' parameter blocks without a link: the block read with "F1000", decoded into
// the values the operating window shows, and the "F1003" telegram built from them again.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <array>

// Units of the window's unit lists: m, mm (cm for the Quintarra), ft.
enum class TLoggerUnit { Metre = 0, Small = 1, Foot = 2 };

// Brontal firmware generation 1, 2 or 3 of a version text.
int BrontalGeneration(const QString& version);

// How the block of a model and version is read: its length with sum and CR, and the sum start.
struct TParameterRead {
    int Length = 0;
    int SumStart = 0;
};
TParameterRead ParameterReadOf(int stationType, const QString& version);

// The decoded block; values in the unit's display measure (see DecodeParameterBlock).
struct TParameterBlock {
    int StationType = 0;
    QString Version;
    QString Station;
    QString Sensor;
    int StorageIndex = 0;
    std::uint8_t Tenths = 0;  // written back unchanged
    std::array<std::uint8_t, 2> Kept{};
    TLoggerUnit Unit = TLoggerUnit::Metre;
    bool WaterLevel = false;  // measuring mode "Water level", else "Depth"
    double SystemLength = 0;  // the Quintarra's pulley circumference
    double Delta = 0;
    double Value = 0;
    int ErrorCode = -1;  // the measured value's error code, -1 for a measurement
    int BaudIndex = 0;
    QChar SdiAddress;
    std::array<int, 4> DtrMinutes{};
    int DtrDuration = 0;
    double Correction = 1;
    int QueryIndex = 0;
    int PurgeInterval = 0;
    int PurgeDuration = 0;
    TDateTime LoggerTime = 0;
    int BatteryTenths = 0;
};

// A measured raw value: an error code (0-15) above 65519 or below -32752, else -1.
int MeasuredErrorCode(int raw);

// Decodes a block of the station type and version; false when it is shorter than the model's
// block. century is the PC's year rounded down to a multiple of 100.
bool DecodeParameterBlock(const QByteArray& block, int stationType, const QString& version, int century,
                          TParameterBlock& values);

// The commands a telegram carries besides the values.
struct TTelegramCommands {
    bool Erase = false;
    bool SetValue = false;
    bool Turn = false;  // the Quintarra's direction of rotation, the Cirrel's pump
    bool English = false;
    bool SetClock = false;
    TDateTime Clock = 0;      // the PC's time when the clock is set
    int ReadBaudIndex = -1;   // the index last read, sent in place of the chosen one on dialled links
};

// The 6 clock bytes: year in the century, month, day, and the time of day in whole seconds + 1.
QByteArray ClockBytes(TDateTime now);
// The "F1003" telegram of the values, with checksum and CR.
QByteArray BuildParameterTelegram(const TParameterBlock& values, const TTelegramCommands& commands);

// ---- Unit changes and edit ranges of the operating window

struct TUnitValues {
    double SystemLength = 0;  // or circumference
    double Delta = 0;
    double Value = 0;
};
// The values converted from one unit into another; the Brontal's and Cirrel's system length is
// shown in metres with unit mm in "Water level" mode, the Quintarra's circumference in mm.
TUnitValues ConvertUnit(int stationType, bool waterLevel, TLoggerUnit from, TLoggerUnit to, TUnitValues values);

enum class TParameterEdit { SystemLength, Value, Delta, Circumference };
struct TEditRange {
    QString Text;  // e.g. "0.01 - 250 m"
    float Low = 0;
    float High = 0;
    double Default = 0;
    int MessageId = 0;
};
// The range of an edit; old is Brontal generation 1 or old Cirrel firmware.
TEditRange EditRangeOf(int stationType, TParameterEdit edit, TLoggerUnit unit, bool old);
// Reads an edit text tolerantly; true when the number lies within the range.
bool CheckEditValue(const TEditRange& range, const QString& text, double& value);
