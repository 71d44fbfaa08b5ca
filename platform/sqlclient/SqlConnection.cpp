#include "platform/sqlclient/SqlConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide characters must be UTF-16");

namespace {

// A value that holds ";", "{" or "}" (or starts or ends with a blank) is brace-quoted, with "}"
// doubled, so it cannot end its attribute.
QString ConnectValue(const QString& value)
{
    const bool plain = !value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('{')) &&
                       !value.contains(QLatin1Char('}')) && value.trimmed() == value;
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

const SQLWCHAR* Wide(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// Every diagnostic record of the handle, one per line.
QString DiagnosticText(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList lines;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, record, state, &native, message,
                                            SQLSMALLINT(std::size(message)), &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        lines << QString::fromUtf16(reinterpret_cast<const char16_t*>(message)).trimmed();
    }
    return lines.join(QLatin1Char('\n'));
}

// The first diagnostic record's state tells a lost link (class 08, the server shutting the
// session down) and an expired time limit from a statement's own failure.
TSqlConnection::TFailure FailureKind(SQLHSTMT statement, SQLHDBC connection)
{
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRecW(SQL_HANDLE_STMT, statement, 1, state, &native, nullptr, 0, &length);
    const QString code = QString::fromUtf16(reinterpret_cast<const char16_t*>(state));
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    if (dead == SQL_CD_TRUE || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P")))
        return TSqlConnection::TFailure::Link;
    if (code == QLatin1String("HYT00") || code == QLatin1String("HYT01") || code == QLatin1String("57014"))
        return TSqlConnection::TFailure::TimedOut;
    return TSqlConnection::TFailure::Statement;
}

QString Failure(SQLSMALLINT type, SQLHANDLE handle, const char* what)
{
    const QString text = DiagnosticText(type, handle);
    return text.isEmpty() ? QString::fromLatin1(what) : text;
}

// A statement handle freed on every path.
struct TStatement {
    SQLHSTMT Handle = SQL_NULL_HSTMT;
    ~TStatement()
    {
        if (Handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, Handle);
    }
};

// The parameters' bound storage, kept until the statement has run.
struct TBoundValues {
    std::vector<SQL_TIMESTAMP_STRUCT> Stamps;
    std::vector<QString> Texts;
    std::vector<double> Numbers;
    std::vector<SQLINTEGER> Integers;
    std::vector<SQLLEN> Lengths;

    explicit TBoundValues(size_t count)
    {
        // Reserved up front: bound addresses must not move.
        Stamps.reserve(count), Texts.reserve(count), Numbers.reserve(count), Integers.reserve(count);
        Lengths.reserve(count);
    }
};

SQLRETURN BindValue(SQLHSTMT statement, SQLUSMALLINT number, const TSqlValue& value, TBoundValues& bound)
{
    if (const auto* stamp = std::get_if<TSqlTimestamp>(&value)) {
        bound.Stamps.push_back({SQLSMALLINT(stamp->Year), SQLUSMALLINT(stamp->Month),
                                SQLUSMALLINT(stamp->Day), SQLUSMALLINT(stamp->Hour),
                                SQLUSMALLINT(stamp->Minute), SQLUSMALLINT(stamp->Second), 0});
        bound.Lengths.push_back(sizeof(SQL_TIMESTAMP_STRUCT));
        return SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP,
                                19, 0, &bound.Stamps.back(), 0, &bound.Lengths.back());
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        bound.Texts.push_back(*text);
        const QString& stored = bound.Texts.back();
        bound.Lengths.push_back(SQLLEN(stored.size() * sizeof(SQLWCHAR)));
        return SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                SQLULEN(std::max<qsizetype>(stored.size(), 1)), 0,
                                const_cast<SQLWCHAR*>(Wide(stored)), bound.Lengths.back(),
                                &bound.Lengths.back());
    }
    if (const auto* number_ = std::get_if<double>(&value)) {
        bound.Numbers.push_back(*number_);
        bound.Lengths.push_back(0);
        return SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                &bound.Numbers.back(), 0, &bound.Lengths.back());
    }
    bound.Integers.push_back(std::get<int>(value));
    bound.Lengths.push_back(0);
    return SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0,
                            &bound.Integers.back(), 0, &bound.Lengths.back());
}

// The column's text, read in pieces; empty for NULL.
QString ColumnText(SQLHSTMT statement, SQLUSMALLINT column)
{
    QString text;
    SQLWCHAR buffer[512];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof(buffer), &length);
        if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA)
            break;
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
        if (rc == SQL_SUCCESS)
            break;
    }
    return text;
}

} // namespace

QString OdbcConnectString(const QString& dataSource, const QString& user, const QString& password)
{
    return QStringLiteral("DSN=%1;UID=%2;PWD=%3")
        .arg(ConnectValue(dataSource), ConnectValue(user), ConnectValue(password));
}

struct TSqlConnection::THandles {
    SQLHENV Environment = SQL_NULL_HENV;
    SQLHDBC Connection = SQL_NULL_HDBC;

