#include "WebClient.h"
#include "automation/web/FairTurns.h"
#include "automation/web/HttpServer.h"
#include "automation/web/WebLogin.h"
#include "automation/web/WebLoginPages.h"
#include "automation/web/WebPageService.h"
#include "automation/web/WebSessions.h"
#include "automation/web/WebUsers.h"
#include "core/base/LangTexts.h"
#include "core/db/WorkspaceRows.h"
#include "core/series/SensorDataStore.h"
#include "tests/core/WorkspaceFixture.h"
#include "tests/support/EventLoopProbe.h"
#include "tests/support/TestSensorStore.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <future>
#include <mutex>
#include <thread>
#include <cstring>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

// The server on a loopback port over the fixture workspace, with the built-in pages and one web
// user; pages are built in this (the user-interface) thread while the test waits for a reply.
class WebLoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedLanguage = LanguageOffset();
        SetLanguageOffset(EnglishOffset);
        SetWebUserList({{1, "admin", HashWebPassword("geheim"), true}});
        WebLoginThrottle().Reset(loginLimits);
        RegisterWebPageService(true);
        StartServer(TWebServerLimits());
    }
    void StartServer(const TWebServerLimits& limits)
    {
        if (server)
            server->Stop();
        TWebServerSettings settings;
        settings.WebRoot = root.path().toUtf8();
        settings.Port = 0;
        settings.BindAddress = htonl(INADDR_LOOPBACK);
        settings.Limits = limits;
        server = std::make_unique<TWebServer>(
            settings, THostCache::TResolver{[](uint32_t) { return std::optional<QByteArray>(); },
                                            [](const QByteArray&) { return std::optional<uint32_t>(); }});
        QString error;
        ASSERT_TRUE(server->Start(error)) << error.toStdString();
    }
    void TearDown() override
    {
        server->Stop();
        RegisterWebPageService(false);
        SetWebUserList({});
        SetLanguageOffset(savedLanguage);
    }
    // From the loopback address source (network order; 0: 127.0.0.1).
    TParsedReply Ask(const QByteArray& request, uint32_t source = 0)
    {
        auto reply = std::async(std::launch::async, [this, request, source] {
            TWebClient client(server->Port(), source);
            client.Send(request);
            return ParseReply(client.ReadToEnd());
        });
        EXPECT_TRUE(WaitUntil([&] {
            QCoreApplication::processEvents();
            return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        }));
        return reply.get();
    }
    TParsedReply Get(const QByteArray& path) { return Ask("GET " + path + " HTTP/1.0\r\n\r\n"); }
    TParsedReply Post(const QByteArray& path, const QByteArray& body, uint32_t source = 0)
    {
        return Ask("POST " + path + " HTTP/1.0\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
                       body,
                   source);
    }

    TWebLoginLimits loginLimits{8, 600000};
    int savedLanguage = 0;
    TWorkspaceFixture fixture;
    QTemporaryDir root;
    std::unique_ptr<TWebServer> server;
};

}  // namespace

TEST_F(WebLoginTest, ALoginOpensTheFramesAndALogoutClosesEveryPage)
{
    const QByteArray invalid = InvalidSessionPage(EnglishOffset);
    EXPECT_EQ(Get("/WORKSPACES.HTM").Body, invalid);
    EXPECT_TRUE(Get("/login.htm").Body.contains("<INPUT type=\"password\" name=\"pwd\" value=\"\">"));

    const TParsedReply frames = Post("/CheckLog.htm", "user=ADMIN&pwd=geheim&submit=Login");
    EXPECT_EQ(frames.Status, 200);
    const int at = frames.Body.indexOf("NavBar.htm?sid=");
    ASSERT_GE(at, 0) << frames.Body.toStdString();
    const QByteArray sid = frames.Body.mid(at + 15, 32);
    EXPECT_TRUE(frames.Body.contains("<FRAME name=\"RIGHT_\" src=\"Workspaces.htm?sid=" + sid + "\">"));

    const TParsedReply workspaces = Get("/Workspaces.htm?sid=" + sid);
    EXPECT_TRUE(workspaces.Body.contains("<A href=\"REGIONS.htm?workspace=1&amp;sid=" + sid + "\">Testnetz</A>"));
    EXPECT_TRUE(Get("/SENSORS.HTM?workspace=1&station=2&sid=" + sid).Body.contains(">Niederschlag</A>"));
    EXPECT_TRUE(Get("/NAVBAR.HTM?sid=" + sid).Body.contains("LOGOUT.htm?sid=" + sid));
    EXPECT_EQ(Get("/NAVBAR.HTM?sid=" + QByteArray(32, '0')).Body, invalid);

    const TParsedReply logout = Get("/LOGOUT.HTM?sid=" + sid);
    EXPECT_TRUE(logout.Body.contains("You were logged out"));
    EXPECT_TRUE(logout.Body.contains("content=\"2; URL=LOGIN.HTM\""));
    EXPECT_EQ(Get("/Workspaces.htm?sid=" + sid).Body, invalid);

    // A path no page has is a path nothing serves, not a page that wants a session.
    const TParsedReply missing = Get("/missing.gif");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_NE(missing.Body, invalid);
}

