/*
 * Station and sensor records are packed into 250-character text cells with fixed columns, unpacked
 * again and stored through tables. Golden cells pin each layout to the column, because rows
 * already stored depend on it; round trips then show what survives and what is cut or filled with
 * nines. A record is initialised before it is unpacked, since blank or unreadable columns fall
 * back to defaults. Packing a station also protects its access key, which needs key files, so
 * those tests first point the program at a temporary folder.
 */
#include "core/base/MessageService.h"
#include "core/base/ProgramFolder.h"
#include "core/base/StationNumbers.h"
#include "core/db/WorkspaceTables.h"
#include "core/stations/CellColumns.h"
#include "core/stations/StationParams.h"
#include "platform/settings/ProtectedText.h"
#include "platform/settings/Registry.h"
#include "platform/table/Table.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A 250-character cell: the given columns, blanks after them.
QString Cell(const char* columns)
{
    // leftJustified pads but doesn't cut, so a golden text longer than 250 characters fails the
    // comparison and isn't shortened unseen.
    return QString::fromLatin1(columns).leftJustified(PackedCellWidth, QLatin1Char(' '));
}

// Texts come back from a cell with their trailing blanks. Expected values are padded to the field
// width, or comparing whole records would fail.
QString Pad(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '));
}

// Collects program-log lines while it lives.
class TLogCapture {
public:
    TLogCapture()
    {
        // The sink holds a pointer to this object, so the capture has to stay in place until its
        // destructor puts the previous sink back. Nested captures must end in reverse order.
        previous = SetProgramLogSink([this](const QString& line) { lines << line; });
    }
    ~TLogCapture() { SetProgramLogSink(previous); }
    QStringList lines;

private:
    TProgramLogSink previous;
};

// Protected keys need key files: the user's in the settings folder and the installation's in the
// program folder; tests keep both in a temporary folder.
class TSettingsFolder {
public:
    TSettingsFolder() { SetSettingsFolder(dir.path()); }
    ~TSettingsFolder() { SetSettingsFolder(QString()); }

private:
    // Declared before programDir, whose initialiser uses its path. Members are destroyed in
    // reverse order, so the program folder scope ends before the directory is removed.
    QTemporaryDir dir;
    TProgramDirScope programDir{dir.path()};
};

// A record with mostly non-default values, so that a field lost in packing shows up in the
// comparison. Texts are given at full column width, and 1234567890 fills its ten columns
// completely, leaving no blank before it.
TMsParameter SampleStation()
{
    TMsParameter p;
    InitStationParams("4711", p);
    p.Name = Pad("Pegel Mitte", 40);
    p.MapSymbol = 3;
    p.Easting = 3500000.5f;
    p.Northing = 5800000;
    p.MapExtra1 = -1;
    p.MapExtra2 = 1234567890;
    p.MapX[1] = 1.5f;
    p.MapY[1] = -2.25f;
    p.MapX[5] = 100;
    // 0.1 has no exact single. The cell shows the stored value with 15 digits, 0.100000001490116,
    // and that text must read back to the same single.
    p.MapY[5] = 0.1f;
    p.PhoneNumber = Pad("0049301234", 30);
    p.Address = "0001";
    p.Key = "8642";
    p.AlarmType = 2;
    p.CommType = 3;
    p.ProtocolType = 1;
    p.SerialSettings = "  96008N1";
    p.TimeZone = 26;
    p.Hidden = 1;
    p.KVR7000Commune = 123;
    p.KVR7000Receiver = 7;
    p.Location = Pad("Am Pegel", 100);
    p.UsageType = 1;
    p.WaterName = Pad("Spree", 40);
    p.WaterSequence = Pad("5826", 80);
    p.TopoMapNr = "3546 ";
    p.MunicipalityCode = "11000000";
    p.CatchmentArea = "10100.5  ";
    p.CatchmentText = Pad("Oberlauf", 50);
    p.Nr2 = "ABCDEFGHIJKLM";
    p.Upstream = Pad("0000004710", 13);
    p.Downstream = Pad("0000004712", 13);
    p.Operator = Pad("Landesamt", 60);
    p.DischargeInterventions = Pad("keine", 40);
    p.RiverKm = "12.345 ";
    // The line break is part of the text and has to survive the round trip inside a cell that this
    // field fills alone.
    p.IniText = Pad("[Station]\r\nMode=1", 250);
    return p;
}

}  // namespace

