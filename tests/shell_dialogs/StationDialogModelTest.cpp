// The station dialog's logic on the fixture workspace: the input check case by case, and the
// saving of new, edited and renumbered stations with exactly their files, rows and tree nodes.

#include "core/base/LangTexts.h"
#include "core/base/MessageService.h"
#include "core/db/DatabaseUtils.h"
#include "core/db/WorkspaceTables.h"
#include "core/series/SensorDataStore.h"
#include "core/series/SensorDataUnit.h"
#include "core/stations/StationParams.h"
#include "core/stations/StationRows.h"
#include "core/stations/VirtualSensorDefs.h"
#include "intake/virtual/VSUpdate.h"
#include "shell/dialogs/StationDialogModel.h"
#include "tests/shell_admin/AdminFixture.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSensorStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The helpers load a model for a new or a stored station, and the tests pass it to
// StationInputProblem or SaveStation. For a renumbering, the tests then compare every place they
// prepared with the old number, such as table rows, folders, live_map.txt and virtual sensor
// definitions, and collect the messages shown for what could not be changed.
class StationDialogModelTest : public AdminFixture {
protected:
    // An empty number loads the model of a new station; number and name go in as typed, without
    // padding.
    TStationDialogModel NewStation(const QString& number, const QString& name)
    {
        TStationDialogModel model;
        model.Load(TWorkspaceFixture::Workspace, QString());
        model.NumberText = number;
        model.NameText = name;
        return model;
    }
    TStationDialogModel Existing(const QString& number)
    {
        TStationDialogModel model;
        model.Load(TWorkspaceFixture::Workspace, number);
        return model;
    }
    // The messages shown while station from is renumbered to; one line naming the error when it
    // is not.
    QStringList Renumber(const QString& from, const QString& to)
    {
        TStationDialogModel model = Existing(from);
        model.NumberText = to;
        QString error;
        QStringList messages;
        // The sink writes into a local list, so the previous sink must be back in place before
        // this method returns.
        const TMessageSink previous = SetMessageSink([&](const QString& text) { messages << text; });
        const bool saved = SaveStation(tree, Station(from), 1, model, error);
        SetMessageSink(previous);
        // Success needs both the result of SaveStation and a tree node under the padded new
        // number: "77" is looked up as 0000000077.
        return saved && Station(PaddedStationNumber(to)) ? messages : QStringList{"not renumbered: " + error};
    }
    // Sensor 0007 of station 2: the formula X1 over sensor 0001 of station 1.
    void StoreFormulaReadingStationOne()
    {
        const QString folder = ws.WorkspaceFolder();
        // A failed ASSERT leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(CreateSourceLinkTable(folder, 1));
        auto formula = std::make_unique<TViFormel>();
        // X1 stands for the first entry of the source list given below, which becomes source 1 of
        // the definition.
        formula->Formula[1] = "X1";
        WriteSourceLinks(folder, "0000000002/0007",
                         StoreVirtualSensor("0000000002", "0007", std::move(formula), {"0000000001/0001"}));
    }
};

}  // namespace

// The checks return the last character that is not allowed, or an empty string if there is none.
// The padding functions trim, turn to upper case and fill with zeros up to ten characters.
TEST(StationNumberChars, LastInvalidCharacterIsReported)
{
    EXPECT_EQ(InvalidStationNumberChar("Ab-(1)_z"), "");
    // The space and the dot are both invalid; the dot comes last and is returned.
    EXPECT_EQ(InvalidStationNumberChar("A B.C"), ".");
    EXPECT_EQ(InvalidStationNumberChar("A B"), " ");
    // A letter outside ASCII is refused as well, and comes back as one whole character rather than
    // a single byte of it.
    EXPECT_EQ(InvalidStationNumberChar(QString::fromUtf8("Ä1")), QString::fromUtf8("Ä"));
    EXPECT_EQ(InvalidPhoneNumberChar("+49 (0) 123-4"), "");
    EXPECT_EQ(InvalidPhoneNumberChar(QString("12\t3") + QChar(0x7F)), QString(QChar(0x7F)));
    EXPECT_EQ(PaddedStationNumber(" 12 "), "0000000012");
    EXPECT_EQ(PaddedStationNumber("ab"), "00000000AB");
    // The key is found in any case and with spaces around the equals sign, and the value is cut to
    // 15 characters: the 19 digits given here lose their last four.
    EXPECT_EQ(UvfNumberOf("A=1\nuvfnr = 1234567890123456789\nB=2"), "123456789012345");
    EXPECT_EQ(UvfNumberOf("A=1"), "");
}

