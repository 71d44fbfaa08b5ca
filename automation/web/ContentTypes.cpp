/*
 * Builds a table from extension to content type and answers lookups from it. Load fills it through
 * Add, which keeps the first entry for a key, so the order of the sources decides.
 */
#include "automation/web/ContentTypes.h"

#include <QFile>
#include <QMimeDatabase>

void TContentTypes::Add(const QByteArray& extension, const QByteArray& contentType)
{
    const QByteArray key = extension.toLower();
    if (!key.isEmpty() && !contentType.isEmpty() && !types.contains(key))
        types.insert(key, contentType);
}

void TContentTypes::Load(const QString& mediaTypesFile)
{
    const QMimeDatabase database;
    for (const QMimeType& type : database.allMimeTypes())
        for (const QString& suffix : type.suffixes()) {
            // Only the text after a file name's last dot is ever looked up.
            if (suffix.contains(QLatin1Char('.')) || types.contains(suffix.toLower().toUtf8()))
                continue;
            // Qt's preferred type for the suffix, not whichever type lists it first.
            const QMimeType preferred =
                database.mimeTypeForFile(QStringLiteral("x.") + suffix, QMimeDatabase::MatchExtension);
            Add(suffix.toUtf8(), preferred.isDefault() ? type.name().toUtf8() : preferred.name().toUtf8());
        }
    QFile table(mediaTypesFile);
    // Without the table file, Qt's types stand alone.
    if (!table.open(QIODevice::ReadOnly))
        return;
    while (!table.atEnd()) {
        const QByteArray line = table.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> words = line.simplified().split(' ');
        // "text/html html htm" adds two entries; a type without extensions adds none.
        for (int i = 1; i < words.size(); ++i)
            Add(words[i], words[0]);
    }
}

QByteArray TContentTypes::ForPath(const QByteArray& path) const
{
    const int dot = path.lastIndexOf('.');
    // A dot before the last slash belongs to a folder: "/a.b/readme" has no extension.
    if (dot < 0 || dot < path.lastIndexOf('/'))
        return "text/plain";
    // Keys are stored in lower case, so "X.HTML" finds html.
    return types.value(path.mid(dot + 1).toLower(), "text/plain");
}
