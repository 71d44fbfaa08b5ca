#pragma once

// A sonde on COM5, which is a pseudo-terminal whose master the simulated sonde speaks on.

#include "comm/link/ComPortOwners.h"
#include "comm/link/LinkClock.h"
#include "platform/port/XmodemChannel.h"
#include "platform/port/Vport.h"
#include "tests/sonde_link/SimulatedSonde.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

constexpr int SondeTestPort = 5;

class SondeFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(SondeTestPort, pty.SlavePath);
        SetComPortOwner(SondeTestPort, ComPortFree);
    }
    void TearDown() override
    {
        sonde.Stop();
        InstallLinkClock(nullptr);
        SetComPortDevice(SondeTestPort, {});
        SetComPortOwner(SondeTestPort, ComPortFree);
        CommDebugMode = false;
    }

    // A firmware file of bytes in folder, as the software page sends it; its path.
    static QString WriteFirmware(const QString& folder, int bytes)
    {
        QFile firmware(folder + "/MPL.342");
        firmware.open(QIODevice::WriteOnly);
        firmware.write(QByteArray(bytes, 'f'));
        return firmware.fileName();
    }

    // The sonde sends data by XMODEM (1K blocks with CRC) on its side of the line, as a sonde in its
    // TTY mode does once asked: it waits for the receiver's "C", sends each block until it is
    // acknowledged, then the end. False when the receiver stays silent for timeoutMs or cancels.
    bool SendAsSonde(const QByteArray& data, int timeoutMs)
    {
        const auto answer = [&](const QByteArray& wanted) {
            QElapsedTimer waited;
            waited.start();
            while (waited.elapsed() < timeoutMs)
                for (const char c : pty.Read(20))
                    if (wanted.contains(c))
                        return c;
            return '\0';
        };
        if (answer("C") != 'C')
            return false;
        for (int at = 0, number = 1; at < data.size(); at += 1024, ++number) {
            QByteArray block = data.mid(at, 1024);
            block.append(1024 - block.size(), char(0x1A));
            const quint16 crc = XmodemCrc16(block.constData(), int(block.size()));
            const QByteArray frame = QByteArray(1, char(0x02)) + char(number) + char(~number) + block +
                                     char(crc >> 8) + char(crc & 0xFF);
            char reply = 0;
            do {
                pty.Write(frame);
                reply = answer("\x06\x15\x18");
            } while (reply == 0x15);
            if (reply != 0x06)
                return false;
        }
        pty.Write("\x04");
        return answer("\x06") == 0x06;
    }

    TPtyPair pty;
    TSimulatedSonde sonde{pty};
};
