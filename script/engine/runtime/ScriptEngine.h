#pragma once

#include "script/engine/compiler/Compiler.h"
#include "script/engine/compiler/Configuration.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/tree/ScriptUnits.h"

#include <memory>
#include <vector>

class TScriptEngine;

// Told when an engine is destroyed, so what refers to it can forget it.
class IEngineNotification {
public:
    virtual ~IEngineNotification() = default;
    virtual void EngineDestroyed(TScriptEngine& engine) = 0;
};

// The component through which the system compiles and runs scripts: it owns the configuration
// (which always loads the unit "Internal"), offers its own unit "StdOut" with Print and PrintLn,
// and is the default adapter, whose results are TStringResult texts.
class TScriptEngine : public IScriptUnit, public IAdapter {
public:
    TScriptEngine();
    ~TScriptEngine() override;
    TScriptEngine(const TScriptEngine&) = delete;
    TScriptEngine& operator=(const TScriptEngine&) = delete;

    // The program, ready to run; its messages tell whether it compiled.
    std::unique_ptr<TProgramRun> Compile(const QString& text);
    // Adds a unit after removing it, so it is loaded once.
    void AddUnit(IScriptUnit* unit);
    bool RemoveUnit(IScriptUnit* unit);
    TConfiguration& Config() { return Configuration; }
    // With an adapter, the adapter converts texts and makes results, and "StdOut" is not loaded;
    // with none, the engine is the adapter and offers "StdOut" again.
    void SetAdapter(IAdapter* adapter);
    IAdapter* Adapter() const { return CurrentAdapter; }
    static QString Version() { return QStringLiteral("1.1"); }
    void FreeNotification(IEngineNotification* listener);
    void RemoveFreeNotification(IEngineNotification* listener);

    QString GetUnitName() const override { return QStringLiteral("StdOut"); }
    std::unique_ptr<TSymbolTable> GetUnitTable(TSymbolTable* systemTable, TSymbolTable* unitTable) override;
    QStringList GetDependencies() const override { return {}; }
    std::unique_ptr<TResult> CreateResult() override { return std::make_unique<TStringResult>(); }
    QString Adapt(const QString& text, TMsgs&) override { return text; }

private:
    TConfiguration Configuration;
    TvsCompiler Compiler;
    std::shared_ptr<IExecutable> PrintFunction;
    std::shared_ptr<IExecutable> PrintLnFunction;
    IAdapter* CurrentAdapter = nullptr;
    std::vector<IEngineNotification*> Listeners;
};
