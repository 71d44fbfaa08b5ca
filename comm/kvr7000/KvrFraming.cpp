/*
 * Builds request texts for the loggers and takes their answers apart, however the bytes are split
 * on arrival. TKvrAddressing supplies the address codewords of a request and the prefix that a
 * reply must start with. The readers append received bytes to one buffer in Feed and call Step
 * until bytes are lacking, the transfer is complete or a check fails; Step moves through prefix,
 * headers and body. MessageDone acknowledges and ends the transfer, and AssembleKvrPayload finally
 * joins the information bytes of the stored messages.
 */
#include "KvrFraming.h"

#include <cstdlib>

namespace {

constexpr int CodewordBytes = 8;
constexpr int InfoBytes = 6;

TBlockADR AddressCodeword(unsigned kind, unsigned subKind, const TKvrAddress& area, int source, int destination)
{
    TBlockADR block;
    block.SetKind(kind);
    block.SetSubKind(subKind);
    block.SetCountry(unsigned(area.Country));
    block.SetCommune(unsigned(area.Commune));
    block.SetSourceReceiver(unsigned(source));
    block.SetDestinationReceiver(unsigned(destination));
    return block;
}

}  // namespace

// ---- TKvrAddressing

TKvrAddressing::TKvrAddressing(const TKvrAddress& own, const TKvrAddress& station)
{
    // Within one commune a single codeword names both receivers. OwnLong and StationLong stay
    // empty, so address texts are 8 bytes long instead of 16.
    if (own.Country == station.Country && own.Commune == station.Commune) {
        RequestAddress = AddressCodeword(0, 0, own, own.Receiver, station.Receiver);
        ReplyAddress = AddressCodeword(0, 0, own, station.Receiver, own.Receiver);
        return;
    }
    // Across communes the sender's codeword comes first and the addressee's second, each with
    // KvrNoReceiver in the unused receiver field. The second one stays a block because its kind
    // and sub-kind are set per request.
    OwnLong = AddressCodeword(1, 7, own, own.Receiver, KvrNoReceiver).AsString();
    RequestAddress = AddressCodeword(1, 7, station, KvrNoReceiver, station.Receiver);
    StationLong = AddressCodeword(1, 7, station, station.Receiver, KvrNoReceiver).AsString();
    ReplyAddress = AddressCodeword(1, 7, own, KvrNoReceiver, own.Receiver);
}

QByteArray TKvrAddressing::Request(unsigned kind, unsigned subKind, const QList<QByteArray>& dataInfo) const
{
    TBlockADR address = RequestAddress;
    address.SetKind(kind);
    address.SetSubKind(subKind);
    QByteArray text = OwnLong + address.AsString();
    for (const QByteArray& info : dataInfo) {
        TBlockDATA data;
        // Bytes after the sixth are dropped, and a shorter piece is filled up with zeros. Two
        // pieces within one commune make 8 + 2 * 8 = 24 bytes.
        for (int i = 0; i < InfoBytes && i < info.size(); ++i)
            data.SetByte(i, quint8(info[i]));
        text += data.AsString();
    }
    return text;
}

QByteArray TKvrAddressing::ReplyPrefix(unsigned kind, unsigned subKind) const
{
    TBlockADR reply = ReplyAddress;
    reply.SetKind(kind);
    reply.SetSubKind(subKind);
    // AsString renews the check bits after the kind has changed; the readers look for these exact
    // bytes.
    return StationLong + reply.AsString();
}

// ---- TKvrAckRhythm

TKvrAckRhythm::TKvrAckRhythm(int interval)
    : Interval(interval)
    , Counter(std::abs(interval))
{
}

bool TKvrAckRhythm::Due(bool lastMessage)
{
    // A positive interval also acknowledges along the way, a negative one only the last message,
    // and 0 none. With 3 the counter runs 3, 2, 1, 0, so messages 4, 7, 10 are due, plus the last.
    const bool due = (Interval > 0 && Counter == 0) || (Interval != 0 && lastMessage);
    if (due)
        Counter = std::abs(Interval);
    --Counter;
    return due;
}

// ---- TKvrAnswerReader

TKvrAnswerReader::TKvrAnswerReader(std::function<void()> acknowledge, int ackInterval)
    : Acknowledge(std::move(acknowledge))
    , Rhythm(ackInterval)
{
}

