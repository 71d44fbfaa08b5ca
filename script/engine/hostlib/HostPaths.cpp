/*
 * Splits script file names as plain text and maps them onto this system's paths. The splitting
 * functions rest on LastDelimiter and so agree on where the folder ends, except ExtractFileDrive,
 * which looks only at the start of the name. No function here opens or tests a file, and
 * LocalFilePath alone depends on state outside its arguments, the process's current folder.
 */
#include "script/engine/hostlib/HostPaths.h"

#include <QDir>

namespace {

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

bool IsDelimiter(QChar c)
{
    return IsSeparator(c) || c == QLatin1Char(':');
}

qsizetype LastDelimiter(const QString& name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (IsDelimiter(name[i])) {
            return i;
        }
    }
    return -1;
}

bool HasDriveLetter(const QString& name)
{
    return name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].isLetter();
}

// The index of the extension's point, or -1.
qsizetype ExtensionStart(const QString& name)
{
    // A point inside a folder name does not count: in "v1.2\readme" the last delimiter lies behind
    // the point, so the result is -1.
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    return point > LastDelimiter(name) ? point : -1;
}

} // namespace

QString LocalFilePath(const QString& name, const QString& currentFolder)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (HasDriveLetter(path)) {
        path.remove(0, 2);
    }
    // An empty name or a bare "C:" stays empty instead of turning into the current folder.
    if (path.isEmpty()) {
        return {};
    }
    if (QDir::isRelativePath(path)) {
        const QString base = currentFolder.isEmpty() ? QDir::currentPath() : currentFolder;
        path = base + QLatin1Char('/') + path;
    }
    return QDir::cleanPath(path);
}

QString ExtractFileDrive(const QString& name)
{
    if (HasDriveLetter(name)) {
        return name.left(2);
    }
    if (name.size() < 2 || !IsSeparator(name[0]) || !IsSeparator(name[1])) {
        return {};
    }
    // "\\server\share": up to the separator after the share's name.
    int separators = 0;
    for (qsizetype i = 2; i < name.size(); ++i) {
        if (IsSeparator(name[i]) && ++separators == 2) {
            return name.left(i);
        }
    }
    // With fewer than two further separators, as in "\\server", the whole name is returned.
    return name;
}

QString ExtractFileDir(const QString& name)
{
    qsizetype end = LastDelimiter(name);
    // "C:\a.txt" keeps its root "C:\"; "/a" keeps "/".
    if (end > 0 && IsSeparator(name[end]) && !IsDelimiter(name[end - 1])) {
        return name.left(end);
    }
    // Without a delimiter end is -1, and left(0) gives an empty folder.
    return name.left(end + 1);
}

QString ExtractFileName(const QString& name)
{
    return name.mid(LastDelimiter(name) + 1);
}

QString ExtractFilePath(const QString& name)
{
    return name.left(LastDelimiter(name) + 1);
}

QString ExtractFileExt(const QString& name)
{
    const qsizetype point = ExtensionStart(name);
    return point >= 0 ? name.mid(point) : QString();
}

QString ChangeFileExt(const QString& name, const QString& ext)
{
    const qsizetype point = ExtensionStart(name);
    // ext brings its own point: "a.txt" with ".bak" gives "a.bak".
    return (point >= 0 ? name.left(point) : name) + ext;
}
