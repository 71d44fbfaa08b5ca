/*
 * Checks the rules that turn what the user picks for a communication run into the data the run
 * works with. The rules are called as plain functions, so no dialog is opened and no line is used.
 * The tests cover what a station type brings, then the choice and display of a path, and after
 * that PrepareStart, which takes a start choice and a TKomParameter, refuses with an error text or
 * fills the record in place, and returns flags for special runs. The last tests read a fetched
 * file list and build an external program's command in temporary folders.
 */
#include "comm/link/KomObj.h"
#include "comm/manual/CommDialogRules.h"
#include "comm/paths/CommPaths.h"
#include "core/base/DateHelpers.h"
#include "core/base/LangTexts.h"
#include "intake/raw/RawFileIndex.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(CommDialogRulesTest, StationTypeBringsSerialProtocolAndPathKinds)
{
    struct TCase {
        int type;
        QString serial;
        int protocol;
        bool files;
        int kindA, kindB;
    };
    // The serial text has fixed columns: six for the speed, right-aligned, then data bits, parity
    // and stop bits. "  48007E1" is therefore 4800 baud, 7E1. Type 85 brings nothing, with both
    // kinds -1, while type 0 also has no serial text but still offers kinds 0 and 1.
    const TCase cases[] = {
        {0, "", 0, false, 0, 1},           {25, " 192008N1", 0, false, 1, 3}, {26, " 576008N1", 0, false, 7, 9},
        {80, " 192008N1", 2, false, 7, 9}, {81, " 192008N1", 1, false, 7, 1}, {82, " 192008N1", 1, false, 1, 2},
        {900, "  48007E1", 4, false, 6, -1}, {1000, "", 3, true, 5, -1},    {1100, "", 6, true, -1, -1},
        {2000, "", 5, false, 1, 3},        {400, "", 0, false, 4, 1},         {85, "", 0, false, -1, -1},
    };
    for (const TCase& c : cases) {
        const TTypeDefaults d = StationTypeDefaults(c.type);
        EXPECT_EQ(d.Serial, c.serial) << c.type;
        EXPECT_EQ(d.Protocol, c.protocol) << c.type;
        EXPECT_EQ(d.FilePanel, c.files) << c.type;
        EXPECT_EQ(d.KindA, c.kindA) << c.type;
        EXPECT_EQ(d.KindB, c.kindB) << c.type;
    }
}

TEST(CommDialogRulesTest, StationPathComesFromItsRecordOrItsLinkType)
{
    // Records each pair of kinds the search is asked for, so the test sees both the arguments and
    // whether the search ran at all.
    QList<std::pair<int, int>> asked;
    const auto find = [&asked](int a, int b) {
        asked << std::pair{a, b};
        return 42;
    };
    TKomParameter p;
    p.PathIndex = 7;
    EXPECT_EQ(StationPathNumber(p, find), 7);
    EXPECT_TRUE(asked.isEmpty());
    p.PathIndex = -1;
    p.StationLinkType = 6;  // no kind of its own: the first predefined path
    EXPECT_EQ(StationPathNumber(p, find), FirstPredefinedPath);
    p.StationLinkType = 7;
    EXPECT_EQ(StationPathNumber(p, find), 42);
    p.StationLinkType = 5;
    StationPathNumber(p, find);
    // Only link types 7 and 5 reached the search. An index of 7 in the record and link type 6 were
    // both settled without it.
    EXPECT_EQ(asked, (QList<std::pair<int, int>>{{1, 3}, {7, 9}}));
}

TEST(CommDialogRulesTest, PortLineShowsTheStationSpeedOnlyForAShownLogger)
{
    TKomPortParameter path;
    path.COMNR = 1;
    path.BAUDRATE = 9600;
    path.DATENBITS = 8;
    path.PARITY = 'N';
    path.STOPBITS = 1;
    path.KOMTYP = pkDirect;
    const QString kind = CommPathKindNames()[0];
    // The station's own speed follows the arrow, taken from the fixed columns of the serial text.
    // Without the flag, or for type 1100, the same text is passed but leaves no trace in the line.
    EXPECT_EQ(PortConfigText(path, true, 25, " 192008N1"), "COM1 :  9600Bd,8N1 => 19200Bd,8N1  (" + kind + ")");
    EXPECT_EQ(PortConfigText(path, false, 25, " 192008N1"), "COM1 :  9600Bd,8N1  (" + kind + ")");
    EXPECT_EQ(PortConfigText(path, true, 1100, " 192008N1"), "COM1 :  9600Bd,8N1  (" + kind + ")");
    path.DATENBITS = 7;
    path.PARITY = 'E';
    path.STOPBITS = 2;
    EXPECT_TRUE(PortConfigText(path, false, 0, {}).startsWith("COM1 :  9600Bd,7E2"));
}

