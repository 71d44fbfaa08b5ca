#include "automation/web/WebPages.h"

#include <gtest/gtest.h>

TEST(WebPagesTest, QueryParametersAreFoundByTheirExactName)
{
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"sid=X&id=5", "id", "5"},     {"id=5&sid=X", "id", "5"}, {"job_id=3&sid=X", "id", ""},
        {"id=&x=1", "id", ""},         {"a=1&a=2", "a", "1"},     {"cfg_name=a%20b", "cfg_name", "a%20b"},
        {"", "id", ""},
    };
    for (const auto& [query, name, value] : cases)
        EXPECT_EQ(QueryParameter(query, name), QByteArray(value)) << query << " " << name;
    EXPECT_EQ(QueryParameter("v=" + QByteArray(6000, 'x'), "v").size(), 5000);
}

TEST(WebPagesTest, ValuesDecodeEveryPercentWithTwoHexDigits)
{
    EXPECT_EQ(UrlDecodeValue("a%20b%2Bc+d%zz%4"), "a b+c+d%zz%4");
}

TEST(WebPagesTest, PageHeadersNameLengthAndType)
{
    const QByteArray header = BuildPageResponseHeader(12, "image/gif");
    EXPECT_TRUE(header.startsWith("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nDate: "));
    EXPECT_TRUE(header.contains("\r\nServer: VANTOR3Qel\r\nContent-Length: 12\r\nContent-Type: image/gif\r\n"
                                "Last-Modified: "));
    EXPECT_TRUE(header.endsWith(" GMT\r\n\r\n"));
}