// Runs a table of inputs through the check. Faults are not collected: when several apply, the
// later check replaces the message of the earlier one, as the row with both a bad number and an
// empty name shows.
TEST_F(StationDialogModelTest, InputCheckShowsTheLastFailingMessage)
{
    struct Case {
        QString number, name, phone;
        int symbol;
        int expectedText;
        QString arg;
    };
    // An expected text of 0 means the input is accepted. The last column holds the character that
    // the message has to name and stays empty for messages without one.
    const Case cases[] = {
        {"12", "Neu", "", 0, 0, {}},
        {"", "Neu", "", 0, 406, {}},
        {"12", " ", "", 0, 414, {}},
        {"1", "Neu", "", 0, 403, {}},        // 0000000001 exists
        {"1 2", "Neu", "", 0, 424, " "},
        {"1 2", "", "", 0, 424, " "},        // several fail: only the last
        {"12", "Neu", "0\x01", 0, 425, "\x01"},
        {"12", "Neu", "", -1, 426, {}},
        {"12345678901", "Neu", "", 0, 8400, {}},
    };
    for (const Case& c : cases) {
        // A fresh model for each row keeps the fault of one case from reaching the next.
        TStationDialogModel model = NewStation(c.number, c.name);
        model.Record.PhoneNumber = c.phone;
        model.MapSymbolIndex = c.symbol;
        // With an argument the text comes from LangText1, which fills it in; without one the plain
        // text is expected.
        const QString expected = c.expectedText == 0 ? QString()
                                 : c.arg.isEmpty()   ? LangText(c.expectedText)
                                                     : LangText1(c.expectedText, c.arg);
        EXPECT_EQ(StationInputProblem(model, tree, TWorkspaceFixture::Workspace), expected) << c.number.toStdString();
    }
}

TEST_F(StationDialogModelTest, ExistingStationMayKeepItsNumberButNotBecomeKvr7000)
{
    TStationDialogModel model = Existing("0000000001");
    EXPECT_EQ(model.NameText, "Alpha");
    // A station's own number does not count as taken, while the same number typed for a new
    // station is refused with text 403.
    EXPECT_EQ(StationInputProblem(model, tree, TWorkspaceFixture::Workspace), "");
    model.ShownProtocol = 5;
    EXPECT_EQ(StationInputProblem(model, tree, TWorkspaceFixture::Workspace), LangText(1255));
    // Back to the stored protocol, so that the device code alone has to bring up the same message.
    model.ShownProtocol = model.Record.ProtocolType;
    model.SelectedDeviceCode = 2000;
    EXPECT_EQ(StationInputProblem(model, tree, TWorkspaceFixture::Workspace), LangText(1255));
}

TEST_F(StationDialogModelTest, NewStationInARegionGetsFolderRowMembershipAndTwoNodes)
{
    TStationDialogModel model = NewStation("12", "Delta");
    QString error;
    // The node passed here is the region in which the station is created, and it decides the
    // membership row and the second tree node.
    ASSERT_TRUE(SaveStation(tree, Region("000000000001"), TWorkspaceFixture::Workspace, model, error)) << error.toStdString();
    // The folder name is the ten-digit number with a dot before its last two digits.
    EXPECT_TRUE(QFile::exists(ws.WorkspaceFolder() + "00000000.12/SS_DATEI.DB"));
    EXPECT_TRUE(Column(ws.WorkspaceFolder(), "MS_DATEI", "NR").contains("0000000012"));
    EXPECT_TRUE(Column(ws.WorkspaceFolder(), "GBM_00", "GBM_MSNR").contains("0000000012"));
    // With a region the lookup goes below that region's node; without one it finds the station's
    // node outside of it.
    TTreeNode* inRegion = Station("0000000012", Region("000000000001"));
    TTreeNode* inAll = Station("0000000012");
    ASSERT_TRUE(inRegion && inAll);
    // Both nodes share one station object, and the count of 2 is one reference for each node. A
    // separate object per node would let the two drift apart after an edit.
    EXPECT_EQ(inRegion->Data(), inAll->Data());
    EXPECT_EQ(inRegion->DataAs<TMS>()->RefCount(), 2);
    EXPECT_EQ(Children(Region("000000000001")), QStringList({"Alpha / 0000000001", "Bravo / 0000000002",
                                                              "Delta / 0000000012"}));
    TMsParameter stored;
    ASSERT_TRUE(ReadStationParams(nullptr, ws.WorkspaceFolder(), "0000000012", 1, stored));
    EXPECT_EQ(stored.Name, "Delta");
}

