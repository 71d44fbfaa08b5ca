/*
 * Implements the statement nodes: blocks, assignments, conditions, loops and exception handling.
 * ForEachChild hands out the owned slots by reference, so a visitor can replace a child where it
 * is stored. CheckTypes tests conditions, bounds, labels and assignments, and puts Integer
 * operands into Float conversions where the target asks for it. Simplify on an assignment relies
 * on those checks, as it picks the increment form by the types they settled.
 */
#include "script/engine/tree/StatementExpr.h"

#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/OperatorExpr.h"
#include "script/engine/tree/Program.h"

namespace {

QString CaptionOrVoid(const TTypeSymbol* typ)
{
    // A statement has no type, so messages name it "Void".
    return typ != nullptr ? typ->GetCaption() : QStringLiteral("Void");
}

void CheckBooleanCondition(TProgram* prog, const TExpr* cond)
{
    // The condition's type is asked whether it takes Boolean, not the other way round.
    if (cond->Typ == nullptr || !cond->Typ->IsCompatible(prog->TypBoolean)) {
        prog->Msgs().RaiseSyntaxError(cond->Pos, QStringLiteral("Boolean expected"));
    }
}

// x := x + y: the same variable of the same symbol and place.
bool SameVariable(const TExpr* a, const TExpr* b)
{
    const auto* va = dynamic_cast<const TVarExpr*>(a);
    const auto* vb = dynamic_cast<const TVarExpr*>(b);
    // The exact typeid tests shut out derived nodes, such as those for var parameters and
    // enclosing levels, which find their address differently. Offset is compared because two
    // members of one record share DataSym: r.a and r.b differ there alone.
    return va != nullptr && vb != nullptr && typeid(*va) == typeid(TVarExpr) &&
           typeid(*vb) == typeid(TVarExpr) && va->DataSym == vb->DataSym && va->Offset == vb->Offset;
}

} // namespace

TBlockExpr::TBlockExpr(TProgram* prog, const TScriptPos& pos, std::unique_ptr<TSymbolTable> table)
    : TExpr(prog, pos), Table(std::move(table))
{
}

TBlockExpr::~TBlockExpr()
{
    Statements.clear(); // the statements refer to the block's symbols
}

void TBlockExpr::ForEachChild(const TChildVisitor& visit)
{
    for (auto& statement : Statements) {
        VisitSlot(visit, statement);
    }
}

TExprPtr TBlockExpr::Simplify()
{
    SimplifyList(Statements);
    // The block stays in place even when its list has become empty.
    return nullptr;
}

TAssignExpr::TAssignExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right)
    : TExpr(prog, pos), Left(std::move(left)), Right(std::move(right))
{
}

void TAssignExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, Left);
    VisitSlot(visit, Right);
}

void TAssignExpr::CheckTypes()
{
    const QString message = QStringLiteral("Incompatible types: Cannot assign \"%1\" to \"%2\"");
    // The lines below dereference both types, so they rely on RaiseSyntaxError not returning.
    if (Left->Typ == nullptr || Right->Typ == nullptr) {
        Prog->Msgs().RaiseSyntaxError(Pos, message.arg(CaptionOrVoid(Right->Typ), CaptionOrVoid(Left->Typ)));
    }
    // Done before the compatibility test, so that test sees Float on both sides when an Integer is
    // assigned to a Float variable.
    WrapIntegerAsFloat(Right, Left->Typ);
    if (!Left->Typ->IsCompatible(Right->Typ)) {
        Prog->Msgs().AddSyntaxError(Pos, message.arg(CaptionOrVoid(Right->Typ), CaptionOrVoid(Left->Typ)));
    }
}

TExprPtr TAssignExpr::Simplify()
{
    SimplifyInPlace(Left);
    SimplifyInPlace(Right);
    // Looked up after simplifying, since the right side may have been replaced: x := 2 + 3 now
    // holds the constant 5 and stays a plain assignment.
    auto* add = dynamic_cast<TAddExpr*>(Right.get());
    const TExpr& target = *Left;
    if (add == nullptr || typeid(target) != typeid(TVarExpr)) {
        return nullptr;
    }
    // x := x + y becomes an increment of x by y. If x is an Integer and y a Float, the x inside
    // the sum sits in a TFloatExpr, so it does not match. Moving the slots out leaves this node
    // hollow, which is fine as the result replaces it.
    if (SameVariable(Left.get(), add->Left.get())) {
        return std::make_unique<TIncrExpr>(Prog, Pos, std::move(Left), std::move(add->Right));
    }
    // x := y + x may swap its operands just where order does not matter. For texts it does: with s
    // = "b", s := "a" + s gives "ab", while an increment would give "ba". The type test therefore
    // limits this form to an Integer target or a Float sum.
    if (SameVariable(Left.get(), add->Right.get()) &&
        (Left->Typ == Prog->TypInteger || add->Typ == Prog->TypFloat)) {
        return std::make_unique<TIncrExpr>(Prog, Pos, std::move(Left), std::move(add->Left));
    }
    return nullptr;
}