class StartTest : public ::testing::Test {
protected:
    TKomParameter Record(int type, int kind)
    {
        TKomParameter p;
        p.StationType = type;
        p.Path.KOMTYP = kind;
        return p;
    }
};

// A refused start must leave the record as it was, so PrepareStart may not leave half of a choice
// in it when a later check fails.
TEST_F(StartTest, RefusalsChangeNothing)
{
    struct TCase {
        const char* what;
        int type, kind;
        TStartChoice choice;
        QString error;
    };
    TStartChoice values;
    values.Mode = TStartMode::Instantaneous;
    // Left at its defaults: without a dial number it is refused on a modem or TAPI path, though
    // other tests start with it on a direct line.
    TStartChoice noDial;
    TStartChoice noSensor;
    noSensor.AllSensors = false;
    TStartChoice reversed;
    reversed.DateFrom = 46000;
    reversed.DateTo = 45999;
    const TCase cases[] = {
        {"values over the central station", 0, pkCentralStation, values,
         "Für Kostrel Zentrale ist nur Daten einlesen möglich!"},
        {"modem without dial number", 0, pkHayesModem, noDial, LangText(5030)},
        {"TAPI without dial number", 22, pkTapi, noDial, LangText(5030)},
        {"no sensor checked", 0, pkDirect, noSensor, LangText(5032)},
        {"dates reversed", 0, pkDirect, reversed, LangText(5033)},
    };
    for (const TCase& c : cases) {
        TKomParameter p = Record(c.type, c.kind);
        // The copy has to be taken before the call, because PrepareStart works on p itself.
        const TKomParameter before = p;
        EXPECT_EQ(PrepareStart(c.choice, p).Error, c.error) << c.what;
        EXPECT_EQ(p, before) << c.what;
    }
}

TEST_F(StartTest, RunRecordCarriesModeSelectionDatesAndPath)
{
    TStartChoice choice;
    choice.AllSensors = false;
    choice.CheckedSensorLines = {"0001 / Pegel", "0010 / Regen"};
    choice.DateFrom = 46000;
    choice.DateTo = 46005;
    choice.DialNumber = " 0123 ";
    TKomParameter p = Record(0, pkHayesModem);
    EXPECT_TRUE(PrepareStart(choice, p).Error.isEmpty());
    // The sensor numbers in front of the slashes are joined without a separator, "0001" and "0010"
    // giving "00010010", so each must keep its four digits.
    EXPECT_EQ(p.Selection, "00010010");
    EXPECT_EQ(p.CallNumber, "0123");
    EXPECT_EQ(p.RunMode, rmStoredData);
    EXPECT_EQ(p.DateFrom, 46000);
    EXPECT_FALSE(p.AllData);

    // Type 900 reads all data whatever "All" shows, so reversed dates do not matter.
    TStartChoice all;
    all.DateFrom = 2;
    all.DateTo = 1;
    TKomParameter kostrel = Record(900, pkDirect);
    EXPECT_TRUE(PrepareStart(all, kostrel).Error.isEmpty());
    EXPECT_TRUE(kostrel.AllData);

    // Configuration: the remote display, or the small loggers' own modes.
    TStartChoice configure;
    configure.Mode = TStartMode::Configuration;
    configure.AllSensors = false;  // needs no sensor
    const std::pair<int, int> modes[] = {{0, rmRemoteDisplay}, {80, rmSmallLogger80}, {81, rmSmallLogger81},
                                         {82, rmSmallLogger82}};
    for (const auto& [type, mode] : modes) {
        TKomParameter q = Record(type, pkDirect);
        EXPECT_TRUE(PrepareStart(configure, q).Error.isEmpty());
        EXPECT_EQ(q.RunMode, mode) << type;
    }
    // Type 25 is configured by an external program, which the result reports through a flag;
    // OperatingProgramOf builds the command for it.
    TKomParameter tallimar = Record(25, pkDirect);
    EXPECT_TRUE(PrepareStart(configure, tallimar).OperatingProgram);

    TStartChoice instant;
    instant.Mode = TStartMode::Instantaneous;
    TKomParameter q = Record(0, pkDirect);
    PrepareStart(instant, q);
    EXPECT_EQ(q.RunMode, rmInstantaneousValues);
}

TEST_F(StartTest, InfraredPathRunsAsDirectLineExceptForItsOwnTypes)
{
    // The kind is replaced in the run's record: types 82 and 0 end with pkDirect, while 81 and 26
    // keep pkIrdaBivex.
    for (const auto& [type, kind] : {std::pair{82, pkDirect}, {0, pkDirect}, {81, pkIrdaBivex}, {26, pkIrdaBivex}}) {
        TKomParameter p = Record(type, pkIrdaBivex);
        PrepareStart({}, p);
        EXPECT_EQ(p.Path.KOMTYP, kind) << type;
    }
}

