/*
 * Builds the system table of a configuration and copies or normalises its settings. The
 * constructor fills the table once through the small helpers below, each of which hands the new
 * symbol over to a table or class and returns a plain pointer for further wiring. Order matters in
 * that build: base types come first, then each class after its parent, then the global functions.
 */
#include "script/engine/compiler/Configuration.h"

#include "script/engine/symbols/ClassSymbols.h"

namespace {

TTypeSymbol* AddBaseType(TSymbolTable& table, const char* name, const TVariant& defaultValue, TBaseTypeId id)
{
    return table.Add(std::make_unique<TBaseSymbol>(QString::fromLatin1(name), defaultValue, id));
}

// The raw pointer is taken before the move, which leaves the local unique_ptr empty. The class
// receives the method; callers use the result only to set flags or link it to an inherited method.
TMethodSymbol* AddMethod(TClassSymbol* cls, const char* name, TFuncKind kind, TSymbolTable& types,
                         const TParamList& params = {})
{
    auto method = std::make_unique<TMethodSymbol>(QString::fromLatin1(name), kind, cls);
    method->AddParams(types, params);
    TMethodSymbol* raw = method.get();
    cls->AddMethod(std::move(method));
    return raw;
}

TClassSymbol* AddClass(TSymbolTable& table, const char* name, TClassSymbol* parent)
{
    TClassSymbol* cls = table.Add(std::make_unique<TClassSymbol>(QString::fromLatin1(name)));
    if (parent != nullptr) {
        cls->InheritFrom(parent);
    }
    return cls;
}

std::unique_ptr<TSymbolTable> BuildSystemTable()
{
    auto table = std::make_unique<TSymbolTable>();
    AddBaseType(*table, "Boolean", TVariant(false), TBaseTypeId::Boolean);
    AddBaseType(*table, "DateTime", TVariant::FromDate(0.0), TBaseTypeId::DateTime);
    AddBaseType(*table, "Float", TVariant(0.0), TBaseTypeId::Float);
    AddBaseType(*table, "Integer", TVariant(0), TBaseTypeId::Integer);
    TTypeSymbol* string = AddBaseType(*table, "String", TVariant(QString()), TBaseTypeId::String);
    AddBaseType(*table, "Variant", TVariant(), TBaseTypeId::Variant);

    TClassSymbol* object = AddClass(*table, "TObject", nullptr);
    AddMethod(object, "Create", TFuncKind::fkConstructor, *table);
    AddMethod(object, "Destroy", TFuncKind::fkDestructor, *table)->IsVirtual = true;
    AddMethod(object, "Free", TFuncKind::fkProcedure, *table);

    TClassSymbol* exception = AddClass(*table, "Exception", object);
    exception->AddField(std::make_unique<TFieldSymbol>(QStringLiteral("Message"), string));
    // Links this constructor to the one of TObject. The cast relies on Create having been added to
    // the parent above as a method symbol.
    AddMethod(exception, "Create", TFuncKind::fkConstructor, *table, {{false, "Msg", "String"}})
        ->SetOverlap(static_cast<TMethodSymbol*>(object->Members.FindLocal("Create")));

    TClassSymbol* hostException = AddClass(*table, "EHostException", exception);
    hostException->AddField(std::make_unique<TFieldSymbol>(QStringLiteral("ExceptionClass"), string));
    // Takes two strings where the parent's Create takes one, and extends the chain to
    // EHostException, Exception, TObject.
    AddMethod(hostException, "Create", TFuncKind::fkConstructor, *table,
              {{false, "Cls", "String"}, {false, "Msg", "String"}})
        ->SetOverlap(static_cast<TMethodSymbol*>(exception->Members.FindLocal("Create")));

    table->AddSymbol(
        TFuncSymbol::CreateFromParams(*table, "Param", "Variant", {{false, "Index", "Integer"}}));
    table->AddSymbol(
        TFuncSymbol::CreateFromParams(*table, "ParamStr", "String", {{false, "Index", "Integer"}}));
    table->AddSymbol(TFuncSymbol::CreateFromParams(*table, "ParamCount", "Integer", {}));
    return table;
}

} // namespace

TConfiguration::TConfiguration() : System(BuildSystemTable()) {}

TConfiguration::~TConfiguration() = default;

// The target keeps its own system table, so symbol pointers taken from it stay valid. Folders are
// copied as they are, since SetScriptPaths has already ended them with a slash.
void TConfiguration::Assign(const TConfiguration& other)
{
    CompilerOptions = other.CompilerOptions;
    MaxDataSize = other.MaxDataSize;
    Paths = other.Paths;
    Timeout = other.Timeout;
}

void TConfiguration::SetScriptPaths(const QStringList& paths)
{
    Paths.clear();
    for (const QString& path : paths) {
        // FindIncludeFile joins folder and name directly: "lib" becomes "lib/" and gives
        // "lib/a.inc", not "liba.inc"; "lib/" stays unchanged.
        Paths << (path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
    }
}
