#pragma once

// A connected port whose other end, a pseudo-terminal, a test thread plays as the logger.

#include "platform/port/PexaPort.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

template <int Com>
class TKvrPtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        SetComPortDevice(Com, pty.SlavePath);
        ASSERT_GE(port.Vopen(QStringLiteral("ASYNC/COM:%1").arg(Com)), 0);
    }
    void TearDown() override
    {
        port.Vclose();
        SetComPortDevice(Com, {});
    }

    TPtyPair pty;
    TPexaPort port{0};
};