TEST(StationParams, StationFolderName)
{
    EXPECT_EQ(BuildStationDir("/data/ws", "4711"), "/data/ws/00000047.11/");
    EXPECT_EQ(BuildStationDir("/data/ws/", "abc"), "/data/ws/0000000A.BC/");
    // Twelve characters are cut to the first ten, 1234567890, before the split. StationFolderName
    // refuses such a number instead, so the two can't be swapped freely.
    EXPECT_EQ(BuildStationDir("/data/ws", "123456789012"), "/data/ws/12345678.90/");
    EXPECT_THROW(BuildStationDir("/data/ws", "../x"), EInvalidNumber);
    EXPECT_THROW(BuildStationDir("/data/ws", ""), EInvalidNumber);
}

TEST(StationParams, ColumnPackers)
{
    // Columns count from 1. Numbers are set to the right of their width, texts to the left, and a
    // text that is too long is cut at its end.
    QString cell = Cell("");
    PutIntColumn(cell, 3, 5, 123456);  // too long: the width filled with "9"
    PutIntColumn(cell, 8, 4, -12);
    // -1 needs two characters and has one column, so it overflows like the number above and
    // becomes "9"; the sign is lost.
    PutIntColumn(cell, 12, 1, -1);
    PutTextColumn(cell, 13, 3, "abcdef");
    PutTextColumn(cell, 16, 4, "x");
    PutFloatColumn(cell, 20, 25, -0.5);
    EXPECT_EQ(cell, Cell("  99999 -129abcx                        -0.5"));
    EXPECT_EQ(cell.size(), PackedCellWidth);

    // The filled nines read back as an ordinary number. Nothing in the cell tells an overflow from
    // a real 99999.
    EXPECT_EQ(GetIntColumn(cell, 3, 5, 7), 99999);
    EXPECT_EQ(GetIntColumn(cell, 8, 4, 7), -12);
    EXPECT_EQ(GetIntColumn(cell, 13, 3, 7), 7);  // not a number: the default
    EXPECT_EQ(GetTextColumn(cell, 16, 4), "x   ");
    // A cell shorter than the requested columns is no error: the missing characters read as
    // blanks.
    EXPECT_EQ(GetTextColumn("ab", 1, 4), "ab  ");
    EXPECT_DOUBLE_EQ(GetFloatColumnTolerant(cell, 20, 25, 9), -0.5);
}

