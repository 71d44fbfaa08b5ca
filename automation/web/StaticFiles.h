#pragma once

// Resolving a decoded request path under the web root: static files, directory index files,
// redirects, the CGI branch and error codes.

#include "automation/web/ContentTypes.h"
#include "automation/web/WebBase.h"

#include <QByteArray>

// An open static file; closes its descriptor when it goes.
class TOpenFile {
public:
    TOpenFile() = default;
    explicit TOpenFile(int fd) : fd(fd) {}
    TOpenFile(TOpenFile&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    TOpenFile& operator=(TOpenFile&& other) noexcept;
    ~TOpenFile();
    int Fd() const { return fd; }
    void Close();

private:
    int fd = -1;
};

struct TResolution {
    enum class TKind { File, Cgi, Redirect, Error };
    TKind Kind = TKind::Error;
    int Status = 404;
    // File
    TOpenFile File;
    int64_t Size = 0;
    int32_t LastWrite = 0;  // seconds since 1970
    QByteArray ContentType;
    // Cgi: the document to run (when already known, a directory's CGI index) and the path that
    // names it under the web root
    QByteArray CgiDocument;
    // Redirect
    QByteArray Location;
};

// The web root and its caches; shared by all connection threads.
class TWebRoot {
public:
    // folder: the web root without trailing "/". types must outlive the root.
    TWebRoot(const QByteArray& folder, const TContentTypes& types);

    const QByteArray& Folder() const { return folder; }
    // The folder with every symbolic link followed (empty when it does not exist).
    QByteArray CanonicalFolder() const;

    TResolution Resolve(const QByteArray& decodedPath);
    // A static file by its full local path: 403 outside the web root or inside its cgi-bin
    // folder (both by canonical path), 404 when it cannot be opened.
    TResolution OpenStaticFile(const QByteArray& localPath) const;
    // The index file of a directory path ("/", "/docs/") through the root cache.
    QByteArray FindIndexFileCached(const QByteArray& directory, bool& isCgi);

private:
    struct TIndex {
        QByteArray Path;
        bool IsCgi = false;
    };
    TIndex findIndexFile(const QByteArray& directory) const;

    QByteArray folder;
    const TContentTypes& types;
    TSortedCache<QByteArray, TIndex> rootCache;
};

// The extensions tried for a directory's program index (cgi-bin/<directory>/index + extension,
// in any case) when PATHEXT is not set.
constexpr char DefaultProgramExtensions[] = ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";

// Whether path lies inside folder (both canonical) with a separator after it.
bool PathInside(const QByteArray& path, const QByteArray& folder, Qt::CaseSensitivity cs = Qt::CaseSensitive);
// The path with every symbolic link followed; empty when it does not exist.
QByteArray CanonicalPath(const QByteArray& path);
bool IsRegularFile(const QByteArray& path);
