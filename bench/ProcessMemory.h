#pragma once

// The memory of this process as the kernel counts it, for benches that measure what a load keeps.

#include <QByteArray>
#include <QFile>

namespace bench {

// A "kB" field of /proc/self/status ("VmRSS" resident now, "VmHWM" the peak so far); 0 when it
// cannot be read.
inline qint64 ProcessStatusKBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

} // namespace bench
