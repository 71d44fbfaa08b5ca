/*
 * Checks that setting an adapter on the engine turns Print into a compile error, and that removing
 * it brings plain printed output back.
 */
#include "script/engine/runtime/ScriptEngine.h"

#include <gtest/gtest.h>

TEST(ScriptEngineTest, AnAdapterReplacesStdOut)
{
    class TPlainAdapter : public IAdapter {
    public:
        std::unique_ptr<TResult> CreateResult() override { return std::make_unique<TStringResult>(); }
        QString Adapt(const QString& text, TMsgs&) override { return text; }
    } adapter;
    // Declared after the adapter, the engine is destroyed first, so its pointer stays valid.
    TScriptEngine engine;
    engine.SetAdapter(&adapter);
    EXPECT_EQ(engine.Adapter(), &adapter);
    auto run = engine.Compile("Print(1)");
    EXPECT_TRUE(run->Msgs().HasSyntaxErrors() || run->Msgs().HasErrors());
    engine.SetAdapter(nullptr);
    run = engine.Compile("PrintLn(1); Print(2)");
    run->Execute();
    EXPECT_EQ(run->Result()->GetText(), "1\r\n2");
    EXPECT_EQ(TScriptEngine::Version(), "1.1");
}
