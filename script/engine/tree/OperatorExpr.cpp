/*
 * Type-checks and folds the operator nodes. For arithmetic and comparisons, CheckTypes first
 * brings a mixed Integer and Float pair to Float, then tests the operands against the operator's
 * own rules and settles the result type. Simplify works from the leaves up: it simplifies the
 * operands in their slots and, when they are constants, runs Compute and returns a constant of the
 * node's type. Checking therefore has to come before simplifying.
 */
#include "script/engine/tree/OperatorExpr.h"

#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/Program.h"

namespace {

const QString InvalidOperands = QStringLiteral("Invalid Operands");

bool Is(const TExpr* expr, const TTypeSymbol* typ)
{
    // Types are compared by identity, so a compatible but different type does not match. The null
    // tests keep a statement, which has no type, from matching a base type that was not found and
    // is null too.
    return expr->Typ != nullptr && typ != nullptr && expr->Typ == typ;
}

bool Accepts(const TExpr* asked, const TExpr* passed)
{
    // The question has a direction: the first node's type is asked whether it takes the second's,
    // so swapping the arguments may change the answer.
    return asked->Typ != nullptr && passed->Typ != nullptr && asked->Typ->IsCompatible(passed->Typ);
}

// A constant of the node's type holding the computed value, or none when it cannot be computed
// now (the run reports the failure where it happens).
template <class TCompute> TExprPtr Folded(TExpr* node, TCompute compute)
{
    try {
        return std::make_unique<TConstExpr>(node->Prog, node->Pos, compute(), node->Typ);
    } catch (const EVariantError&) {
        // None makes the caller keep the operator node. Exceptions of other types pass through.
        return nullptr;
    }
}

} // namespace

void WrapIntegerAsFloat(TExprPtr& expr, const TTypeSymbol* target)
{
    TProgram* prog = expr->Prog;
    if (target != nullptr && target == prog->TypFloat && expr->Typ == prog->TypInteger) {
        const TScriptPos pos = expr->Pos;
        expr = std::make_unique<TFloatExpr>(prog, pos, std::move(expr));
    }
}

TUnaryOpExpr::TUnaryOpExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand)
    : TExpr(prog, pos, operand->Typ), Operand(std::move(operand))
{
}

TExprPtr TUnaryOpExpr::Simplify()
{
    // The operand folds first, so constants travel upwards: in -(-3) the inner node becomes the
    // constant -3 and the outer one then folds to 3.
    SimplifyInPlace(Operand);
    if (TConstExpr* value = AsConst(Operand.get())) {
        return Folded(this, [&] { return Compute(value->Data.front()); });
    }
    return nullptr;
}

TBinaryOpExpr::TBinaryOpExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right)
    : TExpr(prog, pos, left->Typ), Left(std::move(left)), Right(std::move(right))
{
}

void TBinaryOpExpr::ForEachChild(const TChildVisitor& visit)
{
    VisitSlot(visit, Left);
    VisitSlot(visit, Right);
}

TExprPtr TBinaryOpExpr::Simplify()
{
    // Both sides are simplified even when the node itself stays: (2 + 3) * x becomes 5 * x.
    SimplifyInPlace(Left);
    SimplifyInPlace(Right);
    TConstExpr* left = AsConst(Left.get());
    TConstExpr* right = AsConst(Right.get());
    if (left != nullptr && right != nullptr) {
        return Folded(this, [&] { return Compute(left->Data.front(), right->Data.front()); });
    }
    return nullptr;
}

TVariant TBinaryOpExpr::Compute(const TVariant&, const TVariant&) const
{
    // Folded catches this exception, so a node that does not override Compute stays in the tree
    // even with two constant operands.
    throw EVariantError("Operands are objects");
}

void TBinaryOpExpr::CheckTypes()
{
    if (Is(Left.get(), Prog->TypInteger) && Is(Right.get(), Prog->TypFloat)) {
        WrapIntegerAsFloat(Left, Prog->TypFloat);
    } else if (Is(Left.get(), Prog->TypFloat) && Is(Right.get(), Prog->TypInteger)) {
        WrapIntegerAsFloat(Right, Prog->TypFloat);
    }
    // Read after the wrapping, so 1 + 2.5 is Float: the 1 now sits in a TFloatExpr.
    Typ = Left->Typ;
}

TRelOpExpr::TRelOpExpr(TProgram* prog, const TScriptPos& pos, TExprPtr left, TExprPtr right, TRelOp relOp)
    : TBinaryOpExpr(prog, pos, std::move(left), std::move(right)), RelOp(relOp)
{
}

void TRelOpExpr::CheckTypes()
{
    TBinaryOpExpr::CheckTypes();
    if (!Accepts(Left.get(), Right.get())) {
        Prog->Msgs().RaiseSyntaxError(Pos, InvalidOperands);
    }
    // Replaces the operand type that the base check left here.
    Typ = Prog->TypBoolean;
}

