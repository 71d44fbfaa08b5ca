#pragma once

// What the previews of a pool file show: every item of the raw file as a readable line, and the
// file's values as a temporary series for drawing.

#include "intake/pool/RawPoolEntries.h"

#include <QString>
#include <functional>
#include <memory>

class TTmpSensorData;

// Told each date item's day and how far through the row's days it is (percent).
using TRawPreviewProgress = std::function<void(double day, int percent)>;

// The status marks of a value: for station type "022" "/" (bit 0) and "!" (bit 1); for other
// loggers " (" + the 8 low bits, highest first + ")".
QString RawStatusMarks(const QString& stationType, unsigned char status);

// One line per item, each ending in CR LF: a K item's text with its description and, for a date
// item, the date; a value right-aligned in 8 characters with its own time, or the computed time
// in brackets, and its status marks when the file carries status.
QString RawFileListing(const QString& path, double firstDay, double lastDay, const TRawPreviewProgress& progress);

// The file's values as a temporary series in the pool folder, named station + sensor; error
// values become "no value" entries. Empty with error set (RawFileMissingText) when the file is
// gone. The caller owns the series; freeing it deletes its table.
std::unique_ptr<TTmpSensorData> RawFileSeries(const QString& poolFolder, const TRawPoolEntry& entry, int workspace,
                                              const TRawPreviewProgress& progress, QString& error);

// "File ~ (no longer) exists!" and "Delete this empty entry from the raw data list!" for a row
// whose file is gone.
QString RawFileMissingText(const QString& file);

// The previews' caption: "Rawdata management:  station / sensor   first - last  (file)".
QString RawPreviewCaption(const TRawPoolEntry& entry);
