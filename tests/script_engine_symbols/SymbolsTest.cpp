/*
 * Checks a compiler's symbol classes directly, without compiling any script. Most tests begin with
 * a BaseTypes table that stands in for the system table; types are looked up in it by name when
 * functions and methods are created from parameter lists. From there the tests go through stack
 * addresses, captions, array, record and class layout, compatibility, overriding, and finally
 * table lookup. Symbols are handed to a table or class as unique pointers, and the raw pointers
 * kept beside them are used for comparing identities. Lookup tests clear a table's cache where an
 * earlier answer could hide the result being checked.
 */
#include "script/engine/symbols/ClassSymbols.h"

#include <gtest/gtest.h>

namespace {

// The base types of a system table, as the configuration declares them.
struct BaseTypes {
    // Must stay the first member: the initializers below run in declaration order and call
    // Table.Add. The table takes over the symbols, so the pointers are good only as long as this
    // struct lives.
    TSymbolTable Table;
    TBaseSymbol* Integer =
        Table.Add(std::make_unique<TBaseSymbol>("Integer", TVariant(0), TBaseTypeId::Integer));
    TBaseSymbol* Float = Table.Add(std::make_unique<TBaseSymbol>("Float", TVariant(0.0), TBaseTypeId::Float));
    TBaseSymbol* String =
        Table.Add(std::make_unique<TBaseSymbol>("String", TVariant(QString()), TBaseTypeId::String));
    TBaseSymbol* Boolean =
        Table.Add(std::make_unique<TBaseSymbol>("Boolean", TVariant(false), TBaseTypeId::Boolean));
    TBaseSymbol* DateTime =
        Table.Add(std::make_unique<TBaseSymbol>("DateTime", TVariant::FromDate(0), TBaseTypeId::DateTime));
    TBaseSymbol* Variant =
        Table.Add(std::make_unique<TBaseSymbol>("Variant", TVariant(), TBaseTypeId::Variant));
};

} // namespace

TEST(SymbolsTest, BaseTypeCompatibilityMatrix)
{
    BaseTypes t;
    const std::vector<TBaseSymbol*> types{t.Integer, t.Float, t.String, t.Boolean, t.DateTime, t.Variant};
    // Rows are the asked type and columns the passed one, in the order of the vector above. The
    // second row says that Float accepts Float, DateTime and Variant but not Integer; the last row
    // and last column say that Variant goes both ways with every type here.
    const int expected[6][6] = {
        {1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 1, 1}, {0, 0, 1, 0, 0, 1},
        {0, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 1, 1}, {1, 1, 1, 1, 1, 1},
    };
    for (int asked = 0; asked < 6; ++asked) {
        for (int passed = 0; passed < 6; ++passed) {
            // The receiver is the type that is asked for and the argument is the one passed, which
            // matters if an asymmetric pair is ever added to the matrix.
            EXPECT_EQ(types[asked]->IsCompatible(types[passed]), expected[asked][passed] == 1)
                << types[asked]->Name.toStdString() << " <- " << types[passed]->Name.toStdString();
        }
    }
}

