/*
 * Runs SQL statements over ODBC on one connection, with parameters bound from variant values and
 * results returned as text. Connect builds a private set of handles and stores it in the object
 * once the login has succeeded; the statement methods then share prepare, which allocates and
 * prepares a handle on that connection. A single statement goes through run, which binds one value
 * per parameter, while ExecuteRows binds whole columns of values and sends them in arrays of the
 * size the driver accepts. The public methods take the lock and the private helpers rely on it
 * being held. Errors come back as the driver's diagnostic text, and lastFailure records whether
 * the link, the time limit or the statement was at fault.
 */
#include "platform/sqlclient/SqlConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

// Text buffers are cast between the two types and byte lengths are computed from SQLWCHAR's size;
// a driver manager with four-byte wide characters would garble both.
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
    // The closing braces are doubled before the outer pair is added, or the final brace would be
    // doubled too: a;b}c becomes {a;b}}c}.
    QString quoted = value;
    quoted.replace(QLatin1String("}"), QLatin1String("}}"));
    return QLatin1Char('{') + quoted + QLatin1Char('}');
}

const SQLWCHAR* Wide(const QString& text)
{
    // Borrows the string's own zero-terminated buffer, so the QString must stay alive and
    // unchanged for as long as ODBC may read the pointer.
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// Every diagnostic record of the handle, one per line.
QString DiagnosticText(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList lines;
    // Records count from 1, and asking past the last one fails, which ends the loop. A message
    // longer than the buffer is a success with a warning, so it is kept, cut to 1023 characters.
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

// The state of the first diagnostic record; empty without one.
QString FirstDiagnosticState(SQLSMALLINT type, SQLHANDLE handle)
{
    // Zeroed first, so a handle without a record yields an empty string whatever the call leaves
    // in the buffer.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRecW(type, handle, 1, state, &native, nullptr, 0, &length);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(state));
}

// The first diagnostic record's state tells a lost link (class 08, the server shutting the
// session down) and an expired time limit from a statement's own failure.
TSqlConnection::TFailure FailureKind(SQLHSTMT statement, SQLHDBC connection)
{
    const QString code = FirstDiagnosticState(SQL_HANDLE_STMT, statement);
    // Starts as "not dead", so a driver that does not support the attribute leaves the decision to
    // the state codes.
    SQLUINTEGER dead = SQL_CD_FALSE;
    SQLGetConnectAttr(connection, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    // The link is tested before the time limit, so a timeout that also killed the connection
    // counts as a lost link. The prefix is "57P" and not "57" because 57014, a cancelled
    // statement, belongs to the time limit below.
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

// The parameters' bound storage, kept until the statement has run.
struct TBoundValues {
    std::vector<SQL_TIMESTAMP_STRUCT> Stamps;
    std::vector<QString> Texts;
    std::vector<double> Numbers;
    std::vector<SQLINTEGER> Integers;
    // Holds an entry for each parameter, the other vectors just those of their own kind: two texts
    // and a number give three lengths, two texts and one double.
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
    // The value is copied into bound and ODBC is given the address of the copy, which it reads at
    // SQLExecute. The caller must have reserved room for as many values as it binds, since a
    // growing vector would move those already bound.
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
        // Lengths are in bytes, the column size below in characters: "abc" gives 6 and 3. An empty
        // text keeps length 0, so it arrives as empty and not as NULL, but declares a size of 1
        // because drivers may refuse a size of 0.
        bound.Lengths.push_back(SQLLEN(stored.size() * sizeof(SQLWCHAR)));
        return SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                SQLULEN(std::max<qsizetype>(stored.size(), 1)), 0,
                                const_cast<SQLWCHAR*>(Wide(stored)), bound.Lengths.back(),
                                &bound.Lengths.back());
    }
    if (const auto* number_ = std::get_if<double>(&value)) {
        bound.Numbers.push_back(*number_);
        // A fixed-size type needs no length; 0 merely differs from SQL_NULL_DATA, which would send
        // NULL.
        bound.Lengths.push_back(0);
        return SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0,
                                &bound.Numbers.back(), 0, &bound.Lengths.back());
    }
    // What remains has to be an int; std::get throws for another alternative.
    bound.Integers.push_back(std::get<int>(value));
    bound.Lengths.push_back(0);
    return SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0,
                            &bound.Integers.back(), 0, &bound.Lengths.back());
}

// One parameter's values of every row, bound as an array: each row's value at its place in the
// column's buffer (texts each as long as the longest, with its own length).
struct TBoundColumn {
    std::vector<char> Buffer;
    std::vector<SQLLEN> Lengths;
    // Bytes from one row's value to the next in Buffer.
    SQLLEN Width = 0;
};

