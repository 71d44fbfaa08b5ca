#pragma once

// Content types of static files by extension (lower case, without the dot). Filled once before
// the server listens and read without a lock afterwards: Qt's MIME database first, the system's
// media-types table for what it lacks.

#include <QByteArray>
#include <QHash>
#include <QString>

class TContentTypes {
public:
    // mediaTypesFile: the media-types table ("type ext ext ..." lines, "#" comments).
    void Load(const QString& mediaTypesFile = QStringLiteral("/etc/mime.types"));
    // Adds a pair unless the extension is listed already (the first source wins).
    void Add(const QByteArray& extension, const QByteArray& contentType);
    // The type for a file path's extension; "text/plain" without extension or entry.
    QByteArray ForPath(const QByteArray& path) const;

private:
    QHash<QByteArray, QByteArray> types;
};
