// The settings window of the central-database export offscreen: enabled fields, saving with OK
// and the messages of its create commands, which wait for the database in a worker.

#include "export/ui/OracleExportForm.h"

#include "core/base/LangTexts.h"
#include "core/base/StationNumbers.h"
#include "core/db/DatabaseUtils.h"
#include "core/stations/StationTree.h"
#include "export/oracle/OracleExportService.h"
#include "tests/pgserver/PgTestServer.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Runs the settings window against a real TOracleExportService whose program folder is a temporary
// directory, so ORACLE.TXT is read and written there. A test writes that file if it needs saved
// settings, calls Open, fills the edits and starts commands through Run, which waits for the
// worker to finish. Results come back over two channels: success and refusal texts in messages,
// error boxes in errors. Settings can differ between the edits, the service and the file, and
// several tests check which of the three a command uses.
class OracleExportFormTest : public ::testing::Test {
protected:
    template <class T> T* Child(const char* name) const
    {
        T* child = form->findChild<T*>(name);
        // An ASSERT macro cannot be used in a function that returns a value, so a wrong name is
        // recorded here together with the name.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    void SetText(const char* name, const QString& text) { Child<QLineEdit>(name)->setText(text); }
    void Click(const char* name) { Child<QPushButton>(name)->click(); }
    // Clicks a command button and waits until its command has ended.
    void Run(const char* name)
    {
        Click(name);
        // The window is disabled while a command runs, so being enabled again marks the end. The
        // events must be pumped meanwhile, because the worker's result is taken up in this thread;
        // after 60000 ms the wait fails.
        EXPECT_TRUE(PumpUntil([this] { return form->isEnabled(); }, 60000)) << name;
    }
    bool Enabled(const char* name) const { return Child<QWidget>(name)->isEnabled(); }
    // Call it once per test and after writing ORACLE.TXT. A second call would replace the service
    // while the earlier window, built on it, still exists.
    void Open()
    {
        service = std::make_unique<TOracleExportService>(home.path());
        form = std::make_unique<TORACLEExportForm>(nullptr, *service);
    }

    // The order of these members matters: home must exist before programDir takes its path, and
    // the window, declared last, is destroyed before the service it was given.
    QTemporaryDir home;
    TProgramDirScope programDir{home.path()};
    TMessageCapture messages;
    TMessageIconCapture errors;
    std::unique_ptr<TOracleExportService> service;
    std::unique_ptr<TORACLEExportForm> form;
};

} // namespace

TEST_F(OracleExportFormTest, FieldsFollowTheTableModeAndTheCombinedNumber)
{
    ASSERT_EQ(WriteTextLines({"TABLEMODE=0", "COMBINEID=0"}, home.filePath("ORACLE.TXT")), "");
    Open();
    auto* combine = Child<QCheckBox>("CombineIdCheckBox");
    auto* structure = Child<QComboBox>("StructureList");
    EXPECT_FALSE(structure->isEnabled());
    EXPECT_EQ(Child<QLabel>("StationFieldEditLabel")->text(), "StationID");
    EXPECT_TRUE(Enabled("SensorFieldEdit"));

    // With the combined number one field holds both values, so the station label changes to name
    // both and the separate sensor field is switched off.
    combine->setChecked(true);
    EXPECT_EQ(Child<QLabel>("StationFieldEditLabel")->text(), "StationID/SensorID");
    EXPECT_FALSE(Enabled("SensorFieldEdit"));
    EXPECT_FALSE(Enabled("SensorFieldEditLabel"));
    EXPECT_TRUE(Enabled("StationFieldEdit"));

    // Expected state for each table mode: 0 leaves all three controls usable, 1 leaves only the
    // sensor field, and 2 leaves none of them.
    struct TCase {
        int mode;
        bool combine, station, sensor;
    };
    // The box is cleared first because a checked one disables the sensor field by itself, which
    // would spoil the case of mode 0.
    combine->setChecked(false);
    for (const TCase c :
         {TCase{0, true, true, true}, TCase{1, false, false, true}, TCase{2, false, false, false}}) {
        // setCurrentIndex also works on a disabled combo box, so the modes can be run through
        // although the list was found disabled above.
        structure->setCurrentIndex(c.mode);
        EXPECT_EQ(combine->isEnabled(), c.combine) << c.mode;
        EXPECT_EQ(Enabled("StationFieldEdit"), c.station) << c.mode;
        EXPECT_EQ(Enabled("SensorFieldEdit"), c.sensor) << c.mode;
    }
}

