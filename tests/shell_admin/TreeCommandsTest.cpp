// Tree commands on the fixture workspace: each create, delete, copy and move with the exact files
// and rows before and after, and the refusals.

#include "core/db/DatabaseSessions.h"
#include "core/db/DatabaseUtils.h"
#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/VirtualSensorDefs.h"
#include "intake/virtual/VSUpdate.h"
#include "shell/admin/SensorDefinitionChanges.h"
#include "shell/admin/TreeCommands.h"
#include "tests/shell_admin/AdminFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Each prompt answers from the fields above it: answer decides the yes/no questions, entered is
// what the user types, and asked collects the texts shown, so a test can check both the wording
// and the absence of a question.
class TreeCommandsTest : public AdminFixture {
protected:
    QStringList asked;
    bool answer = true;
    QString entered;
    TTreeCommandPrompts prompts{
        [this](const QString& text) {
            asked << text;
            return answer;
        },
        [this](const QString& caption, const QString&) {
            // This prompt records its caption, not its second text.
            asked << caption;
            return answer;
        },
        [this](const QString&, const QString&, const QString&) -> std::optional<QString> {
            // An empty entered plays the user who cancels the input.
            if (entered.isEmpty())
                return std::nullopt;
            return entered;
        },
        [this](const QString& text) {
            asked << text;
            return answer;
        }};

    QString StationFolder(const QString& station) { return ws.StationFolder(station); }
    // WriteOnly truncates, so a file that exists already is replaced.
    static void Touch(const QString& path, const QByteArray& text = "x")
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Series and side files of a sensor, as a station folder holds them.
    void AddSensorFiles(const QString& station, const QString& sensor)
    {
        const QString folder = StationFolder(station);
        // Creates the SSV and SSD files of the series; the loop below adds the side files, which
        // need no real content because the tests look at their names.
        ASSERT_TRUE(CreateSensorDataStore(folder, sensor, 1));
        for (const char* name : {"INFO%1.DB", "INFO%1.PX", "INFO%1.MB", "SCV1%1.DB", "STAB%1.DB", "SVX%1.DB"})
            Touch(folder + QString(name).arg(sensor));
    }
    // A virtual sensor created as the sensor dialog creates it, reading the sources in order.
    void AddVirtual(const QString& station, const QString& sensor, std::unique_ptr<TViSs> def,
                    const QStringList& sources)
    {
        // The argument is evaluated first, so the sensor's record is stored before its definition
        // is added to the tree and the tables.
        AddSensorDefinition({&tree, 1, station, sensor}, StoreVirtualSensor(station, sensor, std::move(def), sources));
    }
    static std::unique_ptr<TViSs> FormulaX1()
    {
        auto formula = std::make_unique<TViFormel>();
        // Formulas and sources count from 1, and X1 stands for the value of source 1.
        formula->Formula[1] = "X1";
        return formula;
    }
    // Returns the first two source slots as stored; an unused slot comes back as a bare "/".
    QStringList SourcesOf(const QString& station, const QString& sensor)
    {
        TSsParameter p;
        EXPECT_TRUE(ReadSensorParams(nullptr, StationFolder(station), sensor, 1, p));
        return {p.VirtualDef->SourceStation[1] + "/" + p.VirtualDef->SourceSensor[1],
                p.VirtualDef->SourceStation[2] + "/" + p.VirtualDef->SourceSensor[2]};
    }
    TVSUpdateOutcome Recompute(const QString& station, const QString& sensor)
    {
        // Reads the stored definition for every run, so the recompute works with what is in the
        // tables now.
        TSsParameter p;
        EXPECT_TRUE(ReadSensorParams(nullptr, StationFolder(station), sensor, 1, p));
        return UpdateVirtualSensorNow(ws.WorkspaceFolder(), station, sensor, p, 1, true);
    }
    // Station 1's sensor 0002 becomes the formula X1*2 reading sourceStation/sourceSensor.
    void MakeFormulaSensor(const QString& sourceStation, const QString& sourceSensor)
    {
        ASSERT_TRUE(CreateSensorDataStore(StationFolder("0000000001"), "0002", 1));
        TSsParameter p;
        ASSERT_TRUE(ReadSensorParams(nullptr, StationFolder("0000000001"), "0002", 1, p));
        p.VirtualType = vtFormula;
        auto formula = std::make_unique<TViFormel>();
        formula->SourceStation[1] = sourceStation;
        formula->SourceSensor[1] = sourceSensor;
        formula->Formula[1] = "X1*2";
        // The definition is filled completely before it is moved into the record; formula is empty
        // from here on.
        p.VirtualDef = std::move(formula);
        ASSERT_TRUE(WriteSensorParams(StationFolder("0000000001"), "0002", p, 1));
    }
};

}  // namespace