quint64 TKvrAnswerReader::Feed(const QByteArray& chunk)
{
    if (!chunk.isEmpty()) {
        Buffer += chunk;
        if (ExpectedBytes > 0 && CountsBytes())
            Permille = int(qMin<qint64>(1000, BytesReceived * 1000 / ExpectedBytes));
        BytesReceived += chunk.size();
    }
    // One chunk may hold several states or messages, so Step repeats while it makes progress. Once
    // a flag ends the transfer, remaining bytes stay in the buffer.
    while (!(Flags & (KvrTransferComplete | KvrCheckFailed)) && Step()) {
    }
    return Flags;
}

bool TKvrAnswerReader::DropThrough(const QByteArray& prefix)
{
    const qsizetype at = Buffer.indexOf(prefix);
    if (at < 0)
        return false;
    // Anything in front of the prefix goes too, which skips noise on the line. Without a match the
    // buffer is unchanged, and trimming it is up to the caller.
    Buffer.remove(0, at + prefix.size());
    return true;
}

bool TKvrAnswerReader::DecodeFront(TBlock& block)
{
    // Decode also returns false for fewer than 8 bytes, so callers check the length first;
    // otherwise a mere wait for data would count as a failed check.
    if (block.Decode(Buffer))
        return true;
    Flags |= KvrCheckFailed;
    return false;
}

void TKvrAnswerReader::MessageDone(bool last)
{
    // Due comes first in the condition because it counts the message, even when there is no
    // acknowledge function.
    if (Rhythm.Due(last) && Acknowledge)
        Acknowledge();
    if (last)
        Flags |= KvrTransferComplete;
}

// ---- TKvrMessageReader

TKvrMessageReader::TKvrMessageReader(const QByteArray& replyPrefix, std::function<void()> acknowledge, int ackInterval)
    : TKvrAnswerReader(std::move(acknowledge), ackInterval)
    , Prefix(replyPrefix)
{
}

bool TKvrMessageReader::ReadingNewMessage() const
{
    return State == TState::Body && (MessageNumber >= MessageList.size() || MessageList[MessageNumber].isEmpty());
}

QString TKvrMessageReader::StatusText() const
{
    return Announced ? QStringLiteral("%1 : %2").arg(TotalMessages).arg(MessageNumber) : QString();
}

bool TKvrMessageReader::Step()
{
    switch (State) {
    case TState::Prefix:
        if (!DropThrough(Prefix)) {
            // Only a beginning of the prefix can matter: endless foreign bytes never pile up.
            Buffer = Buffer.right(Prefix.size() - 1);
            return false;
        }
        State = TState::Header1;
        return true;
    case TState::Header1: return ReadHeader1();
    case TState::Header2: return ReadHeader2();
    case TState::Body: return ReadBody();
    }
    return false;
}

bool TKvrMessageReader::ReadHeader1()
{
    TBlock header;
    if (Buffer.size() < CodewordBytes || !DecodeFront(header))
        return false;
    // The announced count leaves out the second header, hence the + 1: count 5 gives 48 bytes, and
    // ReadHeader2 takes 8 off again, leaving 40 for the body.
    ExpectedBytes = int(header.GetCount() + 1) * CodewordBytes;
    LastValidBits = int(header.GetValidBits());
    Buffer.remove(0, CodewordBytes);
    State = TState::Header2;
    return true;
}

bool TKvrMessageReader::ReadHeader2()
{
    TBlock header;
    if (Buffer.size() < CodewordBytes || !DecodeFront(header))
        return false;
    Buffer.remove(0, CodewordBytes);
    Status = int(header.GetByte(1));
    TotalMessages = int(header.GetTotal());
    MessageNumber = int(header.GetNumber());
    Announced = true;
    if (TotalMessages > 1)
        Permille = int(qint64(MessageNumber) * 1000 / TotalMessages);
    ExpectedBytes -= CodewordBytes;
    State = TState::Body;
    return true;
}

bool TKvrMessageReader::ReadBody()
{
    if (Buffer.size() < ExpectedBytes)
        return false;
    // A number already inside the list came before: it is not stored again.
    if (MessageList.size() < MessageNumber + 1) {
        // Skipped numbers become empty entries: a jump from 2 to 4 leaves entry 3 empty, which
        // AssembleKvrPayload takes as a gap. The body's check bits are not tested until then.
        MessageList.resize(MessageNumber + 1);
        MessageList[MessageNumber] = Buffer.left(ExpectedBytes);
        ++StoredCount;
    }
    // A repeated message is removed and passed to MessageDone as well, so the reader moves on and
    // the acknowledgement rhythm keeps counting.
    Buffer.remove(0, ExpectedBytes);
    const bool last = MessageNumber == TotalMessages;
    MessageDone(last);
    if (!last)
        State = TState::Prefix;
    return true;
}

