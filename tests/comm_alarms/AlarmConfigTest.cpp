/*
 * Checks alarm configurations from storage to display: packed entries and their files, the texts
 * built from received alarm records, and the trigger groups that select polling configurations.
 * Tests that touch files use a fixture which points the global ProgramDataDir at a temporary
 * folder, while the others work on values in memory. The file tests save through the public
 * functions and read back into a new object, so the result comes from what was stored.
 */
#include "comm/alarms/AlarmTexts.h"
#include "comm/alarms/AlarmTriggerGroups.h"
#include "comm/alarms/AlmConfig.h"
#include "comm/polling/AzaConfig.h"
#include "core/base/LangTexts.h"
#include "shell/ShellState.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// gtest builds a new fixture object for each test, so one test's files are not seen by the next.
// TearDown runs before the members are destroyed, so ProgramDataDir has its old value again by the
// time the folder is removed.
class ProgramDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = ProgramDataDir;
        ProgramDataDir = folder.path();
    }
    void TearDown() override { ProgramDataDir = saved; }
    QTemporaryDir folder;
    QString saved;
};

TAlmEntry Entry(int index, const QString& ws, const QString& station, const QString& sensor)
{
    TAlmEntry e;
    e.Index = index;
    e.Workspace = ws;
    e.StationNumber = station;
    e.SensorNumber = sensor;
    return e;
}

}  // namespace

TEST(AlmConfig, EntryPackRoundTripsAndEmptyGivesDefaults)
{
    TAlmEntry e = Entry(0, " 3", "0012345678", "0001");
    e.VisualAcoustic = false;
    e.ProtocolPrinter = true;
    e.PrinterNumber = 3;
    e.MessageAddress = 100004;
    e.TriggerGroups = 18;
    const QString packed = PackAlmEntry(e);
    ASSERT_EQ(packed.size(), 250);
    // Three flags and then the printer number. VisualAcoustic is the F; ProtocolFile was not set
    // here, so its T comes from the default of a new entry.
    EXPECT_EQ(packed.left(4), "FTT3");
    // Numbers are right-aligned with blanks: the address in ten characters, the trigger groups
    // below in three.
    EXPECT_EQ(packed.mid(9, 10), "    100004");
    EXPECT_EQ(packed.mid(27, 3), " 18");
    TAlmEntry back = Entry(0, " 3", "0012345678", "0001");
    UnpackAlmEntry(packed, back);
    EXPECT_EQ(back, e);

    // back still holds printer 3, address 100004 and groups 18, so this shows that an empty text
    // overwrites old settings. The printer falls back to 1, not 0.
    UnpackAlmEntry(QString(), back);
    EXPECT_FALSE(back.VisualAcoustic || back.ProtocolFile || back.ProtocolPrinter);
    EXPECT_EQ(back.PrinterNumber, 1);
    EXPECT_EQ(back.MessageAddress, 0);
    EXPECT_EQ(back.TriggerGroups, 0);

    // The key has fixed widths: workspace right-aligned in 2, station in 10 and sensor in 4, the
    // last two upper-cased and padded on the right.
    EXPECT_EQ(AlmEntryKey(Entry(0, "3", "abc", "s1")), " 3ABC       S1  ");
}

TEST_F(ProgramDataTest, ConfigurationSavesInFullAndNamesAreUnique)
{
    TAlmObj c;
    c.Params.Name = "Pumps";
    c.Params.PathNumber = 10101;
    c.Params.AutoStart = true;
    // The first entry has the higher workspace, so rows returned in workspace order would fail the
    // comparison below; the order of Index has to survive.
    c.Entries = {Entry(0, " 3", "0012345678", "0001"), Entry(1, " 1", "0000000007", "0002")};
    c.Entries[1].TriggerGroups = 4;
    WriteAlarmConfig(c, 2);
    // A second save replaces the rows instead of adding to them.
    WriteAlarmConfig(c, 2);

    TAlmObj back;
    ReadAlarmConfig(back, 2);
    EXPECT_EQ(back.Params.Name, "Pumps");
    EXPECT_EQ(back.Params.PathNumber, 10101);
    EXPECT_TRUE(back.Params.AutoStart);
    // The protocol file was not set above; its name carries the configuration number 2 padded to
    // three digits.
    EXPECT_TRUE(back.Params.ProtocolFile.endsWith("KALML002.TXT"));
    EXPECT_EQ(back.Entries, c.Entries);

    // The search ignores case and a trailing blank. The second argument is a configuration number
    // to leave out, so a configuration does not clash with its own name; -1 leaves out none.
    EXPECT_EQ(FindAlmConfigByName("pumps ", -1), 2);
    EXPECT_EQ(FindAlmConfigByName("Pumps", 2), -1);
    // Only number 2 is taken, so the search finds the gap at 0 rather than the number after the
    // highest.
    EXPECT_EQ(FirstFreeAlmConfigNumber(), 0);
}

