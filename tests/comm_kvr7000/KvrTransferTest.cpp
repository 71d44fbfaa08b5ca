/*
 * Runs a transfer against a simulated logger on the far end of a pseudo-terminal and checks its
 * result, the attempts it made and the states it reported. Where the logger must speak, a thread
 * plays it and is joined before the test judges what was exchanged. Except in the first test, time
 * comes from a local counter that moves on when the transfer asks for it, so time-outs of many
 * seconds pass quickly.
 */
#include "comm/kvr7000/KvrTransfer.h"
#include "KvrPtyTest.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr int Com = 9;
const TKvrAddress Own{5, 291, 1};
const TKvrAddress Station{5, 300, 1110};

// Reads six bytes without looking at the size, so info must hold at least six.
QByteArray Codeword(const QByteArray& info)
{
    TBlockDATA block;
    for (int i = 0; i < 6; ++i)
        block.SetByte(i, quint8(info[i]));
    return block.AsString();
}

// The parameter answer of a simulated logger: one message, two data codewords, 32 valid bits in
// the last.
QByteArray ParameterAnswer(const QByteArray& prefix)
{
    // Byte 2 of the first header is 0x0a: the codeword count 2 shifted left by two, plus 32 >> 4 =
    // 2. The low four bits of 32 are zero, so byte 3 stays zero. The second header says message 1
    // of 1.
    return prefix + Codeword(QByteArray::fromHex("00000a000000")) + Codeword(QByteArray::fromHex("000000010001"))
        + Codeword("803211") + Codeword("050123");
}

class KvrTransferTest : public TKvrPtyTest<Com> {
protected:
    const TKvrAddressing addressing{Own, Station};
    const QByteArray request = addressing.Request(3, 1, {QByteArray::fromHex("00040000ffff")});
};

}  // namespace

TEST_F(KvrTransferTest, AnsweredAtOnceSendsOneRequestAndTheAcknowledgement)
{
    QByteArray heard;
    std::thread logger([&] {
        heard = pty.Read(10000, request);
        pty.Write(ParameterAnswer(addressing.ReplyPrefix(3, 2)));
        heard += pty.Read(10000, addressing.Acknowledgement());
    });
    TKvrMessageReader reader(addressing.ReplyPrefix(3, 2), [&] { port.Send(addressing.Acknowledgement()); }, -1);
    QList<TKvrTransferState> states;
    TKvrTransfer transfer(port, {}, {}, [&](const TKvrTransferState& state) { states << state; });
    EXPECT_EQ(transfer.Run(request, reader), KvrTransferComplete);
    logger.join();
    EXPECT_EQ(heard, request + addressing.Acknowledgement());
    // 32 valid bits keep four bytes of the last codeword: six from the first and "0501" from the
    // second make ten.
    EXPECT_EQ(AssembleKvrPayload(reader.Messages(), reader.ValidBits()).Bytes, QByteArray("8032110501"));

    // The status window hears the attempt, the message count with the status byte, and the end.
    ASSERT_GE(states.size(), 3);
    EXPECT_EQ(states.first(), (TKvrTransferState{"établissement de la communication", 0, 1, 0, false}));
    // Searched for rather than indexed, since the number of states in between is not fixed.
    EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](const TKvrTransferState& s) {
        return s.Text == "1 : 1" && s.Attempt == -1 && s.StatusFinal;
    }));
    EXPECT_EQ(states.last().Text, "ready");
}