TEST(SymbolsTest, AddressesOfParametersResultAndSelf)
{
    BaseTypes t;
    auto proc =
        TFuncSymbol::CreateFromParams(t.Table, "P", "", {{false, "a", "Integer"}, {true, "b", "Float"}});
    // Without a result the parameters start at -1 and go down one slot each, and a var parameter
    // takes one slot like a value parameter.
    EXPECT_EQ(proc->Param(0)->StackAddr, -1);
    EXPECT_EQ(proc->Param(1)->StackAddr, -2);
    EXPECT_EQ(proc->GetCaption(), "P(Integer, Float)");
    EXPECT_EQ(proc->GetDescription(), "procedure P(a: Integer; var b: Float)");

    auto func = TFuncSymbol::CreateFromParams(t.Table, "F", "String", {{false, "x", "Integer"}});
    // A result claims -1 first and pushes the parameters down, so the first parameter moves from
    // -1 to -2.
    EXPECT_EQ(func->Result->StackAddr, -1);
    EXPECT_EQ(func->Param(0)->StackAddr, -2);
    EXPECT_EQ(func->GetCaption(), "F(Integer): String");
    // The result can be found among the parameters under the name "result", in any case.
    EXPECT_EQ(func->Params.FindSymbol("result"), func->Result);

    try {
        TFuncSymbol::CreateFromParams(t.Table, "G", "", {{false, "p", "Nothing"}});
        // Reached only if no exception was thrown, so a silently accepted unknown type fails the
        // test.
        FAIL();
    } catch (const ESymbolError& e) {
        EXPECT_STREQ(e.what(), "Type \"Nothing\" not found for parameter \"p\" of function \"G\"");
    }

    TClassSymbol cls("TA");
    auto method = TMethodSymbol::CreateFromParams(t.Table, &cls, "Integer", {{false, "v", "Integer"}}, "M", 0,
                                                  TMethodKind::mkFunction);
    // In a method Self comes before the result and the parameters: -1, -2, then -3 for the first
    // parameter. A change in this order moves every address after it.
    EXPECT_EQ(method->SelfSym->StackAddr, -1);
    EXPECT_EQ(method->Result->StackAddr, -2);
    EXPECT_EQ(method->Param(0)->StackAddr, -3);
}

TEST(SymbolsTest, ArrayRecordAndClassLayout)
{
    BaseTypes t;
    TArraySymbol a("", 0, 9, t.Integer);
    // Both bounds are included, so the size is 9 - 0 + 1 = 10. The caption leaves out a low bound
    // of 0 and shows just the high bound, whereas 1 to 3 is written as a range.
    EXPECT_EQ(a.Size, 10);
    EXPECT_EQ(a.GetCaption(), "array [9] of Integer");
    TArraySymbol b("", 1, 3, t.Float);
    EXPECT_EQ(b.GetCaption(), "array [1..3] of Float");

    TRecordSymbol rec("R");
    rec.AddMember(std::make_unique<TMemberSymbol>("i", t.Integer));
    rec.AddMember(std::make_unique<TMemberSymbol>("s", t.String));
    // Size counts data slots, not bytes: one for the Integer and one for the String.
    EXPECT_EQ(rec.Size, 2);
    EXPECT_EQ(rec.GetCaption(), "record Integer, String end");
    TData data(2);
    // Writes each member's default value from slot 0 on. The buffer already has the record's two
    // slots before the call.
    rec.InitData(data, 0);
    EXPECT_EQ(data[0], TVariant(0));
    EXPECT_EQ(data[1], TVariant(QString()));

    TClassSymbol base("TBase");
    base.AddField(std::make_unique<TFieldSymbol>("x", t.Integer));
    base.AddField(std::make_unique<TFieldSymbol>("y", t.Integer));
    TClassSymbol derived("TDerived");
    // The parent is set before the derived class gets its own field, so z continues behind the
    // inherited x and y at offset 2.
    derived.InheritFrom(&base);
    auto field = std::make_unique<TFieldSymbol>("z", t.String);
    TFieldSymbol* z = field.get();
    derived.AddField(std::move(field));
    EXPECT_EQ(z->Offset, 2);
    // The member lookup reaches the ancestor's fields and ignores case, yet the symbol keeps the
    // spelling it was declared with.
    EXPECT_EQ(derived.Members.FindSymbol("X")->Name, "x");
    TScriptObj obj(&derived);
    // The object's data holds the inherited fields first, in offset order, each with the default
    // of its type.
    EXPECT_EQ(obj.Data, (TData{TVariant(0), TVariant(0), TVariant(QString())}));
    EXPECT_EQ(obj.Id, -1);
    // The description lists the class's own field z but not the inherited x and y.
    EXPECT_EQ(derived.GetDescription(), "TDerived = class (TBase)\r\n   z: String;\r\nend");
}