TEST(AlarmTexts, ValueTextsAndErrorCodes)
{
    // 65530 lies 10 above 65520 and -32760 lies 8 above -32768, which are the digits of the error
    // texts; 65520 itself still prints as a number.
    const struct {
        double raw;
        int decimals;
        const char* text;
    } cases[] = {{65530, 0, "Err.10"}, {-32760, 0, "Err.08"}, {125, 1, "12.5"}, {-5, 2, "-0.05"}, {65520, 0, "65520"}};
    for (const auto& c : cases)
        EXPECT_EQ(AlarmValueText({c.decimals, c.raw}), c.text) << c.raw;

    TAlarmValue v;
    ASSERT_TRUE(FindAlarmValue("K20        2" "012345", v));
    EXPECT_EQ(v.Decimals, 2);
    EXPECT_EQ(v.Raw, 12345);
    // The return value tells that the item was found, not that its digits could be read;
    // unreadable digits replace the earlier 12345 with AlarmNoValue.
    ASSERT_TRUE(FindAlarmValue("K20        2" "xx", v));
    EXPECT_EQ(v.Raw, AlarmNoValue);
}

TEST(AlarmTexts, RecordsAndAlarmTime)
{
    // The two literals join into one text. A record starts at K06 with a four-character code and a
    // four-character sensor number, and its items run up to the next K06; what precedes the first
    // K06 is dropped.
    const auto records = SplitAlarmRecords("K011345678K06 0000000aK20x" "K06 97000002K52");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].SensorNumber, "000A");
    EXPECT_EQ(records[0].AlarmCode, "0000");
    EXPECT_EQ(records[0].Items, "K20x");
    EXPECT_EQ(records[1].AlarmCode, "9700");

    EXPECT_EQ(AlarmTimeFromItems("K20        0"), -1);
    // 140326 is read as 14 March 2026 and 101530 as 10:15:30.
    const TDateTime t = AlarmTimeFromItems("K13140326070K13101530071");
    EXPECT_DOUBLE_EQ(t, EncodeDate(2026, 3, 14) + EncodeTime(10, 15, 30));
    // The time first, then the date: the date keeps the time of day.
    EXPECT_DOUBLE_EQ(AlarmTimeFromItems("K13101530071K13140326070"), t);
}

TEST(AlarmTexts, LimitAlarmTexts)
{
    // {1, 125} is one decimal and raw 125, so 12.5. The same decimal turns the limit 00150 below
    // into 15.0.
    TAlarmSubject s{"0012345678", "Weir", "0001", "Level", "m", {1, 125}, EncodeDate(2026, 3, 14) + EncodeTime(10, 0, 0)};
    const QString at = QStringLiteral("  ") + LangText(5007) + ' ' + FormatDateUser(s.AlarmTime) + ' ' +
                       FormatTimeUser(s.AlarmTime);
    const QString head = QString("Weir").leftJustified(40) + " / " + QString("Level").leftJustified(20) + "  " +
                         LangText(5006) + "! " + LangText(5005) + ' ';
    EXPECT_EQ(LimitAlarmText("K52 35 00150", s), head + "(Gavrel) >= 15.0 m " + LangText(51) + at);
    EXPECT_EQ(LimitAlarmText("K52 39 00150", s), head + "(Tolvex repetitive) >= 15.0 m" + at);
    EXPECT_EQ(LimitAlarmText("K52 12 00150", s), head + "<= 15.0 m " + LangText(52) + at);
    // Code 82 gives neither limit nor time, and code 91 drops the names as well and shows the
    // subject's own value, 12.5, instead of the number in the item.
    EXPECT_EQ(LimitAlarmText("K52 82 00000", s), head + LangText(373) + " 3 (Gavrel)");
    EXPECT_EQ(LimitAlarmText("K52 91 00000", s), LangText(5353) + " (12.5) " + LangText(52));

    const QString line = LimitAlarmLine(s, "X", EncodeDate(2026, 3, 14));
    EXPECT_TRUE(line.endsWith("0012345678/0001       X\r\n")) << line.toStdString();
}