TEST(StationParams, GeneralFloatText)
{
    // At most 15 significant digits are written, without trailing zeros. The exponent form starts
    // at 1e15 on the large side and below 0.00001 on the small side: 123456789012345 stays plain,
    // 1e15 becomes "1E15", and 0.000001 becomes "1E-6".
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {12.5, "12.5"},
        {-3.25, "-3.25"},
        {9999999, "9999999"},
        {-9999999, "-9999999"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {-2.5e20, "-2.5E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {1.5e-7, "1.5E-7"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {static_cast<double>(0.1f), "0.100000001490116"},
        {45000.5, "45000.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToGeneralText(c.value), QString::fromLatin1(c.text)) << c.text;
}

TEST(StationParams, FloatsWriteAPointAndReadPointOrComma)
{
    // A default-constructed QLocale takes the current default, which is German from the next line
    // on. Cells must hold a point even then, or the stored text would depend on the machine's
    // language.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString cell = Cell("");
    PutFloatColumn(cell, 1, 25, 1234.5);
    double value = 0;
    const bool commaRead = TryParseCellFloat("  1234,5", value);
    // The default locale is process-wide, so it is put back as soon as the calls that need German
    // are done, and later tests don't inherit it.
    QLocale::setDefault(saved);

    EXPECT_EQ(cell.left(25), QString("                   1234.5"));
    EXPECT_TRUE(commaRead);
    EXPECT_DOUBLE_EQ(value, 1234.5);
    EXPECT_TRUE(TryParseCellFloat("1.5E-7", value));
    EXPECT_DOUBLE_EQ(value, 1.5e-7);
    for (const char* bad : {"", "   ", "abc", "1.2.3", "NAN"})
        EXPECT_FALSE(TryParseCellFloat(bad, value)) << bad;
}

TEST(StationParams, TimeZoneIndexToDays)
{
    // Each index step is half an hour and 24 is the zero point: 26 gives (26 - 24) / 48 = 1/24
    // day, and 0 gives -24/48 = -0.5.
    EXPECT_DOUBLE_EQ(TimeZoneIndexToDays(24), 0);
    EXPECT_DOUBLE_EQ(TimeZoneIndexToDays(26), 1.0 / 24);
    EXPECT_DOUBLE_EQ(TimeZoneIndexToDays(0), -0.5);
    // By the same formula -1 would give -25/48. It is a special case instead and returns -1, and
    // it is also the default that InitStationParams sets.
    EXPECT_DOUBLE_EQ(TimeZoneIndexToDays(-1), -1);
}

TEST(StationParams, StationDefaults)
{
    TMsParameter p;
    // The number is made upper case and cut to ten characters, and the name starts out as that
    // number padded to 40.
    InitStationParams("abc12345678xyz", p);
    EXPECT_EQ(p.Nr, "ABC1234567");
    EXPECT_EQ(p.Name, Pad("ABC1234567", 40));
    EXPECT_EQ(p.MapSymbol, 1);
    EXPECT_EQ(p.DeviceType, 25);
    EXPECT_EQ(p.SerialSettings, " 192008N1");
    EXPECT_EQ(p.CommExtra, -1);
    EXPECT_EQ(p.TimeZone, -1);
    EXPECT_EQ(p.KVR7000CountryCode, 16);
    EXPECT_EQ(p.Address, "0000");
    EXPECT_EQ(p.MainSensor, "0010");
    EXPECT_EQ(p.PhoneNumber, Pad("", 30));
    EXPECT_EQ(p.Note, Pad("", 250));
}

TEST(StationParams, GoldenStationCells)
{
    TSettingsFolder settings;
    const QMap<QString, QString> cells = PackStationCells(SampleStation());

    // Widths are 10, 25, 25, 10 and 10 columns, so the easting starts at column 11. The log line
    // for an unreadable value names that position.
    EXPECT_EQ(cells["KARTE1"], Cell("         3"
                                    "                3500000.5"
                                    "                  5800000"
                                    "        -1"
                                    "1234567890"));
    // Ten floats of 25 columns fill the cell exactly. They alternate x and y, so point 1 comes
    // first and point 5 takes the last two places.
    EXPECT_EQ(cells["KARTE2"], Cell("                      1.5"
                                    "                    -2.25"
                                    "                        0"
                                    "                        0"
                                    "                        0"
                                    "                        0"
                                    "                        0"
                                    "                        0"
                                    "                      100"
                                    "        0.100000001490116"));
    // Columns 65-68 (the key in older rows) stay blank; 191-250 hold the protected key.
    EXPECT_EQ(cells["KOMMU1"].left(190), Cell("0049301234                    "
                                              "                              "
                                              "0001"
                                              "    "
                                              " "
                                              "         2"
                                              "         0"
                                              "         0"
                                              "         3"
                                              "        25"
                                              "         1"
                                              "  96008N1"
                                              " "
                                              "        -1"
                                              "        26"
                                              "1"
                                              "        16"
                                              "       123"
                                              "         7")
                                             .left(190));
    EXPECT_EQ(cells["ORT"], Cell("Am Pegel"));
    // SampleStation sets no main sensor, so the default "0010" stands after the usage type. The
    // fields add up to 245 columns and the last five stay blank.
    EXPECT_EQ(cells["TYP1"], Cell("         1"
                                  "0010"
                                  "Spree                                   "
                                  "5826                                                                            "
                                  "3546 "
                                  "11000000"
                                  "10100.5  "
                                  "Oberlauf                                          "
                                  "ABCDEFGHIJKLM"
                                  "0000004710   "
                                  "0000004712   "));
    EXPECT_EQ(cells["TYP2"], Cell("Landesamt                                                   "
                                  "keine                                   "
                                  "12.345 "));
    EXPECT_EQ(cells["NOTIZ"], Cell(""));
    EXPECT_FALSE(cells.contains("TYP3"));  // never written
}

TEST(StationParams, StationRoundTripAndProtectedKey)
{
    TSettingsFolder settings;
    const TMsParameter original = SampleStation();
    const QMap<QString, QString> cells = PackStationCells(original);

    const QString kommu1 = cells["KOMMU1"];
    EXPECT_EQ(kommu1.size(), PackedCellWidth);
    EXPECT_EQ(kommu1[190], QLatin1Char('^'));  // the installation's key, not the user's
    // The key must not be readable in the cell, neither in its old columns nor in the protected
    // part.
    EXPECT_FALSE(kommu1.contains("8642"));

    TMsParameter read;
    InitStationParams(original.Nr, read);
    // None of the golden cells holds the name, so it is carried over by hand. Without this line
    // the comparison would meet the default name made from the number.
    read.Name = original.Name;
    UnpackStationCells(cells, read);
    // Compares the whole record, so a field that is packed but not unpacked, or the reverse, fails
    // here.
    EXPECT_EQ(read, original);

    // Every write protects anew: the cells differ, the key reads back the same.
    EXPECT_NE(PackStationCells(original)["KOMMU1"], kommu1);
}

TEST(StationParams, KeyInTheClearStillReads)
{
    TSettingsFolder settings;
    TMsParameter p;
    InitStationParams("1", p);
    QMap<QString, QString> cells = PackStationCells(p);
    // The non-const operator[] returns a reference, so the packer changes the cell inside the map.
    PutTextColumn(cells["KOMMU1"], 65, 4, "4321");
    // The protected columns are blanked so that the key can come only from columns 65-68, as in a
    // row written before protection.
    PutTextColumn(cells["KOMMU1"], 191, 60, "");
    UnpackStationCells(cells, p);
    EXPECT_EQ(p.Key, "4321");

    // A key protected with the user's own key, as earlier rows hold it, still reads.
    const QString userForm = ProtectText("2468").value();
    // The first five characters give way to the one-character mark '~', which tells the user's
    // form from the installation's '^'. The '=' padding is dropped as well, so the reader has to
    // manage without it.
    QString field = QLatin1Char('~') + userForm.mid(5);
    while (field.endsWith(QLatin1Char('=')))
        field.chop(1);
    PutTextColumn(cells["KOMMU1"], 191, 60, field);
    // Columns 65-68 still hold "4321" from above. Reading "2468" shows that the protected field
    // wins when both are filled.
    UnpackStationCells(cells, p);
    EXPECT_EQ(p.Key, "2468");

    // A protected key that cannot be opened (another installation's key file) reads blank, with a
    // log line.
    p.Key = "5555";
    // Packing has to come before the next folder switch, so that the key is protected with a key
    // file the second folder doesn't have.
    cells = PackStationCells(p);
    TSettingsFolder otherUser;
    TLogCapture log;
    UnpackStationCells(cells, p);
    // The record held "5555" before the call. Four blanks show that unpacking replaces the old key
    // and doesn't leave it standing as if it had been read.
    EXPECT_EQ(p.Key, "    ");
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("access key")) << log.lines[0].toStdString();
}

// A key that cannot be opened (the installation's key file lost) survives the next save of the
// station unchanged and opens again once the key file is back.
TEST(StationParams, AKeyThatCannotBeOpenedIsKeptOnSave)
{
    TSettingsFolder settings;
    TMsParameter p;
    InitStationParams("1", p);
    p.Key = "5555";
    const QMap<QString, QString> stored = PackStationCells(p);
    QMap<QString, QString> saved;
    {
        // Both the settings and the program folder move to a new, empty directory. The first
        // directory stays on disk, so its key file is out of reach here but not gone.
        TSettingsFolder keyLost;
        TLogCapture log;
        TMsParameter read;
        InitStationParams("1", read);
        UnpackStationCells(stored, read);
        EXPECT_EQ(read.Key, "    ");
        saved = PackStationCells(read);
        // Columns 191-250 must be the same characters as before. Packing the blank key anew would
        // destroy the real one for good.
        EXPECT_EQ(saved["KOMMU1"].mid(190, 60), stored["KOMMU1"].mid(190, 60));

        read.Key = "7777";  // a new key entered replaces it
        TMsParameter replaced;
        InitStationParams("1", replaced);
        // Packing and unpacking both happen in the second folder, so its own key file serves the
        // new key, and the kept old text no longer takes part.
        UnpackStationCells(PackStationCells(read), replaced);
        EXPECT_EQ(replaced.Key, "7777");
    }
    TMsParameter back;
    InitStationParams("1", back);
    // The inner folder scope has ended, so the first installation's key file is found again and
    // opens the text saved without it.
    UnpackStationCells(saved, back);
    EXPECT_EQ(back.Key, "5555");
    // Once a key opens, no unopened text may be left in the record.
    EXPECT_TRUE(back.UnopenedKey.isEmpty());
}

TEST(StationParams, BadFloatCellGivesDefaultAndLogLine)
{
    TMsParameter p;
    InitStationParams("4711", p);
    QMap<QString, QString> cells;
    // The first float has letters after the number and the second is a plain decimal with a comma.
    // One bad field must not spoil the next.
    cells["KARTE1"] = Cell("         7"
                           "                   12,5xx"
                           "                     12,5");
    TLogCapture log;
    UnpackStationCells(cells, p);
    EXPECT_EQ(p.MapSymbol, 7);
    // An unreadable number gives the default 0, not the 12.5 that could be taken from its
    // beginning.
    EXPECT_EQ(p.Easting, 0);
    EXPECT_EQ(p.Northing, 12.5f);
    EXPECT_EQ(p.DeviceType, 25);  // an absent cell reads as blanks: defaults
    // The absent KARTE2 cell also reports its ten blank floats.
    ASSERT_FALSE(log.lines.isEmpty());
    // The line names the station, the cell with its column, and the text found, which is enough to
    // locate the bad value in the table.
    EXPECT_TRUE(log.lines[0].contains("Station 4711")) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].contains("KARTE1 column 11")) << log.lines[0].toStdString();
    EXPECT_TRUE(log.lines[0].contains("12,5xx")) << log.lines[0].toStdString();
}