// ---- TKvrCollectionReader

TKvrCollectionReader::TKvrCollectionReader(const TKvrAddressing& addressing, std::function<void()> acknowledge,
                                           int ackInterval)
    : TKvrAnswerReader(std::move(acknowledge), ackInterval)
    , TwoHeaderPrefix(addressing.ReplyPrefix(3, 2))
    , OneHeaderPrefix(addressing.ReplyPrefix(3, 1))
{
}

// The three bytes kept from the header open the payload; 48 valid bits mean that nothing is cut
// from the last codeword.
QByteArray TKvrCollectionReader::Payload() const { return Header + AssembleKvrPayload(MessageList, 48).Bytes; }

bool TKvrCollectionReader::Step()
{
    switch (State) {
    case TState::Prefix: return FindPrefix();
    case TState::Headers: return ReadHeaders();
    case TState::Body: return ReadBody();
    }
    return false;
}

bool TKvrCollectionReader::FindPrefix()
{
    // A miss leaves the buffer as it was, so the second search sees the same bytes. Both prefixes
    // have the same length, which lets one trim serve both.
    if (!DropThrough(TwoHeaderPrefix)) {
        if (!DropThrough(OneHeaderPrefix)) {
            // Keep what could still begin either prefix.
            Buffer = Buffer.right(TwoHeaderPrefix.size() - 1);
            return false;
        }
        HeaderBytes = CodewordBytes;
    }
    State = TState::Headers;
    return true;
}

bool TKvrCollectionReader::ReadHeaders()
{
    TBlock header;
    // Waits for the full header length, so the second header is already in the buffer when it is
    // decoded below.
    if (Buffer.size() < HeaderBytes || !DecodeFront(header))
        return false;
    if (HeaderBytes == CodewordBytes) {
        // With a single header the high nibble counts the body's codewords: 3 means 24 bytes. With
        // two headers the count field of the first one does.
        ExpectedBytes = int(header.GetHighNibble()) * CodewordBytes;
        Status = int(header.GetByte(2));
    } else {
        ExpectedBytes = int(header.GetCount()) * CodewordBytes;
        LastValidBits = int(header.GetValidBits());
        Buffer.remove(0, CodewordBytes);
        if (!DecodeFront(header))
            return false;
        Status = int(header.GetByte(1));
    }
    // Taken from the header decoded last, the second one if there are two.
    Header = header.InfoBytes().right(3);
    Buffer.remove(0, CodewordBytes);
    State = TState::Body;
    return true;
}

bool TKvrCollectionReader::ReadBody()
{
    if (Buffer.size() < ExpectedBytes)
        return false;
    if (MessageList.isEmpty()) {
        MessageList.append(Buffer.left(ExpectedBytes));
        ++StoredCount;
    }
    Buffer.remove(0, ExpectedBytes);
    // One message, number and total 0: always the last.
    MessageDone(true);
    return true;
}

// ---- Assembling

TKvrPayload AssembleKvrPayload(const QList<QByteArray>& messages, int validBits)
{
    TKvrPayload payload;
    bool begun = false;  // numbering may start above 0: entries before the first message are no gap
    for (const QByteArray& message : messages) {
        if (message.isEmpty() && !begun)
            continue;
        begun = true;
        for (int pos = 0; pos < message.size(); pos += CodewordBytes) {
            TBlock block;
            if (!block.Decode(message.mid(pos, CodewordBytes))) {
                // The bytes gathered before the bad codeword are returned uncut, so callers must
                // look at Whole. An empty entry after the first message ends the same way.
                payload.Whole = false;
                return payload;
            }
            payload.Bytes += block.InfoBytes();
        }
        if (message.isEmpty()) {
            payload.Whole = false;
            return payload;
        }
    }
    // Drops the unused bytes of the last codeword: 16 valid bits keep 2 of 6, so 102 bytes become
    // 98. The division rounds down, so 20 bits also keep 2. Values of 56 or more would make the
    // cut negative, which qMax turns into 0.
    const int cut = InfoBytes - validBits / 8;
    if (payload.Bytes.size() < cut)
        payload.Bytes.clear();
    else
        payload.Bytes.chop(qMax(0, cut));
    return payload;
}
