#pragma once

// A power utility's transfer file of hourly values (the graph window's "QMV"; no export type
// code): one line per day with the 24 full hours of the values as stored before any edit, missing
// hours filled from the series where its storage interval allows, else -9999. The file is
// tran_qmv/<P><station characters 7 to 10>.msp in the program folder.

#include <QString>
#include <functional>

class TSensorData;
struct TSsParameter;

// The file's name: P is the 11th character of the sensor's note (upper case) when the note holds
// "PARAMETER=", else "D". Empty when that character or the station number cannot be part of a
// file name.
QString MspFileName(const QString& stationNumber, const QString& note);

// Asked when the file exists: true replaces it, false writes nothing.
using TReplaceQuestion = std::function<bool()>;

QString ExportMspHourly(TSensorData& data, const TSsParameter& p, const QString& stationNumber, double start,
                        double end, const TReplaceQuestion& replace);
