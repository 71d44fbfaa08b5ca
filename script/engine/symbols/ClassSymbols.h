#pragma once

#include "script/engine/symbols/FuncSymbols.h"

#include <functional>

class TClassSymbol;
class TScriptObj;

class TFieldSymbol : public TValueSymbol {
public:
    using TValueSymbol::TValueSymbol;
    TClassSymbol* ClassSymbol = nullptr;
    int Offset = 0;
};

// Reads and writes through a field or method of its class.
class TPropertySymbol : public TValueSymbol {
public:
    using TValueSymbol::TValueSymbol;
    QString GetCaption() const override;
    QString GetDescription() const override;
    TSymbol* ReadSym = nullptr;
    TSymbol* WriteSym = nullptr;
};

// "class of X": Typ is the class. Its values are class names.
class TClassOfSymbol : public TTypeSymbol {
public:
    TClassOfSymbol(const QString& name, TClassSymbol* classSym);
    QString GetCaption() const override;
    void InitData(TData& data, int offset) const override;
    bool IsCompatible(const TSymbol* typSym) const override;
    TClassSymbol* Class() const;
};

using TObjectDestroyEvent = std::function<void(TScriptObj* obj, void* externalObject)>;

class TClassSymbol : public TTypeSymbol {
public:
    explicit TClassSymbol(const QString& name);
    QString GetDescription() const override;
    void InitData(TData& data, int offset) const override;
    bool IsCompatible(const TSymbol* typSym) const override;
    void Initialize() override;

    void AddField(std::unique_ptr<TFieldSymbol> field);
    void AddMethod(std::unique_ptr<TMethodSymbol> method);
    void AddProperty(std::unique_ptr<TPropertySymbol> prop);
    void InheritFrom(TClassSymbol* ancestor);
    // Whether this class is cls or descends from it.
    bool InheritsFrom(const TClassSymbol* cls) const;

    std::unique_ptr<TClassOfSymbol> ClassOf;
    bool IsAbstract = false;
    bool IsForward = false;
    TSymbolTable Members;
    int InstanceSize = 0;
    TObjectDestroyEvent OnObjectDestroy;
    TClassSymbol* Parent = nullptr;
};

// An instance of a script class: its fields' data, its id in its program (-1 until registered)
// and a host object the engine's host may attach. Shared; the destroy event runs when the last
// reference goes.
class TScriptObj {
public:
    explicit TScriptObj(TClassSymbol* classSym);
    ~TScriptObj();
    TScriptObj(const TScriptObj&) = delete;
    TScriptObj& operator=(const TScriptObj&) = delete;

    TClassSymbol* ClassSym;
    TData Data;
    std::int32_t Id = -1;
    TObjectDestroyEvent OnObjectDestroy;
    void* ExternalObject = nullptr;
};
