#include "script/engine/runtime/OperatorNodes.h"

#include "script/engine/runtime/ProgramRun.h"
#include "script/engine/symbols/ClassSymbols.h"
#include "script/engine/tree/OperatorExpr.h"

TVariant TBinaryNode::Eval(TProgramRun& run)
{
    TVariant left = Left->Eval(run);
    TVariant right = Right->Eval(run);
    if (Op != TArithOp::Other && left.Kind() == TVarKind::Float && right.Kind() == TVarKind::Float) {
        const double l = left.ToFloat();
        const double r = right.ToFloat();
        switch (Op) {
        case TArithOp::Add:
            return l + r;
        case TArithOp::Sub:
            return l - r;
        default:
            return l * r;
        }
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

TVariant TRelNode::Eval(TProgramRun& run)
{
    const TVariant left = Left->Eval(run);
    const TVariant right = Right->Eval(run);
    return VarCompare(left, right, Op);
}

TVariant TShortCircuitNode::Eval(TProgramRun& run)
{
    const bool left = Left->Eval(run).ToBool();
    if (left != IsAnd) {
        return left;
    }
    return Right->Eval(run).ToBool();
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
