// Every run of this suite gets a session bus of its own, as dbus-run-session gives a program:
// a dbus-daemon started before the first test and ended after the last, so the tests never meet
// the desktop's bus or another run's.

#include <QProcess>
#include <gtest/gtest.h>

namespace {

class TPrivateSessionBus : public ::testing::Environment {
public:
    void SetUp() override
    {
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        daemon.start();
        ASSERT_TRUE(daemon.waitForStarted(20000)) << "dbus-daemon cannot be started (Debian package dbus)";
        while (!daemon.canReadLine())
            ASSERT_TRUE(daemon.waitForReadyRead(20000)) << "dbus-daemon gave no address";
        const QByteArray address = daemon.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }
    void TearDown() override
    {
        daemon.kill();
        daemon.waitForFinished(20000);
    }

private:
    QProcess daemon;
};

[[maybe_unused]] ::testing::Environment* const Bus = ::testing::AddGlobalTestEnvironment(new TPrivateSessionBus);

}  // namespace