TAssignDataExpr::TAssignDataExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right)
    : TAssignExpr(prog, pos, std::move(left), std::move(right)),
      Size(Left->Typ != nullptr ? Left->Typ->Size : 0)
{
}

TExprPtr TAssignDataExpr::Simplify()
{
    // Simplifies both sides but leaves out the base class's increment rewrite, so the node stays a
    // data assignment.
    SimplifyInPlace(Left);
    SimplifyInPlace(Right);
    return nullptr;
}

TIncrExpr::TIncrExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right)
    : TExpr(prog, pos), Left(std::move(left)), Right(std::move(right))
{
}

void TIncrExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, Left);
    VisitSlot(visit, Right);
}

TIfExpr::TIfExpr(TProgram* prog, const TScriptPos& pos, TExprPtr cond, TExprPtr thenExpr, TExprPtr elseExpr)
    : TExpr(prog, pos), CondExpr(std::move(cond)), ElseExpr(std::move(elseExpr)),
      ThenExpr(std::move(thenExpr))
{
}

void TIfExpr::ForEachChild(const TChildVisitor& visit)
{
    // The else branch comes before the then branch, so a visitor must not take this for the order
    // of execution. A missing else is skipped.
    VisitSlot(visit, CondExpr);
    VisitSlot(visit, ElseExpr);
    VisitSlot(visit, ThenExpr);
}

void TIfExpr::CheckTypes()
{
    CheckBooleanCondition(Prog, CondExpr.get());
}

void TCompareCaseCondition::CheckTypes(TTypeSymbol* valueType)
{
    TProgram* prog = CompareExpr->Prog;
    // With a Float case value the label 1 becomes a Float. The error below is added rather than
    // raised, unlike the one for conditions.
    WrapIntegerAsFloat(CompareExpr, valueType);
    if (valueType == nullptr || CompareExpr->Typ == nullptr || !valueType->IsCompatible(CompareExpr->Typ)) {
        prog->Msgs().AddSyntaxError(CompareExpr->Pos,
                                    QStringLiteral("Incompatible types: \"%1\" and \"%2\"")
                                        .arg(TypeCaption(valueType), TypeCaption(CompareExpr->Typ)));
    }
}

void TRangeCaseCondition::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, FromExpr);
    VisitSlot(visit, ToExpr);
}

void TRangeCaseCondition::CheckTypes(TTypeSymbol* valueType)
{
    TProgram* prog = FromExpr->Prog;
    // Both ends follow the type of the case value, not each other: for a Float value, 1..2.5
    // becomes Float on both sides, while for an Integer value nothing is wrapped.
    WrapIntegerAsFloat(FromExpr, valueType);
    WrapIntegerAsFloat(ToExpr, valueType);
    if (FromExpr->Typ == nullptr || ToExpr->Typ == nullptr || !FromExpr->Typ->IsCompatible(ToExpr->Typ)) {
        prog->Msgs().AddSyntaxError(
            FromExpr->Pos, QStringLiteral("Range start and range stop are of incompatible types: %1 and %2")
                               .arg(TypeCaption(FromExpr->Typ), TypeCaption(ToExpr->Typ)));
    }
    // Just the start is tested against the value; the stop is tied to it through the test above.
    // One range can add both messages.
    if (valueType == nullptr || FromExpr->Typ == nullptr || !valueType->IsCompatible(FromExpr->Typ)) {
        prog->Msgs().AddSyntaxError(FromExpr->Pos,
                                    QStringLiteral("Incompatible types: \"%1\" and \"%2\"")
                                        .arg(TypeCaption(valueType), TypeCaption(FromExpr->Typ)));
    }
}

TCaseExpr::TCaseExpr(TProgram* prog, const TScriptPos& pos, TExprPtr valueExpr)
    : TExpr(prog, pos), ValueExpr(std::move(valueExpr))
{
}

void TCaseExpr::AddConditions(std::vector<std::unique_ptr<TCaseCondition>> items, TExprPtr statement)
{
    for (size_t i = 0; i < items.size(); ++i) {
        items[i]->ValueExpr = ValueExpr.get();
        items[i]->Statement = statement.get();
        // A unique_ptr can have one owner, so in "1, 3, 5: s" the item for 1 takes the
        // instruction. OwnsStatement also marks where a group starts, which ForEachChild depends
        // on. With no items, the instruction is destroyed on return.
        if (i == 0) {
            items[i]->OwnsStatement = true;
            items[i]->OwnedStatement = std::move(statement);
        }
        CaseConditions.push_back(std::move(items[i]));
    }
}

