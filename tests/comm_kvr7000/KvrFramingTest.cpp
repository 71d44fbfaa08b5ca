/*
 * Checks how KVR7000 requests are addressed and how the logger's answers are put together again
 * from a byte stream. Helpers build messages codeword by codeword; a reader is fed with them,
 * finds its reply prefix, reads the headers, stores the data codewords and calls back for
 * acknowledgements. AssembleKvrPayload then joins the stored messages up to the first gap. A
 * result of 0 means the transfer is still running; otherwise it ends as complete or with a failed
 * check.
 */
#include "comm/kvr7000/KvrFraming.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

const TKvrAddress Own{5, 291, 1};
const TKvrAddress SameCommune{5, 291, 1110};
// Commune 300 differs from 291, which is what switches the addressing to its long form.
const TKvrAddress OtherCommune{5, 300, 1110};

QByteArray Codeword(const QByteArray& info)
{
    TBlockDATA block;
    for (int i = 0; i < 6; ++i)
        block.SetByte(i, quint8(info[i]));
    return block.AsString();
}

// The index counts codewords of eight bytes, not bytes. A failed check is reported, but the block
// is returned all the same.
TBlock Decoded(const QByteArray& text, int index)
{
    TBlock block;
    EXPECT_TRUE(block.Decode(text.mid(index * 8, 8)));
    return block;
}

// One message as a simulated logger sends it: prefix, header 1 (data codeword count, valid bits
// of the last one), header 2 (status byte, total, number), then the data codewords.
QByteArray Message(const QByteArray& prefix, int total, int number, const QList<QByteArray>& data, int validBits = 48)
{
    const int count = int(data.size());
    QByteArray header1(6, '\0');
    // Six bits of count are followed by six bits of valid bits, split over two bytes. Two
    // codewords with 48 valid bits give (2 << 2) | 3 = 0x0B and then 0x00. A count above 63 would
    // not fit.
    header1[2] = char((count << 2) | (validBits >> 4));
    header1[3] = char((validBits & 0x0F) << 4);
    QByteArray header2(6, '\0');
    header2[1] = char(0x5A);
    // Total and number are 16-bit values with the high byte first.
    header2[2] = char(total >> 8);
    header2[3] = char(total);
    header2[4] = char(number >> 8);
    header2[5] = char(number);
    QByteArray text = prefix + Codeword(header1) + Codeword(header2);
    for (const QByteArray& info : data)
        text += Codeword(info);
    return text;
}

// Six bytes that show where they came from: Info(1, 0) is "bbbbb0" and Info(2, 1) is "ccccc1", so
// a mixed-up order is visible in the payload.
QByteArray Info(int message, int index) { return QByteArray(5, char('a' + message)) + char('0' + index); }

// A transfer of messages 1..total with two data codewords each.
QByteArray Transfer(const QByteArray& prefix, int total)
{
    QByteArray text;
    for (int number = 1; number <= total; ++number)
        text += Message(prefix, total, number, {Info(number, 0), Info(number, 1)});
    return text;
}

}  // namespace

TEST(KvrFraming, ShortFormAddressesTheLoggerDirectly)
{
    const TKvrAddressing addressing(Own, SameCommune);
    EXPECT_FALSE(addressing.LongForm());
    const QByteArray request = addressing.Request(3, 1, {Hex("00040000ffff")});
    // One address codeword and one information codeword.
    ASSERT_EQ(request.size(), 16);
    const TBlock address = Decoded(request, 0);
    EXPECT_EQ(address.GetKind(), 3u);
    EXPECT_EQ(address.GetSubKind(), 1u);
    EXPECT_EQ(address.GetCountry(), 5u);
    EXPECT_EQ(address.GetCommune(), 291u);
    EXPECT_EQ(address.GetSourceReceiver(), 1u);
    EXPECT_EQ(address.GetDestinationReceiver(), 1110u);
    EXPECT_EQ(request.mid(8), Hex("00040000ffffa061"));

    // The reply prefix is the request address seen from the logger: source and destination change
    // places and the sub-kind is 2.
    const QByteArray prefix = addressing.ReplyPrefix(3, 2);
    ASSERT_EQ(prefix.size(), 8);
    const TBlock reply = Decoded(prefix, 0);
    EXPECT_EQ(reply.GetSubKind(), 2u);
    EXPECT_EQ(reply.GetSourceReceiver(), 1110u);
    EXPECT_EQ(reply.GetDestinationReceiver(), 1u);
    EXPECT_EQ(addressing.Acknowledgement().size(), 8);
}

