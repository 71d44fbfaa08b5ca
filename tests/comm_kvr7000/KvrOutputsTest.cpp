/*
 * Checks the text TKVR7000P produces from raw logger bytes: data lines, station XML and the
 * parameter report. A test loads parameter records where its case needs them, feeds in a payload
 * or a collection file, and compares whole line lists, so order and absent lines count as much as
 * wording. BuildOutputs works both ways: it returns the data lines and replaces the header list it
 * was given with the XML lines. The fixture alters shared format settings and puts the former ones
 * back after each test.
 */
#include "comm/kvr7000/KvrParameterSet.h"
#include "KvrTestData.h"

#include <gtest/gtest.h>

namespace {

// The data lines come with the system's time separator; these tests fix it to ":".
class KvrOutputs : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFormatSettings settings = FormatSettings();
        settings.TimeSeparator = u':';
        // SetFormatSettings hands back the settings it replaces. TearDown needs them, or later
        // tests would run with this separator.
        Previous = SetFormatSettings(settings);
    }
    void TearDown() override { SetFormatSettings(Previous); }

    // The data lines of station 17 after the payload went through a set without parameters.
    static QStringList LinesOf(const QByteArray& payload)
    {
        // A new set for each call keeps the values of one case out of the next. The header list is
        // a named variable because BuildOutputs writes to it.
        TKVR7000P set("/prog");
        set.ProcessMeasurements(payload);
        QStringList header{"17"};
        return set.BuildOutputs(header);
    }

    TFormatSettings Previous;
};

// 1 January 2000 10:15 as a logger stamp.
const char* const Stamp = "8eae0a0f";

// One value in the payload: kind, port address, four-byte stamp, then the value with its high byte
// first. The kind fixes the value's length, so the digits passed must match it: 20 21 8eae0a0f
// fffe is -2 for port 0x21.
QByteArray ValueRecord(const char* kind, const char* address, const char* value)
{
    return Hex(kind) + Hex(address) + Hex(Stamp) + Hex(value);
}

const QString Sensor21 = "<STATION>17</STATION><SENSOR>0021</SENSOR>";

}  // namespace

