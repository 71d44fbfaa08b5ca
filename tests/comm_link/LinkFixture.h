#pragma once

// A connection object on COM5, which is a pseudo-terminal whose master the test's peer speaks
// on, with a link clock running 20 times faster and an owner that records what it is told.

#include "comm/link/ComPortOwners.h"
#include "comm/link/KomObj.h"
#include "comm/link/LinkClock.h"
#include "comm/paths/CommPaths.h"
#include "platform/port/Vport.h"
#include "tests/support/PtyPair.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class TRecordingOwner : public IKomOwner {
public:
    QString StatusText() const override { return status; }
    void SetStatusText(const QString& text) override
    {
        status = text;
        statusLines << text;
    }
    const std::atomic<bool>* CancelFlag() const override { return &cancel; }
    void PortMessage(const QString& text) override { portMessages << text; }
    void LogStoredData(int entry, int kind, const QString& result, double, double, double readTo, double readFrom) override
    {
        stored << QStringLiteral("%1 %2 %3").arg(entry).arg(kind).arg(result.size());
        lastReadRange = {readFrom, readTo};
    }
    void LogCurrentValue(int entry, const QString& text, double value, double, bool instantaneous) override
    {
        values << QStringLiteral("%1 %2 %3 %4").arg(entry).arg(text).arg(value).arg(instantaneous);
    }

    QString status;
    QStringList statusLines, portMessages, stored, values;
    std::pair<double, double> lastReadRange;
    std::atomic<bool> cancel{false};
};

constexpr int LinkTestCom = 5;

class LinkTest : public ::testing::Test {
protected:
    static constexpr int Com = LinkTestCom;
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(Com, pty.SlavePath);
        previousClock = InstallLinkClock(&clock);
    }
    void TearDown() override
    {
        InstallLinkClock(previousClock);
        SetComPortDevice(Com, {});
        SetComPortOwner(Com, ComPortFree);
    }
    // A connection on a direct path at the given speed, its port opened for the owner code.
    std::unique_ptr<TKomObj> NewLink(int kind = pkDirect, int speed = 9600, int ownerCode = ComPortInteractive)
    {
        auto kom = std::make_unique<TKomObj>(1, &owner);
        kom->Params.Path = DeliveredCommPaths()[kind];
        kom->Params.Path.COMNR = Com;
        kom->Params.Path.BAUDRATE = speed;
        kom->Params.WorkspaceDir = workspace.path() + '/';
        kom->OpenPort(ownerCode);
        return kom;
    }

    TPtyPair pty;
    TFastLinkClock clock{20};
    const TLinkClock* previousClock = nullptr;
    TRecordingOwner owner;
    TMessageCapture messages;
    QTemporaryDir workspace;
};