TEST_F(OracleExportFormTest, OkSavesEverySettingWithTheProtectedPassword)
{
    // The file starts with a readable password; the window must accept it, yet write the new one
    // only in protected form.
    ASSERT_EQ(WriteTextLines({"TABLENAME=Alt", "PASSWORD=klartext"}, home.filePath("ORACLE.TXT")), "");
    Open();
    EXPECT_EQ(Child<QLineEdit>("TableNameEdit")->text(), "Alt");
    EXPECT_EQ(Child<QLineEdit>("PasswordEdit")->echoMode(), QLineEdit::Password);
    Child<QCheckBox>("EnabledCheckBox")->setChecked(true);
    SetText("TableNameEdit", "Werte");
    SetText("SensorTableNameEdit", "Sensoren");
    SetText("PasswordEdit", "neu");
    Click("OKButton");
    EXPECT_EQ(form->result(), QDialog::Accepted);

    const QStringList lines = ReadSystemTextFile(home.filePath("ORACLE.TXT"));
    EXPECT_EQ(lines.value(0), "ENABLED=-1");
    EXPECT_EQ(lines.value(7), "TABLENAME=Werte");
    EXPECT_TRUE(lines.contains("SSTableName=Sensoren"));
    // The whole text is searched, so the readable password would be found under whatever key it
    // stood.
    EXPECT_FALSE(lines.join("\n").contains("neu"));
    // Reading the file back proves the round trip: the protected text must turn into "neu" again.
    service->Reload();
    EXPECT_TRUE(service->ExportEnabled());
    EXPECT_EQ(service->Export().Settings().Password, "neu");
}

