#pragma once

// The building blocks the engine's function libraries share. A library function is a routine of
// its family's unit; these templates make the registered class from it, so each function is one
// class ("T" + name + "Func") without a class body of its own:
// - TValueFunc: one argument, the value computed from it alone; the call stays a call.
// - TPureFunc: the same with a direct node. An optimised call with a constant
//   argument folds into a constant (a fault while folding is a compile error with the fault's
//   text); any other optimised call becomes the direct node TPureFuncExpr, a unary operator node.
// - TRunFunc: one argument, computed with the running program (its script formats). It never
//   folds; an optimised call becomes the direct node TRunFuncExpr.
// - TNullaryFunc: no argument (Pi, Now). An optimised call becomes the direct node
//   TNullaryFuncExpr, which is no constant.
// - TBodyFunc: reads its arguments by name and writes Result and var parameters itself.

#include "script/engine/base/Variant.h"
#include "script/engine/runtime/InternalFunctions.h"
#include "script/engine/runtime/Lowering.h"
#include "script/engine/tree/CallExpr.h"
#include "script/engine/tree/OperatorExpr.h"

#include <QStringList>
#include <memory>

class TProgramRun;

using TPureFunction = TVariant (*)(const TVariant& value);
using TRunFunction = TVariant (*)(TProgramRun& run, const TVariant& value);
using TNullaryFunction = TVariant (*)();
using TCallBody = void (*)(TProgramInfo& info);

// ---- direct nodes

template <TPureFunction Fn> class TPureFuncExpr : public TUnaryOpExpr {
public:
    TPureFuncExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand, TTypeSymbol* typ)
        : TUnaryOpExpr(prog, pos, std::move(operand))
    {
        Typ = typ;
    }
    TVariant Compute(const TVariant& value) const override { return Fn(value); }
};

// The run node of a one-argument function that needs the running program.
class TRunFuncNode : public TRunNode {
public:
    TRunFuncNode(const TScriptPos& pos, TRunFunction fn, TRunNodePtr operand)
        : TRunNode(pos), Fn(fn), Operand(std::move(operand))
    {
    }
    TVariant Eval(TProgramRun& run) override { return Fn(run, Operand->Eval(run)); }

private:
    TRunFunction Fn;
    TRunNodePtr Operand;
};

template <TRunFunction Fn> class TRunFuncExpr : public TExpr, public ISelfLoweringExpr {
public:
    TRunFuncExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand, TTypeSymbol* typ)
        : TExpr(prog, pos, typ), Operand(std::move(operand))
    {
    }
    void ForEachChild(const TChildVisitor& visit) override { VisitSlot(visit, Operand); }
    TRunNodePtr LowerSelf() override
    {
        return std::make_unique<TRunFuncNode>(Pos, Fn, LowerExpr(Operand.get()));
    }
    TExprPtr Operand;
};

class TNullaryNode : public TRunNode {
public:
    TNullaryNode(const TScriptPos& pos, TNullaryFunction fn) : TRunNode(pos), Fn(fn) {}
    TVariant Eval(TProgramRun&) override { return Fn(); }

private:
    TNullaryFunction Fn;
};

template <TNullaryFunction Fn> class TNullaryFuncExpr : public TExpr, public ISelfLoweringExpr {
public:
    using TExpr::TExpr;
    TRunNodePtr LowerSelf() override { return std::make_unique<TNullaryNode>(Pos, Fn); }
};

// ---- optimisation of a call

// The call's only argument moved into the direct node made by makeNode; the call itself when it
// has no argument. The call node is freed by its owner once it has been replaced.
template <class TMakeNode> TExpr* ReplaceByDirectNode(TExpr* funcExpr, TMakeNode makeNode)
{
    auto* call = static_cast<TFuncExpr*>(funcExpr);
    if (call->Args.size() != 1) {
        return funcExpr;
    }
    TExprPtr operand = std::move(call->Args.front());
    call->Args.clear();
    return makeNode(call, std::move(operand));
}

// The value of fn on the call's constant argument as a constant node of the call's type; a fault
// is a compile error at the call carrying the fault's text. None when the argument is no constant.
TExpr* FoldConstantCall(TExpr* funcExpr, TPureFunction fn);

// ---- the registered classes

template <TPureFunction Fn> class TValueFunc : public TInternalFunction {
public:
    void Execute(TProgramInfo& info) override { info.SetResult(Fn(info.Value(0))); }
};

template <TPureFunction Fn> class TPureFunc : public TValueFunc<Fn> {
public:
    TExpr* Optimize(TExpr* funcExpr) override
    {
        if (TExpr* folded = FoldConstantCall(funcExpr, Fn)) {
            return folded;
        }
        return ReplaceByDirectNode(funcExpr, [](TFuncExpr* call, TExprPtr operand) -> TExpr* {
            return new TPureFuncExpr<Fn>(call->Prog, call->Pos, std::move(operand), call->Typ);
        });
    }
};

template <TRunFunction Fn> class TRunFunc : public TInternalFunction {
public:
    void Execute(TProgramInfo& info) override { info.SetResult(Fn(info.Run(), info.Value(0))); }
    TExpr* Optimize(TExpr* funcExpr) override
    {
        return ReplaceByDirectNode(funcExpr, [](TFuncExpr* call, TExprPtr operand) -> TExpr* {
            return new TRunFuncExpr<Fn>(call->Prog, call->Pos, std::move(operand), call->Typ);
        });
    }
};

template <TNullaryFunction Fn> class TNullaryFunc : public TInternalFunction {
public:
    void Execute(TProgramInfo& info) override { info.SetResult(Fn()); }
    TExpr* Optimize(TExpr* funcExpr) override
    {
        return new TNullaryFuncExpr<Fn>(funcExpr->Prog, funcExpr->Pos, funcExpr->Typ);
    }
};

template <TCallBody Body> class TBodyFunc : public TInternalFunction {
public:
    void Execute(TProgramInfo& info) override { Body(info); }
};

// Registers one function of a library: its class, name, parameter name/type pairs and result type.
template <class TFunc>
void RegisterLibraryFunction(const QString& name, const QStringList& params, const QString& resultType)
{
    RegisterInternalFunction(std::make_shared<TFunc>(), name, params, resultType);
}
