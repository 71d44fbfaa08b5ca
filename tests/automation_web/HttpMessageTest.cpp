/*
 * Pins down the text handling under the web server with literal input and output: dates, request
 * paths and lines, header lines, entity headers and content types. No socket is involved, and only
 * the content type test touches the disk, in a temporary folder. The collector test shows the
 * order of calls a request needs: collect until the header is complete, take its lines, set the
 * body's length, then collect the rest.
 */
#include "automation/web/ContentTypes.h"
#include "automation/web/HttpMessage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HttpMessageTest, HttpDatesReadInBothFormsAndWriteInTheFirst)
{
    constexpr int64_t sample = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    EXPECT_EQ(FormatHttpDate(sample), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(FormatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    // Case and outer spaces don't matter, and a two-digit year 30 reads as 2030. Text that is no
    // valid date gives -1, also when only the weekday is absent.
    const std::pair<const char*, int64_t> cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", sample},
        {"Sunday, 06-Nov-94 08:49:37 GMT", sample},
        {"  Sun, 06 nov 1994 08:49:37 GMT ", sample},
        {"Tue, 01-Jan-30 00:00:00 GMT", 1893456000},
        {"06 Nov 1994 08:49:37 GMT", -1},
        {"Sun, 31 Feb 1994 08:49:37 GMT", -1},
        {"Sun, 06 Nox 1994 08:49:37 GMT", -1},
        {"Sun, 06 Nov 1994 25:49:37 GMT", -1},
        {"Sun, 06 Nov 1994", -1},
        {"", -1},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParseHttpDate(text), seconds) << text;
}

TEST(HttpMessageTest, RequestPathsDecodeOrRefuse)
{
    const std::pair<const char*, const char*> decoded[] = {
        {"/%41b", "/Ab"}, {"/a+b", "/a+b"}, {"/a%20b", "/a b"}, {"/x$-._!'()*,&:=@", "/x$-._!'()*,&:=@"},
        {"/%c3%a9", "/\xc3\xa9"}, {"/a\\b", "/a\\b"}};
    for (const auto& [text, path] : decoded)
        EXPECT_EQ(DecodeRequestPath(text), QByteArray(path)) << text;
    // Broken escapes and control characters are refused, escaped ones too, so %0D%0A brings no
    // line break into a path. As ? and ; are refused as well, a caller cuts off the query first.
    for (const char* bad : {"/a%4", "/a%", "/a%zz", "/a#b", "/a\"b", "/a<b", "/a;b", "/a?b", "/a%0D%0Ab", "/a%00",
                            "/a%7f", "/a\tb"})
        EXPECT_FALSE(DecodeRequestPath(bad)) << bad;
}

TEST(HttpMessageTest, RequestLinesQuoteAndRefuse)
{
    // The check rewrites the line in place: the quotes go and each byte between them becomes an
    // escape (space to %20), so the line still splits at its spaces.
    QByteArray quoted = "GET \"/a b\" HTTP/1.0";
    ASSERT_TRUE(CheckRequestLine(quoted));
    EXPECT_EQ(quoted, "GET %2f%61%20%62 HTTP/1.0");
    for (QByteArray bad : {QByteArray("GET \"/a HTTP/1.0"), QByteArray("GET /\x01 HTTP/1.0")})
        EXPECT_FALSE(CheckRequestLine(bad)) << bad.toStdString();
}

TEST(HttpMessageTest, CollectorSplitsHeaderAndBodyAndKeepsItsLimit)
{
    TCollector collector(1000);
    const QByteArray request = "POST / HTTP/1.0\r\nContent-Length: 5\r\n\r\nhel";
    // Single bytes show that the blank line is found even when it is spread over several calls.
    for (char c : request)
        ASSERT_TRUE(collector.Collect(&c, 1));
    EXPECT_TRUE(collector.HeaderComplete);
    EXPECT_EQ(collector.TakeLine(), "POST / HTTP/1.0");
    EXPECT_EQ(collector.TakeLine(), "Content-Length: 5");
    EXPECT_FALSE(collector.HasLines());
    // False as only 3 of the 5 body bytes are there.
    EXPECT_FALSE(collector.SetContentLength(5));
    // The sixth byte, beyond the announced five, stays in the body.
    ASSERT_TRUE(collector.Collect("lo!", 3));
    EXPECT_TRUE(collector.Complete);
    EXPECT_EQ(collector.Body, "hello!");

    TCollector small(10);
    EXPECT_FALSE(small.Collect("GET /long/path HTTP/1.0\r\n", 25));
}

TEST(HttpMessageTest, HeaderLinesParseAndWriteInTheirOrder)
{
    QByteArray name, value;
    ASSERT_TRUE(ParseHeaderLine("content-type: text/x y", name, value));
    EXPECT_EQ(name, "CONTENT-TYPE");
    EXPECT_EQ(value, "text/x y");
    EXPECT_FALSE(ParseHeaderLine("A: ", name, value));
    EXPECT_FALSE(ParseHeaderLine("Location: /a\nSet-Cookie: x", name, value));
    ASSERT_TRUE(ParseHeaderLine("Host:x.org", name, value));
    EXPECT_EQ(name, "HOST:X.OR");

    // Status and Location are accepted but not written into the text, whose order doesn't follow
    // the calls.
    TEntityHeader entity;
    EXPECT_TRUE(entity.SetField("LAST-MODIFIED", "yesterday"));
    EXPECT_TRUE(entity.SetField("CONTENT-TYPE", "text/html"));
    EXPECT_TRUE(entity.SetField("STATUS", "404 Not Found"));
    EXPECT_TRUE(entity.SetField("LOCATION", "/x"));
    EXPECT_FALSE(entity.SetField("HOST", "x"));
    EXPECT_EQ(entity.GetText(), "Content-Type: text/html\r\nLast-Modified: yesterday\r\n");
    EXPECT_EQ(ReasonPhrase(302), "Moved Temporarily");
    EXPECT_EQ(ReasonPhrase(505), "HTTP Version not supported");
    EXPECT_EQ(ReasonPhrase(299), "");
    EXPECT_EQ(HtmlEscape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

TEST(HttpMessageTest, ContentTypesTakeTheFirstSourceAndDefaultToPlainText)
{
    QTemporaryDir folder;
    QFile table(folder.filePath(QStringLiteral("mime.types")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("# comment\napplication/x-vantor-test\txyz xyy\ntext/x-other html\n");
    // Closing flushes the buffered lines, so that Load finds them in the file.
    table.close();
    TContentTypes types;
    types.Load(table.fileName());
    EXPECT_EQ(types.ForPath("/data.XYZ"), "application/x-vantor-test");
    EXPECT_EQ(types.ForPath("/index.html"), "text/html");
    EXPECT_EQ(types.ForPath("/a.png"), "image/png");
    EXPECT_EQ(types.ForPath("/data.unregistered"), "text/plain");
    // The dot belongs to the folder, so the file has no extension.
    EXPECT_EQ(types.ForPath("/dir.d/readme"), "text/plain");
}

TEST(HttpMessageTest, HeaderValuesEndAtTheirFirstLineBreak)
{
    TEntityHeader entity;
    // Without the cut, the rest of the value would go out as a header line of its own.
    entity.Set("Content-Type", "text/html\r\nSet-Cookie: a=1");
    entity.Set("Expires", "0\rX: y");
    EXPECT_EQ(entity.GetText(), "Content-Type: text/html\r\nExpires: 0\r\n");
    EXPECT_EQ(HeaderLineValue("plain"), "plain");
}
