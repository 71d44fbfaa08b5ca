/*
 * Checks the plain functions beneath the web pages: finding a query parameter, decoding its value
 * and building a reply header. Finding and decoding are separate steps, so a found value is still
 * percent-encoded.
 */
#include "automation/web/WebPages.h"

#include <gtest/gtest.h>

TEST(WebPagesTest, QueryParametersAreFoundByTheirExactName)
{
    // A name must match from its start, so id is not found inside sid or job_id. Of two equal
    // names the first wins, and a missing one gives an empty value.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"sid=X&id=5", "id", "5"},     {"id=5&sid=X", "id", "5"}, {"job_id=3&sid=X", "id", ""},
        {"id=&x=1", "id", ""},         {"a=1&a=2", "a", "1"},     {"cfg_name=a%20b", "cfg_name", "a%20b"},
        {"", "id", ""},
    };
    for (const auto& [query, name, value] : cases)
        EXPECT_EQ(QueryParameter(query, name), QByteArray(value)) << query << " " << name;
    // Longer values are cut to 5000 bytes.
    EXPECT_EQ(QueryParameter("v=" + QByteArray(6000, 'x'), "v").size(), 5000);
}

TEST(WebPagesTest, ValuesDecodeEveryPercentWithTwoHexDigits)
{
    // A plus sign stays a plus, and an incomplete or non-hex escape is kept as it stands.
    EXPECT_EQ(UrlDecodeValue("a%20b%2Bc+d%zz%4"), "a b+c+d%zz%4");
}

TEST(WebPagesTest, PageHeadersNameLengthAndType)
{
    const QByteArray header = BuildPageResponseHeader(12, "image/gif", true);
    EXPECT_TRUE(header.startsWith("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nDate: "));
    EXPECT_TRUE(header.contains("\r\nServer: VANTOR3Qel\r\nContent-Length: 12\r\nContent-Type: image/gif\r\n"
                                "Last-Modified: "));
    EXPECT_TRUE(header.endsWith(" GMT\r\n\r\n"));
    const QByteArray closing = BuildPageResponseHeader(3, "text/html", false, "404 Not Found");
    EXPECT_TRUE(closing.startsWith("HTTP/1.0 404 Not Found\r\nDate: "));
    EXPECT_FALSE(closing.contains("Connection:")) << "a connection that closes is not said to stay open";
}

TEST(WebPagesTest, NoValueAddsLinesToAPageHeader)
{
    const QByteArray header =
        BuildPageResponseHeader(1, "text/html\r\nSet-Cookie: a=1", false, "200 OK\nSet-Cookie: b=2");
    EXPECT_FALSE(header.contains("Set-Cookie"));
    EXPECT_TRUE(header.contains("\r\nContent-Type: text/html\r\n"));
    // Equal counts mean that no bare line feed is left.
    EXPECT_EQ(header.count('\n'), header.count("\r\n"));
}