    ~THandles()
    {
        if (Connection != SQL_NULL_HDBC) {
            SQLDisconnect(Connection);
            SQLFreeHandle(SQL_HANDLE_DBC, Connection);
        }
        if (Environment != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, Environment);
    }
};

TSqlConnection::TSqlConnection() = default;

TSqlConnection::~TSqlConnection() = default;

void TSqlConnection::SetTimeLimit(int seconds)
{
    std::lock_guard guard(lock);
    timeLimit = std::max(1, seconds);
}

QString TSqlConnection::Connect(const QString& dataSource, const QString& user, const QString& password)
{
    std::lock_guard guard(lock);
    handles.reset();
    auto opened = std::make_unique<THandles>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &opened->Environment)))
        return QStringLiteral("The ODBC environment cannot be created");
    SQLSetEnvAttr(opened->Environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, opened->Environment, &opened->Connection)))
        return Failure(SQL_HANDLE_ENV, opened->Environment, "The ODBC connection cannot be created");
    const auto limit = reinterpret_cast<SQLPOINTER>(SQLULEN(timeLimit));
    SQLSetConnectAttr(opened->Connection, SQL_ATTR_LOGIN_TIMEOUT, limit, 0);
    SQLSetConnectAttr(opened->Connection, SQL_ATTR_CONNECTION_TIMEOUT, limit, 0);
    const QString text = OdbcConnectString(dataSource, user, password);
    const SQLRETURN rc =
        SQLDriverConnectW(opened->Connection, nullptr, const_cast<SQLWCHAR*>(Wide(text)),
                          SQLSMALLINT(text.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const QString error = Failure(SQL_HANDLE_DBC, opened->Connection, "The database cannot be reached");
        SQLFreeHandle(SQL_HANDLE_DBC, opened->Connection);
        opened->Connection = SQL_NULL_HDBC;
        return error;
    }
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0;
    SQLGetInfoW(opened->Connection, SQL_DBMS_NAME, name, sizeof(name), &length);
    dialect = DialectOfDatabase(QString::fromUtf16(reinterpret_cast<const char16_t*>(name)));
    handles = std::move(opened);
    return {};
}

QString TSqlConnection::Disconnect()
{
    std::lock_guard guard(lock);
    if (!handles)
        return {};
    QString error;
    if (!SQL_SUCCEEDED(SQLDisconnect(handles->Connection)))
        error = Failure(SQL_HANDLE_DBC, handles->Connection, "The connection cannot be closed");
    SQLFreeHandle(SQL_HANDLE_DBC, handles->Connection);
    handles->Connection = SQL_NULL_HDBC;
    handles.reset();
    return error;
}

bool TSqlConnection::Connected() const
{
    std::lock_guard guard(lock);
    return handles != nullptr;
}

TSqlDialect TSqlConnection::Dialect() const
{
    std::lock_guard guard(lock);
    return dialect;
}

QString TSqlConnection::Execute(const QString& statement, const TSqlValues& parameters)
{
    return run(statement, parameters, false).Error;
}

TSqlRows TSqlConnection::Query(const QString& statement, const TSqlValues& parameters)
{
    return run(statement, parameters, true);
}

TSqlConnection::TFailure TSqlConnection::LastFailure() const
{
    std::lock_guard guard(lock);
    return lastFailure;
}

TSqlRows TSqlConnection::run(const QString& statement, const TSqlValues& parameters, bool fetch)
{
    std::lock_guard guard(lock);
    TSqlRows result;
    lastFailure = TFailure::Link;
    if (!handles) {
        result.Error = QStringLiteral("Not connected to the database");
        return result;
    }
    TStatement s;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handles->Connection, &s.Handle))) {
        result.Error = Failure(SQL_HANDLE_DBC, handles->Connection, "The statement cannot be created");
        return result;
    }
    lastFailure = TFailure::Statement;
    SQLSetStmtAttr(s.Handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeLimit)), 0);
    if (!SQL_SUCCEEDED(
            SQLPrepareW(s.Handle, const_cast<SQLWCHAR*>(Wide(statement)), SQLINTEGER(statement.size())))) {
        lastFailure = FailureKind(s.Handle, handles->Connection);
        result.Error = Failure(SQL_HANDLE_STMT, s.Handle, "The statement cannot be prepared");
        return result;
    }
    TBoundValues bound(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!SQL_SUCCEEDED(BindValue(s.Handle, SQLUSMALLINT(i + 1), parameters[i], bound))) {
            result.Error = Failure(SQL_HANDLE_STMT, s.Handle, "A parameter cannot be bound");
            return result;
        }
    }
    const SQLRETURN rc = SQLExecute(s.Handle);
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
        lastFailure = FailureKind(s.Handle, handles->Connection);
        result.Error = Failure(SQL_HANDLE_STMT, s.Handle, "The statement failed");
        return result;
    }
    lastFailure = TFailure::None;
    if (!fetch)
        return result;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(s.Handle, &columns);
    while (SQL_SUCCEEDED(SQLFetch(s.Handle))) {
        QStringList row;
        for (SQLSMALLINT c = 1; c <= columns; ++c)
            row << ColumnText(s.Handle, SQLUSMALLINT(c));
        result.Rows.push_back(row);
    }
    return result;
}