// The answer to an unknown name is the answer to a wrong password: neither tells which names exist.
TEST_F(WebLoginTest, RefusedLoginsDoNotTellWhichNamesExistAndMakeNoSession)
{
    const TParsedReply unknown = Post("/CHECKLOG.HTM", "user=gast&pwd=geheim");
    EXPECT_TRUE(unknown.Body.contains("<H2 align=\"center\">Unknown username or password</H2>"));
    EXPECT_TRUE(unknown.Body.contains("content=\"3; URL=LOGIN.HTM\""));
    EXPECT_EQ(Post("/CHECKLOG.HTM", "user=admin&pwd=GEHEIM").Body, unknown.Body);
    EXPECT_EQ(WebSessionTable().Count(), 0);

    const TParsedReply program = Post("/GETSID.HTM", "user=admin&pwd=geheim");
    EXPECT_EQ(program.Headers.value("content-type"), "text/plain");
    ASSERT_TRUE(program.Body.startsWith("SID:"));
    EXPECT_TRUE(IsValidWebSession(program.Body.mid(4)));
    EndWebSession(program.Body.mid(4));
    EXPECT_EQ(Post("/GETSID.HTM", "user=x&pwd=y").Body, "ERROR: Unknown username or password");
    EXPECT_EQ(Post("/GETSID.HTM", "user=admin&pwd=y").Body, "ERROR: Unknown username or password");
}

// A browser's form sends a space as "+" and a "+" as "%2B"; a program may send a "+" as it stands.
TEST_F(WebLoginTest, SpacesAndPlusSignsLogInFromBrowsersAndPrograms)
{
    SetWebUserList(
        {{1, "Web Admin", HashWebPassword("a+b c"), true}, {2, "prog", HashWebPassword("x+y"), true}});
    const int sessions = WebSessionTable().Count();
    const std::pair<const char*, const char*> cases[] = {
        {"user=Web+Admin&pwd=a%2Bb+c&submit=Login", "SID:"},
        {"user=Web%20Admin&pwd=a%2Bb%20c", "SID:"},
        {"user=prog&pwd=x+y", "SID:"},
        {"user=prog&pwd=x%2By", "SID:"},
        {"user=prog&pwd=x%20y", "ERROR: Unknown username or password"},
        {"user=Web+Admin&pwd=a+b+c", "ERROR: Unknown username or password"},
        {"user=Web%2BAdmin&pwd=a%2Bb+c", "ERROR: Unknown username or password"},
    };
    for (const auto& [body, answer] : cases)
        EXPECT_TRUE(Post("/GETSID.HTM", body).Body.startsWith(answer)) << body;
    EXPECT_TRUE(Post("/CHECKLOG.HTM", "user=Web+Admin&pwd=a%2Bb+c").Body.contains("NavBar.htm?sid="));
    EXPECT_EQ(WebSessionTable().Count(), sessions + 5);
}

TEST_F(WebLoginTest, WithoutWebUsersNoPageAsksForASessionAndEveryNameIsUnknown)
{
    SetWebUserList({});
    EXPECT_TRUE(Get("/WORKSPACES.HTM").Body.contains("Testnetz"));
    EXPECT_FALSE(Get("/NAVBAR.HTM").Body.contains("LOGOUT"));
    EXPECT_TRUE(Get("/LOGIN.HTM").Body.contains("name=\"user\""));
    EXPECT_TRUE(Post("/CHECKLOG.HTM", "user=admin&pwd=geheim").Body.contains("Unknown username or password"));
}

