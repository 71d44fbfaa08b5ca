#pragma once

// The access rights of a file written beside its target and renamed over it: the target's own
// when it exists, else those a newly created file gets (0666 less the umask), so an export is as
// private or as shared as the user's other new files.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <sys/stat.h>

// The process's umask. umask() can only read it by changing it for a moment, which a file made
// meanwhile by another thread would get, so the kernel's status of the process is read instead;
// 022 where that is not available.
inline mode_t FileCreationMask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 022;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (!line.startsWith("Umask:"))
            continue;
        bool ok = false;
        const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
        return ok ? mode_t(mask & 0777) : 022;
    }
    return 022;
}

inline mode_t ReplacementFileMode(const QString& target)
{
    struct stat existing {};
    if (::stat(QFile::encodeName(target).constData(), &existing) == 0)
        return existing.st_mode & 07777;
    return 0666 & ~FileCreationMask();
}
