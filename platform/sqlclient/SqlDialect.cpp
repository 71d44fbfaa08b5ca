/*
 * Builds SQL text for two dialects; each choice follows from the TSqlDialect passed in, and
 * nothing is kept between calls. SqlTypeName supplies the types that CreateProcedureText declares,
 * and the statements wrapped there can name those parameters as ProcedureParameterRef spells them.
 * Declaration, reference and call depend on one parameter order, which the ? marks of
 * CallProcedureText follow when values are bound.
 */
#include "platform/sqlclient/SqlDialect.h"

TSqlDialect DialectOfDatabase(const QString& databaseName)
{
    return databaseName.contains(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) ? TSqlDialect::PostgreSql
                                                                                   : TSqlDialect::Oracle;
}

QString SqlTypeName(TSqlDialect dialect, TSqlType type, int size, int scale)
{
    const bool oracle = dialect == TSqlDialect::Oracle;
    switch (type) {
    case TSqlType::DateTime:
        return oracle ? QStringLiteral("DATE") : QStringLiteral("TIMESTAMP(0)");
    case TSqlType::Text: {
        const QString name = oracle ? QStringLiteral("VARCHAR2") : QStringLiteral("VARCHAR");
        // A text of size 40 gives VARCHAR2(40) or VARCHAR(40); size 0 gives the bare name, the
        // form CreateProcedureText uses because a procedure parameter takes no length.
        return size > 0 ? QStringLiteral("%1(%2)").arg(name).arg(size) : name;
    }
    case TSqlType::Number: {
        const QString name = oracle ? QStringLiteral("NUMBER") : QStringLiteral("NUMERIC");
        return size > 0 ? QStringLiteral("%1(%2,%3)").arg(name).arg(size).arg(scale) : name;
    }
    case TSqlType::Integer:
        break;
    }
    return QStringLiteral("INTEGER");
}

QString QuoteIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString ProcedureParameterRef(TSqlDialect dialect, const QString& procedure,
                              const std::vector<TSqlParameter>& parameters, int index)
{
    // Oracle resolves a bare name to a column first; PostgreSQL would call it ambiguous.
    if (dialect == TSqlDialect::Oracle)
        return procedure + QLatin1Char('.') + parameters.at(size_t(index)).Name;
    // PostgreSQL numbers parameters from 1, so index 0 becomes $1.
    return QStringLiteral("$%1").arg(index + 1);
}

QString CreateProcedureText(TSqlDialect dialect, const QString& procedure,
                            const std::vector<TSqlParameter>& parameters, const QStringList& statements)
{
    QStringList declared;
    for (const TSqlParameter& p : parameters) {
        const QString type = SqlTypeName(dialect, p.Type);
        // The PostgreSQL body refers to parameters by position, so the type alone is declared;
        // Oracle needs the name for the procedure.name form.
        declared << (dialect == TSqlDialect::Oracle ? p.Name + QStringLiteral(" IN ") + type : type);
    }
    const QString body = statements.join(QStringLiteral("; ")) + QLatin1Char(';');
    const QString head =
        QStringLiteral("CREATE OR REPLACE PROCEDURE %1(%2)").arg(procedure, declared.join(", "));
    if (dialect == TSqlDialect::Oracle)
        return head + QStringLiteral(" AS BEGIN ") + body + QStringLiteral(" END;");
    // Dollar quoting lets the statements contain single quotes without doubling them.
    return head + QStringLiteral(" LANGUAGE plpgsql AS $body$ BEGIN ") + body + QStringLiteral(" END $body$");
}

QString CallProcedureText(TSqlDialect dialect, const QString& procedure, int parameterCount)
{
    QStringList marks;
    for (int i = 0; i < parameterCount; ++i)
        marks << QStringLiteral("?");
    const QString call = QStringLiteral("%1(%2)").arg(procedure, marks.join(", "));
    return dialect == TSqlDialect::Oracle ? QStringLiteral("{call %1}").arg(call)
                                          : QStringLiteral("CALL ") + call;
}
