#pragma once

// Protocol files of the polling and alarm jobs: texts appended under ProtocolLogLock, each file
// kept below 1 MiB by cutting it to its last 512 KiB, the text queued for a protocol printer,
// and open viewers of the file refreshed.

#include "core/base/ServiceRegistry.h"

#include <QString>

constexpr qint64 ProtocolFileLimit = 0x100000;
constexpr qint64 ProtocolFileKeptPart = 0x80000;

// The open viewers of protocol files (registered by the communication windows).
class IProtocolFileViewService {
public:
    virtual ~IProtocolFileViewService() = default;
    // Reloads the first open viewer of the file, in the user-interface thread; callable from any
    // thread.
    virtual void RefreshViewer(const QString& fileName) = 0;
};

// Appends text to the file (created when missing; written as UTF-8). A file larger than 1 MiB is
// first replaced by its last 512 KiB, written beside it and renamed over it. printer 1..3 also
// queues the text for that protocol printer; 0 queues nothing. A file that cannot be written
// gives a program-log line; the printer text and the viewer are updated all the same.
void AppendProtocolFile(const QString& fileName, int printer, const QString& text);

// Empties the file (the viewer's "Delete") under ProtocolLogLock, so an append that cuts the file
// meanwhile cannot bring back what was deleted. False, with the reason, when it cannot be written.
bool EmptyProtocolFile(const QString& fileName, QString& error);
