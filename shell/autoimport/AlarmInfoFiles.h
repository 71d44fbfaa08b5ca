#pragma once

// Files of an outside system in a watched folder: ".ALARM" files carry limit alarms (alarm-list
// entries, information entries and new values), ".INFO" files observers' notes (information
// entries of stations and sensors), and a file whose path holds "Random.MIS" is a station alarm.
// Each file is moved to "Done" (or deleted) after it was read, or to "Error" when a block failed.

#include "core/stations/StationRecords.h"

#include <QString>
#include <QStringList>

// Writes an information entry into MSINFO (no sensor) or INFO + sensor of the station folder;
// an entry at the same time is replaced. Returns "" or the error text.
QString AddInfoEntry(int workspace, const QString& station, const QString& sensor, double time, double value,
                     double value2, double newValue, const QString& note, const QStringList& data,
                     const QStringList& newData);

// The alarm-list text of one LIMIT block (a status block whose value names no channel: "STATUS: "
// and the value).
QString LimitAlarmMessage(const QString& limitType, bool start, const QString& value, const QString& limit,
                          double time);

// The value of a status block, channel "-" state: true when it names a channel 1..16 and a state
// 0 or 1 (at most five characters after the hyphen are read).
bool ReadStatusValue(const QString& value, int& channel, int& state);
// The alarm-list text of a status block: text 693, the channel's name and its text for the state,
// joined by ": ".
QString StatusChannelMessage(const TStatusChannel& channel, int state);

void ImportAlarmFile(int workspace, const QString& fileName, int notifyAddress, bool moveToDone);
void ImportInfoFile(int workspace, const QString& fileName, bool moveToDone);
void ImportRandomMisFile(int workspace, const QString& fileName, bool moveToDone);
