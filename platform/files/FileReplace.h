#pragma once

// The one way the program replaces a whole file: the new content is written to a file beside it,
// checked to the last byte and the close, and only then renamed over the old one. A write that
// fails (a full disk, a size limit, a folder without room) leaves the old file as it was and no
// partial file behind.

#include <QByteArray>
#include <QString>

class QIODevice;

// Who may read a replaced file: as the old file allowed (a new file as the umask allows), or its
// owner alone (files holding secrets).
enum class TFileAccess { AsBefore, OwnerOnly };

// Replaces the content of the file at path (made when it is not there) by bytes. Returns "" on
// success, otherwise the system's reason ("No space left on device", "Permission denied", ...);
// errorNumber, when given, receives the error number (0 on success). A path that names a device
// or pipe is written in place. Never raises.
QString ReplaceFileContents(const QString& path, const QByteArray& bytes, int* errorNumber = nullptr,
                            TFileAccess access = TFileAccess::AsBefore);


// The same with what source holds from its position to its end, read in pieces (a copy of a file
// that need not fit in memory); a source that fails to read fails the replacement.
QString ReplaceFileFromDevice(const QString& path, QIODevice& source, int* errorNumber = nullptr);
