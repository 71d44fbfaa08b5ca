/*
 * Drives ImportFileByExtension with files placed in a watched folder and checks where each one
 * ends up: in Done, in Error or left where it was. The fixture supplies a station, a free text
 * definition and an alarm service that records messages, and its Import helper bundles them into
 * one request. The list of processed sensors and the map of busy tables live in the fixture and
 * are passed by pointer, so they carry over between imports of the same test, which the retry test
 * depends on. Outcomes are read from the result, the folders, the recorded messages and the stored
 * values.
 */
#include "intake/import/ImportByExtension.h"

#include "core/base/DateHelpers.h"
#include "core/base/ProgramFolder.h"
#include "core/base/Services.h"
#include "core/db/DatabaseUtils.h"
#include "core/series/TmpSensorData.h"
#include "intake/import/ImportFileMoves.h"
#include "intake/import/ImportProblemSummary.h"
#include "intake/import/TelmaraImport.h"
#include "tests/intake_import/ImportTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace importtest;

namespace {

// Keeps the message texts in posting order, so a test can compare wording, number and sequence of
// the alarms.
class RecordingAlarms : public IAlarmListService {
public:
    void AddAlarmListEntry(int, int, double, int, const QString&, const QString&, const QString& message, int, int,
                           int) override
    {
        Messages << message;
    }
    QStringList Messages;
};

class ImportByExtensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddImportStation(ws);
        watched = ws.ProgramFolder() + "/watched";
        QDir().mkpath(watched);
        TService<IAlarmListService>::Register(&alarms);
        definition = FreeTextDefinition();
        definition.Number = TWorkspaceFixture::Workspace;
    }
    // The service was given the address of a member of this fixture, so it is withdrawn before the
    // fixture is destroyed; a later alarm would otherwise reach a dead object.
    void TearDown() override { TService<IAlarmListService>::Register(nullptr); }

    QString Write(const QString& name, const QStringList& lines)
    {
        const QString path = watched + '/' + name;
        WriteTextLines(lines, path);
        return path;
    }
    // Whatever one call leaves in the definition, the processed list or the busy table map is seen
    // by the next call. A test may also edit the map in between, for example to age a recorded
    // time.
    TExtensionImportResult Import(const QString& file, bool moveFiles = true)
    {
        TExtensionImportRequest r;
        r.WorkspacePath = ws.WorkspaceFolder();
        r.Workspace = TWorkspaceFixture::Workspace;
        r.FileName = file;
        r.MoveToDone = true;
        r.Definition = &definition;
        r.Processed = &processed;
        r.MoveFiles = moveFiles;
        r.OpenTempTables = &openTables;
        return ImportFileByExtension(r);
    }
    QStringList Lines(const QString& path) { return ReadSystemTextFile(path); }

    // Members are built in this order and destroyed in reverse, so the formats exist before the
    // workspace is created and outlast it.
    TGermanFormats formats;
    TWorkspaceFixture ws;
    RecordingAlarms alarms;
    QString watched;
    TImportInfo definition;
    QStringList processed;
    // Keyed by the ten-digit station followed by the four-digit sensor, as in "00000000120003";
    // the value is a time in the form YYYYMMDDHHNNSS.
    QMap<QString, QString> openTables;
};

// A block is a header line with station and sensor, then its value lines. Station 12 has sensors 1
// and 3 but no sensor 9, so Block9 is the one that fails for good and not just for now.
const QStringList Block1 = {"<STATION>12</STATION><SENSOR>1</SENSOR>", "12.03.2021;12:00;1"};
const QStringList Block3 = {"<STATION>12</STATION><SENSOR>3</SENSOR>", "12.03.2021;12:05;3"};
const QStringList Block9 = {"<STATION>12</STATION><SENSOR>9</SENSOR>", "12.03.2021;12:00;9"};

