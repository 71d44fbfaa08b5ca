#pragma once

// The statement texts that differ by database: column types, stored procedures and their
// calls. The dialect is chosen from the database name the driver reports.

#include <QString>
#include <QStringList>
#include <vector>

enum class TSqlDialect { Oracle, PostgreSql };

// PostgreSQL for a driver that names it, Oracle for every other database.
TSqlDialect DialectOfDatabase(const QString& databaseName);

enum class TSqlType { DateTime, Text, Number, Integer };

// A column or parameter type: a date-time to the second, a text of up to size characters, a
// number of size digits with scale decimals, an integer. Size 0 leaves the length open (for
// procedure parameters).
QString SqlTypeName(TSqlDialect dialect, TSqlType type, int size = 0, int scale = 0);

// A table or column name as a quoted identifier (embedded double quotes doubled), so no name
// can change a statement.
QString QuoteIdentifier(const QString& name);

struct TSqlParameter {
    QString Name;
    TSqlType Type;
};

// How the body of procedure refers to its parameter index (0-based); safe against columns of
// the same name.
QString ProcedureParameterRef(TSqlDialect dialect, const QString& procedure,
                              const std::vector<TSqlParameter>& parameters, int index);

// Creates or replaces a stored procedure with input parameters whose body runs statements in
// order (statements without a closing ";").
QString CreateProcedureText(TSqlDialect dialect, const QString& procedure,
                            const std::vector<TSqlParameter>& parameters, const QStringList& statements);

// The call of a procedure with parameterCount bound parameters.
QString CallProcedureText(TSqlDialect dialect, const QString& procedure, int parameterCount);
