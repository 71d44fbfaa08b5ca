#include "script/engine/runtime/OperatorNodes.h"

#include "script/engine/base/FloatFaults.h"
#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/OperatorExpr.h"

namespace {

TVariant IntegerResult(TArithOp op, std::int64_t l, std::int64_t r)
{
    return WrapToInteger(op == TArithOp::Add ? l + r : op == TArithOp::Sub ? l - r : l * r);
}

// Inline: it is the whole work of the commonest conditions.
Q_ALWAYS_INLINE bool CompareIntegers(TRelOp op, std::int32_t l, std::int32_t r)
{
    switch (op) {
    case TRelOp::Equal:
        return l == r;
    case TRelOp::NotEqual:
        return l != r;
    case TRelOp::Less:
        return l < r;
    case TRelOp::LessEqual:
        return l <= r;
    case TRelOp::Greater:
        return l > r;
    case TRelOp::GreaterEqual:
        return l >= r;
    }
    return false;
}

} // namespace

TVariant TBinaryNode::Eval(TProgramRun& run)
{
    // An Integer local and an Integer constant (n - 1): no held operands, nothing else to check.
    if (IntegerLocalBeside) {
        const TVariant& left = LeftLocal->Slot(run.Stack());
        if (left.Kind() == TVarKind::Integer) {
            return IntegerResult(Op, left.ToInt(), RightInteger);
        }
    }
    return EvalOperands(run);
}

TVariant TBinaryNode::EvalOperands(TProgramRun& run)
{
    if (LeftLocal == nullptr && RightConst == nullptr) {
        // Two computed operands (Fib(n - 1) + Fib(n - 2)), each made in place, left first.
        const TVariant left = Left->Eval(run);
        const TVariant right = Right->Eval(run);
        return Apply(run, left, right);
    }
    // A local beside a constant is read in place; other operands are evaluated left to right.
    TVariant leftHeld;
    TVariant rightHeld;
    const TVariant& left = LeftLocal != nullptr ? LeftLocal->Slot(run.Stack()) : (leftHeld = Left->Eval(run));
    const TVariant& right = RightConst != nullptr ? *RightConst : (rightHeld = Right->Eval(run));
    return Apply(run, left, right);
}

Q_ALWAYS_INLINE TVariant TBinaryNode::Apply(TProgramRun& run, const TVariant& left, const TVariant& right) const
{
    if (Op != TArithOp::Other && left.Kind() == TVarKind::Float && right.Kind() == TVarKind::Float) {
        const double l = left.ToFloat();
        const double r = right.ToFloat();
        switch (Op) {
        case TArithOp::Add:
            return CheckedFloat(l + r);
        case TArithOp::Sub:
            return CheckedFloat(l - r);
        default:
            return CheckedFloat(l * r);
        }
    }
    if (Op != TArithOp::Other && left.Kind() == TVarKind::Integer && right.Kind() == TVarKind::Integer) {
        return IntegerResult(Op, left.ToInt(), right.ToInt());
    }
    if (Op == TArithOp::Add) {
        run.Stack().CheckTextLength(left.TextLength() + right.TextLength());
    }
    TVariant result = Source->Compute(left, right);
    // A sum or difference whose left operand is typed DateTime stays a date even when the
    // operand's value came in as a number.
    return IsDateResult && result.Kind() != TVarKind::Date ? TVariant::FromDate(result.ToFloat()) : result;
}

TVariant TUnaryNode::Eval(TProgramRun& run)
{
    return Source->Compute(Operand->Eval(run));
}

bool TRelNode::IsTrue(TProgramRun& run)
{
    // An Integer local and an Integer constant (n < 2): nothing held, nothing else to check.
    if (IntegerLocalBeside) {
        const TVariant& left = LeftLocal->Slot(run.Stack());
        if (left.Kind() == TVarKind::Integer) {
            return CompareIntegers(Op, left.ToInt(), RightInteger);
        }
    }
    return CompareOperands(run);
}

bool TRelNode::CompareOperands(TProgramRun& run)
{
    // A local beside a constant is read in place; other operands are evaluated left to right.
    TVariant leftHeld;
    TVariant rightHeld;
    const TVariant& left = LeftLocal != nullptr ? LeftLocal->Slot(run.Stack()) : (leftHeld = Left->Eval(run));
    const TVariant& right = RightConst != nullptr ? *RightConst : (rightHeld = Right->Eval(run));
    if (left.Kind() == TVarKind::Integer && right.Kind() == TVarKind::Integer) {
        return CompareIntegers(Op, left.ToInt(), right.ToInt());
    }
    return VarCompare(left, right, Op);
}

bool TShortCircuitNode::IsTrue(TProgramRun& run)
{
    const bool left = Left->IsTrue(run);
    if (left != IsAnd) {
        return left;
    }
    return Right->IsTrue(run);
}

TVariant TClassTestNode::Eval(TProgramRun& run)
{
    const TVariant id = Object->Eval(run);
    TScriptObj* obj = run.FindScriptObj(id.ToInt());
    if (!IsCast) {
        return obj != nullptr && Class->IsCompatible(obj->ClassSym);
    }
    if (obj != nullptr && !Class->IsCompatible(obj->ClassSym)) {
        run.Msgs().RaiseRuntimeError(Pos, QStringLiteral("Can't cast instance of type \"%1\" to class \"%2\"")
                                              .arg(obj->ClassSym->GetCaption(), Class->GetCaption()));
    }
    return id;
}
