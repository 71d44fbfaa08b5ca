#pragma once

// A raw-data pool whose next raw file cannot be written: a folder stands where the file would go,
// as a full or read-only disk would refuse it (a test running as root writes anywhere else).

#include "comm/link/KomObj.h"
#include "core/base/TextHelpers.h"
#include "intake/raw/RawFileIndex.h"
#include "platform/dbase/DbfFile.h"
#include "tests/support/FullDisk.h"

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

// What a read whose raw file could not be stored leaves, checked in a full-disk drill's child: the
// raw-file error naming the first file, nothing taken for written, no file or index row in the
// pool (poolFiles: the raw files found there).
inline void CheckNothingStored(TChildChecks& checks, const TKomObj& kom, const QString& rawFolder, qsizetype poolFiles)
{
    checks.Check(kom.ErrorCode == keRawFile, "the read fails with the raw-file error: " + kom.ErrorText);
    checks.Check(kom.ErrorText.contains("ED000"), "the message names the file: " + kom.ErrorText);
    checks.Check(!kom.RawFileWritten, "no raw file taken for written");
    checks.Check(RawIndexRows(rawFolder) == 0 && poolFiles == 0, "no file or index row in the pool");
}
