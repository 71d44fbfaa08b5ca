#pragma once

#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/units/UnitItems.h"

// The executables behind a unit's functions, methods and globals. Each compilation makes its own,
// holding copies of the handlers, so a compiled program does not depend on the unit object.

// A unit function: its handler gets the call information.
class TvsFunctionCall : public TInternalFunction {
public:
    explicit TvsFunctionCall(TFuncEvalEvent onEval) : OnEval(std::move(onEval)) {}
    void Execute(TProgramInfo& info) override;

private:
    TFuncEvalEvent OnEval;
};

// A unit method: the handler gets the call information, with Self's object in it, and Self's host
// object by reference (an empty one for a class method called on the class).
class TvsMethodCall : public TInternalFunction {
public:
    explicit TvsMethodCall(TMethodEvalEvent onEval) : OnEval(std::move(onEval)) {}
    void Execute(TProgramInfo& info) override;

private:
    TMethodEvalEvent OnEval;
};

// A plain unit variable: its value lives as long as the compiled program.
class TReadVarFunc : public TInternalFunction {
public:
    explicit TReadVarFunc(const TTypeSymbol* typ);
    void Execute(TProgramInfo& info) override;
    TData Value;
};

class TWriteVarFunc : public TInternalFunction {
public:
    explicit TWriteVarFunc(TReadVarFunc& target) : Target(target) {}
    void Execute(TProgramInfo& info) override;

private:
    TReadVarFunc& Target;
};

class TReadVarEventFunc : public TInternalFunction {
public:
    explicit TReadVarEventFunc(TReadVarEvent onReadVar) : OnReadVar(std::move(onReadVar)) {}
    void Execute(TProgramInfo& info) override;

private:
    TReadVarEvent OnReadVar;
};

class TWriteVarEventFunc : public TInternalFunction {
public:
    explicit TWriteVarEventFunc(TWriteVarEvent onWriteVar) : OnWriteVar(std::move(onWriteVar)) {}
    void Execute(TProgramInfo& info) override;

private:
    TWriteVarEvent OnWriteVar;
};

// A global that is an object made on first read: the object is entered in the reading program,
// its number is kept and returned until the object is destroyed.
class TInstantiateFunc : public TInternalFunction {
public:
    TInstantiateFunc(TClassSymbol* cls, TInstantiateEvent onInstantiate, TCleanUpEvent cleanUp)
        : Class(cls), OnInstantiate(std::move(onInstantiate)), CleanUp(std::move(cleanUp))
    {
    }
    void Execute(TProgramInfo& info) override;

private:
    TClassSymbol* Class;
    TInstantiateEvent OnInstantiate;
    TCleanUpEvent CleanUp;
    std::shared_ptr<std::int32_t> CachedId = std::make_shared<std::int32_t>(0);
};