TEST(SymbolsTest, ClassCompatibilityAndCaptions)
{
    BaseTypes t;
    TClassSymbol base("TBase");
    TClassSymbol derived("TDerived");
    derived.InheritFrom(&base);
    TNilSymbol nil;
    // The receiver is the declared type and the argument the value given to it: a descendant or
    // nil fits a base variable, but a base object does not fit a derived one. The class references
    // below follow the same direction.
    EXPECT_TRUE(base.IsCompatible(&derived));
    EXPECT_TRUE(base.IsCompatible(&nil));
    EXPECT_FALSE(derived.IsCompatible(&base));
    EXPECT_TRUE(base.ClassOf->IsCompatible(derived.ClassOf.get()));
    EXPECT_FALSE(derived.ClassOf->IsCompatible(base.ClassOf.get()));
    EXPECT_EQ(base.ClassOf->GetCaption(), "class of TBase");
    EXPECT_EQ(nil.GetCaption(), "nil");

    TConstSymbol c("c", TVariant(6), t.Integer);
    EXPECT_EQ(c.GetCaption(), "const c: Integer");
    EXPECT_EQ(c.GetDescription(), "const c: Integer = 6");
    TVarParamSymbol vp("v", t.Float);
    EXPECT_EQ(vp.GetDescription(), "var v: Float");
    TPropertySymbol prop("P", t.String);
    EXPECT_EQ(prop.GetCaption(), "property P: String");
}

TEST(SymbolsTest, OverrideNeedsAnInheritedMethod)
{
    BaseTypes t;
    TClassSymbol base("TBase");
    // The attributes are bits in one byte and are combined with a bitwise or. Adding an abstract
    // method is what marks the class itself as abstract.
    base.AddMethod(TMethodSymbol::CreateFromParams(t.Table, &base, "", {}, "Run",
                                                   std::uint8_t(TMethodAttribute::maVirtual) |
                                                       std::uint8_t(TMethodAttribute::maAbstract),
                                                   TMethodKind::mkProcedure));
    EXPECT_TRUE(base.IsAbstract);
    TClassSymbol derived("TDerived");
    derived.InheritFrom(&base);
    try {
        // The overridden method is looked up while the symbol is being created, so the parent must
        // be set by then. The error comes from this call, before anything is added to the class.
        TMethodSymbol::CreateFromParams(t.Table, &derived, "", {}, "Walk",
                                        std::uint8_t(TMethodAttribute::maOverride), TMethodKind::mkProcedure);
        FAIL();
    } catch (const ESymbolError& e) {
        EXPECT_STREQ(e.what(), "Method Walk not found in parent class. Can't override!");
    }
    auto run =
        TMethodSymbol::CreateFromParams(t.Table, &derived, "", {}, "Run",
                                        std::uint8_t(TMethodAttribute::maOverride), TMethodKind::mkProcedure);
    // Only the override attribute was passed; being virtual follows from it.
    EXPECT_TRUE(run->IsOverride && run->IsVirtual);
    // A result type contradicts the kind mkProcedure, so the pair is refused.
    EXPECT_THROW(
        TMethodSymbol::CreateFromParams(t.Table, &derived, "Integer", {}, "Q", 0, TMethodKind::mkProcedure),
        ESymbolError);
    // The class takes the method over and run is empty afterwards, so its flags are checked before
    // this line.
    derived.AddMethod(std::move(run));
    EXPECT_THROW(derived.Initialize(), ESymbolError); // Run has no implementation
}

TEST(SymbolsTest, LookupFindsNewestAndCacheKeepsResults)
{
    BaseTypes t;
    TSymbolTable child(&t.Table);
    TAddrGenerator gen(0, 0, TAddrGenerator::Upward);
    // Symbols added from here on get their addresses from gen. With a start of 0, upward growth
    // and one slot each, the two symbols named x land at 0 and 1.
    child.AddrGenerator = &gen;
    auto* older = child.Add(std::make_unique<TDataSymbol>("x", t.Integer));
    EXPECT_EQ(child.FindSymbol("X"), older);
    auto* newer = child.Add(std::make_unique<TDataSymbol>("x", t.Integer));
    // The lookup of "X" above may have left the older symbol in the cache, so it is emptied before
    // the newer one is expected.
    child.ClearCache();
    EXPECT_EQ(child.FindSymbol("x"), newer);
    EXPECT_EQ(newer->StackAddr, 1);
    // The child has no such symbol, so the search goes on in the parent table given to its
    // constructor.
    EXPECT_EQ(child.FindSymbol("float"), t.Float);
    EXPECT_EQ(child.FindSymbol("nothing"), nullptr);
    TAddrGenerator down(1, 0, TAddrGenerator::Downward);
    // Downward addresses are the negated total after the request: 1 + 0 + 1 slots would overshoot,
    // so the start of 1 yields -1 for the first slot, and two more slots make 3 and yield -3.
    EXPECT_EQ(down.GetStackAddr(1), -1);
    EXPECT_EQ(down.GetStackAddr(2), -3);
    EXPECT_EQ(down.DataSize(), 3);
}

