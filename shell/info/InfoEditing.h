#pragma once

// The rules of the information entry editor that do not need its window: reading the value
// edits, the stored time, saving with its clash check, and the picture formats of image entries.

#include "shell/info/InfoData.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// SUBTYPE of an image entry: the format of the picture in DATA.
enum TInfoPictureFormat { pfNone = 0, pfJpeg = 1, pfGif = 2, pfBitmap = 3 };

// The trimmed text as a number (either decimal separator); empty or unreadable gives
// MissingInfoValue.
float ParseInfoValue(const QString& text);
// Whether a value edit may be left: empty or a number.
bool IsInfoValueText(const QString& text);
// The entry time of a day and a time of day, cut to whole seconds.
double InfoEntryTime(double day, double timeOfDay);

enum class TInfoSaveResult { Saved, NoRight, Clash };

// Saves the draft as a new entry (no originalTime) or over the entry at originalTime, which
// moves when the draft's time differs. A time that holds another entry is refused and nothing is
// written. Without a graph window's cursor the three values are stored as missing.
TInfoSaveResult SaveInfoEntry(TInfoData& data, TInfoDraft draft, std::optional<double> originalTime,
                              bool mayEdit);
// Whether saving the draft would be refused for the time (the same test SaveInfoEntry makes).
bool InfoTimeClashes(TInfoData& data, double time, std::optional<double> originalTime);

// The picture format a file's extension names; pfNone for any other.
int InfoPictureFormatOfFile(const QString& fileName);
// The picture bytes of DATA in the format; a picture of no known format is kept as JPEG, so
// format is set to what the bytes hold. None when the picture cannot be encoded in the format.
std::optional<QByteArray> EncodeInfoPicture(const QImage& picture, int& format);
// The picture of DATA by SUBTYPE; a null image for another format or unreadable bytes.
QImage DecodeInfoPicture(const QByteArray& data, int format);
