/*
 * Checks how a logger is registered as three stations, one for each kind of file it can deliver,
 * and how their link settings are stored and found again. Registration picks free station numbers,
 * reserves file names by creating placeholder files in the KVR folder, and writes one parameter
 * row per station. The service on top falls back to the last used settings where a station has no
 * row. The tests share the fixture's workspace and look at both rows and files.
 */
#include "comm/kvr7000/KvrRegistry.h"
#include "comm/kvr7000/KvrService.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "tests/core/WorkspaceFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <tuple>

namespace {

constexpr int Ws = TWorkspaceFixture::Workspace;
const TKvrAddress Logger{16, 0x12A, 5};
const TKvrLinkSettings Link{2000, 4, 9000, 2};

// The fixture's workspace uses the station numbers 1, 2, 3 and (added here) 5.
class KvrRegistry : public ::testing::Test {
protected:
    // Taking number 5 leaves a gap at 4, so registration has to fill the gap and then go on with 6
    // and 7.
    void SetUp() override { Workspace.AddStation("0000000005", "Echo"); }

    QString Kvr(const QString& name) const { return Workspace.ProgramFolder() + "/KVR/" + name; }
    QStringList KvrFiles() const { return QDir(Workspace.ProgramFolder() + "/KVR").entryList({"*.kvr", "*.xml"}, QDir::Files); }

    TWorkspaceFixture Workspace;
};

}  // namespace

TEST_F(KvrRegistry, RegistersThreeStationsOnFreeNumbers)
{
    // The result alternates station name and number, so the numbers stand at indexes 1, 3 and 5.
    // The names begin with the address in hex.
    EXPECT_EQ(RegisterStation(Logger, Ws, Link),
              (QStringList{"10_12A_005 fichier collecte", "4", "10_12A_005 fichier glissant", "6",
                           "10_12A_005 mémoire de masse", "7"}));
    const struct {
        QString station;
        int kind;
        QString xml;
    } rows[] = {{"4", KvrCollectionFile, "Station.xml"}, {"0000000006", KvrSlidingFile, "Station [1].xml"},
                {"7", KvrMassMemory, "Station [2].xml"}};
    for (const auto& r : rows) {
        // Rows are found with or without the leading zeros of a station number. The three rows
        // share one parameter file but have an XML file each.
        const std::optional<TKvrParamRow> row = LoadParamRow(Ws, r.station);
        ASSERT_TRUE(row) << r.station.toStdString();
        EXPECT_EQ(row->ReadKind, r.kind);
        EXPECT_EQ(row->ParameterFile, Kvr("Param.kvr"));
        EXPECT_EQ(row->XmlFile, Kvr(r.xml));
        EXPECT_TRUE(IsEmptyPlaceholder(row->XmlFile));
        EXPECT_EQ(row->Link.PauseMs, 2000);
        EXPECT_EQ(row->Link.Attempts, 4);
        EXPECT_EQ(row->Link.TimeoutMs, 9000);
        EXPECT_EQ(row->Link.AckInterval, 2);
    }
    EXPECT_TRUE(IsEmptyPlaceholder(Kvr("Param.kvr")));
    EXPECT_FALSE(LoadParamRow(Ws, "5"));
    EXPECT_FALSE(LoadParamRow(Ws + 1, "4"));

    // A second logger gets its own parameter file and three more XML files; nothing is overwritten.
    EXPECT_EQ(RegisterStation(Logger, Ws, Link).value(1), "4");
    // The second call offers 4 again because a parameter row alone does not take a number. Looking
    // up 4 still gives the first row's file.
    EXPECT_EQ(LoadParamRow(Ws, "4")->XmlFile, Kvr("Station.xml"));
    EXPECT_EQ(KvrFiles(), (QStringList{"Param [1].kvr", "Param.kvr", "Station [1].xml", "Station [2].xml",
                                       "Station [3].xml", "Station [4].xml", "Station [5].xml", "Station.xml"}));
}

TEST_F(KvrRegistry, FailedRegistrationLeavesNothingBehind)
{
    // The second station's XML file cannot be created: a dangling link holds its name.
    ASSERT_TRUE(QDir().mkpath(Kvr("")));
    // The link's target folder does not exist, so the name looks free but the file cannot be
    // created. By then earlier files exist and have to be removed again.
    ASSERT_TRUE(QFile::link(Kvr("nowhere/x"), Kvr("Station [1].xml")));
    EXPECT_TRUE(RegisterStation(Logger, Ws, Link).isEmpty());
    EXPECT_FALSE(LoadParamRow(Ws, "4"));
    // QDir leaves broken links out of this listing, so the link itself does not count.
    EXPECT_TRUE(KvrFiles().isEmpty());
}