TEST(SymbolsTest, IndexedTablesFindNamesInAnyCaseBeyondAsciiAndShortNames)
{
    BaseTypes t;
    const QString longName = QStringLiteral("Value").repeated(20);
    const struct {
        QString Stored;
        QString Asked;
    } cases[] = {
        {QStringLiteral("Gr\u00F6\u00DFe"), QStringLiteral("GR\u00D6\u00DFE")},
        {QStringLiteral("kelvin"), QStringLiteral("\u212Aelvin")}, // the Kelvin sign folds to k
        {longName, longName.toUpper()},
        {QStringLiteral("Level"), QStringLiteral("lEVEL")},
    };
    TSymbolTable table;
    // Twenty filler symbols bring the table past the handful that is merely scanned, so the names
    // below are found through the index.
    for (int i = 0; i < 20; ++i) {
        table.Add(std::make_unique<TDataSymbol>(QStringLiteral("v%1").arg(i), t.Integer));
    }
    for (const auto& c : cases) {
        table.Add(std::make_unique<TDataSymbol>(c.Stored, t.Integer));
    }
    for (const auto& c : cases) {
        // Makes the next lookup search the table anew instead of answering from earlier results.
        table.ClearCache();
        ASSERT_NE(table.FindLocal(c.Asked), nullptr) << c.Asked.toStdString();
        EXPECT_EQ(table.FindLocal(c.Asked)->Name, c.Stored);
    }
    table.ClearCache();
    // The name asked for is the stored 100-character name plus one letter, so a comparison that
    // stopped at the stored length would wrongly match.
    EXPECT_EQ(table.FindLocal(longName + QLatin1Char('s')), nullptr);
}

TEST(SymbolsTest, SmallAndLargeTablesFindTheNewestAndTheOlderAfterRemoval)
{
    BaseTypes t;
    // A handful of symbols is scanned, more are indexed; both answer alike.
    for (const int others : {2, 20}) {
        TSymbolTable table;
        auto* older = table.Add(std::make_unique<TDataSymbol>("Level", t.Integer));
        for (int i = 0; i < others; ++i) {
            table.Add(std::make_unique<TDataSymbol>(QStringLiteral("v%1").arg(i), t.Integer));
        }
        auto* newer = table.Add(std::make_unique<TDataSymbol>("LEVEL", t.Float));
        EXPECT_EQ(table.FindLocal("level"), newer) << others;
        // Level sits at index 0 and v0 at index 1, so the last filler is at index others: with 2
        // fillers, V1 is Symbol(2).
        EXPECT_EQ(table.FindLocal(QStringLiteral("V%1").arg(others - 1)), table.Symbol(others)) << others;
        // Remove hands the ownership back, and taken keeps the symbol alive for the comparison.
        // The cache is not cleared here, so the removal itself has to stop "level" from finding
        // the removed symbol.
        const std::unique_ptr<TSymbol> taken = table.Remove(newer);
        EXPECT_EQ(taken.get(), newer);
        EXPECT_EQ(table.FindLocal("Level"), older) << others;
        // The returned pointer is dropped, which destroys the symbol; older must not be
        // dereferenced after this.
        table.Remove(older);
        EXPECT_EQ(table.FindLocal("level"), nullptr) << others;
        EXPECT_EQ(table.FindLocal("missing"), nullptr) << others;
    }
}
