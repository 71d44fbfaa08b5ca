/*
 * Turns a decoded request path into an open file, a CGI document, a redirect or an error status.
 * Resolve first refuses suspicious spellings, then picks the branch by the path's form; a
 * directory goes through the cached index search. Static results end in OpenStaticFile, which
 * checks the canonical path, so symbolic links cannot lead out of the root or into the program
 * folder.
 */
#include "automation/web/StaticFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The extensions a directory's program index may have: PATHEXT's, by default the usual list.
QList<QByteArray> ProgramExtensions()
{
    const QByteArray set = qgetenv("PATHEXT");
    return (set.isEmpty() ? QByteArray(DefaultProgramExtensions) : set).split(';');
}

TResolution ErrorResolution(int status)
{
    TResolution result;
    result.Kind = TResolution::TKind::Error;
    result.Status = status;
    return result;
}

}  // namespace

TOpenFile& TOpenFile::operator=(TOpenFile&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak; the self-assignment test
        // keeps that from closing the very one being moved.
        Close();
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

TOpenFile::~TOpenFile()
{
    Close();
}

void TOpenFile::Close()
{
    if (fd >= 0)
        ::close(fd);
    // Marks it closed, so the destructor after an explicit Close does not close a number the
    // system may have given to another file.
    fd = -1;
}

QByteArray CanonicalPath(const QByteArray& path)
{
    return QFileInfo(QString::fromUtf8(path)).canonicalFilePath().toUtf8();
}

bool IsRegularFile(const QByteArray& path)
{
    struct stat info {};
    return stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool PathInside(const QByteArray& path, const QByteArray& folder, Qt::CaseSensitivity cs)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    // The separator keeps siblings apart: with folder "/www", "/www/a" is inside but "/www2/a" is
    // not. The folder itself does not count as inside either.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    return path.size() > prefix.size() &&
           QString::fromUtf8(path.left(prefix.size())).compare(QString::fromUtf8(prefix), cs) == 0;
}

TWebRoot::TWebRoot(const QByteArray& folder, const TContentTypes& types) : folder(folder), types(types) {}

QByteArray TWebRoot::CanonicalFolder() const
{
    return CanonicalPath(folder);
}

TResolution TWebRoot::Resolve(const QByteArray& decodedPath)
{
    // Two dots are refused anywhere, so even "/a..b.html" gets 403.
    if (decodedPath.contains('\\') || !decodedPath.startsWith('/') || decodedPath.contains("..") ||
        decodedPath.contains(':') || decodedPath.contains("//"))
        return ErrorResolution(403);
    // Compares eight characters including the slash, so "/CGI-BIN/x" matches. "/cgi-bin" alone
    // does not; it is redirected below to "/cgi-bin/", which does. CgiDocument stays empty here.
    if (decodedPath.mid(1, 8).compare("cgi-bin/", Qt::CaseInsensitive) == 0) {
        TResolution cgi;
        cgi.Kind = TResolution::TKind::Cgi;
        return cgi;
    }
    if (decodedPath.endsWith('/')) {
        bool isCgi = false;
        const QByteArray index = FindIndexFileCached(decodedPath, isCgi);
        if (!isCgi)
            return OpenStaticFile(index);
        TResolution cgi;
        cgi.Kind = TResolution::TKind::Cgi;
        cgi.CgiDocument = index;
        return cgi;
    }
    // Only a dot in the last segment marks a file: "/v1.2/docs" is redirected to "/v1.2/docs/",
    // while "/docs/a.html" is opened.
    if (decodedPath.lastIndexOf('.') > decodedPath.lastIndexOf('/'))
        return OpenStaticFile(folder + decodedPath);
    TResolution redirect;
    redirect.Kind = TResolution::TKind::Redirect;
    redirect.Status = 302;
    redirect.Location = decodedPath + '/';
    return redirect;
}

TResolution TWebRoot::OpenStaticFile(const QByteArray& localPath) const
{
    const QByteArray root = CanonicalFolder();
    const QByteArray file = CanonicalPath(localPath);
    // No canonical path means the target does not exist; a dangling link is answered with 403, a
    // plain missing file with 404.
    if (file.isEmpty())
        return ErrorResolution(QFileInfo(QString::fromUtf8(localPath)).isSymLink() ? 403 : 404);
    // The cgi-bin folder by name in any case, and by its canonical path should it be a link.
    const QByteArray cgiFolder = CanonicalPath(folder + "/cgi-bin");
    if (!PathInside(file, root) || PathInside(file, root + "/cgi-bin", Qt::CaseInsensitive) ||
        PathInside(file, cgiFolder))
        return ErrorResolution(403);
    TOpenFile opened(::open(file.constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // fstat asks about the descriptor, not the path, so type, size and time describe the file that
    // is really open.
    if (opened.Fd() < 0 || fstat(opened.Fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return ErrorResolution(404);
    posix_fadvise(opened.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    TResolution result;
    result.Kind = TResolution::TKind::File;
    result.Status = 200;
    result.File = std::move(opened);
    result.Size = info.st_size;
    result.LastWrite = ClampUnixTime(info.st_mtim.tv_sec);
    result.ContentType = types.ForPath(file);
    return result;
}

TWebRoot::TIndex TWebRoot::findIndexFile(const QByteArray& directory) const
{
    for (const char* name : {"index.html", "index.htm"})
        if (IsRegularFile(folder + directory + name))
            return {folder + directory + name, false};
    // The program's folder names the index in any case, as the extensions are written in capitals.
    const QByteArray programs = folder + "/cgi-bin" + directory;
    const QStringList names = QDir(QString::fromUtf8(programs)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // The order of the extensions decides, not that of the names: with ".COM;.EXE", index.com wins
    // over index.exe. Entries such as "" or "." are skipped.
    for (const QByteArray& extension : ProgramExtensions())
        if (extension.size() >= 2 && extension.startsWith('.')) {
            const QString wanted = QStringLiteral("index") + QString::fromUtf8(extension);
            for (const QString& name : names)
                if (name.compare(wanted, Qt::CaseInsensitive) == 0 && IsRegularFile(programs + name.toUtf8()))
                    return {programs + name.toUtf8(), true};
        }
    // Nothing was found; this path lets OpenStaticFile produce the usual error for a missing
    // index.
    return {folder + directory + "index.html", false};
}

QByteArray TWebRoot::FindIndexFileCached(const QByteArray& directory, bool& isCgi)
{
    // A known directory is answered without looking at the disk again, the fallback path for a
    // missing index included.
    if (std::optional<TIndex> known = rootCache.Find(directory)) {
        isCgi = known->IsCgi;
        return known->Path;
    }
    const TIndex found = rootCache.Insert(directory, findIndexFile(directory));
    isCgi = found.IsCgi;
    return found.Path;
}
