/*
 * Turns pages with embedded script into script text and compares the result literally. Text
 * outside the patterns becomes quoted literals in Send calls, code passes through as it stands,
 * and an eval part is wrapped in Send. The default patterns are tried on a fresh adapter for each
 * page, then replaced step by step on a single one.
 */
#include "script/engine/adapter/HtmlAdapter.h"

#include "script/engine/base/Msgs.h"

#include <gtest/gtest.h>

namespace {

std::string Adapted(const QString& page)
{
    TvsHtmlAdapter adapter;
    TMsgs msgs;
    return adapter.Adapt(page, msgs).toStdString();
}

} // namespace

TEST(HtmlAdapterTest, PagesBecomeScriptText)
{
    EXPECT_EQ(Adapted("Hello <%= 1 + 2 %>!"), "Send('Hello ');Send( 1 + 2 );Send('!');");
    // The break is sent as #13#10 and repeated as a real break before the bracket, so later code
    // keeps its line number.
    EXPECT_EQ(Adapted("a\r\nb"), "Send('a'#13#10'b'\r\n);");
    EXPECT_EQ(Adapted("it's"), "Send('it''s');");
    EXPECT_EQ(Adapted("'q"), "Send('''q');");
    EXPECT_EQ(Adapted("\t'"), "Send(''#9'''');"); // after a code, a quote opens a part with three quotes
    EXPECT_EQ(Adapted("<% x := 1; %>after"), " x := 1; Send('after');"); // no empty Send first
    EXPECT_EQ(Adapted("no code"), "Send('no code');");
    EXPECT_EQ(Adapted("<% open"), " open");
    EXPECT_EQ(Adapted(""), "");
}

TEST(HtmlAdapterTest, PatternsMustNotBeEmpty)
{
    TvsHtmlAdapter adapter;
    EXPECT_EQ(adapter.PatternOpen(), "<%");
    EXPECT_EQ(adapter.PatternClose(), "%>");
    EXPECT_EQ(adapter.PatternEval(), "=");
    try {
        adapter.SetPatternClose("");
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Property \"PatternClose\" must be set!");
    }
    EXPECT_EQ(adapter.PatternClose(), ""); // the empty value stays stored
    EXPECT_THROW(adapter.SetPatternEval("?"), std::invalid_argument);
    adapter.SetPatternClose("?>");
    adapter.SetPatternOpen("<?");
    TMsgs msgs;
    EXPECT_EQ(adapter.Adapt("x<??y?>", msgs).toStdString(), "Send('x');Send(y);");
}
