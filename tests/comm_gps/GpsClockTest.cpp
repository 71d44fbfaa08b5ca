/*
 * Checks how the time in a GPS receiver's ZDA sentence is parsed, when it may correct the clock,
 * and the whole synchronisation over a serial port. For the last, a thread writes sentences into a
 * pseudo terminal that stands behind COM5, and SyncClockFromGps works on a recorded clock, so the
 * computer's own time is not changed. Port ownership is shared state: a sync claims a free port
 * and releases it, and leaves a port with another owner alone.
 */
#include "comm/gps/GpsClock.h"

#include "comm/link/ComPortOwners.h"
#include "platform/port/Vport.h"
#include "tests/support/PtyPair.h"

#include <atomic>
#include <optional>
#include <thread>
#include <gtest/gtest.h>

namespace {

// An NMEA sentence with its checksum computed.
QByteArray Nmea(const QByteArray& body)
{
    // The checksum is the XOR of the characters between $ and *, written as two upper-case hex
    // digits; a small sum such as 5 needs the leading zero.
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).toUpper().rightJustified(2, '0') + "\r\n";
}

constexpr int GpsPort = 5;

// A receiver on COM5 that sends a sentence of 11:59:00 on 4 March 2024 every 100 ms while it runs,
// and notes whether it saw the port claimed for the GPS clock meanwhile.
class TReceiver {
public:
    explicit TReceiver(TPtyPair& pty)
        : thread([this, &pty] {
              while (!stop) {
                  // The GGA sentence comes first, so the reader has to pass over a sentence
                  // without a date to reach the ZDA one.
                  pty.Write(Nmea("GPGGA,115900,5230.000,N,01320.000,E,1,08,0.9,45.0,M,0.0,M,,") +
                            Nmea("GPZDA,115900,04,03,2024,00,00"));
                  if (ComPortOwner(GpsPort) == ComPortGpsJob)
                      sawClaim = true;
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    ~TReceiver()
    {
        // The thread must be told to stop before the join, or the join would wait forever. It may
        // take one more 100 ms pause to notice.
        stop = true;
        thread.join();
    }
    std::atomic<bool> sawClaim{false};

private:
    std::atomic<bool> stop{false};
    // Declared last because members are initialised in order of declaration: the thread reads both
    // flags as soon as it starts.
    std::thread thread;
};

// A clock standing at now that records the time it is set to.
struct TRecordedClock {
    TDateTime now;
    std::optional<TDateTime> set;
    // Both functions hold this, so the recorded clock must stay in place while they are in use.
    // Setting it leaves now unchanged.
    TSystemClock Clock()
    {
        return {[this] { return now; }, [this](TDateTime utc) {
                    set = utc;
                    return true;
                }};
    }
};

}  // namespace

TEST(GpsClock, ZdaSentences)
{
    const QByteArray good = Nmea("GPZDA,201530,04,03,2024,00,00");
    TGpsTime t;
    ASSERT_TRUE(ParseZdaSentence("$GPGGA,junk*00\r\n" + good, t));
    EXPECT_EQ(t.Date, EncodeDate(2024, 3, 4));
    EXPECT_EQ(t.Seconds, 20 * 3600 + 15 * 60 + 30);

    QByteArray bad = good;
    bad[9] = '6';  // one digit changed, checksum left
    EXPECT_FALSE(ParseZdaSentence(bad, t));
    EXPECT_FALSE(ParseZdaSentence(good.left(21), t)) << "20 characters after the name are not enough";
    // Nmea gives these sentences a correct checksum, so they are refused for their values.
    EXPECT_FALSE(ParseZdaSentence(Nmea("GPZDA,251530,04,03,2024,00,00"), t)) << "hour 25";
    EXPECT_FALSE(ParseZdaSentence(Nmea("GPZDA,201530,34,03,2024,00,00"), t)) << "day 34";
    EXPECT_TRUE(NmeaChecksumValid(good));
    EXPECT_FALSE(NmeaChecksumValid("$GPZDA,201530"));
}

TEST(GpsClock, ClockIsSetOnlyWhenMoreThanThreeSecondsOffOnTheSameDay)
{
    const TGpsTime gps{EncodeDate(2024, 3, 4), 12 * 3600};
    // A TDateTime counts days, so 0.5 is noon and one second is 1 / 86400.
    const TDateTime noon = EncodeDate(2024, 3, 4) + 0.5;
    EXPECT_FALSE(GpsClockNeedsSetting(noon + 2 / 86400.0, gps));
    EXPECT_TRUE(GpsClockNeedsSetting(noon + 4 / 86400.0, gps));
    EXPECT_TRUE(GpsClockNeedsSetting(noon - 4 / 86400.0, gps));
    // At 23:59:59 with a sentence of the next day nothing changes.
    const TGpsTime midnight{EncodeDate(2024, 3, 5), 1};
    // As seconds of the day alone the two times would seem 86398 s apart, although only 2 s lie
    // between them.
    EXPECT_FALSE(GpsClockNeedsSetting(EncodeDate(2024, 3, 4) + EncodeTime(23, 59, 59), midnight));
}

TEST(GpsClock, SentencesWaitingOnTheLineBeforeTheListeningSetNoClock)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    SetComPortDevice(GpsPort, pty.SlavePath);
    const TDateTime day = EncodeDate(2024, 3, 4);
    // The receiver sends 11:59:00. The first clock agrees with it and must stay; the second is 10
    // s ahead and is set back. The old sentences say 11:58:00, so using one would wrongly set the
    // first clock too.
    const struct {
        TDateTime now;
        std::optional<TDateTime> set;
    } cases[] = {
        {day + EncodeTime(11, 59, 0), std::nullopt},
        {day + EncodeTime(11, 59, 10), day + EncodeTime(11, 59, 0)},
    };
    for (const auto& c : cases) {
        // A minute of sentences sent while nobody listened, more than one read takes.
        for (int i = 0; i < 20; ++i)
            pty.Write(Nmea("GPZDA,115800,04,03,2024,00,00"));
        TRecordedClock clock{c.now, {}};
        bool set = false;
        bool sawClaim = false;
        {
            // The inner block ends the receiver thread before the results are checked; sawClaim is
            // copied out while the receiver still exists.
            TReceiver receiver(pty);
            set = SyncClockFromGps(GpsPort, clock.Clock());
            sawClaim = receiver.sawClaim;
        }
        EXPECT_EQ(set, c.set.has_value());
        ASSERT_EQ(clock.set.has_value(), c.set.has_value());
        if (c.set) {
            EXPECT_NEAR(*clock.set, *c.set, 0.5 / 86400) << "set to " << FormatYYYYMMDDHHNNSS(*clock.set).toStdString();
        }
        EXPECT_TRUE(sawClaim) << "the port is claimed while the receiver is listened to";
        EXPECT_EQ(ComPortOwner(GpsPort), ComPortFree);
        pty.Read(200);
    }
}

TEST(GpsClock, APortHeldByAnotherRunIsNeitherReadNorTaken)
{
    TPtyPair pty;
    ASSERT_TRUE(pty.Valid());
    SetComPortDevice(GpsPort, pty.SlavePath);
    SetComPortOwner(GpsPort, ComPortPollingBase + 7);
    pty.Write(Nmea("GPZDA,115900,04,03,2024,00,00"));
    // The clock is half an hour away from the sentence, so the port's owner is what keeps it from
    // being set.
    TRecordedClock clock{EncodeDate(2024, 3, 4) + EncodeTime(12, 30, 0), {}};
    EXPECT_FALSE(SyncClockFromGps(GpsPort, clock.Clock()));
    EXPECT_FALSE(clock.set.has_value());
    EXPECT_EQ(ComPortOwner(GpsPort), ComPortPollingBase + 7);
    EXPECT_TRUE(pty.SlaveInputWaiting()) << "nothing was read from a port another run holds";
    // The ownership outlasts this test, and the other test on this port expects it to be free.
    SetComPortOwner(GpsPort, ComPortFree);
}