// ---- Sensors

TEST(StationParams, SensorDefaultsAndGoldenCells)
{
    TSsParameter p;
    InitSensorParams("10", p);
    // The sensor number is kept as given and not padded to four characters.
    EXPECT_EQ(p.Nr, "10");
    // Channels count from 1 to 16, named A to P. A name takes 20 columns and each of its two texts
    // five, so a channel needs 30.
    EXPECT_EQ(p.StatusChannels[1].ChannelName, Pad("Ch. A", 20));
    EXPECT_EQ(p.StatusChannels[16].ChannelName, Pad("Ch. P", 20));
    EXPECT_EQ(p.StatusChannels[3].ChannelText1, "  1  ");
    EXPECT_EQ(p.StatusChannels[3].ChannelText0, "  0  ");
    EXPECT_EQ(p.RefRecords[2].RefValue, 100);
    EXPECT_FALSE(p.VirtualDef);

    const QMap<QString, QString> cells = PackSensorCells(p);
    // ValueWidth 10 does not fit its one column: "9".
    EXPECT_EQ(cells["SS_1"], Cell("          "
                                  "0"
                                  "  9000"
                                  "    0"
                                  "    0"
                                  "TFF"
                                  "0"
                                  "0"
                                  "9"
                                  "3"
                                  "1"
                                  "T"
                                  "                                                                                "
                                  "0"
                                  "                              "
                                  "0"
                                  "F"
                                  "                        1"
                                  "                        0"
                                  "          "
                                  "T"
                                  "0"
                                  "0"));
    EXPECT_EQ(cells["SS_2"], Cell("                       50"
                                  "                        0"
                                  "                      100"
                                  "                        0"
                                  "                     1000"
                                  "                        0"
                                  "                     5000"
                                  "                        0"));
    EXPECT_EQ(cells["SS_3"], Cell("TT"
                                  "                        1"
                                  "                        0"
                                  "T"
                                  "                  9999999"
                                  "                 -9999999"
                                  "                  9999999"
                                  "                                "
                                  "0F0     0"));
    EXPECT_EQ(cells["V3_1"], Cell("0"));
    // With no alarm levels, just the count and the last two columns are written. The area between
    // them stays blank: 1 + 6 * 26 + 2 + 6 * 12 = 231 columns up to the final pair.
    EXPECT_EQ(cells["V3_2"], Cell("0").left(231) + "00" + QString(17, ' '));
    EXPECT_FALSE(cells.contains("TYP1"));  // usage 0 leaves the usage cells alone

    TSsParameter read;
    InitSensorParams("10", read);
    UnpackSensorCells(cells, read);
    // The width 10 went out as "9" and comes back as 9, so this round trip is not free of loss.
    EXPECT_EQ(read.ValueWidth, 9);
    EXPECT_EQ(read.Interval, 9000);
    EXPECT_TRUE(read.ShowNotForStatistics);
    EXPECT_EQ(read.PlausiMin, -9999999.0f);
}