// The fixture has the station in its basic tables already; rows in RED_SENS and SS_TO_VS are added
// here so that the renumbering has references in both spellings to change.
TEST_F(StationDialogModelTest, RenumberingMovesFolderAndCarriesEveryRowAlong)
{
    const QString folder = ws.WorkspaceFolder();
    ASSERT_TRUE(CreateRedundantSensorTable(folder, 1));
    ASSERT_TRUE(CreateSourceLinkTable(folder, 1));
    {
        // The inner scope releases both tables before the station is saved, so the renumbering
        // does not meet them open.
        auto red = OpenWorkspaceTable(folder, "RED_SENS", 1);
        red->Append();
        // This table writes station and sensor as one string of ten and four digits without a
        // separator, while SS_TO_VS puts a slash between them.
        red->FieldByName("MS_SS_NR").SetAsString("00000000010001");
        red->FieldByName("RED_NR").SetAsString("00000000020010");
        red->Post();
        auto links = OpenWorkspaceTable(folder, "SS_TO_VS", 1);
        links->Append();
        links->FieldByName("SOURCE").SetAsString("0000000001/0002");
        links->FieldByName("VIRTUAL").SetAsString("0000000003/0005");
        links->Post();
    }
    TStationDialogModel model = Existing("0000000001");
    model.NumberText = "77";
    model.NameText = "Alpha neu";
    QString error;
    ASSERT_TRUE(SaveStation(tree, Station("0000000001"), 1, model, error)) << error.toStdString();
    EXPECT_FALSE(QDir(folder + "00000000.01").exists());
    EXPECT_TRUE(QFile::exists(folder + "00000000.77/SS_DATEI.DB"));
    const QStringList stations = Column(folder, "MS_DATEI", "NR");
    EXPECT_FALSE(stations.contains("0000000001"));
    EXPECT_TRUE(stations.contains("0000000077"));
    EXPECT_TRUE(Column(folder, "GBM_00", "GBM_MSNR").contains("0000000077"));
    EXPECT_EQ(Column(folder, "RED_SENS", "MS_SS_NR"), QStringList({"00000000770001"}));
    EXPECT_EQ(Column(folder, "SS_TO_VS", "SOURCE"), QStringList({"0000000077/0002"}));
    // The table is looked at only if the workspace has one.
    if (StoredFileExists(folder, "QUICKCFG3.DB")) {
        EXPECT_FALSE(Column(folder, "QUICKCFG3", "MS_NR").contains("0000000001"));
    }
    EXPECT_TRUE(Station("0000000077"));
    // The name was changed in the same save, so the node has to show the new name and the new
    // number together.
    EXPECT_EQ(Station("0000000077", Region("000000000001"))->Text(), "Alpha neu / 0000000077");
}

