// A small ODBC driver for the connection's tests, loaded by unixODBC like any driver. It behaves
// as some drivers do within the standard: it refuses connection keywords it does not know (with a
// diagnostic record, or without one for a source whose name begins "Silent"), refuses the
// password "wrong" (state 28000, counting the refusals of each connection), and it
// keeps the parameter array at one row, changing the value asked for with a warning
// ("option value changed"). It runs nothing: each row it is given is kept, and the test reads
// them through ShimRowsRun and ShimRowValue.

#include <cstring>
#include <mutex>
#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
#include <string>
#include <vector>

namespace {

struct TDiag {
    std::string State;
    std::string Text;
};

// The type has no virtual destructor, so whoever frees a handle must know whether it is a
// statement or a plain handle.
struct THandle {
    SQLSMALLINT Type = 0;
    std::vector<TDiag> Diags;
    int RefusedLogins = 0; // of a connection: its password refusals, told in each refusal
};

struct TParameter {
    SQLSMALLINT CType = 0;
    SQLPOINTER Value = nullptr;
    SQLLEN Width = 0;
};

// The statement part comes on top of THandle, so Fail and the diagnostic calls can treat the raw
// pointer of any handle as a THandle.
struct TStatementHandle : THandle {
    SQLULEN ParamsetSize = 1;
    SQLUSMALLINT* Status = nullptr;
    SQLULEN* Processed = nullptr;
    std::vector<TParameter> Parameters;
};

// Guards rowsRun, which all statements and the test's two reading functions share. The fields of a
// handle are not under it.
std::mutex lock;
std::vector<double> rowsRun; // the last double parameter of each row run

// Returns SQL_ERROR itself so that a caller can record and refuse in one return statement. The
// texts are copied into strings, so a temporary may be passed.
SQLRETURN Fail(SQLHANDLE handle, const char* state, const char* text)
{
    static_cast<THandle*>(handle)->Diags.push_back({state, text});
    return SQL_ERROR;
}

// The length reported is that of the whole text in characters, even when the copy is cut short.
// With capacity 4, "Shim" is stored as "Shi" and a terminator, while length says 4.
void PutWide(const std::string& text, SQLWCHAR* out, SQLSMALLINT capacity, SQLSMALLINT* length)
{
    if (length)
        *length = SQLSMALLINT(text.size());
    // Comes after the length is set, so a caller without a buffer still learns the size it needs.
    if (!out || capacity <= 0)
        return;
    SQLSMALLINT n = 0;
    for (; n + 1 < capacity && size_t(n) < text.size(); ++n)
        out[n] = SQLWCHAR(text[size_t(n)]);
    out[n] = 0;
}

// Takes a counted text or, with SQL_NTS, one that ends in zero. Each unit is cut to one char, so
// only plain ASCII comes through unchanged.
std::string Narrow(const SQLWCHAR* text, SQLSMALLINT length)
{
    std::string result;
    for (SQLSMALLINT i = 0; length == SQL_NTS ? text[i] != 0 : i < length; ++i)
        result += char(text[i]);
    return result;
}

// Text answers go into text and number answers straight into value. A text left empty thus tells
// both callers that nothing remains to be copied. Types not listed succeed with zero.
SQLRETURN GetInfo(SQLUSMALLINT type, std::string& text, SQLPOINTER value)
{
    switch (type) {
    case SQL_DRIVER_ODBC_VER:
        text = "03.80";
        return SQL_SUCCESS;
    case SQL_DBMS_NAME:
        text = "Shim";
        return SQL_SUCCESS;
    default:
        if (value)
            std::memset(value, 0, sizeof(SQLUINTEGER));
        return SQL_SUCCESS;
    }
}

SQLRETURN SetStatementAttribute(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value)
{
    auto* s = static_cast<TStatementHandle*>(statement);
    switch (attribute) {
    case SQL_ATTR_PARAMSET_SIZE:
        // The size stays 1 whatever is asked. A request for 100 gets a 01S02 record and
        // SQL_SUCCESS_WITH_INFO, and reading the attribute back gives 1, so the caller has to send
        // its rows one at a time.
        s->ParamsetSize = 1;
        if (SQLULEN(reinterpret_cast<uintptr_t>(value)) == 1)
            return SQL_SUCCESS;
        s->Diags.push_back({"01S02", "Option value changed"});
        return SQL_SUCCESS_WITH_INFO;
    case SQL_ATTR_PARAM_STATUS_PTR:
        // Only the pointer is kept here. SQLExecute writes through it later, so the caller's array
        // must still exist then, as must the counter set in the next case.
        s->Status = static_cast<SQLUSMALLINT*>(value);
        return SQL_SUCCESS;
    case SQL_ATTR_PARAMS_PROCESSED_PTR:
        s->Processed = static_cast<SQLULEN*>(value);
        return SQL_SUCCESS;
    default:
        return SQL_SUCCESS;
    }
}

// Gives back the real array size, which is how a caller finds out that its request was changed.
// Other attributes read as zero.
SQLRETURN GetStatementAttribute(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value)
{
    auto* s = static_cast<TStatementHandle*>(statement);
    if (attribute == SQL_ATTR_PARAMSET_SIZE && value) {
        *static_cast<SQLULEN*>(value) = s->ParamsetSize;
        return SQL_SUCCESS;
    }
    if (value)
        *static_cast<SQLULEN*>(value) = 0;
    return SQL_SUCCESS;
}

} // namespace

