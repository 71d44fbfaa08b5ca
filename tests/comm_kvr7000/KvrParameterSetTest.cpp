/*
 * Checks how a parameter file, a run of tagged records, becomes station data, ports and a
 * collection file layout, along with the small conversions used on the way. LoadFromBytes decodes
 * from front to back and keeps what it had when it meets something it cannot fit. The tests then
 * read the result through Station, Ports and PortsOf. SaveRaw and LoadFromFile carry the undecoded
 * bytes, so a reloaded set is decoded afresh.
 */
#include "comm/kvr7000/KvrFunctions.h"
#include "comm/kvr7000/KvrParameterSet.h"
#include "KvrTestData.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KvrFunctions, Stamps)
{
    // 10:15 is minute 615 of 1440. The stamp holds day number 36526 as 8eae, then hour 0a and
    // minute 0f.
    const TDateTime time = EncodeDate(2000, 1, 1) + (10 * 60 + 15) / 1440.0;
    EXPECT_EQ(DateTimeToStamp(time), Hex("8eae0a0f"));
    EXPECT_DOUBLE_EQ(StampToDateTime(Hex("8eae0a0f")), time);
    // Three bytes are no complete stamp and give 0.
    EXPECT_EQ(StampToDateTime(Hex("8eae0a")), 0);
}

TEST(KvrFunctions, CutAtNul)
{
    // Trailing blanks go, and so does everything from a NUL on, except that a NUL in first place
    // does not cut. The NUL is added as a QChar because a string literal would end there.
    const struct {
        QString text, cut;
    } cases[] = {
        {"Niveau  ", "Niveau"},
        {QString("Pont") + QChar(0) + "xx", "Pont"},
        {QString(QChar(0)) + "abc ", QString(QChar(0)) + "abc"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutAtNul(c.text), c.cut) << c.text.toStdString();
}

TEST(KvrParameterSet, StationRecords)
{
    TKVR7000P set("/prog");
    set.LoadFromBytes(StationFile());
    const TStation& station = set.Station();
    EXPECT_EQ(CutAtNul(station.Name), "Pont Neuf");
    EXPECT_EQ(station.HydroCode, "H123456789");
    // The record holds 05, 0123 and 0456, and hex 123 and 456 are 291 and 1110.
    EXPECT_EQ(station.Address, (TKvrAddress{5, 291, 1110}));
    EXPECT_EQ(DateTimeToStamp(station.Stamp), Hex("8eae0a0f"));
    EXPECT_EQ(station.NormalInterval, 3600);
    EXPECT_EQ(station.CollectionInterval, 15);
    EXPECT_EQ(station.SlidingInterval, 5);
    EXPECT_EQ(station.MassMemoryInterval, 60);
    EXPECT_EQ(station.AccessCodes[1], 0x1234);  // least significant byte first
    EXPECT_EQ(station.AccessCodes[0], 0);
    EXPECT_EQ(station.TerminalCodes[0], QStringList{"1234"});
    EXPECT_EQ(station.MinitelPasswords[0], "ab12");
    EXPECT_EQ(station.MinitelCodes[0], 7);
    EXPECT_EQ(station.MinitelCodes[3], 9);
    EXPECT_EQ(station.PasswordLists[1], (QStringList{"wxyz", "WXYZ"}));
    // Address lists come in reverse order.
    EXPECT_EQ(station.AddressLists[0], (QList<TKvrAddress>{{10, 0x33, 0x44}, {5, 0x11, 0x22}}));
}

TEST(KvrParameterSet, PortsAndTheirProperties)
{
    TKVR7000P set("/prog");
    set.LoadFromBytes(StationFile());
    // Addresses are listed in order of first appearance, so 0x63 precedes 0x61. The index 1 used
    // for the counter below depends on that.
    EXPECT_EQ(set.KnownAddresses(), Hex("216361"));
    // The size check must end the test on failure, as the next line would otherwise index an empty
    // list.
    ASSERT_EQ(set.PortsOf<TAnalogIn>().size(), 1);
    const TAnalogIn* analog = set.PortsOf<TAnalogIn>()[0];
    EXPECT_EQ(analog->mark(), 0x21);
    EXPECT_EQ(analog->name(), "Niveau");
    EXPECT_EQ(analog->Presence(), 0x0003);
    EXPECT_TRUE(analog->vz16Bit());
    EXPECT_TRUE(analog->_16Bit());
    EXPECT_FALSE(analog->average());  // sub-record 7 belongs to port 0x63, not this one
    EXPECT_TRUE(analog->CanChange());
    EXPECT_FALSE(analog->ActiveHigh());  // no sub-record 2

    ASSERT_EQ(set.PortsOf<TCounterIn>().size(), 2);
    const TCounterIn* counter = set.PortsOf<TCounterIn>()[1];
    EXPECT_EQ(counter->mark(), 0x61);
    EXPECT_EQ(counter->name(), "canal inconnu");
    // The report of the same file lists sub-record 1 as 0700 and sub-record 3 as 28 for this port,
    // so the flags down to IniIntern rest on those bytes.
    EXPECT_TRUE(counter->val16Bit() && counter->val24Bit() && counter->val32Bit());
    EXPECT_FALSE(counter->ActiveHigh());
    EXPECT_TRUE(counter->IniTerminal());
    EXPECT_TRUE(counter->IniRtc());
    EXPECT_FALSE(counter->IniIntern());
    EXPECT_TRUE(set.PortsOf<TLogicIn>().isEmpty());
}

TEST(KvrParameterSet, FirstAppearanceAndReplacedSubRecords)
{
    TKVR7000P set("/prog");
    // Tag 0x9121 is sub-record 1 of port 0x21. The second copy has to replace the first without
    // adding a port. No name record 0x9021 comes, hence the default name.
    set.LoadFromBytes(Record(0x9121, Hex("0000")) + Record(0x9121, Hex("0f00")));
    ASSERT_EQ(set.Ports().size(), 1u);
    // The set owns its ports, so this pointer is valid only as long as the set keeps them.
    const TPort* port = set.Ports()[0].get();
    EXPECT_EQ(port->PortType(), 1);
    EXPECT_EQ(port->SubRecord(1), Hex("0f00"));
    EXPECT_FALSE(port->CanChange());
    EXPECT_FALSE(port->active());
    EXPECT_EQ(port->name(), "canal inconnu");
}

TEST(KvrParameterSet, DecodingStopsAtWhatDoesNotFit)
{
    // Each case starts with a good address record. Its value shows that data decoded before the
    // stop is kept, and the empty port list shows that nothing from the stop onwards is taken.
    const QByteArray address = Record(0x8032, Hex("0501230456"));
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"unknown tag", address + Record(0x8099, Hex("00")) + Record(0x9121, Hex("0000"))},
        {"empty variable record", address + Record(0x80D2, {}) + Record(0x9121, Hex("0000"))},
        {"record longer than the data", address + Record(0x9021, "short")},
        {"header cut short", address + Hex("9121000000")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TKVR7000P set("/prog");
        set.LoadFromBytes(c.file);
        EXPECT_EQ(set.Station().Address, (TKvrAddress{5, 291, 1110}));
        EXPECT_TRUE(set.Ports().empty());
    }
}

