/*
 * Writes protocol text to its file and queues it for a printer under one lock, then has the viewer
 * refreshed. AppendToFile chooses between a plain append and ReplaceByTail, which rewrites an
 * overgrown file from its end.
 */
#include "comm/protocolfiles/ProtocolFiles.h"

#include "core/base/MessageService.h"
#include "core/base/Services.h"
#include "platform/files/FileReplace.h"
#include "shell/AlarmList.h"

#include <QFile>

namespace {

// The file's last part followed by the new text, replacing the file only once complete.
bool ReplaceByTail(const QString& fileName, qint64 size, const QByteArray& text, QString& error)
{
    QFile old(fileName);
    if (!old.open(QIODevice::ReadOnly) || !old.seek(size - ProtocolFileKeptPart)) {
        error = old.errorString();
        return false;
    }
    // The caller passes a size above the limit, so the seek position is positive: 0x100001 bytes
    // are read from 0x80001. The file is closed before it is replaced, because Windows refuses to
    // replace a file that is held open.
    const QByteArray tail = old.read(ProtocolFileKeptPart);
    old.close();
    error = ReplaceFileContents(fileName, tail + text);
    return error.isEmpty();
}

bool AppendToFile(const QString& fileName, const QByteArray& text, QString& error)
{
    QFile file(fileName);
    if (file.exists() && file.size() > ProtocolFileLimit)
        return ReplaceByTail(fileName, file.size(), text, error);
    // The write may only reach the buffer, so a full disk can first show at the flush.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(text) != text.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

void AppendProtocolFile(const QString& fileName, int printer, const QString& text)
{
    {
        // Held for file and printer queue only; the block ends before the view service is called.
        std::lock_guard<std::recursive_mutex> guard(ProtocolLogLock);
        QString error;
        if (!AppendToFile(fileName, text.toUtf8(), error))
            LogProgramLine(QStringLiteral("Protocol file %1 not written: %2").arg(fileName, error));
        if (printer >= 1 && printer <= 3)
            ProtocolLogs[size_t(printer - 1)] += text;
    }
    if (auto* views = TService<IProtocolFileViewService>::Get())
        views->RefreshViewer(fileName);
}

bool EmptyProtocolFile(const QString& fileName, QString& error)
{
    std::lock_guard<std::recursive_mutex> guard(ProtocolLogLock);
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return true;
    error = file.errorString();
    return false;
}
