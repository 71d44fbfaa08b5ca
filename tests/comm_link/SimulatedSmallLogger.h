#pragma once

// A simulated small water-level logger on the master side of a pseudo-terminal: it answers the
// wake-up and selection, sends its identification block, its day records in numbered binary
// blocks (acknowledged byte by byte), its whole memory or its parameter block with a 16-bit sum,
// and takes a parameter telegram. Like a real one it sends its newest day while still recording
// it: the last day of its stream announces no next day and has no end byte; other streams a real
// one sends are built from its day records (a closed day announces the next). Faults on demand: a
// block with a bad sum, a repeated block, a "?" first, a block announced too large for the buffer,
// a block begun with STX, a pause in the middle of a block, silence, no EOT after the blocks, a
// stray EOT byte (line noise) before a block.
// Header only, shared by the tests and the link bench.

#include "tests/comm_link/SimulatedLogger.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>

class TSimulatedSmallLogger : public TNotingPeer {
public:
    explicit TSimulatedSmallLogger(TPtyPair& pty) : pty(pty) {}
    ~TSimulatedSmallLogger() { Stop(); }

    // ---- Settings, set before Start
    int StationTypeCode = 81;
    QByteArray Firmware = "V120";
    QByteArray LaterFirmware;      // reported from the second identification on, when set
    QByteArray StationNumber = "0012345678";
    QStringList Sensors = {"0001"};
    QByteArray IdentDate;          // the K25 date "dd.mm.yy"; none when empty
    QByteArray Stream;             // the joined block data of a sensor read
    int BlockSize = 100;           // data bytes per block
    QByteArray Memory;             // the answer data of "F1001" (write address + memory)
    QByteArray Parameters;         // the answer data of "F1000"
    int SumStart = 0x1235;
    int TelegramLength = 0;        // the bytes of an "F1003" telegram, CR included
    int BytesPerSecond = 0;        // pacing of the answers; 0 none
    // Faults
    int BadSumBlockOnce = -1;      // block index sent with a bad sum the first time
    int RepeatBlockOnce = -1;      // block index sent again after its acknowledgement
    int OversizeBeforeBlock = -1;  // block index preceded once by a header announcing 2000 bytes
    QByteArray OversizeData = QByteArray(40, 'x');  // what follows that header
    int OversizeDataAfterMs = 0;   // its delay after the header; 0 in the same write
    bool OversizeDelayIdle = false; // the line is quiet meanwhile (the link's clock runs on)
    int StxBlockOnce = -1;         // block index begun once with STX
    int NoiseEotBeforeBlock = -1;  // block index preceded once by a stray 0x04 on the line
    int NoiseEotGapMs = 0;         // the quiet time between that byte and the block
    int PauseBlockOnce = -1;       // block index sent once with a pause after PauseAfterBytes bytes
    int PauseAfterBytes = 0;       // of the block as sent (start byte and header included)
    // The pause itself, once the link has taken every byte before it (a test leaps its link clock
    // here); the rest of the block follows when it returns.
    std::function<void()> MidBlockPause;
    bool QuestionFirst = false;    // answers the first block command with "?"
    bool SilentBlocks = false;     // never answers a block command
    bool SilentAfterBlocks = false; // sends every block but never the EOT
    bool NoisyBlocks = false;      // answers a block command with endless bytes that start nothing
    bool SilentMemory = false;     // never answers a memory command
    bool BadMemorySum = false;
    bool NoStartByte = false;      // answers "F1001" at once, without waiting for "S"

    // Received(): commands (without CR) and single control bytes ("<ACK>", "<NAK>", "<CAN>", "<S>")
    // in order.
    QByteArray Telegram() const
    {
        std::lock_guard lock(mutex);
        return telegram;
    }
    int AnswerSpeed() const { return answerSpeed; }
    qint64 BytesSent() const { return sent; }
    // A command is on its way to the running logger.
    bool Answering() const { return PeerAnswering(peer, pty.Master(), answering); }

