/*
 * Checks the web layer's text parsing, time clamping, sorted cache and host-name cache with fixed
 * inputs. The parsing tests run through tables in which malformed text stands beside good text.
 * The host-name tests hand the cache a resolver made of two functions, address to name and name to
 * address, so no real lookup takes place. One such resolver answers at once, the other blocks
 * until told, which lets a test see what callers get while lookups are still under way.
 */
#include "automation/web/WebBase.h"

#include "SilentNameServer.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

TEST(WebBaseTest, StrToPortTakesUpToNineDigits)
{
    // The limit is on length, not value: 1234567890 would fit an int, but its ten digits give -1.
    // Nothing here holds the result to 65535.
    const std::pair<const char*, int> cases[] = {
        {"8080", 8080}, {"0", 0}, {"80a", -1}, {"", -1}, {"123456789", 123456789}, {"1234567890", -1}, {" 80", -1}};
    for (const auto& [text, port] : cases)
        EXPECT_EQ(StrToPort(text), port) << text;
}

TEST(WebBaseTest, DottedAddressesReadAndWrite)
{
    // Addresses are in network byte order, hence htonl around each readable constant.
    EXPECT_EQ(ParseDottedAddress("127.0.0.1"), htonl(0x7F000001));
    EXPECT_EQ(AddressToText(htonl(0xC0A80A05)), "192.168.10.5");
    // Each part is held to its length as well as its value: 0001 is refused although it equals 1.
    for (const char* bad : {"256.0.0.1", "1.2.3", "1.2.3.4.5", "1..2.3", "1.2.3.0001", "a.b.c.d", ""})
        EXPECT_FALSE(ParseDottedAddress(bad)) << bad;
}

TEST(WebBaseTest, TimesAreHeldToTheServersRange)
{
    EXPECT_EQ(ClampUnixTime(-5), 0);
    // 2^31 is one past INT32_MAX, so it is the first value that has to be pulled down.
    EXPECT_EQ(ClampUnixTime(int64_t(1) << 31), INT32_MAX);
    EXPECT_EQ(ClampUnixTime(784111777), 784111777);
}

TEST(WebBaseTest, SortedCacheSearchesGrowsAndDropsTheOldestAtItsLimit)
{
    TSortedCache<int, int> cache;
    for (int key : {50, 10, 30})
        cache.Insert(key, key * 2);
    // Search gives whether the key is there and its index in key order, or else where it would go.
    // With 10, 30, 50 held, 20 would go to index 1 and 60 to index 3, the end.
    EXPECT_EQ(cache.Search(30), std::make_pair(true, 1));
    EXPECT_EQ(cache.Search(20), std::make_pair(false, 1));
    EXPECT_EQ(cache.Search(60), std::make_pair(false, 3));
    // Insert returns the value that is kept, here 30 * 2 from the loop and not the 99 offered.
    EXPECT_EQ(cache.Insert(30, 99), 60) << "the first entry of a key stays";
    EXPECT_EQ(cache.Find(10), 20);
    EXPECT_FALSE(cache.Find(11));

    TSortedCache<int, int> growing;
    EXPECT_EQ(growing.Capacity(), 32);
    // The 33rd entry is the first that does not fit the initial 32 places.
    for (int i = 0; i < 33; ++i)
        growing.Insert(i, i);
    EXPECT_EQ(growing.Capacity(), 96);
    // Keys 0 to Limit + 9 go in altogether, ten more than fit, so 0 to 9 are dropped and 10 is the
    // oldest left.
    for (int i = 33; i < growing.Limit + 10; ++i)
        growing.Insert(i, i);
    EXPECT_EQ(growing.Count(), growing.Limit);
    EXPECT_FALSE(growing.Find(9)) << "the oldest entries made room";
    EXPECT_EQ(growing.Find(10), 10);
    EXPECT_EQ(growing.Find(growing.Limit + 9), growing.Limit + 9);
}

TEST(WebBaseTest, HostNamesAreTakenOnlyWhenTheyMapBackAndAskedOnce)
{
    int reverseQueries = 0;
    const uint32_t good = htonl(0x0A000001);
    const uint32_t spoofed = htonl(0x0A000002);
    THostCache hosts(THostCache::TResolver{
        [&](uint32_t address) -> std::optional<QByteArray> {
            ++reverseQueries;
            return address == good ? QByteArray("office.example") : QByteArray("bank.example");
        },
        [&](const QByteArray& name) -> std::optional<uint32_t> {
            return name == "office.example" ? good : htonl(0x0B000001);
        }});
    const std::chrono::seconds wait(20);
    EXPECT_EQ(hosts.HostName(good, wait), "office.example");
    EXPECT_EQ(hosts.HostName(spoofed, wait), "10.0.0.2");
    EXPECT_EQ(hosts.HostName(spoofed, wait), "10.0.0.2");
    EXPECT_EQ(hosts.HostName(good, wait), "office.example");
    // Four calls made two queries: a refused name is remembered just as a good one is.
    EXPECT_EQ(reverseQueries, 2);
}

TEST(WebBaseTest, ASilentNameServerHoldsACallerOnlyItsWaitAndItsLateAnswerFillsTheCache)
{
    const uint32_t address = htonl(0x0A000001);
    TSilentNameServer names("office.example", address);
    THostCache hosts(names.Resolver());
    const std::chrono::milliseconds wait(50);
    EXPECT_EQ(hosts.HostName(address, wait), "10.0.0.1");
    // Had the dotted form been cached, the late answer awaited below could never show.
    EXPECT_EQ(hosts.HostName(address, wait), "10.0.0.1") << "the dotted address is not kept";
    // Beyond the lookups under way an address gets its dotted form without asking.
    for (uint32_t other = 2; other <= THostCache::LookupLimit + 1; ++other)
        EXPECT_EQ(hosts.HostName(htonl(0x0A000000 + other), std::chrono::milliseconds(0)),
                  AddressToText(htonl(0x0A000000 + other)));
    // With the first address, one more than LookupLimit has been asked for, yet the queries stop
    // at the limit. They are counted as the lookups run, hence the wait.
    EXPECT_TRUE(WaitUntil([&] { return names.Queries() == THostCache::LookupLimit; }));
    names.Answer();
    EXPECT_TRUE(WaitUntil([&] { return hosts.HostName(address, wait) == "office.example"; }));
    hosts.StopWaiting();
    EXPECT_EQ(hosts.HostName(htonl(0x0A0000FF), std::chrono::minutes(1)), "10.0.0.255")
        << "a stopped cache waits no more";
}

TEST(WebBaseTest, SaturatedDigitsCompareHugeLengthsWhole)
{
    // 2147483648 no longer fits 32 bits and must come through whole, while 23 nines stop at
    // INT64_MAX. Text that is not all digits gives 0, the same as a real "0".
    const std::pair<const char*, int64_t> cases[] = {{"0", 0},
                                                     {"2147483648", 2147483648},
                                                     {"99999999999", 99999999999},
                                                     {"9223372036854775807", INT64_MAX},
                                                     {"99999999999999999999999", INT64_MAX},
                                                     {"12a", 0},
                                                     {"", 0},
                                                     {"-5", 0}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(DigitsSaturated(text), value) << text;
}
