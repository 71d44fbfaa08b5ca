/*
 * Runs TKvrReceiver against a scripted logger on the far end of a pseudo-terminal. A thread waits
 * for the expected request and writes prepared codewords while the test's own thread does the
 * read, and the results are compared after the join. Both ends use the same addressing, so the
 * prefixes match.
 */
#include "comm/kvr7000/KvrParameterSet.h"
#include "comm/kvr7000/KvrReceiver.h"
#include "KvrPtyTest.h"
#include "KvrTestData.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int Com = 10;
const TKvrAddress Own{5, 291, 1};
const TKvrAddress Station{5, 0x123, 0x456};

class KvrReceiverTest : public TKvrPtyTest<Com> {
protected:
    const TKvrAddressing addressing{Own, Station};
};

}  // namespace

TEST_F(KvrReceiverTest, ParametersComeInSeveralMessages)
{
    const QByteArray file = Record(0x8032, QByteArray::fromHex("0501230456")) + Record(0x9021, QByteArray(40, 'N'))
        + Record(0x9121, QByteArray::fromHex("0600"));
    const QByteArray request = addressing.Request(3, 1, {QByteArray::fromHex("00040000ffff")});
    QByteArray heard;
    std::thread logger([&] {
        heard = pty.Read(10000, request);
        pty.Write(Answer(addressing.ReplyPrefix(3, 2), file));
        heard += pty.Read(10000, addressing.Acknowledgement());
    });
    TKvrReceiver receiver(port, {3500, 10, 10000, -1}, Own, Station);
    TKVR7000P parameters("/prog");
    // This must not be an ASSERT: returning before the join would destroy a running std::thread,
    // which ends the process. The join also has to come before heard is read, since the thread
    // writes to it.
    EXPECT_TRUE(receiver.ReadParameters(parameters));
    logger.join();
    EXPECT_EQ(heard, request + addressing.Acknowledgement());
    EXPECT_EQ(parameters.RawData(), file);
    EXPECT_EQ(parameters.Station().Address, (TKvrAddress{5, 291, 1110}));
    ASSERT_EQ(parameters.PortsOf<TAnalogIn>().size(), 1);
    EXPECT_EQ(parameters.PortsOf<TAnalogIn>()[0]->name(), QString(40, 'N'));
}

TEST_F(KvrReceiverTest, CollectionFileWithOneHeader)
{
    const QByteArray request = addressing.Request(7, 0, {});
    std::thread logger([&] {
        pty.Read(10000, request);
        // The first codeword starts with the header 10 00 3a, whose last byte becomes StatusByte.
        // Its other three bytes are payload already, and the second codeword is payload
        // throughout.
        pty.Write(addressing.ReplyPrefix(3, 1) + Codeword(QByteArray::fromHex("10003ac1c2c3")) + Codeword("values"));
    });
    TKvrReceiver receiver(port, {3500, 10, 10000, 0}, Own, Station);
    const TKvrReadResult result = receiver.ReadCollectionFile();
    logger.join();
    EXPECT_TRUE(result.Complete);
    EXPECT_EQ(result.Payload, QByteArray::fromHex("c1c2c3") + "values");
    EXPECT_EQ(result.StatusByte, 0x3A);
}

TEST_F(KvrReceiverTest, MeasurementsKeptAfterATimeOutOnceAMessageCame)
{
    const TKvrPeriod period{36526, 36527.99930555555, {}};
    const QByteArray request = addressing.Request(3, 1, KvrMeasurementRequest(TKvrFile::MassMemory, period));
    const QByteArray answer = Answer(addressing.ReplyPrefix(3, 2), QByteArray("abcdefghijklmnopqrstuvwxyz"));
    std::atomic<bool> spoken{false};
    qint64 now = 0;
    std::thread logger([&] {
        pty.Read(10000, request);
        pty.Write(answer.left(answer.size() - 8));  // the last codeword never comes
        spoken = true;
    });
    // The test clock stands still until the answer is written, so a slow thread cannot cause an
    // early time-out. After that each reading adds 250 ms, and eight readings use up the 2000 ms
    // without real waiting. The flag is atomic because both threads use it.
    TKvrReceiver receiver(port, {3500, 10, 2000, 1}, Own, Station, [&] { return spoken ? now += 250 : now; });
    const TKvrReadResult result = receiver.ReadMeasurements(TKvrFile::MassMemory, period);
    logger.join();
    EXPECT_FALSE(result.Complete);
    EXPECT_EQ(result.Payload, QByteArray("abcdefghijklmnopqr"));
}