extern "C" {

// Counts the rows of all statements since the driver was loaded. Nothing resets it, so a test that
// follows another in the same process should compare with the count it took beforehand. The
// attribute exports the symbol even in a build that hides symbols by default.
__attribute__((visibility("default"))) size_t ShimRowsRun()
{
    const std::lock_guard guard(lock);
    return rowsRun.size();
}

// Rows count from 0 in the order they were run; a row at or past ShimRowsRun gives -1.
__attribute__((visibility("default"))) double ShimRowValue(size_t row)
{
    const std::lock_guard guard(lock);
    return row < rowsRun.size() ? rowsRun[row] : -1;
}

SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE, SQLHANDLE* result)
{
    // Only statements need the larger type. Environments and connections are plain THandle
    // objects, told apart by Type alone.
    if (type == SQL_HANDLE_STMT) {
        auto* statement = new TStatementHandle;
        statement->Type = type;
        *result = statement;
    } else {
        *result = new THandle{type, {}};
    }
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle)
{
    // The type passed in picks the class to delete, and it must be the one the handle was
    // allocated with.
    if (type == SQL_HANDLE_STMT)
        delete static_cast<TStatementHandle*>(handle);
    else
        delete static_cast<THandle*>(handle);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLSetConnectAttrW(SQLHDBC, SQLINTEGER, SQLPOINTER, SQLINTEGER)
{
    return SQL_SUCCESS;
}

// SQL_CD_FALSE is the answer that a connection is not dead, so a caller that asks about
// SQL_ATTR_CONNECTION_DEAD goes on using it. Every other attribute reads the same.
SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC, SQLINTEGER, SQLPOINTER value, SQLINTEGER, SQLINTEGER*)
{
    if (value)
        *static_cast<SQLUINTEGER*>(value) = SQL_CD_FALSE;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetConnectAttrW(SQLHDBC connection, SQLINTEGER attribute, SQLPOINTER value,
                                     SQLINTEGER length, SQLINTEGER* out)
{
    return SQLGetConnectAttr(connection, attribute, value, length, out);
}

// The password is checked before the keywords, so a text with both "PWD=wrong" and "BatchSize" is
// refused with 28000 and counted. A text that passes both checks is handed back unchanged as the
// completed connection string.
SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC connection, SQLHWND, SQLWCHAR* in, SQLSMALLINT inLength,
                                    SQLWCHAR* out, SQLSMALLINT outCapacity, SQLSMALLINT* outLength,
                                    SQLUSMALLINT)
{
    const std::string text = Narrow(in, inLength);
    // The password "wrong" is refused as a server refuses it, whatever else the text holds.
    if (text.find("PWD=wrong") != std::string::npos) {
        // Counted up before use, so the first refusal reads "refusal 1". The count belongs to the
        // handle: a second try on the same connection reads 2, while a new handle starts again at
        // 1.
        const int refusal = ++static_cast<THandle*>(connection)->RefusedLogins;
        return Fail(connection, "28000", ("Password authentication failed, refusal " + std::to_string(refusal)).c_str());
    }
    // A source named "Silent..." refuses the keyword as some drivers do: without a record.
    if (text.find("BatchSize") != std::string::npos)
        return text.find("DSN=Silent") != std::string::npos
                   ? SQL_ERROR
                   : Fail(connection, "HY000", "Unknown connection keyword BatchSize");
    PutWide(text, out, outCapacity, outLength);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLDisconnect(SQLHDBC)
{
    return SQL_SUCCESS;
}

// The wide call measures its buffer and its result in bytes, while PutWide counts characters, so
// both are converted. With a two-byte SQLWCHAR, 10 bytes hold 5 characters, enough for "Shim" and
// its terminator, and the length returned is 8.
SQLRETURN SQL_API SQLGetInfoW(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                              SQLSMALLINT* length)
{
    std::string text;
    const SQLRETURN rc = GetInfo(type, text, value);
    if (!text.empty()) {
        SQLSMALLINT chars = 0;
        PutWide(text, static_cast<SQLWCHAR*>(value), SQLSMALLINT(capacity / SQLSMALLINT(sizeof(SQLWCHAR))),
                &chars);
        if (length)
            *length = SQLSMALLINT(chars * SQLSMALLINT(sizeof(SQLWCHAR)));
    }
    return rc;
}

SQLRETURN SQL_API SQLGetInfo(SQLHDBC, SQLUSMALLINT type, SQLPOINTER value, SQLSMALLINT capacity,
                             SQLSMALLINT* length)
{
    std::string text;
    const SQLRETURN rc = GetInfo(type, text, value);
    if (!text.empty() && value && capacity > 0) {
        std::strncpy(static_cast<char*>(value), text.c_str(), size_t(capacity));
        // strncpy writes no terminator when the text fills the buffer, so the last byte is set in
        // any case. A 4-byte buffer receives "Shi".
        static_cast<char*>(value)[capacity - 1] = 0;
        if (length)
            *length = SQLSMALLINT(text.size());
    }
    return rc;
}

// The statement text is not kept, because SQLExecute works from the bound parameters alone.
SQLRETURN SQL_API SQLPrepareW(SQLHSTMT, SQLWCHAR*, SQLINTEGER)
{
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER)
{
    return SetStatementAttribute(statement, attribute, value);
}

SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER)
{
    return SetStatementAttribute(statement, attribute, value);
}

SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                 SQLINTEGER*)
{
    return GetStatementAttribute(statement, attribute, value);
}

SQLRETURN SQL_API SQLGetStmtAttrW(SQLHSTMT statement, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                  SQLINTEGER*)
{
    return GetStatementAttribute(statement, attribute, value);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT statement, SQLUSMALLINT number, SQLSMALLINT, SQLSMALLINT cType,
                                   SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER value, SQLLEN width, SQLLEN*)
{
    auto* s = static_cast<TStatementHandle*>(statement);
    // Parameters are numbered from 1 and may be bound in any order. Binding number 3 first makes
    // three slots; the first two keep CType 0, which SQLExecute passes over. Binding a number
    // again replaces its slot.
    if (s->Parameters.size() < number)
        s->Parameters.resize(number);
    s->Parameters[number - 1] = {cType, value, width};
    return SQL_SUCCESS;
}

// Values are read from the bound buffers now, not when they were bound, so a caller can change a
// buffer and execute again without binding anew.
SQLRETURN SQL_API SQLExecute(SQLHSTMT statement)
{
    auto* s = static_cast<TStatementHandle*>(statement);
    const std::lock_guard guard(lock);
    for (SQLULEN row = 0; row < s->ParamsetSize; ++row) {
        double value = 0;
        // The loop does not stop at the first match, so the last double wins: doubles 2.5 and 7.0
        // record 7.0. A row without a double is recorded as 0.
        for (const TParameter& p : s->Parameters)
            if (p.CType == SQL_C_DOUBLE)
                value = static_cast<const double*>(p.Value)[row];
        rowsRun.push_back(value);
        if (s->Status)
            s->Status[row] = SQL_PARAM_SUCCESS;
    }
    // Reports the rows really taken, which is 1 here, even if the caller once asked for more.
    if (s->Processed)
        *s->Processed = s->ParamsetSize;
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT, SQLUSMALLINT)
{
    return SQL_SUCCESS;
}
// Zero columns means that the statement has no result set, in line with SQLFetch and SQLGetData,
// which have no data to give.
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT, SQLSMALLINT* columns)
{
    *columns = 0;
    return SQL_SUCCESS;
}
SQLRETURN SQL_API SQLFetch(SQLHSTMT)
{
    return SQL_NO_DATA;
}
SQLRETURN SQL_API SQLGetData(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLPOINTER, SQLLEN, SQLLEN*)
{
    return SQL_NO_DATA;
}

// Records are numbered from 1. A caller reads upwards until SQL_NO_DATA, which comes one past the
// last record, or at once when a refusal left none.
SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record, SQLWCHAR* state,
                                 SQLINTEGER* native, SQLWCHAR* text, SQLSMALLINT capacity,
                                 SQLSMALLINT* length)
{
    const auto* h = static_cast<const THandle*>(handle);
    if (record < 1 || size_t(record) > h->Diags.size())
        return SQL_NO_DATA;
    const TDiag& diag = h->Diags[size_t(record - 1)];
    // A state has five characters, so six places hold it with its terminator.
    PutWide(diag.State, state, 6, nullptr);
    if (native)
        *native = 0;
    PutWide(diag.Text, text, capacity, length);
    return SQL_SUCCESS;
}

SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                                   SQLPOINTER value, SQLSMALLINT, SQLSMALLINT*)
{
    const auto* h = static_cast<const THandle*>(handle);
    // Record 0 is the header, and the number of records is the only field answered.
    if (record == 0 && field == SQL_DIAG_NUMBER && value) {
        *static_cast<SQLINTEGER*>(value) = SQLINTEGER(h->Diags.size());
        return SQL_SUCCESS;
    }
    return SQL_NO_DATA;
}

} // extern "C"