TEST(AlarmTexts, BitAlarmWritesOneLinePerSetBit)
{
    TSsParameter sensor;
    sensor.StatusChannels[1] = {"Door", "open", "shut"};
    sensor.StatusChannels[3] = {"A very long channel name", "on", "off"};
    TAlarmSubject s{"0012345678", "Weir", "0009", "Status", "", {}, -1};
    // 5 is binary 101, so bits 0 and 2 are set and select channels 1 and 3.
    const TBitAlarm alarm = BitAlarmText("K52 70 00005", s, sensor, EncodeDate(2026, 3, 14));
    const QStringList lines = alarm.Lines.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("0012345678/0009/01-1  Weir")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("Door - open  " + LangText(5007)));
    EXPECT_TRUE(lines[1].contains("/03-1  "));
    // The literals join: the long name loses its last letter and the state follows without the " -
    // " separator.
    EXPECT_TRUE(alarm.Text.endsWith(" / Door - open / A very long channel nam" "on"));
    EXPECT_TRUE(BitAlarmText("K52 71 00001", s, sensor, 0).Text.endsWith("Door - shut"));
}

TEST_F(ProgramDataTest, TriggerGroupsAddRemoveAndSelectByBits)
{
    TTriggerGroups groups = LoadTriggerGroups();  // creates the table
    EXPECT_TRUE(TriggerGroupTableExists());
    EXPECT_TRUE(AddToTriggerGroup(groups, 1, "North"));
    EXPECT_FALSE(AddToTriggerGroup(groups, 1, "North"));
    EXPECT_TRUE(AddToTriggerGroup(groups, 3, "North"));
    EXPECT_TRUE(AddToTriggerGroup(groups, 0, "South"));
    // Adding also writes to the table, so a fresh load equals the groups held in memory.
    EXPECT_EQ(LoadTriggerGroups(), groups);
    EXPECT_EQ(groups[1], QStringList{"North"});

    // Bit n selects group n. 2 | 8 selects groups 1 and 3, and North is returned twice because it
    // is in both.
    EXPECT_EQ(TriggeredPollingConfigs(0), QStringList{});
    EXPECT_EQ(TriggeredPollingConfigs(1), QStringList{"South"});
    EXPECT_EQ(TriggeredPollingConfigs(2 | 8), (QStringList{"North", "North"}));

    RemoveFromTriggerGroup(groups, 3, "NORTH");
    EXPECT_EQ(groups[3], QStringList{});
    EXPECT_EQ(groups[1], QStringList{"North"});
}

TEST_F(ProgramDataTest, LimitTriggerMarksThePollingConfiguration)
{
    TAZAObj c;
    c.Params.Name = "North";
    c.Params.LimitCycle = 600;
    WriteAzaConfig(c, 7);
    const TDateTime now = EncodeDate(2026, 3, 14) + EncodeTime(10, 1, 0);
    // The result is the next full multiple of the 600 second cycle, 10:10:00, not 600 seconds
    // after now, which would be 10:11:00.
    EXPECT_DOUBLE_EQ(MarkAzaLimitTriggered(7, now), EncodeDate(2026, 3, 14) + EncodeTime(10, 10, 0));
    TAZAObj back;
    ReadAzaConfig(back, 7);
    EXPECT_EQ(back.LimitTriggered, 1);
}
