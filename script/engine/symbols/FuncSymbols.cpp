/*
 * Builds the symbols of routines and methods and the texts that describe them. Both
 * CreateFromParams functions turn a declaration made of names into a symbol: they look up the
 * types, throw ESymbolError if one is missing, and hand the symbol to the caller without entering
 * it in a table or class. Self, Result and the declared parameters draw their addresses from one
 * shared generator, so the order of creation matters: Self in the method constructor, Result in
 * SetType, then the parameters in AddParams.
 */
#include "script/engine/symbols/FuncSymbols.h"

#include "script/engine/symbols/ClassSymbols.h"

#include <QStringList>

namespace {

// The words end in a space so that the name can follow directly.
QString KindWord(TFuncKind kind)
{
    switch (kind) {
    case TFuncKind::fkFunction:
        return QStringLiteral("function ");
    case TFuncKind::fkProcedure:
        return QStringLiteral("procedure ");
    case TFuncKind::fkConstructor:
        return QStringLiteral("constructor ");
    case TFuncKind::fkDestructor:
        return QStringLiteral("destructor ");
    }
    return {};
}

// Gives null both for an unknown name and for a symbol that is not a type, so callers report the
// two cases alike.
TTypeSymbol* FindType(TSymbolTable& table, const QString& name)
{
    return dynamic_cast<TTypeSymbol*>(table.FindSymbol(name));
}

} // namespace

// InternalParams is the parent table of Params, which keeps Self and Result out of ParamCount.
// Members are initialised in the order of their declaration, so AddrGenerator has to stay declared
// before the two tables that use it.
TFuncSymbol::TFuncSymbol(const QString& name, TFuncKind kind, int funcLevel)
    : TSymbol(name, nullptr), AddrGenerator(funcLevel, 0, TAddrGenerator::Downward),
      InternalParams(nullptr, &AddrGenerator), Kind(kind), Params(&InternalParams, &AddrGenerator)
{
}

std::unique_ptr<TFuncSymbol> TFuncSymbol::CreateFromParams(TSymbolTable& table, const QString& name,
                                                           const QString& resultTypeName,
                                                           const TParamList& params)
{
    // The result type name alone decides the kind: empty makes a procedure.
    auto func = std::make_unique<TFuncSymbol>(
        name, resultTypeName.isEmpty() ? TFuncKind::fkProcedure : TFuncKind::fkFunction, 1);
    if (!resultTypeName.isEmpty()) {
        TTypeSymbol* typ = FindType(table, resultTypeName);
        if (typ == nullptr) {
            throw ESymbolError(QStringLiteral("Type \"%1\" unknown").arg(resultTypeName));
        }
        func->SetType(typ);
    }
    // Comes after SetType, so that Result has its address before the first parameter.
    func->AddParams(table, params);
    return func;
}

void TFuncSymbol::AddParams(TSymbolTable& table, const TParamList& params)
{
    for (const TParamRec& rec : params) {
        TTypeSymbol* typ = FindType(table, rec.TypeName);
        if (typ == nullptr) {
            throw ESymbolError(QStringLiteral("Type \"%1\" not found for parameter \"%2\" of function \"%3\"")
                                   .arg(rec.TypeName, rec.Name, Name));
        }
        if (rec.IsVarParam) {
            AddParam(std::make_unique<TVarParamSymbol>(rec.Name, typ));
        } else {
            AddParam(std::make_unique<TParamSymbol>(rec.Name, typ));
        }
    }
}

