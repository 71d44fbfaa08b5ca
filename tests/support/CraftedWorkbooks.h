#pragma once

// Workbooks made by hand for the reading tests: a zip archive of the given parts (deflated, so
// a part of repeated bytes is large unpacked and small on disk), and a way to make an archive
// claim another unpacked size for its only part than it holds.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <utility>
#include <vector>
#include <zip.h>

// Writes the parts (archive name, content) as a new archive; false when that failed.
inline bool WriteWorkbookArchive(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts)
{
    int code = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
        return false;
    for (const auto& [name, content] : parts) {
        zip_source_t* source = zip_source_buffer(zip, content.constData(), zip_uint64_t(content.size()), 0);
        if (!source || zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// Sets the unpacked size that the local header and the central directory record of an
// archive's only part declare; false when the archive does not have them.
inline bool DeclareOnlyPartSize(const QString& path, quint32 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    auto put = [&bytes, size](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((size >> (8 * i)) & 0xFF);
    };
    const qsizetype local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const qsizetype central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    if (local < 0 || central < 0 || central + 28 > bytes.size())
        return false;
    put(local + 22);
    put(central + 24);
    return file.seek(0) && file.write(bytes) == bytes.size();
}
