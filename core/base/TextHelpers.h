#pragma once

// Shared free routines for fixed-width texts, tolerant number reading, the positional date and
// time texts of loggers and exchange files, the allowed storage intervals, copies between texts
// and streams, and forced file deletion. Positions in the comments are 1-based, as in the file
// formats they read. Routines that read user or file text never raise unless stated.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <memory>

class QBuffer;
class QFile;
class QIODevice;

// The value that stands for "no value" in tables, statistics and failed date parsing.
constexpr double MissingValue = -9999999;

// ---- Texts

QString Blanks(int count);
// Cut to the first width characters, or filled in front up to width.
QString PadLeft(const QString& text, int width, QChar fill);
// Cut to the first width characters, or filled at the end up to width.
QString PadRight(const QString& text, int width, QChar fill);
// Trimmed of blanks and control characters, then filled at the end up to width; never cut.
QString TrimPadRight(const QString& text, int width, QChar fill);
QString LeftChars(const QString& text, int count);
QString RightChars(const QString& text, int count);
void ReplaceFirst(QString& text, const QString& oldText, const QString& newText);
// Replaces every occurrence; the search goes on after each inserted text, so it always ends.
void ReplaceAllText(QString& text, const QString& oldText, const QString& newText);
// Decimal text with leading zeros up to width; a longer text is cut to its first width digits.
QString IntToZeroPadded(qint64 number, int width);
// The count lowest bits, highest first, as "1" and "0".
QString BitsToText(quint32 value, int count);
// "T" or "F", the flag convention of the parameter tables.
QChar BoolToTF(bool flag);
// Upper case, only "0-9A-Z()-_", "1" when nothing is left, zero-padded in front to width.
QString MakeIdentifierText(const QString& text, int width);
// Appends the path separator unless the path already ends in one; an empty path becomes "/".
// Paths are built with "/" on this platform; the name is kept for its callers.
void AppendBackslash(QString& path);
// The folder with a "/" at its end; an empty folder stays empty, so it never turns into the root.
QString WithTrailingSlash(const QString& folder);
// The folder without one "/" at its end; the root "/" stays as it is.
QString WithoutTrailingSlash(const QString& folder);

// ---- Numbers

// The first "," becomes "." when the system's decimal separator is "." (and the reverse for ",").
QString LocalizeDecimalSeparator(const QString& text);
QString LocalizeDecimalSeparator(const QString& text, QChar separator);
// The number in the system's convention; raises EConvertError for a text that is not a number.
double StrToFloatLocal(const QString& text);
// The same without raising: false for a text that is not a number.
bool TryStrToFloatLocal(const QString& text, double& value);
// Whether a finite double can be kept in single precision without becoming infinite.
bool InSingleRange(double value);
// TryStrToFloatLocal for a value kept in single precision: false also beyond a single's range ("1e39").
// These readers never take "nan", "inf" or a value beyond a double ("1e999").
bool TryStrToSingleLocal(const QString& text, float& value);
// Keeps only "0-9Ee+-.,", then StrToFloatLocal; defaultValue when that fails.
double StrToFloatTolerant(const QString& text, double defaultValue);
// A stored single as the shortest decimal that reads back to the same single ("123.45", not
// "123.449997"), with the system's decimal separator; exponent form only below 1E-4 or from 1E15.
QString SingleToText(float value);
// The same decimal rounded (half away from zero) to at most maxDecimals decimals, trailing zeros
// dropped: the "0.##" form for 2. Rounding the decimal, not the binary value, shows 518910.3 as
// typed under "0.###".
QString SingleToText(float value, int maxDecimals);
// The same with exactly decimals decimals, zeros filled in: the "0.000" form for 3.
QString SingleToFixedText(float value, int decimals);
// Hexadecimal text (signed: two's complement of four bits per digit); -1 when empty or invalid.
qint32 HexToIntSigned(const QString& text, bool isSigned);

// ---- Positional time and date texts

// "hh:mm:ss" with hours 0-23, minutes and seconds 0-59, or exactly 24:00:00; missing parts are 0.
bool IsValidTimeText(const QString& text);
int TimeTextToSeconds(const QString& text);
// "hh:mm:ss" of the time of day (whole days dropped).
QString SecondsToTimeText(int seconds);
// "dd.mm.yy", "dd.mm.yyyy" or "dd.mmcyy" with a century code c; MissingValue when invalid.
TDateTime ParseDotDate(const QString& text);
QString DateToDDMMYY(TDateTime date);
QString DateToDottedDDMMYY(TDateTime date);
// "yyyymmddhhmmss"; MissingValue when the date part is invalid. Time parts are not range checked.
TDateTime ParseCompactDateTime(const QString& text);
bool IsLeapYearOfDate(TDateTime date);
// Day of the year counted from 1, rounded to the nearest day (a time after noon counts to the next).
int DayOfYearRounded(TDateTime t);
TDateTime YearStartOf(TDateTime date);
// The storage day of a stamp decided on the 0.1 s grid: a stamp on tenth index 0 belongs to the
// previous day.
TDateTime DayOfTimeStampTenths(TDateTime t);
bool IsValidStorageInterval(int seconds);

// ---- Streams and files

// Appends the stream's remaining bytes to text in pieces of 256 bytes; returns the count read.
// Nothing is read when size is 0.
int ReadStreamToString(QIODevice& stream, QByteArray& text, qint64 size);
// Writes the first length bytes of text in pieces of 256 bytes; nothing for length 0.
void WriteStringToStream(const QByteArray& text, QIODevice& stream, qint64 length);
// Writes the whole text in one piece; returns the count written (0 for an empty text).
int WriteStringToMemoryStream(const QByteArray& text, QBuffer& stream);
// Closes and frees the file stream; errors of the close are not reported.
void FreeFileStreamAndClose(std::unique_ptr<QFile>& stream);
// Makes the file writable, then deletes it; the result is that of the deletion.
bool DeleteFileForced(const QString& fileName);
// Whether the system locale is English (United States).
bool IsEnglishUSLocale();