TEST_F(OracleExportFormTest, CreateCommandsReportSuccessOrTheDatabaseError)
{
    REQUIRE_PG_TEST_SERVER(server);
    Open();
    SetText("DatabaseNameEdit", server->DataSource);
    SetText("UserNameEdit", server->User);
    SetText("PasswordEdit", server->Password);
    SetText("TableNameEdit", "Fensterwerte");
    SetText("TimestampFieldEdit", "Zeit");
    SetText("StationFieldEdit", "MS");
    SetText("SensorFieldEdit", "SS");
    SetText("ValueFieldEdit", "Wert");
    SetText("StationTableNameEdit", "Stationen");
    SetText("StationNameFieldEdit", "Name");
    SetText("StationIdFieldEdit", "Nr");
    SetText("StationPhoneFieldEdit", "Tel");

    // The order is part of the test: the first three commands succeed, and the last repeats the
    // first, so it must fail because the table is already there. That gives three messages and one
    // error.
    Run("CreateTableButton");
    Run("GenerateStoredProcedureButton");
    Run("StationCreateTableButton");
    Run("CreateTableButton");
    EXPECT_EQ(messages.Messages(), QStringList({"Tabelle erfolgreich angelegt", "Stored Procedure erfolgreich angelegt",
                                                "Tabelle erfolgreich angelegt"}));
    EXPECT_EQ(errors.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    const QString error = errors.Texts().value(0);
    EXPECT_TRUE(error.contains("Fensterwerte")) << error.toStdString(); // it exists now
    // The commands used the window's settings without saving them.
    EXPECT_FALSE(QFile::exists(home.filePath("ORACLE.TXT")));
    // Each command leaves the service's export unconnected once it has ended.
    EXPECT_FALSE(service->Export().IsConnected());
}

TEST_F(OracleExportFormTest, ExportAllCopiesTheStationsOfWorkspaceOneWithTheSettingsInForce)
{
    REQUIRE_PG_TEST_SERVER(server);
    // These saved settings name the station table "Alle", which this test never creates; the last
    // export depends on that.
    ASSERT_EQ(WriteTextLines({"DATABASENAME=" + server->DataSource, "USERNAME=" + server->User,
                              "PASSWORD=" + server->Password, "MSTableName=Alle", "FNMS_StationName=Name",
                              "FNMS_StationID=Nr", "FNMS_StationPhone=Tel"},
                             home.filePath("ORACLE.TXT")),
              "");
    Open();
    TStationTree tree;
    // The main tree is a global that the export reads, so the earlier one is kept and put back at
    // the end.
    TStationTree* previousTree = MainStationTree();
    SetMainStationTree(&tree);
    Run("StationExportAllButton"); // no workspace 1 in the tree: nothing happens
    EXPECT_EQ(messages.Messages(), QStringList());

    // The export looks for workspace number 1 and the region of all stations below it, so the tree
    // is built as workspace, region, station.
    auto workspace = std::make_shared<TWS>();
    workspace->Number = "1";
    TTreeNode* workspaceNode = tree.AddChild(nullptr, "WS");
    workspaceNode->SetData(workspace);
    auto region = std::make_shared<TGebiet>();
    region->Number = AllStationsRegionNumber;
    TTreeNode* regionNode = tree.AddChild(workspaceNode, "Alle");
    regionNode->SetData(region);
    auto station = std::make_shared<TMS>();
    station->Number = "0000000007";
    station->Name = "Pegel";
    tree.AddChild(regionNode, "Pegel")->SetData(station);

    SetText("StationTableNameEdit", "Ungespeichert"); // the window's edits are not taken
    Run("StationCreateTableButton");
    EXPECT_EQ(messages.Messages().value(0), "Tabelle erfolgreich angelegt");
    // The window's table "Ungespeichert" now exists and is in force, so the export succeeds
    // silently and the message count stays at 1.
    Run("StationExportAllButton"); // the create command put its settings in force
    EXPECT_EQ(messages.Messages().size(), 1);
    // Reload drops the settings put in force by the create command and returns to those of
    // ORACLE.TXT, so the same button now aims at "Alle" and fails.
    service->Reload();
    Run("StationExportAllButton"); // the saved table does not exist
    EXPECT_EQ(messages.Messages().size(), 1);
    EXPECT_EQ(errors.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    EXPECT_TRUE(errors.Texts().value(0).contains("Alle")) << errors.Texts().value(0).toStdString();
    // The local tree ends with this test, so the global must not keep pointing to it. The checks
    // since it was set are EXPECTs, which do not return early; an ASSERT there could skip this
    // line.
    SetMainStationTree(previousTree);
}

TEST_F(OracleExportFormTest, ACommandWaitsForAFrozenServerInAWorker)
{
    REQUIRE_PG_TEST_SERVER(server);
    ASSERT_GT(server->ProcessId, 0);
    Open();
    SetText("DatabaseNameEdit", server->DataSource);
    SetText("UserNameEdit", server->User);
    SetText("PasswordEdit", server->Password);
    SetText("StationTableNameEdit", "Eingefroren");
    // The window must be shown, or the visibility check after the refused close could not succeed.
    form->show();
    {
        // The server stands still only inside this block; it has to run again before the wait
        // below, which needs the command to end.
        const TFrozenServer frozen(*server);
        TEventLoopProbe probe;
        // Click rather than Run, since Run would wait for an end that cannot come while the server
        // is frozen.
        Click("StationCreateTableButton");
        EXPECT_FALSE(form->isEnabled());
        form->close(); // refused while the command waits, saying why
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(messages.Messages(), QStringList{LangText(1115)});
        // The condition is never true, so events are served for the full 300 ms and the probe can
        // measure the longest pause in the event loop.
        PumpUntil([] { return false; }, 300);
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs);
    }
    ASSERT_TRUE(PumpUntil([this] { return form->isEnabled(); }, 60000));
    // Whether the command succeeds or fails after the pause is left open; either way it adds
    // exactly one text to the refusal: 1 + 1 = 2.
    EXPECT_EQ(messages.Messages().size() + errors.Texts().size(), 2);
}

// A database that cannot be reached is a failure: its text comes in an error box, not an
// information box.
TEST_F(OracleExportFormTest, AFailedCreateCommandShowsTheDatabaseErrorInAnErrorBox)
{
    Open();
    SetText("DatabaseNameEdit", "KeineSolcheDatenquelle");
    SetText("TableNameEdit", "Werte");
    // Each of the four commands must end in its own error box; none may report through an
    // information box.
    for (const char* button : {"CreateTableButton", "GenerateStoredProcedureButton", "StationCreateTableButton",
                               "SensorCreateTableButton"})
        Run(button);
    EXPECT_EQ(messages.Messages(), QStringList());
    EXPECT_EQ(errors.Icons(), QList<TMessageIcon>(4, TMessageIcon::Error));
    for (const QString& text : errors.Texts())
        EXPECT_FALSE(text.isEmpty());
}
