#pragma once

// Export texts written by the user as templates (the free-text header, ZRXP header values, SYNOP
// texts, replication folder and file names) with placeholders for the station and sensor
// numbers, a time, the storage interval and entries of a lookup list:
//   <PERIODIC(a,b)>        a for a periodic sensor (interval not 0), else b
//   <STATION(from,len)>    characters of the station number (1-based)
//   <SENSOR(from,len)>     the same of the sensor number
//   <DATETIME(format)>     the time in a date-time format (export format tokens)
//   <INTERVAL(unit,len)>   the interval as STRING (a time of day), whole HOURs, MINutes or SEConds
//   <LOOKUP(key)>          the key's value in the lookup list, the key itself when it has none
// Names are found in any case; arguments come in upper case. Placeholders nested in arguments are
// expanded, so a lookup key can be built from the numbers.

#include <QString>
#include <QStringList>
#include <stdexcept>

// A template that cannot be expanded: a number argument that is not a number, or expansions
// that do not end (a lookup value that leads back to its own key).
class EExportTemplateError : public std::runtime_error {
public:
    explicit EExportTemplateError(const QString& message);
    QString Message() const { return QString::fromStdString(what()); }
};

// lookup: "key=value" lines; null leaves LOOKUP placeholders as they are. An empty list is filled
// from the program folder's file lookupFileName at the first LOOKUP (and stays filled for the
// caller's later calls); a missing file leaves it empty. interval in 0.1 s. Raises
// EExportTemplateError.
QString ExpandExportTemplate(const QString& text, const QString& station, const QString& sensor,
                             const QString& lookupFileName, QStringList* lookup, double time, int interval);

// Joins a name made from a template to the export folder; false when the name is absolute or
// its ".." parts would lead out of the folder.
bool ExportPathInsideFolder(const QString& folder, const QString& name, QString& path);