TEST_F(TreeCommandsTest, DeletingASensorRemovesExactlyItsFilesRowsAndNodes)
{
    AddSensorFiles("0000000001", "0001");
    AddSensorFiles("0000000001", "0002");
    // Limit texts are keyed by sensor and level, the live map by station and sensor. Each file
    // also has a line of another sensor that must survive.
    Touch(StationFolder("0000000001") + "limittexts.txt", "0001_1=hoch\r\n0001_2=sehr hoch\r\n0002_1=warm\r\n");
    Touch(ws.WorkspaceFolder() + "live_map.txt", "0000000001/0001=Pegel\r\n0000000002/0010=Regen\r\n");
    const QStringList before = Files(ws.WorkspaceFolder());

    answer = false;  // the second question decides too
    EXPECT_FALSE(DeleteSensor(Sensor("0000000001", "0001"), true, prompts));
    // A declined question leaves the list of files exactly as it was.
    EXPECT_EQ(Files(ws.WorkspaceFolder()), before);

    answer = true;
    asked.clear();
    ASSERT_TRUE(DeleteSensor(Sensor("0000000001", "0001"), true, prompts));
    // Deleting with questions asks twice, in this order.
    EXPECT_EQ(asked, QStringList({LangText(152), LangText(116)}));
    QStringList expected = before;
    // The expected list is the one from before minus these names, so a file deleted too many shows
    // up as well as one left behind. A station's folder is its number with a dot before the last
    // two digits: 0000000001 becomes 00000000.01.
    for (const char* name : {"SSV0001.DB", "SSD0001", "INFO0001.DB", "INFO0001.PX", "INFO0001.MB", "SCV10001.DB",
                                "STAB0001.DB", "SVX0001.DB"})
        expected.removeAll(QString("00000000.01/") + name);
    EXPECT_EQ(Files(ws.WorkspaceFolder()), expected);
    // Just the deleted sensor's row is gone from the station's table.
    EXPECT_EQ(Column(StationFolder("0000000001"), "SS_DATEI", "NR"), QStringList({"0002"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "QUICKCFG3", "SS_NR").count("0001"), 1);  // Charlie's stays
    EXPECT_EQ(ReadSystemTextFile(StationFolder("0000000001") + "limittexts.txt"), QStringList({"0002_1=warm"}));
    EXPECT_EQ(ReadSystemTextFile(ws.WorkspaceFolder() + "live_map.txt"), QStringList({"0000000002/0010=Regen"}));
    EXPECT_EQ(Sensor("0000000001", "0001"), nullptr);
    EXPECT_EQ(Children(Station("0000000001", Region("000000000001"))), QStringList({"Temperatur / 0002"}));
    EXPECT_TRUE(messages.Messages().isEmpty());

    // The last limit texts go: the file goes with them. The rows are found in the node's own
    // workspace even while another one is current.
    CurrentWorkspace = 0;
    ASSERT_TRUE(DeleteSensor(Sensor("0000000001", "0002"), false, prompts));
    // Deleting in another workspace must not leave that one as the current workspace.
    EXPECT_EQ(CurrentWorkspace, 0);
    EXPECT_TRUE(Column(StationFolder("0000000001"), "SS_DATEI", "NR").isEmpty());
    EXPECT_FALSE(QFile::exists(StationFolder("0000000001") + "limittexts.txt"));
}

TEST_F(TreeCommandsTest, SensorsThatOtherSensorsNeedAreNotDeleted)
{
    {
        // The block closes both tables again before the commands work on them.
        auto links = OpenWorkspaceTable(ws.WorkspaceFolder(), "SS_TO_VS", 1);
        links->Append();
        links->FieldByName("SOURCE").SetAsString("0000000001/0001");
        links->FieldByName("VIRTUAL").SetAsString("0000000003/0005");
        links->Post();
        auto redundant = OpenWorkspaceTable(ws.WorkspaceFolder(), "RED_SENS", 1);
        redundant->Append();
        // MS_SS_NR is the monitored sensor and RED_NR its partner, each as station and sensor
        // joined. So 0001 is the source of a virtual sensor, and 0002 backs sensor 0010 of station
        // 2.
        redundant->FieldByName("MS_SS_NR").SetAsString("00000000020010");
        redundant->FieldByName("RED_NR").SetAsString("00000000010002");
        redundant->Post();
    }
    const QStringList before = Files(ws.WorkspaceFolder());
    EXPECT_FALSE(DeleteSensor(Sensor("0000000001", "0001"), false, prompts));
    EXPECT_FALSE(DeleteSensor(Sensor("0000000001", "0002"), false, prompts));
    // Each refusal gives the same first line and then names the sensor that still needs this one.
    EXPECT_EQ(messages.Messages(),
              QStringList({LangText(150) + "\r\n" + LangText1(151, "0000000003/0005"),
                           LangText(150) + "\r\n" + LangText2(762, "0000000002", "0010")}));
    EXPECT_EQ(Files(ws.WorkspaceFolder()), before);
    EXPECT_NE(Sensor("0000000001", "0001"), nullptr);
}

TEST_F(TreeCommandsTest, ASensorThatOnlyADefinitionReadsIsNotDeletedEither)
{
    // A time correction keeps no source links; its definition alone names the sensor.
    AddVirtual("0000000003", "0008", std::make_unique<TViTimeCorrection>(), {"0000000001/0002", "0000000003/0001"});
    // Created second but listed first in the message below, because the readers are ordered by
    // station and sensor.
    AddVirtual("0000000002", "0007", FormulaX1(), {"0000000001/0002"});
    const QStringList before = Files(ws.WorkspaceFolder());
    EXPECT_FALSE(DeleteSensor(Sensor("0000000001", "0002"), true, prompts));
    EXPECT_FALSE(DeleteSensor(Sensor("0000000003", "0001"), true, prompts));
    EXPECT_EQ(messages.Messages(),
              QStringList({LangText(150) + "\r\n" + LangText1(151, "0000000002/0007, 0000000003/0008"),
                           LangText(150) + "\r\n" + LangText1(151, "0000000003/0008")}));
    // Questions were allowed, yet the refusal came before the first of them.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(Files(ws.WorkspaceFolder()), before);
    EXPECT_NE(Sensor("0000000001", "0002"), nullptr);
}

TEST_F(TreeCommandsTest, DeletingAStationWithSensorsNamesWhatUsesItAndItsReadersThenNameTheMissingSource)
{
    // Gives the source values, so that the formula reading it has something to compute.
    StoreQuarterHours("0000000001", "0001");
    // Readers in other stations (a formula, a time correction without links), a sensor backed by
    // one of the station's sensors, and a formula of the station itself, which goes with it.
    AddVirtual("0000000002", "0007", FormulaX1(), {"0000000001/0001"});
    AddVirtual("0000000003", "0008", std::make_unique<TViTimeCorrection>(), {"0000000003/0001", "0000000001/0002"});
    AddVirtual("0000000001", "0009", FormulaX1(), {"0000000001/0001"});
    {
        auto redundant = OpenWorkspaceTable(ws.WorkspaceFolder(), "RED_SENS", 1);
        redundant->Append();
        // Sensor 0010 of station 2 is backed by this station's sensor 0002, which makes it another
        // user to be named although it is no virtual sensor.
        redundant->FieldByName("MS_SS_NR").SetAsString("00000000020010");
        redundant->FieldByName("RED_NR").SetAsString("00000000010002");
        redundant->Post();
    }
    // Computed once while the source still exists; these values are looked at again at the end.
    ASSERT_EQ(Recompute("0000000002", "0007"), TVSUpdateOutcome::Stored);
    // Virtual readers come first, then the monitored sensor, each with its number, station name
    // and sensor name. The station's own formula 0009 is missing because it is deleted along with
    // its source.
    const QString question =
        LangText(7404) + "\r\n\r\n" + LangText(9420) +
        "\r\n  0000000002/0007  Bravo: Virtuell 0007\r\n  0000000003/0008  Charlie: Virtuell 0008\r\n"
        "  0000000002/0010  Bravo: Niederschlag\r\n" +
        LangText(9421);

    answer = false;
    const QStringList before = Files(ws.WorkspaceFolder());
    // Declining after reading the list of users keeps every file.
    EXPECT_FALSE(DeleteStationWithSensors(Station("0000000001"), true, prompts));
    EXPECT_EQ(asked, QStringList({question}));
    EXPECT_EQ(Files(ws.WorkspaceFolder()), before);

    // Confirmed, the whole station goes, although its sensors are sources elsewhere.
    answer = true;
    asked.clear();
    ASSERT_TRUE(DeleteStationWithSensors(Station("0000000001"), true, prompts));
    EXPECT_EQ(asked, QStringList({question}));
    EXPECT_FALSE(QDir(StationFolder("0000000001")).exists());
    EXPECT_EQ(Station("0000000001"), nullptr);
    EXPECT_TRUE(messages.Messages().isEmpty());

    // The readers keep their definitions; the recompute names the missing source and leaves the
    // values computed before.
    EXPECT_EQ(SourcesOf("0000000002", "0007"), QStringList({"0000000001/0001", "/"}));
    EXPECT_EQ(SourcesOf("0000000003", "0008"), QStringList({"0000000003/0001", "0000000001/0002"}));
    // A missing source ends the recompute with a failure and a message naming it, not with an
    // empty series.
    EXPECT_EQ(Recompute("0000000002", "0007"), TVSUpdateOutcome::SourcesFailed);
    EXPECT_EQ(messages.Messages(), QStringList({LangText1(416, "0000000001/0001")}));
    TBinSensorData kept(StationFolder("0000000002"), "0007", TDisplayChainParams{}, 1);
    // Moves to the first record, whose value is then in CurValue.
    kept.First();
    EXPECT_FLOAT_EQ(kept.CurValue, 1);
}

TEST_F(TreeCommandsTest, AStationThatADefinitionNamesIsDeletedAfterTheQuestionOrTheLogNamesTheReader)
{
    ws.AddStation("0000000004", "Delta");
    ws.AddStation("0000000005", "Echo");
    // The two stations were added to the tables behind the tree's back, so the tree is emptied and
    // loaded again; otherwise Station() would not find them.
    FreeAllWorkspaces(tree);
    ASSERT_TRUE(LoadWorkspaces(&tree, nullptr, 0));
    // The sources are named in the definition, although the two new stations have no sensors. That
    // leaves them deletable by the plain command, which refuses a station with sensors.
    AddVirtual("0000000002", "0007", FormulaX1(), {"0000000004/0001", "0000000005/0001"});
    ASSERT_TRUE(DeleteStation(Station("0000000004"), true, prompts));
    // The usual question is followed by the reader and a closing text.
    EXPECT_EQ(asked, QStringList({LangText(149) + "\r\n\r\n" + LangText(9420) +
                                  "\r\n  0000000002/0007  Bravo: Virtuell 0007\r\n" + LangText(9421)}));
    EXPECT_FALSE(QDir(StationFolder("0000000004")).exists());

    // A road without a user to ask leaves the names in the log.
    QStringList logged;
    // The sink refers to the local list, so it must not stay installed after this test.
    const TProgramLogSink previous = SetProgramLogSink([&](const QString& line) { logged << line; });
    asked.clear();
    // The result is kept for later so that the former sink is back before an ASSERT can leave the
    // test.
    const bool deleted = DeleteStation(Station("0000000005"), false, prompts);
    SetProgramLogSink(previous);
    ASSERT_TRUE(deleted);
    EXPECT_TRUE(asked.isEmpty());
    // The log gets the same line about the reader that the question shows to a user.
    EXPECT_EQ(logged, QStringList({LangText1(9422, "0000000005") + "\r\n  0000000002/0007  Bravo: Virtuell 0007"}));
    EXPECT_FALSE(QDir(StationFolder("0000000005")).exists());
}

TEST_F(TreeCommandsTest, AnUndeletableSeriesStopsBeforeAnyRowIsTouched)
{
    AddSensorFiles("0000000001", "0001");
    const QString folder = StationFolder("0000000001");
    // A folder with something in it where the series file belongs cannot be removed as a file,
    // not even by root, who may delete from read-only folders.
    ASSERT_TRUE(QFile::remove(folder + "SSV0001.DB"));
    // A filled folder takes the place of the file, so removing it as a file fails.
    ASSERT_TRUE(QDir().mkpath(folder + "SSV0001.DB/kept"));
    EXPECT_FALSE(DeleteSensor(Sensor("0000000001", "0001"), false, prompts));
    EXPECT_TRUE(QFileInfo(folder + "SSV0001.DB/kept").isDir());
    // The series comes first in the deletion, so its failure also spares the other files.
    EXPECT_TRUE(QFile::exists(folder + "SSD0001"));
    EXPECT_EQ(Column(folder, "SS_DATEI", "NR"), QStringList({"0001", "0002"}));
    // Two rows have sensor number 0001, one of station 1 and one of station 3, and both are still
    // there.
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "QUICKCFG3", "SS_NR").count("0001"), 2);
    EXPECT_NE(Sensor("0000000001", "0001"), nullptr);
    // Checked first, because the next line reads message 0.
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].contains("SSV0001.DB"));
}