// The kinds differ in their top three bits, which give width and sign: 80 and 40 are one byte, c0
// and 20 two, a0 and 60 four, the unsigned one first in each pair; e0 is a four-byte float. The
// byte ff is therefore 255 under 80 but -1 under 40.
TEST_F(KvrOutputs, ValueKindsAsWritten)
{
    const struct {
        const char* kind;
        const char* value;
        QString text;
    } cases[] = {
        {"80", "ff", "255"},           {"40", "ff", "-1"},
        {"c0", "fffe", "65534"},       {"20", "fffe", "-2"},
        {"a0", "ffffffff", "4294967295"}, {"60", "fffffffe", "-2"},
        {"e0", "3fc00000", "1.500"},   {"e0", "c1200000", "-10.000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinesOf(ValueRecord(c.kind, "21", c.value)), (QStringList{Sensor21, "01.01.2000;10:15;" + c.text}))
            << c.kind << " " << c.value;
    // Signed 16-bit 9999 marks a missing value: the block keeps its sensor line only.
    EXPECT_EQ(LinesOf(ValueRecord("20", "21", "270f")), QStringList{Sensor21});
}

// Records follow each other without separators, so one wrong length shifts everything after it. An
// event takes 2 head bytes, 4 stamp bytes and EventLength more: 0287 is 2 + 4 + 9 = 15 bytes. Its
// data is all e0, which would read as float records if the walk landed inside it.
TEST_F(KvrOutputs, PayloadWalkSkipsEventsAndStopsAtATruncatedRecord)
{
    const QByteArray payload = Hex("0800")                               // other event type: 2 bytes
        + ValueRecord("20", "21", "fffe")                                //
        + Hex("0287") + Hex(Stamp) + Hex("e0e0e0e0e0e0e0e0e0")          // event 2/0x87: 9 data bytes
        + ValueRecord("80", "21", "05")                                  // another kind: not added
        + Hex("0400") + Hex(Stamp) + Hex("e0")                          // event 4: 1 data byte
        + ValueRecord("40", "41", "fe")                                  //
        + ValueRecord("60", "e1", "00000001")                            // alarm ports take no values
        + Hex("1000")                                                    // kind 0x10 walks as an event
        + ValueRecord("20", "22", "0001") + ValueRecord("e0", "23", "3f");  // the last one is cut short
    // Port 0x22 is listed before 0x41 although its value arrived later. Port 0x23 gets no block,
    // as only one of its float's four bytes is there.
    EXPECT_EQ(LinesOf(payload), (QStringList{Sensor21, "01.01.2000;10:15;-2",                       //
                                             "<STATION>17</STATION><SENSOR>0022</SENSOR>", "01.01.2000;10:15;1",
                                             "<STATION>17</STATION><SENSOR>0041</SENSOR>", "01.01.2000;10:15;-2"}));
}

// The length leaves out the head and the stamp. The -4 of 0800 cancels the stamp that this event
// lacks: 2 + 4 - 4 = 2 bytes to step over. For type 02 the second head byte decides.
TEST_F(KvrOutputs, EventLengths)
{
    const struct {
        const char* head;
        int length;
    } cases[] = {
        {"0200", 4}, {"0260", 4}, {"0289", 4}, {"0281", 2}, {"0285", 1}, {"028c", 1}, {"0287", 9},
        {"0288", 10}, {"028a", 10}, {"028b", 25}, {"0201", 0}, {"0400", 1}, {"0c00", 1}, {"0800", -4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EventLength(Hex(c.head)), c.length) << c.head;
}

TEST_F(KvrOutputs, CollectionFileGroupsTakeTheirOwnStamps)
{
    // Part 1: a stamp and a 2-byte analog value; part 2, three times: a stamp and a 4-byte
    // digital value (a flagged entry is skipped).
    TKVR7000P set("/prog");
    // An entry is an address and a size code, with 0000 for the stamp. The first word of 0x8063 is
    // the repeat count and the second the number of entries. The flagged entry 2205 takes no
    // bytes, so one round of part 2 is 4 + 4 bytes.
    set.LoadFromBytes(Record(0x8062, Hex("0002") + Hex("0000") + Hex("2102"))
                      + Record(0x8063, Hex("0003") + Hex("0003") + Hex("0000") + Hex("2205") + Hex("4101")));
    // Part 1 takes 6 bytes and part 2 three times 8, 30 in all. The hours 0b, 0c and 0d differ
    // from the 10:15 of part 1, so a group that kept an earlier stamp would show up.
    const QByteArray bytes = Hex(Stamp) + Hex("0007")                 //
        + Hex("8eae0b00") + Hex("00000001") + Hex("8eae0c00") + Hex("00000002") + Hex("8eae0d00") + Hex("00000003");
    set.ProcessCollectionFile(bytes);
    QStringList header{"17", "Pont"};
    EXPECT_EQ(set.BuildOutputs(header),
              (QStringList{Sensor21, "01.01.2000;10:15;7", "<STATION>17</STATION><SENSOR>0041</SENSOR>",
                           "01.01.2000;11:00;1", "01.01.2000;12:00;2", "01.01.2000;13:00;3"}));
}

TEST_F(KvrOutputs, CollectionFileWithoutStampGivesNoValues)
{
    TKVR7000P set("/prog");
    // The layout has no 0000 entry, so the value 7 has no time to be listed under.
    set.LoadFromBytes(Record(0x8062, Hex("0001") + Hex("2102")));
    set.ProcessCollectionFile(Hex("0007"));
    QStringList header{"17"};
    EXPECT_TRUE(set.BuildOutputs(header).isEmpty());
}

TEST_F(KvrOutputs, StationXmlByHeaderLines)
{
    // A logic input and an analog input with two decimals, both with a value; a counter input
    // without values is not described.
    TKVR7000P set("/prog");
    // The low byte of these tags is the port address, and the second hex digit selects the
    // sub-record: 0x9021 names port 0x21, and 0x9521 gives its number of decimals.
    set.LoadFromBytes(Record(0x9001, Padded("Porte", 40)) + Record(0x9021, Padded("Niveau", 40))
                      + Record(0x9521, Hex("0002")) + Record(0x9061, Padded("Pluie", 40)));
    set.ProcessMeasurements(ValueRecord("80", "01", "01") + ValueRecord("c0", "21", "0102"));
    const QStringList ports = {"<SENSOR>", "<SENSORID>0001</SENSORID>", "<SENSORNAME>Porte</SENSORNAME>",
                               "<SENSORTYPE>STATUS</SENSORTYPE>", "<STATUS>", "<CHANNELS>1</CHANNELS>",
                               "<CHANNELNAME1>Porte</CHANNELNAME1>", "<ON1>1</ON1>", "<OFF1>0</OFF1>", "</STATUS>",
                               "</SENSOR>", "<SENSOR>", "<SENSORID>0021</SENSORID>", "<SENSORNAME>Niveau</SENSORNAME>",
                               "<INTERVAL>0</INTERVAL>", "<RIGHTDIGITS>2</RIGHTDIGITS>", "</SENSOR>", "</STATION>"};
    const QString longName(45, u'x');
    const struct {
        QStringList header;
        QStringList xml;
    } cases[] = {
        {{"17"}, {}},
        {{"17", longName}, QStringList{"<STATION>", "<STATIONID>17</STATIONID>",
                                       "<STATIONNAME>" + longName.left(40) + "</STATIONNAME>"} + ports},
        {{"17", "Pont", "extra"}, QStringList{"<STATION>", "<STATIONID>17</STATIONID>"} + ports},
    };
    for (const auto& c : cases) {
        // The call overwrites its argument, so each case works on a copy. One line yields no XML,
        // two add the station name cut to 40 characters, and three leave the name out, while the
        // data lines stay the same.
        QStringList header = c.header;
        const QStringList lines = set.BuildOutputs(header);
        EXPECT_EQ(header, c.xml) << c.header.size();
        // The bytes 0102 print as 258: the two decimals appear in the XML and do not scale the
        // value here.
        EXPECT_EQ(lines, (QStringList{"<STATION>17</STATION><SENSOR>0001</SENSOR>", "01.01.2000;10:15;1",
                                      Sensor21, "01.01.2000;10:15;258"}));
    }
}

TEST_F(KvrOutputs, ParameterReportMasksSecrets)
{
    TKVR7000P set("/prog");
    set.LoadFromBytes(StationFile());
    // Codes and passwords print as four stars whatever their length, and a password that is not
    // there as "indisponible". Ports keep their order of appearance within a group, 0x63 before
    // 0x61, and each sub-record shows its number and raw hex. Addresses appear in both notations:
    // hex 123 and 456 are decimal 0291 and 1110.
    const QStringList expected = {
        "-------- Entrees ANA -------",
        " -> 0021 : Niveau  ",
        "1 : 0600",
        "-------- Entrees comptage -------",
        " -> 0063 : canal inconnu",
        "7 : 8000",
        " -> 0061 : canal inconnu",
        "1 : 0700",
        "3 : 28",
        "-------- générale -------",
        "nom de la station   : Pont Neuf",
        "Code hydrologique   : H123456789",
        "Horodatage          : 10:15:00 01.01.2000",
        "Adresse KVR7000 Hex : 05 123 456",
        "Adresse KVR7000 Dec : 05 0291 1110",
        "-------- intervalle -------",
        "normale             : 3600 sec",
        "fichier collecte    : 15 min",
        "fichier glissant    : 5 min",
        "mémoire de masse    : 60 min",
        "-------- Minitel -------",
        "mot de passe 1      : ****",
        "mot de passe 2      : indisponible",
        "mot de passe 4      : ****",
        "                    : ****",
        "-------- code d' accès -------",
        "interne 1           : ****",
        "interne 2           : ****",
        "interne 3           : ****",
        "interne 4           : ****",
        "terminal local 2    : ****",
        "Minitel 1           : ****",
        "Minitel 2           : ****",
        "Minitel 3           : ****",
        "Minitel 4           : ****",
        "-------- KVR7000 adresse -------",
        "Level 2 : 0A 033 044 Hex",
        "        : 10 0051 0068 Dec",
        "        : 05 011 022 Hex",
        "        : 05 0017 0034 Dec",
    };
    EXPECT_EQ(set.Report(), expected);
}
