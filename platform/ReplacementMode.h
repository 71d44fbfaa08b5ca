#pragma once

// The access rights of a file written beside its target and renamed over it: the target's own
// when it exists, else read and write for the owner and read for everybody else, so others can
// open an export on a shared folder.

#include <QFile>
#include <QString>
#include <sys/stat.h>

inline mode_t ReplacementFileMode(const QString& target)
{
    struct stat existing {};
    return ::stat(QFile::encodeName(target).constData(), &existing) == 0 ? existing.st_mode & 07777 : 0644;
}
