// The ODBC layer: connection texts, dialect texts, and statements against a real server.

#include "platform/sqlclient/SqlConnection.h"

#include "tests/pgserver/PgTestServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <optional>

TEST(OdbcConnectStringTest, ValuesThatCouldEndAnAttributeAreBraced)
{
    struct TCase {
        const char* password;
        const char* expected;
    };
    const TCase cases[] = {
        {"secret", "DSN=db;UID=u;PWD=secret"}, {"a;DRIVER=evil", "DSN=db;UID=u;PWD={a;DRIVER=evil}"},
        {"x}y", "DSN=db;UID=u;PWD={x}}y}"},    {"{z", "DSN=db;UID=u;PWD={{z}"},
        {" lead", "DSN=db;UID=u;PWD={ lead}"}, {"", "DSN=db;UID=u;PWD="},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(OdbcConnectString("db", "u", c.password), QString::fromUtf8(c.expected)) << c.password;
    EXPECT_EQ(OdbcConnectString("my;db", "us}er", "p"), "DSN={my;db};UID={us}}er};PWD=p");
}

TEST(SqlDialectTest, TypesProceduresAndCallsFollowTheDatabase)
{
    EXPECT_EQ(DialectOfDatabase("PostgreSQL"), TSqlDialect::PostgreSql);
    EXPECT_EQ(DialectOfDatabase("Oracle"), TSqlDialect::Oracle);
    EXPECT_EQ(SqlTypeName(TSqlDialect::Oracle, TSqlType::Text, 14), "VARCHAR2(14)");
    EXPECT_EQ(SqlTypeName(TSqlDialect::PostgreSql, TSqlType::Text, 14), "VARCHAR(14)");
    EXPECT_EQ(SqlTypeName(TSqlDialect::Oracle, TSqlType::Number, 10, 2), "NUMBER(10,2)");
    EXPECT_EQ(SqlTypeName(TSqlDialect::PostgreSql, TSqlType::Number, 10, 2), "NUMERIC(10,2)");
    EXPECT_EQ(SqlTypeName(TSqlDialect::Oracle, TSqlType::DateTime), "DATE");
    EXPECT_EQ(SqlTypeName(TSqlDialect::PostgreSql, TSqlType::DateTime), "TIMESTAMP(0)");
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");

    const std::vector<TSqlParameter> params{{"DT", TSqlType::DateTime}, {"V", TSqlType::Number}};
    const QString ref = ProcedureParameterRef(TSqlDialect::Oracle, "P", params, 1);
    EXPECT_EQ(ref, "P.V");
    EXPECT_EQ(
        CreateProcedureText(TSqlDialect::Oracle, "P", params, {"DELETE FROM \"T\" WHERE \"X\" = " + ref}),
        "CREATE OR REPLACE PROCEDURE P(DT IN DATE, V IN NUMBER) AS BEGIN DELETE FROM \"T\" WHERE \"X\" = "
        "P.V; "
        "END;");
    EXPECT_EQ(CallProcedureText(TSqlDialect::Oracle, "P", 2), "{call P(?, ?)}");
    EXPECT_EQ(CallProcedureText(TSqlDialect::PostgreSql, "P", 2), "CALL P(?, ?)");
}

class SqlServerTest : public ::testing::Test {
protected:
    TSqlConnection db;
    // The test server lives as long as the process: a table an earlier run of the same test made
    // is dropped first.
    QString Create(const QString& table, const QString& columns)
    {
        db.Execute("DROP TABLE IF EXISTS " + table);
        return db.Execute("CREATE TABLE " + table + " (" + columns + ")");
    }
};

TEST_F(SqlServerTest, BoundValuesTravelUnchangedAndNamesAreQuoted)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_EQ(db.Connect(server->DataSource, server->User, server->Password), "");
    ASSERT_TRUE(db.Connected());
    EXPECT_EQ(db.Dialect(), TSqlDialect::PostgreSql);
    EXPECT_EQ(db.LeftOutKeyword(), "");

    const QString table = QuoteIdentifier("Odd \"name\"; DROP");
    ASSERT_EQ(
        Create(table, "t TIMESTAMP(0), s VARCHAR(40), v NUMERIC(10,2), f INTEGER"),
        "");
    const QString text = QString::fromUtf8("O'Brien; \"Süd\" -- x");
    ASSERT_EQ(db.Execute("INSERT INTO " + table + " VALUES (?, ?, ?, ?)",
                         {TSqlTimestamp{2024, 2, 29, 23, 59, 58}, text, 12.345, 16384}),
              "");
    const TSqlRows rows = db.Query("SELECT t, s, v, f FROM " + table + " WHERE s = ?", {text});
    ASSERT_EQ(rows.Error, "");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0], (QStringList{"2024-02-29 23:59:58", text, "12.35", "16384"}));

    EXPECT_NE(db.Execute("SELECT * FROM missing_table"), "");
    EXPECT_EQ(db.Disconnect(), "");
    EXPECT_FALSE(db.Connected());
    EXPECT_NE(db.Execute("SELECT 1"), "");
}