// Binds place (0-based) of every row; false when a row holds another kind of value there.
bool BindColumn(SQLHSTMT statement, size_t place, std::span<const TSqlValues> rows, TBoundColumn& column)
{
    // The first row sets the kind and the number of values for the array, so rows must not be
    // empty. The size is compared before the place is read, which keeps a shorter row from being
    // indexed past its end.
    const TSqlValue& first = rows.front()[place];
    for (const TSqlValues& row : rows)
        if (row.size() != rows.front().size() || row[place].index() != first.index())
            return false;
    const auto number = SQLUSMALLINT(place + 1);
    // Zero suits the fixed-size kinds as it stands, meaning "not NULL"; texts and timestamps
    // overwrite it with their real length.
    column.Lengths.assign(rows.size(), 0);
    // Lays the values out at a fixed stride and lets put write each one: with a width of 8, row 3
    // starts at byte 24. The buffer gets its full size before its address is bound and must not be
    // resized until the statement has run.
    const auto fill = [&](SQLLEN width, const auto& put) {
        column.Width = width;
        column.Buffer.assign(size_t(width) * rows.size(), '\0');
        for (size_t r = 0; r < rows.size(); ++r)
            put(rows[r][place], column.Buffer.data() + size_t(width) * r, column.Lengths[r]);
    };
    if (std::holds_alternative<TSqlTimestamp>(first)) {
        fill(sizeof(SQL_TIMESTAMP_STRUCT), [](const TSqlValue& value, char* at, SQLLEN& length) {
            const auto& t = std::get<TSqlTimestamp>(value);
            const SQL_TIMESTAMP_STRUCT stamp{SQLSMALLINT(t.Year),   SQLUSMALLINT(t.Month),  SQLUSMALLINT(t.Day),
                                             SQLUSMALLINT(t.Hour),  SQLUSMALLINT(t.Minute), SQLUSMALLINT(t.Second), 0};
            std::memcpy(at, &stamp, sizeof stamp);
            length = sizeof stamp;
        });
        return SQL_SUCCEEDED(SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP,
                                              SQL_TYPE_TIMESTAMP, 19, 0, column.Buffer.data(), 0,
                                              column.Lengths.data()));
    }
    if (std::holds_alternative<QString>(first)) {
        // Starts at 1 so that a column of empty texts still declares a usable size.
        qsizetype longest = 1;
        for (const TSqlValues& row : rows)
            longest = std::max(longest, std::get<QString>(row[place]).size());
        // One character more than the longest leaves a zero after every text, as the buffer is
        // zero-filled. For "ab" and "abcd" the longest is 4, the width 10 bytes, the lengths 4 and
        // 8, and the second text starts at byte 10.
        fill(SQLLEN((longest + 1) * qsizetype(sizeof(SQLWCHAR))), [](const TSqlValue& value, char* at, SQLLEN& length) {
            const auto& text = std::get<QString>(value);
            length = SQLLEN(text.size() * qsizetype(sizeof(SQLWCHAR)));
            std::memcpy(at, text.utf16(), size_t(length));
        });
        // The width passed as the buffer length is the driver's stride for texts; for the
        // fixed-size kinds it takes the stride from the C type, so they pass 0.
        return SQL_SUCCEEDED(SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                              SQLULEN(longest), 0, column.Buffer.data(), column.Width,
                                              column.Lengths.data()));
    }
    if (std::holds_alternative<double>(first)) {
        fill(sizeof(double), [](const TSqlValue& value, char* at, SQLLEN&) {
            const double number_ = std::get<double>(value);
            std::memcpy(at, &number_, sizeof number_);
        });
        // As a decimal: a driver that sends an array's values with their types (PostgreSQL's) would
        // look for a procedure taking a double otherwise, where a number's parameter is a decimal.
        // Six decimals keep everything of a single-precision value a value column keeps.
        return SQL_SUCCEEDED(SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DECIMAL, 15, 6,
                                              column.Buffer.data(), 0, column.Lengths.data()));
    }
    fill(sizeof(SQLINTEGER), [](const TSqlValue& value, char* at, SQLLEN&) {
        const SQLINTEGER integer = std::get<int>(value);
        std::memcpy(at, &integer, sizeof integer);
    });
    return SQL_SUCCEEDED(SQLBindParameter(statement, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0,
                                          column.Buffer.data(), 0, column.Lengths.data()));
}

