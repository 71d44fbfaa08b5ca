/*
 * Holds the shared walks over the expression tree and the nodes for variables, constants, array
 * elements and fields. Preparing, measuring and simplifying all reach the children through
 * ForEachChild, so a node has to list each child slot there. Simplify returns a replacement or
 * nullptr to stay, and SimplifyInPlace swaps the replacement into the owner's slot.
 */
#include "script/engine/tree/Expr.h"

#include "script/engine/symbols/ClassSymbols.h"

#include <algorithm>

void TExpr::Prepare()
{
    ForEachChild([](TExprPtr& child) { child->Prepare(); });
}

int TExpr::Height()
{
    // Zero means not measured yet, as a leaf already has height 1. Later calls return the stored
    // value, so measure once the tree is final.
    if (MeasuredHeight == 0) {
        int deepest = 0;
        ForEachChild([&deepest](TExprPtr& child) { deepest = std::max(deepest, child->Height()); });
        MeasuredHeight = deepest + 1;
    }
    return MeasuredHeight;
}

TExprPtr TExpr::Simplify()
{
    ForEachChild([](TExprPtr& child) { SimplifyInPlace(child); });
    return nullptr;
}

void SimplifyInPlace(TExprPtr& expr)
{
    if (!expr) {
        return;
    }
    if (TExprPtr replacement = expr->Simplify()) {
        // The assignment destroys the old node, so the replacement must no longer belong to it.
        expr = std::move(replacement);
    }
}

void SimplifyList(TExprList& list)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        SimplifyInPlace(*it);
    }
    // Nodes that became null expressions are dropped after the loop, as erasing inside it would
    // invalidate the iterators; the rest keep their order.
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [](const TExprPtr& e) { return dynamic_cast<const TNullExpr*>(e.get()) != nullptr; }),
        list.end());
}

TVarExpr::TVarExpr(TProgram* prog, const TScriptPos& pos, TDataSymbol* dataSym)
    : TDataExpr(prog, pos, dataSym->Typ), DataSym(dataSym)
{
    // The address is copied, so the symbol must have been added to its table first.
    Offset = dataSym->StackAddr;
}

TVarParamExpr::TVarParamExpr(TProgram* prog, const TScriptPos& pos, TDataSymbol* dataSym)
    : TVarExpr(prog, pos, dataSym), ParamAddr(dataSym->StackAddr)
{
    // ParamAddr is the slot holding the address of the caller's variable; Offset counts from that
    // variable, so the stack address set by the base class is cleared.
    Offset = 0;
}

// There is at least one slot, even for a type of size 0, because the value is stored in the first.
TConstExpr::TConstExpr(TProgram* prog, const TScriptPos& pos, const TVariant& value, TTypeSymbol* typ)
    : TDataExpr(prog, pos, typ), Data(static_cast<size_t>(std::max(1, typ != nullptr ? typ->Size : 1)))
{
    Data[0] = value;
    IsWritable = false;
}

TConstExpr::TConstExpr(TProgram* prog, const TScriptPos& pos, TData data, TTypeSymbol* typ)
    : TDataExpr(prog, pos, typ), Data(std::move(data))
{
    IsWritable = false;
}

TArrayExpr::TArrayExpr(TProgram* prog, const TScriptPos& pos, TExprPtr base)
    : TDataExpr(prog, pos, base->Typ), BaseExpr(std::move(base))
{
    // Reads BaseExpr because base has been moved from. The cast requires the base to be a data
    // expression.
    IsWritable = static_cast<TDataExpr*>(BaseExpr.get())->IsWritable;
    Types.push_back(Typ);
}

void TArrayExpr::AddIndex(TExprPtr index)
{
    IndexExprs.push_back(std::move(index));
    // Each index steps down to the element type: for an array of arrays of Integer, two indexes
    // leave Types as outer array, inner array, Integer.
    Typ = Typ->Typ;
    Types.push_back(Typ);
}

void TArrayExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, BaseExpr);
    for (auto& index : IndexExprs) {
        VisitSlot(visit, index);
    }
}

TFieldExpr::TFieldExpr(TProgram* prog, const TScriptPos& pos, TExprPtr objectExpr, TFieldSymbol* field)
    : TDataExpr(prog, pos, field->Typ), ObjectExpr(std::move(objectExpr)), Field(field)
{
    // The field's place is relative to the object that ObjectExpr yields, not to the stack.
    Offset = field->Offset;
}

void TFieldExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, ObjectExpr);
}