void TCaseExpr::ForEachChild(const TChildVisitor& visit)
{
    // Visited before the conditions because the visitor may replace the node; each condition's
    // plain pointer is then refreshed from the slot.
    VisitSlot(visit, ValueExpr);
    TExpr* shared = nullptr;
    for (auto& condition : CaseConditions) {
        condition->ValueExpr = ValueExpr.get();
        condition->ForEachChild(visit);
        // The flag is tested rather than the pointer, so a group with an empty instruction resets
        // shared to null instead of inheriting the previous group's. This needs the owner to stand
        // first in its group and the groups to stay in order.
        if (condition->OwnsStatement) {
            VisitSlot(visit, condition->OwnedStatement);
            shared = condition->OwnedStatement.get();
        }
        condition->Statement = shared; // a replaced instruction reaches every item that shares it
    }
    VisitSlot(visit, ElseExpr);
}

TForExpr::TForExpr(TProgram* prog, const TScriptPos& pos, TExprPtr varExpr, TExprPtr fromExpr,
                   TExprPtr toExpr, bool isUpward)
    : TExpr(prog, pos), FromExpr(std::move(fromExpr)), ToExpr(std::move(toExpr)), VarExpr(std::move(varExpr)),
      IsUpward(isUpward)
{
}

void TForExpr::ForEachChild(const TChildVisitor& visit)
{
    // The body is visited first, ahead of the bounds and the variable, though the bounds are
    // needed before it can run.
    VisitSlot(visit, DoExpr);
    VisitSlot(visit, FromExpr);
    VisitSlot(visit, ToExpr);
    VisitSlot(visit, VarExpr);
}

void TForExpr::CheckTypes()
{
    // The start is tested before the stop, so it is the one named when both are wrong. The loop
    // variable's type is not tested here.
    for (const TExpr* bound : {FromExpr.get(), ToExpr.get()}) {
        if (bound->Typ == nullptr || !bound->Typ->IsCompatible(Prog->TypInteger)) {
            Prog->Msgs().RaiseSyntaxError(bound->Pos, QStringLiteral("Integer expression expected"));
        }
    }
}

void TLoopExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, CondExpr);
    VisitSlot(visit, LoopExpr);
}

void TLoopExpr::CheckTypes()
{
    CheckBooleanCondition(Prog, CondExpr.get());
}

void TExceptionExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, TryExpr);
    VisitSlot(visit, HandlerExpr);
}

TExceptDoExpr::TExceptDoExpr(TProgram* prog, const TScriptPos& pos, std::unique_ptr<TDataSymbol> exceptionVar)
    : TExpr(prog, pos), ExceptionVar(std::move(exceptionVar))
{
}

TExceptDoExpr::~TExceptDoExpr()
{
    DoBlockExpr.reset(); // the handler refers to the variable
}

void TExceptExpr::ForEachChild(const TChildVisitor& visit)
{
    // The base class passes on the try part and its handler slot; the typed handlers follow in
    // list order, then the else part.
    TExceptionExpr::ForEachChild(visit);
    for (auto& handler : DoExprs) {
        VisitSlot(visit, handler);
    }
    VisitSlot(visit, ElseExpr);
}

TRaiseExpr::TRaiseExpr(TProgram* prog, const TScriptPos& pos, TExprPtr exceptionExpr)
    : TExpr(prog, pos), ExceptionExpr(std::move(exceptionExpr))
{
}

void TForSensorsExpr::ForEachChild(const TChildVisitor& visit)
{
    // Slot order again, not running order: the body precedes the station expression it depends on.
    VisitSlot(visit, DoExpr);
    VisitSlot(visit, StationExpr);
    VisitSlot(visit, VarExpr);
    VisitSlot(visit, NameVarExpr);
}

void TForStationsExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, DoExpr);
    VisitSlot(visit, AreaExpr);
    VisitSlot(visit, VarExpr);
    VisitSlot(visit, NameVarExpr);
}

void TForRegionsExpr::ForEachChild(const TChildVisitor& visit)
{
    // Unlike the station and sensor loops, this one has no expression that narrows what it runs
    // over, just the body and two variable slots.
    VisitSlot(visit, DoExpr);
    VisitSlot(visit, VarExpr);
    VisitSlot(visit, NameVarExpr);
}