// The column's text, read in pieces; empty for NULL.
QString ColumnText(SQLHSTMT statement, SQLUSMALLINT column)
{
    QString text;
    SQLWCHAR buffer[512];
    for (;;) {
        SQLLEN length = 0;
        // As long as more text remains, the call fills the buffer with 511 characters and a zero
        // and answers with a warning; the last piece answers plain success. A text of 1200
        // characters comes in pieces of 511, 511 and 178.
        const SQLRETURN rc = SQLGetData(statement, column, SQL_C_WCHAR, buffer, sizeof(buffer), &length);
        if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA)
            break;
        text += QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer));
        if (rc == SQL_SUCCESS)
            break;
    }
    return text;
}

SQLRETURN DriverConnect(SQLHDBC connection, const QString& text)
{
    // With no prompt allowed, an incomplete connect string fails instead of opening a driver's
    // dialog. The const_cast is there because the ODBC signature takes a non-const pointer.
    return SQLDriverConnectW(connection, nullptr, const_cast<SQLWCHAR*>(Wide(text)), SQLSMALLINT(text.size()),
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
}

} // namespace

QString OdbcConnectString(const QString& dataSource, const QString& user, const QString& password)
{
    // The three values are filled in by one arg call, so a password that itself contains "%1" is
    // not substituted again.
    return QStringLiteral("DSN=%1;UID=%2;PWD=%3")
        .arg(ConnectValue(dataSource), ConnectValue(user), ConnectValue(password));
}

// A statement handle freed on every path.
struct TSqlConnection::TStatement {
    // Filled by prepare. The users declare the statement after the lock guard, so it is freed
    // while the connection is still locked.
    SQLHSTMT Handle = SQL_NULL_HSTMT;
    TStatement() = default;
    TStatement(const TStatement&) = delete;
    TStatement& operator=(const TStatement&) = delete;
    ~TStatement()
    {
        if (Handle != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, Handle);
    }
};

struct TSqlConnection::THandles {
    SQLHENV Environment = SQL_NULL_HENV;
    SQLHDBC Connection = SQL_NULL_HDBC;

    ~THandles()
    {
        // ODBC wants this order: disconnect, free the connection, then the environment it was
        // allocated from. A null connection is skipped, which lets Connect and Disconnect free it
        // themselves first.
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
    // At least one second, because ODBC reads 0 as "no limit". A new value reaches statements from
    // the next prepare, but the login and connection limits only at the next Connect.
    timeLimit = std::max(1, seconds);
}

QString TSqlConnection::Connect(const QString& dataSource, const QString& user, const QString& password)
{
    std::lock_guard guard(lock);
    // The old connection is closed before the new one is tried, so a failed Connect leaves the
    // object disconnected.
    handles.reset();
    leftOutKeyword.clear();
    auto opened = std::make_unique<THandles>();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &opened->Environment)))
        return QStringLiteral("The ODBC environment cannot be created");
    // The version must be declared before a connection can be allocated from the environment. ODBC
    // takes integer attributes in the pointer argument itself, hence the casts here and below.
    SQLSetEnvAttr(opened->Environment, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, opened->Environment, &opened->Connection)))
        return Failure(SQL_HANDLE_ENV, opened->Environment, "The ODBC connection cannot be created");
    const auto limit = reinterpret_cast<SQLPOINTER>(SQLULEN(timeLimit));
    SQLSetConnectAttr(opened->Connection, SQL_ATTR_LOGIN_TIMEOUT, limit, 0);
    SQLSetConnectAttr(opened->Connection, SQL_ATTR_CONNECTION_TIMEOUT, limit, 0);
    // The PostgreSQL driver sends an array of parameters BatchSize rows a round trip (100 unless
    // told); most drivers ignore a keyword they do not know (a warning). One that refuses it does
    // not always say why, so a failure with the keyword is tried once more without it; not a
    // refused login (class 28), which a second try would only count twice against the account.
    const QString batchKeyword = QStringLiteral("BatchSize");
    const QString plain = OdbcConnectString(dataSource, user, password);
    // The arg calls apply to the literal alone, before it is appended, so a percent sign in the
    // password is left as it is.
    SQLRETURN rc = DriverConnect(opened->Connection,
                                 plain + QStringLiteral(";%1=%2").arg(batchKeyword).arg(SqlRowsPerRoundTrip));
    if (!SQL_SUCCEEDED(rc) &&
        !FirstDiagnosticState(SQL_HANDLE_DBC, opened->Connection).startsWith(QLatin1String("28"))) {
        rc = DriverConnect(opened->Connection, plain);
        // Recorded only when leaving the keyword out made the difference; if both tries fail, the
        // error returned below is the second one's.
        if (SQL_SUCCEEDED(rc))
            leftOutKeyword = batchKeyword;
    }
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostics belong to the handle, so they are read before it is freed. Clearing the
        // pointer afterwards keeps the THandles destructor from freeing it a second time.
        const QString error = Failure(SQL_HANDLE_DBC, opened->Connection, "The database cannot be reached");
        SQLFreeHandle(SQL_HANDLE_DBC, opened->Connection);
        opened->Connection = SQL_NULL_HDBC;
        return error;
    }
    SQLWCHAR name[128] = {};
    SQLSMALLINT length = 0;
    SQLGetInfoW(opened->Connection, SQL_DBMS_NAME, name, sizeof(name), &length);
    // The dialect is set nowhere else here, so it keeps its last value after a Disconnect or a
    // failed Connect.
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
    // Done here and not left to the destructor, which could not report the error. The handles are
    // released even when the disconnect fails, so the object ends up disconnected either way.
    if (!SQL_SUCCEEDED(SQLDisconnect(handles->Connection)))
        error = Failure(SQL_HANDLE_DBC, handles->Connection, "The connection cannot be closed");
    SQLFreeHandle(SQL_HANDLE_DBC, handles->Connection);
    handles->Connection = SQL_NULL_HDBC;
    handles.reset();
    return error;
}