// A stored hash of a higher cost than the one this program writes (a stronger setting of
// another installation), which takes a good part of a second or more to check.
QByteArray CostlyHash(const char* password)
{
    char hash[crypto_pwhash_STRBYTES];
    const bool made = crypto_pwhash_str(hash, password, std::strlen(password), 8 * crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                        crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0;
    return made ? QByteArray(hash) : QByteArray();
}

// Logins, right, wrong and with a "+" that is tried both ways, leave the desktop served while
// their passwords are checked.
TEST_F(WebLoginTest, LoginsLeaveTheDesktopServedWhileTheirPasswordsAreChecked)
{
    SetWebUserList({{1, "admin", CostlyHash("geheim"), true}});
    const char* bodies[] = {"user=admin&pwd=falsch+falsch", "user=gast&pwd=a+b", "user=admin&pwd=geheim"};
    for (const char* body : bodies) {
        TEventLoopProbe probe;
        const TParsedReply reply = Post("/CHECKLOG.HTM", body);
        EXPECT_LT(probe.LongestGapMs(), TestStallLimitMs) << body;
        EXPECT_EQ(reply.Status, 200) << body;
    }
}

// One address guessing in a loop is refused for a while, its right password too, without a hash
// being run for it; the users of other addresses still log in.
TEST_F(WebLoginTest, AnAddressThatKeepsGuessingIsRefusedWhileOthersLogIn)
{
    loginLimits = {3, 600000};
    WebLoginThrottle().Reset(loginLimits);
    const QByteArray locked = "ERROR: Too many failed logins from this address; try again later.";
    for (int i = 0; i < loginLimits.Failures; ++i)
        EXPECT_EQ(Post("/GETSID.HTM", "user=admin&pwd=guess" + QByteArray::number(i)).Body,
                  "ERROR: Unknown username or password");
    EXPECT_EQ(Post("/GETSID.HTM", "user=admin&pwd=geheim").Body, locked);
    EXPECT_TRUE(Post("/CHECKLOG.HTM", "user=admin&pwd=geheim").Body.contains("Too many failed logins"));
    EXPECT_TRUE(Post("/GETSID.HTM", "user=admin&pwd=geheim", htonl(0x7F000002)).Body.startsWith("SID:"));
}

// A locked address's login is answered in its connection's thread: it needs no turn of the
// user-interface thread, which builds no page in this test.
TEST_F(WebLoginTest, ALockedAddressIsAnsweredWithoutTakingAPlaceInThePageQueue)
{
    loginLimits = {2, 600000};
    WebLoginThrottle().Reset(loginLimits);
    for (int i = 0; i < loginLimits.Failures; ++i)
        Post("/GETSID.HTM", "user=admin&pwd=guess");
    auto reply = std::async(std::launch::async, [this] {
        TWebClient client(server->Port(), 0);
        client.Send("POST /GETSID.HTM HTTP/1.0\r\nContent-Length: 21\r\n\r\nuser=admin&pwd=geheim");
        return ParseReply(client.ReadToEnd());
    });
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reply.get().Body, "ERROR: Too many failed logins from this address; try again later.");
}

// A form without a password costs no hash, so it is not counted: a crowd cannot fill the table of
// addresses with such logins, nor lock an address out with them.
TEST_F(WebLoginTest, ALoginWithoutAPasswordIsRefusedUncounted)
{
    loginLimits = {2, 600000};
    WebLoginThrottle().Reset(loginLimits);
    for (const char* body : {"user=admin&pwd=", "user=admin", "user=&pwd=geheim", "user=admin&pwd="})
        EXPECT_EQ(Post("/GETSID.HTM", body).Body, "ERROR: Unknown username or password") << body;
    EXPECT_TRUE(Post("/GETSID.HTM", "user=admin&pwd=geheim").Body.startsWith("SID:"));
}

