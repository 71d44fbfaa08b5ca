/*
 * Evaluates the nodes of a formula tree: a caller asks the root for text, a float, an integer or a
 * Boolean, and the request travels down to the leaves. The TExpression methods convert by the
 * node's own type, so a node overrides the reading that matches its type and can inherit the
 * others. Operator nodes check their operator and find the common operand type when built, but
 * derive their result type when first asked. Arithmetic faults leave as EMathError, language
 * faults as EExpression. Constructors with operands also raise the node's depth above its
 * children, which TFormulaParser checks against its limit.
 */
#include "intake/formula/Expressions.h"

#include "core/stations/CellColumns.h"
#include "core/stations/StationParams.h"
#include "core/base/TextHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

[[noreturn]] void CannotRead(TExprType type, const char* kind)
{
    throw EExpression(QStringLiteral("Cannot read %1 as %2").arg(ExprTypeName(type), QLatin1String(kind)));
}

[[noreturn]] void InternalError(int code)
{
    throw EExpression(QStringLiteral("Internal parser error. Code %1").arg(code));
}

// 32-bit integer arithmetic that wraps instead of overflowing.
std::int32_t Wrap(std::int64_t value)
{
    // Keeps the low 32 bits: 2147483647 + 1 arrives as 2147483648 and leaves as -2147483648.
    // Callers compute in 64 bits so that the sum or product itself cannot overflow.
    return std::int32_t(std::uint32_t(std::uint64_t(value)));
}

double Divide(double left, double right)
{
    // Zero is tested before dividing so that 0 / 0 and 5 / 0 get different messages; left to
    // CheckedFloat, 5 / 0 would be reported as an overflow.
    if (right == 0)
        throw EMathError(left == 0 ? "Invalid floating point operation" : "Floating point division by zero");
    return CheckedFloat(left / right);
}

// left ^ right: an integral exponent is an exact power (so a negative base works); any other
// exponent is e^(right * ln(left)), which needs a positive base.
double Power(double left, double right)
{
    // (-2) ^ 3 takes this path and gives -8, while (-8) ^ 0.5 goes past it and is refused. Zero to
    // a negative power is caught here because pow would return infinity, which CheckedFloat
    // reports as an overflow.
    if (right == std::trunc(right)) {
        if (left == 0 && right < 0)
            throw EMathError("Floating point division by zero");
        return CheckedFloat(std::pow(left, right));
    }
    if (left <= 0)
        throw EMathError("Invalid floating point operation");
    return CheckedFloat(double(std::exp((long double)right * std::log((long double)left))));
}

} // namespace

// ---- TExpression: the conversions every node inherits, by its own type

void TExpression::SetDepthAbove(const TExpression* child)
{
    // A null child is skipped. Depth starts at 1 and only grows, so a node over children of depth
    // 1 and 3 ends at 4 in whichever order they are passed.
    if (child && child->depth + 1 > depth)
        depth = child->depth + 1;
}

// The text is built from the reading that matches the node's type. A String node has to override
// this method, otherwise the call ends in CannotRead.
QString TExpression::AsString() const
{
    switch (ExprType()) {
    case etFloat:
        return LocalizeDecimalSeparator(FloatToGeneralText(AsFloat()));
    case etInteger:
        return QString::number(AsInteger());
    case etBoolean:
        return AsBoolean() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case etNone:
        return QString();
    case etString:
        break;
    }
    CannotRead(ExprType(), "String");
}

// Integer and Boolean widen through AsInteger, so TRUE reads as 1. A Float node has to override
// this, as the default branch throws for its own type too.
double TExpression::AsFloat() const
{
    switch (ExprType()) {
    case etInteger:
    case etBoolean:
        return AsInteger();
    case etNone:
        return 0;
    default:
        CannotRead(ExprType(), "Float");
    }
}

// A Float is not rounded: it reaches the default branch and throws, as a String does.
std::int32_t TExpression::AsInteger() const
{
    switch (ExprType()) {
    case etBoolean:
        return AsBoolean() ? 1 : 0;
    case etNone:
        return 0;
    default:
        CannotRead(ExprType(), "integer");
    }
}

// No type converts to Boolean, so an Integer 1 is refused here and only an override can answer.
bool TExpression::AsBoolean() const
{
    CannotRead(ExprType(), "boolean");
}

// ---- TUnaryOp

TUnaryOp::TUnaryOp(TOperator op, TExpressionPtr operand) : operand(std::move(operand)), op(op)
{
    if (op != opNot && op != opPlus && op != opMinus)
        throw EExpression(QStringLiteral("%1 is not simple unary operator").arg(OperatorName(op)));
    operandType = this->operand->ExprType();
    SetDepthAbove(this->operand.get());
}

TExprType TUnaryOp::ExprType() const
{
    // If ResultTypeOf throws, resultType stays -1 and the next call throws again.
    if (resultType < 0)
        resultType = ResultTypeOf(op, operandType);
    return TExprType(resultType);
}