QString TSqlConnection::LeftOutKeyword() const
{
    std::lock_guard guard(lock);
    return leftOutKeyword;
}

bool TSqlConnection::Connected() const
{
    std::lock_guard guard(lock);
    // Tells that a login succeeded and was not undone since, not that the server still answers: a
    // link lost during a statement shows up in LastFailure while the handles stay.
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
    // Belongs to the latest statement run on this object by whichever thread, so a caller sharing
    // the connection may read another's result.
    return lastFailure;
}

QString TSqlConnection::prepare(const QString& statement, TStatement& s)
{
    // Called with the lock held. The failure kind is set ahead of each step, so an early return
    // already carries the right one: Link until a statement handle exists, Statement from then on.
    // The callers reset it to None once the statement has run.
    lastFailure = TFailure::Link;
    if (!handles)
        return QStringLiteral("Not connected to the database");
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, handles->Connection, &s.Handle)))
        return Failure(SQL_HANDLE_DBC, handles->Connection, "The statement cannot be created");
    lastFailure = TFailure::Statement;
    SQLSetStmtAttr(s.Handle, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(timeLimit)), 0);
    if (!SQL_SUCCEEDED(
            SQLPrepareW(s.Handle, const_cast<SQLWCHAR*>(Wide(statement)), SQLINTEGER(statement.size())))) {
        lastFailure = FailureKind(s.Handle, handles->Connection);
        return Failure(SQL_HANDLE_STMT, s.Handle, "The statement cannot be prepared");
    }
    return {};
}

TSqlConnection::TRowsResult TSqlConnection::ExecuteRows(const QString& statement, const std::vector<TSqlValues>& rows)
{
    std::lock_guard guard(lock);
    TRowsResult result;
    // No rows is a success even without a connection, and lastFailure keeps its earlier value.
    if (rows.empty())
        return result;
    TStatement s;
    result.Error = prepare(statement, s);
    if (!result.Error.isEmpty())
        return result;
    SQLSetStmtAttr(s.Handle, SQL_ATTR_PARAM_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_PARAM_BIND_BY_COLUMN), 0);
    // A driver may keep a smaller array than asked for (the standard lets it change the value
    // with a warning): the rows go in arrays of the size it takes.
    for (size_t first = 0; first < rows.size();) {
        // Asks for all the remaining rows each time round: with 250 rows and a driver that keeps
        // 100, the arrays hold 100, 100 and 50.
        const size_t size = acceptedParamsetSize(s, rows.size() - first);
        if (size == 0) {
            lastFailure = TFailure::Statement;
            result.Error = Failure(SQL_HANDLE_STMT, s.Handle, "The rows cannot be bound");
            return result;
        }
        const TRowsResult ran = executePart(s, std::span<const TSqlValues>(rows.data() + first, size));
        // Both counts run from the start of the whole list: if the second array of 100 stops after
        // 20 good rows, Done is 120. Rows already run are not rolled back here.
        result.Done = first + ran.Done;
        result.Processed = first + ran.Processed;
        if (!ran.Error.isEmpty()) {
            result.Error = ran.Error;
            return result;
        }
        first += size;
    }
    lastFailure = TFailure::None;
    return result;
}

