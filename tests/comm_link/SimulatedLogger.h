#pragma once

// A simulated field logger on the master side of a pseudo-terminal, speaking the item protocol:
// it answers only at its own speed and data bits (so the wake-up must find them), selects, sends
// its identification block, stored data in checked blocks (sum or CRC, acknowledged with "*",
// repeated on "?"), value answers, and takes the clock. Faults on demand: a block damaged once,
// "?22" answers, silence, garbage. Header only, shared by the tests and the link bench.

#include "comm/link/LoggerItems.h"
#include "comm/records/CommRecords.h"
#include "tests/comm_link/PeerThread.h"
#include "tests/support/PtyPair.h"

#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QMap>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <poll.h>
#include <termios.h>
#include <thread>

class TSimulatedLogger : public TNotingPeer {
public:
    explicit TSimulatedLogger(TPtyPair& pty) : pty(pty) {}
    ~TSimulatedLogger() { Stop(); }

    // ---- Settings, set before Start
    int Speed = 9600;   // answers only while the line runs at this speed; 0 any
    int DataBits = 8;   // and with these data bits; 0 any
    QByteArray StationNumber = "0012345678";
    QStringList Sensors = {"0001", "0002"};
    int StationTypeCode = 0;
    QByteArray Firmware = "V100";
    int ItemsPerBlock = 28;
    int DamageBlockOnce = -1;   // block index sent damaged the first time
    int RepeatBlockOnce = -1;   // block index sent a second time after its acknowledgement
    int Answer22 = 0;           // answers "?22" to this many commands first
    bool Silent = false;
    bool Garbage = false;       // endless bytes without a CR
    double ClockOffsetSeconds = 0;  // the station clock's offset to the PC clock
    QByteArray LastStoredAt;        // hhmmss of the last stored value; empty: the station's time
    int BytesPerSecond = 0;     // line speed limit of the answers; 0 none
    bool ModemInFront = false;  // a Hayes modem answers "AT..." lines with "OK"
    QByteArray AlarmItems;      // the alarm records the station reports on "F0047"

    // Builds the stored data of a sensor: one value item per interval over the days.
    void AddStoredData(const QString& sensor, QDate first, int days, int valuesPerDay)
    {
        QList<QByteArray> items;
        items << "K06 0000" + sensor.toLatin1();
        for (int d = 0; d < days; ++d) {
            items << "K30 " + first.addDays(d).toString("dd.MM.yy").toLatin1();
            for (int v = 0; v < valuesPerDay; ++v) {
                const int minute = v * 1440 / valuesPerDay;
                items << "K51" + QByteArray::number(minute / 60 * 100 + minute % 60).rightJustified(4, '0') +
                             QByteArray::number((d * 31 + v * 7) % 100000).rightJustified(5, '0');
            }
        }
        SetStoredItems(sensor, items);
    }

    // Stored data of a sensor given as its items, sent in blocks of ItemsPerBlock items.
    void SetStoredItems(const QString& sensor, const QList<QByteArray>& items)
    {
        QList<QByteArray> blocks;
        for (qsizetype i = 0; i < items.size(); i += ItemsPerBlock) {
            QByteArray block;
            for (qsizetype j = i; j < qMin(items.size(), i + ItemsPerBlock); ++j)
                block += items[j];
            blocks << block;
        }
        data[sensor] = blocks;
    }

    // The modem in front of the station reports an incoming call that it answered.
    void Ring() { pty.Write("\r\nRING\r\n\r\nCONNECT 9600\r\n"); }

    QList<QByteArray> Commands() const { return Received(); }
    QByteArray LastClockCommand() const
    {
        std::lock_guard lock(mutex);
        return clockCommand;
    }
    qint64 BytesSent() const { return sent; }
    // A command is on its way to the running logger.
    bool Answering() const { return PeerAnswering(peer, pty.Master(), answering); }

    // A block as the logger sends it: payload, the K23 item with its check, CR.
    static QByteArray Block(const QByteArray& payload, bool crc, int number, bool last)
    {
        QByteArray block = payload + "K23" + QByteArray(1, char('0' + number)) + "      " + "0" + (last ? "1" : "0");
        const qsizetype k23 = block.size() - ItemLength;
        int check;
        if (crc) {
            const quint16 value = CalcCrc16Text(block, int(block.size()));
            check = quint16((value >> 8) | (value << 8));
        } else {
            quint16 sum = 0;
            for (char c : block)
                sum = quint16(sum + quint8(c));
            check = sum;
        }
        block.replace(k23 + 4, 6, QByteArray::number(check).rightJustified(6, '0'));
        return block + '\r';
    }

    QByteArray IdentBlock(bool crc) const
    {
        QByteArray items = "K011" + StationNumber.right(8) + "K012      " + StationNumber.left(2);
        for (const QString& sensor : Sensors)
            items += "K06 0000" + sensor.toLatin1();
        items += "K06100009700";  // kind 1: no sensor of its own
        items += "K80" + QByteArray::number(StationTypeCode).rightJustified(3, '0') + "  " + Firmware;
        return Block(items, crc, 1, true);
    }

private:
    bool LineMatches() const
    {
        termios tio{};
        if (::tcgetattr(pty.Master(), &tio) != 0)
            return true;
        const speed_t codes[][2] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                                    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
        int speed = 0;
        for (const auto& [value, code] : codes)
            if (::cfgetospeed(&tio) == code)
                speed = int(value);
        const int bits = (tio.c_cflag & CSIZE) == CS7 ? 7 : 8;
        return (Speed == 0 || speed == Speed) && (DataBits == 0 || bits == DataBits);
    }

