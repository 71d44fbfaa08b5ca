/*
 * Collects export lines in a buffer, writes them to a temporary file and swaps that file into the
 * target's place. The order is Open, lines through Writer, then Commit, which flushes, syncs,
 * closes and renames. An object destroyed or reopened before a successful Commit drops its
 * temporary file through Discard.
 */
#include "export/engine/ExportTextFile.h"

#include "core/base/LangTexts.h"
#include "export/engine/ExportTextFormats.h"
#include "platform/ReplacementMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t WriteChunk = 64 * 1024;
constexpr int ExportFileNotWrittenText = 9725;

// A file that cannot be made or put in place names itself; a full disk keeps its own message.
QString TargetErrorText(const QString& target, int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return FileErrorText(error);
    return LangText2(ExportFileNotWrittenText, target, FileErrorText(error));
}

// A write may take only part of the data, so the loop goes on from where it stopped; a call
// interrupted by a signal is repeated.
bool WriteAll(int fd, const char* data, size_t length, int& error)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += n;
        length -= size_t(n);
    }
    return true;
}

} // namespace

QString FileErrorText(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return QStringLiteral("Not enough drive space!");
    return QString::fromLocal8Bit(std::strerror(error));
}

// True may only mean that the line is buffered, so a failure reported here can concern earlier
// lines.
bool TTextLineWriter::WriteLine(const std::string& line, QString& errorText)
{
    buffer += line;
    buffer += "\r\n";
    return buffer.size() < WriteChunk || Flush(errorText);
}

bool TTextLineWriter::Flush(QString& errorText)
{
    int error = 0;
    const bool written = WriteAll(fd, buffer.data(), buffer.size(), error);
    // Emptied after a failure too, so a later Flush will not report the lost text: the caller has
    // to stop at the first false.
    buffer.clear();
    if (!written)
        errorText = FileErrorText(error);
    return written;
}

TExportTextFile::~TExportTextFile()
{
    Discard();
}

// Works in any state, including before Open. The writer goes first because it borrows the
// descriptor; text it still holds is dropped.
void TExportTextFile::Discard()
{
    writer.reset();
    if (fd >= 0)
        ::close(fd);
    fd = -1;
    if (!temporary.isEmpty())
        QFile::remove(temporary);
    temporary.clear();
}

QString CreateExportFolder(const QString& folder)
{
    return QDir().mkpath(folder) ? QString() : QStringLiteral("Cannot create the folder %1").arg(folder);
}

QString TExportTextFile::Open(const QString& path, bool append)
{
    Discard();
    target = path;
    const QFileInfo info(path);
    if (QString error = CreateExportFolder(info.absolutePath()); !error.isEmpty())
        return error;
    // The temporary file lies in the target's folder because a rename cannot cross file systems.
    // mkostemp overwrites the X characters, after which pattern holds the real name.
    QByteArray pattern = QFile::encodeName(info.absolutePath() + "/." + info.fileName() + ".XXXXXX");
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return TargetErrorText(path, errno);
    temporary = QFile::decodeName(pattern);
    ::fchmod(fd, ReplacementFileMode(path));
    writer = std::make_unique<TTextLineWriter>(fd);
    if (append && info.exists()) {
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            return LangText2(ExportFileNotWrittenText, path, old.errorString());
        int error = 0;
        // Goes straight to the descriptor, which keeps the order right because the new writer's
        // buffer is still empty. After an error, the temporary file is left for Discard.
        for (QByteArray chunk; !(chunk = old.read(WriteChunk)).isEmpty();)
            if (!WriteAll(fd, chunk.constData(), size_t(chunk.size()), error))
                return FileErrorText(error);
    }
    return {};
}

QString TExportTextFile::Commit()
{
    QString errorText;
    if (!writer || !writer->Flush(errorText))
        return errorText;
    // Synced before the rename, so that a crash does not leave the target's name on data that
    // never reached the disk. The first error is kept, and the descriptor is closed either way.
    int error = ::fsync(fd) != 0 ? errno : 0;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    // Reset before any return, or Discard would close the number a second time. After an error the
    // temporary name is kept so that Discard removes the file.
    fd = -1;
    if (error == 0 && ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error != 0)
        return TargetErrorText(target, error);
    temporary.clear();
    writer.reset();
    return {};
}

void WriteTextLine(TTextLineWriter& writer, const std::string& line, QString& errorText)
{
    // WriteLine sets the text only on failure, so clearing it first makes a non-empty text the
    // caller's sign of an error.
    errorText.clear();
    if (!line.empty())
        writer.WriteLine(line, errorText);
}

void WriteTextLine(TTextLineWriter& writer, const QString& line, QString& errorText)
{
    WriteTextLine(writer, ToExportCodePage(line), errorText);
}
