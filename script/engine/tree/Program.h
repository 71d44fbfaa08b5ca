#pragma once

#include "script/engine/base/DataStack.h"
#include "script/engine/base/Msgs.h"
#include "script/engine/symbols/FuncSymbols.h"
#include "script/engine/tree/ProgramContext.h"
#include "script/engine/tree/ScriptUnits.h"

#include <memory>
#include <vector>

class TBlockExpr;
class TClassSymbol;
class TNilSymbol;
class IDebugger;
class TProcedure;

// A compiled script: its symbol table, the trees of its initialisation and main block, its data
// stack and message list. Every routine the script declares is a TProcedure, a sub-program that
// shares the root's stack, messages and base types. The runtime adds running to this shape.
class TProgram {
public:
    TProgram(TSymbolTable* systemTable, std::int64_t maxDataSize, IAdapter* adapter);
    virtual ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    TMsgs& Msgs() const { return *MsgList; }
    TStack& Stack() const { return *DataStack; }
    int Level() const { return AddrGenerator.Level; }
    // A new routine under this program, its table a child of parentTable; the root owns it.
    TProcedure* CreateProcedure(TSymbolTable* parentTable);
    void SetDebugger(IDebugger* debugger) { Root->Debugger = debugger; }
    // The context of the root program; a routine shares its root's. Setting one keeps a
    // reference to it until the program is destroyed (or another context is set).
    TProgramContext* GetContext() const { return Root->Context.get(); }
    void SetContext(std::shared_ptr<TProgramContext> context) { Root->Context = std::move(context); }

    IAdapter* Adapter;
    TAddrGenerator AddrGenerator;
    IDebugger* Debugger = nullptr;
    std::unique_ptr<TBlockExpr> MainBlock;
    std::unique_ptr<TBlockExpr> InitBlock;
    TProgram* Parent = nullptr;
    TProgram* Root;
    std::unique_ptr<TSymbolTable> Table;
    int Timeout = 0;
    // The script units' tables of this compilation; the root table reaches them as parents.
    std::vector<std::unique_ptr<TSymbolTable>> UnitTables;

    TTypeSymbol* TypBoolean = nullptr;
    TTypeSymbol* TypDateTime = nullptr;
    TTypeSymbol* TypFloat = nullptr;
    TTypeSymbol* TypInteger = nullptr;
    TNilSymbol* TypNil = nullptr;
    TClassSymbol* TypObject = nullptr;
    TTypeSymbol* TypString = nullptr;
    TTypeSymbol* TypVariant = nullptr;

protected:
    explicit TProgram(TProgram* parent, TSymbolTable* parentTable);

private:
    std::shared_ptr<TProgramContext> Context;
    std::unique_ptr<TMsgs> OwnMsgs;
    std::unique_ptr<TStack> OwnStack;
    std::unique_ptr<TNilSymbol> OwnNil;
    std::vector<std::unique_ptr<TProcedure>> Procedures;
    TMsgs* MsgList;
    TStack* DataStack;
};

// The body of a script routine, bound to its function symbol as the symbol's executable.
class TProcedure : public TProgram, public IExecutable {
public:
    TProcedure(TProgram* parent, TSymbolTable* parentTable);
    // Makes the routine's parameters visible in its table and itself the symbol's executable.
    void AssignTo(TFuncSymbol* func);
    // Initialises the routine's table and prepares its body.
    void InitSymbol(TFuncSymbol* func) override;
    TExpr* Optimize(TExpr* funcExpr) override { return funcExpr; }
    TProcedure* AsProcedure() override { return this; }

    TFuncSymbol* Func = nullptr;
};
