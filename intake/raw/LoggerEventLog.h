#pragma once

// Imports a logger's event log (a raw file of block kind 12, registered with the sensor "INFO")
// as information entries of the station (MSINFO) and of its sensors (INFO + sensor) in the
// station's folder. Entries are keyed by their time: importing the same log again adds nothing.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

// The note of a limit-alarm item (K52) at the given decimals.
QString LimitEventText(const QByteArray& item, int decimals);

// Reads the text, or rawFolder + fileName when no text is given, and enters its events.
// showDate, when given, is told the date of each entry. Returns the number of entries added.
// Unreadable items are skipped and named in a program-log line; database errors propagate.
int ImportLoggerEventLog(const QString& workspaceFolder, const QString& rawFolder, const QString& fileName,
                         const std::optional<QByteArray>& text,
                         const std::function<void(double date)>& showDate = nullptr);