TVariant TRelOpExpr::Compute(const TVariant& left, const TVariant& right) const
{
    return TVariant(VarCompare(left, right, RelOp));
}

namespace {

// The rules of "-", "*", "/", div, mod and of "+" with a date operand: D with I or F (either
// order) or D with D gives a date.
bool CheckDateOperands(TBinaryOpExpr& node)
{
    TProgram* prog = node.Prog;
    const bool leftDate = Is(node.Left.get(), prog->TypDateTime);
    const bool rightDate = Is(node.Right.get(), prog->TypDateTime);
    if (!leftDate && !rightDate) {
        // Without a date the node is unchanged and the caller goes on with its own rules.
        return false;
    }
    auto number = [prog](const TExpr* e) {
        return Is(e, prog->TypInteger) || Is(e, prog->TypFloat) || Is(e, prog->TypDateTime);
    };
    if (!number(node.Left.get()) || !number(node.Right.get())) {
        prog->Msgs().RaiseSyntaxError(node.Pos, InvalidOperands);
    }
    // The base check left the left operand's type here, which for 2 + D is Integer.
    node.Typ = prog->TypDateTime;
    return true;
}

} // namespace

void TNumberOpExpr::CheckTypes()
{
    TBinaryOpExpr::CheckTypes();
    if (CheckDateOperands(*this)) {
        return;
    }
    // By now an Integer paired with a Float has become two Floats. The left type must itself be
    // Integer or Float, so a Variant there is refused.
    if (!Accepts(Left.get(), Right.get()) ||
        !(Is(Left.get(), Prog->TypInteger) || Is(Left.get(), Prog->TypFloat))) {
        Prog->Msgs().RaiseSyntaxError(Pos, InvalidOperands);
    }
}

void TNumberStringOpExpr::CheckTypes()
{
    TBinaryOpExpr::CheckTypes();
    if (CheckDateOperands(*this)) {
        return;
    }
    if (!Accepts(Left.get(), Right.get())) {
        Prog->Msgs().RaiseSyntaxError(Pos, QStringLiteral("Incompatible operands"));
    }
}

void TNumberBooleanOpExpr::CheckTypes()
{
    // The base check is not called, so nothing is converted: Integer with Float, like Integer with
    // Boolean, ends in the error.
    if (Is(Left.get(), Prog->TypInteger) && Is(Right.get(), Prog->TypInteger)) {
        IsIntegerMode = true;
    } else if (Is(Left.get(), Prog->TypBoolean) && Is(Right.get(), Prog->TypBoolean)) {
        IsIntegerMode = false;
    } else {
        Prog->Msgs().RaiseSyntaxError(Pos, InvalidOperands);
    }
    Typ = Left->Typ;
}

void TNegExpr::CheckTypes()
{
    if (!Is(Operand.get(), Prog->TypInteger) && !Is(Operand.get(), Prog->TypFloat)) {
        Prog->Msgs().RaiseSyntaxError(Pos, QStringLiteral("Numerical operand expected"));
    }
    Typ = Operand->Typ;
}

void TNotExpr::CheckTypes()
{
    if (!Is(Operand.get(), Prog->TypBoolean) && !Is(Operand.get(), Prog->TypInteger)) {
        Prog->Msgs().RaiseSyntaxError(Pos, QStringLiteral("Boolean or integer operand expected"));
    }
    Typ = Operand->Typ;
}

namespace {

void CheckObjectAndClassRef(TBinaryOpExpr& node)
{
    // The cast also gives null for an operand without a type, so a statement gets the same
    // message. The error carries the operand's position, not the operator's.
    if (dynamic_cast<TClassSymbol*>(node.Left->Typ) == nullptr) {
        node.Prog->Msgs().RaiseSyntaxError(node.Left->Pos, QStringLiteral("Object expected"));
    }
    if (dynamic_cast<TClassOfSymbol*>(node.Right->Typ) == nullptr) {
        node.Prog->Msgs().RaiseSyntaxError(node.Right->Pos, QStringLiteral("Class reference expected"));
    }
}

} // namespace

void TIsOpExpr::CheckTypes()
{
    CheckObjectAndClassRef(*this);
    Typ = Prog->TypBoolean;
}

void TAsOpExpr::CheckTypes()
{
    CheckObjectAndClassRef(*this);
    // The static_cast relies on the check above having established a class reference.
    Typ = static_cast<TClassOfSymbol*>(Right->Typ)->Class();
}

TFloatExpr::TFloatExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand)
    : TUnaryOpExpr(prog, pos, std::move(operand))
{
    // Overrides the operand's type, which the base constructor copied. It is set here because
    // WrapIntegerAsFloat inserts the node without calling its CheckTypes.
    Typ = prog->TypFloat;
}

TDateTimeExpr::TDateTimeExpr(TProgram* prog, const TScriptPos& pos, TExprPtr operand)
    : TUnaryOpExpr(prog, pos, std::move(operand))
{
    Typ = prog->TypDateTime;
}