TEST_F(StartTest, FilePanelNeedsNoDialNumberAndNamesTheMarkedFiles)
{
    TStartChoice choice;
    choice.SensorPanel = false;
    choice.FileListState = 1;
    choice.FileLines = {"0000000001/0001/ 01.03.2026-02.03.2026 /(ED00001)", "0000000002/0002/ x /(ED00002)"};
    TKomParameter p = Record(1000, pkHayesModem);
    // The modem record has no dial number, yet the error is the one for unmarked files, not
    // LangText(5030).
    EXPECT_EQ(PrepareStart(choice, p).Error, LangText(5031));
    choice.CheckedFileLines = {choice.FileLines[1]};
    EXPECT_TRUE(PrepareStart(choice, p).Error.isEmpty());
    EXPECT_EQ(p.Selection, "ED00002\r");
    EXPECT_TRUE(p.RemoteListFetched);
    // All files now wins over the checked lines, which still name only the second. The selection
    // is rebuilt, not appended to, and each name ends with a carriage return.
    choice.AllFiles = true;
    PrepareStart(choice, p);
    EXPECT_EQ(p.Selection, "ED00001\rED00002\r");
    EXPECT_TRUE(p.AllSensors);

    TKomParameter handheld = Record(1100, pkDirect);
    EXPECT_TRUE(PrepareStart(choice, handheld).HandheldTransfer);
    // A name may contain parentheses itself; stopping at the first closing one would give "x(1".
    EXPECT_EQ(FileNameOfLine("a / b /(x(1).RAW)"), "x(1).RAW");
    EXPECT_EQ(FileNameOfLine("no name"), "");
}

// The list a run fetched is offered sorted; a missing or unreadable one offers nothing.
TEST(CommDialogRulesTest, RemoteFileLinesOfTheFetchedList)
{
    const TGermanFormats formats;
    QTemporaryDir station, workspace;
    const QString folder = workspace.path() + '/';
    EXPECT_FALSE(RemoteFileLines(folder).has_value());
    // Station 99 is stored first and gets ED000, 12 gets ED001. The expected list starts with 12,
    // so it follows the lines' text and not the order of storing.
    for (const char* number : {"99", "12"}) {
        TRawFileToStore file;
        file.Station = number;
        file.Sensor = "1";
        file.From = EncodeDate(2026, 3, 1);
        file.To = EncodeDate(2026, 3, 2);
        file.Content = "K23        1\r";
        StoreRawDataFile(station.path(), file);
    }
    // Storing the files also wrote an index table in the station folder. Copied under this name,
    // it plays the list a run has fetched.
    ASSERT_TRUE(QFile::copy(station.path() + "/ED_DATEI.DBF", folder + "ED_KOPRA.DBF"));
    EXPECT_EQ(RemoteFileLines(folder),
              QStringList({"0000000012/0001/ 01.03.2026-02.03.2026 /(ED001)",
                           "0000000099/0001/ 01.03.2026-02.03.2026 /(ED000)"}));
    QFile list(folder + "ED_KOPRA.DBF");
    // Opening for writing only empties the copied table, so just the unreadable text remains.
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("no table");
    list.close();
    EXPECT_FALSE(RemoteFileLines(folder).has_value());
}

TEST(CommDialogRulesTest, OperatingProgramTakesItsArgumentsApart)
{
    QTemporaryDir folder;
    TKomPortParameter path;
    path.COMNR = 3;
    EXPECT_TRUE(OperatingProgramOf(25, folder.path(), "12", "", path).Program.isEmpty());

    QFile ini(folder.filePath("v3kcfg.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[EXTPROGS]\r\nTALLIMAR=/opt/op/run \"two words\" -x\r\n");
    ini.close();
    // The station "12; rm" loses its semicolon and space, is put in capitals and filled with zeros
    // to ten characters: "00000012RM". The dial number keeps its space and stays one argument.
    const TOperatingProgram program = OperatingProgramOf(25, folder.path(), "12; rm", "0 123", path);
    EXPECT_EQ(program.Program, "/opt/op/run");
    EXPECT_EQ(program.Arguments, QStringList({"two words", "-x", "00000012RM", "0 123", "COM3"}));
    path.KOMTYP = pkIsdnCapi;
    // Empty station and dial number become "-", so the arguments after them keep their positions.
    // The first two, from the ini line, are skipped here.
    EXPECT_EQ(OperatingProgramOf(25, folder.path(), "", "", path).Arguments.mid(2),
              QStringList({"-", "-", "CAPI"}));
    // Type 26 has no line: the program of the data folder when it is there.
    EXPECT_TRUE(OperatingProgramOf(26, folder.path(), "", "", path).Program.isEmpty());
    // An empty file is enough, as only its presence in the folder counts.
    QFile exe(folder.filePath("KVDLY0.EXE"));
    ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
    exe.close();
    EXPECT_EQ(OperatingProgramOf(26, folder.path(), "", "", path).Program, exe.fileName());
}

}  // namespace
