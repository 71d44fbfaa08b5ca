/*
 * Lists the root folders of the mounted volumes and finds the one a path lies under, by comparing
 * text only, so links in the path are not followed.
 */
#include "core/base/DriveRoots.h"

#include <QDir>
#include <QStorageInfo>

QStringList MountedDriveRoots()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (volume.isValid() && volume.isReady() && !roots.contains(volume.rootPath())) {
            roots << volume.rootPath();
        }
    }
    if (!roots.contains(QDir::rootPath())) {
        roots << QDir::rootPath();
    }
    roots.sort();
    return roots;
}

int DriveIndexOfPath(const QStringList& roots, const QString& path)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    int best = -1;
    qsizetype bestLength = -1;
    for (int i = 0; i < roots.size(); ++i) {
        const QString& root = roots.at(i);
        // The slash is added before the prefix test so that the root /mnt/a does not claim
        // /mnt/ab; "/" already ends in one.
        const bool holds = clean == root || clean.startsWith(root.endsWith('/') ? root : root + '/');
        if (holds && root.size() > bestLength) {
            best = i;
            bestLength = root.size();
        }
    }
    return best;
}