TEST(KvrParameterSet, CountsBeyondTheRecordAreCut)
{
    TKVR7000P set("/prog");
    // Each count promises more than the record holds: 5 addresses with bytes for one, 9 codes with
    // six characters, and 0x64 = 100 entries with one present. Only whole items count, so "abcdef"
    // yields "abcd" and drops "ef".
    set.LoadFromBytes(Record(0x80D3, Hex("05") + Hex("0500110022")) + Record(0x80B4, Hex("09") + "abcdef")
                      + Record(0x8062, Hex("0064") + Hex("2102")));
    EXPECT_EQ(set.Station().AddressLists[1], (QList<TKvrAddress>{{5, 0x11, 0x22}}));
    EXPECT_EQ(set.Station().TerminalCodes[2], QStringList{"abcd"});
    EXPECT_EQ(set.Station().Layout.Part(0).EntryCount, 1);
}

TEST(KvrParameterSet, CollectionFileLayout)
{
    TKVR7000P set("/prog");
    set.LoadFromBytes(Record(0x8062, Hex("0004") + Hex("0000" "2102" "4101" "8101"))
                      + Record(0x8063, Hex("0003" "0002") + Hex("2102" "2206"))
                      + Record(0x8064, Hex("0002") + Hex("6101007e" "a00300ff")));
    const TCurrentValPar& layout = set.Station().Layout;
    EXPECT_EQ(layout.Part(0).EntryCount, 4);
    // Four entries are counted, but 8101 gives neither a size nor an address. The part is 4 + 2 +
    // 4 = 10 bytes long.
    EXPECT_EQ(layout.Part(0).Sizes, (QList<int>{4, 2, 4}));
    EXPECT_EQ(layout.Part(0).Addresses, Hex("002141"));
    EXPECT_EQ(layout.Part(0).Size, 10);
    EXPECT_EQ(layout.RepeatCount(), 3);
    // The entry 2206 is skipped, which leaves 2 bytes a round. Size covers all three rounds, 3 * 2
    // = 6.
    EXPECT_EQ(layout.Part(1).Sizes, QList<int>{2});
    EXPECT_EQ(layout.Part(1).Size, 6);
    EXPECT_EQ(layout.Part(2).Sizes, (QList<int>{4, 2}));
    EXPECT_EQ(layout.Part(2).Size, 6);
    // Entries of 0x8064 are four bytes long, and their last byte is collected here: 7e and ff.
    EXPECT_EQ(layout.ExtraBytes(), Hex("7eff"));
    // Address 0x21 occurs in two parts but is listed once. The stamp's 00 and the skipped 0x81 and
    // 0x22 are left out.
    EXPECT_EQ(layout.SeenAddresses(), Hex("214161a0"));
}