TEST_F(KvrRegistry, SavedSettingsTakeTheStationsCurrentName)
{
    ASSERT_FALSE(RegisterStation(Logger, Ws, Link).isEmpty());
    // The station is added only after registration, so the name in the row can come only from the
    // save that follows.
    Workspace.AddStation("0000000004", "Foxtrot");
    EXPECT_TRUE(SaveParamRow(Ws, "0000000004", {100, 3, -1, 0}));
    const std::optional<TKvrParamRow> row = LoadParamRow(Ws, "4");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Name, "Foxtrot");
    EXPECT_EQ(row->Link.PauseMs, 100);
    EXPECT_EQ(row->Link.Attempts, 3);
    EXPECT_EQ(row->Link.TimeoutMs, -1);
    EXPECT_EQ(row->Link.AckInterval, 0);
    // Station 5 exists but has no row: saving updates a row and does not create one.
    EXPECT_FALSE(SaveParamRow(Ws, "5", Link));
}

TEST(KvrRegistryFiles, UniqueNamesAndPlaceholders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Param.kvr");
    EXPECT_EQ(UniqueFileName(path), path);
    // Each file closes at the end of its round, so its bytes are on disk before the checks.
    for (const char* name : {"Param.kvr", "Param [1].kvr", "Data.a.b"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("emptyish");
    }
    // The number goes before the first dot, not the last, and counts up until a name is free.
    EXPECT_EQ(UniqueFileName(path), dir.filePath("Param [2].kvr"));
    EXPECT_EQ(UniqueFileName(dir.filePath("Data.a.b")), dir.filePath("Data [1].a.b"));
    // The file holds eight bytes and still passes as a placeholder, whereas a missing file does
    // not.
    EXPECT_TRUE(IsEmptyPlaceholder(path));
    EXPECT_FALSE(IsEmptyPlaceholder(dir.filePath("missing")));
    EXPECT_EQ(NextFreeNumber({}), 1);
    // The lowest unused number from 1 up is taken, whatever the order of the list.
    EXPECT_EQ(NextFreeNumber({3, 1, 2, 5}), 4);
}

TEST_F(KvrRegistry, ServiceKeepsLastSettingsAndStationRows)
{
    RegisterKvr7000Service();
    IKvr7000Service* service = TService<IKvr7000Service>::Get();
    ASSERT_TRUE(service);
    // Starts as true so that the check proves the call cleared it.
    bool hasRow = true;
    // The defaults show only while nothing has been saved, so this has to come first. These
    // settings start with the time-out, unlike TKvrLinkSettings, which starts with the pause.
    const TKvr7000LinkSettings defaults = service->LoadLinkSettings("1", "4", hasRow);
    EXPECT_FALSE(hasRow);
    EXPECT_EQ(std::tie(defaults.TimeOut, defaults.Pause, defaults.Attempts, defaults.AckInterval),
              std::make_tuple(10000, 3500, 10, 1));

    // Settings of a station without a row become the last used ones, the defaults of the next.
    service->SaveLinkSettings("1", "4", {8000, 1500, 5, -1});
    const TKvr7000LinkSettings last = service->LoadLinkSettings("1", "9", hasRow);
    EXPECT_EQ(std::tie(last.TimeOut, last.Pause, last.Attempts, last.AckInterval), std::make_tuple(8000, 1500, 5, -1));

    EXPECT_EQ(service->RegisterStation(16, 0x12A, 5, "01", last).value(3), "6");
    service->SaveLinkSettings("1", "6", {7000, 1000, 2, 0});
    const TKvr7000LinkSettings row = service->LoadLinkSettings("1", "6", hasRow);
    EXPECT_TRUE(hasRow);
    EXPECT_EQ(std::tie(row.TimeOut, row.Pause, row.Attempts, row.AckInterval), std::make_tuple(7000, 1000, 2, 0));
    // Saving for station 6 leaves its sister row alone: 4 keeps the 8000 it was registered with.
    EXPECT_EQ(LoadParamRow(Ws, "4")->Link.TimeoutMs, 8000);
}
