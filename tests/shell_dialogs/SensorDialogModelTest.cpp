// The sensor dialog's logic on the fixture workspace: the input check, the interval list,
// reference-point order, and the saving of new, edited and un-virtualised sensors with exactly
// their files, rows and nodes.

#include "core/base/LangTexts.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/stations/StationParams.h"
#include "shell/dialogs/SensorDialogModel.h"
#include "shell/dialogs/VirtualSensorRules.h"
#include "tests/shell_admin/AdminFixture.h"

#include <QFile>

namespace {

// Each test loads a model from the workspace, changes its fields as the dialog would, and passes
// it to the input check or to SaveSensor together with the station tree. Results are then read
// back from files, table columns and tree nodes rather than from the model.
class SensorDialogModelTest : public AdminFixture {
protected:
    // An empty sensor number gives the model of a new sensor; the tests then fill in NumberText
    // and NameText themselves.
    TSensorDialogModel Model(const QString& station, const QString& sensor)
    {
        TSensorDialogModel model;
        model.Load(TWorkspaceFixture::Workspace, station, sensor);
        return model;
    }
    QString Folder(const QString& station) { return ws.StationFolder(station); }
};

}  // namespace

TEST(SensorDialogRules, IntervalListAndNumbers)
{
    ASSERT_EQ(SensorIntervals().size(), 33u);
    ASSERT_EQ(SensorIntervalTexts().size(), 33);
    // Intervals count tenths of a second: 9000 is 900 seconds, or 15 minutes, and 864000 is one
    // day, the last of the 33 entries. An interval that is not in the list gives -1.
    EXPECT_EQ(SensorIntervalIndex(9000), 22);
    EXPECT_EQ(SensorIntervalTexts()[22], "15 min");
    EXPECT_EQ(SensorIntervalIndex(864000), 32);
    EXPECT_EQ(SensorIntervalIndex(7), -1);
    EXPECT_EQ(PaddedSensorNumber("12"), "0012");
    EXPECT_EQ(PaddedSensorNumber("ab"), "00AB");
    // Both the dot and the slash are invalid, and the last one found is reported.
    EXPECT_EQ(InvalidSensorNumberChar("a.b/c"), "/");
}

TEST(SensorDialogRules, ReferencePointsSortByDateKeepingEqualOrder)
{
    TSsParameter p;
    InitSensorParams("0001", p);
    // The slots are filled out of order on purpose; slots 2 and 4 keep what InitSensorParams put
    // there.
    p.RefRecords[3] = {36892, 3, 0, 1, "2001"};  // 2001-01-01
    p.RefRecords[1] = {36161, 1, 0, 1, "1999"};  // 1999-01-01
    p.RefRecords[5] = {0, 5, 0, 0, "none"};
    SortReferencePoints(p);
    QStringList order;
    for (const TRefRecord& r : p.RefRecords.Items)
        order << (r.RefNote.trimmed().isEmpty() ? QString::number(r.RefValue) : r.RefNote.trimmed());
    // Slots 2 and 4 have no note and show their value 100. The record with date 0 from slot 5
    // stays behind them, and the two dated records follow with the older one first.
    EXPECT_EQ(order, QStringList({"100", "100", "none", "1999", "2001"}));
}