    void Send(const QByteArray& bytes)
    {
        if (BytesPerSecond <= 0) {
            pty.Write(bytes);
            answering = false;
        } else {
            // Paced in small pieces, as a line of that speed would deliver them; an idle line
            // gains no credit for later.
            if (pacing.elapsed() > paced * 1000 / BytesPerSecond) {
                pacing.restart();
                paced = 0;
            }
            for (qsizetype i = 0; i < bytes.size(); i += 64) {
                pty.Write(bytes.mid(i, 64));
                answering = false;
                paced += qMin<qsizetype>(64, bytes.size() - i);
                const qint64 due = paced * 1000 / BytesPerSecond;
                while (pacing.elapsed() < due)
                    ::poll(nullptr, 0, 1);
            }
        }
        sent += bytes.size();
    }

    void SendBlock()
    {
        const QList<QByteArray>& blocks = *current;
        const bool last = blockIndex == blocks.size() - 1;
        QByteArray block = Block(blocks[blockIndex], crcMode, blockIndex % 9 + 1, last);
        if (blockIndex == DamageBlockOnce && !damaged) {
            damaged = true;
            block[5] = block[5] == 'X' ? 'Y' : 'X';
        }
        Send(block);
    }

    void Handle(const QByteArray& line)
    {
        Note(line);
        if (Silent)
            return;
        if (Garbage) {
            Send(QByteArray(2000, 'K'));
            return;
        }
        // "ATA" answers a ringing call at once; with none, the modem finds no carrier.
        if (ModemInFront && line.toUpper() == "ATA") {
            Send("\r\nNO CARRIER\r\n");
            return;
        }
        // "+++" escapes to the modem's command mode before a hang-up command.
        if (ModemInFront && QByteArray(line).replace("+++", "").toUpper().startsWith("AT")) {
            Send("\r\nOK\r\n");
            return;
        }
        if (!LineMatches())
            return;
        if (Answer22 > 0 && line != "*" && line != "?") {
            --Answer22;
            Send("?22\r");
            return;
        }
        if (line == "*" && current) {
            if (blockIndex == RepeatBlockOnce && !repeated) {
                repeated = true;  // as if our acknowledgement had been lost
                SendBlock();
            } else if (blockIndex + 1 < current->size()) {
                ++blockIndex;
                SendBlock();
            }
            return;
        }
        if (line == "?" && current) {
            SendBlock();
            return;
        }
        current = nullptr;
        if (line.startsWith("F0047") && !AlarmItems.isEmpty()) {
            Send(Block("K011" + StationNumber.right(8) + "K012      " + StationNumber.left(2) + AlarmItems, crcMode, 1,
                       true));
        } else if (line.startsWith("F0000")) {
            Send(IdentBlock(crcMode));
        } else if (line.startsWith("F0001G")) {
            const QString sensor = QString::fromLatin1(line.mid(6, 4));
            if (!data.contains(sensor) || data[sensor].isEmpty()) {
                Send(Block("K06 0000" + sensor.toLatin1(), crcMode, 1, true));
                return;
            }
            current = &data[sensor];
            blockIndex = 0;
            SendBlock();
        } else if (line.startsWith("F0012")) {
            Send(Block("K32 " + QDate::currentDate().toString("dd.MM.yy").toLatin1() + "K33EVENT0001", crcMode, 1, true));
        } else if (line.startsWith("F0029G") || line.startsWith("F0017G")) {
            const QDateTime now = QDateTime::currentDateTime().addMSecs(qint64(ClockOffsetSeconds * 1000));
            const QByteArray sensor = line.mid(6, 4) == "0000" ? Sensors.value(0).toLatin1() : line.mid(6, 4);
            Send(Block("K06 0000" + sensor + "K28 " + now.date().toString("dd.MM.yy").toLatin1() + "K24 " +
                           now.time().toString("hh:mm:ss").toLatin1() + "K20        3" + "012345" +
                           (line.startsWith("F0029G") && !LastStoredAt.isEmpty() ? LastStoredAt
                                                                                 : now.time().toString("hhmmss").toLatin1()),
                       crcMode, 1, true));
        } else if (line.startsWith("F00070")) {
            Send("*\r");
            Speed = line.mid(7).toInt();
        } else if (line.startsWith("F0037")) {
            crcMode = true;
            Send("*\r");
        } else if (line.startsWith("F0023")) {
            std::lock_guard lock(mutex);
            clockCommand = line;
            Send("*\r");
        } else if (line.startsWith("S")) {
            Send("*00\r");
        } else {
            Send("*\r");
        }
    }

    void Run() override
    {
        pacing.start();
        QByteArray pending;
        while (peer.Running()) {
            pollfd p{pty.Master(), POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            answering = true;
            char buffer[512];
            const ssize_t n = ::read(pty.Master(), buffer, sizeof buffer);
            if (n > 0)
                pending.append(buffer, int(n));
            qsizetype cr;
            while ((cr = pending.indexOf('\r')) >= 0) {
                const QByteArray line = pending.left(cr);
                pending.remove(0, cr + 1);
                if (!line.isEmpty())
                    Handle(line);
            }
            answering = false;  // not answered (a wrong speed, silence) or not a whole line yet
        }
    }

    TPtyPair& pty;
    QByteArray clockCommand;
    QMap<QString, QList<QByteArray>> data;
    const QList<QByteArray>* current = nullptr;
    int blockIndex = 0;
    bool damaged = false;
    bool repeated = false;
    bool crcMode = false;
    std::atomic<qint64> sent{0};
    qint64 paced = 0;
    QElapsedTimer pacing;
};