// Guesses at another account between the right logins of an address's own user add up to its lock;
// its own mistakes are forgotten once it logs in rightly.
TEST_F(WebLoginTest, AnAddressThatAlsoLogsInRightlyIsLockedOutForGuessingAnotherAccount)
{
    SetWebUserList({{1, "admin", HashWebPassword("geheim"), true}, {2, "operator", HashWebPassword("dienst"), true}});
    loginLimits = {3, 600000};
    WebLoginThrottle().Reset(loginLimits);
    const QByteArray refused = "ERROR: Unknown username or password";
    const QByteArray locked = "ERROR: Too many failed logins from this address; try again later.";
    const QByteArray right = "user=admin&pwd=geheim";
    const std::pair<const char*, QByteArray> steps[] = {
        {"user=admin&pwd=falsch", refused},  {"user=ADMIN&pwd=falsch", refused}, {right, "SID:"},
        {"user=operator&pwd=a", refused},    {"user=Operator&pwd=b", refused},   {right, "SID:"},
        {"user=OPERATOR&pwd=c", refused},    {right, locked},                    {"user=operator&pwd=dienst", locked},
    };
    for (const auto& [body, answer] : steps)
        EXPECT_TRUE(Post("/GETSID.HTM", body).Body.startsWith(answer)) << body;
}

// Whether the server lets a login from address wait behind the work of others.
bool LoginYields(const QByteArray& address)
{
    TBuiltInWebPages pages;
    const TWebPageRequest request{"POST", "/CHECKLOG.HTM", {}, "user=admin&pwd=x", address};
    std::optional<TWebPageReply> reply = pages.AnswerAtOnce(request);
    if (!reply)
        reply = pages.BuildPage(request);
    return reply && reply->OutsideYields;
}

// While failures run high across addresses, a login from an address that has not logged in rightly
// waits behind the guessers' slot as one of a failed address does; an address whose user logged in
// rightly keeps its place.
TEST_F(WebLoginTest, WhileFailuresRunHighANewAddressWaitsAsAFailedOneAndAKnownOneKeepsItsPlace)
{
    loginLimits.CrowdFailures = 4;
    WebLoginThrottle().Reset(loginLimits);
    ASSERT_TRUE(Post("/GETSID.HTM", "user=admin&pwd=geheim", htonl(0x7F000005)).Body.startsWith("SID:"));
    EXPECT_FALSE(LoginYields("127.0.0.9")) << "failures do not run high yet";
    for (int i = 0; i < loginLimits.CrowdFailures; ++i)
        EXPECT_EQ(Post("/GETSID.HTM", "user=admin&pwd=guess", htonl(0x7F000010 + i)).Body,
                  "ERROR: Unknown username or password");
    EXPECT_TRUE(LoginYields("127.0.0.9"));
    EXPECT_TRUE(LoginYields("127.0.0.16")) << "failed lately";
    EXPECT_FALSE(LoginYields("127.0.0.5"));
}

// A reply that tells a login to come back later says when, in its page and its header.
void ExpectToldWhenToComeBack(const TParsedReply& reply)
{
    EXPECT_EQ(reply.Status, 503) << reply.Body.toStdString();
    const QByteArray seconds = reply.Headers.value("retry-after");
    EXPECT_TRUE(seconds.toInt() >= 1 && seconds.toInt() <= 60) << seconds.toStdString();
    EXPECT_TRUE(reply.Body.contains("Too many logins are waiting; try again in " + seconds + " s."))
        << reply.Body.toStdString();
}

// A loopback address of this test's guessers (network order).
uint32_t GuesserAddress(int i)
{
    return htonl(0x7F000101 + uint32_t(i));
}