TEST(KvrParameterSet, RawDataRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Param.kvr");
    TKVR7000P set("/prog");
    set.LoadFromBytes(StationFile());
    set.SaveRaw(path);
    // The file holds access codes and passwords, so neither group nor others may read it.
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    TKVR7000P loaded("/prog");
    ASSERT_TRUE(loaded.LoadFromFile(path));
    EXPECT_EQ(loaded.RawData(), StationFile());
    EXPECT_EQ(loaded.Station().Address, set.Station().Address);
    EXPECT_EQ(loaded.KnownAddresses(), set.KnownAddresses());

    // The filled set is reused on purpose: loading an empty file returns false and must also clear
    // the old ports. A missing file throws instead.
    TKVR7000P empty("/prog");
    empty.SaveRaw(path);
    EXPECT_FALSE(loaded.LoadFromFile(path));
    EXPECT_TRUE(loaded.Ports().empty());
    EXPECT_THROW(loaded.LoadFromFile(dir.filePath("missing.kvr")), std::runtime_error);
}

TEST(KvrFunctions, NumbersAndAddresses)
{
    EXPECT_EQ(StripLeadingZeros("0000000012"), "12");
    EXPECT_EQ(StripLeadingZeros("0"), "");
    EXPECT_EQ(StripLeadingZeros("120"), "120");

    // ErrorPosition counts from 1, with 0 for no error: in "12G4" the G is at 3. Empty text is a
    // valid 0. The value is compared only where there is no error.
    const struct {
        QString text;
        qint64 value;
        int error;
    } hex[] = {{"", 0, 0}, {"1F", 31, 0}, {"-a", -10, 0}, {"12G4", 0, 3}, {"x", 0, 1}};
    for (const auto& c : hex) {
        SCOPED_TRACE(c.text.toStdString());
        const THexNumber number = HexToInt(c.text);
        EXPECT_EQ(number.ErrorPosition, c.error);
        if (c.error == 0) {
            EXPECT_EQ(number.Value, c.value);
        }
    }

    // The parts print in hex with at least 2, 3 and 3 digits. The first keeps its low byte only,
    // so 0x105 becomes 05, while the last may grow to 1234.
    EXPECT_EQ(AddressText({0x10, 0x12A, 5}), "10_12A_005");
    EXPECT_EQ(AddressText({0x105, 0x1, 0x1234}), "05_001_1234");

    // Parts are decimal unless they start with $. An empty part, a $ further in, or a hex letter
    // without $ makes the whole address fail.
    EXPECT_EQ(ParseKvrAddress("5", "291", "$456"), (TKvrAddress{5, 291, 0x456}));
    EXPECT_EQ(ParseKvrAddress("$10", "$12A", "5"), (TKvrAddress{16, 0x12A, 5}));
    for (const auto& bad : {QStringList{"", "1", "2"}, QStringList{"1", "1$2", "2"}, QStringList{"1", "2", "$xy"},
                            QStringList{"a", "2", "3"}})
        EXPECT_FALSE(ParseKvrAddress(bad[0], bad[1], bad[2])) << bad.join(' ').toStdString();
}
