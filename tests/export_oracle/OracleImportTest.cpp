// A file import mirrors the values it stores through the registered export service, leaving
// out the values flagged invalid, through the service's worker in every thread: neither the
// import window nor a command peer's import waits for a frozen database.

#include "core/base/DateHelpers.h"
#include "core/db/DatabaseUtils.h"
#include "export/oracle/OracleExportService.h"
#include "intake/ui/MultiImportForm.h"
#include "shell/command/CommandServer.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/shell_command/CommandPeer.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace importtest;

TEST(OracleImportTest, AnImportMirrorsItsValidValuesWithTheirFlags)
{
    REQUIRE_PG_TEST_SERVER(server);
    TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    QTemporaryDir settingsFolder;
    ASSERT_EQ(
        WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                        "PASSWORD=" + server->Password, "TABLENAME=Import", "COMBINEID=-1",
                        "FN_TIMESTAMP=Zeit", "FN_STATIONID=Kennung", "FN_VALUE=Wert", "FN_ATTRIBUTE=Flags"},
                       settingsFolder.filePath("ORACLE.TXT")),
        "");
    TOracleExportService service(settingsFolder.path());
    ASSERT_EQ(service.Export().CreateValueTable(), "");
    TService<IRawOracleExportService>::Register(&service);
    TImportInfo d = FreeTextDefinition();
    const TImportResult r = ImportFileOfType(ws, "", 0, TestDataPath("intake/import/freetext.txt"), &d);
    TService<IRawOracleExportService>::Register(nullptr);
    ASSERT_TRUE(r.Ok()) << r.Text.toStdString();
    ASSERT_EQ(StoredValues(ws, "0003").size(), 6u);
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }));
    EXPECT_FALSE(service.Export().IsConnected());

    TSqlConnection check;
    ASSERT_EQ(check.Connect(server->DataSource, server->User, server->Password), "");
    const TSqlRows rows =
        check.Query("SELECT \"Zeit\", \"Kennung\", \"Wert\", \"Flags\" FROM \"Import\" ORDER BY 1");
    ASSERT_EQ(rows.Error, "");
    ASSERT_EQ(rows.Rows.size(), 4u);
    EXPECT_EQ(rows.Rows[0], (QStringList{"2021-03-12 14:30:00", "00000000120003", "12.50", "0"}));
    EXPECT_EQ(rows.Rows[1], (QStringList{"2021-03-12 14:45:00", "00000000120003", "17.30", "16389"}));
    EXPECT_EQ(rows.Rows[3], (QStringList{"2021-03-13 00:00:00", "00000000120003", "7.00", "0"}));
}

TEST(OracleImportTest, TheImportWindowWaitsForAFrozenServerInAWorker)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    TMessageCapture messages;
    QTemporaryDir settingsFolder;
    ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                              "PASSWORD=" + server->Password, "TABLENAME=Import"},
                             settingsFolder.filePath("ORACLE.TXT")),
              "");
    TOracleExportService service(settingsFolder.path());
    TService<IRawOracleExportService>::Register(&service);
    const QString file = ws.ProgramFolder() + "/tagged.TXT";
    ASSERT_TRUE(QFile::copy(TestDataPath("intake/import/freetext.txt"), file));
    TMultiImportForm form(TWorkspaceFixture::Workspace, nullptr);
    form.AddPaths({file});
    bool finished = false;
    QObject::connect(&form, &TMultiImportForm::ImportFinished, [&] { finished = true; });
    {
        const TFrozenServer frozen(*server);
        TEventLoopProbe probe;
        form.findChild<QPushButton*>("ImportButton")->click();
        EXPECT_TRUE(PumpUntil([&] { return finished; }, 60000));
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    }
    TService<IRawOracleExportService>::Register(nullptr);
    const QTreeWidgetItem* line = form.findChild<QTreeWidget*>("SensorList")->topLevelItem(0);
    EXPECT_EQ(TMultiImportForm::State(line), TMultiImportForm::Imported) << line->text(3).toStdString();
    EXPECT_EQ(StoredValues(ws, "0003").size(), 6u);
}

// A command peer's import runs in a worker of the command server: its values go to the service's
// worker through the journal, and the peer's answer never waits for the database.
TEST(OracleImportTest, ACommandPeersImportHandsItsValuesToTheMirrorQueue)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    TGermanFormats formats;
    TWorkspaceFixture ws;
    AddImportStation(ws);
    QTemporaryDir settingsFolder;
    ASSERT_EQ(WriteTextLines({"ENABLED=-1", "DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                              "PASSWORD=" + server->Password, "TABLENAME=Befehl", "FN_TIMESTAMP=Zeit",
                              "FN_STATIONID=MS", "FN_SENSORID=SS", "FN_VALUE=Wert"},
                             settingsFolder.filePath("ORACLE.TXT")),
              "");
    TOracleExportService service(settingsFolder.path());
    service.Export().CreateValueTable(); // another test may have made it
    ASSERT_EQ(service.Export().CreateInsertProcedure(), "");
    TSqlConnection check;
    ASSERT_EQ(check.Connect(server->DataSource, server->User, server->Password), "");
    ASSERT_EQ(check.Execute("DELETE FROM \"Befehl\""), "");
    TService<IRawOracleExportService>::Register(&service);
    TCommandServer commands;
    ASSERT_TRUE(commands.Listen(0));
    TCommandPeer peer(commands);
    ASSERT_TRUE(peer.Connect());
    constexpr int Lines = 200;
    QByteArray data = "<STATION>12</STATION><SENSOR>3</SENSOR>\r\n";
    const QDateTime first(QDate(2021, 3, 12), QTime(0, 5));
    for (int i = 0; i < Lines; ++i)
        data +=
            first.addSecs(300 * i).toString("dd.MM.yyyy;HH:mm;").toLatin1() + QByteArray::number(i) + "\r\n";
    {
        const TFrozenServer frozen(*server);
        peer.socket.write("<IMPORT><WORKSPACE>1</WORKSPACE><DATA>" + data + "</DATA></IMPORT>");
        ASSERT_TRUE(PumpUntil(
            [&] { return peer.received.contains("<RESULT>+") && peer.received.endsWith("</RESULT>"); },
            60000))
            << peer.received.toStdString();
        EXPECT_EQ(service.KeptMirrors(), Lines);
    }
    ASSERT_TRUE(WaitUntil([&] { return service.MirrorsWritten(); }, 60000));
    TService<IRawOracleExportService>::Register(nullptr);
    EXPECT_EQ(StoredValues(ws, "0003").size(), size_t(Lines));
    const TSqlRows rows = check.Query("SELECT COUNT(*) FROM \"Befehl\" WHERE \"SS\" = '0003'");
    ASSERT_EQ(rows.Rows.size(), 1u);
    EXPECT_EQ(rows.Rows[0], QStringList{QString::number(Lines)});
    EXPECT_EQ(service.KeptMirrors(), 0);
}
