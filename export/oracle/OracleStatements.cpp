/*
 * Builds the SQL texts of the export from the table and column names in the configuration. The
 * helpers at the top quote names and assemble whole statements from name lists, and the public
 * functions only choose which names go in. The order of those names is the order of the "?" marks,
 * so callers must bind their values in the same order. CombineId and an empty or filled
 * FnAttribute change the columns, and the table, the procedure and its parameter list must all
 * follow them alike.
 */
#include "export/oracle/OracleStatements.h"

namespace {

QString Q(const QString& name)
{
    return QuoteIdentifier(name);
}

QString Column(const QString& name, TSqlDialect dialect, TSqlType type, int size = 0, int scale = 0)
{
    return Q(name) + QLatin1Char(' ') + SqlTypeName(dialect, type, size, scale);
}

// The columns of the value table that identify a row besides the time.
QStringList IdColumns(const TOracleConfiguration& s)
{
    // Both the primary key and the delete statement use this list, so a delete names the full key
    // and meets at most one row.
    return s.CombineId ? QStringList{s.FnStationId} : QStringList{s.FnStationId, s.FnSensorId};
}

QString QuotedList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& n : names)
        quoted << Q(n);
    return quoted.join(QStringLiteral(", "));
}

// Names A and B give A = ? AND B = ?, with both names quoted; the marks follow the order of the
// list.
QString Conditions(const QStringList& names)
{
    QStringList parts;
    for (const QString& n : names)
        parts << Q(n) + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

QString CreateTable(const QString& table, const QStringList& columns, const QStringList& key)
{
    // One arg call fills in all three texts at once. With chained calls, a "%2" inside a
    // configured name would be taken for a marker and replaced.
    return QStringLiteral("CREATE TABLE %1 (%2, PRIMARY KEY (%3))")
        .arg(Q(table), columns.join(QStringLiteral(", ")), QuotedList(key));
}

QString Insert(const QString& table, const QStringList& names)
{
    // One mark per name: three names give VALUES (?, ?, ?).
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(Q(table), QuotedList(names), marks.join(", "));
}

// The marks of the set columns come before those of the condition, so the new values are bound
// first and the key last.
QString Update(const QString& table, const QStringList& set, const QStringList& where)
{
    QStringList parts;
    for (const QString& n : set)
        parts << Q(n) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(Q(table), parts.join(", "), Conditions(where));
}

// Selects just the first key column, since the result only has to show whether the row exists. The
// list must not be empty, because first() needs an element.
QString Find(const QString& table, const QStringList& where)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(Q(where.first()), Q(table), Conditions(where));
}

} // namespace

QString CreateValueTableText(const TOracleConfiguration& s, TSqlDialect dialect)
{
    QStringList columns{Column(s.FnTimestamp, dialect, TSqlType::DateTime)};
    // The combined column is 14 characters long, enough for the 10 of the station and the 4 of the
    // sensor that otherwise have columns of their own.
    if (s.CombineId)
        columns << Column(s.FnStationId, dialect, TSqlType::Text, 14);
    else
        columns << Column(s.FnStationId, dialect, TSqlType::Text, 10)
                << Column(s.FnSensorId, dialect, TSqlType::Text, 4);
    columns << Column(s.FnValue, dialect, TSqlType::Number, 10, 2);
    if (!s.FnAttribute.isEmpty())
        columns << Column(s.FnAttribute, dialect, TSqlType::Integer);
    return CreateTable(s.TableName, columns, QStringList{s.FnTimestamp} + IdColumns(s));
}

QString CreateStationTableText(const TOracleConfiguration& s, TSqlDialect dialect)
{
    return CreateTable(s.MsTableName,
                       {Column(s.FnmsStationId, dialect, TSqlType::Text, 10),
                        Column(s.FnmsStationName, dialect, TSqlType::Text, 40),
                        Column(s.FnmsStationPhone, dialect, TSqlType::Text, 20)},
                       {s.FnmsStationId});
}

// The key takes both numbers, so the same sensor number can occur at several stations.
QString CreateSensorTableText(const TOracleConfiguration& s, TSqlDialect dialect)
{
    return CreateTable(s.SsTableName,
                       {Column(s.FnssStationId, dialect, TSqlType::Text, 10),
                        Column(s.FnssSensorId, dialect, TSqlType::Text, 4),
                        Column(s.FnssSensorName, dialect, TSqlType::Text, 40)},
                       {s.FnssStationId, s.FnssSensorId});
}

