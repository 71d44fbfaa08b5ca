/*
 * Tests web sessions and the user list they depend on. A session is created for a known user name
 * and stays valid until it expires, is ended, or its user is removed or changed. The table asks a
 * clock function for the time, so the tests move time by changing a variable.
 */
#include "automation/web/WebSessions.h"
#include "automation/web/WebUsers.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TWebUser User(int number, const QString& name, const QString& password)
{
    // The list holds the hash, so tests give the password in plain form here.
    return {number, name, HashWebPassword(password), true};
}

class WebSessionsTest : public ::testing::Test {
protected:
    void SetUp() override { SetWebUserList({User(1, "admin", "geheim"), User(2, "Gast", "")}); }
    void TearDown() override { SetWebUserList({}); }

    int64_t now = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    TWebSessionTable table{[this] { return now; }};
};

}  // namespace

TEST_F(WebSessionsTest, ASessionLastsEightHoursAndEndsAtLogoutAtOnce)
{
    const QByteArray id = table.Create("ADMIN");
    EXPECT_EQ(id.size(), 32);
    // The round trip through bytes matches only for lowercase hex digits; 32 of them are 16 bytes.
    EXPECT_TRUE(QByteArray::fromHex(id).toHex() == id);
    const QByteArray other = table.Create("admin");
    EXPECT_NE(id, other);
    now += 7 * 3600 + 59 * 60;  // 17:59
    EXPECT_TRUE(table.IsValid(id));
    table.End(other);
    EXPECT_FALSE(table.IsValid(other));
    now += 2 * 60;  // 18:01
    EXPECT_FALSE(table.IsValid(id));
    EXPECT_EQ(table.Count(), 0);  // the expired row went with the check
    EXPECT_FALSE(table.IsValid(""));
    EXPECT_TRUE(table.Create("nobody").isEmpty());
}

TEST_F(WebSessionsTest, RemovingOrChangingAUserEndsItsSessions)
{
    const QByteArray removed = table.Create("admin");
    const QByteArray changed = table.Create("Gast");
    // Drops admin and gives Gast a new password, so both earlier sessions must end.
    SetWebUserList({User(2, "Gast", "neu")});
    EXPECT_FALSE(table.IsValid(removed));
    EXPECT_FALSE(table.IsValid(changed));
    EXPECT_EQ(table.Count(), 0);
    const QByteArray kept = table.Create("gast");
    EXPECT_TRUE(table.IsValid(kept));
}

TEST_F(WebSessionsTest, UsersAreCheckedByNameInAnyCaseAndExactPassword)
{
    // A user with an empty password is refused even when the empty password is given.
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"admin", "geheim", true}, {"ADMIN", "geheim", true}, {"admin", "GEHEIM", false},
        {"admin", "", false},      {"Gast", "", false},       {"", "geheim", false},
        {"nobody", "geheim", false},
    };
    for (const auto& [name, password, accepted] : cases)
        EXPECT_EQ(CheckWebUser(name, password), accepted) << name << " " << password;
}