TEST_F(SqlServerTest, ProceduresAreCreatedAndCalledWithTypedParameters)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_EQ(db.Connect(server->DataSource, server->User, server->Password), "");
    ASSERT_EQ(Create("p_target", "dt TIMESTAMP(0), ms VARCHAR(10), v NUMERIC(10,2)"), "");
    const std::vector<TSqlParameter> params{
        {"DT", TSqlType::DateTime}, {"MS", TSqlType::Text}, {"V", TSqlType::Number}};
    const auto ref = [&](int i) {
        return ProcedureParameterRef(TSqlDialect::PostgreSql, "PutRow", params, i);
    };
    // Columns named like the parameters must not confuse the body.
    const QString create = CreateProcedureText(
        TSqlDialect::PostgreSql, "PutRow", params,
        {"DELETE FROM p_target WHERE dt = " + ref(0) + " AND ms = " + ref(1),
         "INSERT INTO p_target (dt, ms, v) VALUES (" + ref(0) + ", " + ref(1) + ", " + ref(2) + ")"});
    ASSERT_EQ(db.Execute(create), "");
    const QString call = CallProcedureText(TSqlDialect::PostgreSql, "PutRow", 3);
    for (double v : {1.5, 2.25})
        ASSERT_EQ(db.Execute(call, {TSqlTimestamp{2020, 1, 2, 3, 4, 5}, QString("0000000001"), v}), "");
    const TSqlRows rows = db.Query("SELECT ms, v FROM p_target");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0], (QStringList{"0000000001", "2.25"}));
}

// Rows of parameters run in their order as one array; a row that fails tells how far they ran,
// and the rows before it stay written.
TEST_F(SqlServerTest, RowsOfParametersRunInOrderAndAFailureTellsHowFarTheyRan)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_EQ(db.Connect(server->DataSource, server->User, server->Password), "");
    ASSERT_EQ(Create("r_target", "t TIMESTAMP(0) PRIMARY KEY, s VARCHAR(12), v NUMERIC(10,2), n INTEGER"),
              "");
    const auto row = [](int i, double v) {
        return TSqlValues{TSqlTimestamp{2020, 1, 1 + i / 1440, i / 60 % 24, i % 60, 0}, QString(i % 7, QChar('x')), v,
                          i};
    };
    std::vector<TSqlValues> rows;
    for (int i = 0; i < 700; ++i)
        rows.push_back(row(i, i * 0.5));
    const TSqlConnection::TRowsResult all = db.ExecuteRows("INSERT INTO r_target VALUES (?, ?, ?, ?)", rows);
    EXPECT_EQ(all.Error, "");
    EXPECT_EQ(all.Done, 700u);
    EXPECT_EQ(db.LastFailure(), TSqlConnection::TFailure::None);
    TSqlRows read = db.Query("SELECT COUNT(*), SUM(v), MAX(LENGTH(s)), SUM(n) FROM r_target");
    ASSERT_EQ(read.Rows.size(), 1u) << read.Error.toStdString();
    EXPECT_EQ(read.Rows[0], (QStringList{"700", "122325.00", "6", "244650"}));

    // Row 450 holds a value the column refuses.
    ASSERT_EQ(db.Execute("DELETE FROM r_target"), "");
    rows[450] = row(450, 1e12);
    const TSqlConnection::TRowsResult failed = db.ExecuteRows("INSERT INTO r_target VALUES (?, ?, ?, ?)", rows);
    EXPECT_NE(failed.Error, "");
    EXPECT_EQ(db.LastFailure(), TSqlConnection::TFailure::Statement);
    EXPECT_LE(failed.Done, 450u);
    EXPECT_GT(failed.Processed, 450u);
    read = db.Query("SELECT COUNT(*), MAX(n) FROM r_target WHERE n < ?", {int(failed.Done)});
    ASSERT_EQ(read.Rows.size(), 1u);
    EXPECT_EQ(read.Rows[0][0], QString::number(failed.Done));
    EXPECT_NE(db.ExecuteRows("INSERT INTO r_target VALUES (?, ?)", {{1, 2.0}, {QString("a"), 2.0}}).Error, "");
}

TEST_F(SqlServerTest, AWrongPasswordOrSourceIsAnErrorTextAndLeavesNoConnection)
{
    REQUIRE_PG_TEST_SERVER(server);
    const QString wrong = db.Connect(server->DataSource, server->User, "wrong");
    EXPECT_NE(wrong, "");
    EXPECT_FALSE(wrong.contains("wrong")) << "the password must not appear in the error";
    EXPECT_FALSE(db.Connected());
    EXPECT_NE(db.Connect("NoSuchSource", server->User, server->Password), "");
    EXPECT_FALSE(db.Connected());
    // Options smuggled into the password stay part of the password.
    EXPECT_NE(db.Connect(server->DataSource, server->User, server->Password + ";UID=" + server->User), "");
    EXPECT_EQ(db.Connect(server->DataSource, server->User, server->Password), "");
    EXPECT_TRUE(db.Connected());
}