TEST_F(ImportByExtensionTest, MisBlocksForTwoSensorsGoToDone)
{
    const QString file = Write("two.MIS", Block1 + Block3 + QStringList{"<trailing"});
    const auto r = Import(file);
    EXPECT_EQ(r.Text, "+");
    EXPECT_EQ(r.BlocksImported, 2);
    EXPECT_EQ(r.BlocksFailed, 0); // a last line beginning with "<" is no block
    // The headers say 12, 1 and 3; the list holds the numbers padded to ten and four digits.
    EXPECT_EQ(processed, QStringList({"0000000012/0001", "0000000012/0003"}));
    EXPECT_EQ(StoredValues(ws, "0003").size(), 1u);
    EXPECT_FALSE(QFile::exists(file));
    // The only line is also the last and begins with "<", so the file holds no block at all. That
    // still counts as a success.
    EXPECT_EQ(Import(Write("one.MIS", {"<STATION>12</STATION><SENSOR>1</SENSOR>"})).Text, "+");
}

// A reader counts the lines of its block; the notice names the line as the file numbers it.
TEST_F(ImportByExtensionTest, MisUnreadLineOfTheSecondBlockIsNamedByItsFileLine)
{
    const QString file = Write("late.MIS", Block1 + Block3 + QStringList{"xx.03.2021;12:10;3", "12.03.2021;12:15;3"});
    const auto r = Import(file);
    EXPECT_EQ(r.BlocksImported, 2);
    ASSERT_EQ(r.Problems.Count(), 1);
    EXPECT_TRUE(r.Problems.First().first().startsWith("Zeile 5:")) << r.Problems.First().first().toStdString();
    EXPECT_EQ(alarms.Messages.filter(" : Zeile 5:").size(), 1) << alarms.Messages.join('|').toStdString();
}

TEST_F(ImportByExtensionTest, MisRetryBlocksStayAndTheRestIsSplitIntoDoneAndError)
{
    const QString file = Write("mixed.MIS", Block1 + Block3 + Block9);
    {
        // An open editor on sensor 3 keeps its table in use, which makes Block3 a block to retry
        // instead of a failed one. The braces end the editor's life and free the table.
        TTmpSensorData editor(ws.StationFolder(Station), "0003", 0, {}, TWorkspaceFixture::Workspace);
        const auto r = Import(file);
        EXPECT_EQ(r.Text, "-");
        EXPECT_EQ(r.BlocksRetried, 1);
    }
    // The watched file is cut down to the waiting block, so the next import does not repeat Block1
    // or fail on Block9 again.
    EXPECT_EQ(Lines(file), Block3);
    EXPECT_EQ(Lines(watched + "/Done/mixed.MIS"), Block1);
    EXPECT_EQ(Lines(watched + "/Error/mixed.MIS"), Block9);
    EXPECT_TRUE(openTables.contains("00000000120003"));

    // Two hours later the sensor is still being edited: one warning, then the clock starts again.
    openTables["00000000120003"] = FormatYYYYMMDDHHNNSS(NowDateTime() - 0.1);
    // The time set above lies 0.1 day, or 2.4 hours, back, which is long enough to bring the
    // warning. Earlier messages are dropped so that the count covers the second import alone.
    alarms.Messages.clear();
    {
        TTmpSensorData editor(ws.StationFolder(Station), "0003", 0, {}, TWorkspaceFixture::Workspace);
        Import(file);
    }
    EXPECT_EQ(alarms.Messages.size(), 1);
    EXPECT_EQ(Lines(file), Block3); // all blocks wait: the file stays as it is

    // With the editor gone the waiting block is stored, the file leaves the folder and the
    // sensor's entry disappears from the map.
    EXPECT_EQ(Import(file).Text, "+");
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(openTables.contains("00000000120003"));
    EXPECT_EQ(Lines(watched + "/Done/mixed_1.MIS"), Block3); // the earlier copy is kept
}