TEST_F(TreeCommandsTest, StationsLeaveARegionOrTheWorkspace)
{
    // Outside the all-stations region only the membership ends, without a question.
    ASSERT_TRUE(DeleteStation(Station("0000000002", Region("000000000001")), true, prompts));
    EXPECT_TRUE(asked.isEmpty());
    // Station 2 leaves this region's membership table and nothing else; its entry in the other
    // region and its folder stay.
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_00", "GBM_MSNR"), QStringList({"0000000001"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_01", "GBM_MSNR"), QStringList({"0000000002", "0000000003"}));
    EXPECT_TRUE(QDir(StationFolder("0000000002")).exists());

    // In the all-stations region a station with sensors is refused.
    EXPECT_FALSE(DeleteStation(Station("0000000003"), false, prompts));
    EXPECT_EQ(messages.Messages(), QStringList({LangText(148)}));

    // With its sensors (Ctrl+Alt+D): sensors, rows, memberships and the folder go.
    ASSERT_TRUE(DeleteStationWithSensors(Station("0000000003"), true, prompts));
    EXPECT_EQ(asked, QStringList({LangText(7404)}));
    EXPECT_FALSE(QDir(StationFolder("0000000003")).exists());
    // Station 3 is gone from the station table, from its region's membership and from the summary
    // rows; stations 1 and 2 keep theirs.
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "MS_DATEI", "NR"), QStringList({"0000000001", "0000000002"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_01", "GBM_MSNR"), QStringList({"0000000002"}));
    EXPECT_EQ(Station("0000000003", Region("000000000002")), nullptr);
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "QUICKCFG3", "MS_NR").count("0000000003"), 0);
}

