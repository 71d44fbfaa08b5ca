/*
 * Tests how the web server gets its start settings, limits and pictures, and what it reports when
 * it cannot start. Settings come from the program parameters and the program folder, limits from
 * the registry with defaults for what is absent. The tests touch process-wide state, so temporary
 * folders stand in for the program folder, and registry values and the registered service are
 * removed again.
 */
#include "automation/web/WebServerService.h"

#include "automation/web/WebBase.h"
#include "automation/web/WebRootPictures.h"
#include "core/base/ServiceRegistry.h"
#include "core/base/Services.h"
#include "core/base/ProgramFolder.h"
#include "platform/settings/Registry.h"
#include "shell/ProgramSettings.h"
#include "tests/support/MessageIconCapture.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

TEST(WebServerServiceTest, PortAndBindAddressComeFromTheSecondAndThirdParameter)
{
    QTemporaryDir home;
    // Makes the temporary folder the program folder, from which the web root is derived as its
    // INetPub subfolder.
    TProgramDirScope programDir(home.path());
    struct TCase {
        QStringList Parameters;
        uint16_t Port;
        uint32_t Address;
    };
    // Only the positions after the first parameter count. A port with trailing letters, or one
    // above 65535 such as 70000, falls back to 80 as a whole, and an incomplete address gives 0,
    // which binds to all interfaces. The address is held in network byte order, hence htonl.
    const TCase cases[] = {
        {{}, 80, 0},
        {{"NETDIR=/x"}, 80, 0},
        {{".", "8080"}, 8080, 0},
        {{".", "80a"}, 80, 0},
        {{".", "70000"}, 80, 0},
        {{".", "8080", "127.0.0.1"}, 8080, htonl(INADDR_LOOPBACK)},
        {{".", "8080", "1.2.3"}, 8080, 0},
    };
    for (const TCase& c : cases) {
        const TWebServerSettings settings = ReadWebServerSettings(c.Parameters);
        EXPECT_EQ(settings.Port, c.Port) << c.Parameters.join(' ').toStdString();
        EXPECT_EQ(settings.BindAddress, c.Address) << c.Parameters.join(' ').toStdString();
        EXPECT_EQ(settings.WebRoot, (home.path() + "/INetPub").toUtf8());
    }
}

TEST(WebServerServiceTest, LimitsAreReadFromTheRegistryWhereSet)
{
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(SettingsRootKey + "\\WebServer", true));
    // Nearly all values differ from what an unset limit would give. Connections is stored as 0 to
    // show that such a value is ignored, and the limit for BodyBytes is left out to show its
    // default.
    const std::pair<const char*, int> stored[] = {{"CgiTimeoutMs", 5000},
                                                  {"Connections", 0},
                                                  {"HeaderTimeoutMs", 2500},
                                                  {"ConnectionsPerAddress", 8},
                                                  {"RequestTimeoutMs", 7000},
                                                  {"BodyMinBytesPerSecond", 256},
                                                  {"BodyMemoryBytes", 1 << 20},
                                                  {"WaitingEvictMs", 3000},
                                                  {"PageQueue", 4},
                                                  {"WorkSlots", 6},
                                                  {"WorkSlotsPerAddress", 2},
                                                  {"TurnQueue", 12},
                                                  {"BodyMemoryPerAddressBytes", 1 << 18},
                                                  {"SmallBodyReserveBytes", 1 << 16},
                                                  {"SmallBodyBytes", 2048},
                                                  {"ReplyTimeoutMs", 9000},
                                                  {"LoginFailures", 3},
                                                  {"LoginLockMs", 120000}};
    for (const auto& [name, value] : stored)
        registry.WriteInteger(name, value);
    const TWebServerLimits limits = ReadWebServerLimits();
    EXPECT_EQ(limits.CgiTimeoutMs, 5000);
    EXPECT_EQ(limits.Connections, 256) << "a value that is not positive keeps the default";
    EXPECT_EQ(limits.BodyBytes, 16 * 1024 * 1024);
    EXPECT_EQ(limits.HeaderTimeoutMs, 2500);
    EXPECT_EQ(limits.ConnectionsPerAddress, 8);
    EXPECT_EQ(limits.PageQueue, 4);
    EXPECT_EQ(limits.RequestTimeoutMs, 7000);
    EXPECT_EQ(limits.BodyMinBytesPerSecond, 256);
    EXPECT_EQ(limits.BodyMemoryBytes, 1 << 20);
    EXPECT_EQ(limits.WaitingEvictMs, 3000);
    EXPECT_EQ(limits.WorkSlots, 6);
    EXPECT_EQ(limits.WorkSlotsPerAddress, 2);
    EXPECT_EQ(limits.TurnQueue, 12);
    EXPECT_EQ(limits.BodyMemoryPerAddressBytes, 1 << 18);
    EXPECT_EQ(limits.SmallBodyReserveBytes, 1 << 16);
    EXPECT_EQ(limits.SmallBodyBytes, 2048);
    EXPECT_EQ(limits.ReplyTimeoutMs, 9000);
    EXPECT_EQ(limits.LoginFailures, 3);
    EXPECT_EQ(limits.LoginLockMs, 120000);
    // The checks above are EXPECT and do not leave the test, so this cleanup is reached even when
    // one fails and later readers find no stored limits.
    for (const auto& [name, value] : stored)
        registry.DeleteValue(name);
}