TEST_F(KvrTransferTest, SilentLoggerGetsEveryAttemptAPauseApartThenTheTimeOut)
{
    qint64 now = 0;
    // Each look at the clock costs 250 ms. The counter runs on through both rounds, so only
    // differences are compared.
    const auto tick = [&] { return now += 250; };
    for (int timeout : {10000, -1}) {
        SCOPED_TRACE(timeout);
        TKvrMessageReader reader(addressing.ReplyPrefix(3, 2), {}, 1);
        QList<int> attempts;
        TKvrTransfer transfer(port, {3500, 4, timeout, 1}, tick, [&](const TKvrTransferState& state) {
            if (attempts.isEmpty() || attempts.last() != state.Attempt)
                attempts << state.Attempt;
        });
        EXPECT_EQ(transfer.Run(request, reader), KvrTimedOut);
        EXPECT_EQ(attempts, (QList<int>{1, 2, 3, 4, -1}));
        ASSERT_EQ(transfer.AttemptTicks().size(), 4);
        // The pause of 3500 is 14 steps of 250, so the gap can come out exactly.
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(transfer.AttemptTicks()[i] - transfer.AttemptTicks()[i - 1], 3500);
        // With a time-out the last attempt is followed by the full wait; with -1 the transfer
        // gives up soon after it.
        if (timeout > 0)
            EXPECT_GT(now - transfer.AttemptTicks().last(), timeout);
        else
            EXPECT_LE(now - transfer.AttemptTicks().last(), 1000);
        // Nobody read the line during the run, so all four requests still wait there. Taking them
        // also clears it for the next round.
        EXPECT_EQ(pty.Read(10000, request.repeated(4)), request.repeated(4));
    }
}

TEST_F(KvrTransferTest, GarbageStopsTheRepetitionAndSilenceEndsTheTransfer)
{
    // The clock stands still until the logger has spoken, so no second attempt can be due before.
    std::atomic<bool> spoken{false};
    qint64 now = 0;
    const auto tick = [&] { return spoken ? now += 250 : now; };
    std::thread logger([&] {
        pty.Read(10000, request);
        pty.Write(QByteArray(50, '\x5a'));
        // Set after the write, so the garbage is already on its way when the clock starts to move.
        spoken = true;
    });
    TKvrMessageReader reader(addressing.ReplyPrefix(3, 2), {}, 1);
    TKvrTransfer transfer(port, {3500, 10, 2000, 1}, tick);
    EXPECT_EQ(transfer.Run(request, reader), KvrTimedOut);
    logger.join();
    EXPECT_EQ(transfer.AttemptTicks().size(), 1);
    EXPECT_TRUE(reader.Messages().isEmpty());
}

// Bytes that never make a new message are no progress: a line full of noise, or a logger that
// repeats its first message for ever, ends after the time-out like a silent one.
TEST_F(KvrTransferTest, EndlessNoiseOrRepeatedMessagesEndAfterTheTimeOut)
{
    QByteArray header1(6, '\0'), header2 = QByteArray::fromHex("000000020001");  // message 1 of 2
    // One data codeword. Message 2 is never sent, so the payload stays incomplete however often
    // message 1 arrives.
    header1[2] = char(1 << 2);
    const QByteArray firstOfTwo = addressing.ReplyPrefix(3, 2) + Codeword(header1) + Codeword(header2) + Codeword("abcdef");
    for (const QByteArray& endless : {QByteArray(64, '\x5a'), firstOfTwo}) {
        std::atomic<bool> ended{false}, silent{false};
        std::thread logger([&] {
            pty.Read(10000, request);
            while (!ended)
                pty.Write(endless);
            silent = true;
        });
        qint64 now = 0;
        TKvrMessageReader reader(addressing.ReplyPrefix(3, 2), {}, 0);
        TKvrTransfer transfer(port, {3500, 10, 2000, 0}, [&] { return now += 50; });
        EXPECT_EQ(transfer.Run(request, reader), KvrTimedOut);
        ended = true;
        // The line is emptied until the logger stops, so its last write can always go out.
        while (!silent) {
            port.ClearInput();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        logger.join();
        // Noise stores nothing, and the repeated message counts once.
        EXPECT_LE(reader.StoredMessages(), 1);
        // Takes up requests that may have been repeated before the logger began to write, so the
        // next round does not meet them.
        pty.Read(50);
    }
}

TEST_F(KvrTransferTest, CancelEndsTheTransferAtOnce)
{
    qint64 now = 0;
    TKvrMessageReader reader(addressing.ReplyPrefix(3, 2), {}, 1);
    // The fourth look at the clock reaches 1000, well before a second attempt is due at 3500.
    TKvrTransfer transfer(port, {3500, 10, 10000, 1}, [&] { return now += 250; }, {}, [&] { return now >= 1000; });
    EXPECT_EQ(transfer.Run(request, reader), KvrCancelled);
    EXPECT_EQ(transfer.AttemptTicks().size(), 1);
    EXPECT_EQ(pty.Read(1000, request), request);
}
