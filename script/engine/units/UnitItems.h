#pragma once

#include "script/engine/base/Variant.h"
#include "script/engine/runtime/ProgramInfo.h"
#include "script/engine/symbols/ClassSymbols.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// Host handlers of a unit's items.
using TFuncEvalEvent = std::function<void(TProgramInfo& info)>;
// extObject is the host object of Self; a constructor's handler creates it, a destructor's frees
// it and sets it to none.
using TMethodEvalEvent = std::function<void(TProgramInfo& info, void*& extObject)>;
using TReadVarEvent = std::function<void(TVariant& value)>;
using TWriteVarEvent = std::function<void(const TVariant& value)>;
using TInstantiateEvent = std::function<void(void*& extObject)>;
using TCleanUpEvent = TObjectDestroyEvent;

// The base of host objects behind script objects, so a unit can free one it does not know the type
// of (a global with AutoDestroyExternalObject) and a handler can check what it was given.
class TExternalObject {
public:
    virtual ~TExternalObject() = default;
};

// A declaration of a unit that cannot be turned into a symbol; the text already names the item.
class EGenerationError : public std::runtime_error {
public:
    explicit EGenerationError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
// An item's error already reported with the item's name, passed on through the items that
// needed it without adding the name again.
class EHandledGenerationError : public EGenerationError {
public:
    using EGenerationError::EGenerationError;
};

// What the items of a unit need of the unit while it builds its table.
class IUnitSymbols {
public:
    virtual ~IUnitSymbols() = default;
    // The symbol of a name: found in the table being built, or an item of the unit generated now.
    virtual TSymbol* GetSymbol(TSymbolTable& table, const QString& name) = 0;
    // Keeps an executable for as long as the compiled program has the unit's table.
    virtual IExecutable* KeepExecutable(std::unique_ptr<IExecutable> executable) = 0;
};

// One declared item: its name and whether it is being (or has been) generated in the current
// compilation.
class TvsSymbol {
public:
    explicit TvsSymbol(IUnitSymbols& unit) : Unit(unit) {}
    virtual ~TvsSymbol() = default;
    TvsSymbol(const TvsSymbol&) = delete;
    TvsSymbol& operator=(const TvsSymbol&) = delete;

    // The item's symbol in table; an error gets the item's class name and name around it.
    TSymbol* Generate(TSymbolTable& table, TSymbol* parentSym);
    virtual QString ClassName() const = 0;

    QString Name;
    bool IsGenerating = false;
    // The symbol made in the current compilation.
    TSymbol* Generated = nullptr;

protected:
    virtual TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) = 0;
    // "Name property mustn't be empty!", "Name "%s" already exists!".
    void CheckName(const TSymbolTable& table) const;
    TTypeSymbol* GetDataType(TSymbolTable& table, const QString& typeName) const;

    IUnitSymbols& Unit;
};

// The items of one kind, in the order declared; owned by the unit or by an item.
template <class TItem> class TvsCollection {
public:
    explicit TvsCollection(IUnitSymbols& unit) : Unit(unit) {}
    TItem& Add(const QString& name)
    {
        Items.push_back(std::make_unique<TItem>(Unit));
        Items.back()->Name = name;
        return *Items.back();
    }
    int Count() const { return static_cast<int>(Items.size()); }
    TItem& operator[](int index) const { return *Items.at(static_cast<size_t>(index)); }
    auto begin() const { return Items.begin(); }
    auto end() const { return Items.end(); }

private:
    IUnitSymbols& Unit;
    std::vector<std::unique_ptr<TItem>> Items;
};

class TvsVariable : public TvsSymbol {
public:
    using TvsSymbol::TvsSymbol;
    QString DataType;
};