    static QByteArray Block(const QByteArray& data, int number, char start = 0x01)
    {
        int sum = 0;
        for (char b : data)
            sum += std::uint8_t(b);
        QByteArray block(1, start);
        block += char(data.size() >> 8);
        block += char(data.size() & 0xFF);
        block += char(number & 0xFF);
        block += data;
        block += char((sum >> 8) & 0xFF);
        block += char(sum & 0xFF);
        return block;
    }
    // One day record of a Quintarra of March 2024 from 00:00: an absolute first value 0x100 +
    // First, then differences (+3, -1). With a time step every value carries its time, the first
    // one step after midnight, so that the last of a whole day lies at 24:00:00, or at 00:00:00.
    struct TDay {
        int Date = 1;
        int IntervalIndex = 12;
        int Values = 24;
        int First = 0;
        int TimeStep = 0;          // seconds; 0: values without times
        bool AnnouncesNext = true; // the header names the next day's address
        bool Closed = true;        // the end byte follows
        bool FromMidnight = false; // the first timed value lies at 00:00:00
        int Decimals = 2;
        int TimeOffset = 0;        // seconds, even: every time lies this far after its place
        int ClockSetBefore = -1;   // the logger's clock was set before this value: from it on
        int ClockShift = 0;        // every time lies this many seconds (even) later
    };
    static QByteArray DayRecord(const TDay& day)
    {
        QByteArray record = QByteArray::fromRawData("\x18\x03", 2) + char(day.Date) + QByteArray(2, '\0');
        record += day.AnnouncesNext ? QByteArray("\x01\x01", 2) : QByteArray(2, '\0');
        record += char(day.IntervalIndex);
        record += char(day.TimeStep > 0 ? 1 : 0); // status: every value carries its time
        record += char(day.Decimals);
        for (int v = 0; v < day.Values; ++v) {
            record +=
                v == 0 ? QByteArray("\xFE\x01", 2) + char(day.First) : QByteArray(1, char(v % 2 ? 3 : 129));
            if (day.TimeStep > 0) {
                const int shift = day.ClockSetBefore >= 0 && v >= day.ClockSetBefore ? day.ClockShift : 0;
                const int time = ((day.FromMidnight ? v : v + 1) * day.TimeStep + day.TimeOffset + shift) / 2; // in steps of 2 seconds
                record += char(time >> 8);
                record += char(time & 0xFF);
            }
        }
        if (day.Closed)
            record += char(0xFF);
        return record;
    }
    // The days as a block stream: a leading byte, then their records.
    static QByteArray StreamOf(std::initializer_list<TDay> days)
    {
        QByteArray stream(1, '\0');
        for (const TDay& day : days)
            stream += DayRecord(day);
        return stream;
    }
    // Days without times from 1 March 2024 as a block stream: a leading byte, then each day at the
    // interval index. The last day is the one being recorded: it announces no next day, holds the
    // first half of its values and has no end byte yet.
    static QByteArray DayStream(int days, int intervalIndex, int valuesPerDay)
    {
        QByteArray stream(1, '\0');
        for (int d = 0; d < days; ++d) {
            const bool newest = d == days - 1;
            const int values = newest ? qMax(1, valuesPerDay / 2) : valuesPerDay;
            stream += DayRecord({1 + d, intervalIndex, values, d, 0, !newest, !newest});
        }
        return stream;
    }
    // A memory or parameter answer: data, 16-bit sum from the start value, CR.
    static QByteArray SummedAnswer(const QByteArray& data, int sumStart)
    {
        int sum = sumStart;
        for (char b : data)
            sum += std::uint8_t(b);
        return data + char((sum >> 8) & 0xFF) + char(sum & 0xFF) + '\r';
    }

private:
    void Send(const QByteArray& bytes)
    {
        if (BytesPerSecond <= 0) {
            pty.Write(bytes);
        } else {
            // Paced in small pieces, as a line of that speed delivers them.
            QElapsedTimer pacing;
            pacing.start();
            for (qsizetype i = 0; i < bytes.size(); i += 64) {
                pty.Write(bytes.mid(i, 64));
                const qint64 due = qMin<qint64>(i + 64, bytes.size()) * 1000 / BytesPerSecond;
                while (pacing.elapsed() < due)
                    ::poll(nullptr, 0, 1);
            }
        }
        sent += bytes.size();
    }

    int LineSpeed() const
    {
        termios tio{};
        if (::tcgetattr(pty.Master(), &tio) != 0)
            return 0;
        const speed_t code = ::cfgetospeed(&tio);
        return code == B38400 ? 38400 : code == B57600 ? 57600 : code == B19200 ? 19200 : code == B9600 ? 9600 : 0;
    }

    int BlockCount() const { return int((Stream.size() + BlockSize - 1) / BlockSize); }

    void SendBlock()
    {
        if (blockIndex >= BlockCount()) {
            if (!SilentAfterBlocks)
                Send(QByteArray(1, 0x04));
            return;
        }
        const int number = (blockIndex + 1) % 256;
        if (blockIndex == OversizeBeforeBlock && !oversized) {
            oversized = true;
            const QByteArray header = QByteArray("\x01\x07\xD0", 3) + char(number);
            if (OversizeDataAfterMs <= 0) {
                Send(header + OversizeData);
                return;
            }
            Send(header);
            answering = !OversizeDelayIdle;
            std::this_thread::sleep_for(std::chrono::milliseconds(OversizeDataAfterMs));
            answering = true;
            Send(OversizeData);
            return;
        }
        if (blockIndex == NoiseEotBeforeBlock && !noiseSent) {
            noiseSent = true;
            Send(QByteArray(1, 0x04));
            answering = false; // the line is quiet meanwhile (the link's clock runs on)
            std::this_thread::sleep_for(std::chrono::milliseconds(NoiseEotGapMs));
            answering = true;
        }
        QByteArray block = Block(Stream.mid(blockIndex * BlockSize, BlockSize), number);
        if (blockIndex == StxBlockOnce && !stxSent) {
            stxSent = true;
            block[0] = 0x02;
        }
        if (blockIndex == BadSumBlockOnce && !badSumSent) {
            badSumSent = true;
            block[block.size() - 1] = char(block[block.size() - 1] ^ 0x5A);
        }
        if (blockIndex == PauseBlockOnce && !pauseSent) {
            pauseSent = true;
            Send(block.left(PauseAfterBytes));
            QElapsedTimer bound;
            bound.start();
            while (pty.SlaveInputWaiting() && bound.elapsed() < 5000)
                ::poll(nullptr, 0, 1);
            if (MidBlockPause)
                MidBlockPause();
            block.remove(0, PauseAfterBytes);
        }
        Send(block);
    }