TEST_F(ImportByExtensionTest, TextFilesUnknownFilesAndNumberedErrorCopies)
{
    const QString good = Write("good.txt", {"<STATION>12</STATION><SENSOR>3</SENSOR>", "12.03.2021;12:00;4"});
    EXPECT_TRUE(Import(good).Text.startsWith('+'));
    EXPECT_TRUE(QFile::exists(watched + "/Done/good.txt"));
    EXPECT_FALSE(QFile::exists(good));

    // The same name fails twice. The first copy already occupies Error/data.abc, so the second
    // gets a number before its extension and both survive.
    for (int i = 0; i < 2; ++i) {
        const QString odd = Write("data.abc", {"x"});
        const auto r = Import(odd);
        EXPECT_EQ(r.Text, "-Importfile: " + odd + " Unknown format");
        EXPECT_FALSE(QFile::exists(odd));
    }
    EXPECT_TRUE(QFile::exists(watched + "/Error/data.abc"));
    EXPECT_TRUE(QFile::exists(watched + "/Error/data_1.abc"));
    EXPECT_TRUE(alarms.Messages.contains("Importfile: " + watched + "/data.abc Unknown format"));

    // The value line is readable, but the station holds path parts instead of a number, so the
    // header is refused and the file goes to Error.
    const QString bad = Write("bad.txt", {"<STATION>../../etc</STATION><SENSOR>1</SENSOR>", "12.03.2021;12:00;4"});
    EXPECT_TRUE(Import(bad).Text.startsWith('-'));
    EXPECT_TRUE(QFile::exists(watched + "/Error/bad.txt"));
}

TEST_F(ImportByExtensionTest, ManyUnreadLinesReachTheAlarmListAsASummary)
{
    // One good line lets the import succeed, so the eight bad dates that follow are reported as
    // problems of an imported file and not as a failure.
    QStringList lines = {"<STATION>12</STATION><SENSOR>3</SENSOR>", "12.03.2021;12:00;4"};
    for (int i = 0; i < 8; ++i)
        lines << QStringLiteral("xx.03.2021;12:%1;4").arg(i + 1, 2, 10, QLatin1Char('0'));
    const QString file = Write("partly.txt", lines);
    const TExtensionImportResult r = Import(file);
    EXPECT_TRUE(r.Text.startsWith('+')) << r.Text.toStdString();
    ASSERT_EQ(r.Problems.Count(), 8);
    QStringList expected;
    for (const QString& line : ImportProblemSummary(r.Problems))
        expected << "Importfile " + file + " : " + line;
    EXPECT_EQ(alarms.Messages, expected);
    // One message gives the total, five name lines and one counts the rest: 7 messages for 8
    // problems, the last standing for 3.
    EXPECT_EQ(expected.size(), 2 + ImportProblemsShown);
}