TEST(KvrFraming, LongFormCarriesLongAddressCodewords)
{
    const TKvrAddressing addressing(Own, OtherCommune);
    EXPECT_TRUE(addressing.LongForm());
    const QByteArray request = addressing.Request(3, 1, {Hex("100100000000"), Hex("00000000ffff")});
    // Two address codewords and two information codewords.
    ASSERT_EQ(request.size(), 32);
    const QByteArray prefix = addressing.ReplyPrefix(3, 2);
    ASSERT_EQ(prefix.size(), 16);
    const QByteArray ack = addressing.Acknowledgement();
    ASSERT_EQ(ack.size(), 16);
    // Request and acknowledgement start with the same codeword, the own long address; they differ
    // in the one that follows.
    EXPECT_EQ(ack.left(8), request.left(8));

    // kind, sub-kind, commune, source, destination of each codeword
    const struct {
        // A codeword has room for one commune, so the long form uses two: the first names the
        // sender, the second the receiver. In each of them 4095 fills the receiver field whose
        // station is named in the other codeword.
        const char* what;
        TBlock block;
        unsigned kind, subKind, commune, source, destination;
    } cases[] = {
        {"own long address", Decoded(request, 0), 1, 7, 291, 1, 4095},
        {"request address", Decoded(request, 1), 3, 1, 300, 4095, 1110},
        {"station long address", Decoded(prefix, 0), 1, 7, 300, 1110, 4095},
        {"reply address", Decoded(prefix, 1), 3, 2, 291, 4095, 1},
        {"acknowledgement", Decoded(ack, 1), 2, 2, 300, 4095, 1110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.block.GetKind(), c.kind);
        EXPECT_EQ(c.block.GetSubKind(), c.subKind);
        EXPECT_EQ(c.block.GetCountry(), 5u);
        EXPECT_EQ(c.block.GetCommune(), c.commune);
        EXPECT_EQ(c.block.GetSourceReceiver(), c.source);
        EXPECT_EQ(c.block.GetDestinationReceiver(), c.destination);
    }
}