// A burst of fresh addresses guessing at once: their first guesses are all on their way to their
// check before any failed. While as many as make failures run high are under way, a login from
// another fresh address yields already, one from an address that logged in rightly does not; once
// they have left without failing, nothing runs high.
TEST_F(WebLoginTest, ABurstOfFreshAddressesYieldsBeforeAnyOfItsGuessesIsChecked)
{
    loginLimits.CrowdFailures = 4;
    WebLoginThrottle().Reset(loginLimits);
    ASSERT_TRUE(Post("/GETSID.HTM", "user=admin&pwd=geheim", htonl(0x7F000005)).Body.startsWith("SID:"));
    TBuiltInWebPages pages;
    std::vector<std::optional<TWebPageReply>> underWay;
    for (int i = 0; i < loginLimits.CrowdFailures; ++i) {
        underWay.push_back(pages.AnswerAtOnce(
            {"POST", "/GETSID.HTM", {}, "user=admin&pwd=guess", AddressToText(GuesserAddress(i))}));
        ASSERT_TRUE(underWay.back() && underWay.back()->Outside);
        EXPECT_FALSE(underWay.back()->OutsideYields) << i;
    }
    EXPECT_TRUE(LoginYields("127.0.0.9"));
    EXPECT_FALSE(LoginYields("127.0.0.5"));
    underWay.clear();
    EXPECT_FALSE(LoginYields("127.0.0.9"));
}

// More addresses than the server has connections log in wrongly in a loop, each failed lately so
// that its logins wait behind the guessers' one slot. One that finds no turn soon is told at once
// when to try again (503 with Retry-After, its connection closed; one that comes back sooner waits
// in the listener till then), so they never hold all the connections: every login of a user who
// logged in rightly before is answered meanwhile.
TEST_F(WebLoginTest, AddressesLoopingWrongPasswordsAreToldToTryLaterAndLeaveAUserTheConnections)
{
    TWebServerLimits limits;
    limits.Connections = 24;
    StartServer(limits);
    const uint32_t user = htonl(0x7F000005);
    ASSERT_TRUE(Post("/GETSID.HTM", "user=admin&pwd=geheim", user).Body.startsWith("SID:"));
    constexpr int Guessers = 32;
    for (int i = 0; i < Guessers; ++i) {
        const QByteArray address = AddressToText(GuesserAddress(i));
        ASSERT_TRUE(WebLoginThrottle().Begin(address));
        WebLoginThrottle().End(address, "admin", false);
    }
    struct TAnswer {
        TParsedReply Reply;
        int64_t Ms = 0;
        int ToldBefore = 0; // the seconds its guesser's answer before told it to wait
    };
    std::mutex lock;
    std::vector<TAnswer> answers;
    std::atomic<bool> stop{false};
    std::atomic<int> ended{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < Guessers; ++i)
        guessers.emplace_back([&, i] {
            // Bounded in count as well as by the test's end.
            int told = 0;
            for (int round = 0; round < 200 && !stop; ++round) {
                QElapsedTimer clock;
                clock.start();
                TWebClient client(server->Port(), GuesserAddress(i));
                client.Send("POST /CHECKLOG.HTM HTTP/1.0\r\nContent-Length: 20\r\n\r\nuser=admin&pwd=guess");
                TAnswer answer{ParseReply(client.ReadToEnd(90000)), clock.elapsed(), told};
                if (stop)
                    break;
                told = answer.Reply.Headers.value("retry-after").toInt();
                {
                    std::lock_guard guard(lock);
                    answers.push_back(std::move(answer));
                }
                // As over a network, where each new try costs a while.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ++ended;
        });
    EXPECT_TRUE(PumpUntil([&] {
        std::lock_guard guard(lock);
        return answers.size() >= size_t(Guessers);
    })) << "the guessers are under way";
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Post("/GETSID.HTM", "user=admin&pwd=geheim", user).Body.startsWith("SID:")) << i;
    stop = true;
    server->Stop(); // answers the guessers' connections held until their time
    EXPECT_TRUE(PumpUntil([&] { return ended == Guessers; }, 60000));
    for (std::thread& guesser : guessers)
        guesser.join();
    int later = 0;
    for (const TAnswer& answer : answers) {
        if (answer.Reply.Status == 200) {
            EXPECT_TRUE(answer.Reply.Body.contains("Unknown username or password") ||
                        answer.Reply.Body.contains("Too many failed logins"));
            continue;
        }
        // At most the wait it was told before and its short wait for a turn, never its page's
        // whole time.
        EXPECT_LT(answer.Ms, 1000 * answer.ToldBefore + 10000);
        EXPECT_EQ(answer.Reply.Status, 503) << answer.Reply.Body.toStdString();
        // Refused by the listener at once, at a moment when the others held every connection.
        if (answer.Reply.Body.contains("Service Unavailable"))
            continue;
        ++later;
        ExpectToldWhenToComeBack(answer.Reply);
    }
    EXPECT_GT(later, 0);
}