TEST(StationParams, GoldenAlarmLevelsAndRedundancy)
{
    TSsParameter p;
    InitSensorParams("0001", p);
    p.LimitCount = 2;
    p.LimitKind[2] = 1;
    p.LimitValue[1] = 10.5f;
    p.LimitValue[2] = 2;
    p.LimitNotifyUp[1] = 3;
    p.LimitNotifyDown[1] = 4;
    p.NotifyAllLimits = 1;
    p.RedundantMode = 1;
    p.RedFactorA = 2;
    p.RedOffsetB = -1.5f;
    p.RedDiff1 = 0.25f;
    p.RedTimeWin1 = 3600;
    p.RedDiff2 = 1;
    p.RedTimeWin2 = 1234567;  // too wide: "999999"

    const QMap<QString, QString> cells = PackSensorCells(p);
    // Once there is a level, all six are written, the unused ones as zeros. Each takes one column
    // for its kind and 25 for its value; the pairs of six columns that follow are the up and down
    // notifications.
    EXPECT_EQ(cells["V3_2"], Cell("2"
                                  "0                     10.5"
                                  "1                        2"
                                  "0                        0"
                                  "0                        0"
                                  "0                        0"
                                  "0                        0"
                                  "  "
                                  "     3     4"
                                  "     0     0"
                                  "     0     0"
                                  "     0     0"
                                  "     0     0"
                                  "     0     0"
                                  "10"));
    EXPECT_EQ(cells["V3_1"], Cell("1"
                                  "                        2"
                                  "                     -1.5"
                                  "                     0.25"
                                  "  3600"
                                  "                        1"
                                  "999999"));

    TSsParameter read;
    InitSensorParams("0001", read);
    UnpackSensorCells(cells, read);
    EXPECT_EQ(read.LimitCount, 2);
    EXPECT_EQ(read.LimitKind[2], 1);
    EXPECT_EQ(read.LimitValue[1], 10.5f);
    EXPECT_EQ(read.LimitNotifyDown[1], 4);
    EXPECT_EQ(read.NotifyAllLimits, 1);
    EXPECT_EQ(read.RedOffsetB, -1.5f);
    // The overflowed time window returns as 999999, and the original 1234567 can't be recovered.
    EXPECT_EQ(read.RedTimeWin2, 999999);
}