TEST_F(StationDialogModelTest, RenumberingCarriesEveryStoredSensorReferenceAlong)
{
    // Replaces the last two digits of the station number, so 0000000001/0002 becomes
    // 0000000011/0002. It works on a copy because replace changes the string it is called on. The
    // result ends in 1 like the old number, which would expose a match on only part of it.
    const auto Unrelated = [](const QString& value) { return QString(value).replace(8, 2, "11"); };
    const QString folder = ws.WorkspaceFolder();
    struct Ref {
        QString table, field, oldValue, newValue;
    };
    // Each table also names station 0000000011, which must keep its rows.
    const std::vector<Ref> refs = {
        {"MULTICFG", "SENSOR3", "0000000001/0002", "0000000077/0002"},
        {"CSL_1", "SENSOR", "0000000001/0001", "0000000077/0001"},
        {"EXPO2", "SENSOR", "0000000001/0003", "0000000077/0003"},
        {"SELST4", "SENSOR", "0000000001/0004", "0000000077/0004"},
        {"UVFNR", "MSNR", "0000000001", "0000000077"},
        {"REPLICATE_TEXT01", "MS_SS_NR", "00000000010005", "00000000770005"},
    };
    // The arguments select the table names used above: "1" gives CSL_1, "2" gives EXPO2 and "4"
    // gives SELST4.
    ASSERT_TRUE(CreateMultiGraphTable(folder, 1) && CreateContourSensorTable(folder, "1") &&
                CreateAutoExportSetTable(folder, "2") && CreateScriptSensorTable(folder, "4") &&
                CreateUvfNumberTable(folder) && CreateReplicateTable(folder, 0, 1, 1));
    for (const Ref& ref : refs) {
        auto table = OpenWorkspaceTable(folder, ref.table, 0);
        ASSERT_TRUE(table) << ref.table.toStdString();
        // Each table gets one row that must change and one that must not.
        for (const QString& value : {ref.oldValue, Unrelated(ref.oldValue)}) {
            table->Append();
            table->FieldByName(ref.field.toLatin1().constData()).SetAsString(value);
            table->Post();
        }
    }
    QFile live(folder + "live_map.txt");
    ASSERT_TRUE(live.open(QIODevice::WriteOnly));
    live.write("0000000001/0001=<TEXT>a</TEXT>\r\n0000000011/0001=<TEXT>b</TEXT>\r\n");
    // Closing writes the content out before the renumbering reads the file.
    live.close();

    TStationDialogModel model = Existing("0000000001");
    model.NumberText = "77";
    QString error;
    ASSERT_TRUE(SaveStation(tree, Station("0000000001"), 1, model, error)) << error.toStdString();

    for (const Ref& ref : refs) {
        const QStringList values = Column(folder, ref.table, ref.field);
        // Station 11 is expected first although it was added second, since 0000000011 sorts before
        // 0000000077.
        EXPECT_EQ(values, QStringList({Unrelated(ref.oldValue), ref.newValue})) << ref.table.toStdString();
    }
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    // Comparing the whole content also covers the order of the entries and their line ends.
    EXPECT_EQ(live.readAll(), "0000000077/0001=<TEXT>a</TEXT>\r\n0000000011/0001=<TEXT>b</TEXT>\r\n");
}

// Changing the stored numbers is not enough if the virtual sensor cannot find its data afterwards,
// so after checking definitions and links the test computes the formula once from the moved
// station.
TEST_F(StationDialogModelTest, RenumberingAStationMovesTheSourcesOfTheVirtualSensorsReadingIt)
{
    const QString folder = ws.WorkspaceFolder();
    ASSERT_TRUE(CreateSourceLinkTable(folder, 1));
    // Gives the source sensor data, which the computation at the end needs.
    StoreQuarterHours("0000000001", "0001");
    // A formula in another station reading the station and a third one, and a time correction
    // (which has no source links) reading the station.
    auto addVirtual = [&](const QString& station, const QString& sensor, std::unique_ptr<TViSs> def,
                          const QStringList& sources) {
        // StoreVirtualSensor saves the sensor and returns what WriteSourceLinks needs to enter its
        // links, so it has to run first; as an argument it does.
        WriteSourceLinks(folder, station + "/" + sensor, StoreVirtualSensor(station, sensor, std::move(def), sources));
    };
    auto formula = std::make_unique<TViFormel>();
    formula->Formula[1] = "X1";
    addVirtual("0000000002", "0007", std::move(formula), {"0000000001/0001", "0000000003/0001"});
    addVirtual("0000000003", "0008", std::make_unique<TViTimeCorrection>(), {"0000000001/0002"});

    TStationDialogModel model = Existing("0000000001");
    model.NumberText = "77";
    QString error;
    ASSERT_TRUE(SaveStation(tree, Station("0000000001"), 1, model, error)) << error.toStdString();

    auto sourceStations = [&](const QString& station, const QString& sensor) {
        TSsParameter p;
        // EXPECT is used because an ASSERT returns without a value and cannot stand in a lambda
        // that returns a list.
        EXPECT_TRUE(ReadSensorParams(nullptr, ws.StationFolder(station), sensor, 1, p));
        return QStringList({p.VirtualDef->SourceStation[1], p.VirtualDef->SourceStation[2]});
    };
    // Only the source in the renumbered station changes; the one in station 3 stays as it was.
    EXPECT_EQ(sourceStations("0000000002", "0007"), QStringList({"0000000077", "0000000003"}));
    EXPECT_EQ(sourceStations("0000000003", "0008"), QStringList({"0000000077", ""}));
    // Both rows come from the formula. The time correction adds none, so its definition has to be
    // found without the help of the link table.
    EXPECT_EQ(Column(folder, "SS_TO_VS", "SOURCE"), QStringList({"0000000003/0001", "0000000077/0001"}));

    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, ws.StationFolder("0000000002"), "0007", 1, p));
    // The source's folder has moved by now, so a stored result shows that the new number in the
    // definition leads to the data.
    EXPECT_EQ(UpdateVirtualSensorNow(folder, "0000000002", "0007", p, 1, true), TVSUpdateOutcome::Stored);
    TBinSensorData computed(ws.StationFolder("0000000002"), "0007", TDisplayChainParams{}, 1);
    computed.First();
    EXPECT_FLOAT_EQ(computed.CurValue, 1);
}