TEST(WebServerServiceTest, MissingPicturesOfTheWebRootAreWrittenAndASitesOwnStay)
{
    QTemporaryDir root;
    QFile own(root.filePath("zuvlogo.png"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    // This text is no picture. Reading it back unchanged proves that the file was left alone, and
    // after its removal a loadable image proves that it was written anew.
    own.write("own logo");
    own.close();
    EXPECT_TRUE(WriteWebRootPictures(root.path()));
    for (const char* picture : {"redbar.bmp", "greenbar.bmp", "favicon.ico"})
        EXPECT_FALSE(QImage(root.filePath(picture)).isNull()) << picture;
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    EXPECT_EQ(own.readAll(), "own logo");
    // With the site's file gone, the second call has to fill just this gap although the other
    // pictures already exist.
    QFile::remove(root.filePath("zuvlogo.png"));
    EXPECT_TRUE(WriteWebRootPictures(root.path()));
    EXPECT_FALSE(QImage(root.filePath("zuvlogo.png")).isNull());
}

// The port is the second parameter, which a test run does not give: the server takes port 80,
// held here by a listener of its own (or not open to this user at all).
TEST(WebServerServiceTest, AServerThatCannotTakeItsPortSaysSoInAnErrorBoxWithItsOwnCaption)
{
    QTemporaryDir home;
    TProgramDirScope programDir(home.path());
    const int holder = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(holder, 1);
    // The service must be registered before it can be fetched, and the capture must exist before
    // the start, or the error box would not be recorded.
    RegisterWebServerService(true);
    TMessageIconCapture boxes;
    EXPECT_FALSE(TService<IWebServerService>::Get()->StartWebServer());
    // Unregistered before the checks, since the ASSERT_EQ below may end the test early.
    RegisterWebServerService(false);
    ::close(holder);
    ASSERT_EQ(boxes.Icons(), QList<TMessageIcon>{TMessageIcon::Error});
    EXPECT_EQ(boxes.Captions(), QStringList{QLatin1String(WebServerName)});
    // Only the start and the end are compared, because the error number depends on whether the
    // port is taken or not permitted.
    EXPECT_TRUE(boxes.Texts().value(0).startsWith("Failed to bind the socket, error #")) << boxes.Texts().value(0).toStdString();
    EXPECT_TRUE(boxes.Texts().value(0).endsWith("another daemon is already running on the same port (80).")) << boxes.Texts().value(0).toStdString();
}

}  // namespace