TEST(StationParams, StatusChannelsOfUsageOne)
{
    TSsParameter p;
    InitSensorParams("0002", p);
    p.UsageType = 1;
    // Eight channels of 30 columns fill 240 of the first cell, and the count takes the last ten.
    // The ninth channel is therefore the first one that spills over into TYP2.
    p.StatusChannelCount = 9;
    p.StatusChannels[9].ChannelName = "Pumpe";
    const QMap<QString, QString> cells = PackSensorCells(p);
    EXPECT_EQ(cells["TYP1"].left(60), "Ch. A                 1    0  Ch. B                 1    0  ");
    EXPECT_EQ(cells["TYP1"].mid(240), "         9");
    EXPECT_EQ(cells["TYP2"].left(30), "Pumpe                 1    0  ");
    EXPECT_FALSE(cells.contains("TYP3"));

    // Reference records stay at their defaults for usage 1, whatever the cells hold.
    QMap<QString, QString> withRefs = cells;
    // TYP3 starts with the fifth reference record. If it were read here, record 5 would become
    // 45000 and 200, which the last two checks rule out.
    withRefs["TYP3"] = Cell("                    45000                      200");
    TSsParameter read;
    InitSensorParams("0002", read);
    // The usage is set before unpacking because it decides what the TYP cells mean: status
    // channels for 1, references and site texts for 2.
    read.UsageType = 1;
    UnpackSensorCells(withRefs, read);
    EXPECT_EQ(read.StatusChannelCount, 9);
    // The name was given as bare "Pumpe" and returns padded to 20 characters, so it differs from
    // the text first put in.
    EXPECT_EQ(read.StatusChannels[9].ChannelName, Pad("Pumpe", 20));
    EXPECT_EQ(read.StatusChannels[8].ChannelName, Pad("Ch. H", 20));
    EXPECT_EQ(read.RefRecords[5].RefDate, 0);
    EXPECT_EQ(read.RefRecords[5].RefValue, 100);
}

TEST(StationParams, ReferencesAndSiteTextsOfGauges)
{
    TSsParameter p;
    InitSensorParams("0003", p);
    p.UsageType = 2;
    p.RefActive = true;
    p.RefRecords[1] = TRefRecord{45000, 123.5f, 0, 1, Pad("Pegelnull", 70)};
    p.RefRecords[5] = TRefRecord{45100.5, 99, 2, 2, Pad("neu", 70)};
    p.SiteTexts[1] = "AB ";
    // This text takes columns 225-244 of TYP4, and the next one starts at column 235. Its last ten
    // letters, K to T, are therefore overwritten.
    p.SiteTexts[12] = "ABCDEFGHIJKLMNOPQRST";
    p.SiteTexts[13] = "0123456789";

    const QMap<QString, QString> cells = PackSensorCells(p);
    // A reference record is two floats of 25 columns, two single digits and a text of 70, together
    // 122.
    EXPECT_EQ(cells["TYP1"].left(122), QString("                    45000"
                                               "                    123.5"
                                               "0"
                                               "1"
                                               "Pegelnull") +
                                           QString(61, ' '));
    EXPECT_EQ(cells["TYP1"][249], QLatin1Char('T'));
    EXPECT_EQ(cells["TYP3"].left(60), "                  45100.5                       9922neu     ");
    EXPECT_EQ(cells["TYP4"].mid(224, 20), "ABCDEFGHIJ0123456789");

    TSsParameter read;
    InitSensorParams("0003", read);
    read.UsageType = 2;
    UnpackSensorCells(cells, read);
    EXPECT_TRUE(read.RefActive);
    EXPECT_EQ(read.RefRecords[1], p.RefRecords[1]);
    EXPECT_EQ(read.RefRecords[5], p.RefRecords[5]);
    EXPECT_EQ(read.SiteTexts[1], "AB ");
    // The 13th text shares the last columns of the 12th.
    EXPECT_EQ(read.SiteTexts[12], "ABCDEFGHIJ0123456789");
    EXPECT_EQ(read.SiteTexts[13], "0123456789");

    int refOp = 0;
    float refValue = 0;
    // Records 1 and 5 carry dates, 45000 and 45100.5, and the answer is the later one. With the
    // references switched off the operation is 0, although the records are still there.
    GetActiveReference(read, refOp, refValue);
    EXPECT_EQ(refOp, 2);
    EXPECT_EQ(refValue, 99);
    read.RefActive = false;
    GetActiveReference(read, refOp, refValue);
    EXPECT_EQ(refOp, 0);
}