// The model is changed step by step, so each check sees what the earlier steps left behind; a
// fault has to be undone before the next one can be tested alone.
TEST_F(SensorDialogModelTest, InputCheckShowsTheLastFailingMessage)
{
    TSensorDialogModel model = Model("0000000001", "");
    model.NameText = "Neu";
    model.NumberText = "3";
    EXPECT_EQ(SensorInputProblem(model, tree, 1), "");
    model.NumberText = "1";  // 0001 exists
    EXPECT_EQ(SensorInputProblem(model, tree, 1), LangText(403));
    model.NumberText = "a.b";
    EXPECT_EQ(SensorInputProblem(model, tree, 1), LangText(404) + " : .");
    model.NumberText = "3";
    model.NameText.clear();
    model.MapSymbolIndex = -1;
    EXPECT_EQ(SensorInputProblem(model, tree, 1), LangText(405));
    model.NameText = "Neu";
    model.MapSymbolIndex = 0;
    // Two reference points must not share a date. The check below compares only the end of the
    // message, so what stands before that text is left open.
    model.Record.RefRecords[2].RefDate = 40000;
    model.Record.RefRecords[4].RefDate = 40000;
    EXPECT_TRUE(SensorInputProblem(model, tree, 1).endsWith(LangText(415)));
    // Date 0 ends the clash, which leaves the equal axis limits set next as the only fault.
    model.Record.RefRecords[4].RefDate = 0;
    model.Record.MonthSumYMin = model.Record.MonthSumYMax = 5;
    EXPECT_EQ(SensorInputProblem(model, tree, 1), "Y-Max. = Y-Min. (" + LangText(22) + ")");
}

// Saving a new sensor has to produce the data files, the row in SS_DATEI and the tree nodes
// together, all under the number padded from 12 to 0012.
TEST_F(SensorDialogModelTest, NewSensorGetsItsStoreRowSummaryAndNodes)
{
    TSensorDialogModel model = Model("0000000002", "");
    // A new sensor starts with an interval of 15 minutes.
    EXPECT_EQ(model.Record.Interval, 9000);
    model.NumberText = "12";
    model.NameText = "Abfluss";
    QString error;
    ASSERT_TRUE(SaveSensor(tree, 1, model, error)) << error.toStdString();
    const QString folder = Folder("0000000002");
    EXPECT_TRUE(QFile::exists(folder + "SSV0012.DB"));
    EXPECT_TRUE(QFile::exists(folder + "SSD0012"));
    EXPECT_TRUE(Column(folder, "SS_DATEI", "NR").contains("0012"));
    // Shown under the station in both regions that list it.
    EXPECT_TRUE(Sensor("0000000002", "0012"));
    // The lookup above searched without a region; this one goes through the node of the station
    // under one particular region.
    EXPECT_TRUE(Children(Station("0000000002", Region("000000000002"))).contains("Abfluss / 0012"));
}

