/*
 * Turns the declared items of a unit into script symbols. Generate runs the item's DoGenerate,
 * which marks the item as started, resolves the types it names through the unit, builds the symbol
 * and enters it in the table or in the parent class or record. Resolving a type may generate
 * another item first, which then enters the table ahead of the one that needs it. Handlers are
 * wrapped in executables that the unit keeps, while the symbols hold plain pointers to them.
 */
#include "script/engine/units/UnitItems.h"

#include "script/engine/units/UnitCalls.h"

namespace {

template <class TSym> TSym* ParentAs(TSymbol* parentSym)
{
    auto* parent = dynamic_cast<TSym*>(parentSym);
    if (parent == nullptr) {
        throw EGenerationError(QStringLiteral("Internal error: the item has no parent of its kind"));
    }
    return parent;
}

// The nameless function of an external variable.
std::unique_ptr<TFuncSymbol> AccessFunction(TTypeSymbol* resultType, TTypeSymbol* valueType,
                                            IExecutable* executable)
{
    auto func = std::make_unique<TFuncSymbol>(
        QString(), resultType != nullptr ? TFuncKind::fkFunction : TFuncKind::fkProcedure, 1);
    if (resultType != nullptr) {
        func->SetType(resultType);
    }
    // The write executables read their argument by this name, so the two must stay the same.
    if (valueType != nullptr) {
        func->AddParam(std::make_unique<TParamSymbol>(QStringLiteral("Value"), valueType));
    }
    func->Executable = executable;
    return func;
}

} // namespace

TSymbol* TvsSymbol::Generate(TSymbolTable& table, TSymbol* parentSym)
{
    try {
        Generated = DoGenerate(table, parentSym);
        return Generated;
    } catch (const EHandledGenerationError&) {
        // Caught ahead of the general handler below, which would otherwise put this item's name
        // around a text that already names the failing one.
        throw;
    } catch (const std::exception& error) {
        // An array A of an undeclared type X gives: TvsArray: "A" -- DataType "X" not found.
        throw EGenerationError(
            QStringLiteral("%1: \"%2\" -- %3").arg(ClassName(), Name, QString::fromUtf8(error.what())));
    }
}

void TvsSymbol::CheckName(const TSymbolTable& table) const
{
    if (Name.isEmpty()) {
        throw EGenerationError(QStringLiteral("Name property mustn't be empty!"));
    }
    if (table.FindLocal(Name) != nullptr) {
        throw EGenerationError(QStringLiteral("Name \"%1\" already exists!").arg(Name));
    }
}

TTypeSymbol* TvsSymbol::GetDataType(TSymbolTable& table, const QString& typeName) const
{
    TSymbol* sym = Unit.GetSymbol(table, typeName);
    // Aliases are followed to the type they stand for, through chains too. An unknown name gives
    // null, which ends the loop and fails the cast below.
    while (auto* alias = dynamic_cast<TAliasSymbol*>(sym)) {
        sym = alias->Typ;
    }
    auto* typ = dynamic_cast<TTypeSymbol*>(sym);
    if (typ == nullptr) {
        throw EGenerationError(QStringLiteral("DataType \"%1\" not found").arg(typeName));
    }
    return typ;
}

TSymbol* TvsForward::DoGenerate(TSymbolTable& table, TSymbol*)
{
    IsGenerating = true;
    CheckName(table);
    auto cls = std::make_unique<TClassSymbol>(Name);
    // TvsClass later fills this same symbol and clears the flag, so types generated in between may
    // already point to it.
    cls->IsForward = true;
    return table.Add(std::move(cls));
}

TSymbol* TvsArray::DoGenerate(TSymbolTable& table, TSymbol*)
{
    IsGenerating = true;
    CheckName(table);
    if (HighBound < LowBound) {
        throw EGenerationError(QStringLiteral("LowBound is higher than HighBound"));
    }
    return table.Add(std::make_unique<TArraySymbol>(Name, LowBound, HighBound, GetDataType(table, DataType)));
}

TParamList TvsRoutine::ParamList(TSymbolTable& table) const
{
    TParamList params;
    for (const auto& param : Parameters) {
        // Names that differ only in case count as the same, so Count after count is refused.
        for (const TParamRec& earlier : params) {
            if (earlier.Name.compare(param->Name, Qt::CaseInsensitive) == 0) {
                throw EGenerationError(
                    QStringLiteral("Parameter name \"%1\" already exists").arg(param->Name));
            }
        }
        // Called for its effect: a type declared later in the unit is generated now, so that it is
        // in the table when the symbol is built from the type's name.
        Unit.GetSymbol(table, param->DataType);
        params.push_back({param->IsVarParam, param->Name, param->DataType});
    }
    return params;
}

