/*
 * Turns the key/value settings file and the exclusion list of a folder into a settings object, and
 * writes the settings back. Create reads the exclusion list and Load the settings file, so a
 * caller that needs both calls Create first and then Load on the result. The small readers in
 * front give each entry a fallback, so a missing or malformed one does not stop a load. Save
 * builds the complete file from the fields. It protects the password with a key tied to the
 * folder, so Load has to be given the folder that Save used.
 */
#include "export/oracle/OracleConfiguration.h"

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "platform/settings/ProtectedText.h"

#include <QHash>
#include <cmath>

namespace {

constexpr int PasswordNotProtectedText = 9610;
const QString SettingsFile = QStringLiteral("ORACLE.TXT");
const QString ExclusionFile = QStringLiteral("NO_ORACLE.TXT");
// The prefix of every protected form; any other value is an older plain password.
const QString ProtectedPrefix = QStringLiteral("{sb");

// A number other than 0 or the word True is true, 0 or False is false, anything else the default.
bool BooleanValue(const QHash<QString, QString>& values, const char* key, bool defaultValue)
{
    // A missing key and an empty value both end at the default: empty text is no number and
    // matches neither word.
    const auto it = values.constFind(QLatin1String(key));
    if (it == values.constEnd())
        return defaultValue;
    bool number = false;
    const double n = it->toDouble(&number);
    if (number && std::isfinite(n))
        return n != 0;
    if (it->compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (it->compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return defaultValue;
}

int IntegerValue(const QHash<QString, QString>& values, const char* key)
{
    // A missing key, "12.5" and a number beyond the range of int all give 0. For DAYS that means
    // nothing is purged, so an unreadable count cannot delete rows.
    bool ok = false;
    const int n = values.value(QLatin1String(key)).toInt(&ok);
    return ok ? n : 0;
}

QString TextValue(const QHash<QString, QString>& values, const char* key)
{
    return values.value(QLatin1String(key));
}

QString PasswordValue(const QString& stored, const QString& folder)
{
    // A protected value that cannot be opened becomes an empty password, and the rest of the load
    // goes on.
    if (!stored.startsWith(ProtectedPrefix))
        return stored;
    return UnprotectText(stored, folder).value_or(QString());
}

QString BooleanText(bool value)
{
    // BooleanValue takes either text back: -1 is a number other than 0.
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

} // namespace

TOracleConfiguration TOracleConfiguration::Create(const QString& folder)
{
    TOracleConfiguration settings;
    if (StoredFileExists(folder, ExclusionFile))
        settings.Exclusions = ReadSystemTextFile(StoredFilePath(folder, ExclusionFile));
    return settings;
}

void TOracleConfiguration::Load(const QString& folder)
{
    if (!StoredFileExists(folder, SettingsFile)) {
        Enabled = false;
        return;
    }
    // From here each field below is assigned, so a key left out of the file resets its field to
    // empty, 0 or false instead of keeping the earlier value. Exclusions is not touched. The keys
    // are looked up in capitals although Save writes some in mixed case, so the round trip relies
    // on ReadKeyValueFile returning them in capitals.
    const QHash<QString, QString> v = ReadKeyValueFile(StoredFilePath(folder, SettingsFile));
    Enabled = BooleanValue(v, "ENABLED", false);
    UseMonitor = BooleanValue(v, "USE_MONITOR", false);
    DatabaseName = TextValue(v, "DATABASENAME");
    UserName = TextValue(v, "USERNAME");
    Password = PasswordValue(TextValue(v, "PASSWORD"), folder);
    Days = IntegerValue(v, "DAYS");
    TableMode = IntegerValue(v, "TABLEMODE");
    TableName = TextValue(v, "TABLENAME");
    CombineId = BooleanValue(v, "COMBINEID", false);
    FnTimestamp = TextValue(v, "FN_TIMESTAMP");
    FnStationId = TextValue(v, "FN_STATIONID");
    FnSensorId = TextValue(v, "FN_SENSORID");
    FnValue = TextValue(v, "FN_VALUE");
    FnAttribute = TextValue(v, "FN_ATTRIBUTE");
    MsTableName = TextValue(v, "MSTABLENAME");
    FnmsStationName = TextValue(v, "FNMS_STATIONNAME");
    FnmsStationId = TextValue(v, "FNMS_STATIONID");
    FnmsStationPhone = TextValue(v, "FNMS_STATIONPHONE");
    SsTableName = TextValue(v, "SSTABLENAME");
    FnssSensorName = TextValue(v, "FNSS_SENSORNAME");
    FnssSensorId = TextValue(v, "FNSS_SENSORID");
    FnssStationId = TextValue(v, "FNSS_STATIONID");
}

QString TOracleConfiguration::Save(const QString& folder) const
{
    // The key lives beside the file, so every account that runs the installation reads it.
    const std::optional<QString> password = ProtectTextForInstallation(Password, folder);
    if (!password)
        return LangText(PasswordNotProtectedText);
    // A new setting needs a line here and a matching read in Load, or it is lost at the next
    // restart.
    const QStringList lines{
        QStringLiteral("ENABLED=") + BooleanText(Enabled),
        QStringLiteral("USE_MONITOR=") + BooleanText(UseMonitor),
        QStringLiteral("DATABASENAME=") + DatabaseName,
        QStringLiteral("USERNAME=") + UserName,
        QStringLiteral("PASSWORD=") + *password,
        QStringLiteral("DAYS=") + QString::number(Days),
        QStringLiteral("TABLEMODE=") + QString::number(TableMode),
        QStringLiteral("TABLENAME=") + TableName,
        QStringLiteral("COMBINEID=") + BooleanText(CombineId),
        QStringLiteral("FN_TIMESTAMP=") + FnTimestamp,
        QStringLiteral("FN_STATIONID=") + FnStationId,
        QStringLiteral("FN_SENSORID=") + FnSensorId,
        QStringLiteral("FN_VALUE=") + FnValue,
        QStringLiteral("FN_ATTRIBUTE=") + FnAttribute,
        QStringLiteral("MSTableName=") + MsTableName,
        QStringLiteral("FNMS_StationName=") + FnmsStationName,
        QStringLiteral("FNMS_StationID=") + FnmsStationId,
        QStringLiteral("FNMS_StationPhone=") + FnmsStationPhone,
        QStringLiteral("SSTableName=") + SsTableName,
        QStringLiteral("FNSS_SensorName=") + FnssSensorName,
        QStringLiteral("FNSS_SensorID=") + FnssSensorId,
        QStringLiteral("FNSS_StationID=") + FnssStationId,
    };
    return WriteTextLines(lines, StoredFilePath(folder, SettingsFile));
}

bool TOracleConfiguration::IsExcluded(const QString& station, const QString& sensor) const
{
    // The numbers are joined without a separator, so a match is unambiguous only with fixed-width
    // numbers: "12" with "3" and "1" with "23" both give "123". The whole line is compared, so
    // extra characters in it prevent a match.
    const QString key = station + sensor;
    for (const QString& line : Exclusions)
        if (line.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TOracleValueFieldStates OracleValueFieldStates(int tableMode, bool combineId)
{
    // Mode 0 without combining enables all three fields; with combining the sensor field goes off,
    // as the station column then holds both numbers. Mode 1 leaves only the sensor field, and only
    // without combining; mode 2 leaves none. The label follows combineId alone.
    TOracleValueFieldStates states;
    states.CombineEnabled = tableMode == 0;
    states.StationEnabled = tableMode == 0;
    states.SensorEnabled = (tableMode == 0 || tableMode == 1) && !combineId;
    states.StationLabel = combineId ? QStringLiteral("StationID/SensorID") : QStringLiteral("StationID");
    return states;
}
