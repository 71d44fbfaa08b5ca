// The statement texts for an Oracle database, which the test server cannot run.

#include "export/oracle/OracleStatements.h"

#include <gtest/gtest.h>

TEST(OracleStatementsTest, OracleTextsQuoteEveryNameAndBindEveryValue)
{
    TOracleConfiguration s;
    s.TableName = "MESS\"WERTE";
    s.FnTimestamp = "ZEIT";
    s.FnStationId = "MS";
    s.FnSensorId = "SS";
    s.FnValue = "WERT";
    s.FnAttribute = "FLAG";
    EXPECT_EQ(CreateValueTableText(s, TSqlDialect::Oracle),
              "CREATE TABLE \"MESS\"\"WERTE\" (\"ZEIT\" DATE, \"MS\" VARCHAR2(10), \"SS\" VARCHAR2(4), "
              "\"WERT\" NUMBER(10,2), \"FLAG\" INTEGER, PRIMARY KEY (\"ZEIT\", \"MS\", \"SS\"))");
    // Parameters named like columns are qualified with the procedure's name.
    EXPECT_EQ(
        CreateInsertProcedureText(s, TSqlDialect::Oracle),
        "CREATE OR REPLACE PROCEDURE InsertValue(DT IN DATE, MS IN VARCHAR2, SS IN VARCHAR2, V IN NUMBER, "
        "FLAG IN INTEGER) AS BEGIN DELETE FROM \"MESS\"\"WERTE\" WHERE \"ZEIT\" = InsertValue.DT AND \"MS\" "
        "= "
        "InsertValue.MS AND \"SS\" = InsertValue.SS; INSERT INTO \"MESS\"\"WERTE\" (\"ZEIT\", \"MS\", "
        "\"SS\", "
        "\"WERT\", \"FLAG\") VALUES (InsertValue.DT, InsertValue.MS, InsertValue.SS, InsertValue.V, "
        "InsertValue.FLAG); END;");
    EXPECT_EQ(CallInsertProcedureText(s, TSqlDialect::Oracle), "{call InsertValue(?, ?, ?, ?, ?)}");

    s.CombineId = true;
    s.FnAttribute.clear();
    EXPECT_EQ(CreateValueTableText(s, TSqlDialect::Oracle),
              "CREATE TABLE \"MESS\"\"WERTE\" (\"ZEIT\" DATE, \"MS\" VARCHAR2(14), \"WERT\" NUMBER(10,2), "
              "PRIMARY KEY (\"ZEIT\", \"MS\"))");
    EXPECT_EQ(CallInsertProcedureText(s, TSqlDialect::Oracle), "{call InsertValue(?, ?, ?, ?)}");
    // Table modes 1 and 2 delete with the conditions of mode 0: the table holds every station.
    s.TableMode = 2;
    EXPECT_EQ(DeleteValueText(s), "DELETE FROM \"MESS\"\"WERTE\" WHERE \"ZEIT\" = ? AND \"MS\" = ?");
    EXPECT_EQ(PurgeValuesText(s), "DELETE FROM \"MESS\"\"WERTE\" WHERE \"ZEIT\" < ?");
}
