#pragma once

// A connection to a central SQL database through an ODBC data source (unixODBC). Every value
// travels as a bound parameter; statement texts come from the caller and carry no values. Every
// call has a time limit, so a database that does not answer costs seconds, never a hang. One
// lock guards every call: the user-interface thread and polling workers share a connection.

#include "platform/sqlclient/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <span>
#include <variant>
#include <vector>

// A date and time to the whole second.
struct TSqlTimestamp {
    int Year = 1900;
    int Month = 1;
    int Day = 1;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
};

// One bound parameter: a date-time, a text, a floating-point number or an integer.
using TSqlValue = std::variant<TSqlTimestamp, QString, double, int>;
using TSqlValues = std::vector<TSqlValue>;

// The rows a query returned, each column as text; Error is empty on success.
struct TSqlRows {
    QString Error;
    std::vector<QStringList> Rows;
};

// The ODBC connection text for a data source, user and password, each given as its own
// attribute and brace-quoted when it holds a character that could end it, so no value can add
// connection options. Holds the password: never log it.
QString OdbcConnectString(const QString& dataSource, const QString& user, const QString& password);

// The rows of an array of parameters a driver that can be told is asked to send in one round trip.
inline constexpr int SqlRowsPerRoundTrip = 1024;

class TSqlConnection {
public:
    TSqlConnection();
    ~TSqlConnection();
    TSqlConnection(const TSqlConnection&) = delete;
    TSqlConnection& operator=(const TSqlConnection&) = delete;

    // Seconds allowed for connecting and for each statement (default 10).
    void SetTimeLimit(int seconds);

    // Opens the connection; returns the database's error text, empty on success. An open
    // connection is closed first.
    QString Connect(const QString& dataSource, const QString& user, const QString& password);
    // The connection keyword the last successful Connect left out because the connection with it
    // failed; empty when none was.
    QString LeftOutKeyword() const;
    // Closes the connection; the error text, empty on success (also when it was not open).
    QString Disconnect();
    bool Connected() const;
    // The database kind, known once connected.
    TSqlDialect Dialect() const;

    // Runs one statement (also a stored-procedure call) with its parameters in order; the
    // error text, empty on success.
    QString Execute(const QString& statement, const TSqlValues& parameters = {});
    // Runs a query and returns its rows.
    TSqlRows Query(const QString& statement, const TSqlValues& parameters = {});
    // Runs one statement once for each row of parameters, in their order, as an array of
    // parameters (the driver sends many rows in one round trip). Every row holds the same kinds of
    // values in the same places. Error is the failure's text, empty when every row ran; Done counts
    // the rows from the first that ran without failure; the rows from Done up to Processed failed or
    // may have run (a driver may go on after a failure), the rest never ran.
    struct TRowsResult {
        QString Error;
        size_t Done = 0;
        size_t Processed = 0;
    };
    TRowsResult ExecuteRows(const QString& statement, const std::vector<TSqlValues>& rows);
    // Why the last statement failed: the statement itself, its time limit, or the connection
    // (lost, or not open), which no further statement can use.
    enum class TFailure { None, Statement, TimedOut, Link };
    TFailure LastFailure() const;

private:
    struct THandles;
    struct TStatement;
    TSqlRows run(const QString& statement, const TSqlValues& parameters, bool fetch);
    // A statement prepared on the open connection (under lock); the error text, empty on success.
    QString prepare(const QString& statement, TStatement& s);
    // Asks the prepared statement for arrays of wanted rows; the size the driver took (at most
    // wanted), 0 when it refused.
    size_t acceptedParamsetSize(TStatement& s, size_t wanted);
    // Runs the rows as one array (of the size the driver took); Done and Processed count in them.
    TRowsResult executePart(TStatement& s, std::span<const TSqlValues> rows);

    mutable std::mutex lock;
    std::unique_ptr<THandles> handles;
    TSqlDialect dialect = TSqlDialect::Oracle;
    int timeLimit = 10;
    QString leftOutKeyword;
    TFailure lastFailure = TFailure::None;
};
