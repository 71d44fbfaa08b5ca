#pragma once

// A throw-away PostgreSQL cluster for the tests of the central-database export: initialised in
// a temporary folder (as the postgres user when the tests run as root), listening on a free
// loopback port, reached through an ODBC data source of a temporary odbc.ini (ODBCSYSINI,
// ODBCINI). One cluster per test process, started on first use and stopped at its end.

#include <QString>
#include <signal.h>
#include <vector>

struct TPgTestServer {
    QString DataSource; // the ODBC data source name
    QString User;
    QString Password;
    int Port = 0;
    long long ProcessId = 0; // the server's main process (tests freeze it with SIGSTOP)
    // A second data source of the same server, reached through RelayPort, where a TPgRelay
    // (PgRelay.h) forwards to Port once started.
    QString RelayDataSource;
    int RelayPort = 0;
};

// Freezes the server while it lives, its main process and every process it started (the
// backends of open connections answer without the main process), so connection attempts and
// statements on open connections wait; lets them go on however the test ends.
struct TFrozenServer {
    explicit TFrozenServer(const TPgTestServer& server);
    ~TFrozenServer();
    TFrozenServer(const TFrozenServer&) = delete;
    TFrozenServer& operator=(const TFrozenServer&) = delete;
    std::vector<pid_t> pids; // the main process first
};

// The running server; null when the server binaries or the ODBC driver are missing (why in
// skipReason) or when it could not start (why in failure).
const TPgTestServer* SharedPgTestServer(QString& skipReason, QString& failure);

// Skips the test when the server binaries are missing and fails it when the server cannot start.
#define REQUIRE_PG_TEST_SERVER(server)                                                                       \
    QString pgSkip_, pgFailure_;                                                                             \
    const TPgTestServer* server = SharedPgTestServer(pgSkip_, pgFailure_);                                   \
    if (!pgSkip_.isEmpty())                                                                                  \
        GTEST_SKIP() << pgSkip_.toStdString();                                                               \
    ASSERT_NE(server, nullptr) << pgFailure_.toStdString()