// Gives the signature without the kind word or parameter names. A function Count of type Integer
// without parameters gives "Count: Integer", while GetDescription gives "function Count: Integer".
QString TFuncSymbol::GetCaption() const
{
    QString caption = Name;
    if (Params.Count() > 0) {
        QStringList types;
        for (int i = 0; i < Params.Count(); ++i) {
            types << TypeCaption(Params.Symbol(i)->Typ);
        }
        caption += QStringLiteral("(") + types.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    if (Typ != nullptr) {
        caption += QStringLiteral(": ") + Typ->Name;
    }
    return caption;
}

QString TFuncSymbol::GetDescription() const
{
    QString description = KindWord(Kind) + Name;
    if (Params.Count() > 0) {
        QStringList params;
        for (int i = 0; i < Params.Count(); ++i) {
            params << Params.Symbol(i)->GetDescription();
        }
        description += QStringLiteral("(") + params.join(QStringLiteral("; ")) + QStringLiteral(")");
    }
    if (Kind == TFuncKind::fkFunction) {
        description += QStringLiteral(": ") + (Typ != nullptr ? Typ->Name : QStringLiteral("???"));
    }
    return description;
}

void TFuncSymbol::Initialize()
{
    InternalParams.Initialize();
    if (Executable != nullptr) {
        Executable->InitSymbol(this);
    }
}

// InternalParams owns the Result symbol; the member Result only points to it. Each call adds
// another symbol, so call it once per function.
void TFuncSymbol::SetType(TTypeSymbol* typ)
{
    Typ = typ;
    auto result = std::make_unique<TDataSymbol>(QStringLiteral("Result"), typ);
    Result = result.get();
    InternalParams.AddSymbol(std::move(result));
}

void TFuncSymbol::AddParam(std::unique_ptr<TParamSymbol> param)
{
    Params.AddSymbol(std::move(param));
}

// The cast holds because AddParam takes nothing but TParamSymbol. The index counts declared
// parameters from 0, without Self and Result.
TParamSymbol* TFuncSymbol::Param(int index) const
{
    return static_cast<TParamSymbol*>(Params.Symbol(index));
}

// Without an executable the call node is returned unchanged.
TExpr* TFuncSymbol::Optimize(TExpr* funcExpr)
{
    return Executable != nullptr ? Executable->Optimize(funcExpr) : funcExpr;
}

TMethodSymbol::TMethodSymbol(const QString& name, TFuncKind kind, TTypeSymbol* classSym)
    : TFuncSymbol(name, kind, 1), ClassSymbol(nullptr)
{
    // Only an instance method gets the class members as a parent of its parameter table. A class
    // method is given the metaclass, so it has a ClassSymbol but no such link to the fields.
    if (auto* cls = dynamic_cast<TClassSymbol*>(classSym)) {
        ClassSymbol = cls;
        Params.AddParent(&cls->Members);
    } else if (auto* meta = dynamic_cast<TClassOfSymbol*>(classSym)) {
        ClassSymbol = meta->Class();
    }
    // Self has the type passed in: the class for an instance method, the metaclass for a class
    // method. Adding it here puts it ahead of Result and the parameters.
    auto self = std::make_unique<TDataSymbol>(QStringLiteral("Self"), classSym);
    SelfSym = self.get();
    InternalParams.AddSymbol(std::move(self));
}

std::unique_ptr<TMethodSymbol> TMethodSymbol::CreateFromParams(TSymbolTable& table, TClassSymbol* classSym,
                                                               const QString& resultTypeName,
                                                               const TParamList& params, const QString& name,
                                                               TMethodAttributes attributes,
                                                               TMethodKind methodKind)
{
    TMethodSymbol* inherited = nullptr;
    // A field or property of this name is an error wherever the lookup finds it. A method is an
    // error only if it belongs to this very class; one with another ClassSymbol is taken as the
    // inherited method.
    TSymbol* existing = classSym->Members.FindSymbol(name);
    if (dynamic_cast<TFieldSymbol*>(existing) != nullptr) {
        throw ESymbolError(QStringLiteral("There is already a field with name \"%1\"").arg(name));
    }
    if (dynamic_cast<TPropertySymbol*>(existing) != nullptr) {
        throw ESymbolError(QStringLiteral("There is already a property with name \"%1\"").arg(name));
    }
    if (auto* meth = dynamic_cast<TMethodSymbol*>(existing)) {
        if (meth->ClassSymbol == classSym) {
            throw ESymbolError(QStringLiteral("There is already a method with name \"%1\"").arg(name));
        }
        inherited = meth;
    }

    std::unique_ptr<TMethodSymbol> method;
    switch (methodKind) {
    case TMethodKind::mkProcedure:
        method = std::make_unique<TMethodSymbol>(name, TFuncKind::fkProcedure, classSym);
        break;
    case TMethodKind::mkFunction:
        method = std::make_unique<TMethodSymbol>(name, TFuncKind::fkFunction, classSym);
        break;
    case TMethodKind::mkConstructor:
        method = std::make_unique<TMethodSymbol>(name, TFuncKind::fkConstructor, classSym);
        break;
    case TMethodKind::mkDestructor:
        method = std::make_unique<TMethodSymbol>(name, TFuncKind::fkDestructor, classSym);
        break;
    case TMethodKind::mkClassProcedure:
        // The metaclass as owner makes Self a class reference instead of an object.
        method = std::make_unique<TMethodSymbol>(name, TFuncKind::fkProcedure, classSym->ClassOf.get());
        method->IsClassMethod = true;
        break;
    case TMethodKind::mkClassFunction:
        method = std::make_unique<TMethodSymbol>(name, TFuncKind::fkFunction, classSym->ClassOf.get());
        method->IsClassMethod = true;
        break;
    }

    if (!resultTypeName.isEmpty()) {
        // Only the two function kinds may name a result type, and they must; a constructor with
        // one is refused.
        if (method->Kind != TFuncKind::fkFunction) {
            throw ESymbolError(QStringLiteral("No result type required"));
        }
        TTypeSymbol* typ = FindType(table, resultTypeName);
        if (typ == nullptr) {
            throw ESymbolError(QStringLiteral("Type \"%1\" unknown").arg(resultTypeName));
        }
        method->SetType(typ);
    } else if (method->Kind == TFuncKind::fkFunction) {
        throw ESymbolError(QStringLiteral("Result type expected"));
    }
    method->AddParams(table, params);
    // Every method that hides an inherited one is first marked as overlapping; the override branch
    // below relies on that mark.
    if (inherited != nullptr) {
        method->SetOverlap(inherited);
    }

    using A = TMethodAttribute;
    // Joins attributes into one mask, so the tests below match whole combinations: virtual with
    // abstract is 1 | 2 = 3. Accepted are 0, 8, 1, 3 and 4; abstract alone (2) or virtual with
    // override (5) ends in the error.
    const auto bits = [](std::initializer_list<A> list) {
        TMethodAttributes v = 0;
        for (A a : list) {
            v |= static_cast<TMethodAttributes>(a);
        }
        return v;
    };
    if (attributes == 0 || attributes == bits({A::maReintroduce})) {
        // nothing more
    } else if (attributes == bits({A::maVirtual})) {
        method->IsVirtual = true;
    } else if (attributes == bits({A::maVirtual, A::maAbstract})) {
        method->IsVirtual = true;
        method->IsAbstract = true;
    } else if (attributes == bits({A::maOverride})) {
        // IsOverlap is set at this point only if an inherited method was found, so inherited is
        // not null below.
        if (!method->IsOverlap) {
            throw ESymbolError(
                QStringLiteral("Method %1 not found in parent class. Can't override!").arg(name));
        }
        method->SetOverride(inherited);
    } else {
        throw ESymbolError(QStringLiteral("Invalid argument combination"));
    }
    return method;
}

// Overlap and override exclude each other, so each setter clears the other's flag. ParentMeth is
// set in both cases; IsOverride tells whether the parent is replaced or only hidden.
void TMethodSymbol::SetOverlap(TMethodSymbol* meth)
{
    ParentMeth = meth;
    IsOverride = false;
    IsOverlap = true;
}

// The overriding method is marked virtual as well, though its declaration names only override.
void TMethodSymbol::SetOverride(TMethodSymbol* meth)
{
    ParentMeth = meth;
    IsOverride = true;
    IsVirtual = true;
    IsOverlap = false;
}
