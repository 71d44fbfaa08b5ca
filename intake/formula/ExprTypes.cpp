/*
 * Turns type and operator codes into message names and decides which operator may work on which
 * type. An operator node reduces its operands' types to one with CommonTypeOf, then ResultTypeOf
 * maps that type and the operator to the type of the result or throws EExpression. Both steps,
 * like the name tables, rest on the numeric order of the enums.
 */
#include "intake/formula/ExprTypes.h"

#include <array>
#include <cmath>

namespace {

constexpr std::array<const char*, 5> TypeNames = {"String", "Float", "Integer", "Boolean", "NONE"};
constexpr std::array<const char*, 19> OperatorNames = {
    "opNot",   "opExp", "opMult", "opDivide", "opDiv", "opMod", "opAnd", "opShl", "opShr", "opPlus",
    "opMinus", "opOr",  "opXor",  "opEq",     "opNEQ", "opLT",  "opGT",  "opLTE", "opGTE"};

bool IsComparison(TOperator op)
{
    return op >= opEq && op <= opGTE;
}

} // namespace

QString ExprTypeName(TExprType type)
{
    return type < TypeNames.size() ? QString::fromLatin1(TypeNames[type]) : QStringLiteral("NONE");
}

QString OperatorName(TOperator op)
{
    return op < OperatorNames.size() ? QString::fromLatin1(OperatorNames[op]) : QString::number(int(op));
}

EExpression::EExpression(const QString& message) : std::runtime_error(message.toStdString()) {}

// The enum's order is the rule: etNone, the highest code, yields to the other types, and Boolean
// (3) with Integer (2) gives Integer.
TExprType CommonTypeOf(TExprType a, TExprType b)
{
    return a < b ? a : b;
}

// A break leaves the switch for the throw at the end. With Integer operands 7 / 2 is typed Float,
// while 7 DIV 2 stays Integer.
TExprType ResultTypeOf(TOperator op, TExprType type)
{
    switch (type) {
    case etString:
        if (op == opPlus)
            return etString;
        if (IsComparison(op))
            return etBoolean;
        break;
    case etFloat:
        if (op == opExp || op == opMult || op == opDivide || op == opPlus || op == opMinus)
            return etFloat;
        if (IsComparison(op))
            return etBoolean;
        break;
    case etInteger:
        if (op == opExp || op == opDivide)
            return etFloat;
        if (IsComparison(op))
            return etBoolean;
        return etInteger; // opNot and the other arithmetic and bitwise operators
    case etBoolean:
        if (op == opNot || op == opAnd || op == opOr || op == opXor || op == opEq || op == opNEQ)
            return etBoolean;
        break;
    case etNone:
        break;
    }
    throw EExpression(
        QStringLiteral("Operator %1 incompatible with %2").arg(OperatorName(op), ExprTypeName(type)));
}

double CheckedFloat(double value)
{
    if (std::isnan(value))
        throw EMathError("Invalid floating point operation");
    if (std::isinf(value))
        throw EMathError("Floating point overflow");
    return value;
}