TEST_F(TreeCommandsTest, RegionsAreDeletedWithTheirMembershipTable)
{
    // The region of all stations cannot be deleted; it is refused with a message, without a
    // question.
    EXPECT_FALSE(DeleteRegion(AllStations(), false, prompts));
    EXPECT_EQ(messages.Messages(), QStringList({LangText(146)}));
    ASSERT_TRUE(DeleteRegion(Region("000000000001"), true, prompts));
    EXPECT_EQ(asked, QStringList({LangText(147)}));
    // The membership table belongs to the deleted region alone, so it goes too, while the other
    // region's table stays.
    EXPECT_FALSE(QFile::exists(ws.WorkspaceFolder() + "GBM_00.DB"));
    EXPECT_TRUE(QFile::exists(ws.WorkspaceFolder() + "GBM_01.DB"));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GB_DATEI", "GB_NR"), QStringList({"000000000002", AllStationsRegionNumber}));
    EXPECT_EQ(Region("000000000001"), nullptr);
    EXPECT_NE(Station("0000000001"), nullptr);  // the stations stay
}

TEST_F(TreeCommandsTest, DropTargets)
{
    TTreeNode* alpha = Station("0000000001");
    auto virtualSensor = Sensor("0000000003", "0005");
    // Marks the tree node alone and leaves the stored record as it is, which is enough because the
    // drop decision looks at the node.
    virtualSensor->DataAs<TSensor>()->VirtType = 1;
    struct TCase {
        TTreeNode* dragged;
        TTreeNode* target;
        TTreeDrop drop;
    };
    // A station can be dropped on a region of its workspace that lacks it, a real sensor on
    // another station. Regions cannot be moved, and a virtual sensor cannot be dragged to a
    // station.
    const TCase cases[] = {
        {alpha, Region("000000000002"), TTreeDrop::StationIntoRegion},
        {alpha, Region("000000000001"), TTreeDrop::None},  // already there
        {alpha, Workspace(), TTreeDrop::None},             // its own workspace holds it
        {Sensor("0000000001", "0001"), Station("0000000002"), TTreeDrop::SensorOntoStation},
        {virtualSensor, Station("0000000002"), TTreeDrop::None},
        {Region("000000000001"), Workspace(), TTreeDrop::None},
        {alpha, Sensor("0000000002", "0010"), TTreeDrop::None},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TreeDropKind(c.dragged, c.target), c.drop) << c.dragged->Text().toStdString() << " -> "
                                                             << c.target->Text().toStdString();

    // Carries out the first drop of the list: the station gets a membership row, and its node
    // appears in the region in sorted order with both sensors below it.
    ASSERT_TRUE(AddStationToRegion(alpha, Region("000000000002")));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "GBM_01", "GBM_MSNR"),
              QStringList({"0000000001", "0000000002", "0000000003"}));
    EXPECT_EQ(Children(Region("000000000002")).first(), "Alpha / 0000000001");
    EXPECT_EQ(Children(Station("0000000001", Region("000000000002"))).size(), 2);
}

