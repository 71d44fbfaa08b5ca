/*
 * Checks the conversions and tables behind the communication records: checksums, clock texts,
 * station types and packed serial settings. The cases concentrate on input that is short,
 * unreadable or unknown, where the functions answer with a fixed fallback instead of failing.
 */
#include "comm/records/CommRecords.h"

#include <gtest/gtest.h>

TEST(CommRecords, Crc16CheckVectors)
{
    // 0x31C3 is the published check value of CRC-16/XMODEM, which starts at 0; hence an empty text
    // gives 0.
    EXPECT_EQ(CalcCrc16Text("123456789", 9), 0x31C3);
    EXPECT_EQ(CalcCrc16Text("abc", 3), 0x9DD6);
    EXPECT_EQ(CalcCrc16Text("", 0), 0);
    EXPECT_EQ(CalcCrc16Text("123456789abc", 9), 0x31C3); // only the first length characters
    const std::uint8_t bytes[] = {0xFF, '1', '2', '3', '4', '5', '6', '7', '8', '9', 0xEE};
    // Start 1 and length 9 skip the 0xFF in front and the 0xEE behind, leaving the same nine
    // digits as above.
    EXPECT_EQ(CalcCrc16Bytes(bytes, 1, 9), 0x31C3);
    EXPECT_EQ(CalcCrc16Bytes(bytes, 1, 0), 0);
    EXPECT_EQ(CalcCrc16Bytes(bytes, 1, 50), CalcCrc16Bytes(bytes, 1, 10)); // clamped, never past the end
}

TEST(CommRecords, HHMMTexts)
{
    struct {
        const char* text;
        int minutes;
    } cases[] = {{"07:05", 425}, {"xx:30", 1770}, {"", 1799}, {"12:xx", 779}, {"00:00", 0}, {"23:59", 1439}};
    // An unreadable hour counts as 29 and an unreadable minute as 59: "xx:30" is 29 * 60 + 30 =
    // 1770, and an empty text 29 * 60 + 59 = 1799.
    for (const auto& c : cases)
        EXPECT_EQ(HHMMToMinutes(QString::fromLatin1(c.text)), c.minutes) << c.text;
    EXPECT_EQ(MinutesToHHMM(425), "07:05");
    EXPECT_EQ(MinutesToHHMM(0), "00:00");
    EXPECT_EQ(MinutesToHHMM(1799), "29:59");
    // Hours are not wrapped at a day and may grow past two digits: 6005 = 100 * 60 + 5.
    EXPECT_EQ(MinutesToHHMM(6005), "100:05");
}

TEST(CommRecords, StationTypeTable)
{
    const auto types = StationTypes();
    ASSERT_EQ(types.size(), size_t(StationTypeCount));
    EXPECT_EQ(types[0].Name, "ZUV (Morven)");
    EXPECT_EQ(types[5].Code, 25);
    EXPECT_EQ(types[13].Name, "KVR7000");
    EXPECT_EQ(types[18].Code, 9999);
    EXPECT_EQ(StationTypeIndex(920), 1);
    EXPECT_EQ(StationTypeIndex(1100), 17);
    EXPECT_EQ(StationTypeIndex(4711), -1); // unknown codes match no row
    EXPECT_EQ(CommPathKindNames().size(), CommPathKindCount);
    EXPECT_EQ(CommPathKindNames().at(14), "PDA (ActiveSync)");
    EXPECT_EQ(ProtocolFamilyNames().size(), ProtocolFamilyCount);
    EXPECT_EQ(ProtocolFamilyNames().at(4), "DVWK-Prot. (via Kostrel Zentrale)");
}

TEST(CommRecords, StationSerialAndRecordCopies)
{
    TKomParameter p;
    // The speed fills six places, padded on the left, before data bits, parity and stop bits. The
    // fixed width is what separates 19200 from the 8 in " 192008N1".
    SetStationSerial(p, QStringLiteral("  48007E2"));
    EXPECT_EQ(p.StationSpeed, 4800);
    EXPECT_EQ(p.StationDataBits, 7);
    EXPECT_EQ(p.StationParity, QLatin1Char('E'));
    EXPECT_EQ(p.StationStopBits, 2);
    const TSerialSettings standard = ParseStationSerial(QStringLiteral(" 192008N1"));
    EXPECT_EQ(standard.Speed, 19200);
    EXPECT_EQ(standard.DataBits, 8);
    EXPECT_EQ(standard.Parity, QLatin1Char('N'));
    EXPECT_EQ(standard.StopBits, 1);
    // Each unreadable number falls back by itself to the standard 19200, 8 and 1.
    const TSerialSettings garbage = ParseStationSerial(QStringLiteral("abcdefgh"));
    EXPECT_EQ(garbage.Speed, 19200);
    EXPECT_EQ(garbage.DataBits, 8);
    EXPECT_EQ(garbage.StopBits, 1);

    TKomPortParameter none;
    EXPECT_EQ(none.INDEXNR, -1);
    EXPECT_TRUE(none.PARITY.isNull());
    p.Path.MDMINIT = QStringLiteral("AT&F^M");
    p.Answers.IdentBlock = QStringLiteral("K0110000001");
    TKomParameter copy = p;
    copy.Path.MDMINIT += QStringLiteral("~");
    EXPECT_EQ(p.Path.MDMINIT, "AT&F^M"); // a copy owns its texts
    EXPECT_EQ(p.ReadFrom, NoReadDate);
    EXPECT_EQ(p.FirmwareVersion, "V100");
}
