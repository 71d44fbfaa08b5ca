#pragma once

// What a station's alarm call says, without a link: the answer to "F0047" cut into its alarm
// records (a "K06" item and the items that follow it), the value, time and limit items of a
// record, and the alarm texts and protocol lines built from them.

#include "core/base/DateHelpers.h"
#include "core/stations/StationRecords.h"

#include <QByteArray>
#include <QString>
#include <vector>

constexpr double AlarmNoValue = -9999999;
constexpr char AlarmBitCode[] = "9700";

// One "K06" item and the text up to the next one.
struct TAlarmRecord {
    QString SensorNumber;  // characters 9-12, upper case
    QString AlarmCode;     // characters 5-8
    QByteArray Items;      // what follows the K06 item
};
std::vector<TAlarmRecord> SplitAlarmRecords(const QByteArray& answer);

// The record's "K20" value: decimals and raw value; false when it has none.
struct TAlarmValue {
    int Decimals = 0;
    double Raw = AlarmNoValue;
};
bool FindAlarmValue(const QByteArray& items, TAlarmValue& value);
// "Err." + two digits for the loggers' error codes, else the value with its decimals.
QString AlarmValueText(const TAlarmValue& value);
// The alarm time from the record's "K13" items (code 070 sets the date, 071 the time of day);
// -1 when there is none.
TDateTime AlarmTimeFromItems(const QByteArray& items);
// Every 12-character item of the code in the text, in order.
std::vector<QByteArray> AlarmItems(const QByteArray& items, const char* code);

// The station and sensor an alarm text is about.
struct TAlarmSubject {
    QString StationNumber;
    QString StationName;
    QString SensorNumber;
    QString SensorName;
    QString Unit;
    TAlarmValue Value;
    TDateTime AlarmTime = -1;
};

// A limit alarm ("K52" item under an ordinary alarm code): the alarm text, and its protocol line
// at now.
QString LimitAlarmText(const QByteArray& k52, const TAlarmSubject& subject);
QString LimitAlarmLine(const TAlarmSubject& subject, const QString& text, TDateTime now);

// A status-bit alarm ("K52" item under the code 9700): one protocol line per set bit of its
// mask, named by the sensor's status channels, and the alarm text of all of them.
struct TBitAlarm {
    QString Lines;
    QString Text;
};
TBitAlarm BitAlarmText(const QByteArray& k52, const TAlarmSubject& subject, const TSsParameter& sensor, TDateTime now);