TEST_F(TreeCommandsTest, CopyingASensorUnderANewNumber)
{
    AddSensorFiles("0000000001", "0001");
    // Level 3 has an empty text, which is not carried over to the copy below.
    Touch(StationFolder("0000000001") + "limittexts.txt", "0001_1=hoch\r\n0001_3=\r\n");
    entered = "10";  // station 2 has sensor 0010: nothing happens
    const QStringList before = Files(ws.WorkspaceFolder());
    EXPECT_FALSE(CopySensorToStation(Sensor("0000000001", "0001"), Station("0000000002"), prompts));
    EXPECT_EQ(Files(ws.WorkspaceFolder()), before);

    // The entry is filled up with zeros to four digits, so this becomes sensor 0007.
    entered = "7";
    ASSERT_TRUE(CopySensorToStation(Sensor("0000000001", "0001"), Station("0000000002"), prompts));
    const QString target = StationFolder("0000000002");
    for (const char* name : {"SSD0007", "SSV0007.DB", "INFO0007.DB", "INFO0007.PX", "INFO0007.MB"})
        EXPECT_TRUE(QFile::exists(target + name)) << name;
    // The SCV1 table holds the definition of a virtual sensor, so copying an ordinary sensor does
    // not bring one along.
    EXPECT_FALSE(QFile::exists(target + "SCV10007.DB"));
    EXPECT_EQ(Column(target, "SS_DATEI", "NR"), QStringList({"0002", "0007", "0010"}));
    // The text moves to the new sensor number and keeps its level.
    EXPECT_EQ(ReadSystemTextFile(target + "limittexts.txt"), QStringList({"0007_1=hoch"}));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "QUICKCFG3", "SS_NR").count("0007"), 1);
    // Station 2 has a node in each of these regions, and the new sensor must show up below every
    // one.
    for (const char* region : {"000000000001", "000000000002", AllStationsRegionNumber})
        EXPECT_TRUE(Children(Station("0000000002", Region(region))).contains("Pegel / 0007")) << region;
}

