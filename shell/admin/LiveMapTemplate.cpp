/*
 * Keeps the text templates of sensors in live_map.txt of a workspace, one "key=<TEXT>...</TEXT>"
 * entry per line. Both public functions read the whole file with ReadLiveMap, change the lines in
 * memory and hand them to WriteLiveMap, so entries they do not touch are written back too, trimmed
 * and without blank lines. A failed read ends the call before anything is written.
 */
#include "shell/admin/LiveMapTemplate.h"

#include "core/base/FileWrites.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFile>

namespace {

// The file's non-empty lines; path is where it is or would be. False with error when it cannot be read.
bool ReadLiveMap(const QString& workspaceFolder, QString& path, QStringList& lines, QString& error)
{
    // The name is matched in any case, so a file named Live_Map.txt is updated instead of gaining
    // a second one beside it.
    path = FindFileCaseInsensitive(workspaceFolder, QStringLiteral("live_map.txt"));
    if (path.isEmpty()) {
        path = QDir(workspaceFolder).filePath(QStringLiteral("live_map.txt"));
        // A missing file counts as an empty list, and path already names the file to create.
        return true;
    }
    // A file that cannot be read is never taken as empty: its other entries would be lost.
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly)) {
        error = path + QStringLiteral(": ") + existing.errorString();
        return false;
    }
    // Older installations wrote it in the Windows code page; the other entries keep their text.
    lines = ReadSystemTextLines(existing.readAll());
    for (QString& line : lines)
        line = line.trimmed();
    lines.removeAll(QString());
    return true;
}

bool WriteLiveMap(const QString& path, const QStringList& lines, QString& error)
{
    // With no entries left the file is removed, not written empty; one that does not exist is no
    // error.
    if (lines.isEmpty()) {
        QFile file(path);
        if (file.exists() && !file.remove())
            error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    error = ReplaceFileSaying(path, (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    return error.isEmpty();
}

}  // namespace

bool WriteLiveMapTemplate(const QString& workspaceFolder, const QString& station, const QString& sensor,
                          const QString& templateText, QString& error)
{
    error.clear();
    QString path;
    QStringList lines;
    if (!ReadLiveMap(workspaceFolder, path, lines, error))
        return false;
    const QString key = SensorId(station, sensor);
    const auto isEntry = [&key](const QString& line) {
        // Only the part before the first equals sign is compared, so a template text may contain
        // such signs itself.
        return line.section(QLatin1Char('='), 0, 0).trimmed().compare(key, Qt::CaseInsensitive) == 0;
    };
    const auto found = std::find_if(lines.begin(), lines.end(), isEntry);
    // An empty text removes the sensor's entry; otherwise the entry is replaced in its place or
    // added at the end.
    if (templateText.isEmpty()) {
        if (found != lines.end())
            lines.erase(found);
    } else {
        const QString entry = key + QStringLiteral("=<TEXT>") + EscapeTagText(templateText) + QStringLiteral("</TEXT>");
        if (found != lines.end())
            *found = entry;
        else
            lines << entry;
    }
    return WriteLiveMap(path, lines, error);
}

bool RenameStationInLiveMap(const QString& workspaceFolder, const QString& oldNumber, const QString& newNumber,
                            QString& error)
{
    error.clear();
    QString path;
    QStringList lines;
    if (!ReadLiveMap(workspaceFolder, path, lines, error))
        return false;
    // The slash belongs to the prefix, so renaming 12 to 15 turns 12/4 into 15/4 but leaves 123/4
    // alone.
    const QString oldPrefix = oldNumber + QLatin1Char('/');
    bool renamed = false;
    for (QString& line : lines) {
        if (line.startsWith(oldPrefix, Qt::CaseInsensitive)) {
            line = newNumber + QLatin1Char('/') + line.mid(oldPrefix.size());
            renamed = true;
        }
    }
    // When no line matched, or there was no file, this succeeds without writing.
    return !renamed || WriteLiveMap(path, lines, error);
}
