/*
 * Reads the copied index table into entries, writes an entry as a list line and splits a selection
 * back into names. The file name closes the line between "/(" and ")", the marks by which
 * FileNameOfLine recovers it, so both must change together.
 */
#include "comm/link/RemoteFileList.h"

#include "core/base/DateHelpers.h"
#include "core/base/TextHelpers.h"
#include "platform/dbase/DbfFile.h"

namespace {

double DateOrDefault(const TDbfFile& table, int record, const QString& field)
{
    const double date = table.Date(record, field);
    return date > 0 ? date : EncodeDate(1980, 1, 1);
}

}  // namespace

QList<TRemoteFileEntry> ReadRemoteFileList(const QString& path)
{
    const TDbfFile table(path);
    // Checked once before the rows, so a table of another layout raises an error naming the field
    // instead of giving entries with blank parts.
    for (const char* field : {"ED_DDATEI", "ED_MSNR", "ED_GBNR", "ED_VONDAT", "ED_BISDAT"})
        if (table.FieldIndex(QLatin1String(field)) < 0)
            throw EDbfError(QStringLiteral("%1: no field %2").arg(path, QLatin1String(field)));
    QList<TRemoteFileEntry> entries;
    for (int r = 0; r < table.RecordCount(); ++r) {
        if (table.IsDeleted(r))
            continue;
        TRemoteFileEntry entry;
        entry.Name = table.Text(r, QStringLiteral("ED_DDATEI")).trimmed();
        entry.Station = MakeIdentifierText(table.Text(r, QStringLiteral("ED_MSNR")), 10);
        entry.Sensor = MakeIdentifierText(table.Text(r, QStringLiteral("ED_GBNR")), 4);
        entry.From = DateOrDefault(table, r, QStringLiteral("ED_VONDAT"));
        entry.To = DateOrDefault(table, r, QStringLiteral("ED_BISDAT"));
        entries << entry;
    }
    return entries;
}

QString RemoteFileListLine(const TRemoteFileEntry& entry)
{
    return entry.Station + QLatin1Char('/') + entry.Sensor + QStringLiteral("/ ") + FormatDateUser(entry.From) +
           QLatin1Char('-') + FormatDateUser(entry.To) + QStringLiteral(" /(") + entry.Name + QLatin1Char(')');
}

QStringList SelectedRemoteNames(const QString& selection)
{
    QStringList names;
    // The CR after the last name leaves an empty part, which ends the loop: "A.DAT\rB.DAT\r"
    // splits into three parts and gives two names.
    for (const QString& name : selection.split(QLatin1Char('\r'))) {
        if (name.size() < 2)
            break;
        names << name;
    }
    return names;
}
