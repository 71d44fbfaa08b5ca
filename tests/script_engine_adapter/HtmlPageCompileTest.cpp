/*
 * Compiles whole pages through the adapter and checks the messages and symbols that come out. The
 * adapter serves in two roles: as the configuration's Adapter it converts the page, and as a unit
 * it brings in names such as SendLn. As a unit it depends on "Internal", so the stub has to be
 * listed beside it, or compiling ends with a message about the units.
 */
#include "script/engine/adapter/HtmlAdapter.h"
#include "script/engine/compiler/Compiler.h"
#include "script/engine/symbols/Symbols.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the unit of registered internal functions that every adapter depends on.
class TInternalStub : public IScriptUnit {
public:
    QString GetUnitName() const override { return QStringLiteral("Internal"); }
    std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable, TSymbolTable*) override
    {
        // An empty table is enough, since the pages here use no internal function and only the
        // unit's name has to be found.
        return std::make_unique<TSymbolTable>(systemTable);
    }
    QStringList GetDependencies() const override { return {}; }
};

} // namespace

TEST(HtmlPageCompileTest, PageCompilesAndKeepsItsLineNumbers)
{
    TvsHtmlAdapter adapter;
    TInternalStub internal;
    TConfiguration config;
    config.Adapter = &adapter;
    config.Units = {&adapter, &internal};
    TvsCompiler compiler;

    auto page = compiler.Compile("<html>\r\n<% var i: Integer; i := 2; %>\r\n<%= i * 3 %></html>", config);
    EXPECT_EQ(page->Msgs().Count(), 0);
    EXPECT_NE(page->Table->FindSymbol("SendLn"), nullptr);
    EXPECT_NE(page->Table->FindSymbol("HTML"), nullptr);

    auto broken = compiler.Compile("line one\r\nline two\r\n<% x := 1 %>tail", config);
    ASSERT_EQ(broken->Msgs().Count(), 1);
    EXPECT_EQ(broken->Msgs().GetMsg(0)->AsInfo().toStdString(),
              "Syntax Error: Unknown name \"x\" [line: 3, column: 4, pos: 45]");
}

TEST(HtmlPageCompileTest, UnitOrderErrors)
{
    TvsHtmlAdapter adapter;
    TConfiguration config;
    config.Units = {&adapter};
    TvsCompiler compiler;
    // Even an empty source gives the message, and its position is -1 because the fault lies in the
    // list of units, not at a place in the text.
    EXPECT_EQ(compiler.Compile("", config)->Msgs().GetMsg(0)->AsInfo().toStdString(),
              "Syntax Error: Unit \"Internal\" referenced in unit \"HTML\" not found [line: -1, column: -1, "
              "pos: -1]");

    // Two units that need each other.
    class TLoop : public TInternalStub {
    public:
        TLoop(QString name, QString needs) : Name(std::move(name)), Needs(std::move(needs)) {}
        QString GetUnitName() const override { return Name; }
        QStringList GetDependencies() const override { return {Needs}; }
        QString Name, Needs;
    };
    // Both units are listed, so neither name is missing and only the cycle A, B, A can be
    // reported.
    TLoop a("A", "B"), b("B", "A");
    config.Units = {&a, &b};
    EXPECT_EQ(compiler.Compile("", config)->Msgs().GetMsg(0)->AsText().toStdString(),
              "Circular referencing units detected!");
}

TEST(HtmlPageCompileTest, AdapterSwitchConvertsTheIncludedPage)
{
    TvsHtmlAdapter adapter;
    TInternalStub internal;
    TConfiguration config;
    config.Adapter = &adapter;
    config.Units = {&adapter, &internal};
    // Any other name leaves the source as it was passed in.
    config.OnInclude = [](const QString& name, QString& source) {
        if (name == "part.htm") {
            source = "<b><%= Total %></b>";
        }
    };
    TvsCompiler compiler;
    // The included page is adapted on its own, though the switch stands inside a code part, and
    // its eval part sees the Total declared before it.
    EXPECT_EQ(compiler.Compile("<% var Total: Integer = 3; {$A 'part.htm'} %>", config)->Msgs().Count(), 0);
    // Without the adapter switch the page is read as script text and fails.
    EXPECT_EQ(compiler.Compile("<% var Total: Integer = 3; {$I 'part.htm'} %>", config)
                  ->Msgs()
                  .GetMsg(0)
                  ->AsText()
                  .toStdString(),
              "\";\" expected.");
}