double TUnaryOp::AsFloat() const
{
    switch (op) {
    case opPlus:
        return operand->AsFloat();
    case opMinus:
        return -operand->AsFloat();
    default:
        return TExpression::AsFloat();
    }
}

std::int32_t TUnaryOp::AsInteger() const
{
    switch (op) {
    case opPlus:
        return operand->AsInteger();
    case opMinus:
        // The negation is done in 64 bits because an operand of -2147483648 has no positive 32-bit
        // counterpart; it wraps back to -2147483648.
        return Wrap(-std::int64_t(operand->AsInteger()));
    default:
        // What remains is NOT. On an Integer it flips the bits, so NOT 5 is -6; on a Boolean it is
        // the logical result as 1 or 0.
        if (operandType == etInteger)
            return ~operand->AsInteger();
        if (operandType == etBoolean)
            return AsBoolean() ? 1 : 0;
        InternalError(6);
    }
}

bool TUnaryOp::AsBoolean() const
{
    if (op == opNot)
        return !operand->AsBoolean();
    return TExpression::AsBoolean();
}

// ---- TBinaryOp

TBinaryOp::TBinaryOp(TOperator op, TExpressionPtr left, TExpressionPtr right)
    : left(std::move(left)), right(std::move(right)), op(op)
{
    // Relies on the enum placing the comparisons after opXor; those belong to TRelationalOp.
    if (op == opNot || op > opXor)
        throw EExpression(QStringLiteral("%1 is not a simple binary operator").arg(OperatorName(op)));
    commonType = CommonTypeOf(this->left->ExprType(), this->right->ExprType());
    SetDepthAbove(this->left.get());
    SetDepthAbove(this->right.get());
}

TExprType TBinaryOp::ExprType() const
{
    // The constructor does not ask for this type, so 'a' * 2 can be built and fails once a parent
    // operator or a caller asks.
    if (resultType < 0)
        resultType = ResultTypeOf(op, commonType);
    return TExprType(resultType);
}

bool TBinaryOp::IsIndependent(int mode) const
{
    return left->IsIndependent(mode) && right->IsIndependent(mode);
}

std::int64_t TBinaryOp::ReachBackTenths() const
{
    // Both sides are read for the same step, so their windows overlap rather than add: 600 and 50
    // give 600.
    return std::max(left->ReachBackTenths(), right->ReachBackTenths());
}

QString TBinaryOp::AsString() const
{
    // With 3 + 'a' the common type is String, so the 3 is read as text and the result is 3a.
    if (ExprType() != etString)
        return TExpression::AsString();
    if (op != opPlus)
        InternalError(10);
    // The local variable fixes left before right, since C++ leaves the order of the two operands
    // of + unspecified. The numeric readings and the comparisons do the same.
    const QString l = left->AsString();
    return l + right->AsString();
}

double TBinaryOp::AsFloat() const
{
    // An operation asked for a type it does not produce fails like a literal of its type would.
    if (ExprType() != etFloat)
        return TExpression::AsFloat();
    const double l = left->AsFloat();
    const double r = right->AsFloat();
    switch (op) {
    case opExp:
        return Power(l, r);
    case opMult:
        return CheckedFloat(l * r);
    case opDivide:
        return Divide(l, r);
    case opPlus:
        return CheckedFloat(l + r);
    case opMinus:
        return CheckedFloat(l - r);
    default:
        InternalError(11);
    }
}

std::int32_t TBinaryOp::AsInteger() const
{
    // A Boolean result becomes 1 or 0 in the base method; a Float or String result fails there.
    if (ExprType() != etInteger)
        return TExpression::AsInteger();
    const std::int64_t l = left->AsInteger();
    const std::int64_t r = right->AsInteger();
    switch (op) {
    case opMult:
        return Wrap(l * r);
    case opDiv:
    case opMod:
        // The 64-bit operands matter for division too: -2147483648 DIV -1 gives 2147483648, which
        // Wrap brings back to -2147483648, where a 32-bit division would overflow. -7 DIV 2 is -3
        // and -7 MOD 2 is -1.
        if (r == 0)
            throw EMathError("Division by zero");
        // Truncated toward zero, the remainder with the sign of the left operand.
        return Wrap(op == opDiv ? l / r : l % r);
    case opAnd:
        return std::int32_t(l & r);
    case opOr:
        return std::int32_t(l | r);
    case opXor:
        return std::int32_t(l ^ r);
    case opShl:
        // Only the low five bits of the count are used, so 1 SHL 33 shifts by 1 and gives 2.
        return Wrap(std::int64_t(std::uint32_t(l) << (r & 31)));
    case opShr:
        // The unsigned cast shifts in zeros instead of the sign: -1 SHR 28 gives 15.
        return std::int32_t(std::uint32_t(l) >> (r & 31));
    case opPlus:
        return Wrap(l + r);
    case opMinus:
        return Wrap(l - r);
    default:
        InternalError(12);
    }
}

