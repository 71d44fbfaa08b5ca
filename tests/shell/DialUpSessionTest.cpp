/*
 * These tests drive a TDialUpSession through connecting, failing and hanging up, and check the
 * port claim, the link calls and the texts it reports. A session claims the modem's port and asks
 * whether the entry is already connected; it then adopts that connection or dials its own, and
 * gives the port back at the end. The fakes normally answer within the call, so results can be
 * checked right after Connect. With answerLater or dialLater a test runs the stored callbacks
 * itself and so chooses their moment. The last test uses the real TDialUp with a scripted nmcli.
 */
#include "shell/DialUpSession.h"

#include "tests/shell/DialUpFakes.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DialUpSessionTest : public ::testing::Test {
protected:
    void SetUp() override { TService<IComPortClaimService>::Register(&ports); }
    void TearDown() override { TService<IComPortClaimService>::Register(nullptr); }

    TFakePortClaims ports;
    TFakeDialUpLink link;
    QStringList status;
    QStringList alarms;
    // Declared last because it uses link and its callbacks write to status and alarms: it is built
    // after them and destroyed before them.
    TDialUpSession session{
        link,
        {[this](const QString& text) { status << text; }, [this](const QString& text) { alarms << text; }}};
};

} // namespace

TEST_F(DialUpSessionTest, DialledConnectionHoldsThePortUntilItIsHungUp)
{
    session.Connect(4, QStringLiteral("Modem"), QStringLiteral("user"), QStringLiteral("secret"));
    EXPECT_TRUE(session.Connected);
    EXPECT_TRUE(session.DialedHere);
    EXPECT_EQ(ports.owners[4], DialUpPortOwner);
    // The session dialled this connection itself, so ending it hangs up the line and then releases
    // the port. The 3 in the port log is DialUpPortOwner.
    session.Disconnected(0);
    EXPECT_FALSE(session.Connected);
    EXPECT_FALSE(session.HoldsConnection());
    EXPECT_EQ(link.log, (QStringList{"dial Modem", "hang up Modem"}));
    EXPECT_EQ(ports.log, (QStringList{"claim 4:3", "release 4:3"}));
    EXPECT_EQ(status.last(), "Disconnected");
    EXPECT_TRUE(alarms.isEmpty());
}

TEST_F(DialUpSessionTest, AdoptedConnectionIsNeverHungUpAndModemPortZeroClaimsNothing)
{
    // The fake compares entry names without regard to case, so "Modem" counts as already connected
    // and is adopted without dialling.
    link.active << QStringLiteral("MODEM");
    session.Connect(0, QStringLiteral("Modem"), QString(), QString());
    EXPECT_TRUE(session.Connected);
    EXPECT_FALSE(session.DialedHere);
    session.Forget();
    EXPECT_FALSE(session.Connected);
    EXPECT_TRUE(link.log.isEmpty());
    EXPECT_TRUE(ports.log.isEmpty());
}

TEST_F(DialUpSessionTest, ForgettingAnAdoptedConnectionGivesItsPortBackWithoutHangingUp)
{
    link.active << QStringLiteral("Modem");
    session.Connect(4, QStringLiteral("Modem"), QString(), QString());
    ASSERT_TRUE(session.Connected);
    // An adopted connection claims the port just like a dialled one, so Forget has to release it
    // even though the line stays up.
    EXPECT_EQ(ports.owners[4], DialUpPortOwner);
    session.Forget();
    EXPECT_TRUE(ports.owners.empty());
    EXPECT_EQ(ports.log, (QStringList{"claim 4:3", "release 4:3"}));
    EXPECT_TRUE(link.log.isEmpty());
    // The port is free for the next connection.
    session.Connect(4, QStringLiteral("Modem"), QString(), QString());
    EXPECT_TRUE(session.Connected);
}

TEST_F(DialUpSessionTest, BusyPortAndPortAlreadyOpenRetryOtherErrorsDoNot)
{
    // A busy port refuses the claim, so nothing is dialled. The session only reports a status and
    // marks a retry; no alarm is raised, as the alarm list further down shows.
    ports.busy.insert(2);
    session.Connect(2, QStringLiteral("Modem"), QString(), QString());
    EXPECT_TRUE(session.RetryPending);
    EXPECT_FALSE(session.Connecting);
    EXPECT_EQ(status.last(), "Port for RAS Access not available");
    EXPECT_TRUE(link.log.isEmpty());

    ports.busy.clear();
    // This error arrives through the state handler after dialling. It asks for a retry like the
    // busy port, but it also raises an alarm.
    link.dialError = DialErrorPortAlreadyOpen;
    session.Connect(2, QStringLiteral("Modem"), QString(), QString());
    EXPECT_TRUE(session.RetryPending);
    EXPECT_FALSE(session.Connected);
    EXPECT_TRUE(ports.owners.empty()); // released on the error
    EXPECT_EQ(alarms, QStringList{"error 602"});

    link.dialError = 0;
    // Here Dial itself returns the error and the handler is not called, so the session must end
    // the attempt on its own: release the port, raise the alarm and clear the retry left from
    // before.
    link.immediateError = 633;
    session.Connect(2, QStringLiteral("Modem"), QString(), QString());
    EXPECT_FALSE(session.RetryPending);
    EXPECT_TRUE(ports.owners.empty());
    EXPECT_EQ(alarms.last(), "error 633");
}

