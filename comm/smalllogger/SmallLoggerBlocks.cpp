/*
 * Builds read commands, works out waits and checks answers, all from values passed in.
 * TBlockStream::Accept measures a numbered block with BlockRestLength and holds the only state:
 * the next number, the joined data and the block sizes. A memory answer is checked by
 * CheckedMemoryAnswer, for which MemoryReadOf supplies the length and sum start of the logger.
 */
#include "comm/smalllogger/SmallLoggerBlocks.h"

#include "comm/smalllogger/SmallLoggerMemory.h"

#include <algorithm>
#include <cmath>

namespace {

int Word(const QByteArray& bytes, int index) {
    // Without the unsigned casts a byte from 0x80 up could be sign-extended and spoil the word.
    return (std::uint8_t(bytes[index]) << 8) | std::uint8_t(bytes[index + 1]);
}

int Sum16(const QByteArray& bytes, int start, int count) {
    int sum = 0;
    for (int i = start; i < start + count; ++i) sum += std::uint8_t(bytes[i]);
    return sum & 0xFFFF;
}

QString DayMonthYear(TDateTime date) {
    int year = 0, month = 0, day = 0;
    DecodeDate(date, year, month, day);
    return QString::asprintf("%02d%02d%02d", day, month, year % 100);
}

}  // namespace

QByteArray BlockReadCommand(const QString& sensor, TDateTime from, TDateTime to) {
    QString command = QStringLiteral("F1005G") + sensor;
    if (from > 0) command += u'D' + DayMonthYear(from) + DayMonthYear(to);
    return command.toLatin1() + '\r';
}

int AnnouncedBlockRest(const QByteArray& header) { return header.size() < 3 ? -1 : Word(header, 0) + 2; }

int BlockRestLength(const QByteArray& header) {
    const int rest = AnnouncedBlockRest(header);
    // A short header's -1 passes this test as -3 and is returned as it is.
    return rest - 2 > BlockMaxData ? -1 : rest;
}

bool TBlockStream::Accept(char start, const QByteArray& block) {
    if (start != BlockSOH || block.size() < 3) return false;
    const int rest = BlockRestLength(block);
    if (rest < 0 || block.size() != 3 + rest) return false;
    const int number = std::uint8_t(block[2]);
    const int size = rest - 2;
    // A refused block changes nothing, so the same number can be sent again.
    if (number != Expected || Word(block, 3 + size) != Sum16(block, 3, size)) return false;
    // Data past BlockStreamMax is dropped, but the block still counts as taken and the numbering
    // goes on.
    Joined += block.mid(3, std::min<qsizetype>(size, BlockStreamMax - Joined.size()));
    Expected = (number + 1) % 256;
    LastSize = size;
    LargestSize = std::max(LargestSize, size);
    return true;
}

int BlockTimeout(int stationType, TDateTime identDate, TDateTime from) {
    constexpr int Longest = 29000;
    if (identDate <= 0 || from <= 0) return Longest;
    const double perDay = stationType == SmallLoggerCirrel ? 24 : 8;
    const double ms = std::nearbyint(from - identDate) * perDay + 2000;
    return int(std::min<double>(ms, Longest));
}

int AllowedBlockErrors(int timeoutMs) {
    if (timeoutMs <= 0) timeoutMs = 25000;
    // 29000 ms gives 2 errors, 10000 ms 6, and 4000 ms 10 instead of 15.
    return std::clamp(60000 / timeoutMs, 2, 10);
}

TMemoryRead MemoryReadOf(int stationType, const QString& version, bool infraredCommand) {
    TMemoryRead read;
    read.Command = infraredCommand ? "F10010" : "F1001 ";
    const bool brontal = stationType == SmallLoggerBrontal;
    read.NoStartByte = brontal && version.startsWith(u'X') && FirmwareNumber(version) <= 120;
    read.SumStart = brontal && BrontalVersionFlags(version) ? 0x1234 : 0x1235;
    // The ring size, 2 leading bytes, 2 sum bytes and the CR: 32768 + 5 or 16384 + 5.
    read.Length = stationType == SmallLoggerQuintarra ? 32773 : 16389;
    return read;
}

int MemoryReadTimeout(int length, int speed, int firstByteTimeout) {
    return int(std::nearbyint(length / (speed / 10.0) * 1000 * 2 + 1000)) + firstByteTimeout;
}

QByteArray CheckedMemoryAnswer(const QByteArray& answer, int length, int sumStart) {
    if (length < 3) return {};
    const qsizetype firstTail = std::max<qsizetype>(0, answer.size() - 40);
    const qsizetype cr = answer.lastIndexOf('\r');
    // Up to 39 stray bytes may follow the CR; the answer is counted back from it, so noise in
    // front is dropped too.
    if (cr < firstTail || cr + 1 < length) return {};
    const QByteArray framed = answer.mid(cr + 1 - length, length);
    const int dataLength = length - 3;
    if (Word(framed, dataLength) != ((sumStart + Sum16(framed, 0, dataLength)) & 0xFFFF)) return {};
    return framed.left(dataLength);
}
