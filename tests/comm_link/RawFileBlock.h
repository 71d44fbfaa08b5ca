#pragma once

// A raw-data pool whose next raw file cannot be written: a folder stands where the file would go,
// as a full or read-only disk would refuse it (a test running as root writes anywhere else).

#include "core/base/TextHelpers.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"

#include <QDir>
#include <QFile>

inline void BlockNextRawFile(const QString& rawFolder)
{
    const int number = NextRawFileNumber(*OpenRawIndex(rawFolder));
    QDir().mkpath(WithTrailingSlash(rawFolder) + RawFileName(number));
}

// The rows of the pool's index; 0 when it has none.
inline int RawIndexRows(const QString& rawFolder)
{
    const QString index = WithTrailingSlash(rawFolder) + RawIndexFileName;
    return QFile::exists(index) ? TDbfFile(index).RecordCount() : 0;
}
