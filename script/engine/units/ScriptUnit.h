#pragma once

#include "script/engine/runtime/ScriptEngine.h"
#include "script/engine/units/UnitItems.h"

// A unit that attaches itself to an engine: while attached, every compilation of that engine
// loads it. It leaves the engine when it is destroyed, and forgets the engine when that goes first.
class TvsAbstractUnit : public IScriptUnit, private IEngineNotification {
public:
    TvsAbstractUnit() = default;
    ~TvsAbstractUnit() override;
    TvsAbstractUnit(const TvsAbstractUnit&) = delete;
    TvsAbstractUnit& operator=(const TvsAbstractUnit&) = delete;

    TScriptEngine* Script() const { return Engine; }
    void SetScript(TScriptEngine* engine);
    QString GetUnitName() const override { return UnitNameText; }
    QStringList GetDependencies() const override { return DependencyList; }

protected:
    QStringList DependencyList;
    QString UnitNameText;

private:
    void EngineDestroyed(TScriptEngine& engine) override;
    TScriptEngine* Engine = nullptr;
};

// A unit declared as collections of items (forward classes, arrays, classes, records, functions,
// global variables, constants) whose functions and methods are bound to host handlers. Each
// compilation turns the items into symbols of a fresh table, in that order; an item that names
// one declared later generates it first.
class TvsUnit : public TvsAbstractUnit, private IUnitSymbols {
public:
    TvsUnit();

    // Refused while the unit is attached to an engine.
    void SetUnitName(const QString& name);
    void SetDependencies(const QStringList& names) { DependencyList = names; }

    std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable, TSymbolTable* unitTable) override;

    TvsCollection<TvsArray> Arrays;
    TvsCollection<TvsClass> Classes;
    TvsCollection<TvsConstant> Constants;
    TvsCollection<TvsForward> Forwards;
    TvsCollection<TvsFunction> Functions;
    TvsCollection<TvsRecord> Records;
    TvsCollection<TvsGlobal> Variables;

private:
    TSymbol* GetSymbol(TSymbolTable& table, const QString& name) override;
    IExecutable* KeepExecutable(std::unique_ptr<IExecutable> executable) override;
    // Every item of the seven collections, in the order they are generated.
    std::vector<TvsSymbol*> ItemsInOrder() const;

    TSymbolTable* CurrentTable = nullptr;
};