// A table or live_map.txt that cannot be rewritten keeps the old number; the station is renumbered
// all the same and the user is told which one still names the old number.
TEST_F(StationDialogModelTest, ARenumberingTellsWhichTableOrFileStillNamesTheOldNumber)
{
    const QString folder = ws.WorkspaceFolder();
    // A damaged table cannot be opened.
    QFile damaged(folder + "QUICKCFG3.DB");
    // Fills the table file with 8192 bytes that are no table; the test goes on only if all of them
    // were written.
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly) && damaged.write(QByteArray(8192, 'x')) == 8192);
    damaged.close();
    const QStringList shown = Renumber("0000000001", "77");
    ASSERT_FALSE(shown.isEmpty());
    // Only the last message is compared, so others may be shown before it.
    EXPECT_EQ(shown.last(), LangText2(9405, "0000000077", "QUICKCFG3"));
    // With the damaged table gone, the second renumbering has nothing but live_map.txt to report.
    ASSERT_TRUE(damaged.remove());

    // live_map.txt on a disk that is full.
    QTemporaryDir elsewhere;
    const QString live = elsewhere.filePath("live_map.txt");
    // The station already has number 77 from the first renumbering, so the entry names that one.
    const QByteArray entry = "0000000077/0001=<TEXT>a</TEXT>\r\n";
    QFile file(live);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(entry) == entry.size());
    file.close();
    // The workspace holds only a link, and the file itself lies in the other folder. That way just
    // this file is on the full disk while the workspace tables can still be written.
    ASSERT_TRUE(QFile::link(live, folder + "live_map.txt"));
    const int failed = OnAFullDisk(elsewhere.path(), [&] {
        TChildChecks checks;
        const QStringList told = Renumber("0000000077", "78");
        // Comparing the whole list means that exactly this one message may be shown.
        checks.Check(told == QStringList{LangText2(9405, "0000000078", "live_map.txt")}, "told: " + told.join('|'));
        // A failed rewrite must leave the old content complete, not a shortened or empty file.
        checks.Check(file.open(QIODevice::ReadOnly) && file.readAll() == entry, "live_map.txt is as it was");
        return checks.Failed();
    });
    // Without the means to make a full disk the test counts as skipped, not as failed.
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}

// A virtual sensor's definition that cannot be rewritten (its station's disk is full) keeps its
// old sources whole and is told by station and sensor; the other references move all the same.
TEST_F(StationDialogModelTest, ARenumberingTellsWhichVirtualDefinitionStillReadsTheOldNumber)
{
    const QString folder = ws.WorkspaceFolder();
    StoreFormulaReadingStationOne();
    // The message names the definition's table and, in brackets, the virtual sensor it belongs to,
    // since the table name carries the sensor number but not the station.
    const QString told = LangText2(9405, "0000000077",
                                   VirtualDefTableName(vtFormula, "0007") + " (0000000002/0007)");

    // Only the folder of station 2 is full. The definition lies there, while the link table in the
    // workspace folder can still be changed.
    const int failed = OnAFullDisk(ws.StationFolder("0000000002"), [&] {
        TChildChecks checks;
        TStationDialogModel model = Existing("0000000001");
        model.NumberText = "77";
        QString error;
        QStringList messages;
        const TMessageSink previous = SetMessageSink([&](const QString& text) { messages << text; });
        // The renumbering has to succeed even though one definition keeps the old number.
        checks.Check(SaveStation(tree, Station("0000000001"), 1, model, error), "renumbered: " + error);
        SetMessageSink(previous);
        checks.Check(messages == QStringList{told}, "told: " + messages.join('|'));
        TSsParameter p;
        // The definition must still be readable and name its old source, so a failed write may not
        // leave it half changed.
        checks.Check(ReadSensorParams(nullptr, ws.StationFolder("0000000002"), "0007", 1, p) && p.VirtualDef &&
                         p.VirtualDef->SourceStation[1] == "0000000001",
                     "the definition still reads the old number");
        // The link row has moved although the definition has not, so from here on the two name
        // different stations.
        checks.Check(Column(folder, "SS_TO_VS", "SOURCE") == QStringList{"0000000077/0001"},
                     "the source links moved");
        return checks.Failed();
    });
    if (failed == NoFullDiskHere)
        GTEST_SKIP() << "no full disk can be made here (root only)";
    EXPECT_EQ(failed, 0);
}

