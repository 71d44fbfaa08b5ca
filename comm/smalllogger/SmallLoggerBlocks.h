#pragma once

// The small loggers' numbered data blocks and memory answers, without a link: what a block
// header announces, whether a block is taken, the joined stream, and the check of a memory
// or parameter answer.

#include "core/base/DateHelpers.h"

#include <QByteArray>
#include <QString>

constexpr char BlockSOH = 0x01;
constexpr char BlockSTX = 0x02;
constexpr char BlockEOT = 0x04;
constexpr char BlockACK = 0x06;
constexpr char BlockNAK = 0x15;
constexpr char BlockCAN = 0x18;
constexpr int BlockBufferSize = 1280;
constexpr int BlockMaxData = BlockBufferSize - 6;
constexpr int BlockStreamMax = 34814;

// "F1005G" + sensor, with "D" + ddmmyy(from) + ddmmyy(to) when from is given (above 0), + CR.
QByteArray BlockReadCommand(const QString& sensor, TDateTime from, TDateTime to);

// The bytes that follow a block's 3 header bytes (size high, size low, number) as the header
// announces them: the data and the 2 sum bytes; -1 for a header of fewer than 3 bytes.
int AnnouncedBlockRest(const QByteArray& header);
// The same, but -1 also when the data would not fit the block buffer, so the block is refused (the
// link lets its data pass unkept).
int BlockRestLength(const QByteArray& header);

// The joined data of the blocks taken so far.
class TBlockStream {
public:
    // A received block: start byte, the 3 header bytes, then what came of the rest. True when it
    // is taken: it began with SOH, carries the expected number, is complete and its sum matches.
    bool Accept(char start, const QByteArray& block);
    int ExpectedNumber() const { return Expected; }
    const QByteArray& Data() const { return Joined; }
    // The last block taken is shorter than an earlier one: the logger fills its blocks, so this one
    // holds the rest of its data and nothing follows it but the EOT. After any other block (or
    // before the first) an EOT byte may be noise with the logger's next block still to come.
    bool EndsWithRemainder() const { return LastSize < LargestSize; }

private:
    int Expected = 1;
    QByteArray Joined;
    int LastSize = 0;
    int LargestSize = 0;
};

// Milliseconds to wait for a block: from the days between the identification's date and the
// first day asked for (24 ms a day for type 82, else 8), + 2000, at most 29000; 29000 when either
// date is missing (0 or less).
int BlockTimeout(int stationType, TDateTime identDate, TDateTime from);
// Errors allowed in a row for a block time-out (25000 when 0 or less): 60000 / time-out,
// between 2 and 10.
int AllowedBlockErrors(int timeoutMs);

// How a whole memory is read ("F1001"): the command (with "0" over infrared, except path kind 12,
// else a blank), whether the logger answers without a start byte "S", the sum start value and the
// expected answer length with sum and CR.
struct TMemoryRead {
    QByteArray Command;
    bool NoStartByte = false;
    int SumStart = 0;
    int Length = 0;
};
TMemoryRead MemoryReadOf(int stationType, const QString& version, bool infraredCommand);

// Milliseconds a memory answer of length bytes may take at speed baud (10 bits a byte), twice
// over, + 1000, + the first-byte time-out.
int MemoryReadTimeout(int length, int speed, int firstByteTimeout);

// A memory or parameter answer: the length bytes ending with a CR among the last 40 bytes are
// data, sum high, sum low, CR. The data (length - 3 bytes) when the sum is the start value plus
// the 16-bit sum of the data; empty otherwise.
QByteArray CheckedMemoryAnswer(const QByteArray& answer, int length, int sumStart);
