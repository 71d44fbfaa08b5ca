#pragma once

#include "platform/files/FileReplace.h"

#include <QByteArray>
#include <QString>

class QImage;
class TPdfFileJob;

// Replaces the whole content of path (platform/files: written beside, checked, renamed over; the
// old file stays whole when anything fails). Returns "" on success, otherwise the user's report in
// the current language: which file could not be written and why.
QString ReplaceFileSaying(const QString& path, const QByteArray& bytes,
                          TFileAccess access = TFileAccess::AsBefore);
// The same for a picture in format ("PNG", "BMP", ...).
QString SaveImageFileSaying(const QImage& image, const QString& path, const char* format);

// Why a write failed with the system error errorNumber, in the current language where the
// language table has the reason ("The disk is full."), otherwise the system's text.
QString WriteFailureReason(int errorNumber);

// "The file <path> could not be written: <reason>" in the current language, the reason of the
// system error errorNumber in it too where the language table has one.
QString FileWriteFailureText(const QString& path, int errorNumber);

// Ends a print into a file (TPdfFileJob): "" when the file was written (or the print went to
// paper), otherwise the user's report as above.
QString FinishPrintSaying(TPdfFileJob& job);