TEST_F(DialUpSessionTest, TheConnectionQuestionIsAnsweredLaterAndALateAnswerIsDropped)
{
    link.answerLater = true;
    session.Connect(0, QStringLiteral("Modem"), QString(), QString());
    EXPECT_TRUE(session.Connecting);
    EXPECT_TRUE(link.log.isEmpty());
    ASSERT_EQ(link.pendingAnswers.size(), 1u);
    // Runs the stored answer. The entry is not active, so the session now dials, and the fake
    // reports the connection at once.
    link.pendingAnswers[0]();
    EXPECT_TRUE(session.Connected);
    EXPECT_EQ(link.log, QStringList{"dial Modem"});

    session.Disconnected(0);
    session.Connect(0, QStringLiteral("Modem"), QString(), QString());
    session.HangUpHeld(); // the program closes before the answer
    ASSERT_EQ(link.pendingAnswers.size(), 2u);
    // The fake keeps answers that were already run, so the second question is at index 1. The
    // session has given up by now, and the answer must not start another dial.
    link.pendingAnswers[1]();
    EXPECT_FALSE(session.Connecting);
    EXPECT_FALSE(session.Connected);
    EXPECT_EQ(link.log, (QStringList{"dial Modem", "hang up Modem"}));
}

TEST_F(DialUpSessionTest, ADialThatComesThroughAfterTheLineWasGivenUpIsHungUp)
{
    link.dialLater = true;
    session.Connect(4, QStringLiteral("Modem"), QString(), QString());
    ASSERT_EQ(link.pendingDials.size(), 1u);
    session.HangUpHeld(); // asked to end the line while dialling; the exit is then cancelled
    // The first hang-up came from HangUpHeld while the dial was still open. The late success must
    // not count as connected and causes a second hang-up, or the line would stay up with no one
    // holding it.
    link.pendingDials[0](DialStateConnected, 0);
    EXPECT_FALSE(session.Connected);
    EXPECT_FALSE(session.Connecting);
    EXPECT_EQ(link.log.last(), "hang up Modem");
    EXPECT_EQ(link.log.count("hang up Modem"), 2);
    EXPECT_TRUE(ports.owners.empty());
}

// The connection tool as it answers when another program holds the modem's port (nmcli's own
// words), or refuses for another reason: the held port is dialled again on the next tick.
TEST(DialUpSessionWithTool, ADialRefusedForAHeldPortIsTriedAgainOnTheNextTick)
{
    struct TCase {
        const char* Answer;
        bool Retry;
    };
    const TCase cases[] = {
        {"Error: Connection activation failed: No suitable device found for this connection (device ttyUSB0 "
         "not available because device is not available).",
         true},
        {"Error: Connection activation failed: Could not open ttyUSB0: Device or resource busy", true},
        {"Error: Connection activation failed: Secrets were required, but not provided.", false},
    };
    const QByteArray path = qgetenv("PATH");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Answer);
        QTemporaryDir tool;
        QFile nmcli(tool.filePath(QStringLiteral("nmcli")));
        ASSERT_TRUE(nmcli.open(QIODevice::WriteOnly));
        // The script answers only calls containing "connection up": it reads its input to the end,
        // writes the case's text to the error output and exits with 4. Any other call ends without
        // output, so no connection appears to be active.
        nmcli.write(QByteArray("#!/bin/sh\n"
                               "case \"$*\" in\n"
                               "*'connection up'*) cat > /dev/null; echo \"") +
                    c.Answer + "\" >&2; exit 4 ;;\n"
                               "esac\n");
        // The file must be closed before it is run: the text has to be written out, and Linux
        // refuses to execute a file that is still open for writing.
        nmcli.close();
        nmcli.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script's folder goes in front, so it is found before an installed nmcli. The old
        // path stays behind it because the script itself needs cat.
        qputenv("PATH", tool.path().toLocal8Bit() + ':' + path);
        TDialUp dialUp;
        QStringList alarms;
        // The status callback is left empty, so the session has to cope without one.
        TDialUpSession session(dialUp, {{}, [&alarms](const QString& text) { alarms << text; }});
        session.Connect(0, QStringLiteral("Modem"), QString(), QString());
        // The real service answers later, so the test waits until the attempt is over. This is not
        // an ASSERT, because PATH must be restored on the next line even if the wait fails.
        EXPECT_TRUE(PumpUntil([&] { return !session.Connecting; }));
        qputenv("PATH", path);
        EXPECT_EQ(session.RetryPending, c.Retry);
        EXPECT_FALSE(session.Connected);
        // The tool's error text must reach the alarm unchanged, once per attempt.
        EXPECT_EQ(alarms, QStringList{QString::fromLatin1(c.Answer)});
    }
}
