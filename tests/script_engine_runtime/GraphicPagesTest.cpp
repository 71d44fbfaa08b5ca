/*
 * Runs scripts that frame pages with BeginGraphic and EndGraphic, and checks what is printed and
 * how many pages are counted. A TGraphicPages asking for page 2 is attached to the run before
 * Execute; afterwards its counter, its page count and the number told to the callback must agree.
 */
#include "script/engine/runtime/GraphicPages.h"

#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/ScriptEngine.h"

#include <gtest/gtest.h>

TEST(GraphicPagesTest, PreviewRunsOnlyThePageShownAndCountsThePages)
{
    // Both functions do nothing, so any skipping of pages is the engine's work. They must be
    // registered before a script naming them is compiled.
    for (const char* name : {"BeginGraphic", "EndGraphic"}) {
        RegisterInternalFunction(std::make_shared<TLambdaFunction>([](TProgramInfo&) {}), name, {}, {});
    }
    // Without preview both pages print and the count stays 0. In the last row BeginGraphic is the
    // loop's whole body, not part of a statement list, and is not counted.
    const struct {
        const char* Script;
        bool Preview;
        const char* Output;
        int Pages;
    } cases[] = {
        {"BeginGraphic; Print('a'); EndGraphic; BeginGraphic; Print('b'); EndGraphic; BeginGraphic; "
         "Print('c'); "
         "EndGraphic",
         true, "b", 3},
        {"BeginGraphic; Print('a'); EndGraphic; BeginGraphic; Print('b'); EndGraphic", false, "ab", 0},
        // Without EndGraphic the rest of the list belongs to the page passed over.
        {"BeginGraphic; Print('a'); BeginGraphic; Print('b')", true, "", 1},
        {"var i: Integer; for i := 1 to 5 do begin BeginGraphic; Print(i); EndGraphic end", true, "2", 5},
        {"var i: Integer; for i := 1 to 5 do BeginGraphic; Print('x')", true, "x", 0},
    };
    for (const auto& item : cases) {
        TScriptEngine engine;
        auto run = engine.Compile(QString::fromUtf8(item.Script));
        TGraphicPages pages;
        pages.PreviewMode = item.Preview;
        pages.PageToShow = 2;
        // No page count can be -1, so a row that expects 0 also proves that the callback was
        // called.
        int told = -1;
        pages.PageCountChanged = [&told](int count) { told = count; };
        run->GraphicPages = &pages;
        run->Execute();
        EXPECT_EQ(run->Result()->GetText(), item.Output) << item.Script;
        EXPECT_EQ(pages.BlockCounter, item.Pages) << item.Script;
        EXPECT_EQ(pages.PageCount, item.Pages) << item.Script;
        EXPECT_EQ(told, item.Pages) << item.Script;
    }
}
