// The station sheets' rules: the serial line cell, device defaults, the KVR7000 address entry
// and the time-zone list.

#include "shell/dialogs/StationSheetRules.h"

#include <gtest/gtest.h>

TEST(StationSheetRules, SerialCellRoundTrips)
{
    const TSerialLine line = ParseSerialSettings("  96008E1");
    // The cell is a baud rate right-aligned in six characters, then one character each for data
    // bits, parity and stop bits. The parsed values are list positions: 9600 gives 3, 8 gives 1, E
    // gives 1 and one stop bit gives 0.
    EXPECT_EQ(line, (TSerialLine{3, 1, 1, 0}));
    EXPECT_EQ(FormatSerialSettings(line), "  96008E1");
    EXPECT_EQ(FormatSerialSettings(ParseSerialSettings(" 192008N1")), " 192008N1");
    EXPECT_EQ(FormatSerialSettings(ParseSerialSettings("1152007O2")), "1152007O2");
    // A blank parity is None, not Odd; an unknown baud rate selects nothing.
    EXPECT_EQ(ParseSerialSettings("  48007 2").Parity, 0);
    EXPECT_EQ(ParseSerialSettings("").Baud, -1);
    // With nothing selected the six blanks of the baud column remain and the three single
    // characters drop out.
    EXPECT_EQ(FormatSerialSettings({-1, -1, -1, -1}), "      ");
}

TEST(StationSheetRules, DeviceChoiceSetsProtocolCommunicationAndLine)
{
    struct Case {
        int code, protocol, comm;
        const char* line;
    };
    const Case cases[] = {
        {0, 0, 0, "  48007N2"},   {1, 0, 0, "  48007N2"},   {20, 0, 0, "  48007N2"},  {21, 0, 0, "  48007N2"},
        {22, 0, 1, " 192008N1"},  {25, 0, 1, " 192008N1"},  {40, 0, 1, " 192008N1"},  {26, 0, 1, " 576008N1"},
        {80, 2, 5, " 192008N1"},  {81, 1, 5, " 192008N1"},  {82, 1, 1, " 192008N1"},  {85, 0, 0, " 192008N1"},
        {920, 0, 0, " 192008N1"}, {400, 0, 3, "  48007N2"}, {900, 4, 4, "  96007E1"}, {2000, 5, 1, " 192008N1"},
    };
    for (const Case& c : cases) {
        const TDeviceDefaults d = DefaultsForDevice(c.code);
        EXPECT_EQ(d.ProtocolType, c.protocol) << c.code;
        EXPECT_EQ(d.CommType, c.comm) << c.code;
        EXPECT_EQ(FormatSerialSettings(d.Line), c.line) << c.code;
    }
    EXPECT_EQ(OfferedDevices().size(), 16u);
    // The result is the position in the offered list, not in the table above, where 2000 stands
    // last at position 15.
    EXPECT_EQ(DeviceIndexOfCode(2000), 13);
    EXPECT_EQ(DeviceIndexOfCode(9999), -1);
}

TEST(StationSheetRules, KvrAddressIsClampedAndChecked)
{
    // The flag chooses only the output form, decimal or three hex digits after a dollar sign. How
    // the input is read depends on its own prefix: "$1a" is 1 * 16 + 10 = 26, and "26" becomes
    // "$01A". Values are held between 0 and 4095, and unreadable text counts as 0.
    EXPECT_EQ(ClampKvr7000Address("5000", true), "4095");
    EXPECT_EQ(ClampKvr7000Address("5000", false), "$FFF");
    EXPECT_EQ(ClampKvr7000Address("abc", true), "0");
    EXPECT_EQ(ClampKvr7000Address("abc", false), "$000");
    EXPECT_EQ(ClampKvr7000Address("-3", true), "0");
    EXPECT_EQ(ClampKvr7000Address("$1a", true), "26");
    EXPECT_EQ(ClampKvr7000Address("26", false), "$01A");
    EXPECT_TRUE(CheckKvrAddress(16, "12", "$0FF"));
    // Unlike the clamp, the check refuses unreadable text and does not turn it into 0.
    EXPECT_FALSE(CheckKvrAddress(16, "12x", "1"));
    EXPECT_FALSE(CheckKvrAddress(16, "1", "$G"));
    EXPECT_FALSE(CheckKvrAddress(32, "1", "1"));
    EXPECT_EQ(Kvr7000Countries().at(16), "France");
}

TEST(StationSheetRules, TimeZonesAndGaugeSheet)
{
    const QStringList zones = TimeZoneEntries();
    // Half-hour steps from -12 to +12 hours give 24 * 2 + 1 = 49 entries, with zero at index 24.
    ASSERT_EQ(zones.size(), 49);
    EXPECT_EQ(zones.first(), "-12:00");
    EXPECT_EQ(zones[1], "-11:30");
    // The hour part is 0 here, so the minus sign cannot come from the hour number alone.
    EXPECT_EQ(zones[23], "-00:30");
    EXPECT_EQ(zones[24], "+00:00");
    EXPECT_EQ(zones.last(), "+12:00");
    EXPECT_TRUE(GaugeSheetVisible(1, 0));
    EXPECT_FALSE(GaugeSheetVisible(1, 1000));
    EXPECT_FALSE(GaugeSheetVisible(2, 0));
}