class TvsForward : public TvsSymbol {
public:
    using TvsSymbol::TvsSymbol;
    QString ClassName() const override { return QStringLiteral("TvsForward"); }

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsArray : public TvsSymbol {
public:
    using TvsSymbol::TvsSymbol;
    QString ClassName() const override { return QStringLiteral("TvsArray"); }
    QString DataType;
    int LowBound = 0;
    int HighBound = 0;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsParameter : public TvsVariable {
public:
    using TvsVariable::TvsVariable;
    QString ClassName() const override { return QStringLiteral("TvsParameter"); }
    bool IsVarParam = false;

protected:
    // Parameters become part of their routine's symbol.
    TSymbol* DoGenerate(TSymbolTable&, TSymbol*) override { return nullptr; }
};

// What functions and methods share: parameters and the result type.
class TvsRoutine : public TvsSymbol {
public:
    explicit TvsRoutine(IUnitSymbols& unit) : TvsSymbol(unit), Parameters(unit) {}
    TvsCollection<TvsParameter> Parameters;
    QString ResultType() const { return Result; }

protected:
    // Generates the types named, checks the parameter names; the parameter list.
    TParamList ParamList(TSymbolTable& table) const;
    QString Result;
};

class TvsFunction : public TvsRoutine {
public:
    using TvsRoutine::TvsRoutine;
    QString ClassName() const override { return QStringLiteral("TvsFunction"); }
    void SetResultType(const QString& typeName) { Result = typeName; }
    TFuncEvalEvent OnEval;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsMethod : public TvsRoutine {
public:
    using TvsRoutine::TvsRoutine;
    QString ClassName() const override { return QStringLiteral("TvsMethod"); }
    // A result type makes a procedure a function (and a class procedure a class function); an
    // empty one turns them back.
    void SetResultType(const QString& typeName);
    TMethodAttributes Attributes = 0;
    TMethodKind Kind = TMethodKind::mkProcedure;
    TMethodEvalEvent OnEval;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsField : public TvsVariable {
public:
    using TvsVariable::TvsVariable;
    QString ClassName() const override { return QStringLiteral("TvsField"); }

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsProperty : public TvsSymbol {
public:
    using TvsSymbol::TvsSymbol;
    QString ClassName() const override { return QStringLiteral("TvsProperty"); }
    QString DataType;
    QString ReadAccess;
    QString WriteAccess;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsClass : public TvsSymbol {
public:
    explicit TvsClass(IUnitSymbols& unit) : TvsSymbol(unit), Fields(unit), Methods(unit), Properties(unit) {}
    QString ClassName() const override { return QStringLiteral("TvsClass"); }
    QString Ancestor;
    TvsCollection<TvsField> Fields;
    TvsCollection<TvsMethod> Methods;
    TvsCollection<TvsProperty> Properties;
    TCleanUpEvent OnCleanUp;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsMember : public TvsVariable {
public:
    using TvsVariable::TvsVariable;
    QString ClassName() const override { return QStringLiteral("TvsMember"); }

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsRecord : public TvsSymbol {
public:
    explicit TvsRecord(IUnitSymbols& unit) : TvsSymbol(unit), Members(unit) {}
    QString ClassName() const override { return QStringLiteral("TvsRecord"); }
    TvsCollection<TvsMember> Members;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

class TvsConstant : public TvsVariable {
public:
    using TvsVariable::TvsVariable;
    QString ClassName() const override { return QStringLiteral("TvsConstant"); }
    TVariant Value;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};

// A global variable of the unit: a value the unit keeps, or one read and written by handlers, or
// an object made on first use.
class TvsGlobal : public TvsVariable {
public:
    using TvsVariable::TvsVariable;
    QString ClassName() const override { return QStringLiteral("TvsGlobal"); }
    bool AutoInstantiate = false;
    bool AutoDestroyExternalObject = false;
    TCleanUpEvent OnCleanUp;
    TInstantiateEvent OnInstantiate;
    TReadVarEvent OnReadVar;
    TWriteVarEvent OnWriteVar;

protected:
    TSymbol* DoGenerate(TSymbolTable& table, TSymbol* parentSym) override;
};
