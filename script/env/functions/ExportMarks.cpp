/*
 * Reads and writes the time up to which an export configuration has exported a sensor. Both public
 * functions go through Mark, where an absent new time means read and a present one means write.
 * Mark pads the numbers, has FindMarkTable turn the configuration name into a table description,
 * opens that table and then works on one row or walks through the rows. ReadMark and WriteMark
 * hide the two storage forms from it. Failures end as 0, so a caller cannot tell a missing mark
 * from a table that would not open.
 */
#include "script/env/functions/ExportMarks.h"

#include "core/base/DateHelpers.h"
#include "core/base/StationNumbers.h"
#include "core/db/ConfigNames.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceRows.h"
#include "platform/table/Table.h"

#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <optional>

namespace {

// Where a configuration keeps its marks and how a row names its sensor.
struct TMarkTable {
    QString TableName;
    // Column searched for station, Separator and sensor joined into one text.
    QString KeyField;
    QString Separator; // between station and sensor in the key
    bool TextMark;     // EXTRA text (automatic export) or OK_UNTIL date-time (replicating export)
};

std::optional<TMarkTable> FindMarkTable(const QString& workspacePath, int workspace, const QString& config)
{
    // The automatic exports are asked first; EXPO.INI is read only when this table does not open
    // or has no row for the name.
    if (auto list = OpenWorkspaceTable(workspacePath, QStringLiteral("AUTOEXPO"), workspace,
                                       TOpenMode::ReadOnly, false);
        list && LocateConfigName(*list, config)) {
        const QString index = list->FieldByName(QStringLiteral("INDEX")).AsString().trimmed();
        // INDEX becomes part of a table name, so anything but a plain name ends the search here,
        // without a try at EXPO.INI. An INDEX of 7 leads to table EXPO7.
        if (!IsPlainTableName(index)) {
            return std::nullopt;
        }
        return TMarkTable{QStringLiteral("EXPO") + index, QStringLiteral("SENSOR"), QStringLiteral("/"),
                          true};
    }
    const QString iniPath = StoredFilePath(workspacePath, QStringLiteral("EXPO.INI"));
    if (!QFileInfo(iniPath).isFile()) {
        return std::nullopt;
    }
    const QSettings ini(iniPath, QSettings::IniFormat);
    int section = 0;
    // The loop runs on after a match, so with the name in sections 2 and 5 the result is 5.
    for (int n = 1; n <= 10; ++n) {
        if (ini.value(QStringLiteral("%1/CONFIG_NAME").arg(n))
                .toString()
                .compare(config, Qt::CaseInsensitive) == 0) {
            section = n;
        }
    }
    if (section == 0) {
        return std::nullopt;
    }
    // The section is padded to two digits: 3 gives REPLICATE_TEXT03, 10 gives REPLICATE_TEXT10.
    // Keys in these tables join station and sensor without a separator.
    return TMarkTable{QStringLiteral("REPLICATE_TEXT%1").arg(section, 2, 10, QLatin1Char('0')),
                      QStringLiteral("MS_SS_NR"), QString(), false};
}

double ReadMark(TTable& table, const TMarkTable& marks)
{
    if (!marks.TextMark) {
        return table.FieldByName(QStringLiteral("OK_UNTIL")).AsDateTime();
    }
    try {
        return ParseYYYYMMDDHHNNSS(table.FieldByName(QStringLiteral("EXTRA")).AsString().left(14));
    } catch (const std::exception&) {
        return 0; // a mark that cannot be read counts as none
    }
}

void WriteMark(TTable& table, const TMarkTable& marks, double time)
{
    table.Edit();
    if (marks.TextMark) {
        TField& extra = table.FieldByName(QStringLiteral("EXTRA"));
        // Only the first 14 characters are the mark; whatever follows them in EXTRA is kept. A
        // text shorter than that has no rest and is replaced whole.
        extra.SetAsString(FormatYYYYMMDDHHNNSS(time) + extra.AsString().mid(14));
    } else {
        table.FieldByName(QStringLiteral("OK_UNTIL")).SetAsDateTime(time);
    }
    table.Post();
}

// Station and sensor as the tables hold them: padded when given; false for a number that
// cannot be one.
bool Normalise(QString& station, QString& sensor)
{
    // Empty numbers pass unchanged because Mark reads them as "not given"; both parameters are
    // padded in place.
    return (station.isEmpty() || TryStationNumber(station, station)) &&
           (sensor.isEmpty() || TrySensorNumber(sensor, sensor));
}

double Mark(const QString& workspacePath, int workspace, const QString& config, QString station,
            QString sensor, std::optional<double> newTime)
{
    if (!Normalise(station, sensor)) {
        return 0;
    }
    try {
        const std::optional<TMarkTable> marks = FindMarkTable(workspacePath, workspace, config);
        if (!marks) {
            return 0;
        }
        // Reading asks for read-only access; only a write opens the table for changes.
        const auto table = OpenWorkspaceTable(workspacePath, marks->TableName, workspace,
                                              newTime ? TOpenMode::Shared : TOpenMode::ReadOnly, false);
        if (!table) {
            return 0;
        }
        if (!station.isEmpty() && !sensor.isEmpty()) {
            if (!table->Locate({marks->KeyField}, {station + marks->Separator + sensor}, loCaseInsensitive)) {
                return 0;
            }
            if (!newTime) {
                return ReadMark(*table, *marks);
            }
            WriteMark(*table, *marks, *newTime);
            return *newTime;
        }
        // From here on only a write without a station continues: a read needs one exact row.
        if (!newTime || !station.isEmpty()) {
            return 0; // a station without its sensor names no row
        }
        // The sensor part begins right after the station, or one character later where the key has
        // a "/" between them.
        const int sensorStart = StationNumberLength + int(marks->Separator.size());
        for (table->First(); !table->Eof(); table->Next()) {
            const QString key = table->FieldByName(marks->KeyField).AsString();
            if (sensor.isEmpty() ||
                key.mid(sensorStart, SensorNumberLength).compare(sensor, Qt::CaseInsensitive) == 0) {
                WriteMark(*table, *marks, *newTime);
            }
        }
        // Also the answer after rows were written, since no single mark stands for them; the
        // result does not tell whether any row matched.
        return 0;
    } catch (const std::exception&) {
        return 0; // a table that cannot be used gives no mark
    }
}

} // namespace

double ReadExportedUntil(const QString& workspacePath, int workspace, const QString& config,
                         const QString& station, const QString& sensor)
{
    return Mark(workspacePath, workspace, config, station, sensor, std::nullopt);
}

double WriteExportedUntil(const QString& workspacePath, int workspace, const QString& config,
                          const QString& station, const QString& sensor, double time)
{
    // The time arrives as a present optional even when it is 0, so a 0 is written and not taken
    // for a read.
    return Mark(workspacePath, workspace, config, station, sensor, time);
}
