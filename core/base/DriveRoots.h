#pragma once

#include <QString>
#include <QStringList>

// The "drives" of this platform for the folder picker: the mounted volumes' root folders.

// The root folders of the mounted, ready volumes and "/", each once, sorted.
QStringList MountedDriveRoots();

// Index in roots of the root that holds path (or is path), the longest when several do; -1 when
// none does. path may hold redundant separators and "." or ".." steps.
int DriveIndexOfPath(const QStringList& roots, const QString& path);