TEST(KvrFraming, AcknowledgementRhythmOverFiveMessages)
{
    const QByteArray prefix = TKvrAddressing(Own, OtherCommune).ReplyPrefix(3, 2);
    // Message 1 is not acknowledged. Interval 1 answers each message after it, interval 2 answers
    // 1 + 2 = 3 and then 5, -1 answers the last one and 0 answers none.
    const struct {
        int interval;
        QList<int> acknowledged;
    } cases[] = {{1, {2, 3, 4, 5}}, {2, {3, 5}}, {-1, {5}}, {0, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        QList<int> acknowledged;
        // The callback needs the reader, which does not exist yet when the callback is written.
        // The pointer must be set before Feed, which is what runs the callback.
        TKvrMessageReader* current = nullptr;
        TKvrMessageReader reader(prefix, [&] { acknowledged.append(current->Number()); }, c.interval);
        current = &reader;
        EXPECT_EQ(reader.Feed(Transfer(prefix, 5)), KvrTransferComplete);
        EXPECT_EQ(acknowledged, c.acknowledged);
        // The list has one element more than the five messages, so its size is not the number of
        // messages received.
        EXPECT_EQ(reader.Messages().size(), 6);
        EXPECT_EQ(reader.StatusByte(), 0x5A);
    }
}

TEST(KvrFraming, AnyChunkingGivesTheSamePayload)
{
    const QByteArray prefix = TKvrAddressing(Own, OtherCommune).ReplyPrefix(3, 2);
    const QByteArray text = "noise" + Transfer(prefix, 3);
    const QByteArray expected = Info(1, 0) + Info(1, 1) + Info(2, 0) + Info(2, 1) + Info(3, 0) + Info(3, 1);
    // Codewords are eight bytes long, so pieces of 1, 5, 7 or 13 bytes cut through them and
    // through the prefix; the last size feeds everything at once.
    for (int chunk : {1, 5, 7, 13, int(text.size())}) {
        SCOPED_TRACE(chunk);
        // Interval 1 makes acknowledgements due for messages 2 and 3, so the reader also has to
        // cope with an empty callback.
        TKvrMessageReader reader(prefix, {}, 1);
        for (int pos = 0; pos < text.size(); pos += chunk) {
            // Checked before each piece: the transfer must not count as complete while bytes of
            // the last message are still to come.
            EXPECT_EQ(reader.Result(), 0u);
            reader.Feed(text.mid(pos, chunk));
        }
        EXPECT_EQ(reader.Result(), KvrTransferComplete);
        EXPECT_EQ(AssembleKvrPayload(reader.Messages(), reader.ValidBits()).Bytes, expected);
        EXPECT_EQ(reader.Progress(), 1000);
    }
}

TEST(KvrFraming, RepeatedMessageNumberIsNotStoredAgain)
{
    const QByteArray prefix = TKvrAddressing(Own, SameCommune).ReplyPrefix(3, 2);
    TKvrMessageReader reader(prefix, {}, 0);
    // The second message has number 1 again but other contents, "jjjjj0". The first copy stays,
    // and the repeat neither adds to the payload nor counts towards the total of 2.
    reader.Feed(Message(prefix, 2, 1, {Info(1, 0)}) + Message(prefix, 2, 1, {Info(9, 0)})
                + Message(prefix, 2, 2, {Info(2, 0)}));
    EXPECT_EQ(reader.Result(), KvrTransferComplete);
    EXPECT_EQ(AssembleKvrPayload(reader.Messages(), 48).Bytes, Info(1, 0) + Info(2, 0));
}

TEST(KvrFraming, LastCodewordKeepsItsValidBytes)
{
    const QByteArray prefix = TKvrAddressing(Own, SameCommune).ReplyPrefix(3, 2);
    TKvrMessageReader reader(prefix, {}, 0);
    // 16 valid bits are two bytes, so only "bb" remains of the last codeword "bbbbb1".
    reader.Feed(Message(prefix, 1, 1, {Info(1, 0), Info(1, 1)}, 16));
    EXPECT_EQ(reader.ValidBits(), 16);
    EXPECT_EQ(AssembleKvrPayload(reader.Messages(), reader.ValidBits()).Bytes, Info(1, 0) + Info(1, 1).left(2));
    // With no valid bits a single codeword contributes nothing, and an empty message list gives an
    // empty payload whatever the valid bits say.
    EXPECT_EQ(AssembleKvrPayload({Codeword(Info(1, 0))}, 0).Bytes, QByteArray());
    EXPECT_EQ(AssembleKvrPayload({}, 16).Bytes, QByteArray());
}

TEST(KvrFraming, BadCodewords)
{
    const QByteArray prefix = TKvrAddressing(Own, SameCommune).ReplyPrefix(3, 2);
    QByteArray message = Message(prefix, 1, 1, {Info(1, 0), Info(1, 1), Info(1, 2)});

    QByteArray badData = message;
    // Codeword 0 is the prefix, 1 and 2 are the headers, and data begin at 3, so codeword 4 is the
    // second of the data.
    badData[8 * 4 + 2] = char(badData[8 * 4 + 2] ^ 0x01);  // second data codeword
    TKvrMessageReader dataReader(prefix, {}, 0);
    EXPECT_EQ(dataReader.Feed(badData), KvrTransferComplete);
    // Damaged data do not stop the transfer, but the payload ends before them; the intact third
    // codeword is left out too, as it would otherwise move up into the gap.
    EXPECT_EQ(AssembleKvrPayload(dataReader.Messages(), 48).Bytes, Info(1, 0));

    // Both headers are tried in turn. Damage in either one fails the whole transfer, unlike damage
    // in the data.
    for (int header : {1, 2}) {
        SCOPED_TRACE(header);
        QByteArray badHeader = message;
        badHeader[8 * header] = char(badHeader[8 * header] ^ 0x80);
        TKvrMessageReader reader(prefix, {}, 0);
        EXPECT_EQ(reader.Feed(badHeader), KvrCheckFailed);
    }
}

TEST(KvrFraming, PayloadEndsAtTheFirstGapSoNoStrayBytesFollow)
{
    const QByteArray prefix = TKvrAddressing(Own, SameCommune).ReplyPrefix(3, 2);
    QByteArray secondBad = Message(prefix, 3, 2, {Info(2, 0), Info(2, 1)});
    secondBad[8 * 4 + 2] = char(secondBad[8 * 4 + 2] ^ 0x01);  // its second data codeword
    // The 16 valid bits apply to the end of a whole payload: without a gap the last codeword is
    // cut to two bytes. With a gap the last codeword kept is not the final one of the transfer, so
    // it stays at six bytes.
    const struct {
        const char* what;
        QByteArray answer;
        QByteArray payload;
        bool whole;
    } cases[] = {
        {"no gap", Transfer(prefix, 3), Info(1, 0) + Info(1, 1) + Info(2, 0) + Info(2, 1) + Info(3, 0) + Info(3, 1).left(2), true},
        {"bad codeword in a middle message",
         Message(prefix, 3, 1, {Info(1, 0), Info(1, 1)}) + secondBad + Message(prefix, 3, 3, {Info(3, 0), Info(3, 1)}),
         Info(1, 0) + Info(1, 1) + Info(2, 0), false},
        {"middle message missing",
         Message(prefix, 3, 1, {Info(1, 0), Info(1, 1)}) + Message(prefix, 3, 3, {Info(3, 0), Info(3, 1)}),
         Info(1, 0) + Info(1, 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TKvrMessageReader reader(prefix, {}, 0);
        // The transfer counts as complete even with a gap. Whole is what tells the caller that
        // something is missing.
        EXPECT_EQ(reader.Feed(c.answer), KvrTransferComplete);
        const TKvrPayload payload = AssembleKvrPayload(reader.Messages(), 16);
        EXPECT_EQ(payload.Bytes, c.payload);
        EXPECT_EQ(payload.Whole, c.whole);
    }
}

TEST(KvrFraming, ForeignBytesNeverEndTheTransfer)
{
    const QByteArray prefix = TKvrAddressing(Own, SameCommune).ReplyPrefix(3, 2);
    const QByteArray foreign = TKvrAddressing(Own, OtherCommune).ReplyPrefix(3, 2);
    TKvrMessageReader reader(prefix, {}, 1);
    // Each round feeds 40 bytes of a message for another address and 100 bytes of filler. The
    // result must stay 0 throughout, and the reader must still recognise its own message
    // afterwards.
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(reader.Feed(Message(foreign, 1, 1, {Info(1, 0)}) + QByteArray(100, '\xff')), 0u);
    EXPECT_TRUE(reader.Messages().isEmpty());
    EXPECT_EQ(reader.Feed(Message(prefix, 1, 1, {Info(1, 0)})), KvrTransferComplete);
}

TEST(KvrFraming, CollectionFileInBothHeaderForms)
{
    const TKvrAddressing addressing(Own, OtherCommune);
    const QList<QByteArray> data{Info(1, 0), Info(1, 1)};
    // Sub-kind 2 announces two headers and sub-kind 1 a single one. The status byte 5a sits in a
    // different place in each form, but in both the last three header bytes belong to the file and
    // come before the data.
    QByteArray twoHeaders = addressing.ReplyPrefix(3, 2) + Codeword(Hex("00000a000000")) + Codeword(Hex("005a00c1c2c3"));
    QByteArray oneHeader = addressing.ReplyPrefix(3, 1) + Codeword(Hex("20005ad1d2d3"));
    for (const QByteArray& info : data) {
        twoHeaders += Codeword(info);
        oneHeader += Codeword(info);
    }
    // The answer is one message, so interval 1 and interval -1 both give a single acknowledgement,
    // and 0 gives none.
    const struct {
        const char* what;
        QByteArray answer;
        QByteArray header;
        int interval, acknowledgements;
    } cases[] = {
        {"two headers", twoHeaders, Hex("c1c2c3"), 1, 1},
        {"one header", oneHeader, Hex("d1d2d3"), -1, 1},
        {"no acknowledgement", oneHeader, Hex("d1d2d3"), 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int acknowledgements = 0;
        TKvrCollectionReader reader(addressing, [&] { ++acknowledgements; }, c.interval);
        // Pieces of five bytes split the codewords; the last piece may be shorter, as mid stops at
        // the end of the text.
        for (int pos = 0; pos < c.answer.size(); pos += 5)
            reader.Feed(c.answer.mid(pos, 5));
        EXPECT_EQ(reader.Result(), KvrTransferComplete);
        EXPECT_EQ(reader.StatusByte(), 0x5A);
        EXPECT_EQ(reader.Payload(), c.header + Info(1, 0) + Info(1, 1));
        EXPECT_EQ(acknowledgements, c.acknowledgements);
    }

    QByteArray badSecondHeader = twoHeaders;
    // The long prefix takes 16 bytes and the first header 8, so this is the first byte of the
    // second header.
    badSecondHeader[16 + 8] = char(badSecondHeader[16 + 8] ^ 0x01);
    TKvrCollectionReader reader(addressing, {}, 1);
    EXPECT_EQ(reader.Feed(badSecondHeader), KvrCheckFailed);
}