// The positions matter: CreateInsertProcedureText refers to these parameters by index, 0 for DT up
// to 4 for FLAG. A new parameter in the middle would shift the later ones.
std::vector<TSqlParameter> InsertProcedureParameters(const TOracleConfiguration& s)
{
    std::vector<TSqlParameter> params{{QStringLiteral("DT"), TSqlType::DateTime},
                                      {QStringLiteral("MS"), TSqlType::Text},
                                      {QStringLiteral("SS"), TSqlType::Text},
                                      {QStringLiteral("V"), TSqlType::Number}};
    if (!s.FnAttribute.isEmpty())
        params.push_back({QStringLiteral("FLAG"), TSqlType::Integer});
    return params;
}

QString CreateInsertProcedureText(const TOracleConfiguration& s, TSqlDialect dialect)
{
    const QString name = QString::fromLatin1(InsertProcedureName);
    const std::vector<TSqlParameter> params = InsertProcedureParameters(s);
    const auto ref = [&](int i) { return ProcedureParameterRef(dialect, name, params, i); };

    QStringList conditions{Q(s.FnTimestamp) + QStringLiteral(" = ") + ref(0),
                           Q(s.FnStationId) + QStringLiteral(" = ") + ref(1)};
    QStringList columns{s.FnTimestamp, s.FnStationId};
    QStringList values{ref(0), ref(1)};
    // With CombineId the procedure still declares SS but its statements do not use it. So the call
    // has the same number of arguments in both cases, and V and FLAG keep the indexes 3 and 4.
    if (!s.CombineId) {
        conditions << Q(s.FnSensorId) + QStringLiteral(" = ") + ref(2);
        columns << s.FnSensorId;
        values << ref(2);
    }
    columns << s.FnValue;
    values << ref(3);
    // InsertProcedureParameters adds FLAG under this same test; if the two differed, ref(4) would
    // point past the end of the list.
    if (!s.FnAttribute.isEmpty()) {
        columns << s.FnAttribute;
        values << ref(4);
    }
    // The delete has to run before the insert: an existing row with the same key would make the
    // insert fail on the primary key.
    const QString remove = QStringLiteral("DELETE FROM %1 WHERE %2")
                               .arg(Q(s.TableName), conditions.join(QStringLiteral(" AND ")));
    // Not built with Insert, because the values here are references to the procedure's parameters
    // instead of "?" marks.
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(Q(s.TableName), QuotedList(columns), values.join(QStringLiteral(", ")));
    return CreateProcedureText(dialect, name, params, {remove, insert});
}

// The argument count comes from the parameter list itself: 4, or 5 with a flags column.
QString CallInsertProcedureText(const TOracleConfiguration& s, TSqlDialect dialect)
{
    return CallProcedureText(dialect, QString::fromLatin1(InsertProcedureName),
                             int(InsertProcedureParameters(s).size()));
}

QString DeleteValueText(const TOracleConfiguration& s)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2")
        .arg(Q(s.TableName), Conditions(QStringList{s.FnTimestamp} + IdColumns(s)));
}

QString PurgeValuesText(const TOracleConfiguration& s)
{
    // The comparison is strict, so a row exactly at the given time stays.
    return QStringLiteral("DELETE FROM %1 WHERE %2 < ?").arg(Q(s.TableName), Q(s.FnTimestamp));
}

QString FindStationText(const TOracleConfiguration& s)
{
    return Find(s.MsTableName, {s.FnmsStationId});
}

QString UpdateStationText(const TOracleConfiguration& s)
{
    return Update(s.MsTableName, {s.FnmsStationName, s.FnmsStationPhone}, {s.FnmsStationId});
}

QString InsertStationText(const TOracleConfiguration& s)
{
    return Insert(s.MsTableName, {s.FnmsStationId, s.FnmsStationName, s.FnmsStationPhone});
}

QString FindSensorText(const TOracleConfiguration& s)
{
    return Find(s.SsTableName, {s.FnssStationId, s.FnssSensorId});
}

QString UpdateSensorText(const TOracleConfiguration& s)
{
    return Update(s.SsTableName, {s.FnssSensorName}, {s.FnssStationId, s.FnssSensorId});
}

QString InsertSensorText(const TOracleConfiguration& s)
{
    return Insert(s.SsTableName, {s.FnssStationId, s.FnssSensorId, s.FnssSensorName});
}
