/*
 * Gives a test a full disk or a file size limit without harming the machine. The full disk is made
 * in a child process: it takes its own view of the mounts, copies the folder into memory, covers
 * it with a small memory file system, puts the content back and fills the rest. That order
 * matters, since the mount hides the original files and nothing could be put back after filling.
 * The size limit works on the process itself and can be used in a child or, as an object, in the
 * running test.
 */
#include "tests/support/FullDisk.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <csignal>
#include <cstdio>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Every file under folder by its path relative to it; folders as entries without content.
struct TFolderCopy {
    QHash<QString, QByteArray> Files;
    QStringList Folders;
    qint64 Bytes = 0;
};

TFolderCopy CopyOf(const QString& folder)
{
    TFolderCopy copy;
    const QDir base(folder);
    // Hidden entries are asked for explicitly; without that, files whose names start with a dot
    // would be missing after the copy is put back.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        if (it.fileInfo().isDir()) {
            copy.Folders << relative;
            continue;
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            copy.Files[relative] = file.readAll();
        copy.Bytes += copy.Files[relative].size();
    }
    return copy;
}

bool PutBack(const QString& folder, const TFolderCopy& copy)
{
    const QDir base(folder);
    // Folders come first because opening a file for writing does not create the folder it lies in.
    for (const QString& sub : copy.Folders)
        if (!base.mkpath(sub))
            return false;
    for (auto it = copy.Files.cbegin(); it != copy.Files.cend(); ++it) {
        QFile file(base.filePath(it.key()));
        // Flushed here so that an error held back by the buffer is noticed, and not lost when the
        // file closes.
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size() || !file.flush())
            return false;
    }
    return true;
}

// Fills the file system under folder to its last page.
void Fill(const QString& folder)
{
    // Unbuffered, so each write meets the file system at once and a short count shows that it is
    // full. The file is left in place, as removing it would free the space again.
    QFile filler(QDir(folder).filePath(QStringLiteral(".fulldisk-filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    // Large pieces fill quickly; when one no longer fits whole, the next size takes what is left,
    // down to single bytes.
    for (const qint64 piece : {qint64(65536), qint64(4096), qint64(1)}) {
        const QByteArray zeros(piece, '\0');
        while (filler.write(zeros) == piece) {
        }
    }
}

} // namespace

int OnAFullDisk(const QString& folder, const std::function<int()>& body)
{
    return InChildProcess([&] {
        const QString target = QFileInfo(folder).absoluteFilePath();
        // The mounts are made private to the child before anything is mounted, otherwise the new
        // file system could also appear outside it. Without the needed rights the child reports
        // that and the body does not run.
        if (!QDir().mkpath(target) || unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return NoFullDiskHere;
        const TFolderCopy copy = CopyOf(target);
        // One mebibyte more than the content, since files occupy whole pages and folders need room
        // too: 10000 bytes of content give a size of 1058576.
        const QByteArray size = "size=" + QByteArray::number(copy.Bytes + (1 << 20));
        if (mount("tmpfs", QFile::encodeName(target).constData(), "tmpfs", 0, size.constData()) != 0)
            return NoFullDiskHere;
        if (!PutBack(target, copy))
            return NoFullDiskHere;
        Fill(target);
        return body();
    });
}

int WithFileSizeLimit(long bytes, const std::function<int()>& body)
{
    return InChildProcess([&] {
        const TFileSizeLimit limit(bytes);
        return limit.Holds() ? body() : NoFullDiskHere;
    });
}

TFileSizeLimit::TFileSizeLimit(long bytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    // Going past the limit also raises a signal that by default ends the process; with it ignored,
    // the write fails and the code under test sees the error.
    previousSoft = long(limit.rlim_cur);
    // The soft limit only, so the previous one can be given back.
    previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = rlim_t(bytes);
    holds = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TFileSizeLimit::~TFileSizeLimit()
{
    rlimit limit{};
    if (!holds || getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    // The limit goes back before the signal handler, so no write can meet the low limit while the
    // signal would end the process. The hard limit was read afresh and stays as it is.
    limit.rlim_cur = rlim_t(previousSoft);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previousHandler);
}

void TChildChecks::Check(bool holds, const QString& what)
{
    if (holds)
        return;
    // A failed check is counted and does not stop the body, so one run reports all that fail.
    ++failed;
    std::fprintf(stderr, "not so on a full disk: %s\n", qPrintable(what));
}