TEST_F(ImportByExtensionTest, RawFilesByTheirHeader)
{
    const QByteArray raw = [] {
        QFile f(TestDataPath("intake/raw/periodic15.raw"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    TRawFileHeader header;
    ASSERT_TRUE(ScanRawFileHeader(QString(), raw, header));
    EXPECT_EQ(header.Station, "0000000012");
    EXPECT_EQ(header.Sensor, "0001");
    EXPECT_EQ(header.FirstDay, EncodeDate(2026, 12, 13));
    EXPECT_FALSE(ScanRawFileHeader(QString(), "K85 0001    K06 1234", header));

    QFile::copy(TestDataPath("intake/raw/periodic15.raw"), watched + "/ED001");
    // QFile::copy takes over the permissions of its source, so a read-only test file would give a
    // read-only copy. The owner's rights are set so that the import can move it.
    QFile::setPermissions(watched + "/ED001", QFile::ReadOwner | QFile::WriteOwner);
    // The name has no extension to go by, so the file has to be recognised from its content.
    const auto r = Import(watched + "/ED001");
    EXPECT_TRUE(r.Text.startsWith('+')) << r.Text.toStdString();
    EXPECT_FALSE(StoredValues(ws, "0001").empty());
    EXPECT_TRUE(QFile::exists(watched + "/Done/ED001"));
}

TEST_F(ImportByExtensionTest, TelmaraMeasurementsBecomeBlocks)
{
    WriteTextLines({"Niveau=0003", "Temperature=0001"}, ProgramDir() + "/TelmaraSensors.txt");
    // The site "Pont Neuf" is left out of the station list on purpose: the block header below then
    // keeps the site name, while "Niveau" is already replaced by 0003.
    WriteTextLines({"Other=0000000099"}, ProgramDir() + "/TelmaraStations.txt");
    const QString xml = ReadSystemTextFile(TestDataPath("intake/import/telmara.xml")).join('\n');
    QString error;
    const auto blocks = TelmaraBlockLines(TWorkspaceFixture::Workspace, xml, error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(blocks.size(), 1);
    ASSERT_EQ(blocks[0].size(), 4); // the measurement without a number is left out
    EXPECT_EQ(blocks[0][0], "<STATION>Pont Neuf</STATION><SENSOR>0003</SENSOR>");
    EXPECT_EQ(blocks[0][1], "20210307;09:05:00;12,5");
    EXPECT_EQ(blocks[0][3], "20210307;09:05:00;7,25");

    WriteTextLines({"Pont Neuf=0000000012"}, ProgramDir() + "/TelmaraStations.txt");
    QFile::copy(TestDataPath("intake/import/telmara.xml"), watched + "/t.xml");
    QFile::setPermissions(watched + "/t.xml", QFile::ReadOwner | QFile::WriteOwner);
    // Success is an empty text here, unlike the "+" of the other formats.
    EXPECT_EQ(Import(watched + "/t.xml").Text, "");
    // The block had three value lines, two of them at 09:05:00 with 12,5 and 7,25. One value is
    // stored, and it is the first of these.
    ASSERT_EQ(StoredValues(ws, "0003").size(), 1u);
    EXPECT_FLOAT_EQ(StoredValues(ws, "0003")[0].Value, 12.5);
    EXPECT_TRUE(QFile::exists(watched + "/Done/t.xml"));

    // A file none of whose measurements can be stored has failed.
    WriteTextLines({"Pont Neuf=0000000077"}, ProgramDir() + "/TelmaraStations.txt");
    // QFile::copy does not overwrite an existing file; the name is free again because the previous
    // import moved t.xml to Done.
    QFile::copy(TestDataPath("intake/import/telmara.xml"), watched + "/t.xml");
    EXPECT_TRUE(Import(watched + "/t.xml").Text.startsWith('-'));
    EXPECT_TRUE(QFile::exists(watched + "/Error/t.xml"));
}

// The XML reader stops at a fault; the sites after it must not be dropped while the file is
// reported as imported.
TEST_F(ImportByExtensionTest, TelmaraFileThatIsNotWellFormedFailsWholeAndKeepsItsValues)
{
    WriteTextLines({"Niveau=0003"}, ProgramDir() + "/TelmaraSensors.txt");
    WriteTextLines({"Pont Neuf=0000000012", "Digue & Pont=0000000012"}, ProgramDir() + "/TelmaraStations.txt");
    const QString date = R"(<Date Annee="2021" Mois="3" Jour="%1" Heures="9" Minutes="5" Secondes="0"/>)";
    // The bare "&" in the second site name breaks the XML, after a first site that is complete.
    // Both sites and the sensor are mapped, so nothing but the fault can make the import fail.
    const QString file = Write("t.xml", {"<Export><Donnees>", "<DonneesAsset><Asset>Pont Neuf</Asset>", date.arg(7),
                                         "<Mesure><Capteur>Niveau</Capteur><Brute>1,5</Brute></Mesure></DonneesAsset>",
                                         "<DonneesAsset><Asset>Digue & Pont</Asset>", date.arg(8),
                                         "<Mesure><Capteur>Niveau</Capteur><Brute>2,5</Brute></Mesure></DonneesAsset>",
                                         "</Donnees></Export>"});
    const QString result = Import(file).Text;
    EXPECT_TRUE(result.startsWith("-Import (Telmara) :")) << result.toStdString();
    // The 1,5 of the first site was readable before the fault, yet it must not be stored either.
    EXPECT_TRUE(StoredValues(ws, "0003").empty());
    EXPECT_TRUE(QFile::exists(watched + "/Error/t.xml"));
}

TEST_F(ImportByExtensionTest, StationXmlIsRefusedInWatchedFoldersUnlessAllowed)
{
    // The request built by Import leaves the permission for station files at its default, and the
    // default is refusal.
    const QString file = Write("station.xml", {"<Station><Nr>12</Nr></Station>"});
    EXPECT_TRUE(Import(file).Text.startsWith('-'));
    EXPECT_TRUE(QFile::exists(watched + "/Error/station.xml"));
}

} // namespace