// A copied formula sensor computes what the original computes: its definition, its marks table and
// its source links come along with its values.
TEST_F(TreeCommandsTest, ACopiedFormulaSensorKeepsItsDefinitionAndSourceLinks)
{
    MakeFormulaSensor("0000000001", "0001");

    entered = "7";
    ASSERT_TRUE(CopySensorToStation(Sensor("0000000001", "0002"), Station("0000000002"), prompts));
    TSsParameter copy;
    ASSERT_TRUE(ReadSensorParams(nullptr, StationFolder("0000000002"), "0007", 1, copy));
    ASSERT_EQ(copy.VirtualType, vtFormula);
    // Trimmed, so that blanks around the stored text do not matter.
    EXPECT_EQ(copy.VirtualDef.As<TViFormel>()->Formula[1].trimmed(), "X1*2");
    EXPECT_TRUE(QFile::exists(StationFolder("0000000002") + "SVX0007.DB"));
    // The link leads from the source to the copy, so the source now knows the copy as its reader
    // and cannot be deleted unnoticed.
    EXPECT_EQ(GetVirtualSensorOfSource(ws.WorkspaceFolder(), "0000000001/0001"), "0000000002/0007");
    // The new node knows that it is virtual without the tree being loaded again.
    EXPECT_EQ(Sensor("0000000002", "0007")->DataAs<TSensor>()->VirtType, vtFormula);
}

