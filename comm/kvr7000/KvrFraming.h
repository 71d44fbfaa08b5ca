#pragma once

// The framing of a KVR7000 transfer, without a port: the address codewords of a request and of
// the expected reply, the acknowledgement rhythm, the reading of data messages from the bytes
// as they arrive, and the joining of the messages into one payload.

#include "KvrCodeword.h"
#include "KvrFunctions.h"

#include <QByteArray>
#include <QList>
#include <functional>

// Result flags of a transfer (0 while it runs).
constexpr quint64 KvrTransferComplete = 4;
constexpr quint64 KvrCheckFailed = 16;
constexpr quint64 KvrTimedOut = 64;
constexpr quint64 KvrCancelled = 128;

constexpr int KvrNoReceiver = 4095;

// The address codewords between this computer's receiving station and a logger. A logger in
// the same country and commune is addressed in the short form (one address codeword); any other
// carries a long-address codeword in front of every request and every answer.
class TKvrAddressing {
public:
    TKvrAddressing(const TKvrAddress& own, const TKvrAddress& station);

    bool LongForm() const { return !OwnLong.isEmpty(); }
    // Own long-address codeword, the request address codeword with this kind and sub-kind, then
    // one data codeword per 6 information bytes.
    QByteArray Request(unsigned kind, unsigned subKind, const QList<QByteArray>& dataInfo) const;
    // The bytes an answer of this kind and sub-kind begins with.
    QByteArray ReplyPrefix(unsigned kind, unsigned subKind) const;
    // Sent after a received message when the rhythm asks for it.
    QByteArray Acknowledgement() const { return Request(2, 2, {}); }

private:
    QByteArray OwnLong;
    QByteArray StationLong;
    TBlockADR RequestAddress;
    TBlockADR ReplyAddress;
};

// When to acknowledge: an interval n > 0 acknowledges every n-th message (the first one after
// message n + 1) and the last; a negative interval only the last; 0 never.
class TKvrAckRhythm {
public:
    explicit TKvrAckRhythm(int interval);
    // Called once per complete message; true when it is to be acknowledged.
    bool Due(bool lastMessage);

private:
    int Interval;
    int Counter;
};

// What the readers of an answer share: the received bytes not yet used, the messages by number,
// the status byte, the acknowledgement rhythm and the result flags. Chunks may split or join
// codewords and messages anywhere.
class TKvrAnswerReader {
public:
    TKvrAnswerReader(std::function<void()> acknowledge, int ackInterval);
    virtual ~TKvrAnswerReader() = default;

    // Takes the next received chunk; returns the result flags so far.
    quint64 Feed(const QByteArray& chunk);

    quint64 Result() const { return Flags; }
    // Message bytes by message number; numbers that never came stay empty.
    const QList<QByteArray>& Messages() const { return MessageList; }
    int ValidBits() const { return LastValidBits; }
    int StatusByte() const { return Status; }
    // Per mille of the transfer received.
    int Progress() const { return Permille; }
    // What the status window says of the answer so far (total and number of the current message).
    virtual QString StatusText() const { return {}; }
    // Whether the status byte is the logger's last word on this transfer (the current message is
    // its last).
    virtual bool AtLastMessage() const = 0;
    // Whether the reader is inside a message it has not stored yet. Only the bytes of such messages
    // and the messages stored are progress: foreign bytes and repeated messages are not.
    virtual bool ReadingNewMessage() const = 0;
    int StoredMessages() const { return StoredCount; }

protected:
    // Uses what the buffer holds; false when more bytes are needed.
    virtual bool Step() = 0;
    // Whether the first bytes announced are what progress counts (only while there is one message).
    virtual bool CountsBytes() const = 0;
    // Drops everything up to and including prefix; false when it has not come yet.
    bool DropThrough(const QByteArray& prefix);
    // The codeword at the front of the buffer, decoded; sets the check flag when it is bad.
    bool DecodeFront(TBlock& block);
    void MessageDone(bool last);

    QByteArray Buffer;
    QList<QByteArray> MessageList;
    int ExpectedBytes = 0;
    int LastValidBits = 48;
    int Status = 0;
    int Permille = 0;
    int StoredCount = 0;
    quint64 Flags = 0;

private:
    std::function<void()> Acknowledge;
    TKvrAckRhythm Rhythm;
    qint64 BytesReceived = 0;
};

// Reads the data messages of a parameter, sliding-file or mass-memory answer: the reply prefix,
// two header codewords (count and valid bits; status, total and message number), then the data
// codewords.
class TKvrMessageReader : public TKvrAnswerReader {
public:
    TKvrMessageReader(const QByteArray& replyPrefix, std::function<void()> acknowledge, int ackInterval);

    int Total() const { return TotalMessages; }
    int Number() const { return MessageNumber; }
    QString StatusText() const override;
    bool AtLastMessage() const override { return Announced && MessageNumber == TotalMessages; }
    bool ReadingNewMessage() const override;

private:
    enum class TState { Prefix, Header1, Header2, Body };
    bool Step() override;
    bool CountsBytes() const override { return TotalMessages <= 1; }
    bool ReadHeader1();
    bool ReadHeader2();
    bool ReadBody();

    QByteArray Prefix;
    TState State = TState::Prefix;
    int TotalMessages = 0;
    int MessageNumber = 0;
    bool Announced = false;  // a second header was read
};

// Reads a collection-file answer: one message, either with two headers (after the reply prefix
// of sub-kind 2) or with one (sub-kind 1), whose last header ends with the 3-byte collection
// header.
class TKvrCollectionReader : public TKvrAnswerReader {
public:
    TKvrCollectionReader(const TKvrAddressing& addressing, std::function<void()> acknowledge, int ackInterval);

    const QByteArray& CollectionHeader() const { return Header; }
    bool AtLastMessage() const override { return State == TState::Body; }
    bool ReadingNewMessage() const override { return State == TState::Body && MessageList.isEmpty(); }
    // The collection header followed by the data of the message.
    QByteArray Payload() const;

private:
    enum class TState { Prefix, Headers, Body };
    bool Step() override;
    bool CountsBytes() const override { return true; }
    bool FindPrefix();
    bool ReadHeaders();
    bool ReadBody();

    QByteArray TwoHeaderPrefix;
    QByteArray OneHeaderPrefix;
    int HeaderBytes = 16;
    TState State = TState::Prefix;
    QByteArray Header;
};

// The information bytes of the valid codewords of all messages in number order, up to the first
// gap: a codeword that fails its check or is cut short, or a message missing after one that came.
// Records run on across codewords and messages, so nothing after a gap can be read in step: a
// walk there would take stray bytes for values. Only a payload without a gap loses the bytes of
// its last codeword beyond validBits.
struct TKvrPayload {
    QByteArray Bytes;
    bool Whole = true;  // no gap
};
TKvrPayload AssembleKvrPayload(const QList<QByteArray>& messages, int validBits);