TEST_F(SensorDialogModelTest, NewSensorOnAnOldStoreKeepsTheOldDataAside)
{
    const QString folder = Folder("0000000001");
    // This makes the store's files without saving a sensor, so number 7 is still free for a new
    // sensor although data lies in the folder.
    ASSERT_TRUE(CreateSensorDataStore(folder, "0007", 1));
    {
        QFile data(folder + "SSD0007");
        ASSERT_TRUE(data.open(QIODevice::Append));
        // The 83 bytes only serve as a recognisable size: the fresh file must be empty and the
        // copy in the backup folder must still have all of them.
        data.write(QByteArray(83, 'x'));
    }
    TSensorDialogModel model = Model("0000000001", "");
    model.NumberText = "7";
    model.NameText = "Neu";
    QString error;
    ASSERT_TRUE(SaveSensor(tree, 1, model, error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(folder + "SSD0007").size(), 0);
    // The rest of the backup folder's name is not fixed, so it is found by its beginning; exactly
    // one may have been made.
    const QStringList backups = QDir(folder).entryList({"StoreBackup*"}, QDir::Dirs);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(QFileInfo(folder + backups[0] + "/SSD0007").size(), 83);
}

TEST_F(SensorDialogModelTest, IntervalOfASensorWithDataStaysAsStored)
{
    const QString folder = Folder("0000000001");
    {
        QFile data(folder + "SSD0001");
        ASSERT_TRUE(data.open(QIODevice::Append));
        // Any content in the data file makes the model report existing data, which locks the
        // interval.
        data.write(QByteArray(83, 'x'));
    }
    TSensorDialogModel model = Model("0000000001", "0001");
    ASSERT_TRUE(model.DataExists);
    EXPECT_FALSE(model.IntervalEditable());
    const int stored = model.Record.Interval;
    // Setting the record directly goes past the locked field, so this shows that SaveSensor itself
    // keeps the stored interval while still taking the new name.
    model.Record.Interval = 10;
    model.NameText = "Pegel neu";
    QString error;
    ASSERT_TRUE(SaveSensor(tree, 1, model, error));
    TSsParameter read;
    // Reading into a fresh record shows what was stored, not what the model still holds.
    ASSERT_TRUE(ReadSensorParams(nullptr, folder, "0001", 1, read));
    EXPECT_EQ(read.Interval, stored);
    EXPECT_EQ(read.Name.trimmed(), "Pegel neu");
    EXPECT_EQ(Sensor("0000000001", "0001")->Text(), "Pegel neu / 0001");
}

// The test saves a formula sensor first and then turns the same sensor into a plain one; the
// second save must take away what the first one added.
TEST_F(SensorDialogModelTest, VirtualToPlainRemovesItsTablesAndLinks)
{
    const QString folder = Folder("0000000001");
    TSensorDialogModel model = Model("0000000001", "");
    model.NumberText = "20";
    model.NameText = "Summe";
    model.Record.VirtualType = vtFormula;
    model.Record.VirtualDef = CreateVirtualDefinition(vtFormula);
    // Sources count from 1, each as a station and sensor pair at the same index.
    model.Record.VirtualDef->SourceStation[1] = "0000000001";
    model.Record.VirtualDef->SourceSensor[1] = "0001";
    QString error;
    // The link table has to exist before the save, which enters one row per source: here a single
    // row naming 0000000001/0020 as the virtual sensor.
    ASSERT_TRUE(CreateSourceLinkTable(ws.WorkspaceFolder(), 1));
    ASSERT_TRUE(SaveSensor(tree, 1, model, error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "SVX0020.DB"));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "SS_TO_VS", "VIRTUAL"), QStringList({"0000000001/0020"}));

    // Loading again puts the stored type into VirtualTypeAtOpening, so the change to vtNone made
    // below stands against a known earlier type.
    model = Model("0000000001", "0020");
    EXPECT_EQ(model.VirtualTypeAtOpening, vtFormula);
    model.Record.VirtualType = vtNone;
    model.Record.VirtualDef = nullptr;
    ASSERT_TRUE(SaveSensor(tree, 1, model, error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(folder + "SVX0020.DB"));
    EXPECT_FALSE(QFile::exists(folder + "SCV10020.DB"));
    EXPECT_TRUE(Column(ws.WorkspaceFolder(), "SS_TO_VS", "VIRTUAL").isEmpty());
}

// One call serves both cases: it updates a sensor that exists and creates one that does not. The
// result is "+" on success, or a minus sign followed by the reason.
TEST_F(SensorDialogModelTest, CreateOrUpdateNeverWipesAnExistingSensor)
{
    const QString folder = Folder("0000000001");
    {
        QFile data(folder + "SSD0001");
        ASSERT_TRUE(data.open(QIODevice::Append));
        data.write(QByteArray(83, 'x'));
    }
    TSsParameter p;
    InitSensorParams("0001", p);
    p.Name = "Umbenannt";
    EXPECT_EQ(CreateOrUpdateSensor(tree, 1, "0000000001", "0001", p, false), "+");
    // The size is unchanged, so the update touched the parameters and left the measured data
    // alone.
    EXPECT_EQ(QFileInfo(folder + "SSD0001").size(), 83);
    EXPECT_EQ(Sensor("0000000001", "0001")->Text(), "Umbenannt / 0001");
    EXPECT_EQ(CreateOrUpdateSensor(tree, 1, "0000000099", "0001", p, false), "-Station does not exist");
    // The number is padded on the way, so 30 creates sensor 0030 with its own data file.
    EXPECT_EQ(CreateOrUpdateSensor(tree, 1, "0000000001", "30", p, false), "+");
    EXPECT_TRUE(QFile::exists(folder + "SSD0030"));
    EXPECT_TRUE(Sensor("0000000001", "0030"));
}

