/*
 * Puts files away in subfolders beside them and writes lists of lines as UTF-8 text. The subfolder
 * is made first, then a name not yet taken is chosen in it, then the content is copied or written.
 * A move is a copy followed by a delete that runs only after the copy reported success. Failures
 * come back as false, with the reason in the program log.
 */
#include "intake/import/ImportFileMoves.h"

#include "core/base/MessageService.h"
#include "platform/files/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString SubfolderOf(const QString& fileName, const QString& subfolder)
{
    return QFileInfo(fileName).absolutePath() + '/' + subfolder;
}

bool EnsureFolder(const QString& folder)
{
    if (QDir().mkpath(folder))
        return true;
    LogProgramLine("Import: folder " + folder + " cannot be created");
    return false;
}

bool WriteLines(const QString& path, const QStringList& lines)
{
    // The last line gets its CR LF too, and an empty list gives an empty text.
    QByteArray text;
    for (const QString& line : lines)
        text += (line + QStringLiteral("\r\n")).toUtf8();
    const QString error = ReplaceFileContents(path, text);
    if (!error.isEmpty())
        LogProgramLine("Import: " + path + " cannot be written: " + error);
    return error.isEmpty();
}

} // namespace

QString FreeFileNameIn(const QString& folder, const QString& fileName)
{
    const QFileInfo info(fileName);
    QString candidate = folder + '/' + info.fileName();
    const QString suffix = info.suffix().isEmpty() ? QString() : '.' + info.suffix();
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    // The number goes before the last suffix: with "a.b.txt" taken, the next tries are "a.b_1.txt"
    // and "a.b_2.txt". A name without a suffix, such as "data", becomes "data_1".
    for (int n = 1; QFileInfo::exists(candidate); ++n)
        candidate = folder + '/' + base + '_' + QString::number(n) + suffix;
    return candidate;
}

bool CopyIntoSubfolder(const QString& fileName, const QString& subfolder)
{
    const QString folder = SubfolderOf(fileName, subfolder);
    if (!EnsureFolder(folder))
        return false;
    const QString target = FreeFileNameIn(folder, fileName);
    QFile source(fileName);
    // The sizes are compared too, because MoveIntoSubfolder deletes the original on a true result
    // and a shorter copy would then be all that is left.
    if (source.copy(target) && QFileInfo(target).size() == QFileInfo(fileName).size())
        return true;
    QFile::remove(target);
    LogProgramLine("Import: " + fileName + " cannot be copied to " + target + ": " + source.errorString());
    return false;
}

bool DeleteImportedFile(const QString& fileName)
{
    QFile file(fileName);
    if (file.remove())
        return true;
    LogProgramLine("Import: " + fileName + " cannot be deleted: " + file.errorString());
    return false;
}

bool MoveIntoSubfolder(const QString& fileName, const QString& subfolder)
{
    return CopyIntoSubfolder(fileName, subfolder) && DeleteImportedFile(fileName);
}

bool WriteLinesIntoSubfolder(const QString& fileName, const QString& subfolder, const QStringList& lines)
{
    const QString folder = SubfolderOf(fileName, subfolder);
    return EnsureFolder(folder) && WriteLines(FreeFileNameIn(folder, fileName), lines);
}

bool RewriteFileLines(const QString& fileName, const QStringList& lines)
{
    return WriteLines(fileName, lines);
}