bool TBinaryOp::AsBoolean() const
{
    if (ExprType() != etBoolean)
        return TExpression::AsBoolean();
    // AND and OR skip the right side once the left one decides, so (X1 <> 0) AND (1 / X1 > 2) does
    // not divide by zero. XOR needs both sides.
    switch (op) {
    case opAnd:
        return left->AsBoolean() && right->AsBoolean();
    case opOr:
        return left->AsBoolean() || right->AsBoolean();
    case opXor:
        return left->AsBoolean() != right->AsBoolean();
    default:
        InternalError(13);
    }
}

// ---- TRelationalOp

TRelationalOp::TRelationalOp(TOperator op, TExpressionPtr left, TExpressionPtr right)
    : left(std::move(left)), right(std::move(right)), op(op)
{
    if (op < opEq || op > opGTE)
        throw EExpression(QStringLiteral("%1 is not relational operator").arg(OperatorName(op)));
    const TExprType l = this->left->ExprType();
    const TExprType r = this->right->ExprType();
    if (l == etString || r == etString)
        throw EExpression(QStringLiteral("String not allowed as Operand"));
    commonType = CommonTypeOf(l, r);
    SetDepthAbove(this->left.get());
    SetDepthAbove(this->right.get());
}

namespace {

template <class T> bool Compare(TOperator op, T l, T r)
{
    switch (op) {
    case opEq:
        return l == r;
    case opNEQ:
        return l != r;
    case opLT:
        return l < r;
    case opGT:
        return l > r;
    case opLTE:
        return l <= r;
    default:
        // This is opGTE, as the constructor of TRelationalOp admits nothing outside opEq to opGTE.
        return l >= r;
    }
}

} // namespace

bool TRelationalOp::AsBoolean() const
{
    // The common type picks how both sides are read: TRUE = 1 shares Integer and compares 1 with
    // 1, while 2 < 2.5 compares as Float.
    switch (commonType) {
    case etInteger: {
        const std::int32_t l = left->AsInteger();
        return Compare(op, l, right->AsInteger());
    }
    case etBoolean: {
        if (op != opEq && op != opNEQ)
            throw EExpression(QStringLiteral("cannot apply %1 to boolean operands").arg(OperatorName(op)));
        const bool l = left->AsBoolean();
        return Compare(op, l, right->AsBoolean());
    }
    default: {
        const double l = left->AsFloat();
        return Compare(op, l, right->AsFloat());
    }
    }
}

bool TRelationalOp::IsIndependent(int mode) const
{
    return left->IsIndependent(mode) && right->IsIndependent(mode);
}

std::int64_t TRelationalOp::ReachBackTenths() const
{
    return std::max(left->ReachBackTenths(), right->ReachBackTenths());
}

// ---- Functions

TFunction::TFunction(std::unique_ptr<TParameterList> arguments) : arguments(std::move(arguments))
{
    // ArgumentCount is 0 for a null list, so a function without arguments keeps depth 1.
    for (int i = 0; i < ArgumentCount(); ++i)
        SetDepthAbove(Argument(i));
}

bool TFunction::IsIndependent(int mode) const
{
    for (int i = 0; i < ArgumentCount(); ++i)
        if (!Argument(i)->IsIndependent(mode))
            return false;
    return true;
}

std::int64_t TFunction::ReachBackTenths() const
{
    std::int64_t reach = 0;
    for (int i = 0; i < ArgumentCount(); ++i)
        reach = std::max(reach, Argument(i)->ReachBackTenths());
    return reach;
}

TConditional::TConditional(std::unique_ptr<TParameterList> arguments) : TFunction(std::move(arguments))
{
    // The count is tested first because Argument returns null past the end. Further down, Chosen
    // evaluates a constant condition during construction, so IF(1/0 = 1; 2; 3) throws EMathError
    // from here. IF(1 < 2; 5; 2,5) is typed Integer, but with a condition on X1 the same branches
    // give Float.
    if (ArgumentCount() != 3 || Argument(0)->ExprType() != etBoolean)
        throw EExpression(QStringLiteral("Invalid parameters to If"));
    // The chosen branch's type where the condition is the same at every step. A condition on the
    // step's values would give the tree the type of whatever the parameter set holds while it is
    // built, and a later step choosing the other branch could not be read in it, so there the
    // type is the common type of both branches.
    type = Argument(0)->IsIndependent(SameEveryStep)
               ? Chosen()->ExprType()
               : CommonTypeOf(Argument(1)->ExprType(), Argument(2)->ExprType());
}

// A cast changes the reported type and passes each reading on to its argument. STRING(5) + 2
// therefore has the common type String and yields 52, where 5 + 2 yields 7.
TTypeCast::TTypeCast(TExprType target, std::unique_ptr<TParameterList> arguments)
    : TFunction(std::move(arguments)), target(target)
{
    // A cast without an argument would have nothing to read.
    if (ArgumentCount() < 1)
        throw EExpression(
            QStringLiteral("Invalid parameter to %1")
                .arg(target == etNone ? QStringLiteral("NONE") : ExprTypeName(target).toUpper()));
}

bool IsIndependentExpression(const TExpression& expression, int mode)
{
    return expression.IsIndependent(mode);
}