// The efficiency of the test lies in one table shared by the station: an entry that was there
// before must still be there after a new sensor adds its own.
TEST_F(SensorDialogModelTest, NewEtaSensorWritesItsCurvesIntoTheStationsTable)
{
    const QString folder = Folder("0000000001");
    ASSERT_TRUE(CreateSourceLinkTable(ws.WorkspaceFolder(), 1));
    ASSERT_TRUE(CreateEtaValidityTable(folder, 0));
    TObjectItemList earlier;
    // The number in brackets is what ends up in the INDEX column, so "[001] x" is stored as 1.
    AddValidityEntry(earlier, "[001] x", 36000);
    WriteEtaValidityTable(folder, earlier, 0);

    TSensorDialogModel model = Model("0000000001", "");
    model.NumberText = "21";
    model.NameText = "ETA";
    model.Record.VirtualType = vtEta;
    model.Record.VirtualDef = CreateVirtualDefinition(vtEta);
    // The model has neither curves nor sources yet; once both are filled in below, the same check
    // passes.
    EXPECT_EQ(SensorInputProblem(model, tree, 1), LangText(412));
    // The list starts from what the table already holds. Saving from a list without the earlier
    // entry would put that entry at risk, as the final check on indexes 1 and 5 shows.
    ASSERT_TRUE(ReadValidityList(folder, "SETATV0", model.EtaList));
    ASSERT_EQ(model.EtaList.size(), 1);
    AddValidityEntry(model.EtaList, "[005] y", 38108);
    for (int k : {1, 2}) {
        model.Record.VirtualDef->SourceStation[k] = "0000000001";
        // Gives the sources 0001 and 0002 of the same station.
        model.Record.VirtualDef->SourceSensor[k] = QStringLiteral("000%1").arg(k);
    }
    EXPECT_EQ(SensorInputProblem(model, tree, 1), "");
    QString error;
    ASSERT_TRUE(SaveSensor(tree, 1, model, error)) << error.toStdString();
    EXPECT_EQ(Column(folder, "SETATV0", "INDEX"), QStringList({"1", "5"}));
    // Two sources make two link rows, and both name the same virtual sensor.
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "SS_TO_VS", "VIRTUAL"),
              QStringList({"0000000001/0021", "0000000001/0021"}));
}

TEST_F(SensorDialogModelTest, RedundancyIsCheckedAndItsDestinationStored)
{
    TSensorDialogModel model = Model("0000000001", "");
    model.NumberText = "22";
    model.NameText = "Doppelt";
    model.Record.RedundantMode = 1;
    // The first field is the partner and is left empty, which the check refuses while
    // RedundantMode is on.
    model.Redundancy = {"", 1, 0, "0", "00:10:00", "00:00:00"};
    EXPECT_EQ(SensorInputProblem(model, tree, 1), LangText(761));
    model.Redundancy.Partner = "0000000001/0001";
    EXPECT_EQ(SensorInputProblem(model, tree, 1), "");
    model.RedundancyDestination = 7;
    QString error;
    ASSERT_TRUE(SaveSensor(tree, 1, model, error)) << error.toStdString();
    // The destination is looked up by station and sensor number, separately from the parameters
    // read below.
    EXPECT_EQ(GetRedundantSensorDestination(1, "0000000001", "0022"), 7);
    TSsParameter read;
    ASSERT_TRUE(ReadSensorParams(nullptr, Folder("0000000001"), "0022", 1, read));
    // The partner "0000000001/0001" is stored split at the slash, and the window of 00:10:00 as
    // 600 seconds.
    EXPECT_EQ(read.RedStation, "0000000001");
    EXPECT_EQ(read.RedSensor, "0001");
    EXPECT_EQ(read.RedTimeWin1, 600);
}
