#include "comm/kvr7000/KvrParameterSet.h"
#include "comm/kvr7000/KvrReceiver.h"
#include "platform/port/PexaPort.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int Com = 10;
const TKvrAddress Own{5, 291, 1};
const TKvrAddress Station{5, 0x123, 0x456};

QByteArray Codeword(const QByteArray& info)
{
    TBlockDATA block;
    for (int i = 0; i < 6; ++i)
        block.SetByte(i, i < info.size() ? quint8(info[i]) : 0);
    return block.AsString();
}

// How a simulated logger sends a payload: in messages of at most three data codewords, each
// behind the reply prefix and the two headers; the last codeword says how many of its bits count.
QByteArray Answer(const QByteArray& prefix, const QByteArray& payload)
{
    QList<QByteArray> codewords;
    for (int pos = 0; pos < payload.size(); pos += 6)
        codewords.append(payload.mid(pos, 6));
    const int validBits = int(codewords.last().size()) * 8;
    const int total = int((codewords.size() + 2) / 3);
    QByteArray text;
    for (int number = 1; number <= total; ++number) {
        const QList<QByteArray> data = codewords.mid((number - 1) * 3, 3);
        QByteArray header1(6, '\0');
        header1[2] = char((data.size() << 2) | (validBits >> 4));
        header1[3] = char((validBits & 0x0F) << 4);
        const QByteArray header2 = QByteArray(1, '\0') + '\x07' + char(total >> 8) + char(total) + char(number >> 8) + char(number);
        text += prefix + Codeword(header1) + Codeword(header2);
        for (const QByteArray& info : data)
            text += Codeword(info);
    }
    return text;
}

QByteArray Record(quint16 tag, const QByteArray& data)
{
    return QByteArray(1, char(tag >> 8)) + char(tag & 0xFF) + QByteArray(4, '\0') + data;
}

class KvrReceiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(Com, pty.SlavePath);
        ASSERT_GE(port.Vopen(QStringLiteral("ASYNC/COM:%1").arg(Com)), 0);
    }
    void TearDown() override
    {
        port.Vclose();
        SetComPortDevice(Com, {});
    }

    TPtyPair pty;
    TPexaPort port{0};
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
    TKvrReceiver receiver(port, {3500, 10, 2000, 1}, Own, Station, [&] { return spoken ? now += 250 : now; });
    const TKvrReadResult result = receiver.ReadMeasurements(TKvrFile::MassMemory, period);
    logger.join();
    EXPECT_FALSE(result.Complete);
    EXPECT_EQ(result.Payload, QByteArray("abcdefghijklmnopqr"));
}