// A user at an address that has not logged in rightly tries while many addresses keep guessing, so
// that failures run high and the guessers' logins fill the places of those that wait behind
// others. Told how long to wait, it tries again every second, sooner than told, as people do, and
// gets in: its place is kept, and it goes before addresses that failed.
TEST_F(WebLoginTest, AUserNotKnownBeforeRetryingEverySecondGetsInWhileAddressesGuess)
{
    SetWebUserList({{1, "admin", CostlyHash("geheim"), true}, {2, "gast", HashWebPassword("gast"), true}});
    loginLimits.Failures = 1000000;
    loginLimits.CrowdFailures = 4;
    WebLoginThrottle().Reset(loginLimits);
    constexpr int Guessers = 32;
    for (int i = 0; i < Guessers; ++i) {
        const QByteArray address = AddressToText(GuesserAddress(i));
        ASSERT_TRUE(WebLoginThrottle().Begin(address));
        WebLoginThrottle().End(address, "admin", false);
    }
    std::atomic<bool> stop{false};
    std::vector<std::thread> guessers;
    for (int i = 0; i < Guessers; ++i)
        guessers.emplace_back([&, i] {
            for (int round = 0; round < 1000 && !stop; ++round) {
                TWebClient client(server->Port(), GuesserAddress(i));
                client.Send("POST /GETSID.HTM HTTP/1.0\r\nContent-Length: 20\r\n\r\nuser=admin&pwd=guess");
                client.ReadToEnd();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    // The user comes when the places of those that yield are all taken.
    EXPECT_TRUE(PumpUntil([&] { return server->WaitingTurns() >= TFairTurns::TLimits().YieldingWaiting; }));
    bool loggedIn = false;
    QElapsedTimer trying;
    trying.start();
    while (!loggedIn && trying.elapsed() < 30000) {
        const TParsedReply reply = Post("/GETSID.HTM", "user=gast&pwd=gast", htonl(0x7F000009));
        loggedIn = reply.Body.startsWith("SID:");
        if (!loggedIn) {
            ExpectToldWhenToComeBack(reply);
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    EXPECT_TRUE(loggedIn);
    stop = true;
    server->Stop(); // answers the guessers' connections held until their time
    for (std::thread& guesser : guessers)
        guesser.join();
}

TEST_F(WebLoginTest, TheMultigraphPageAsksForItsPictureWithItsSession)
{
    using seriestest::At;
    ASSERT_TRUE(CreateSensorDataStore(fixture.StationFolder("0000000001"), "0001", TWorkspaceFixture::Workspace));
    seriestest::WriteStoreRows(fixture.StationFolder("0000000001"), "0001",
                               {{At(2004, 1, 1, 6), 1, 0}, {At(2004, 1, 2), 4, 0}});
    QList<TMultiGraphCurve> curves(1);
    curves[0].Station = "0000000001";
    curves[0].Sensor = "0001";
    ASSERT_TRUE(WriteMultiGraphConfig(fixture.WorkspaceFolder(), "Nord Ost", curves, 1, 10, 0, 2, 1, 0, 1, 1));
    const QByteArray sid = CreateWebSession("admin");

    const TParsedReply page =
        Get("/MULTIGRAPH.HTM?workspace=1&width=200&height=100&cfg_name=Nord%20Ost&start=20040101&end=20040103&sid=" +
            sid);
    const int at = page.Body.indexOf("MULTIGRAPH.GIF?");
    ASSERT_GE(at, 0) << page.Body.toStdString();
    const QByteArray link = page.Body.mid(at, page.Body.indexOf('"', at) - at).replace("&amp;", "&");
    const TParsedReply picture = Get("/" + link);
    EXPECT_EQ(picture.Headers.value("content-type"), "image/gif");
    EXPECT_TRUE(picture.Body.startsWith("GIF8"));
    EXPECT_EQ(Get("/MULTIGRAPH.GIF?workspace=1&cfg_name=Nord%20Ost").Body, InvalidSessionPage(EnglishOffset));

    const TParsedReply overview = Get("/DBOverview.htm?workspace=1&range=3D&sid=" + sid);
    EXPECT_TRUE(overview.Body.contains(">Pegel</A>")) << overview.Body.toStdString();
    EXPECT_TRUE(overview.Body.contains("redbar.bmp\" height=\"8\" width=\"98%\""));
}

TEST(WebLoginThrottleTest, FailuresRefuseAnAddressForAWhileAndASuccessForgetsThem)
{
    int64_t now = 0;
    TWebLoginThrottle throttle([&] { return now; });
    throttle.Reset({3, 1000});
    auto fail = [&](const QByteArray& address, int times) {
        for (int i = 0; i < times; ++i) {
            ASSERT_TRUE(throttle.Begin(address));
            throttle.End(address, "admin", false);
        }
    };
    fail("a", 2);
    ASSERT_TRUE(throttle.Begin("a"));
    throttle.End("a", "admin", true);
    fail("a", 2);
    now += 1000;  // failures this old are forgotten
    fail("a", 2);
    ASSERT_TRUE(throttle.Begin("a"));
    throttle.End("a", "admin", false);
    EXPECT_FALSE(throttle.Begin("a"));
    EXPECT_TRUE(throttle.Begin("b")) << "another address is not refused";
    throttle.End("b", "admin", true);
    now += 999;
    EXPECT_FALSE(throttle.Begin("a"));
    now += 1;
    EXPECT_TRUE(throttle.Begin("a"));
    throttle.End("a", "admin", true);

    // Logins under way count, so one address cannot run more hashes at once than it may fail.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(throttle.Begin("c"));
    EXPECT_FALSE(throttle.Begin("c"));
    throttle.End("c", "admin", true);
    EXPECT_TRUE(throttle.Begin("c"));
}

// A full table never lets a newcomer guess uncounted: it takes the place of the address whose last
// failure is oldest among those neither refused nor logging in, and is refused while all are.
TEST(WebLoginThrottleTest, AFullTableMakesRoomFromAddressesWithoutALockOrRefusesTheNewcomer)
{
    int64_t now = 0;
    TWebLoginThrottle throttle([&] { return now; });
    throttle.Reset({2, 1000, 3});
    auto fail = [&](const QByteArray& address) {
        ASSERT_TRUE(throttle.Begin(address)) << address.constData();
        throttle.End(address, "admin", false);
        ++now;
    };
    EXPECT_FALSE(throttle.FailedLately("locked"));
    fail("locked");
    EXPECT_TRUE(throttle.FailedLately("locked"));
    fail("locked");
    fail("older");
    fail("newer");
    EXPECT_FALSE(throttle.Refuses("first"));
    fail("first"); // in place of "older"
    EXPECT_FALSE(throttle.Refuses("newer")) << "kept: its failure is newer";
    ASSERT_TRUE(throttle.Begin("newer"));
    fail("first");
    EXPECT_TRUE(throttle.Refuses("second")) << "every place is held: locked, logging in, locked";
    throttle.End("newer", "admin", false);
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(throttle.Begin("second")) << i;
    now += 1000; // the locks have ended, and their places are free again
    EXPECT_TRUE(throttle.Begin("second"));
    throttle.End("second", "admin", true);
}

// A new start of the server within the program keeps what the throttle knows: an address whose
// user logged in rightly keeps its turn while failures run high, and a locked address stays locked.
TEST(WebLoginThrottleTest, ANewStartOfTheServerKeepsTheKnownAndTheLockedAddresses)
{
    int64_t now = 0;
    TWebLoginThrottle throttle([&] { return now; });
    const TWebLoginLimits limits{2, 1000, 4096, 2};
    throttle.Reset(limits);
    ASSERT_TRUE(throttle.Begin("user"));
    throttle.End("user", "admin", true);
    for (int i = 0; i < limits.Failures; ++i) {
        ASSERT_TRUE(throttle.Begin("guesser"));
        throttle.End("guesser", "admin", false);
    }
    throttle.SetLimits(limits);
    EXPECT_FALSE(throttle.Begin("guesser"));
    EXPECT_EQ(throttle.Yields("user"), 0);
    EXPECT_EQ(throttle.Yields("newcomer"), TWebLoginThrottle::YieldsUnknown);
}