size_t TSqlConnection::acceptedParamsetSize(TStatement& s, size_t wanted)
{
    const auto asked = reinterpret_cast<SQLPOINTER>(SQLULEN(wanted));
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(s.Handle, SQL_ATTR_PARAMSET_SIZE, asked, 0)))
        return 0;
    // A driver that accepts the size but cannot report it is taken at its word.
    SQLULEN accepted = wanted;
    if (!SQL_SUCCEEDED(SQLGetStmtAttr(s.Handle, SQL_ATTR_PARAMSET_SIZE, &accepted, 0, nullptr)))
        return wanted;
    // Capped so that the caller's span cannot reach past the last row. A reported 0 is handled by
    // the caller like a refusal, which also keeps its loop from standing still.
    return std::min(size_t(accepted), wanted);
}

TSqlConnection::TRowsResult TSqlConnection::executePart(TStatement& s, std::span<const TSqlValues> rows)
{
    TRowsResult result;
    // A row the driver never reports on stays "unused" and so is not counted as done.
    std::vector<SQLUSMALLINT> status(rows.size(), SQL_PARAM_UNUSED);
    // A driver that leaves the count alone ran the whole array when it answers success.
    constexpr SQLULEN Untouched = std::numeric_limits<SQLULEN>::max();
    SQLULEN processed = Untouched;
    // The handle keeps the addresses of these locals, so they must live until SQLExecute returns;
    // the next array's call sets new ones before it executes.
    SQLSetStmtAttr(s.Handle, SQL_ATTR_PARAM_STATUS_PTR, status.data(), 0);
    SQLSetStmtAttr(s.Handle, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0);
    // Sized once, as ODBC holds addresses inside the elements from BindColumn on.
    std::vector<TBoundColumn> columns(rows.front().size());
    for (size_t place = 0; place < columns.size(); ++place) {
        if (!BindColumn(s.Handle, place, rows, columns[place])) {
            lastFailure = TFailure::Statement;
            result.Error = Failure(SQL_HANDLE_STMT, s.Handle, "A parameter cannot be bound");
            return result;
        }
    }
    const SQLRETURN rc = SQLExecute(s.Handle);
    result.Processed = processed == Untouched ? (SQL_SUCCEEDED(rc) ? rows.size() : 0)
                                              : std::min(size_t(processed), rows.size());
    if (rc == SQL_SUCCESS) { // every processed row ran
        result.Done = result.Processed;
    } else { // the rows' status tells: a driver may go on after a row that failed
        // Counts the good rows from the front and stops at the first bad one: success, success,
        // error, success gives 2, although a later row ran as well.
        while (result.Done < result.Processed && (status[result.Done] == SQL_PARAM_SUCCESS ||
                                                  status[result.Done] == SQL_PARAM_SUCCESS_WITH_INFO))
            ++result.Done;
    }
    // SQL_NO_DATA is ODBC 3's answer to an update or delete that touched no row, not a failure of
    // the statement.
    const bool ran = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
    if (ran && result.Done == rows.size()) {
        SQLFreeStmt(s.Handle, SQL_CLOSE); // ready for the next array
        return result;
    }
    lastFailure = ran ? TFailure::Statement : FailureKind(s.Handle, handles->Connection);
    // A driver that stopped early without failing may leave no diagnostic, so the counts serve as
    // the message, such as "The driver ran 60 of 100 rows".
    result.Error = ran && result.Processed < rows.size()
                       ? QStringLiteral("The driver ran %1 of %2 rows").arg(result.Processed).arg(rows.size())
                       : Failure(SQL_HANDLE_STMT, s.Handle, "A row of the statement failed");
    return result;
}

TSqlRows TSqlConnection::run(const QString& statement, const TSqlValues& parameters, bool fetch)
{
    std::lock_guard guard(lock);
    TSqlRows result;
    TStatement s;
    result.Error = prepare(statement, s);
    if (!result.Error.isEmpty())
        return result;
    // Given the full count so that its vectors never grow while binding, and declared out here so
    // that it outlives SQLExecute.
    TBoundValues bound(parameters.size());
    for (size_t i = 0; i < parameters.size(); ++i) {
        // A return from here leaves lastFailure at Statement, as prepare set it.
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
    // A statement without a result set has 0 columns and its first fetch fails, so Rows stays
    // empty.
    SQLNumResultCols(s.Handle, &columns);
    while (SQL_SUCCEEDED(SQLFetch(s.Handle))) {
        QStringList row;
        // Columns count from 1 and are read left to right, the order SQLGetData can rely on with
        // every driver.
        for (SQLSMALLINT c = 1; c <= columns; ++c)
            row << ColumnText(s.Handle, SQLUSMALLINT(c));
        result.Rows.push_back(row);
    }
    return result;
}