TEST(StationParams, CopyingASensorRecordCopiesItsDefinition)
{
    TSsParameter a;
    InitSensorParams("0001", a);
    a.VirtualType = vtFormula;
    a.VirtualDef = CreateVirtualDefinition(vtFormula);
    TSsParameter b = a;
    ASSERT_TRUE(b.VirtualDef);
    // Copying a record makes a second definition object. If both records shared one, editing a
    // copy would change the sensor it came from.
    EXPECT_NE(b.VirtualDef.get(), a.VirtualDef.get());
    b.VirtualDef.As<TViFormel>()->Formula[1] = "X1*2";
    EXPECT_EQ(a.VirtualDef.As<TViFormel>()->Formula[1], "0");
    // Frees the definition of this record alone; the copy owns its own and keeps it.
    FreeVirtualDefinition(a);
    EXPECT_FALSE(a.VirtualDef);
    EXPECT_TRUE(b.VirtualDef);
}

// ---- Tables

class StationTables : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TSettingsFolder settings;
    QString ws() const { return dir.path() + "/"; }
};

TEST_F(StationTables, StationWriteAndReadBack)
{
    TMsParameter p;
    EXPECT_FALSE(ReadStationParams(nullptr, ws(), "4711", 0, p));  // no table yet
    // Writing doesn't create a missing table. It returns false, and the caller has to create the
    // table first.
    EXPECT_FALSE(WriteStationParams(ws(), "4711", SampleStation(), 0));
    // 1 means the table was made, 0 that it already existed, so a second call is harmless but not
    // reported as success.
    ASSERT_EQ(CreateStationTable(ws(), 0), 1);
    EXPECT_EQ(CreateStationTable(ws(), 0), 0);
    EXPECT_FALSE(ReadStationParams(nullptr, ws(), "4711", 0, p));  // no row

    TMsParameter original = SampleStation();
    // The number is stored in upper case, so the expected record has to hold it that way for the
    // full comparison at the end.
    original.Nr = "ABC";
    ASSERT_TRUE(WriteStationParams(ws(), "abc", original, 0));
    original.Location = Pad("Neu", 100);
    ASSERT_TRUE(WriteStationParams(ws(), "ABC", original, 0));  // the same row, found ignoring case

    TTable table;
    table.DatabaseName = ws();
    table.TableName = "MS_DATEI";
    table.Open();
    // One row after two writes: the second updated the first and didn't add another under a
    // different spelling.
    EXPECT_EQ(table.RecordCount(), 1);
    table.Close();

    ASSERT_TRUE(ReadStationParams(nullptr, ws(), "Abc", 0, p));
    EXPECT_EQ(p, original);
}