// A definition table that cannot be written (damaged) is named in the copy's report; the rest of
// the copy is done.
TEST_F(TreeCommandsTest, ACopiedFormulaWhoseDefinitionCannotBeWrittenIsNamedInTheReport)
{
    MakeFormulaSensor("0000000001", "0001");
    // Put in the target station under the name the copy will need, with content that is no table.
    // The write is checked, since a short file would change the case.
    QFile damaged(StationFolder("0000000002") + "SCV10007.DB");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly) && damaged.write(QByteArray(8192, 'x')) == 8192);
    damaged.close();

    entered = "7";
    // The result is false although the copy went on: one table failed, and the report names it
    // with the sensor.
    EXPECT_FALSE(CopySensorToStation(Sensor("0000000001", "0002"), Station("0000000002"), prompts));
    ASSERT_EQ(messages.Messages().size(), 1);
    EXPECT_TRUE(messages.Messages()[0].endsWith(LangText(7403) + "\r\n  SCV10007: 0000000002/0007"))
        << messages.Messages()[0].toStdString();
    // The copied sensor is in the station's table all the same.
    EXPECT_EQ(Column(StationFolder("0000000002"), "SS_DATEI", "NR"), QStringList({"0002", "0007", "0010"}));
}

TEST_F(TreeCommandsTest, WorkspacesAreCreatedCopiedIntoAndRemoved)
{
    QTemporaryDir second;
    const QString folder = second.filePath("ws2");
    // The three values are the workspace's number, its name and its folder.
    ASSERT_EQ(CreateWorkspace(tree, {2, "Zweit", folder}, prompts) != nullptr, true);
    EXPECT_EQ(asked, QStringList({LangText(156) + ".\r" + LangText(157)}));
    // The path is stored with a closing "/", so file names can be appended directly.
    EXPECT_EQ(WorkspacePaths[2], folder + "/");
    EXPECT_TRUE(QFile::exists(folder + "/GB_DATEI.DB"));
    EXPECT_EQ(Column(ws.ProgramFolder(), "WS_DATEI", "WS_NR"), QStringList({"1", "2"}));
    TTreeNode* zweit = FindWorkspaceNode(tree, 2);
    ASSERT_NE(zweit, nullptr);

    // A station copied into it: folder files, row, sensors, summary rows, the redundancy row of a
    // monitored sensor.
    AddSensorFiles("0000000001", "0001");
    TSsParameter monitored;
    // Makes the sensor monitored in station 1 before the copy, so that its partner settings have
    // to arrive in the other workspace.
    ASSERT_TRUE(ReadSensorParams(nullptr, StationFolder("0000000001"), "0001", 1, monitored));
    monitored.RedundantMode = 1;
    monitored.RedStation = "0000000002";
    monitored.RedSensor = "0010";
    ASSERT_TRUE(WriteSensorParams(StationFolder("0000000001"), "0001", monitored, 1));
    ASSERT_EQ(TreeDropKind(Station("0000000001"), zweit), TTreeDrop::StationIntoWorkspace);
    ASSERT_TRUE(CopyStationToWorkspace(Station("0000000001"), zweit, prompts));
    const QString copy = folder + "/00000000.01/";
    TSsParameter copiedSensor;
    // Read under workspace number 2, since the copy's redundancy row lies in the tables of the new
    // workspace.
    ASSERT_TRUE(ReadSensorParams(nullptr, copy, "0001", 2, copiedSensor));
    EXPECT_EQ(copiedSensor.RedStation + copiedSensor.RedSensor, "00000000020010");
    // The copied folder holds the same file names as the original.
    EXPECT_EQ(Files(copy), Files(StationFolder("0000000001")));
    EXPECT_EQ(Column(folder + "/", "MS_DATEI", "NR"), QStringList({"0000000001"}));
    TTreeNode* copied = FindStationNode(tree, 2, "0000000001");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Children(copied), QStringList({"Pegel / 0001", "Temperatur / 0002"}));
    EXPECT_NE(copied->Data(), Station("0000000001")->Data());  // a station object of its own
    // The target now has this station, so a second drop is no longer offered.
    EXPECT_EQ(TreeDropKind(Station("0000000001"), zweit), TTreeDrop::None);

    // Removed: the node and the list row go, the folder stays; adding it again asks nothing.
    asked.clear();
    ASSERT_TRUE(DeleteWorkspace(zweit, prompts));
    EXPECT_EQ(FindWorkspaceNode(tree, 2), nullptr);
    EXPECT_EQ(Column(ws.ProgramFolder(), "WS_DATEI", "WS_NR"), QStringList({"1"}));
    EXPECT_TRUE(QFile::exists(folder + "/MS_DATEI.DB"));
    ASSERT_NE(CreateWorkspace(tree, {2, "Zweit", folder}, prompts), nullptr);
    // The one question was asked by the removal. The folder already holds a workspace, so creating
    // it again needed none.
    EXPECT_EQ(asked, QStringList({LangText(493)}));
    // Node and session are released before the temporary folder is deleted at the end of the test.
    FreeWorkspaceNode(FindWorkspaceNode(tree, 2), false);
    WorkspaceSessions[2].reset();
}