TEST_F(StationDialogModelTest, ARenumberingPassesADefinitionItCannotReadAndTellsIt)
{
    const QString folder = ws.WorkspaceFolder();
    StoreFormulaReadingStationOne();
    // Only the definition's own table is overwritten; the row of the sensor in its station stays
    // readable.
    QFile damaged(ws.StationFolder("0000000002") + VirtualDefTableName(vtFormula, "0007") + ".DB");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly) && damaged.write(QByteArray(8192, 'x')) == 8192);
    damaged.close();
    QFile live(folder + "live_map.txt");
    ASSERT_TRUE(live.open(QIODevice::WriteOnly) && live.write("0000000001/0001=<TEXT>a</TEXT>\r\n") > 0);
    live.close();

    // Unlike the message for a definition that cannot be written, this one names just station and
    // sensor, without a table.
    EXPECT_EQ(Renumber("0000000001", "77"), QStringList{LangText2(9405, "0000000077", "0000000002/0007")});
    // What is renamed after the definitions was renamed all the same.
    ASSERT_TRUE(live.open(QIODevice::ReadOnly));
    EXPECT_EQ(live.readAll(), "0000000077/0001=<TEXT>a</TEXT>\r\n");
    // The link table is changed on its own and does not depend on the definition being readable.
    EXPECT_EQ(Column(folder, "SS_TO_VS", "SOURCE"), QStringList{"0000000077/0001"});
}

TEST_F(StationDialogModelTest, RenumberingOntoAnExistingFolderChangesNothing)
{
    const QString folder = ws.WorkspaceFolder();
    // The folder exists without a station row, so number 88 is not taken in the tables and the
    // clash is with the folder alone.
    ASSERT_TRUE(QDir().mkpath(folder + "00000000.88"));
    // Taken before the attempt, so that files and rows can be compared as a whole and any partly
    // done step would show.
    const QStringList before = Files(folder);
    const QStringList rows = Column(folder, "MS_DATEI", "NR");
    TStationDialogModel model = Existing("0000000001");
    model.NumberText = "88";
    QString error;
    EXPECT_FALSE(SaveStation(tree, Station("0000000001"), 1, model, error));
    // The message names the folder that was to be moved, not the one in its way.
    EXPECT_EQ(error, LangText1(8401, folder + "00000000.01"));
    EXPECT_EQ(Files(folder), before);
    EXPECT_EQ(Column(folder, "MS_DATEI", "NR"), rows);
    EXPECT_TRUE(Station("0000000001"));
}

TEST_F(StationDialogModelTest, ClearingTheUvfLineRemovesTheStationsRow)
{
    TStationDialogModel model = Existing("0000000002");
    model.Record.IniText = "UVFNR=4711";
    // Marks the variables as edited; both saves in this test set it along with the new text.
    model.VariablesChanged = true;
    QString error;
    ASSERT_TRUE(SaveStation(tree, Station("0000000002"), 1, model, error));
    EXPECT_EQ(Column(ws.WorkspaceFolder(), "UVFNR", "MSNR"), QStringList({"0000000002"}));
    model = Existing("0000000002");
    // The reloaded model knows the number stored by the first save, which is what the second save
    // has to remove.
    EXPECT_EQ(model.OldUvfNumber, "4711");
    // The new text has no UVFNR line at all, and a missing line has to remove the row rather than
    // leave the old number in it.
    model.Record.IniText = "A=1";
    model.VariablesChanged = true;
    ASSERT_TRUE(SaveStation(tree, Station("0000000002"), 1, model, error));
    EXPECT_TRUE(Column(ws.WorkspaceFolder(), "UVFNR", "MSNR").isEmpty());
}

// An empty reason means that saving is allowed.
TEST(StationSaveRights, WithoutConfigurationRightTheReasonIsShown)
{
    EXPECT_EQ(StationSaveBlockedReason(true), "");
    EXPECT_EQ(StationSaveBlockedReason(false), LangText(629));
}