TEST_F(StationTables, SensorWriteReadKeepsUnusedUsageCells)
{
    const QString folder = BuildStationDir(ws(), "4711");
    ASSERT_EQ(CreateSensorTable(folder, 0), 1);  // creates the folder too
    TSsParameter p;
    InitSensorParams("0010", p);
    p.UsageType = 2;
    p.RefActive = true;
    p.RefRecords[2] = TRefRecord{44000, 5, 0, 1, Pad("", 70)};
    p.DataFrom = 44000;
    p.DataTo = 44010;
    p.VirtualType = vtTable;
    auto def = std::make_unique<TViTabelle>();
    def->TableParam = 4;
    def->SourceStation[1] = "0000004712";
    def->SourceSensor[1] = "0001";
    // The definition moves into the record, which owns it from here on; def is empty afterwards.
    p.VirtualDef = std::move(def);
    ASSERT_TRUE(WriteSensorParams(folder, "0010", p, 0));

    // Rewritten as usage 0: the reference cells of the row stay as they were.
    p.UsageType = 0;
    ASSERT_TRUE(WriteSensorParams(folder, "0010", p, 0));
    TSsParameter read;
    ASSERT_TRUE(ReadSensorParams(nullptr, folder, "0010", 0, read));
    EXPECT_EQ(read.DataTo, 44010);
    EXPECT_EQ(read.VirtualType, vtTable);
    ASSERT_TRUE(read.VirtualDef.As<TViTabelle>());
    EXPECT_EQ(read.VirtualDef.As<TViTabelle>()->TableParam, 4);
    EXPECT_EQ(read.VirtualDef->SourceStation[1], "0000004712");
    // Both records have usage 0, so neither side contains the usage cells. This comparison can't
    // show whether the stored references survived, which is why the table is opened directly
    // below.
    EXPECT_EQ(PackSensorCells(read), PackSensorCells(p));

    TTable table;
    table.DatabaseName = folder;
    table.TableName = "SS_DATEI";
    table.Open();
    ASSERT_TRUE(table.Locate({"NR"}, {"0010"}));
    // The second reference record lies in this part of TYP1. Its date 44000 is still there, so a
    // save as usage 0 left the cell alone and didn't blank it.
    EXPECT_EQ(table.FieldByName("TYP1").AsString().mid(125, 25).trimmed(), "44000");
    table.Close();

    EXPECT_FALSE(ReadSensorParams(nullptr, folder, "0011", 0, read));
}

TEST_F(StationTables, AlarmLevelTextsAndRedundancyRowGoWithTheSensor)
{
    // The redundancy table belongs to the workspace and the sensor table to the station's folder,
    // so the two are created in different places.
    ASSERT_TRUE(CreateRedundantSensorTable(ws(), 0));
    const QString folder = BuildStationDir(ws(), "4711");
    ASSERT_EQ(CreateSensorTable(folder, 0), 1);

    TSsParameter quiet;
    InitSensorParams("0001", quiet);
    ASSERT_TRUE(WriteSensorParams(folder, "0001", quiet, 0));
    EXPECT_TRUE(FindFileCaseInsensitive(folder, "limittexts.txt").isEmpty());  // no levels: no texts

    TSsParameter p;
    InitSensorParams("0002", p);
    p.LimitCount = 1;
    p.LimitValue[1] = 250;
    // The packed alarm cell has no columns for level texts. The text has to come back by another
    // way than the cell, and this value checks that it does.
    p.LimitText[1] = "Hochwasser";
    p.RedundantMode = 1;
    // The partner's station and sensor numbers have no columns in V3_1, which holds just the mode,
    // factors, differences and time windows.
    p.RedStation = "0000004712";
    p.RedSensor = "0002";
    p.RedFactorA = 0.5f;
    ASSERT_TRUE(WriteSensorParams(folder, "0002", p, 0));

    TSsParameter read;
    ASSERT_TRUE(ReadSensorParams(nullptr, folder, "0002", 0, read));
    EXPECT_EQ(read.LimitValue[1], 250);
    EXPECT_EQ(read.LimitText[1], "Hochwasser");
    EXPECT_EQ(read.RedFactorA, 0.5f);
    EXPECT_EQ(read.RedStation, "0000004712");
    EXPECT_EQ(read.RedSensor, "0002");
}

TEST_F(StationTables, ASensorNumberThatCannotNameItsDefinitionTableReadsTheDefaultDefinition)
{
    const QString folder = BuildStationDir(ws(), "4711");
    ASSERT_EQ(CreateSensorTable(folder, 0), 1);
    {
        // The row is put in through the table itself, and the inner block ends the table's life
        // before the sensor is read.
        TTable table;
        table.DatabaseName = folder;
        table.TableName = "SS_DATEI";
        table.Open();
        table.Append();
        table.FieldByName("NR").SetAsString("../x");
        table.FieldByName("NAME").SetAsString("Kopie");
        table.FieldByName("TYP_VIRTUELL").SetAsInteger(vtFormula);
        table.Post();
    }
    TLogCapture log;
    TSsParameter p;
    ASSERT_TRUE(ReadSensorParams(nullptr, folder, "../x", 0, p));
    EXPECT_EQ(p.Name, "Kopie");
    // The bad number costs only the definition: the row is still found and its name read, and the
    // formula falls back to the default "0".
    ASSERT_TRUE(p.VirtualDef.As<TViFormel>());
    EXPECT_EQ(p.VirtualDef.As<TViFormel>()->Formula[1], "0");
    // Other entries, such as those for blank number columns, may stand in the log too, so only the
    // lines about the definition table are counted.
    const QStringList lines = log.lines.filter("definition table");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("Sensor ../X")) << lines[0].toStdString();
}