// Copying a station whose virtual sensors need sources elsewhere warns (not asks) before anything is
// copied; Cancel there copies nothing.
TEST_F(TreeCommandsTest, AStationWithVirtualSensorsIsCopiedOnlyAfterAWarning)
{
    QTemporaryDir second;
    const QString folder = second.filePath("ws2");
    TTreeNode* zweit = CreateWorkspace(tree, {2, "Zweit", folder}, prompts);
    ASSERT_NE(zweit, nullptr);
    // Marks the tree node as virtual; the warning depends on this and needs no stored definition.
    Sensor("0000000001", "0002")->DataAs<TSensor>()->VirtType = 1;
    QStringList warned;
    // Replaces the warning prompt alone. Other questions still get a yes, so the refusal below can
    // come only from the warning.
    prompts.ConfirmWarning = [&warned](const QString& text) {
        warned << text;
        return false;
    };
    asked.clear();
    EXPECT_FALSE(CopyStationToWorkspace(Station("0000000001"), zweit, prompts));
    // The ordinary question comes first and is confirmed; the warning has a prompt of its own and
    // therefore does not appear here.
    EXPECT_EQ(asked, QStringList({LangText(730)}));
    EXPECT_EQ(warned, QStringList({LangText(731) + "\r\n" + LangText(732)}));
    // The station's folder was not even created, so the warning comes before the first file is
    // copied.
    EXPECT_FALSE(QFileInfo::exists(folder + "/00000000.01"));
    FreeWorkspaceNode(zweit, false);
    WorkspaceSessions[2].reset();
}
