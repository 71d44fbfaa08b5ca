/*
 * Evaluates a function while the script is compiled, so Sqrt(4) becomes the constant 2. A null
 * result tells the caller to build a direct node instead.
 */
#include "script/engine/library/LibraryFunctions.h"

#include "script/engine/tree/Program.h"

TExpr* FoldConstantCall(TExpr* funcExpr, TPureFunction fn)
{
    auto* call = static_cast<TFuncExpr*>(funcExpr);
    TConstExpr* argument = call->Args.size() == 1 ? AsConst(call->Args.front().get()) : nullptr;
    if (argument == nullptr) {
        return nullptr;
    }
    try {
        return new TConstExpr(call->Prog, call->Pos, fn(argument->Data.front()), call->Typ);
    } catch (const std::runtime_error& fault) {
        call->Prog->Msgs().RaiseSyntaxError(call->Pos, QString::fromStdString(fault.what()));
    }
}
