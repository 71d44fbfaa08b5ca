#pragma once

// A sonde on COM5, which is a pseudo-terminal whose master the simulated sonde speaks on.

#include "comm/link/ComPortOwners.h"
#include "comm/link/LinkClock.h"
#include "platform/port/Vport.h"
#include "tests/sonde_link/SimulatedSonde.h"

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

    TPtyPair pty;
    TSimulatedSonde sonde{pty};
};
