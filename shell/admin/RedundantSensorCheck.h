#pragma once

// The comparison of a monitored sensor with its redundant partner: the means of both series over
// one or two time windows before the end of their common data. A difference at or above the
// allowed one, or a side with too few usable values, is reported in the alarm list (and to the
// sensor's message recipient) and may lock the sensor; a locked sensor is not compared until a
// user unlocks it. Runs in the caller's thread (a polling job's end, a script).

#include <QString>
#include <QStringList>

class TSensorData;
struct TSsParameter;

// Result bits of one window.
enum TRedundantWindowBits {
    rwDifference = 1,      // the difference of the means reaches the limit
    rwMonitoredShort = 2,  // the monitored sensor has no value, or fewer than half usable
    rwPartnerShort = 4,    // the partner has a usable value for fewer than half of those times
};

struct TRedundantWindowResult {
    int Bits = 0;
    float Difference = 0;
    int MonitoredUsable = 0;  // usable values of the monitored sensor in the window
    int PartnerUsable = 0;    // value times with a usable partner value
};

// The value with at most maxDecimals decimals (trailing zeros dropped), in the user's notation.
QString FormatDecimals(double value, int maxDecimals);

// Compares the monitored cursor's values after from + 1 s up to to with the partner's values
// interpolated at their times (adapted by p's RedFactorA and RedOffsetB).
TRedundantWindowResult CompareRedundantWindow(TSensorData& monitored, TSensorData& partner, const TSsParameter& p,
                                              double from, double to, float limit);

// The alarm-list text of a window result; empty for result 0. A side without any usable value is
// named as such, since a difference against its mean of 0 would mean nothing.
QString RedundantWindowMessage(const TRedundantWindowResult& result, float limit, const QString& station,
                               const QString& sensor, const TSsParameter& p);

// Whether a window result locks the sensor: exactly a difference, or exactly a monitored side
// with too few values; a partner short of data, or both together, only report.
bool RedundantResultLocks(int bits);

// Compares one monitored sensor with its partner and writes its RED_SENS row once, after both
// windows; true when this comparison locked the sensor. A sensor that is not monitored, switched
// off, locked or showing the partner's data, or whose series (or partner) cannot be read, is left
// as it is.
bool CheckRedundantSensor(int workspace, const QString& station, const QString& sensor);

// CheckRedundantSensor for every entry (station: characters 1-10, sensor: 11-14); true when at
// least one locked its sensor.
bool CheckRedundantSensorList(int workspace, const QStringList& list);
