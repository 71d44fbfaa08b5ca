#include "platform/files/FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the content to fd; 0, or the error number of the first failure.
using TContentWriter = std::function<int(int fd)>;

int WriteAll(int fd, const char* data, qsizetype size)
{
    qsizetype written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size_t(size - written));
        if (n < 0 && errno != EINTR)
            return errno;
        written += std::max<ssize_t>(n, 0);
    }
    return 0;
}

int WriteAndClose(int fd, const TContentWriter& content)
{
    int error = content(fd);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

int WriteInPlace(const QByteArray& target, const TContentWriter& content)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd < 0 ? errno : WriteAndClose(fd, content);
}

// A new file beside target under a name nobody else uses (hidden, so folder scans pass it by);
// the descriptor, or -1 with errno set.
int OpenBeside(const QByteArray& target, QByteArray& partial, mode_t mode)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray name = target.mid(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        partial = folder + '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(partial.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int Replace(const QString& path, const TContentWriter& content, TFileAccess access = TFileAccess::AsBefore)
{
    if (path.isEmpty())
        return ENOENT;
    const QFileInfo info(path);
    // A link is followed, so the file it names gets the content and the link stays.
    const QByteArray target = QFile::encodeName(info.exists() ? info.canonicalFilePath() : info.absoluteFilePath());
    struct stat old{};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return EISDIR;
    if (exists && !S_ISREG(old.st_mode))
        return WriteInPlace(target, content);
    if (exists && ::access(target.constData(), W_OK) != 0)
        return errno;
    QByteArray partial;
    const bool ownerOnly = access == TFileAccess::OwnerOnly;
    // 0666 lets the umask decide a new file's rights, as for any other file of the program.
    const int fd = OpenBeside(target, partial, ownerOnly ? 0600 : 0666);
    if (fd < 0) {
        // A writable file in a folder that takes no new file is written in place; nothing else can.
        return exists && !ownerOnly && (errno == EACCES || errno == EPERM) ? WriteInPlace(target, content) : errno;
    }
    if (exists) {
        ::fchmod(fd, ownerOnly ? 0600 : old.st_mode & 07777);
        // The old owner is kept where the process may give it; the content matters more.
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    int error = WriteAndClose(fd, content);
    if (error == 0 && ::rename(partial.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0)
        ::unlink(partial.constData());
    return error;
}

QString Outcome(int error, int* errorNumber)
{
    if (errorNumber)
        *errorNumber = error;
    return error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString ReplaceFileContents(const QString& path, const QByteArray& bytes, int* errorNumber, TFileAccess access)
{
    return Outcome(
        Replace(path, [&bytes](int fd) { return WriteAll(fd, bytes.constData(), bytes.size()); }, access),
        errorNumber);
}

QString ReplaceFileFromDevice(const QString& path, QIODevice& source, int* errorNumber)
{
    return Outcome(Replace(path,
                           [&source](int fd) {
                               char chunk[1 << 16];
                               for (;;) {
                                   const qint64 n = source.read(chunk, sizeof chunk);
                                   if (n <= 0)
                                       return n == 0 ? 0 : EIO;
                                   if (const int error = WriteAll(fd, chunk, n); error != 0)
                                       return error;
                               }
                           }),
                   errorNumber);
}
