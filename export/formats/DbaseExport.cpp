/*
 * Appends a series' values as rows to a dBase table that may already hold earlier exports.
 * ExportDbase3 settles the file name, has OpenOdTable find or create the table, then walks the
 * values after start and lets RowDateTime split each time into date and text. Errors of the table
 * come back as text instead of leaving as exceptions.
 */
#include "export/formats/DbaseExport.h"

#include "core/base/DateHelpers.h"
#include "core/base/SingleDecimal.h"
#include "core/base/TextHelpers.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataUnit.h"
#include "export/engine/ExportInfo.h"
#include "export/engine/ExportRange.h"
#include "export/engine/ExportTemplates.h"
#include "platform/dbase/DbfFile.h"
#include "platform/table/Table.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

// The date and the "HH:NN:SS" text of a row; 00:00 closes the day before.
void RowDateTime(double t, double& date, QString& time)
{
    // Day 45000.0 becomes date 44999 with "24:00:00", while 45000.5 stays on 45000 with
    // "12:00:00".
    if (AtMidnight(t)) {
        date = WholePart(t) - 1;
        time = QStringLiteral("24:00:00");
        return;
    }
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    DecodeDateTime(t, year, month, day, hour, minute, second, milli);
    date = WholePart(t);
    time = QStringLiteral("%1:%2:%3").arg(hour, 2, 10, QChar('0')).arg(minute, 2, 10, QChar('0')).arg(second, 2, 10, QChar('0'));
}

// The table file, created when missing; nullopt when it cannot be made or read.
std::optional<TDbfFile> OpenOdTable(const TExportInfo& info)
{
    const QString fileName = OdExportTableName(info.FileName) + QStringLiteral(".dbf");
    QString path;
    if (!ExportPathInsideFolder(info.ExportPath, fileName, path) || !QDir().mkpath(info.ExportPath))
        return std::nullopt;
    try {
        // A table whose name differs only in case is reused, so no second one is created beside
        // it.
        const QString existing = FindFileCaseInsensitive(info.ExportPath, fileName);
        if (existing.isEmpty())
            CreateOdExportTable(0, info.ExportPath, fileName);
        return TDbfFile(existing.isEmpty() ? path : existing);
    } catch (const EDbfError&) {
        return std::nullopt;
    }
}

} // namespace

QString ExportDbase3(TSensorData& data, const TExportInfo& info, const TSsParameter&, double start, double& end)
{
    // Works on a copy, as info is const; the completed name serves both the table and the error
    // message.
    TExportInfo named = info;
    if (QFileInfo(named.FileName).suffix().isEmpty())
        named.FileName += QStringLiteral(".dbf");
    std::optional<TDbfFile> table = OpenOdTable(named);
    if (!table)
        return QStringLiteral("Tabelle ") + named.ExportPath + u'/' + named.FileName +
               QStringLiteral(" kann nicht geöffnet werden!");
    const QString station = info.StationNumber;
    const QString sensor = info.SensorNumber;
    LocateFirstAfter(data, start);
    // The caller's end is changed before any row is written, so it may be lowered even when an
    // append then fails.
    end = EndAtLastValid(data, end);
    try {
        while (ValueNotAfter(data, end)) {
            // Kept apart because MoveBy changes CurTime and the skip below compares with the time
            // just written.
            const double written = data.CurTime;
            double date = 0;
            QString time;
            RowDateTime(written, date, time);
            table->Append({station, sensor, date, time, SingleAsDecimal(data.CurValue), QVariant()});
            // Goes on past values that are not later than the row just written: of three values at
            // 10:00 only the first gets a row.
            do
                data.MoveBy(1);
            while (!data.AtEnd && TimeNotAfter(data.CurTime, written));
        }
    } catch (const EDbfError& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}