    void HandleControl(char c)
    {
        if (c == 0x06) {
            Note("<ACK>");
            if (!inBlocks)
                return;
            if (blockIndex >= BlockCount()) {
                inBlocks = false;  // our EOT was acknowledged
            } else if (blockIndex == RepeatBlockOnce && !repeated) {
                repeated = true;  // as if the acknowledgement had come too late
                SendBlock();
                ++blockIndex;
            } else {
                ++blockIndex;
                SendBlock();
            }
        } else if (c == 0x15) {
            Note("<NAK>");
            if (inBlocks)
                SendBlock();
        } else if (c == 0x18) {
            Note("<CAN>");
            inBlocks = false;
            noisy = false;
        }
    }

    void SendMemory()
    {
        answerSpeed = LineSpeed();
        QByteArray answer = SummedAnswer(Memory, SumStart);
        if (BadMemorySum)
            answer[answer.size() - 2] = char(answer[answer.size() - 2] ^ 1);
        Send(answer);
    }

    void HandleLine(const QByteArray& line)
    {
        Note(line);
        if (line.startsWith("F1005G")) {
            if (SilentBlocks)
                return;
            if (NoisyBlocks) {
                noisy = true;
                return;
            }
            if (QuestionFirst && !questioned) {
                questioned = true;
                Send("?");
                return;
            }
            inBlocks = true;
            blockIndex = 0;
            SendBlock();
        } else if (line.startsWith("F1001")) {
            if (!SilentMemory)
                memoryDue = true;  // sent on the start byte
        } else if (line.startsWith("F1000")) {
            Send(SummedAnswer(Parameters, SumStart));
        } else if (line.startsWith("F0000")) {
            QByteArray items = "K011" + StationNumber.right(8) + "K012      " + StationNumber.left(2);
            for (const QString& sensor : Sensors)
                items += "K06 0000" + sensor.toLatin1();
            if (!IdentDate.isEmpty())
                items += "K25 " + IdentDate;
            const bool later = ++identifications > 1 && !LaterFirmware.isEmpty();
            items += "K80" + QByteArray::number(StationTypeCode).rightJustified(3, '0') + "  " +
                     (later ? LaterFirmware : Firmware);
            Send(TSimulatedLogger::Block(items, false, 1, true));
        } else {
            Send("*\r");
        }
    }

    void Take(QByteArray& pending)
    {
        while (!pending.isEmpty()) {
            if (!telegramBytes.isEmpty() || pending.startsWith("F1003")) {
                const qsizetype take = qMin<qsizetype>(TelegramLength - telegramBytes.size(), pending.size());
                telegramBytes += pending.left(take);
                pending.remove(0, take);
                if (telegramBytes.size() < TelegramLength)
                    return;
                {
                    std::lock_guard lock(mutex);
                    telegram = telegramBytes;
                    received << "F1003";
                }
                telegramBytes.clear();
                Send("*\r");
                continue;
            }
            const char c = pending[0];
            if (c == 0x06 || c == 0x15 || c == 0x18) {
                pending.remove(0, 1);
                HandleControl(c);
                continue;
            }
            if (c == 'S' && memoryDue) {
                pending.remove(0, 1);
                Note("<S>");
                memoryDue = false;
                SendMemory();
                continue;
            }
            const qsizetype cr = pending.indexOf('\r');
            if (cr < 0)
                return;
            const QByteArray line = pending.left(cr);
            pending.remove(0, cr + 1);
            if (line.isEmpty())
                continue;
            HandleLine(line);
            // A logger without a start byte answers its memory at once.
            if (memoryDue && NoStartByte) {
                memoryDue = false;
                SendMemory();
            }
        }
    }

    void Run() override
    {
        QByteArray pending;
        while (peer.Running()) {
            if (noisy)
                pty.Write(QByteArray(64, 'x'));
            pollfd p{pty.Master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            answering = true;
            char buffer[512];
            const ssize_t n = ::read(pty.Master(), buffer, sizeof buffer);
            if (n > 0)
                pending.append(buffer, int(n));
            Take(pending);
            answering = false;
        }
    }

    TPtyPair& pty;
    std::atomic<int> answerSpeed{0};
    std::atomic<qint64> sent{0};
    QByteArray telegram, telegramBytes;
    bool inBlocks = false;
    int blockIndex = 0;
    bool badSumSent = false, repeated = false, oversized = false, stxSent = false, questioned = false,
         pauseSent = false, noiseSent = false;
    bool memoryDue = false;
    bool noisy = false;
    int identifications = 0;
};
