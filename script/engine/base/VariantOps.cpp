/*
 * Evaluates script operators by testing the kinds of the operands and choosing text, 32-bit
 * integer, floating point or Boolean work. Integer arithmetic is done in 64 bits and narrowed by
 * FromWide; float results of the binary operators pass through CheckedFloat, and DateOr decides
 * whether a sum or difference stays a date. The functions share no state, so they can be called in
 * any order.
 */
#include "script/engine/base/VariantOps.h"

#include "script/engine/base/FloatFaults.h"

#include <cmath>

namespace {

// At least one side must be a real Integer; the other may also be Boolean or Unassigned. Two
// Booleans therefore give false and take the floating point path of the caller.
bool BothIntegers(const TVariant& a, const TVariant& b)
{
    auto intLike = [](const TVariant& v) {
        return v.Kind() == TVarKind::Integer || v.Kind() == TVarKind::Unassigned ||
               v.Kind() == TVarKind::Boolean;
    };
    return intLike(a) && intLike(b) && (a.Kind() == TVarKind::Integer || b.Kind() == TVarKind::Integer);
}

// Integer arithmetic keeps the low 32 bits, as Trunc and Round do: an Integer stays an Integer.
TVariant FromWide(std::int64_t value)
{
    // 2147483647 + 1 arrives here as 2147483648 and leaves as -2147483648.
    return TVariant(WrapToInteger(value));
}

// Looks at the left operand alone: a date minus a date is still a date, but a number plus a date
// is a plain number.
TVariant DateOr(const TVariant& left, double value)
{
    return left.Kind() == TVarKind::Date ? TVariant::FromDate(value) : TVariant(value);
}

} // namespace

TVariant VarAdd(const TVariant& left, const TVariant& right)
{
    if (left.Kind() == TVarKind::String && right.Kind() == TVarKind::String) {
        return TVariant(left.ToString() + right.ToString());
    }
    // Text joins with an unassigned value as text, but text with a number falls through to the
    // ToFloat addition below.
    if (left.Kind() == TVarKind::String || right.Kind() == TVarKind::String) {
        if (left.IsUnassigned() || right.IsUnassigned()) {
            return TVariant(left.ToString() + right.ToString());
        }
    }
    if (BothIntegers(left, right)) {
        return FromWide(std::int64_t(left.ToInt()) + right.ToInt());
    }
    return DateOr(left, CheckedFloat(left.ToFloat() + right.ToFloat()));
}

TVariant VarSub(const TVariant& left, const TVariant& right)
{
    if (BothIntegers(left, right)) {
        return FromWide(std::int64_t(left.ToInt()) - right.ToInt());
    }
    return DateOr(left, CheckedFloat(left.ToFloat() - right.ToFloat()));
}

TVariant VarMul(const TVariant& left, const TVariant& right)
{
    if (BothIntegers(left, right)) {
        return FromWide(std::int64_t(left.ToInt()) * right.ToInt());
    }
    return TVariant(CheckedFloat(left.ToFloat() * right.ToFloat()));
}

TVariant VarDivide(const TVariant& left, const TVariant& right)
{
    // Two integers also divide as floats, so 7 / 2 gives 3.5. With a zero divisor, 0 / 0 gets a
    // message of its own.
    const double divisor = right.ToFloat();
    if (divisor == 0) {
        throw EVariantError(left.ToFloat() == 0 ? "Invalid floating point operation"
                                                : "Floating point division by zero");
    }
    return TVariant(CheckedFloat(left.ToFloat() / divisor));
}

TVariant VarIntDiv(const TVariant& left, const TVariant& right)
{
    // In 64 bits -2147483648 div -1 is 2147483648, which wraps to -2147483648; a 32-bit division
    // would overflow. The quotient is cut toward zero: -7 div 2 gives -3.
    const std::int64_t divisor = right.ToInt();
    if (divisor == 0) {
        throw EVariantError("Division by zero");
    }
    return FromWide(std::int64_t(left.ToInt()) / divisor);
}

TVariant VarMod(const TVariant& left, const TVariant& right)
{
    const std::int64_t divisor = right.ToInt();
    if (divisor == 0) {
        throw EVariantError("Division by zero");
    }
    // The remainder takes the sign of the left operand: -7 mod 2 gives -1.
    return FromWide(std::int64_t(left.ToInt()) % divisor);
}

TVariant VarNeg(const TVariant& operand)
{
    if (operand.Kind() == TVarKind::Integer) {
        return FromWide(-std::int64_t(operand.ToInt()));
    }
    return DateOr(operand, -operand.ToFloat());
}

TVariant VarNot(const TVariant& operand)
{
    if (operand.Kind() == TVarKind::Integer) {
        return TVariant(static_cast<std::int32_t>(~operand.ToInt()));
    }
    return TVariant(!operand.ToBool());
}

TVariant VarAnd(const TVariant& left, const TVariant& right)
{
    // Stricter than BothIntegers: 6 and 3 gives 2, while an Integer with a Boolean is decided by
    // ToBool.
    if (left.Kind() == TVarKind::Integer && right.Kind() == TVarKind::Integer) {
        return TVariant(static_cast<std::int32_t>(left.ToInt() & right.ToInt()));
    }
    return TVariant(left.ToBool() && right.ToBool());
}

TVariant VarOr(const TVariant& left, const TVariant& right)
{
    if (left.Kind() == TVarKind::Integer && right.Kind() == TVarKind::Integer) {
        return TVariant(static_cast<std::int32_t>(left.ToInt() | right.ToInt()));
    }
    return TVariant(left.ToBool() || right.ToBool());
}

TVariant VarXor(const TVariant& left, const TVariant& right)
{
    if (left.Kind() == TVarKind::Integer && right.Kind() == TVarKind::Integer) {
        return TVariant(static_cast<std::int32_t>(left.ToInt() ^ right.ToInt()));
    }
    return TVariant(left.ToBool() != right.ToBool());
}

bool VarCompare(const TVariant& left, const TVariant& right, TRelOp op)
{
    int order = 0;
    if (left.Kind() == TVarKind::String && right.Kind() == TVarKind::String) {
        order = left.ToString().compare(right.ToString());
    } else if (left.IsUnassigned() && right.IsUnassigned()) {
        order = 0;
    } else if (left.Kind() == TVarKind::Boolean || right.Kind() == TVarKind::Boolean) {
        // A Boolean on either side turns both into 0 or 1, so False sorts below True and a number
        // is compared by its truth, not its size.
        order = int(left.ToBool()) - int(right.ToBool());
    } else {
        const double a = left.ToFloat();
        const double b = right.ToFloat();
        order = a < b ? -1 : (a > b ? 1 : 0);
    }
    switch (op) {
    case TRelOp::Equal:
        return order == 0;
    case TRelOp::NotEqual:
        return order != 0;
    case TRelOp::Less:
        return order < 0;
    case TRelOp::LessEqual:
        return order <= 0;
    case TRelOp::Greater:
        return order > 0;
    case TRelOp::GreaterEqual:
        return order >= 0;
    }
    return false;
}
