#pragma once

// Scripts name files the way the system's scripts always have: "\" between folders, "C:" for a
// drive, "\\server\share" for a network folder. These helpers take such names apart as text and
// turn them into paths of this system. "/" is accepted as a folder separator as well, so paths
// written for this system work unchanged.

#include <QString>

// The one mapping of a script's file name onto this system: "\" becomes "/", a drive letter
// stands for the root folder ("C:\data\a.txt" is "/data/a.txt"; "C:a.txt" is "a.txt" in the
// current folder), and a relative name is taken from currentFolder (empty: the process's).
QString LocalFilePath(const QString& name, const QString& currentFolder);

// The parts of a file name, by the last "\", "/" or ":".
QString ExtractFileDrive(const QString& name);  // "C:", "\\server\share", else empty
QString ExtractFileDir(const QString& name);    // the folder without its closing "\" (but "C:\")
QString ExtractFileName(const QString& name);
QString ExtractFilePath(const QString& name);   // up to and including the last delimiter
QString ExtractFileExt(const QString& name);    // ".ext" behind the last delimiter, or empty
QString ChangeFileExt(const QString& name, const QString& ext);