namespace {

// The environment names the user's data sources of a folder of the test's own while it lives;
// the earlier ones (the test server's) come back at its end. The driver manager reads the system
// folder (ODBCSYSINI) once a process, so the test's data source names its driver by its path.
class TUserDataSourcesScope {
public:
    explicit TUserDataSourcesScope(const QString& file) : previous(qgetenv("ODBCINI"))
    {
        qputenv("ODBCINI", QFile::encodeName(file));
    }
    ~TUserDataSourcesScope()
    {
        if (previous.isNull())
            qunsetenv("ODBCINI");
        else
            qputenv("ODBCINI", previous);
    }

private:
    QByteArray previous;
};

bool WriteFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

// The test driver as two data sources: "ShimSource", and "SilentShimSource", which refuses a
// keyword without a record.
class SqlDriverWithinTheStandardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteFile(folder.filePath("odbc.ini"), "[ShimSource]\nDriver=" VANTOR_ODBC_SHIM
                                                           "\n[SilentShimSource]\nDriver=" VANTOR_ODBC_SHIM "\n"));
        scope.emplace(folder.filePath("odbc.ini"));
    }
    QTemporaryDir folder;
    std::optional<TUserDataSourcesScope> scope;
};

// A driver that refuses a connection keyword it does not know and keeps its array of parameters
// at one row, answering with the warning the standard allows (tests/support/OdbcShimDriver.cpp):
// the connection is made without the keyword, and all of 2,880 rows reach the driver, each once.
TEST_F(SqlDriverWithinTheStandardTest, ADriverKeepingOneRowArraysGetsEveryRowAndARefusedKeywordStillConnects)
{
    TSqlConnection db;
    ASSERT_EQ(db.Connect("ShimSource", "user", "secret"), "");
    // The driver's own record of the rows it was given, read while it is loaded; it may stay
    // loaded from an earlier run in this process, so its rows count from here.
    void* driver = dlopen(VANTOR_ODBC_SHIM, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(driver, nullptr);
    const auto rowsRun = reinterpret_cast<size_t (*)()>(dlsym(driver, "ShimRowsRun"));
    const auto rowValue = reinterpret_cast<double (*)(size_t)>(dlsym(driver, "ShimRowValue"));
    ASSERT_TRUE(rowsRun && rowValue);
    const size_t before = rowsRun();
    std::vector<TSqlValues> rows;
    for (int i = 0; i < 2880; ++i)
        rows.push_back(
            {TSqlTimestamp{2024, 3, 1 + i / 1440, i / 60 % 24, i % 60, 0}, QString("0000000012"), i * 0.5});
    const TSqlConnection::TRowsResult ran = db.ExecuteRows("INSERT INTO t VALUES (?, ?, ?)", rows);
    EXPECT_EQ(ran.Error, "");
    EXPECT_EQ(ran.Done, rows.size());
    EXPECT_EQ(db.LastFailure(), TSqlConnection::TFailure::None);
    ASSERT_EQ(rowsRun() - before, rows.size());
    for (size_t i = 0; i < rows.size(); i += 97)
        EXPECT_EQ(rowValue(before + i), i * 0.5) << i;
    EXPECT_EQ(rowValue(before + rows.size() - 1), (rows.size() - 1) * 0.5);
    dlclose(driver);
    EXPECT_EQ(db.Disconnect(), "");
}

// Whether the driver says why it refused the keyword or not, the connection is made without it
// and tells which keyword it left out.
TEST_F(SqlDriverWithinTheStandardTest, ADriverRefusingTheBatchKeywordWithOrWithoutARecordIsConnectedWithoutIt)
{
    for (const char* source : {"ShimSource", "SilentShimSource"}) {
        TSqlConnection db;
        EXPECT_EQ(db.Connect(source, "user", "secret"), "") << source;
        EXPECT_TRUE(db.Connected()) << source;
        EXPECT_EQ(db.LeftOutKeyword(), "BatchSize") << source;
    }
}

// A refused password is the server's answer, not the keyword's: tried once, so an account that
// locks after a few failures is not counted twice for each attempt.
TEST_F(SqlDriverWithinTheStandardTest, ARefusedPasswordIsTriedOnceAndTold)
{
    TSqlConnection db;
    EXPECT_EQ(db.Connect("ShimSource", "user", "wrong"), "Password authentication failed, refusal 1");
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(db.LeftOutKeyword(), "");
}
