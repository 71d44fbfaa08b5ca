/*
 * Stores raw-data files under numbered names in a folder and records them in a dBASE index there.
 * StoreRawDataFile is the whole path: it reads the content, takes the lock, opens or creates the
 * index, picks a free number, writes the file and appends its row. The index alone decides which
 * numbers are taken; files lying in the folder are not looked at.
 */
#include "intake/raw/RawFileIndex.h"

#include "core/base/DateHelpers.h"
#include "core/base/FileWrites.h"
#include "core/base/Services.h"
#include "core/base/TextHelpers.h"
#include "platform/dbase/DbfFile.h"

#include <QDir>
#include <QFile>
#include <vector>

namespace {

const std::vector<TDbfField>& RawIndexFields()
{
    // The order is the one in which StoreRawDataFile lists its values for Append, and the widths
    // 10 and 4 are those it cuts station and sensor to.
    static const std::vector<TDbfField> fields = {
        {QStringLiteral("ED_VONDAT"), TDbfFieldType::Date, 8, 0},
        {QStringLiteral("ED_BISDAT"), TDbfFieldType::Date, 8, 0},
        {QStringLiteral("ED_MSNR"), TDbfFieldType::Character, 10, 0},
        {QStringLiteral("ED_GBNR"), TDbfFieldType::Character, 4, 0},
        {QStringLiteral("ED_UBRNM_J"), TDbfFieldType::Character, 1, 0},
        {QStringLiteral("ED_FEHLER"), TDbfFieldType::Character, 2, 0},
        {QStringLiteral("ED_DDATEI"), TDbfFieldType::Character, 8, 0},
        {QStringLiteral("ED_VANTOR"), TDbfFieldType::Character, 20, 0},
    };
    return fields;
}

QVariant DateCell(double date)
{
    return date == NoRawFileDate ? QVariant() : QVariant(date);
}

QString MarkText(TRawFileMark mark)
{
    switch (mark) {
    case TRawFileMark::Manual:
        return QStringLiteral("M");
    case TRawFileMark::Job:
        return QStringLiteral("A");
    case TRawFileMark::None:
        break;
    }
    return QString();
}

QByteArray ContentOf(const TRawFileToStore& file)
{
    if (file.CopyFrom.isEmpty())
        return file.Content;
    QFile source(file.CopyFrom);
    if (!source.open(QIODevice::ReadOnly))
        throw ERawFileError(
            QStringLiteral("The raw file %1 cannot be read: %2").arg(file.CopyFrom, source.errorString()));
    return source.readAll();
}

void WriteWholeFile(const QString& path, const QByteArray& content)
{
    if (const QString error = ReplaceFileSaying(path, content); !error.isEmpty())
        throw ERawFileError(error);
}

} // namespace

ERawFileError::ERawFileError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString RawFileName(int number)
{
    // Numbers below 1000 get three digits, others five: 7 gives ED007 and 1234 gives ED01234,
    // which RawFileNumber reads back.
    return QStringLiteral("ED") + IntToZeroPadded(number, number < 1000 ? 3 : 5);
}

int RawFileNumber(const QString& name)
{
    int number = 0;
    const QString digits = name.mid(2, 5).trimmed();
    // The sign tests reject names such as ED+12, and also ED-0, which the test for negative
    // numbers lets through.
    if (!name.startsWith(QStringLiteral("ED"), Qt::CaseInsensitive) || !TryStrToInt(digits, number) ||
        number < 0 || digits.startsWith(QLatin1Char('+')) || digits.startsWith(QLatin1Char('-')))
        return -1;
    return number;
}

QString DefaultRawFolder(const QString& workspaceFolder)
{
    return WithTrailingSlash(WithTrailingSlash(workspaceFolder) + RawDataFolderName);
}

std::unique_ptr<TDbfFile> OpenRawIndex(const QString& folder)
{
    const QString path = WithTrailingSlash(folder) + RawIndexFileName;
    if (!QFile::exists(path)) {
        if (!QDir().mkpath(folder))
            throw ERawFileError(QStringLiteral("The raw-data folder %1 cannot be created.").arg(folder));
        TDbfFile::Create(path, RawIndexFields());
    }
    return std::make_unique<TDbfFile>(path);
}

// Goes on from the last undeleted row in index order, not from the highest number: rows 5, 9, 6
// give 7. If the next number is taken, or the last one is above 998 or unreadable, the lowest
// unused number is returned, or -1 when there is none. Numbers of deleted rows are free again.
int NextRawFileNumber(const TDbfFile& index)
{
    std::vector<bool> used(MaxRawFileNumber + 1, false);
    int last = -1;
    bool anyRow = false;
    for (int row = 0; row < index.RecordCount(); ++row) {
        if (index.IsDeleted(row))
            continue;
        const int number = RawFileNumber(index.Text(row, QStringLiteral("ED_DDATEI")));
        anyRow = true;
        last = number;
        if (number >= 0 && number <= MaxRawFileNumber)
            used[size_t(number)] = true;
    }
    if (!anyRow)
        return 0;
    if (last >= 0 && last <= 998 && !used[size_t(last + 1)])
        return last + 1;
    for (int n = 0; n <= MaxRawFileNumber; ++n)
        if (!used[size_t(n)])
            return n;
    return -1;
}

QString StoreRawDataFile(const QString& folder, const TRawFileToStore& file)
{
    const QString target = WithTrailingSlash(folder);
    // Read before the lock is taken, so a slow source holds up no other writer and an unreadable
    // one fails before the index is touched.
    const QByteArray content = ContentOf(file);
    // Held until the row is in; otherwise two threads could pick the same number.
    std::lock_guard<std::recursive_mutex> guard(RawDataFileLock);
    auto index = OpenRawIndex(target);
    const int number = index->RecordCount() > MaxRawFileNumber ? -1 : NextRawFileNumber(*index);
    if (number < 0)
        throw ERawFileError(
            QStringLiteral("The raw-data folder %1 holds %2 files; no raw-file number is free.")
                .arg(target)
                .arg(MaxRawFileNumber + 1));
    const QString name = RawFileName(number);
    // File first, row second, so a failed write leaves no row that names a missing file.
    WriteWholeFile(target + name, content);
    try {
        index->Append({DateCell(file.From), DateCell(file.To), LeftChars(file.Station, 10),
                       LeftChars(file.Sensor, 4), MarkText(file.Mark), QVariant(), name, QVariant()});
    } catch (...) {
        // A file without its row would never be converted, and its number would be taken again.
        QFile::remove(target + name);
        throw;
    }
    return name;
}
