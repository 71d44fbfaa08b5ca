#pragma once

#include "script/engine/runtime/ProgramInfo.h"
#include "script/engine/symbols/FuncSymbols.h"
#include "script/engine/tree/ScriptUnits.h"

#include <QStringList>
#include <functional>
#include <memory>

// A function the host implements. One object serves every call of its registration from every
// program, so it holds no state of a call.
class TProgramRun;

class TInternalFunction : public IExecutable {
public:
    void InitSymbol(TFuncSymbol*) override {}
    TExpr* Optimize(TExpr* funcExpr) override { return funcExpr; }
    TInternalFunction* AsInternal() override { return this; }
    virtual void Execute(TProgramInfo& info) = 0;
};

// An internal function given by a callable, for the host's small functions.
class TLambdaFunction : public TInternalFunction {
public:
    explicit TLambdaFunction(std::function<void(TProgramInfo&)> body) : Body(std::move(body)) {}
    void Execute(TProgramInfo& info) override { Body(info); }

private:
    std::function<void(TProgramInfo&)> Body;
};

// An internal function given by a plain function: called straight, as a walk over values calls
// its few functions once a value.
class TPlainFunction : public TInternalFunction {
public:
    explicit TPlainFunction(void (*body)(TProgramInfo&)) : Body(body) {}
    void Execute(TProgramInfo& info) override { Body(info); }

private:
    void (*Body)(TProgramInfo&);
};

// Watches the calls of internal functions for the script manager's trace page: Count is read
// before and after each call a script makes, and Trace hears of a call that changed it (in the
// thread of the call; not when the call raised).
struct TInternalCallWatch {
    int (*Count)();
    void (*Trace)(const TProgramRun& caller, const QString& function, int before, int after, int line);
};
// The watch in force; none (the default) watches nothing. A watch is never freed.
void SetInternalCallWatch(const TInternalCallWatch* watch);
const TInternalCallWatch* InternalCallWatch();

// Registers a function for every later compilation (unit "Internal"). params holds name, type,
// name, type, ...; a name beginning with "@" is a var parameter. An empty resultType makes a
// procedure. A name registered twice keeps both; lookups find the later one.
void RegisterInternalFunction(std::shared_ptr<TInternalFunction> function, const QString& name,
                              const QStringList& params, const QString& resultType);
// name + "=(" params ")" + ":" + type lines, sorted without regard to case, one per name in any
// case (the first registered), for the editor's completion.
QStringList InternalFunctionSignatures();
// The flat parameter texts as parameter records.
TParamList ConvertFuncParams(const QStringList& params);

// The unit "Internal" of the registered functions.
IScriptUnit& InternalUnit();