TSymbol* TvsFunction::DoGenerate(TSymbolTable& table, TSymbol*)
{
    IsGenerating = true;
    CheckName(table);
    if (!Result.isEmpty()) {
        Unit.GetSymbol(table, Result);
    }
    auto func = TFuncSymbol::CreateFromParams(table, Name, Result, ParamList(table));
    // Makes the unit's table a parent of the parameter table, so a lookup that starts at the
    // parameters can go on to the unit's symbols.
    func->Params.AddParent(&table);
    func->Executable = Unit.KeepExecutable(std::make_unique<TvsFunctionCall>(OnEval));
    return table.Add(std::move(func));
}

void TvsMethod::SetResultType(const QString& typeName)
{
    Result = typeName;
    // Only the four kinds named below change; any other kind is kept whatever the result type.
    // Integer on mkClassProcedure gives mkClassFunction, and an empty name then gives
    // mkClassProcedure again.
    const bool isFunction = !typeName.isEmpty();
    if (isFunction && Kind == TMethodKind::mkProcedure) {
        Kind = TMethodKind::mkFunction;
    } else if (isFunction && Kind == TMethodKind::mkClassProcedure) {
        Kind = TMethodKind::mkClassFunction;
    } else if (!isFunction && Kind == TMethodKind::mkFunction) {
        Kind = TMethodKind::mkProcedure;
    } else if (!isFunction && Kind == TMethodKind::mkClassFunction) {
        Kind = TMethodKind::mkClassProcedure;
    }
}

TSymbol* TvsMethod::DoGenerate(TSymbolTable& table, TSymbol* parentSym)
{
    IsGenerating = true;
    auto* cls = ParentAs<TClassSymbol>(parentSym);
    CheckName(cls->Members);
    if (!Result.isEmpty()) {
        Unit.GetSymbol(table, Result);
    }
    auto method =
        TMethodSymbol::CreateFromParams(table, cls, Result, ParamList(table), Name, Attributes, Kind);
    method->Params.AddParent(&table);
    method->Executable = Unit.KeepExecutable(std::make_unique<TvsMethodCall>(OnEval));
    TMethodSymbol* raw = method.get();
    cls->AddMethod(std::move(method));
    return raw;
}

TSymbol* TvsField::DoGenerate(TSymbolTable& table, TSymbol* parentSym)
{
    IsGenerating = true;
    auto* cls = ParentAs<TClassSymbol>(parentSym);
    CheckName(cls->Members);
    auto field = std::make_unique<TFieldSymbol>(Name, GetDataType(table, DataType));
    TFieldSymbol* raw = field.get();
    cls->AddField(std::move(field));
    return raw;
}

TSymbol* TvsProperty::DoGenerate(TSymbolTable& table, TSymbol* parentSym)
{
    IsGenerating = true;
    auto* cls = ParentAs<TClassSymbol>(parentSym);
    auto prop = std::make_unique<TPropertySymbol>(Name, GetDataType(table, DataType));
    if (!ReadAccess.isEmpty()) {
        // An accessor has to be a member entered before this property; an empty ReadAccess skips
        // the lookup.
        prop->ReadSym = cls->Members.FindLocal(ReadAccess);
        if (prop->ReadSym == nullptr) {
            throw EGenerationError(QStringLiteral("ReadAccess \"%1\" not found").arg(ReadAccess));
        }
    }
    if (!WriteAccess.isEmpty()) {
        prop->WriteSym = cls->Members.FindLocal(WriteAccess);
        if (prop->WriteSym == nullptr) {
            throw EGenerationError(QStringLiteral("WriteAccess \"%1\" not found").arg(WriteAccess));
        }
    }
    TPropertySymbol* raw = prop.get();
    cls->AddProperty(std::move(prop));
    return raw;
}

TSymbol* TvsClass::DoGenerate(TSymbolTable& table, TSymbol*)
{
    IsGenerating = true;
    // CheckName is not used here, because a forward declaration of the same name is expected. Its
    // symbol is completed in place, and any other symbol found is an error.
    TSymbol* existing = table.FindSymbol(Name);
    std::unique_ptr<TClassSymbol> created;
    TClassSymbol* cls = nullptr;
    if (existing != nullptr) {
        cls = dynamic_cast<TClassSymbol*>(existing);
        if (cls == nullptr) {
            throw EGenerationError(QStringLiteral("The class \"%1\" is already used for another symbol %2")
                                       .arg(Name, existing->GetCaption()));
        }
        if (!cls->IsForward) {
            throw EGenerationError(QStringLiteral("Class already defined"));
        }
    } else {
        created = std::make_unique<TClassSymbol>(Name);
        cls = created.get();
    }
    cls->OnObjectDestroy = OnCleanUp;
    if (Ancestor.isEmpty()) {
        Ancestor = QStringLiteral("TObject");
    }
    auto* ancestor = dynamic_cast<TClassSymbol*>(Unit.GetSymbol(table, Ancestor));
    if (ancestor == nullptr) {
        throw EGenerationError(QStringLiteral("Superclass \"%1\" not found").arg(Ancestor));
    }
    cls->InheritFrom(ancestor);
    // Fields and methods come before properties, which look up their accessors among the class's
    // members.
    for (const auto& field : Fields) {
        field->Generate(table, cls);
    }
    for (const auto& method : Methods) {
        method->Generate(table, cls);
    }
    for (const auto& prop : Properties) {
        prop->Generate(table, cls);
    }
    if (!created) {
        cls->IsForward = false;
        return cls;
    }
    // A new class enters the table after its members. A field of the class's own type therefore
    // needs a forward declaration; without one GetSymbol reports a circular reference.
    return table.Add(std::move(created));
}

TSymbol* TvsMember::DoGenerate(TSymbolTable& table, TSymbol* parentSym)
{
    IsGenerating = true;
    auto* record = ParentAs<TRecordSymbol>(parentSym);
    CheckName(record->Members);
    auto member = std::make_unique<TMemberSymbol>(Name, GetDataType(table, DataType));
    TMemberSymbol* raw = member.get();
    record->AddMember(std::move(member));
    return raw;
}

TSymbol* TvsRecord::DoGenerate(TSymbolTable& table, TSymbol*)
{
    IsGenerating = true;
    CheckName(table);
    auto record = std::make_unique<TRecordSymbol>(Name);
    for (const auto& member : Members) {
        // The record gets its members before it enters the table, so a member of the record's own
        // type ends in the circular reference error.
        member->Generate(table, record.get());
    }
    return table.Add(std::move(record));
}

TSymbol* TvsConstant::DoGenerate(TSymbolTable& table, TSymbol*)
{
    IsGenerating = true;
    CheckName(table);
    return table.Add(std::make_unique<TConstSymbol>(Name, Value, GetDataType(table, DataType)));
}

TSymbol* TvsGlobal::DoGenerate(TSymbolTable& table, TSymbol*)
{
    IsGenerating = true;
    CheckName(table);
    TTypeSymbol* typ = GetDataType(table, DataType);
    auto var = std::make_unique<TExternalVarSymbol>(Name, typ);
    // AutoInstantiate is looked at first, so OnReadVar and OnWriteVar are ignored when it is set;
    // this form also gets no WriteFunc.
    if (AutoInstantiate) {
        auto* cls = dynamic_cast<TClassSymbol*>(typ);
        if (cls == nullptr) {
            throw EGenerationError(
                QStringLiteral("AutoInstantiate is true but DataType \"%1\" isn't a class").arg(DataType));
        }
        TCleanUpEvent cleanUp = OnCleanUp;
        // Takes the place of OnCleanUp. The void pointer is cast straight back to TExternalObject,
        // so OnInstantiate must store a TExternalObject pointer, not one to a derived class whose
        // address might differ.
        if (AutoDestroyExternalObject) {
            cleanUp = [](TScriptObj*, void* external) { delete static_cast<TExternalObject*>(external); };
        }
        var->ReadFunc = AccessFunction(
            cls, nullptr,
            Unit.KeepExecutable(std::make_unique<TInstantiateFunc>(cls, OnInstantiate, std::move(cleanUp))));
    } else if (OnReadVar || OnWriteVar) {
        // With one handler only, the other access function stays unset: OnReadVar alone gives a
        // ReadFunc and no WriteFunc.
        if (OnReadVar) {
            var->ReadFunc = AccessFunction(
                typ, nullptr, Unit.KeepExecutable(std::make_unique<TReadVarEventFunc>(OnReadVar)));
        }
        if (OnWriteVar) {
            var->WriteFunc = AccessFunction(
                nullptr, typ, Unit.KeepExecutable(std::make_unique<TWriteVarEventFunc>(OnWriteVar)));
        }
    } else {
        // KeepExecutable returns the object it was given, so the cast back to its real type holds.
        // The write function refers to the reader's Value, and the same table keeps both.
        auto* read = static_cast<TReadVarFunc*>(Unit.KeepExecutable(std::make_unique<TReadVarFunc>(typ)));
        var->ReadFunc = AccessFunction(typ, nullptr, read);
        var->WriteFunc =
            AccessFunction(nullptr, typ, Unit.KeepExecutable(std::make_unique<TWriteVarFunc>(*read)));
    }
    return table.Add(std::move(var));
}
